// One base class, in every C++ mode: the base's members read, written and
// called through the derived object, a pointer and a reference to it and a
// pointer to the base; a member function of the derived class using the
// base's members without an object; bases built before the members and
// destroyed after them, a base named in the constructor list given its
// arguments; overloading ranks a nearer base first. main returns 0 when
// every result is right, else the number of the first check that failed.
#define CHECK(n, cond)                                                                             \
    if (!(cond))                                                                                   \
    return n

int events[32];
int count;

void note(int v) {
    events[count++] = v;
}

bool saw(int mark, const int* expected, int n) {
    if (count - mark != n)
        return false;
    for (int i = 0; i < n; ++i)
        if (events[mark + i] != expected[i])
            return false;
    return true;
}

struct B {
    int b;
    long wide;
    int get() { return b; }
    void set(int v) { b = v; }
};

struct D : B {
    int d;
    int sum() { return b + d + get(); }
    void bump() {
        set(b + 1);
        wide += 2;
    }
};

struct M {
    int tag;
    M() : tag(7) { note(2); }
    ~M() { note(-2); }
};

struct Base {
    int v;
    Base(int x) : v(x) { note(1); }
    ~Base() { note(-1); }
};

struct Built : Base {
    M m;
    int w;
    Built() : Base(40), w(2) { note(3); }
    ~Built() { note(-3); }
};

// Overloading prefers the nearer base.
struct Top {
    int t;
};
struct Mid : Top {};
struct Low : Mid {};

int rank(Top*) {
    return 1;
}
int rank(Mid*) {
    return 2;
}
int rank_ref(Top&) {
    return 1;
}
int rank_ref(Mid&) {
    return 2;
}

int through_base(B* p) {
    return p->get() + p->b;
}

int through_ref(B& r) {
    r.set(r.b * 2);
    return r.b;
}

int main() {
    D x;
    x.b = 5;
    x.d = 10;
    x.wide = 100000L;
    CHECK(1, x.get() == 5);
    CHECK(2, x.sum() == 20);
    D* p = &x;
    p->set(6);
    CHECK(3, p->b == 6 && x.get() == 6);
    p->bump();
    CHECK(4, x.b == 7 && x.wide == 100002L);
    B* q = p;
    CHECK(5, q->b == 7 && through_base(p) == 14);
    CHECK(6, through_ref(x) == 14 && x.b == 14);
    D& r = x;
    r.b = 3;
    CHECK(7, q->get() == 3 && r.sum() == 16);
    B* null_d = (D*)0;
    CHECK(8, null_d == 0);
    int mark = count;
    {
        Built built;
        static const int built_order[] = {1, 2, 3};
        CHECK(9, saw(mark, built_order, 3));
        CHECK(10, built.v == 40 && built.m.tag == 7 && built.w == 2);
        Base* bp = &built;
        CHECK(11, bp->v == 40);
    }
    static const int order[] = {1, 2, 3, -3, -2, -1};
    CHECK(12, saw(mark, order, 6));
    Low low;
    low.t = 4;
    Top* top = &low;
    CHECK(13, rank(&low) == 2 && rank_ref(low) == 2 && top->t == 4);
    return 0;
}
