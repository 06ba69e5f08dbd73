// Virtual calls through the table that reach code the back end makes from
// what the lowering leaves: C overrides B's fb as its second base, so a call
// through a B pointer goes through a thunk that moves this from the B part to
// the C object and sees C's members, while a B alone reaches its own. main
// returns 0 when every result is right, else the number of the first check
// that failed.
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
};

struct C : A, B {
    int c;
    int fb() { return b + c * 10; }
};

int through_b(B* p) {
    return p->fb();
}

int main() {
    C obj;
    obj.a = 1;
    obj.b = 2;
    obj.c = 3;
    B* pb = &obj;
    A* pa = &obj;
    CHECK(1, pa->fa() == 1);
    CHECK(2, pb->fb() == 32);
    CHECK(3, through_b(pb) == 32);
    C* pc = &obj;
    CHECK(4, pc->fb() == 32);
    B plain;
    plain.b = 7;
    CHECK(5, through_b(&plain) == 7);
    return 0;
}
