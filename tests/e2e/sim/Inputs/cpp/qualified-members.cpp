// Qualified member names after "." and "->" name the member of the class
// the qualifier names: a base's field or function hidden in the derived
// class, a virtual function called without the table, a member of a class
// template instance base. Returns 0 when every check holds, else the number
// of the first that fails.
struct A {
    int x;
    int f() { return 1; }
    virtual int g() { return 10; }
};

struct B : A {
    int x;
    int f() { return 2; }
    int g() { return 20; }
};

template <class T> struct H {
    T v;
    T get() { return 3; }
};

struct K : H<int> {
    int get() { return 4; }
};

int main() {
    B b;
    b.A::x = 5;
    b.x = 6;
    if (b.A::x != 5 || b.x != 6)
        return 1;
    if (b.A::f() != 1 || b.f() != 2)
        return 2;
    B* p = &b;
    if (p->A::f() != 1 || p->f() != 2 || p->A::x != 5)
        return 3;
    A* a = &b;
    if (a->g() != 20 || a->A::g() != 10 || p->A::g() != 10)
        return 4;
    K k;
    if (k.H<int>::get() != 3 || k.get() != 4)
        return 5;
    return 0;
}
