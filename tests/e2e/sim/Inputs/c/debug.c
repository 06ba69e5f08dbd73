/* A block's extern declaration of a variable that this file defines: with
   debug information the block's scope describes the variable at its label,
   which must not define the variable a second time. */
int v = 3;
static int seen;

int f(void)
{
    int v = 4;
    {
        extern int v;
        if (v != 3)
            return 1;
    }
    seen += v;
    return 0;
}

int main(void)
{
    if (f())
        return 1;
    if (seen != 4)
        return 2;
    return 0;
}
