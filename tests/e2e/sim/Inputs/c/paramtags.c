/* Tags first declared in a function definition's parameter list and defined
   in its body: the body's definition completes the parameter's type. */
#define CHECK(n, cond) if (!(cond)) return n

static int get(struct A *s)
{
    struct A { int a; char b; };
    return s->a + s->b;
}

static int pick(enum E *e)
{
    enum E { X, Y, Z };
    return *e == Z ? 5 : 1;
}

static int old_style(s) struct A *s;
{
    struct A { char c; int a; };
    return s->a;
}

int main(void)
{
    struct B { int a; char b; } v = { 40, 2 };
    struct C { char c; int a; } w = { 'x', 7 };
    int z = 2;
    CHECK(1, get((void *)&v) == 42);
    CHECK(2, pick((void *)&z) == 5);
    CHECK(3, old_style((void *)&w) == 7);
    return 0;
}
