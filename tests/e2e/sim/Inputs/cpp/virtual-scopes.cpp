// Virtual functions of classes in a namespace, nested in a class, made
// from a template, local to a function, held as a member and in an array
// (--c++): each has its table. Returns 0 when every check holds, else the
// number of the first that fails.
namespace N { struct A { virtual int f() { return 1; } virtual ~A() {} }; }
struct O { struct In { virtual int g() { return 2; } }; In in; int k; };
template <class T> struct Tm { virtual T v() { return T(3); } };
struct H { N::A a; virtual int h() { return 4; } };
int loc() {
    struct L { virtual int l() { return 5; } };
    L x;
    L *p = &x;
    return p->l();
}
struct Arr { virtual int e() { return 6; } int z; };
int main() {
    N::A a; N::A *pa = &a;
    O o; O::In *pi = &o.in;
    Tm<int> t; Tm<int> *pt = &t;
    H h; H *ph = &h;
    Arr arr[3]; Arr *pr = &arr[2];
    if (pa->f() != 1) return 1;
    if (pi->g() != 2) return 2;
    if (pt->v() != 3) return 3;
    if (ph->h() != 4 || ph->a.f() != 1) return 4;
    if (loc() != 5) return 5;
    if (pr->e() != 6) return 6;
    return 0;
}
