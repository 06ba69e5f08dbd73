/* Functions called once here whose addresses are also taken, one in
   addr-b.c: inlining the calls must keep their bodies. */
int weigh(const int *p, int n) {
    int s = 0;
    while (n-- > 0)
        s += *p++ * 3;
    return s;
}

static int twice(const int *p, int n) {
    int s = 0;
    while (n-- > 0)
        s += *p++ * 2;
    return s;
}

int (*twice_ptr(void))(const int *, int) { return twice; }

int total(const int *p) { return weigh(p, 3) + twice(p, 3); }
