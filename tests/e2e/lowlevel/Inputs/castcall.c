/* Calls one function pointer as declared, or through a cast to a two-parameter type when s is
   nonzero. */
typedef unsigned u;
void f(void* p, u n, u m, void (*d)(void*), int s) {
    if (s)
        ((void (*)(void*, u))d)(p, 2 + n * m);
    else
        d(p);
}
