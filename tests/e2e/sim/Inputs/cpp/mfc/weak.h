// Shared by weak-a.cpp and weak-b.cpp, which also run compiled one at a
// time: every unit that uses these defines them, so their objects hold weak
// definitions that linking keeps once. A class with a constructor defined
// in the class, an inline function, a class template with members defined
// outside the class, and a class template with a virtual function.
#ifndef WEAK_H
#define WEAK_H

struct Point {
    int x, y;
    Point(int a, int b) : x(a), y(b) {}
    int sum() const { return x + y; }
};

inline int next_serial(int n) {
    return n + 1;
}

template <class T> struct Box {
    T v;
    Box(T x);
    T get() const;
};
template <class T> Box<T>::Box(T x) : v(x + 1) {}
template <class T> T Box<T>::get() const {
    return v - 1;
}

template <class T> struct Shape {
    T side;
    explicit Shape(T s) : side(s) {}
    virtual T area() const { return side * side; }
    virtual ~Shape() {}
};

template <class T> struct Rect : Shape<T> {
    T other;
    Rect(T s, T o) : Shape<T>(s), other(o) {}
    T area() const { return this->side * other; }
};

int weak_b();
int area_b(const Shape<int>& s);
#endif
