// The other file of weak-a.cpp.
#include "weak.h"

int weak_b() {
    Point p(1, 1);
    Box<int> b(5), c(0);
    return p.sum() + b.get() + c.get() + next_serial(1);
}

int area_b(const Shape<int>& s) {
    Rect<int> r(1, 1);
    return s.area() + (r.area() - 1);
}
