// Mutable members changed in const objects (through the object, a pointer
// and a const member function), and typedefs that give a class, union or
// enum its own tag's name, used by either name. main returns 0 when every
// result is right, else the number of the first check that failed.
#define CHECK(n, cond) if (!(cond)) return n

struct Counter {
    Counter() : reads(0), value(7) {}
    int get() const {
        ++reads;
        return value;
    }
    mutable int reads;
    int value;
    mutable long big;
};

int mutable_checks() {
    const Counter c;
    CHECK(1, c.get() == 7 && c.get() == 7 && c.reads == 2);
    c.reads = 10;
    const Counter* p = &c;
    p->reads += 5;
    p->big = 70000L;
    CHECK(2, c.reads == 15 && c.big == 70000L);
    const Counter& r = c;
    r.reads--;
    CHECK(3, p->reads == 14 && r.value == 7);
    return 0;
}

typedef struct Pair {
    int a, b;
    Pair() : a(1), b(2) {}
    int sum() const;
} Pair;
int Pair::sum() const { return a + b; }

struct Later {
    int v;
};
typedef struct Later Later;

typedef union Word {
    int i;
    unsigned char c[2];
} Word;

typedef enum Colour { red = 3, green } Colour;

int typedef_checks() {
    Pair p;
    struct Pair q;
    CHECK(11, p.sum() == 3 && q.sum() == 3 && sizeof(Pair) == sizeof(struct Pair));
    Later l;
    struct Later* lp = &l;
    lp->v = 9;
    CHECK(12, l.v == 9);
    Word w;
    union Word* wp = &w;
    wp->i = 0x0102;
    CHECK(13, w.i == 0x0102);
    Colour c = green;
    enum Colour d = red;
    CHECK(14, c == 4 && d == 3);
    return 0;
}

int main() {
    if (int r = mutable_checks())
        return r;
    return typedef_checks();
}
