// Default arguments that later declarations add to a routine, also after its
// definition: a call uses the defaults of every declaration seen before it.
// A namespace member defined under its qualified name keeps the defaults of
// its declaration in the namespace.
// main returns 0 when every check holds, else the number of the first that
// failed.
#define CHECK(n, cond)                                                                             \
    if (!(cond))                                                                                   \
    return n

int g(int, int = 2);
int g(int = 1, int);
int g(int a, int b) {
    return a * 10 + b;
}

long mix(int a, long b, int c = 7);
long mix(int a, long b, int c) {
    return a + b + c;
}
long mix(int a, long b = 300L, int c);

int early(int a, int b = 4) {
    return a - b;
}
int early(int a = 9, int b);

namespace Tools {
int offset(int x, int by = 5);
extern int base;
} // namespace Tools

int Tools::base = 100;
int Tools::offset(int x, int by) {
    return base + x + by;
}

int call_elsewhere() {
    return g(5);
}

int main() {
    CHECK(1, g() == 12);
    CHECK(2, g(3) == 32);
    CHECK(3, g(3, 4) == 34);
    CHECK(4, call_elsewhere() == 52);
    CHECK(5, mix(1) == 1 + 300L + 7);
    CHECK(6, mix(1, 20L) == 1 + 20L + 7);
    CHECK(7, early() == 5);
    CHECK(8, early(10) == 6);
    CHECK(9, Tools::offset(1) == 106);
    CHECK(10, Tools::offset(1, 0) == 101);
    Tools::base = 0;
    CHECK(11, Tools::offset(2) == 7);
    return 0;
}
