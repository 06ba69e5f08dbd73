/* Sequences that several functions repeat: holding calls (kept out of
   shared copies on MAXQ20, in them on MAXQ68), ending in a
   compare whose flags a later branch reads, and holding loops whose head
   each copy enters from outside, and holding a branch into whose else part
   one copy also jumps from before it. From -z9 (size) they are kept once in
   shared subroutines; every result must stay as it was. */
#define CHECK(n, cond) if (!(cond)) return n

volatile int sink;
int g1, g2, g3, g4;
long acc;

void note(int v)
{
    acc += v;
    sink = v;
}

int twice(int v)
{
    sink = v;
    return v * 2;
}

/* Calls inside the repeated sequence. */
int calls_a(int x)
{
    g1 = g2 + g3;
    note(g1);
    g4 = twice(g1) ^ g2;
    return g4 + x;
}

int calls_b(int x)
{
    g1 = g2 + g3;
    note(g1);
    g4 = twice(g1) ^ g2;
    return g4 - x;
}

int calls_c(int x)
{
    g1 = g2 + g3;
    note(g1);
    g4 = twice(g1) ^ g2;
    return g4 * x;
}

/* The sequence ends in the compare of the branch after it. */
int flags_a(int x)
{
    g1 = x + g2;
    g3 = g1 ^ g4;
    if (g3 > 10)
        return 1;
    note(x);
    return 2;
}

int flags_b(int x)
{
    g1 = x + g2;
    g3 = g1 ^ g4;
    if (g3 > 10)
        return 3;
    note(x + 1);
    return 4;
}

int flags_c(int x)
{
    g1 = x + g2;
    g3 = g1 ^ g4;
    if (g3 > 10)
        return 5;
    note(x + 2);
    return 6;
}

/* Loops repeated whole, entered from the code before them. */
int loop_a(int n)
{
    int s = 0, i;
    for (i = 0; i < n; ++i) {
        s += g2 * i;
        g3 ^= s;
    }
    return s + 1;
}

int loop_b(int n)
{
    int s = 0, i;
    for (i = 0; i < n; ++i) {
        s += g2 * i;
        g3 ^= s;
    }
    return s + 2;
}

int loop_c(int n)
{
    int s = 0, i;
    for (i = 0; i < n; ++i) {
        s += g2 * i;
        g3 ^= s;
    }
    return s + 3;
}

/* The same branch in three functions; the first also enters its else part
   from before the branch, so only the other two share it whole. */
volatile int v2, v3, v4, v5, v6;

void pick_a(int e)
{
    if (e)
        goto other;
    v6 = 7;
    if (v2) {
        v3 = 1;
    } else {
    other:
        v3 = 2;
    }
    v4 = 5;
    v5 = 6;
}

void pick_b(void)
{
    v6 = 8;
    if (v2)
        v3 = 1;
    else
        v3 = 2;
    v4 = 5;
    v5 = 7;
}

void pick_c(void)
{
    v6 = 9;
    if (v2)
        v3 = 1;
    else
        v3 = 2;
    v4 = 5;
    v5 = 8;
}

/* Deep calls: each level runs the shared sequences again. */
int deep(int n)
{
    if (n == 0)
        return calls_a(1);
    return deep(n - 1) + calls_b(n) + flags_c(n);
}

int main(void)
{
    g2 = 3;
    g3 = 4;
    CHECK(1, calls_a(5) == 18 && g4 == 13);
    CHECK(2, calls_b(5) == 8);
    CHECK(3, calls_c(5) == 65);
    CHECK(4, acc == 21);
    g4 = 2;
    CHECK(5, flags_a(20) == 1 && g3 == 21);
    CHECK(6, flags_b(1) == 4 && g3 == 6);
    CHECK(7, flags_c(2) == 6 && g3 == 7);
    CHECK(8, acc == 27);
    g3 = 0;
    CHECK(9, loop_a(4) == 19 && g3 == 24);
    CHECK(10, loop_b(0) == 2 && g3 == 24);
    CHECK(11, loop_c(3) == 12 && g3 == 18);
    g2 = 1;
    g3 = 2;
    g4 = 0;
    CHECK(12, deep(6) == 502);
    v2 = 1;
    pick_a(1);
    CHECK(13, v3 == 2 && v4 == 5 && v5 == 6 && v6 == 0);
    pick_a(0);
    CHECK(14, v3 == 1 && v6 == 7);
    v4 = 0;
    pick_b();
    CHECK(15, v3 == 1 && v4 == 5 && v5 == 7 && v6 == 8);
    v2 = 0;
    v4 = 0;
    pick_c();
    CHECK(16, v3 == 2 && v4 == 5 && v5 == 8 && v6 == 9);
    pick_a(0);
    CHECK(17, v3 == 2 && v5 == 6 && v6 == 7);
    return 0;
}
