#include "parser/qor/pragma.h"

void warn_open_language_save() {
    // "#pragma language" is not recognised before the pragma handlers exist,
    // so no save can be open.
}
