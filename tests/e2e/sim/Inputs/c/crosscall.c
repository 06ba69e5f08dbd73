/* Sequences that several functions repeat: holding calls (kept out of
   shared copies on MAXQ20, in them on MAXQ68), ending in a
   compare whose flags a later branch reads, and holding loops whose head
   each copy enters from outside. From -z9 (size) they are kept once in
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
    return 0;
}
