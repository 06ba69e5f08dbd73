#include "parser/qor/folding.h"

#include "parser/qor/il.h"
#include "parser/qor/types.h"

static a_boolean constant_is_signed(a_constant* constant) {
    a_type* type = constant->type != nullptr ? f_skip_typerefs(constant->type) : nullptr;
    if (type == nullptr || type->kind != tk_integer)
        return TRUE;
    return int_kind_is_signed[type->variant.integer.int_kind] != 0;
}

int compare_integer_constants(a_constant* a, a_constant* b) {
    uint64_t va = a->variant.integer_value;
    uint64_t vb = b->variant.integer_value;
    a_boolean sa = constant_is_signed(a);
    a_boolean sb = constant_is_signed(b);
    // A negative signed value is below every unsigned value.
    bool na = sa && int64_t(va) < 0;
    bool nb = sb && int64_t(vb) < 0;
    if (na != nb)
        return na ? -1 : 1;
    if (na)
        return int64_t(va) < int64_t(vb) ? -1 : int64_t(va) > int64_t(vb) ? 1 : 0;
    return va < vb ? -1 : va > vb ? 1 : 0;
}
