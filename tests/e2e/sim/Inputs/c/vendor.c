/* Functions with the vendor's function attributes, called like any other. */
#define CHECK(n, cond) if (!(cond)) return n

volatile int vten = 10;

/* Arguments beyond the registers lie on the stack below the return address. */
__monitor int monitor_sum(int a, int b, int c, int d, int e, int f, int g, int h, int i, int j)
{
    return a + b + c + d + e + f + g + h + i + j;
}

__monitor long monitor_mix(long a, char b, long c, int d, long e)
{
    return a - b + c - d + e;
}

int main(void)
{
    int n, s = 0;
    for (n = 0; n < 3; n++)
        s += monitor_sum(1, 2, 3, 4, 5, 6, 7, 8, 9, vten);
    CHECK(1, s == 165);
    CHECK(2, monitor_mix(100000L, 3, -5L, vten, 7L) == 100000L - 3 - 5 - 10 + 7);
    return 0;
}
