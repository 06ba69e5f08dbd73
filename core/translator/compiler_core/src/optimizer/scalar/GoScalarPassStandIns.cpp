// Stand-ins of the scalar passes not built yet: they change nothing and
// record their calls.

#include "optimizer/GoFunction.h"
#include "optimizer/GoPassLog.h"
#include "optimizer/scalar/GoScalarPasses.h"

#include <string>

void GoGcse::Function(GoFunction&) {
    GoPassLogAdd("GoGcse::Function");
}
