/* A byte pointer converted to an int pointer is halved into a word address.
   Byte addresses from 8000h up halve to word addresses from 4000h up, never
   to negative ones: the pointers below straddle that line and are compared
   and subtracted only as int pointers, so a sign-extended half shows. */
#define CHECK(n, cond) if (!(cond)) return n

volatile unsigned below = 0x7FFEu, above = 0x8000u, top = 0xFFFEu;

static int *word_of(char *c) { return (int *)c; }

int main(void)
{
    char *lo = (char *)below, *hi = (char *)above;
    int *wlo = (int *)lo, *whi = (int *)hi;
    CHECK(1, whi - wlo == 1);
    CHECK(2, wlo + 1 == whi);
    CHECK(3, wlo < whi);
    CHECK(4, word_of((char *)top) - word_of(hi) == 0x3FFF);
    CHECK(5, (int *)(lo + 2) == wlo + 1);
    CHECK(6, (int *)(hi + 4) - wlo == 3);
    return 0;
}
