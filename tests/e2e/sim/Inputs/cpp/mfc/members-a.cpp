// Compiled with members-b.cpp into one object, in either order, and apart.
// Returns 0 when every check holds, else the number of the first that
// fails.
#include "members.h"
#define OWN 1

int main() {
    Cell<int> c(2);
    // Both files' instances of the members, one of each in the program.
    if (c.get() + c.scaled() + twice(5) != 18 || cells_b() != 21)
        return 1;
    // One static data member of the instance: both files count in it.
    if (Cell<int>::made != 2)
        return 2;
    // A second instance that only the other file uses, and a function
    // template specialization of both files.
    if (chars_b() != 6 || Cell<char>::made != 1 || twice(4L) != longs_b() - 2)
        return 3;
    // A static data member of an instance only the other file uses, and a
    // specialization whose template only the other file defines.
    if (tally_b() != 12 || thrice(3) != 9)
        return 4;
    return OWN - 1;
}
