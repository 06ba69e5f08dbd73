/* Branches whose outcome an earlier branch on the same path has already settled. */
extern int g1(void);
extern int g2(void);

int nested(int x)
{
    if (x < 5) {
        /* Here x is below 5, so this test always holds. */
        if (x < 10)
            return 1;
        return 2;
    }
    return 3;
}

int merged(int a)
{
    int v;
    if (a > 2)
        v = 7;
    else
        v = 9;
    /* True exactly when a > 2, since v is 7 only on that path. */
    if (v == 7)
        return g1();
    return g2();
}

void same(int x, int y)
{
    if (x == y) {
        if (y != x)
            g1();
    }
}
