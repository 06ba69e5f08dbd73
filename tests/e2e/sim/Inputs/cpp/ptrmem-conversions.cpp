// Pointers to members converted between base and derived classes, compared,
// called virtually (also returning a class), passed through "..." and
// bound to references.
#include <stdarg.h>

struct P {
    int x;
    int y;
};

struct V {
    int v;
    virtual P pair() {
        P p = {v, v + 1};
        return p;
    }
    virtual int who() { return 1; }
    virtual int twice(int x) { return 2 * x; }
    int plain() { return v; }
};
struct W : V {
    P pair() {
        P p = {v + 10, v + 11};
        return p;
    }
    int who() { return 2; }
    int twice(int x) { return 20 * x; }
};

struct B1 {
    int a;
    int one() { return a; }
};
struct B2 {
    int b;
    int c;
    int two() { return b + c; }
};
struct D : B1, B2 {
    int d;
};

typedef int (V::*VF)();

int via_ellipsis(int n, ...) {
    va_list ap;
    va_start(ap, n);
    unsigned m = va_arg(ap, unsigned);
    va_end(ap);
    return int(m);
}

int call_ref(V& object, const VF& f) {
    return (object.*f)();
}

int main() {
    int bad = 0;
    W w;
    w.v = 9;
    V* pv = &w;
    VF fw = &V::who;
    if ((pv->*fw)() != 2)
        bad |= 1;
    int (V::*ft)(int) = &V::twice;
    if ((w.*ft)(3) != 60)
        bad |= 2;
    VF fp = &V::plain;
    if ((pv->*fp)() != 9)
        bad |= 4;
    // The second base of D: B2's members sit after B1's.
    D d;
    d.a = 1;
    d.b = 2;
    d.c = 3;
    d.d = 4;
    int B2::*mc = &B2::c;
    int D::*dc = mc;
    if (d.*dc != 3)
        bad |= 8;
    int B2::*back = static_cast<int B2::*>(dc);
    B2* p2 = &d;
    if (p2->*back != 3)
        bad |= 16;
    int (B2::*f2)() = &B2::two;
    int (D::*fd)() = f2;
    if ((d.*fd)() != 5)
        bad |= 32;
    // Null pointers to members stay null when converted.
    int B2::*null_data = 0;
    int D::*null_converted = null_data;
    if (null_converted != 0 || null_converted)
        bad |= 64;
    int (B2::*null_function)() = 0;
    int (D::*null_function_converted)() = null_function;
    if (null_function_converted != 0 || null_function_converted)
        bad |= 128;
    // Comparisons.
    VF same1 = &V::plain;
    VF same2 = &V::plain;
    VF other = &V::who;
    if (!(same1 == same2) || same1 != same2 || same1 == other || !(same1 != other))
        bad |= 256;
    VF null1 = 0;
    VF null2 = 0;
    if (null1 != null2 || null1 == same1)
        bad |= 512;
    int B2::*mb = &B2::b;
    if (mb == mc || !(mb != mc) || mb != &B2::b)
        bad |= 1024;
    // Through "...": the member's offset plus 1.
    if (via_ellipsis(1, &B2::c) != 3 || via_ellipsis(1, mb) != 1)
        bad |= 2048;
    if (call_ref(w, &V::who) != 2)
        bad |= 4096;
    // A class result, through the table and through a pointer to member.
    P (V::*fpair)() = &V::pair;
    P got = (pv->*fpair)();
    P direct = pv->pair();
    if (got.x != 19 || got.y != 20 || direct.x != 19)
        bad |= 8192;
    return bad;
}
