// The static member of Shape, the namespace member and an object of this
// file's own.
#include "shape.h"

int Shape::count;

namespace geo {
int twice(int x) { return 2 * x; }
}

static Shape plain;

int plain_id() { return plain.id(); }
