/* Short constant-count loops, some with a test on the counter that its range decides wholly or in
   part. */
void g(void);
void h(void);

void stores(char *a)
{
    int i;
    for (i = 0; i < 3; i++)
        a[i] = 0;
}

#pragma optimize=no_unroll
void kept(char *a)
{
    int i;
    for (i = 0; i < 3; i++)
        a[i] = 0;
}

void once(void)
{
    int i;
    for (i = 0; i < 1; i++)
        g();
}

void far_bound(void)
{
    int i;
    /* The counter stays within 0 to 9, so the test never fails. */
    for (i = 0; i < 10; i++)
        if (i < 100)
            g();
}

void ninety(void)
{
    int i;
    /* The product is 91, which i never reaches, so g runs ten times. */
    for (i = 0; i < 10; i++)
        if (i != 7 * 13)
            g();
}

void split(void)
{
    int i;
    /* Calls g for 0 to 3, then h for 4 to 9. */
    for (i = 0; i < 10; i++)
        if (i < 4)
            g();
        else
            h();
}
