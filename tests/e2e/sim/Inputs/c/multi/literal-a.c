/* Reads int members through a pointer; compiled before literal-b.c. */
struct pair {
    int a;
    int b;
};

int first(struct pair *p) { return p->a; }
