/* A static function that changes the preserved A[9] behind the compiler's
   back. */
volatile int v;
static int changes(int x)
{
    asm("MOVE A[9], #1234h");
    return x + 1;
}
int main(void)
{
    v = changes(-1);
    return v;
}
