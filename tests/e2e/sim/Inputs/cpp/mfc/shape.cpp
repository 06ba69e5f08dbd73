// The members of Shape that are not defined in the class.
#include "shape.h"

int destroyed;

Shape::Shape() : ident(++count) {}
int Shape::area() const { return 0; }
Shape::~Shape() { ++destroyed; }

Sq small_sq(2);

int area_of(const Shape& s) { return s.area(); }
