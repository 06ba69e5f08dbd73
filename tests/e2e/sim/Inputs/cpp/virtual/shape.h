// A class whose key function (its first virtual function not defined in
// the class) one unit defines, and a class derived from it.
struct A {
    virtual int f();
    virtual int g();
    int a;
    A();
};

struct B : A {
    int f();
    B();
};

A *make_b();
int f_of(A *p);
