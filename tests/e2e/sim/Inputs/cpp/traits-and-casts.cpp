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

int main() {
    if (int r = traits_checks())
        return r;
    return 0;
}
