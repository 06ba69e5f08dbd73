/* A tentative definition here, the definition with its initializer in
   tentative-b.c: one variable, 3 in both files. */
int v;
int read_b(void);
int main(void) {
    if (v != 3)
        return 1;
    if (read_b() != 3)
        return 2;
    v = 9;
    if (read_b() != 9)
        return 3;
    return 0;
}
