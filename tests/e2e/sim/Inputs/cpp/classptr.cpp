// Classes that declare no constructor but get one from the compiler (a member
// has a constructor or a destructor), reached through pointers and
// references: int, char, long, const and bit-field members read and written
// through them, arrays of such classes and braced arrays of them, an array
// member of class type, such a class nested in another, unions and an
// anonymous union inside one, and the generated constructors and destructors
// counted as they run. main returns 0 when every result is right, else the
// number of the first check that failed.
#define CHECK(n, cond)                                                                             \
    if (!(cond))                                                                                   \
    return n

int events[64];
int count;

int note(int v) {
    events[count++] = v;
    return v;
}

// The events since the mark, compared with the expected ones.
bool saw(int mark, const int* expected, int n) {
    if (count - mark != n)
        return false;
    for (int i = 0; i < n; ++i)
        if (events[mark + i] != expected[i])
            return false;
    return true;
}

struct M {
    int v;
    M() { v = note(10); }
    ~M() { note(20); }
};

// Only a destructor among the member's members.
struct E {
    int v;
    ~E() { note(30); }
};

// The member with a constructor comes after the scalars, before them, or
// alone after a char.
struct W {
    int n;
    M m;
};

struct Wide {
    char c;
    long l;
    int k;
    unsigned bits : 5;
    E e;
};

struct First {
    M m;
    int tail;
    char last;
};

struct Fixed {
    const int k;
    M m;
};

struct Row {
    int n;
    M ms[2];
    int after;
};

struct Outer {
    int head;
    W inner;
    int z;
};

union Number {
    int i;
    long l;
};

struct Tagged {
    int kind;
    Number value;
    union {
        int a;
        char b[2];
    };
    M m;
};

int f(int v) {
    return v + 1;
}

int get_n(W* p) {
    return p->n;
}
void set_n(W* p, int v) {
    p->n = v;
}
int get_ref(const W& w) {
    return w.n + w.m.v;
}

// Reads and writes every scalar member through the pointer.
int wide(Wide* p) {
    p->c = 'a';
    p->l = 70000L;
    p->k = -3;
    p->bits = 9;
    p->e.v = 4;
    return p->c == 'a' && p->l == 70000L && p->k == -3 && p->bits == 9 && p->e.v == 4;
}

int first(First& r) {
    r.tail = 12;
    r.last = 'z';
    return r.m.v + r.tail + (r.last == 'z');
}

int fixed(const Fixed* p) {
    return p->k * 2 + p->m.v;
}

int row(Row* p) {
    p->after = p->n + p->ms[1].v;
    return p->after;
}

int outer(Outer* p) {
    p->inner.n = p->head + 1;
    p->z = p->inner.n + p->inner.m.v;
    return p->z;
}

int tagged(Tagged* p) {
    p->value.i = 300;
    p->a = 5;
    return p->value.i + p->a + p->kind;
}

// The sum of the elements' n, walked through a pointer.
int sum(W* p, int n) {
    int s = 0;
    for (int i = 0; i < n; ++i)
        s += p[i].n;
    return s;
}

int main() {
    {
        int mark = count;
        {
            W w;
            set_n(&w, 7);
            CHECK(1, get_n(&w) == 7 && w.n == 7);
            W& r = w;
            r.n += 2;
            CHECK(2, get_ref(r) == 19 && w.m.v == 10);
        }
        const int one[] = {10, 20};
        CHECK(3, saw(mark, one, 2));
    }
    {
        int mark = count;
        {
            W w[3];
            for (int i = 0; i < 3; ++i)
                set_n(&w[i], i + 1);
            W* p = w;
            CHECK(4, sum(p, 3) == 6 && (p + 2)->n == 3 && p[1].m.v == 10);
        }
        const int three[] = {10, 10, 10, 20, 20, 20};
        CHECK(5, saw(mark, three, 6));
    }
    {
        int mark = count;
        {
            // The element the list leaves out gets the generated constructor
            // alone, which leaves its int as it is.
            W w[2] = {{f(4)}};
            set_n(&w[1], 8);
            CHECK(6, w[0].n == 5 && get_n(&w[1]) == 8 && w[1].n == 8);
            CHECK(7, get_n(w) == 5 && w[1].m.v == 10 && w[0].m.v == 10);
        }
        const int braced[] = {10, 10, 20, 20};
        CHECK(8, saw(mark, braced, 4));
    }
    {
        int mark = count;
        {
            Wide x;
            CHECK(9, wide(&x) == 1 && x.k == -3 && x.l == 70000L);
        }
        const int destructor[] = {30};
        CHECK(10, saw(mark, destructor, 1));
    }
    {
        First x;
        CHECK(11, first(x) == 23 && x.tail == 12);
    }
    {
        Fixed x = {21};
        CHECK(12, fixed(&x) == 52);
    }
    {
        int mark = count;
        {
            Row x;
            x.n = 3;
            CHECK(13, row(&x) == 13 && x.after == 13 && x.ms[0].v == 10);
        }
        const int members[] = {10, 10, 20, 20};
        CHECK(14, saw(mark, members, 4));
    }
    {
        Outer x;
        x.head = 4;
        CHECK(15, outer(&x) == 15 && x.inner.n == 5);
        Outer y[2] = {{1, {2}}, {3}};
        CHECK(16, outer(&y[1]) == 14 && y[0].inner.n == 2 && y[1].z == 14);
    }
    {
        Tagged x;
        x.kind = 1;
        CHECK(17, tagged(&x) == 306 && x.value.i == 300 && x.a == 5);
    }
    return 0;
}
