// Overrides with a covariant return: C::self (C * for B *) called on a C
// gives the object, through a B pointer (B is C's second base) the B part of
// the object, by the thunk that converts the result. C::pick takes
// arguments that travel in registers, C::many so many that some go on the
// stack; both keep their results and see every argument, called directly
// and through the second base. A this-adjusting thunk (fb) passes several
// arguments on unchanged. main returns 0 when every result is right, else
// the number of the first check that failed.
#define CHECK(n, cond)                                                                             \
    if (!(cond))                                                                                   \
    return n

struct A {
    int a;
    virtual int fa() { return a; }
};

struct B {
    int b;
    virtual int fb(int p, int q, int r) { return b + p + q + r; }
    virtual B* self() { return this; }
    virtual B* pick(int p, int q, int r) { return p + q + r ? this : 0; }
    virtual B* many(int p, int q, int r, int s, int t, int u, int v, int w, int x) {
        b = p + q + r + s + t + u + v + w + x;
        return this;
    }
};

struct C : A, B {
    int c;
    int fb(int p, int q, int r) { return b + c * 10 + p * 100 + q * 1000 + r * 5000; }
    C* self() { return this; }
    // A null result stays null through the thunk.
    C* pick(int p, int q, int r) {
        c = p + q * 2 + r * 3;
        return p ? this : 0;
    }
    C* many(int p, int q, int r, int s, int t, int u, int v, int w, int x) {
        c = p + q * 2 + r * 3 + s * 4 + t * 5 + u * 6 + v * 7 + w * 8 + x * 9;
        return this;
    }
};

B* self_of(B* p) {
    return p->self();
}

B* pick_of(B* p, int q) {
    return p->pick(q, 2, 3);
}

B* many_of(B* p) {
    return p->many(1, 2, 3, 4, 5, 6, 7, 8, 9);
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
    CHECK(6, pick_of(pb, 1) == pb && obj.c == 14);
    CHECK(7, pick_of(pb, 0) == 0 && obj.c == 13);
    CHECK(8, pc->pick(4, 5, 6) == pc && obj.c == 32);
    CHECK(9, many_of(pb) == pb && obj.c == 285 && obj.b == 2);
    CHECK(10, pc->many(9, 8, 7, 6, 5, 4, 3, 2, 1) == pc && obj.c == 165);
    CHECK(11, many_of(&plain) == &plain && plain.b == 45);
    obj.c = 3;
    CHECK(12, pb->fb(1, 2, 3) == 17132);
    return 0;
}
