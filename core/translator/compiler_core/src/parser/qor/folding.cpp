#include "parser/qor/folding.h"

#include "parser/qor/error.h"
#include "parser/qor/fe_init.h"
#include "parser/qor/il.h"
#include "parser/qor/il_alloc.h"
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

void get_integer_size_and_alignment(an_integer_kind kind, uint64_t* size, uint8_t* alignment) {
    switch (kind) {
    case ik_char:
    case ik_signed_char:
    case ik_unsigned_char:
        *size = 1;
        *alignment = 1;
        break;
    case ik_short:
    case ik_unsigned_short:
        *size = targ_sizeof_short;
        *alignment = targ_alignof_short;
        break;
    case ik_int:
    case ik_unsigned_int:
        *size = targ_sizeof_int;
        *alignment = targ_alignof_int;
        break;
    case ik_long:
    case ik_unsigned_long:
        *size = targ_sizeof_long;
        *alignment = targ_alignof_long;
        break;
    case ik_long_long:
    case ik_unsigned_long_long:
        *size = targ_sizeof_long_long;
        *alignment = targ_alignof_long_long;
        break;
    default:
        internal_error("get_integer_size_and_alignment: bad integer kind");
    }
}

int num_bits_for_integer_constant(a_constant* constant) {
    uint64_t value = constant->variant.integer_value;
    if (constant_is_signed(constant) && int64_t(value) < 0) {
        // The width of the two's complement form: bits n-1 to 63 all ones.
        int n = 1;
        while (n < 64 && (int64_t(value) >> (n - 1)) != -1)
            ++n;
        return n;
    }
    int n = 1;
    while (n < 64 && (value >> n) != 0)
        ++n;
    return n;
}

a_boolean is_integral_zero_constant(a_constant* constant) {
    if (constant->kind != ck_integer || constant->variant.integer_value != 0)
        return FALSE;
    // Second flag bit 0: not an integral constant expression.
    if (constant->flags2 & 0x01)
        return FALSE;
    if (language_dialect == ld_cplusplus && constant->type != nullptr) {
        a_type* type = f_skip_typerefs(constant->type);
        if (type->kind == tk_integer && (type->variant.integer.int_flags & itf_enum))
            return FALSE;
    }
    return TRUE;
}

a_boolean is_null_pointer_constant(a_constant* constant) {
    if (constant->kind == ck_template_param)
        return FALSE; // template arguments are not substituted yet
    return is_integral_zero_constant(constant);
}

void type_change_constant(a_constant* constant, a_type* type, a_boolean, a_boolean, a_boolean,
                          a_boolean, a_boolean, a_boolean* not_folded, a_source_position*) {
    // Only integer to integer conversions are folded so far.
    if (not_folded != nullptr)
        *not_folded = FALSE;
    a_type* target = f_skip_typerefs(type);
    if (constant->kind == ck_error)
        return;
    if (constant->kind != ck_integer || target->kind != tk_integer)
        internal_error("type_change_constant: only integer conversions are supported yet");
    uint64_t size;
    uint8_t alignment;
    get_integer_size_and_alignment(target->variant.integer.int_kind, &size, &alignment);
    uint64_t bits = size * uint64_t(targ_char_bit);
    uint64_t value = constant->variant.integer_value;
    if (bits < 64) {
        value &= (uint64_t(1) << bits) - 1;
        if (int_kind_is_signed[target->variant.integer.int_kind] && (value >> (bits - 1)) & 1)
            value |= ~uint64_t(0) << bits;
    }
    constant->variant.integer_value = value;
    constant->type = type;
}

uint64_t targ_largest_size_value = 0;
uint64_t int_kind_min_value[number_of_integer_kinds];
uint64_t int_kind_max_value[number_of_integer_kinds];

void compute_int_kind_limits() {
    for (int kind = 0; kind < number_of_integer_kinds; ++kind) {
        uint64_t size = 0;
        uint8_t alignment = 0;
        get_integer_size_and_alignment(an_integer_kind(kind), &size, &alignment);
        uint64_t bits = size * uint64_t(targ_char_bit);
        if (bits > 64)
            bits = 64;
        if (int_kind_is_signed[kind]) {
            uint64_t max = bits == 0 ? 0 : (uint64_t(1) << (bits - 1)) - 1;
            int_kind_max_value[kind] = max;
            int_kind_min_value[kind] = ~max;
        } else {
            int_kind_max_value[kind] = bits >= 64 ? ~uint64_t(0) : (uint64_t(1) << bits) - 1;
            int_kind_min_value[kind] = 0;
        }
    }
}
