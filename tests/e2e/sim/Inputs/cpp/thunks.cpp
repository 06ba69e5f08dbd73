// Virtual calls through the table that reach code the back end makes from
// what the lowering leaves: C overrides B's fb as its second base, so a call
// through a B pointer goes through a thunk that moves this from the B part to
// the C object and sees C's members, while a B alone reaches its own; the
// thunks of functions with further arguments pass them on unchanged, also a
// class result and a class argument that go by address. main returns 0 when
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
};

struct C : A, B {
    int c;
    int fb() { return b + c * 10; }
};

// A class with a copy constructor: passed and returned by address.
struct Box {
    void* p;
    Box(void* q) : p(q) {}
    Box(const Box& other) : p(other.p) {}
};

struct M {
    virtual Box mix(int n, Box b) = 0;
    virtual int sum(int x, int y, int z) = 0;
};

struct N : A, M {
    int k;
    Box mix(int n, Box b) { return n == 1 && b.p == 0 ? Box(this) : Box(0); }
    int sum(int x, int y, int z) { return x + 10 * y + 100 * z + 1000 * k; }
};

void* mixed(M& m) {
    return m.mix(1, Box(0)).p;
}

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
    N n;
    n.k = 4;
    CHECK(6, mixed(n) == static_cast<void*>(&n));
    M* pm = &n;
    CHECK(7, pm->sum(1, 2, 3) == 4321);
    return 0;
}
