// Several bases and virtual bases (--c++ only): converting a D pointer to
// its second base B adds B's offset, keeps a null pointer null and needs no
// test for this; converting back subtracts it; a B reference bound to a D
// sees B's members; with L and R both derived virtually from V, J derived
// from L and R holds one V, built once and reached through an L pointer and
// an R pointer alike, also in each element of an array; an L alone builds
// its own V. Two parts of one empty class have distinct addresses inside the
// object (and pointers to members through them compare unequal), also when
// one sits in a nonempty base, a member or the next array element. main
// returns 0 when every result is right, else the number of
// the first check that failed.
#define CHECK(n, cond)                                                                             \
    if (!(cond))                                                                                   \
    return n

int built;

struct A {
    int a;
    int get_a() { return a; }
};

struct B {
    int b;
    int get_b() { return b; }
    B* self() { return this; }
};

struct D : A, B {
    int d;
    D() { d = 0; }
    // this converted to B*: no test, B's offset added.
    B* as_b() { return this; }
    int all() { return a + b + d + get_a() + get_b(); }
};

int read_b(B& r) { return r.b; }
int read_bp(B* p) { return p ? p->b : -1; }

struct V {
    int v;
    V() { v = 100; ++built; }
};

struct L : virtual V {
    int l;
    L() { l = 1; }
    int lv() { return v + l; }
};

struct R : virtual V {
    int r;
    R() { r = 2; }
    int rv() { return v + r; }
};

struct J : L, R {
    int j;
    J() { j = 3; }
};

int through_l(L* p) { return p->v; }
int through_r(R* p) { return p->v; }
void set_through_l(L* p, int value) { p->v = value; }

// Two subobjects of one class: a name qualified by a base reaches the
// subobject of that base.
struct Cell {
    int x;
    int get() const { return x; }
};
struct Left : Cell {};
struct Right : Cell {};
struct Pair : Left, Right {
    int both() const { return Left::get() * 10 + Right::get(); }
    int fields() const { return Left::x * 10 + Right::x; }
};

struct Empty {
    void f() {}
};
struct EB : Empty {};
struct EC : Empty {};
struct ED : EB, EC {};
struct EK : Empty {};
struct EF : Empty {
    int x;
};
struct EG : EF, EK {};
struct EH : EB, EC {
    int y;
};
struct ENone {};
struct EI : ENone, ED {};
struct EJ : ED {
    ED d;
};
typedef void (EB::*EBp)();
typedef void (EC::*ECp)();
typedef void (ED::*EDp)();
int calls;
EDp ed1;
EDp next_ed() {
    ++calls;
    return ed1;
}

int empty_bases() {
    ED d;
    CHECK(20, (Empty*)(EB*)&d != (Empty*)(EC*)&d && sizeof(ED) >= 2);
    EBp b = &Empty::f;
    ECp c = &Empty::f;
    ed1 = b;
    EDp d2 = c;
    CHECK(21, next_ed() != d2 && calls == 1);
    EG g;
    Empty* in_k = (EK*)&g;
    CHECK(22, (Empty*)(EF*)&g != in_k && (char*)in_k < (char*)&g + sizeof g);
    EH h;
    h.y = 3;
    CHECK(23, (Empty*)(EB*)&h != (Empty*)(EC*)&h && h.y == 3);
    EI row[2];
    CHECK(24, (Empty*)(EC*)&row[0] != (Empty*)(EB*)&row[1] &&
                  (char*)(Empty*)(EC*)&row[0] < (char*)&row[1]);
    EJ j;
    Empty* parts[4] = {(EB*)&j, (EC*)&j, (EB*)&j.d, (EC*)&j.d};
    for (int m = 0; m < 4; ++m)
        for (int n = m + 1; n < 4; ++n)
            CHECK(25, parts[m] != parts[n]);
    return 0;
}

int main() {
    D x;
    x.a = 1;
    x.b = 2;
    x.d = 3;
    D* pd = &x;
    B* pb = pd;
    CHECK(1, (char*)pb == (char*)pd + sizeof(A));
    CHECK(2, pb->b == 2 && pb->get_b() == 2);
    CHECK(3, x.as_b() == pb && x.self() == pb);
    D* back = static_cast<D*>(pb);
    CHECK(4, back == pd && back->d == 3);
    D* none = 0;
    B* still_none = none;
    CHECK(5, still_none == 0 && read_bp(none) == -1 && read_bp(pd) == 2);
    B* none_b = 0;
    CHECK(6, static_cast<D*>(none_b) == 0);
    B& r = x;
    r.b = 7;
    CHECK(7, x.b == 7 && read_b(x) == 7);
    CHECK(8, x.all() == 1 + 7 + 3 + 1 + 7);
    A* pa = pd;
    CHECK(9, (void*)pa == (void*)pd && pa->a == 1);

    J jj;
    CHECK(10, built == 1);
    L* pl = &jj;
    R* pr = &jj;
    CHECK(11, pl->v == 100 && jj.l == 1 && jj.r == 2 && jj.j == 3);
    CHECK(12, through_l(pl) == 100 && through_r(pr) == 100);
    set_through_l(pl, 42);
    CHECK(13, through_r(pr) == 42 && pr->v == 42 && pr->rv() == 44 && pl->lv() == 43);
    V* pv1 = pl;
    V* pv2 = pr;
    CHECK(14, pv1 == pv2);
    L alone;
    CHECK(15, built == 2 && alone.lv() == 101);
    // Array elements are built by the runtime library, each a complete
    // object.
    J row[2];
    CHECK(16, built == 4 && through_r(&row[1]) == 100 && through_l(&row[0]) == 100);
    set_through_l(&row[1], 7);
    CHECK(17, row[1].rv() == 9 && row[0].rv() == 102);

    Pair pair;
    pair.Left::x = 3;
    pair.Right::x = 4;
    CHECK(18, pair.both() == 34 && pair.fields() == 34);
    CHECK(19, pair.Left::get() == 3 && pair.Right::get() == 4);
    return empty_bases();
}
