// Uses the shared definitions of weak.h beside weak-b.cpp; returns 0 when
// every check holds.
#include "weak.h"

int main() {
    Point p(2, 3);
    if (p.sum() != 5)
        return 1;
    if (next_serial(1) != 2)
        return 2;
    Box<int> a(7);
    if (a.get() != 7)
        return 3;
    if (weak_b() != 2 + 5 + 2)
        return 4;
    Shape<int> s(4);
    Rect<int> r(2, 5);
    if (area_b(s) != 16 || area_b(r) != 10)
        return 6;
    const Shape<int>& any = r;
    if (any.area() != 10)
        return 7;
    return 0;
}
