// Prefix ++ and -- of pointers and floating values used as statements step
// by the element's size (and by one for floating values). Prefix ++ and --
// and assignments are lvalues: a reference bound to one, or an address taken
// of one, designates the object itself, for int, long, float and pointer
// objects.
long arr[3] = {1, 2, 3};
const char text[] = "abc";
const long carr[3] = {4, 5, 6};

long *step_long(long *a) { ++a; --a; ++a; return a; }
const char *step_char(const char *a) { ++a; return a; }
const long *step_const_long(const long *a) { ++a; ++a; --a; return a; }
float up(float f) { ++f; return f; }
float down(float f) { --f; return f; }
// The pointer comes in by reference, so the step moves the caller's own pointer, and the result
// refers to the element it then points to.
long &next(long *&a) { return *++a; }

int gi = 1;
long gl = 70000L;
int garr[4] = {10, 20, 30, 40};

int &ret_pre() { return ++gi; }
int *ret_addr() { return &--gi; }
long &ret_assign(long v) { return gl = v; }
int *&step(int *&p) { return ++p; }
void bump(int &r) { r += 100; }
int pick(int &a, int &b, int c) {
    // Both arms are int lvalues, so r names a or b itself and only the chosen one is stepped. With
    // a and b both 1, c = 1 takes a to 2 and then 4, leaving b alone.
    int &r = c ? ++a : --b;
    r *= 2;
    return r;
}

int lvalues() {
    int i = 1;
    int &r = ++i;
    r = 5;
    if (i != 5)
        return 11;
    int *p = &++i;
    *p = 9;
    if (i != 9 || p != &i)
        return 12;
    (++i) = 7;
    if (i != 7)
        return 13;
    ++++i;
    if (i != 9)
        return 14;
    int &d = --i;
    d += 10;
    if (i != 18)
        return 15;
    (----i)++;
    if (i != 17)
        return 16;
    long l = 70000L;
    long &lr = ++l;
    lr += 1;
    if (l != 70002L)
        return 17;
    long *lp = &--l;
    if (lp != &l || *lp != 70001L)
        return 18;
    // These values are exact binary fractions, so comparing with == is sound: 1.5 steps to 2.5,
    // and 0.25 more gives 2.75.
    float f = 1.5f;
    float &fr = ++f;
    fr += 0.25f;
    if (f != 2.75f)
        return 19;
    float *fp = &--f;
    if (fp != &f || f != 1.75f)
        return 20;
    long m = 1;
    long *mp = &(m = 2);
    if (mp != &m || m != 2)
        return 21;
    long &mr = (m += 70000L);
    mr -= 1;
    if (m != 70001L)
        return 22;
    int *q = garr;
    // qr refers to the pointer q, not to an element, so stepping qr moves q on from garr + 1 to
    // garr + 2.
    int *&qr = ++q;
    ++qr;
    if (q != garr + 2 || *q != 30)
        return 23;
    int **qp = &--q;
    if (qp != &q || *q != 20)
        return 24;
    // The left side of || runs first, so gi has already gone from 1 to 2 when it is compared.
    if (&ret_pre() != &gi || gi != 2)
        return 25;
    ret_pre() = 50;
    if (gi != 50)
        return 26;
    if (ret_addr() != &gi || gi != 49)
        return 27;
    ret_assign(80000L) += 5;
    if (gl != 80005L)
        return 28;
    int *s = garr;
    // The returned reference is s itself: step moves it to garr + 1, then += 2 takes it to the
    // last element.
    step(s) += 2;
    if (s != garr + 3)
        return 29;
    int k = 3;
    bump(++k);
    if (k != 104)
        return 30;
    int *t;
    t = &++k;
    if (t != &k || k != 105)
        return 31;
    int a = 1, b = 1;
    if (pick(a, b, 1) != 4 || a != 4 || b != 1)
        return 32;
    if (pick(a, b, 0) != 0 || a != 4 || b != 0)
        return 33;
    int u = 0;
    (u = 5) += 1;
    if (u != 6)
        return 34;
    ++i;
    i++;
    --f;
    if (i != 19 || f != 0.75f)
        return 35;
    return 0;
}

int main() {
    if (*step_long(arr) != 2)
        return 1;
    if (*step_char(text) != 'b')
        return 2;
    if (*step_const_long(carr) != 5)
        return 3;
    if (up(1.5f) != 2.5f || down(1.5f) != 0.5f)
        return 4;
    long *p = arr;
    if (next(p) != 2 || p != arr + 1)
        return 5;
    const char *s = text;
    for (int i = 0; i < 2; ++i)
        ++s;
    if (*s != 'c')
        return 6;
    // lvalues fails with 11 to 35 and the checks above with 1 to 6, so a nonzero result identifies
    // one check.
    return lvalues();
}
