// Several bases: a pointer to the second base of a class points at that
// base's subobject and converts back, a null pointer stays null, a reference
// to a base sees its members; bases are built in the order of the base list,
// then the members, and destroyed in reverse. main returns 0 when every
// result is right, else the number of the first check that failed.
#define CHECK(n, cond)                                                                             \
    if (!(cond))                                                                                   \
    return n

int events[16];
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

struct P {
    int p;
    P() : p(1) { note(1); }
    ~P() { note(-1); }
};

struct Q {
    int q;
    Q(int v) : q(v) { note(2); }
    ~Q() { note(-2); }
};

struct M {
    M() { note(3); }
    ~M() { note(-3); }
};

struct PQ : P, Q {
    M m;
    PQ() : Q(5) { note(4); }
    ~PQ() { note(-4); }
};

struct A {
    int a;
    int geta() { return a; }
};

struct B {
    int b1, b2;
    int getb() { return b1 + b2; }
};

struct D : A, B {
    int d;
};

int second(B* p) {
    return p ? p->getb() : -1;
}

int main() {
    D x;
    x.a = 1;
    x.b1 = 20;
    x.b2 = 22;
    x.d = 3;
    B* bp = &x;
    CHECK(1, (char*)bp != (char*)&x);
    CHECK(2, bp->b1 == 20 && second(&x) == 42);
    D* back = static_cast<D*>(bp);
    CHECK(3, back == &x && back->d == 3 && back->geta() == 1);
    D* none = 0;
    B* none_b = none;
    CHECK(4, none_b == 0 && second(none) == -1);
    B& br = x;
    br.b2 = 2;
    CHECK(5, x.getb() == 22 && br.getb() == 22);
    int mark = count;
    {
        PQ pq;
        static const int built[] = {1, 2, 3, 4};
        CHECK(6, saw(mark, built, 4));
        Q* qp = &pq;
        CHECK(7, qp->q == 5 && pq.p == 1);
    }
    static const int order[] = {1, 2, 3, 4, -4, -3, -2, -1};
    CHECK(8, saw(mark, order, 8));
    return 0;
}
