// Classes without a name, given one by a typedef or used as a member's type,
// get the implicit members a named class gets: a member with a constructor,
// destructor and operator= of its own is built, destroyed and assigned by
// them, the other members are assigned bitwise. main returns 0 when every
// check holds, else the number of the first that failed.
int assignments, ctors, dtors;
struct Counted {
    int v;
    Counted() : v(1) { ++ctors; }
    ~Counted() { ++dtors; }
    Counted& operator=(const Counted& o) {
        v = o.v + 1000;
        ++assignments;
        return *this;
    }
};
typedef struct {
    int a;
    Counted c;
    int b[2];
} WithCounted;
typedef struct {
    int a;
    long b;
    char t[3];
} Bits;
struct Outer {
    struct {
        int x;
        long y;
    } in;
    int z;
};
// An anonymous union's members stay the enclosing class's.
struct WithUnion {
    int k;
    union {
        int a;
        long b;
    };
};

int scope() {
    WithCounted w, x;
    if (ctors != 2 || w.c.v != 1)
        return 1;
    x.a = 5;
    x.c.v = 7;
    x.b[1] = 9;
    w = x;
    if (w.a != 5 || w.c.v != 1007 || w.b[1] != 9 || assignments != 1)
        return 2;
    Bits p, q;
    q.a = 3;
    q.b = 70000L;
    q.t[2] = 'z';
    p = q;
    if (p.a != 3 || p.b != 70000L || p.t[2] != 'z')
        return 3;
    Outer o1, o2;
    o2.in.x = 4;
    o2.in.y = 5;
    o2.z = 6;
    o1 = o2;
    o1.in = o2.in;
    if (o1.in.x != 4 || o1.in.y != 5 || o1.z != 6)
        return 4;
    WithUnion u1, u2;
    u2.k = 1;
    u2.b = 70000L;
    u1 = u2;
    if (u1.k != 1 || u1.b != 70000L)
        return 6;
    static union {
        int sa;
        char sc;
    };
    sa = 3;
    if (sa != 3)
        return 7;
    return 0;
}

int main() {
    int failed = scope();
    if (failed != 0)
        return failed;
    // Both objects were destroyed through their members' destructor.
    if (dtors != 2)
        return 5;
    return 0;
}
