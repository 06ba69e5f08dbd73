// The other half of apart-a.cpp.
#include "apart.h"

int Account::opened;
int Account::fee() const { return 5; }
void Account::deposit(int amount) { balance += amount; }
int Saver::fee() const { return 1; }

// The extra 100 tells the overloads apart: add(2L, 3L) gives 105, not 5.
long add(long a, long b) { return a + b + 100; }

namespace {
int helper() { return 20; }
}
int helper_b() { return helper(); }

namespace bank {
int rate() { return 3; }
}

// fee() dispatches virtually, so a Saver holding 50 yields 49.
extern "C" int audit(const Account* account) { return account->balance - account->fee(); }

// Static storage zeroes balance before the first deposit adds to it.
static Saver the_saver;

Account* make_saver() {
    ++Account::opened;
    return &the_saver;
}
