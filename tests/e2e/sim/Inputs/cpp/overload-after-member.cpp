// A field selected from a local object must not change the type of the
// address of a later local: f(int*) stays a better match than f(const int*)
// for a non-const int, whatever was selected before.
struct Foo {
    int i;
    int f(int*);
    int f(const int*);
};
int Foo::f(int*) {
    return 1;
}
int Foo::f(const int*) {
    return 2;
}

int g(int*) {
    return 1;
}
int g(const int*) {
    return 2;
}

struct Ctor {
    int which;
    Ctor(int*) : which(1) {}
    Ctor(const int*) : which(2) {}
};

// Of a template taking any argument and one taking a pointer, the pointer
// one is more specialized: a selected field must not make the address of a
// local a worse match for it.
template <class T> struct Box { T v; };
template <class T, class U> long conv(U) {
    return 1;
}
template <class T> long conv(T* p) {
    return *p + 10;
}
template <class T> int pick(T) {
    return 1;
}
template <class T> int pick(T* p) {
    return *p;
}

int set(int* p, int v) {
    *p = v;
    return v;
}

int main() {
    Foo a;
    a.i = 0;
    int m = 0;
    if (a.f(&m) != 1)
        return 1;
    if (g(&m) != 1)
        return 2;
    Ctor c(&m);
    if (c.which != 1)
        return 3;
    const int k = 5;
    if (a.f(&k) != 2 || g(&k) != 2)
        return 4;
    // The address of the field itself is a plain int pointer, and writes
    // through it reach the field.
    if (a.f(&a.i) != 1 || set(&a.i, 7) != 7 || a.i != 7)
        return 5;
    Foo b[2];
    b[1].i = 3;
    int n = 0;
    if (g(&n) != 1 || set(&b[1].i, 9) != 9 || b[1].i != 9)
        return 6;
    Box<int> box;
    box.v = 4;
    int x = 5;
    if (conv<int>(&x) != 15 || pick(&x) != 5 || pick(box.v) != 1)
        return 7;
    long y = 6;
    if (conv<long>(&y) != 16 || pick(&y) != 6 || pick(&box.v) != 4)
        return 8;
    return 0;
}
