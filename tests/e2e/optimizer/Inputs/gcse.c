/* Both calls need a * b, and g cannot change either operand, so one product can serve twice. */
int g(int);

int twice(int a, int b)
{
    return g(a * b) + g(a * b);
}
