// The named casts, and overloaded functions chosen by the pointer or
// reference type they are converted to. main returns 0 when every result is
// right, else the number of the first check that failed.
#define CHECK(n, cond) if (!(cond)) return n

enum { E = static_cast<int>(2.5) };

int f(int) { return 1; }
int f(long) { return 2; }
int h(int (*p)(long)) { return p(3L) + 10; }
int k(int (*p)(int)) { return p(1) + 20; }
int k(double) { return 0; }
int r(int (&p)(long)) { return p(1L) + 30; }
int r(char) { return 0; }

#ifndef NO_NAMESPACES
namespace {
int twice(int x) { return 2 * x; }
}
#else
static int twice(int x) { return 2 * x; }
#endif

volatile double two_and_half = 2.5;
volatile int three_hundred = 300;

int main()
{
    CHECK(1, static_cast<int>(2.5) == 2);
    CHECK(2, static_cast<int>(two_and_half) == 2);
    CHECK(3, static_cast<unsigned char>(300) == 44);
    CHECK(4, static_cast<unsigned char>(three_hundred) == 44);
    CHECK(5, E == 2);

    int object = 1;
    const int *cp = &object;
    *const_cast<int *>(cp) = 4;
    CHECK(6, object == 4);
    const int &cr = object;
    const_cast<int &>(cr) = 5;
    CHECK(7, object == 5);

    int *p = &object;
    CHECK(8, reinterpret_cast<int *>(reinterpret_cast<unsigned>(p)) == p);

    int i = 0;
    static_cast<int &>(i) = 7;
    CHECK(10, i == 7);
    void *vp = static_cast<void *>(p);
    CHECK(11, static_cast<int *>(vp) == p);
    CHECK(12, static_cast<long>(-3) == -3L);

    int (*pl)(long) = f;
    CHECK(20, pl(1L) == 2);
    CHECK(21, ((int (*)(int))f)(1) == 1);
    CHECK(22, static_cast<int (*)(long)>(f)(1L) == 2);
    CHECK(23, h(f) == 12);
    CHECK(27, k(f) == 21);
    CHECK(28, r(f) == 32);
    int (*pi)(int);
    pi = f;
    CHECK(24, pi(5) == 1);
    int (&rl)(long) = f;
    CHECK(25, rl(1L) == 2);
    int (*pt)(int) = twice;
    CHECK(26, pt(21) == 42);
    // The same through the address operator.
    int (*ql)(long) = &f;
    CHECK(29, ql(1L) == 2);
    CHECK(30, ((int (*)(int))&f)(1) == 1 && h(&f) == 12 && k(&f) == 21);
    pi = &f;
    CHECK(31, pi(5) == 1 && pi != (int (*)(int))ql);
    return 0;
}
