// Binds references to literals, constants and objects of other types, with and without const,
// volatile or a cast; same is the plain matching case.
long l;
const int ci = 1;
const long cl = 2;
struct A { int v; };
struct U { int u; };
const A ca = {1};
U un;
void f() {
    int &a = 1;
    int &b = l;
    const volatile int &v = 1;
    int &r = ci;
    const volatile int &cv = l;
    int &q = cl;
    A &same = *(A *)0;
    A &rc = ca;
    A &other = un;
    int &cast = (int &)5;
    const int &ccast = (const int &)5;
}
