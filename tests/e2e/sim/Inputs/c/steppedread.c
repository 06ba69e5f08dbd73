/* On MAXQ68, a 32-bit global read twice through DP[1] in one block, where
   a register still holds the high word of the first read when the second
   one steps the pointer back, then stored to at a join that DP[1] reaches
   pointing at it: the step back must stay, or the store lands a word too
   high, over the next global. Each loop runs twice; the arm that clears g4
   is not taken. */

#define CHECK(n, cond) if (!(cond)) return n

long g = -0x22633BBDL;
unsigned long after = 0x6A81D68CUL;
unsigned long watch = 0x6A81D68CUL;
signed char c1, c2;
long g4[4];

static void truth_stored(int c)
{
    unsigned k;
    if (c) {
        for (k = 0; k <= 1; k++)
            g = (c1 = 3) | (c2 = ((signed char)g != 1) <= g);
    } else
        g4[1] = 0;
}

static void compare_after_comma(int c)
{
    unsigned k;
    if (c) {
        for (k = 0; k <= 1; k++)
            g = (c1 = 3) | (watch >= ((c2 = ((signed char)g != 1) <= g), 0UL));
    } else
        g4[1] = 0;
}

int main(void)
{
    truth_stored(1);
    CHECK(1, g == 3 && c2 == 1);
    CHECK(2, after == 0x6A81D68CUL);
    g = -0x22633BBDL;
    compare_after_comma(1);
    CHECK(3, g == 3 && c2 == 1);
    CHECK(4, after == 0x6A81D68CUL && watch == 0x6A81D68CUL);
    CHECK(5, c1 == 3 && g4[1] == 0);
    return 0;
}
