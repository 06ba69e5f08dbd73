void g(void);

void f(void)
{
    int i;
    for (i = 0; i < 10; i++)
        g();
}

#pragma optimize=no_loop_opt
void h(void)
{
    int i;
    for (i = 0; i < 10; i++)
        g();
}
