// Member functions with an ellipsis called with variable arguments: a plain,
// a const, a virtual and a static one, and one that returns a class object;
// POD class objects (also of a class template instance) passed through the
// ellipsis and fetched by va_arg.
// Returns 0 when every check holds, else the number of the first that fails.
#include <stdarg.h>

struct Pair {
    int a, b;
};

struct Summer {
    int base;
    Summer(int b) : base(b) {}
    // The base plus count int arguments.
    int sum(int count, ...) {
        va_list ap;
        va_start(ap, count);
        int total = base;
        while (count-- > 0)
            total += va_arg(ap, int);
        va_end(ap);
        return total;
    }
    long wide(int count, ...) const {
        va_list ap;
        va_start(ap, count);
        long total = base;
        while (count-- > 0)
            total += va_arg(ap, long);
        va_end(ap);
        return total;
    }
    virtual int pick(int n, ...) {
        va_list ap;
        va_start(ap, n);
        int v = 0;
        while (n-- >= 0)
            v = va_arg(ap, int);
        va_end(ap);
        return v;
    }
    static int first(int n, ...) {
        va_list ap;
        va_start(ap, n);
        int v = va_arg(ap, int);
        va_end(ap);
        return v + n;
    }
    Pair pair(int n, ...) {
        va_list ap;
        va_start(ap, n);
        Pair p;
        p.a = va_arg(ap, int) + base;
        p.b = n > 1 ? va_arg(ap, int) : 0;
        va_end(ap);
        return p;
    }
};

template <class T> struct Boxed {
    T value;
    Pair pairs[2];
};

// The sum of the Pair and the Boxed<long> arguments.
long fetch(int n, ...) {
    va_list ap;
    va_start(ap, n);
    Pair p = va_arg(ap, Pair);
    Boxed<long> b = va_arg(ap, Boxed<long>);
    va_end(ap);
    return p.a + p.b + b.value + b.pairs[1].b + n;
}

struct Doubler : Summer {
    Doubler() : Summer(0) {}
    int pick(int n, ...) {
        va_list ap;
        va_start(ap, n);
        int v = 0;
        while (n-- >= 0)
            v = va_arg(ap, int);
        va_end(ap);
        return 2 * v;
    }
};

int main() {
    Summer s(100);
    Doubler d;
    Summer* p = &d;
    if (s.sum(0) != 100 || s.sum(1, 5) != 105 || s.sum(3, 1, 2, 3) != 106)
        return 1;
    const Summer& c = s;
    if (c.wide(2, 70000L, -1L) != 70099L)
        return 2;
    if (s.pick(2, 7, 8, 9) != 9 || p->pick(1, 4, 5) != 10)
        return 3;
    if (Summer::first(3, 4, 5) != 7 || s.first(1, -1) != 0)
        return 4;
    Pair q = s.pair(2, 1, 2);
    if (q.a != 101 || q.b != 2)
        return 5;
    Boxed<long> box;
    box.value = 70000L;
    box.pairs[1] = q;
    if (fetch(3, q, box) != 70000L + 101 + 2 + 2 + 3)
        return 6;
    return 0;
}
