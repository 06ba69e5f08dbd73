#include "parser/DiSourcePosition.h"

// Until the front end's source-file records exist, only the "no source" test
// can be answered.
bool IsSystemPosition(const DiSourcePosition& position) { return position.Number() == 0; }
