// An override with a covariant return: C::self (C * for B *) called on a C
// gives the object, through a B pointer (B is C's second base) the B part of
// the object, by the thunk that converts the result. main returns 0 when
// every result is right, else the number of the first check that failed.
#define CHECK(n, cond)                                                                             \
    if (!(cond))                                                                                   \
    return n

struct A {
    int a;
    virtual int fa() { return a; }
};

struct B {
    int b;
    virtual int fb() { return b; }
    virtual B* self() { return this; }
};

struct C : A, B {
    int c;
    int fb() { return b + c * 10; }
    C* self() { return this; }
};

B* self_of(B* p) {
    return p->self();
}

int main() {
    C obj;
    obj.b = 2;
    obj.c = 3;
    B* pb = &obj;
    CHECK(1, obj.self() == &obj);
    C* pc = &obj;
    CHECK(2, pc->self()->c == 3);
    CHECK(3, self_of(pb) == pb);
    CHECK(4, self_of(pb)->b == 2);
    B plain;
    CHECK(5, self_of(&plain) == &plain);
    return 0;
}
