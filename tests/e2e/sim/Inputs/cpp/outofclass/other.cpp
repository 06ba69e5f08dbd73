// The definitions of Shape's members.
#include "shape.h"

int Shape::count = 0;

Shape::Shape() {
    side = 4;
    ++count;
}

Shape::~Shape() {
    --count;
}

int Shape::get() const {
    return side;
}

int Shape::area(int s) {
    return s * s;
}

int other_local() {
    struct Local {
        int v;
        int get() { return v + 10; }
        static int twice(int x) { return 2 * x; }
    } l;
    l.v = 1;
    // This unit's members give 11 + 6 = 17; picking up main.cpp's Local members instead would give
    // 21 + 9 = 30.
    return l.get() + Local::twice(3);
}
