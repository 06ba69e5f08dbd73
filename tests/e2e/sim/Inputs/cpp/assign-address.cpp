// The copy assignment operator named as a member: its address taken with a
// written pointer-to-member type (implicit and declared operators, a
// reference to a const or to a non-const class) and called through it, and
// explicit a.operator=(b) calls. Returns 0 when every check holds, else the
// number of the first that failed.

struct Plain {
    int x;
    int y;
};

int counted_assigns = 0;

struct Counted {
    int v;
    Counted& operator=(const Counted& other) {
        v = other.v + 100;
        ++counted_assigns;
        return *this;
    }
};

// Implicit and not trivial: it assigns the member through Counted's.
struct Holder {
    Counted c;
    int y;
};

// A copy assignment taking a reference to a non-const class makes the
// implicit one of a class holding it take the same.
struct Grabbing {
    int v;
    Grabbing& operator=(Grabbing& other) {
        v = other.v;
        other.v = 0;
        return *this;
    }
};

struct HoldsGrabbing {
    Grabbing g;
    int z;
};

typedef Plain& (Plain::*PlainAssign)(const Plain&);
typedef Holder& (Holder::*HolderAssign)(const Holder&);

PlainAssign plain_assign;

int through(PlainAssign f, Plain& to, const Plain& from) {
    return (to.*f)(from).y;
}

int check_addresses() {
    plain_assign = &Plain::operator=;
    Plain a = {1, 2};
    Plain b = {3, 4};
    Plain& r = (a.*plain_assign)(b);
    if (&r != &a || a.x != 3 || a.y != 4)
        return 1;
    Plain c = {5, 6};
    if (through(&Plain::operator=, a, c) != 6 || a.x != 5)
        return 2;

    Counted& (Counted::*ca)(const Counted&) = &Counted::operator=;
    Counted p = {1};
    Counted q = {7};
    counted_assigns = 0;
    (p.*ca)(q);
    if (p.v != 107 || counted_assigns != 1)
        return 3;

    HolderAssign ha = &Holder::operator=;
    Holder h1;
    Holder h2;
    h1.c.v = 0;
    h1.y = 0;
    h2.c.v = 9;
    h2.y = 10;
    Holder* hp = &h1;
    Holder& hr = (hp->*ha)(h2);
    if (&hr != &h1 || h1.c.v != 109 || h1.y != 10 || counted_assigns != 2)
        return 4;

    HoldsGrabbing& (HoldsGrabbing::*ga)(HoldsGrabbing&) = &HoldsGrabbing::operator=;
    HoldsGrabbing g1;
    HoldsGrabbing g2;
    g1.g.v = 0;
    g1.z = 0;
    g2.g.v = 11;
    g2.z = 12;
    (g1.*ga)(g2);
    if (g1.g.v != 11 || g1.z != 12 || g2.g.v != 0)
        return 5;
    return 0;
}

int check_explicit_calls() {
    Plain a = {0, 0};
    Plain b = {21, 22};
    if (&a.operator=(b) != &a || a.x != 21 || a.y != 22)
        return 11;
    Plain* pa = &a;
    Plain c = {23, 24};
    if (pa->operator=(c).x != 23 || a.y != 24)
        return 12;

    Holder h1;
    Holder h2;
    h2.c.v = 5;
    h2.y = 6;
    counted_assigns = 0;
    h1.operator=(h2);
    if (h1.c.v != 105 || h1.y != 6 || counted_assigns != 1)
        return 13;
    h1.c.operator=(h2.c);
    if (h1.c.v != 105 || counted_assigns != 2)
        return 14;

    HoldsGrabbing g1;
    HoldsGrabbing g2;
    g2.g.v = 31;
    g2.z = 32;
    g1.operator=(g2);
    if (g1.g.v != 31 || g1.z != 32 || g2.g.v != 0)
        return 15;
    return 0;
}

#ifdef MEMORIES
__data8 Plain small;
Plain big;

// Objects in the small memory take the assignment for their memory.
int check_memories() {
    Plain b = {41, 42};
    small.operator=(b);
    if (small.x != 41 || small.y != 42)
        return 21;
    small = b;
    big = small;
    if (big.x != 41 || big.y != 42)
        return 22;
    // The argument in __data8 picks the operator for that memory.
    small.x = 43;
    b.operator=(small);
    if (b.x != 43 || b.y != 42)
        return 23;
    return 0;
}
#endif

int main() {
    int failed = check_addresses();
    if (failed == 0)
        failed = check_explicit_calls();
#ifdef MEMORIES
    if (failed == 0)
        failed = check_memories();
#endif
    return failed;
}
