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
