/* Recursion through sequences that three functions repeat, each holding
   the recursive call. On MAXQ20 the call must not move into a shared
   subroutine: its return address would stay on the hardware stack for
   every level, and twelve levels would overflow it. */
#define CHECK(n, cond) if (!(cond)) return n

volatile int sink;
int g1, g2, g3, g4;

int down(int n);

int rec_a(int n)
{
    g1 = g2 + g3;
    g4 ^= g1;
    sink = n;
    return down(n) + 1;
}

int rec_b(int n)
{
    g1 = g2 + g3;
    g4 ^= g1;
    sink = n;
    return down(n) + 2;
}

int rec_c(int n)
{
    g1 = g2 + g3;
    g4 ^= g1;
    sink = n;
    return down(n) + 3;
}

int down(int n)
{
    if (n <= 0)
        return 0;
    if (n % 3 == 0)
        return rec_a(n - 1);
    if (n % 3 == 1)
        return rec_b(n - 1);
    return rec_c(n - 1);
}

int main(void)
{
    g2 = 1;
    g3 = 2;
    CHECK(1, down(12) == 24);
    CHECK(2, g1 == 3 && g4 == 0);
    return 0;
}
