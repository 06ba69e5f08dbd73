// A class name hidden by an object or function of its scope: the object
// defined with the class, one defined later with the class as its type,
// the class still named by its elaborated form, and a conversion to a
// pointer through a conversion function template of the hidden class.
// Returns 0 when every check holds, else the number of the first that
// failed.
struct Point {
    int x, y;
} Point;

struct Limit {
    int most;
};
const Limit Limit = {7};

struct Pair {
    int a;
};
int Pair(int n) {
    return n + 1;
}

class null {
public:
    null() {}
    template <typename T> operator T*() const { return 0; }
} const null;

int failed;

void check(int n, bool ok) {
    if (!ok && !failed)
        failed = n;
}

int main() {
    Point.x = 3;
    Point.y = 4;
    check(1, Point.x + Point.y == 7);
    struct Point other = {1, 2};
    check(2, other.y == 2 && sizeof(struct Point) == sizeof(Point));
    check(3, Limit.most == 7);
    struct Pair pair = {Pair(4)};
    check(4, pair.a == 5);
    int* none = null;
    check(5, none == 0);
    return failed;
}
