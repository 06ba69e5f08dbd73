/* Calls in the small code model: direct calls, calls through pointers,
   recursion and a structure result. */
struct pair { int a, b; };

int near_callee(int x);
long long_callee(long x);
struct pair make_pair(int a, int b);
int recurse(int n);
int (*pointer)(int);

int calls(int x)
{
    struct pair p = make_pair(x, x + 1);
    return near_callee(x) + (int)long_callee(x) + pointer(p.a) + p.b;
}

int (*const table[])(int) = { near_callee, recurse };

int through_table(int i, int x)
{
    return table[i & 1](x);
}

int recurse(int n)
{
    return n > 0 ? recurse(n - 1) + n : 0;
}
