// With bases-b.cpp: returns 0 when every check holds, else the number of
// the first that fails.
#include "bases.h"
int Outer::Inner::get() const {
    return v + 1;
}
int A::a() const {
    return 1;
}
int C::b() const {
    return 20;
}
int main() {
    Outer o;
    o.in.v = 4;
    if (o.in.get() != 5 || o.k() != 3)
        return 1;
    C c;
    A* pa = &c;
    B* pb = &c;
    if (pa->a() != 10 || pb->b() != 20)
        return 2;
    Pt p = {1, 2};
    if (pick(p) != Green)
        return 3;
    V* v = &dd;
    if (v->w() != 40 || other() != 7)
        return 4;
    return 0;
}
