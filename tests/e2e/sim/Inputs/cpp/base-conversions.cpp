// One base class: B's members read and written and its member functions
// called through a D object, a D pointer and a B pointer to it; a D
// reference seen as a B; bases built before the members and destroyed after
// them; a base of a base two steps away. main returns 0 when every result
// is right, else the number of the first check that failed.
#define CHECK(n, cond)                                                                             \
    if (!(cond))                                                                                   \
    return n

int events[32];
int count;

int note(int v) {
    events[count++] = v;
    return v;
}

struct B {
    int b;
    B() { b = 0; }
    int twice() const { return 2 * b; }
    void set(int v) { b = v; }
};

struct D : B {
    int d;
    D() { d = 0; }
    int sum() { return b + d + twice(); }
};

// A base of a base, and a member of a base below the derived class's own;
// its implicit constructor builds the bases.
struct E : D {
    int e;
};

int through_base(B* p) { return p->twice(); }
int through_ref(B& r) { return r.b; }

struct Member {
    Member() { note(2); }
    ~Member() { note(-2); }
};

struct Base {
    int id;
    Base() { id = note(1); }
    ~Base() { note(-1); }
};

struct Built : Base {
    Member m;
    int own;
    Built() { own = note(3); }
    ~Built() { note(-3); }
};

int main() {
    D x;
    x.b = 4;
    x.d = 5;
    CHECK(1, x.b == 4 && x.d == 5);
    CHECK(2, x.twice() == 8);
    D* pd = &x;
    CHECK(3, pd->twice() == 8 && pd->b == 4);
    pd->set(6);
    CHECK(4, x.b == 6);
    B* pb = pd;
    CHECK(5, pb->b == 6 && pb->twice() == 12);
    pb->b = 7;
    CHECK(6, x.b == 7 && pd->b == 7);
    CHECK(7, x.sum() == 7 + 5 + 14);
    CHECK(8, through_base(&x) == 14 && through_ref(x) == 7);
    B& r = x;
    r.set(9);
    CHECK(9, x.b == 9);
    // Back from the base pointer to the object.
    D* back = (D*)pb;
    CHECK(10, back == pd && back->d == 5);
    // A null pointer stays null.
    D* none = 0;
    B* also_none = none;
    CHECK(11, also_none == 0);

    E y;
    CHECK(18, y.b == 0 && y.d == 0);
    y.b = 1;
    y.d = 2;
    y.e = 3;
    B* py = &y;
    CHECK(12, py->twice() == 2);
    py->set(11);
    CHECK(13, y.b == 11 && y.sum() == 11 + 2 + 22);
    D* pyd = &y;
    CHECK(14, ((E*)pyd)->e == 3);

    {
        Built built;
        CHECK(15, count == 3 && events[0] == 1 && events[1] == 2 && events[2] == 3);
        CHECK(16, built.id == 1 && built.own == 3);
    }
    CHECK(17, count == 6 && events[3] == -3 && events[4] == -2 && events[5] == -1);
    return 0;
}
