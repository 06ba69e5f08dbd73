// Class traits of plain and special classes, in and out of templates, and
// casts of references and pointers to derived classes. main returns 0 when
// every result is right, else the number of the first check that failed.
#define CHECK(n, cond) if (!(cond)) return n

struct Pod {
    int a;
    long b;
};
struct OwnAssign {
    int a;
    OwnAssign& operator=(const OwnAssign&) { return *this; }
};
struct OwnCopy {
    int a;
    OwnCopy() {}
    OwnCopy(const OwnCopy&) {}
};
struct Virt {
    virtual int f() { return 1; }
};
struct FromPod : Pod {
    int c;
};
struct HoldsOwnCopy {
    OwnCopy member;
};

// Each trait as a two-bit number: assignment, construction.
#define TRAITS(T)                                                                    \
    (__assignment_by_bitwise_copy_allowed(T) * 2 + __construction_by_bitwise_copy_allowed(T))
template <class T> int traits() { return TRAITS(T); }

int traits_checks() {
    CHECK(1, TRAITS(Pod) == 3 && TRAITS(int) == 3 && TRAITS(Pod*) == 3);
    CHECK(2, TRAITS(OwnAssign) == 1 && TRAITS(OwnCopy) == 2 && TRAITS(Virt) == 0);
    CHECK(3, TRAITS(FromPod) == 3 && TRAITS(HoldsOwnCopy) == 2);
    CHECK(4, traits<Pod>() == 3 && traits<OwnAssign>() == 1 && traits<OwnCopy>() == 2);
    CHECK(5, traits<int>() == 3 && traits<Virt>() == 0);
    return 0;
}

// A class whose second base lies at a non-zero offset.
struct First {
    int f;
};
struct Second {
    int s;
};
struct Both : First, Second {
    int b;
};
Both& down(Second& s) { return static_cast<Both&>(s); }
Both& down_c(Second& s) { return (Both&)s; }
Second& up(Both& b) { return b; }
const Second& up_const(const Both& b) { return b; }
Both* down_pointer(Second* s) { return static_cast<Both*>(s); }
Second* up_pointer(Both* b) { return b; }

int cast_checks() {
    Both both;
    both.f = 1;
    both.s = 2;
    both.b = 3;
    Second& s = both;
    CHECK(11, &s == &up(both) && s.s == 2 && (void*)&up(both) != (void*)&both);
    CHECK(12, &down(s) == &both && &down_c(s) == &both && down(s).b == 3);
    CHECK(13, &up_const(both) == &s && up_const(both).s == 2);
    CHECK(14, down_pointer(&s) == &both && up_pointer(&both) == &s);
    CHECK(15, down_pointer(0) == 0 && up_pointer(0) == 0);
    return 0;
}

int main() {
    if (int r = traits_checks())
        return r;
    return cast_checks();
}
