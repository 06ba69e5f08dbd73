/* Loops with constant trip counts: f adds 30 in all, h must make each volatile access, and n calls
   g twelve times. */
volatile int v;
void g(void);

int f(int s)
{
    int i;
    for (i = 0; i < 10; i++)
        s += 3;
    return s;
}

int h(void)
{
    int i;
    for (i = 0; i < 10; i++)
        v += 3;
    return v;
}

void n(void)
{
    int i, j;
    for (i = 0; i < 3; i++)
        for (j = 0; j < 4; j++)
            g();
}
