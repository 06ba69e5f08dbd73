// Local statics of inline functions: every routine keeps its own objects,
// however the statics are named: same-named counters of two routines, two
// statics of one name in the blocks of one routine, statics initialized at
// run time (each under its own guard), the statics of a namespace member,
// and a file-scope variable of the same name.
// main returns 0 when every check holds, else the number of the first that
// failed.
#define CHECK(n, cond)                                                                             \
    if (!(cond))                                                                                   \
    return n

int n = 100;

inline int first() {
    static int n = 0;
    return ++n;
}
inline int second() {
    static int n = 10;
    return ++n;
}

inline int blocks(int which) {
    if (which) {
        static int n = 20;
        return ++n;
    }
    static int n = 30;
    return ++n;
}

int seed = 40;
inline int late_a(int k) {
    static int n = seed + k;
    return n++;
}
inline int late_b(int k) {
    static int n = seed - k;
    return n--;
}

namespace ns {
inline int first() {
    static int n = 70;
    return ++n;
}
} // namespace ns

int main() {
    CHECK(1, first() == 1);
    CHECK(2, second() == 11);
    CHECK(3, first() == 2);
    CHECK(4, second() == 12);
    CHECK(5, blocks(1) == 21);
    CHECK(6, blocks(0) == 31);
    CHECK(7, blocks(1) == 22);
    CHECK(8, late_a(5) == 45);
    CHECK(9, late_b(5) == 35);
    CHECK(10, late_a(9) == 46);
    CHECK(11, late_b(9) == 34);
    CHECK(12, ns::first() == 71);
    CHECK(13, first() == 3);
    CHECK(14, ns::first() == 72);
    CHECK(15, n == 100);
    return 0;
}
