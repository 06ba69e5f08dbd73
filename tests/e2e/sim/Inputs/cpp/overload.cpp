// Overloaded calls: the best candidate by promotion, conversion, ellipsis,
// default arguments (also those of earlier declarations), qualification,
// reference binding and argument-dependent lookup (also for an overload set
// argument). main returns 0 when every call chose the expected function,
// else the number of the first check that failed.
#define CHECK(n, cond) if (!(cond)) return n

int f(int) { return 1; }
int f(unsigned) { return 2; }
int f(long) { return 3; }
int f(double) { return 4; }

int k(int) { return 1; }
int k(...) { return 2; }

int d(int a, int b = 10) { return a + b; }
int d(const char *) { return -1; }

// Default arguments of earlier declarations hold for the definition; a later
// declaration may add defaults to the earlier ones.
int e(int a, int b = 5, int c = 6);
int e(int a, int b, int c) {
    return a * 100 + b * 10 + c;
}
int g(int a, int b = 2);
int g(int a = 1, int b);
int g(int a, int b) {
    return a * 10 + b;
}

int v(void *) { return 1; }
int v(bool) { return 2; }
int w(char *) { return 1; }
int w(void *) { return 2; }

int c(int *) { return 1; }
int c(const int *) { return 2; }

int s(const char *) { return 1; }
int s(char *) { return 2; }

int r(int &) { return 1; }
int r(const int &) { return 2; }

int q(short, int) { return 1; }
int q(int, short) { return 2; }

enum Color { red, green };

// Extended keywords (-e): a pointer into each memory.
#ifdef MEMORIES
int m(int __data8 *) { return 8; }
int m(int __data16 *) { return 16; }
int __data8 in8;
int __data16 in16;
#endif

// Embedded C++ has no namespaces.
#ifndef NO_NAMESPACES
namespace N {
struct S { int x; };
int h(S *p) { return p->x; }
int h(S *p, int y) { return p->x + y; }
int u(S) { return 1; }
int take(int (*fp)(float)) { return 50 + fp(1.0f); }
int t(float) { return 2; }
}
// An overload set argument brings the namespaces of its functions' types;
// a function and a function template overload a using-declaration's
// function.
using N::u;
int u(float) { return 7; }
int take(int (*)(int)) { return 60; }
using N::t;
template <class T> int t(N::S, T) { return 9; }
#endif

int main()
{
    CHECK(1, f('a') == 1);
    CHECK(2, f((short)1) == 1);
    CHECK(3, f(true) == 1);
    CHECK(4, f(green) == 1);
    CHECK(5, f(2.0f) == 4);
    unsigned short us = 7;
    CHECK(6, f(us) == 2);
    CHECK(7, f(1) == 1 && f(1u) == 2 && f(1L) == 3 && f(1.0) == 4);
    CHECK(8, k(1.5) == 1);
    CHECK(9, k("x") == 2);
    CHECK(10, d(1) == 11 && d(1, 2) == 3 && d("y") == -1);
    int i = 5;
    int *ip = &i;
    char ch = 0;
    char *cp = &ch;
    CHECK(11, v(ip) == 1);
    CHECK(12, w(cp) == 1);
    CHECK(13, c(ip) == 1);
    const int *cip = ip;
    CHECK(14, c(cip) == 2);
    CHECK(15, s("ab") == 1);
    CHECK(16, s(cp) == 2);
    CHECK(17, r(i) == 1);
    CHECK(18, r(3) == 2);
    const int ci = 4;
    CHECK(19, r(ci) == 2);
    CHECK(20, q((short)1, 2) == 1 && q(1, (short)2) == 2);
#ifndef NO_NAMESPACES
    N::S objs[1] = {{40}};
    N::S *op = objs;
    CHECK(21, h(op, 2) == 42);
    CHECK(22, h(op) == 40);
    CHECK(26, take(&u) == 57);
    CHECK(27, t(objs[0], 1) == 9 && t(1.0f) == 2);
#endif
#ifdef MEMORIES
    CHECK(23, m(&in8) == 8 && m(&in16) == 16);
#endif
    CHECK(24, e(1) == 156 && e(1, 2) == 126 && e(1, 2, 3) == 123);
    CHECK(25, g() == 12 && g(3) == 32 && g(3, 4) == 34);
    return 0;
}
