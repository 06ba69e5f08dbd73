// delete through a base pointer reaches the complete object's destructor
// (a virtual destructor, called with the flags that free the object too),
// also when the base part is not at the start of the object (C++ only), and delete[]
// of an array destroys each element. Returns 0 when every check holds, else
// the number of the first that fails.
int order[8];
int n;

struct B {
    virtual ~B() { order[n++] = 1; }
    virtual int f() { return 1; }
};

struct D : B {
    int* p;
    D() {
        p = new int[3];
        p[2] = 5;
    }
    ~D() {
        order[n++] = 2;
        delete[] p;
    }
    int f() { return p[2]; }
};

#ifndef __embedded_cplusplus
struct E {
    int a;
    virtual ~E() {}
};

struct F : E, D {
    ~F() { order[n++] = 3; }
};
#endif

int main() {
    B* b = new D;
    if (b->f() != 5)
        return 1;
    delete b;
    if (n != 2 || order[0] != 2 || order[1] != 1)
        return 2;
#ifndef __embedded_cplusplus
    n = 0;
    B* c = new F;
    delete c;
    if (n != 3 || order[0] != 3 || order[1] != 2 || order[2] != 1)
        return 3;
#endif
    n = 0;
    B* array = new B[3];
    delete[] array;
    if (n != 3)
        return 4;
    B* none = 0;
    delete none;
    if (n != 3)
        return 5;
    return 0;
}
