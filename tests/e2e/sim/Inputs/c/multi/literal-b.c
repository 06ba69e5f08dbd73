/* A compound literal with an int array member copied over a structure:
   the array's copy must land at the member's offset in the literal. */
struct inner {
    int t;
    int r[4];
};
struct outer {
    int a;
    int b;
    int c[6];
    struct inner d;
};

struct pair {
    int a;
    int b;
};
int first(struct pair *p);

void swap_clear(struct outer *s) {
    *s = (struct outer){s->b, s->a, {0, 0, 0, 0, 0, 0}, s->d};
}

int main(void) {
    struct outer s = {6, 12, {1, 2, 3, 4, 5, 6}, {7, {8, 9, 10, 11}}};
    struct pair p = {4, 5};
    int i;
    swap_clear(&s);
    if (s.a != 12 || s.b != 6) return 1;
    for (i = 0; i < 6; i++)
        if (s.c[i] != 0) return 2;
    if (s.d.t != 7 || s.d.r[0] != 8 || s.d.r[3] != 11) return 3;
    if (first(&p) != 4) return 4;
    return 0;
}
