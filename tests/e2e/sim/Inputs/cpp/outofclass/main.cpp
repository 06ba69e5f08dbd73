// Calls the members of Shape that the other unit defines and reads its
// static data member; returns 0 when every check holds.
#include "shape.h"

static int main_local() {
    struct Local {
        int v;
        int get() { return v + 20; }
        static int twice(int x) { return 3 * x; }
    } l;
    l.v = 2;
    return l.get() + Local::twice(3);
}

int main() {
    // Each unit's local class keeps its own members.
    if (main_local() != 31 || other_local() != 17)
        return 6;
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
