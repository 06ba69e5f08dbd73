// With apart-b.cpp: returns 0 when every check holds, else the number of
// the first that fails.
#include "apart.h"

int add(int a, int b) { return a + b; }

namespace {
int helper() { return 10; }
}

int main() {
    if (add(2, 3) != 5 || add(2L, 3L) != 105)
        return 1;
    if (helper() != 10 || helper_b() != 20)
        return 2;
    Account* saver = make_saver();
    saver->deposit(50);
    if (saver->balance != 50 || saver->fee() != 1 || audit(saver) != 49)
        return 3;
    if (Account::opened != 1 || bank::rate() != 3)
        return 4;
    return 0;
}
