/* make and twice end in the same tail, which calls code that wrap shares
   too: one of them falls off its end into the shared tail, and the call
   frame rows must follow it there and on into the called code. */
struct P {
    int a, b;
};
struct P make(int a, int b) {
    struct P p;
    p.a = a;
    p.b = b;
    return p;
}
struct P twice(struct P p) {
    p.a *= 2;
    p.b *= 2;
    return p;
}
int sum(struct P p) { return p.a + p.b; }
struct Q {
    struct P p;
    char tag;
};
struct Q wrap(struct P p, char t) {
    struct Q q;
    q.p = p;
    q.tag = t;
    return q;
}
int main(void) {
    struct P p = make(2, 3);
    struct P t;
    struct Q q;
    if (sum(p) != 5)
        return 1;
    t = twice(make(1, 4));
    if (t.a != 2 || t.b != 8)
        return 2;
    if (sum(twice(p)) != 10)
        return 3;
    q = wrap(p, 'x');
    if (q.p.b != 3 || q.tag != 'x')
        return 4;
    return 0;
}
