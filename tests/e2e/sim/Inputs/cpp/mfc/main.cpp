// Compiled with shape.cpp and util.cpp into one object, in any order.
// Returns 0 when every check holds, else the number of the first that fails.
#include "shape.h"

Sq big_sq(5);

int main() {
    // Each file's object is built before main, each with its own number.
    if (Shape::count != 3)
        return 1;
    int a = big_sq.id(), b = small_sq.id(), c = plain_id();
    if (a < 1 || a > 3 || b < 1 || b > 3 || c < 1 || c > 3 || a == b || a == c || b == c)
        return 2;
    // Virtual calls through the one table of each class.
    if (big_sq.area() != 25 || area_of(big_sq) != 25 || area_of(small_sq) != 4)
        return 3;
    if (geo::twice(area_of(small_sq)) != 8)
        return 4;
    Shape* p = new Sq(3);
    if (p->area() != 9 || p->id() != 4 || Shape::count != 4)
        return 5;
    delete p;
    if (destroyed != 1)
        return 6;
    Shape* q = new Shape;
    if (area_of(*q) != 0 || q->id() != 5)
        return 7;
    delete q;
    return destroyed == 2 ? 0 : 8;
}
