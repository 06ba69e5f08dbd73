/* A loop nest that stores one element of a four-dimensional array in both
   arms of an if and reads it back: the element's address is computed once
   per iteration, before the branch, and the sums nested in it are not
   computed again beside it. Every element is checked afterwards. */
#define CHECK(n, cond) if (!(cond)) return n

int x[8][2][8][2];

static int fill(void)
{
    int i, j, k, l;
    for (i = 0; i < 8; i++)
        for (j = i; j < 8; j++)
            for (k = 0; k < 2; k++)
                for (l = 0; l < 2; l++) {
                    if (i == j && k == l)
                        x[i][k][j][l] = 1;
                    else
                        x[i][k][j][l] = 2 + i + j;
                    if (x[i][k][j][l] < 0)
                        return 1;
                }
    return 0;
}

int main(void)
{
    int i, j, k, l;
    CHECK(1, fill() == 0);
    for (i = 0; i < 8; i++)
        for (k = 0; k < 2; k++)
            for (j = 0; j < 8; j++)
                for (l = 0; l < 2; l++) {
                    int want = j < i ? 0 : i == j && k == l ? 1 : 2 + i + j;
                    CHECK(2, x[i][k][j][l] == want);
                }
    return 0;
}
