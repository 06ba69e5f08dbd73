/* A local read before any write: its register home is noted for the debug
   records with the register's resources. */
struct pair { int a, b; };

struct pair *unset_pointer(void)
{
    struct pair *p;
    {
        {
        }
    }
    return p;
}

int unset_int(void)
{
    int x;
    return x;
}

long unset_long(int n)
{
    long s;
    while (n-- > 0)
        s += n;
    return s;
}
