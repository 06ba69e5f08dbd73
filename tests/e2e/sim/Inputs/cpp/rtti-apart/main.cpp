// Checks the dynamic types of objects of classes whose records the other
// unit defines; this unit only refers to them. Returns 0 when every check
// holds, else the number of the first that failed.
#include <typeinfo>
#include "animal.h"

int main() {
    Animal *d = make_dog();
    Animal *b = make_bird();
    if (dynamic_cast<Dog *>(d) == 0 || dynamic_cast<Bird *>(d) != 0)
        return 1;
    if (dynamic_cast<Bird *>(b)->legs() != 2)
        return 2;
    if (typeid(*d) != typeid(Dog) || typeid(*b) == typeid(*d) || typeid(*b) != typeid(Bird))
        return 3;
    Dog &r = dynamic_cast<Dog &>(*d);
    if (r.legs() != 4 || dynamic_cast<void *>(b) != (void *)b)
        return 4;
    return 0;
}
