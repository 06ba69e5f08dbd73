// Calls the members of Shape that the other unit defines and reads its
// static data member; returns 0 when every check holds.
#include "shape.h"

int main() {
    if (Shape::count != 0)
        return 1;
    {
        Shape s;
        if (s.get() != 4)
            return 2;
        if (Shape::count != 1)
            return 3;
        if (Shape::area(s.get()) != 16)
            return 4;
    }
    if (Shape::count != 0)
        return 5;
    return 0;
}
