// Namespace members declared in their namespace and defined outside it under
// their qualified names: the bodies and initializers see the namespace's
// members, an overload is matched by its type, and globals of the same names
// make a lookup that left the namespace read the wrong object. main returns
// 0 when every check holds, else the number of the first that failed.
#define CHECK(n, cond)                                                                             \
    if (!(cond))                                                                                   \
    return n

int base = 1000;
int scale(int x) {
    return x * 1000;
}

namespace Units {
int base = 10;
extern int offset;
extern const int limit;
int scale(int x);
long scale(long x);
int twice(int x);
namespace Inner {
int depth(int x);
extern int count;
} // namespace Inner
} // namespace Units

int Units::offset = base + 5;
const int Units::limit = 40;
int Units::scale(int x) {
    return x * base + offset;
}
long Units::scale(long x) {
    return x * 2 + limit;
}
int Units::twice(int x) {
    return scale(x) + scale(long(x));
}
int Units::Inner::count = base * 3;
int Units::Inner::depth(int x) {
    return x + count + base;
}

// A routine of an overload set declared again and then defined is one
// routine, not a second one of the same type.
int pick(int x);
int pick(long x);
int pick(int x);
int pick(int x) {
    return x + 1;
}
int pick(long x) {
    return int(x) + 2;
}

int main() {
    CHECK(1, Units::offset == 15);
    CHECK(2, Units::scale(3) == 45);
    CHECK(3, Units::scale(3L) == 46);
    CHECK(4, Units::twice(2) == 35 + 44);
    CHECK(5, Units::Inner::count == 30);
    CHECK(6, Units::Inner::depth(1) == 41);
    CHECK(7, scale(2) == 2000 && base == 1000);
    Units::offset = 1;
    CHECK(8, Units::scale(1) == 11);
    CHECK(9, pick(1) == 2 && pick(1L) == 3);
    return 0;
}
