// The other half of bases-a.cpp.
#include "bases.h"
int B::b() const {
    return 2;
}
int C::a() const {
    return 10;
}
Color pick(Pt p) {
    return p.x + p.y == 3 ? Green : Blue;
}
DD dd;
int other() {
    Outer o;
    o.in.v = 6;
    return o.in.get();
}
