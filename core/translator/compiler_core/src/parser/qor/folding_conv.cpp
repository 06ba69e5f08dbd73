// Conversions of constants between types at compile time, and the tests for
// zero, false and null pointer constants.

#include "parser/PaFrontEndHooks.h"
#include "parser/qor/error.h"
#include "parser/qor/fe_init.h"
#include "parser/qor/folding.h"
#include "parser/qor/il.h"
#include "parser/qor/il_alloc.h"
#include "parser/qor/layout.h"
#include "parser/qor/types.h"
#include "parser/vyr_fp.h"

#include <cstring>

namespace {

// Diagnostic codes for the conversions below. Zero is not among them, because both
// a_conversion_status and the *code parameters of the class casts use zero to mean that nothing
// has been recorded yet.
constexpr int msg_change_of_sign = 68;
constexpr int msg_truncation = 69;
constexpr int msg_nonzero_to_pointer = 152;
constexpr int msg_float_to_integer_range = 173;
constexpr int msg_integer_to_float_range = 220;
constexpr int msg_float_to_float_range = 221;
constexpr int msg_base_class_ambiguous = 286;
constexpr int msg_derived_class_ambiguous = 287;
constexpr int msg_virtual_base_to_derived = 288;
constexpr int msg_ptm_base_is_virtual = 916;
constexpr int msg_ptm_derived_is_virtual = 804;

// Sub-kind of a template-parameter constant that stands for a conversion
// done at instantiation.
constexpr uint8_t tpck_conversion = 4;

// What a conversion reports back to type_change_constant.
struct a_conversion_status {
    // Zero means no diagnostic. A nonzero code makes type_change_constant call
    // report_folding_diagnostic, which also gets the last say on not_folded.
    int code = 0;
    int severity = es_warning;
    // Set without a code, this makes type_change_constant return with the caller's constant
    // untouched.
    a_boolean not_folded = FALSE;
};

// The first diagnostic wins: a later one is dropped together with its severity. The class casts,
// which write straight to the code and severity fields, repeat the same test for zero.
void set_code(a_conversion_status* status, int code, int severity) {
    if (status->code == 0) {
        status->code = code;
        status->severity = severity;
    }
}

// Width in bits of a value of the type, capped at 64 because constants are held in 64-bit words: a
// 16-byte type with 8-bit chars gives 64, not 128. A non-integer type whose size is recorded as 0
// is taken to be as wide as a pointer.
uint64_t type_bits(a_type* type) {
    type = f_skip_typerefs(type);
    uint64_t size = 0;
    if (type->kind == tk_integer) {
        uint8_t alignment = 0;
        get_integer_size_and_alignment(type->variant.integer.int_kind, &size, &alignment);
    } else {
        size = type->size != 0 ? type->size : targ_sizeof_pointer;
    }
    uint64_t bits = size * uint64_t(targ_char_bit);
    return bits > 64 ? 64 : bits;
}

// FALSE for every type that is not an integer, so pointers count as unsigned.
a_boolean integer_type_is_signed(a_type* type) {
    type = f_skip_typerefs(type);
    return type->kind == tk_integer && int_kind_is_signed[type->variant.integer.int_kind] != 0;
}

// Keeps the low bits and, for a signed target, copies the top kept bit into all the higher ones,
// so the word reads correctly as a 64-bit value. With 8 bits, 0x1FF becomes 0xFF, which is 255
// unsigned; signed, bit 7 is set and the word becomes all ones, -1.
uint64_t reduce_to_width(uint64_t value, uint64_t bits, a_boolean is_signed) {
    // A shift by 64 is undefined in C++, so the full width must leave before the masks are built.
    // Zero bits would make the sign test shift by bits - 1, which wraps round.
    if (bits == 0 || bits >= 64)
        return value;
    value &= (uint64_t(1) << bits) - 1;
    if (is_signed && ((value >> (bits - 1)) & 1))
        value |= ~uint64_t(0) << bits;
    return value;
}

// Reads the floating variant without checking the kind, so the type must be float, imaginary or
// complex.
a_float_kind float_kind_of(a_type* type) {
    return f_skip_typerefs(type)->variant.floating.float_kind;
}

// The result retyped as a constant of kind.
void set_result_kind(a_constant* result, a_constant_kind kind, a_type* type) {
    // Unlike set_constant_type, this does not add cf_typed_by_conversion, the flag that
    // conv_integer_to_ptr_to_member refuses on its source.
    set_constant_kind(result, kind);
    result->type = type;
}

void float_zero(a_float_kind kind, an_internal_float_value* value) {
    a_boolean error = FALSE;
    // The two zeros are the low and high words of a 64-bit integer 0, converted to the wanted
    // float kind.
    vyr_fp_from_int64(kind, 0, 0, value, &error);
    if (error)
        internal_error("conv_integer_to_float: cannot create zero");
}

// ---------------------------------------------------------------------------
// Integer sources

void convert_integer_constant(a_constant* source, a_type* type, a_boolean implicit,
                              a_constant* result, a_conversion_status* status) {
    // The result is stored first; the rest only decides which warning an implicit conversion
    // deserves. With an 8-bit signed target, 300 becomes 44 and is a truncation, while 200 becomes
    // -56 and is only a change of sign, since all its bits fit in the width.
    uint64_t value = source->variant.integer_value;
    a_boolean target_signed = integer_type_is_signed(type);
    uint64_t target_bits = type_bits(type);
    uint64_t converted = reduce_to_width(value, target_bits, target_signed);
    set_result_kind(result, ck_integer, type);
    result->variant.integer_value = converted;
    // Explicit casts may change the value without a diagnostic and without cf_value_changed.
    if (!implicit || is_pointer_type(source->type))
        return;
    // Comparing the words alone would not do: -1 converted to a 64-bit unsigned type keeps every
    // bit but now reads as the largest value. Each side is therefore read in its own signedness.
    if (compare_int_values(converted, target_signed, value, is_signed_integer_constant(source)) ==
        0)
        return;
    a_boolean source_signed = is_signed_integer_constant(source);
    // Only a narrower target can lose bits. The test also keeps target_bits below 64, which the
    // shifts that follow need.
    if (target_bits < type_bits(source->type)) {
        // The source narrowed to the target width keeping its sign.
        uint64_t narrowed = source_signed && (value >> 63)
                                ? value | (~uint64_t(0) << (target_bits - 1))
                                : value & ((uint64_t(1) << target_bits) - 1);
        // For a negative source the expression sets every bit from the target's sign bit upwards,
        // so it differs from the value just when the value is below the signed minimum. For 8
        // bits, -200 has bit 7 clear and counts as truncated; -1 already has those bits set and
        // falls through to the sign test.
        if (narrowed != value) {
            set_code(status, msg_truncation, es_warning);
            result->flags |= cf_value_changed;
            return;
        }
    }
    // A result of bitwise operators may change sign without a warning, but it is still marked as
    // changed below.
    if (!(source->flags & cf_bitwise_result))
        set_code(status, msg_change_of_sign, es_warning);
    result->flags |= cf_value_changed;
}

void conv_integer_to_float(a_constant* source, a_type* type, a_constant* result,
                           a_conversion_status* status) {
    // The integer becomes the real part. An imaginary target has no real part, so its result is
    // zero whatever the source, and the conversion that could overflow is skipped.
    a_type* target = f_skip_typerefs(type);
    a_float_kind kind = target->variant.floating.float_kind;
    an_internal_float_value value{};
    a_boolean overflow = FALSE;
    if (target->kind != tk_imaginary)
        integer_value_to_float(source->variant.integer_value, is_signed_integer_constant(source),
                               &value, kind, &overflow);
    switch (target->kind) {
    case tk_imaginary:
        set_result_kind(result, ck_imaginary, type);
        float_zero(kind, &result->variant.float_value);
        break;
    case tk_complex:
        set_result_kind(result, ck_complex, type);
        // The complex value is reached through a pointer, so the kind must be set to ck_complex
        // before either part is stored.
        result->variant.complex_value->real = value;
        float_zero(kind, &result->variant.complex_value->imaginary);
        break;
    default:
        set_result_kind(result, ck_float, type);
        result->variant.float_value = value;
        break;
    }
    // The value is stored before the overflow is recorded; report_folding_diagnostic then decides
    // what becomes of it.
    if (overflow)
        set_code(status, msg_integer_to_float_range, es_error);
}

void conv_integer_to_pointer(a_constant* source, a_type* type, a_boolean implicit,
                             a_constant* result, a_conversion_status* status) {
    // Only an implicit conversion of a nonzero integer is diagnosed; an explicit cast to a fixed
    // address is accepted silently.
    if (implicit && source->variant.integer_value != 0)
        set_code(status, msg_nonzero_to_pointer, es_warning);
    // Stricter than a test for the value 0: a C++ enumerator equal to 0, or a zero that is no
    // integral constant expression, can fail it and is then marked below like a nonzero address.
    a_boolean zero = is_integral_zero_constant(source);
    copy_constant(source, result);
    // The source's flags describe the integer, not the pointer, so they are dropped. This has to
    // come before set_constant_type and the marks below, which add flags of their own.
    result->flags = 0;
    set_constant_type(result, type);
    if (!implicit)
        result->flags |= cf_explicit_cast;
    // The mark stops a later conversion that changes the representation: conv_pointer_to_whatever
    // refuses to fold a marked source back to an integer.
    if (!zero)
        result->flags |= cf_not_plain_address;
    // Bits above the target's pointer width are cut off: with 32-bit pointers 0x100000004 becomes
    // 4. At 64 bits there is nothing to cut and the shift would be undefined.
    uint64_t bits = type_bits(type);
    if (bits < 64)
        result->variant.integer_value &= (uint64_t(1) << bits) - 1;
}

void conv_integer_to_ptr_to_member(a_constant* source, a_type* type, a_constant* result) {
    // The only integer that can become a pointer to member is a literal-like zero, one that no
    // earlier set_constant_type has retyped. Callers must have ruled out the rest, as anything
    // else is an internal error.
    if (source->variant.integer_value != 0 || (source->flags & cf_typed_by_conversion))
        internal_error("conv_integer_to_ptr_to_member: bad source constant");
    set_result_kind(result, ck_ptr_to_member, type);
    // Bit 0x02 says that the constant holds a routine rather than a field; member_class_of picks
    // the union member by it. A null pointer to member function needs it as well.
    a_type* member_type = pm_member_type(f_skip_typerefs(type));
    if (member_type != nullptr && is_routine_type(member_type))
        result->variant.ptr_to_member.member_flags |= 0x02;
}

// ---------------------------------------------------------------------------
// Floating sources

void conv_float_to_integer(a_constant* source, a_type* type, a_constant* result,
                           a_conversion_status* status) {
    // Converts the real part only: the imaginary part of a complex source is dropped and a purely
    // imaginary source counts as zero.
    a_float_kind kind = float_kind_of(source->type);
    an_internal_float_value value{};
    if (source->kind == ck_complex)
        value = source->variant.complex_value->real;
    else if (source->kind == ck_imaginary)
        float_zero(kind, &value);
    else
        value = source->variant.float_value;

    a_boolean target_signed = integer_type_is_signed(type);
    // The bridge's conversion saturates silently: the range is checked here
    // against the 64-bit limits in the value's own kind.
    an_internal_float_value low{};
    an_internal_float_value high{};
    a_boolean error = FALSE;
    a_boolean out_of_range = FALSE;
    a_boolean unordered = FALSE;
    // The signed range includes its lower limit and excludes its upper one, from -2^63 up to but
    // not including 2^63. The upper limit is built as an unsigned integer because 2^63 does not
    // fit in a signed word. A NaN sets unordered and so counts as out of range.
    if (target_signed) {
        vyr_fp_from_int64(kind, 0, 0x80000000u, &low, &error);
        vyr_fp_from_uint64(kind, 0, 0x80000000u, &high, &error);
        out_of_range = vyr_fp_compare(&value, &low, &unordered) < 0 || unordered ||
                       vyr_fp_compare(&value, &high, &unordered) >= 0;
    } else {
        // The unsigned range excludes both limits, -1 and 2^64. A value such as -0.5 is let
        // through because dropping its fraction gives 0. The upper limit is built from text since
        // 2^64 fits no 64-bit integer.
        vyr_fp_from_int64(kind, 0xFFFFFFFFu, 0xFFFFFFFFu, &low, &error);
        vyr_fp_from_text(kind, "18446744073709551616", &high, &error);
        out_of_range = vyr_fp_compare(&value, &low, &unordered) <= 0 || unordered ||
                       vyr_fp_compare(&value, &high, &unordered) >= 0;
    }
    // An out-of-range value skips the conversion, so these words stay 0 and 0 is what gets stored
    // beside the diagnostic.
    uint32_t low_word = 0;
    uint32_t high_word = 0;
    a_boolean inexact = FALSE;
    if (!out_of_range) {
        if (target_signed)
            vyr_fp_to_int64(&value, &low_word, &high_word, &error, &inexact);
        else
            vyr_fp_to_uint64(&value, &low_word, &high_word, &error, &inexact);
    }
    // The type must be in place before store_folded_integer, which learns the target's width and
    // signedness from the result alone.
    set_result_kind(result, ck_integer, type);
    int code = 0;
    int severity = es_warning;
    // Both range checks: a value outside an unsigned kind does not fit either.
    store_folded_integer((uint64_t(high_word) << 32) | low_word, result, TRUE, TRUE, &code,
                         &severity);
    // The checks above cover just the 64-bit limits. A value like 300.0 for an 8-bit target passes
    // them and is caught by the code from store_folded_integer, which is replaced here by the one
    // range error for floating sources.
    if (out_of_range || error || code != 0)
        set_code(status, msg_float_to_integer_range, es_error);
}

// Splits the source into a real and an imaginary part, converts the parts that exist, fills the
// others with zero, and stores the parts that the target has. So 3+4i becomes 3 as a float, while
// 3 as an imaginary becomes 0.
void conv_float_to_float(a_constant* source, a_type* type, a_constant* result,
                         a_conversion_status* status) {
    a_type* target = f_skip_typerefs(type);
    if (target->kind != tk_float && target->kind != tk_imaginary && target->kind != tk_complex)
        internal_error("conv_float_to_float: bad floating-point type");
    a_float_kind from = float_kind_of(source->type);
    a_float_kind to = target->variant.floating.float_kind;
    a_boolean error = FALSE;
    auto convert = [&](const an_internal_float_value& value, an_internal_float_value* out) {
        // The same float kind is copied bit for bit, so it can neither fail nor lose precision.
        if (from == to) {
            *out = value;
            return;
        }
        a_boolean failed = FALSE;
        a_boolean inexact = FALSE;
        vyr_fp_convert(&value, from, to, out, &failed, &inexact);
        // Failures add up over both calls, so a good imaginary part cannot hide a real part that
        // did not fit. Mere loss of precision is not reported.
        error |= failed;
    };
    an_internal_float_value real{};
    an_internal_float_value imaginary{};
    a_boolean has_real = FALSE;
    a_boolean has_imaginary = FALSE;
    switch (source->kind) {
    case ck_float:
        real = source->variant.float_value;
        has_real = TRUE;
        break;
    case ck_imaginary:
        imaginary = source->variant.float_value;
        has_imaginary = TRUE;
        break;
    case ck_complex:
        real = source->variant.complex_value->real;
        imaginary = source->variant.complex_value->imaginary;
        has_real = has_imaginary = TRUE;
        break;
    default:
        internal_error("conv_float_to_float: bad floating-point type");
    }
    an_internal_float_value converted_real{};
    an_internal_float_value converted_imaginary{};
    if (has_real)
        convert(real, &converted_real);
    else
        float_zero(to, &converted_real);
    if (has_imaginary)
        convert(imaginary, &converted_imaginary);
    else
        float_zero(to, &converted_imaginary);
    switch (target->kind) {
    case tk_float:
        set_result_kind(result, ck_float, type);
        result->variant.float_value = converted_real;
        break;
    case tk_imaginary:
        set_result_kind(result, ck_imaginary, type);
        result->variant.float_value = converted_imaginary;
        break;
    default:
        set_result_kind(result, ck_complex, type);
        result->variant.complex_value->real = converted_real;
        result->variant.complex_value->imaginary = converted_imaginary;
        break;
    }
    if (error)
        set_code(status, msg_float_to_float_range, es_error);
}

// ---------------------------------------------------------------------------
// Addresses and class pointers

a_boolean is_null_address(a_constant* constant) {
    // Only an integer 0 counts as null. The class casts leave such a constant without an offset,
    // because a null pointer must stay null when converted to a base or derived class.
    return constant->kind == ck_integer && constant->variant.integer_value == 0;
}

// Null when the type is no pointer or does not point to a class, which tells the caller that no
// base-class adjustment can apply.
a_type* pointed_to_class(a_type* pointer_type) {
    a_type* type = f_skip_typerefs(pointer_type);
    if (type->kind != tk_pointer)
        return nullptr;
    a_type* pointed = f_skip_typerefs(type->variant.pointer.type);
    return is_class_kind_type(pointed) ? pointed : nullptr;
}

// Retypes an address or an integer used as a pointer. A conversion that changes how the address is
// represented sets the mark; one such step is folded, but a second one on an already marked
// constant is not. Thus an address cast to an integer folds once, and casting that result back to
// a pointer does not.
void conv_pointer_to_whatever(a_constant* source, a_type* type, a_boolean implicit,
                              a_boolean allow_class_adjustment, a_boolean reinterpret,
                              a_constant* result, a_conversion_status* status,
                              a_source_position* position) {
    // The source may be an address whose type is already an integer, left by an earlier cast, or
    // an integer whose type is a pointer, such as null.
    if (source->kind != ck_address && source->kind != ck_integer)
        internal_error("conv_pointer_to_whatever: not ck_address or ck_integer");
    a_type* target = f_skip_typerefs(type);
    a_boolean segment = source->kind == ck_address && source->variant.address.kind == abk_segment;
    a_boolean mark = FALSE;
    if (target->kind == tk_integer) {
        if (segment) {
            status->not_folded = TRUE;
            return;
        }
        mark = TRUE;
    } else if (target->kind == tk_float || target->kind == tk_imaginary ||
               target->kind == tk_complex) {
        status->not_folded = TRUE;
        return;
    } else if (target->kind == tk_pointer) {
        a_type* source_type = f_skip_typerefs(source->type);
        if (segment) {
            if (source_type->kind != tk_pointer)
                assertion_failed(__FILE__, __LINE__, nullptr,
                                 "Segment constant must have pointer type");
            status->not_folded = TRUE;
            return;
        }
        // A C++ cast between related classes may have to move the address, so it cannot be a mere
        // retyping. A reinterpreting cast keeps the address and skips this block, as do unrelated
        // classes, for which neither search finds a base.
        if (!reinterpret && language_dialect == ld_cplusplus) {
            a_type* from_class = pointed_to_class(source->type);
            a_type* to_class = pointed_to_class(type);
            if (from_class != nullptr && to_class != nullptr &&
                !same_type_entry(from_class, to_class)) {
                a_base_class* up = find_base_class(from_class, to_class);
                a_base_class* down =
                    up == nullptr ? find_base_class(to_class, from_class) : nullptr;
                if (up != nullptr || down != nullptr) {
                    // Without permission to adjust, the cast is left unfolded rather than given an
                    // address that has not been moved.
                    if (!allow_class_adjustment) {
                        status->not_folded = TRUE;
                        return;
                    }
                    // The adjustment works on a copy because the cast functions change their
                    // argument in place, and the source must survive unchanged when the cast is
                    // not folded.
                    a_constant adjusted;
                    copy_constant(source, &adjusted);
                    if (up != nullptr)
                        fold_base_class_cast(&adjusted, up, type, TRUE, &status->not_folded,
                                             &status->code, &status->severity, position);
                    else
                        fold_derived_class_cast(&adjusted, down, type, &status->not_folded,
                                                &status->code, &status->severity, position);
                    if (status->not_folded || adjusted.kind == ck_error) {
                        if (adjusted.kind == ck_error)
                            make_error_constant(result);
                        return;
                    }
                    copy_constant(&adjusted, result);
                    if (!vyr_pointed_to_memory_compatible(source->type, type))
                        result->flags |= cf_not_plain_address;
                    return;
                }
            }
        }
        if (source_type->kind != tk_pointer ||
            !vyr_pointed_to_memory_compatible(source->type, type))
            mark = TRUE;
    } else if (reinterpret && !allow_class_adjustment) {
        status->not_folded = TRUE;
        return;
    } else {
        status->not_folded = TRUE;
        return;
    }
    // Must stay ahead of the copy: a refused conversion leaves the result as it was.
    if ((source->flags & cf_not_plain_address) && mark) {
        status->not_folded = TRUE;
        return;
    }
    copy_constant(source, result);
    // The new type does not clear an old mark; a pointer made from a nonzero integer stays marked
    // through later pointer casts.
    a_boolean keep_mark = (source->flags & cf_not_plain_address) != 0;
    set_constant_type(result, type);
    if (mark || keep_mark)
        result->flags |= cf_not_plain_address;
    if (!implicit)
        result->flags |= cf_explicit_cast;
}

// ---------------------------------------------------------------------------
// Pointers to members

a_type* ptm_class(a_type* type) {
    // The class of a pointer-to-member type, with typedefs removed on both levels so that it can
    // be compared with other class entries.
    return f_skip_typerefs(pm_class_type(f_skip_typerefs(type)));
}

// The stored class adjustment as a signed offset.
int64_t stored_adjustment(a_constant* constant) {
    // No entry means an offset of 0. Bit 0x01 tells which way the entry runs: clear, it is a base
    // of the pointer's class and the offset counts as positive; set, it is a base of the member's
    // own class and the offset is negated.
    a_base_class* entry = constant->variant.ptr_to_member.base_class_path;
    if (entry == nullptr)
        return 0;
    int64_t offset = int64_t(base_class_offset(entry));
    return (constant->variant.ptr_to_member.member_flags & 0x01) ? -offset : offset;
}

// Needs a non-null member, since it reads the member's own record. Null is returned for a member
// that does not belong to a class.
a_type* member_class_of(a_constant* constant) {
    auto& ptm = constant->variant.ptr_to_member;
    a_source_corresp* member =
        (ptm.member_flags & 0x02) ? &ptm.routine->source_corresp : &ptm.field->source_corresp;
    return (member->flags2 & scf2_class_member) ? member->parent.class_type : nullptr;
}

// Moves the stored adjustment by delta and finds the base-class entry that
// expresses the new one; FALSE when none does.
a_boolean adjust_ptr_to_member(a_constant* constant, a_type* new_class, int64_t delta) {
    // The old adjustment has to be read before the flag and the path are cleared below. Say B lies
    // at offset 8 in D: a member of B converted to D gets 0 + 8, and converting that back to B
    // gives 8 - 8 = 0.
    int64_t adjustment = stored_adjustment(constant) + delta;
    auto& ptm = constant->variant.ptr_to_member;
    a_type* member_class = member_class_of(constant);
    ptm.member_flags &= ~0x01;
    ptm.base_class_path = nullptr;
    // A member of the target class itself needs no path, so the cleared state is already the
    // answer.
    if (member_class == nullptr || same_type_entry(f_skip_typerefs(member_class), new_class))
        return TRUE;
    if (is_class_kind_type(new_class) && new_class->variant.class_struct_union.extra_info) {
        // First case: the member comes from a base of the new class. The offset is compared along
        // with the type, since one class can occur as a base at several places.
        for (a_base_class* entry = new_class->variant.class_struct_union.extra_info->base_classes;
             entry != nullptr; entry = entry->next) {
            if (entry->type != nullptr &&
                same_type_entry(f_skip_typerefs(entry->type), f_skip_typerefs(member_class)) &&
                int64_t(base_class_offset(entry)) == adjustment) {
                ptm.base_class_path = entry;
                return TRUE;
            }
        }
    }
    a_type* from = f_skip_typerefs(member_class);
    if (is_class_kind_type(from) && from->variant.class_struct_union.extra_info) {
        // Opposite case: the new class is a base of the member's class. The entry's offset is
        // positive while the adjustment is negative, hence the sign change here and bit 0x01. A
        // member of D seen through its base B at offset 8 has adjustment -8 and matches the entry
        // with offset 8.
        for (a_base_class* entry = from->variant.class_struct_union.extra_info->base_classes;
             entry != nullptr; entry = entry->next) {
            if (entry->type != nullptr &&
                same_type_entry(f_skip_typerefs(entry->type), new_class) &&
                int64_t(base_class_offset(entry)) == -adjustment) {
                ptm.base_class_path = entry;
                ptm.member_flags |= 0x01;
                return TRUE;
            }
        }
    }
    return FALSE;
}

void conv_ptr_to_member_to_ptr_to_member(a_constant* source, a_type* type, a_constant* result,
                                         a_conversion_status* status) {
    a_type* from = ptm_class(source->type);
    a_type* to = ptm_class(type);
    copy_constant(source, result);
    result->type = type;
    // A null pointer to member has no member to adjust, and adjust_ptr_to_member would read
    // through it. It only takes the new type.
    a_boolean null_member = source->variant.ptr_to_member.routine == nullptr;
    if (null_member || same_type_entry(from, to) || class_types_are_equivalent(from, to, TRUE))
        return;
    if (a_base_class* entry = find_base_class(from, to)) {
        // To a pointer to member of a base class.
        if (entry->flags & bcf_ambiguous) {
            set_code(status, msg_base_class_ambiguous, es_error);
            make_error_constant(result);
            return;
        }
        // The offset of a virtual base depends on the complete object, so no fixed adjustment can
        // express it.
        if (entry->flags & bcf_virtual) {
            set_code(status, msg_ptm_base_is_virtual, es_error);
            make_error_constant(result);
            return;
        }
        // Towards a base the offset is subtracted; towards a derived class, further down, it is
        // added. If no single entry expresses the sum, the conversion is not folded.
        if (!adjust_ptr_to_member(result, to, -int64_t(base_class_offset(entry))))
            status->not_folded = TRUE;
        return;
    }
    // The arguments are swapped: here the source class is a base of the target class.
    if (a_base_class* entry = find_base_class(to, from)) {
        if (entry->flags & bcf_ambiguous) {
            set_code(status, msg_derived_class_ambiguous, es_error);
            make_error_constant(result);
            return;
        }
        if (entry->flags & bcf_virtual) {
            set_code(status, msg_ptm_derived_is_virtual, es_error);
            make_error_constant(result);
            return;
        }
        if (!adjust_ptr_to_member(result, to, int64_t(base_class_offset(entry))))
            status->not_folded = TRUE;
        return;
    }
    // The caller must already have rejected unrelated classes; reinterpreting casts never get here
    // because type_change_constant leaves them unfolded.
    internal_error("conv_ptr_to_member_to_ptr_to_member: unrelated classes");
}

// A pointer to void or to an object type (not to a routine).
a_boolean points_to_void_or_object(a_type* type) {
    a_type* t = f_skip_typerefs(type);
    // References share the pointer type kind and have to be excluded by their flag.
    if (t->kind != tk_pointer || t->variant.pointer.is_reference)
        return FALSE;
    a_type* pointed = f_skip_typerefs(t->variant.pointer.type);
    return pointed->kind != tk_routine;
}

// C keeps the integral-constant-expression mark of an integer converted to a
// pointer to void or to an object.
a_boolean from_integer_to_object_pointer(a_type* source_type, a_type* target) {
    return source_type != nullptr && f_skip_typerefs(source_type)->kind == tk_integer &&
           points_to_void_or_object(target);
}

} // namespace

// ---------------------------------------------------------------------------
// Class pointer adjustments

void fold_base_class_cast(a_constant* constant, a_base_class* derivation, a_type* result_type,
                          a_boolean, a_boolean* not_folded, int* code, int* severity,
                          a_source_position*) {
    // An ambiguous base has no single offset. The constant becomes an error, and a code recorded
    // earlier is kept.
    if (derivation->flags & bcf_ambiguous) {
        if (*code == 0) {
            *code = msg_base_class_ambiguous;
            *severity = es_error;
        }
        make_error_constant(constant);
        return;
    }
    // A null pointer gets the new type but no offset; adding one would make it a non-null address.
    if (!is_null_address(constant)) {
        if (derivation->flags & bcf_virtual) {
            // Only the declared object's own layout tells where a virtual
            // base lies.
            if (constant->kind != ck_address || constant->variant.address.kind != abk_variable ||
                constant->variant.address.offset != 0) {
                *not_folded = TRUE;
                // The constant is still unchanged here, so the caller can keep the unconverted
                // operand.
                return;
            }
        }
        if (constant->kind == ck_address)
            constant->variant.address.offset += int64_t(base_class_offset(derivation));
    }
    set_constant_type(constant, result_type);
}

void fold_derived_class_cast(a_constant* constant, a_base_class* derivation, a_type* result_type,
                             a_boolean*, int* code, int* severity, a_source_position*) {
    // Undoes the base-class offset: with a base at offset 8, an address 8 into an object goes back
    // to 0. Ambiguity is tested first, so a base that is both ambiguous and virtual is reported as
    // ambiguous.
    int failure = 0;
    if (derivation->flags & bcf_ambiguous)
        failure = msg_derived_class_ambiguous;
    else if (derivation->flags & bcf_virtual)
        failure = msg_virtual_base_to_derived;
    if (failure != 0) {
        if (*code == 0) {
            *code = failure;
            *severity = es_error;
        }
        make_error_constant(constant);
        return;
    }
    if (!is_null_address(constant) && constant->kind == ck_address)
        constant->variant.address.offset -= int64_t(base_class_offset(derivation));
    set_constant_type(constant, result_type);
    constant->flags |= cf_explicit_cast;
}

// ---------------------------------------------------------------------------
// Entry points

void set_constant_type(a_constant* constant, a_type* type) {
    // The integer is adapted while constant->type still holds the old type; the assignment below
    // must come after it.
    if (constant->kind == ck_integer)
        vyr_retype_integer_constant(constant, type);
    constant->type = type;
    constant->flags |= cf_typed_by_conversion;
}

void make_template_param_address_constant(a_constant* constant, a_type* type,
                                          a_boolean explicit_cast, a_constant* result) {
    // The wrapper refers to a separate copy of the operand. type_change_constant copies the
    // wrapper over the very constant passed in, so pointing at that one would make it its own
    // operand.
    a_constant* shared = alloc_shareable_constant(constant);
    clear_constant(result, ck_template_param);
    set_template_param_constant_kind(result, tpck_conversion);
    result->variant.template_param.operand_1.constant = shared;
    result->type = type;
    if (explicit_cast)
        result->flags |= cf_explicit_cast;
}

a_boolean is_integral_zero_constant(a_constant* constant) {
    if (constant->kind != ck_integer || constant->variant.integer_value != 0)
        return FALSE;
    a_type* type = constant->type != nullptr ? f_skip_typerefs(constant->type) : nullptr;
    // In C++ an enumerator equal to 0 is no null pointer constant, even though its type kind is
    // integer.
    if (language_dialect == ld_cplusplus && type != nullptr && type->kind == tk_integer &&
        (type->variant.integer.int_flags & itf_enum))
        return FALSE;
    // From here on the value is 0 but not an integral constant expression. The GNU modes still
    // accept it with an integer type, and GNU C also with a pointer to void or to an object;
    // otherwise it is refused.
    if (!(constant->flags2 & cf2_not_integral_constant_expr))
        return TRUE;
    if (!(gnu_c_mode || gnu_cplusplus_mode) || type == nullptr)
        return FALSE;
    if (type->kind == tk_integer)
        return TRUE;
    return gnu_c_mode && language_dialect != ld_cplusplus && points_to_void_or_object(type);
}

a_boolean is_null_pointer_constant(a_constant* constant) {
    if (constant->kind != ck_template_param)
        return is_integral_zero_constant(constant);
    // A template-parameter constant has no value yet, so the decision rests on its type and on
    // what the chain of conversions starts from.
    a_type* type = constant->type != nullptr ? f_skip_typerefs(constant->type) : nullptr;
    if (type == nullptr || (type->kind != tk_integer && type->kind != tk_template_param))
        return FALSE;
    a_constant* link = constant;
    // Follows the wrappers built by make_template_param_address_constant down to the innermost
    // operand. The null test ends the walk at a conversion that carries no constant.
    while (link->kind == ck_template_param &&
           link->variant.template_param.kind == tpck_conversion &&
           link->variant.template_param.operand_1.constant != nullptr)
        link = link->variant.template_param.operand_1.constant;
    return !(link->kind == ck_template_param && link->variant.template_param.kind == 6);
}

// There are three outcomes. The constant is replaced by its converted form, it becomes an error
// constant, or *not_folded is set and the constant stays as it was. The work is done in a local
// result that is copied back only at the end, which is what keeps the last case true.
void type_change_constant(a_constant* constant, a_type* type, a_boolean implicit,
                          a_boolean constant_required, a_boolean may_report,
                          a_boolean allow_class_adjustment, a_boolean reinterpret,
                          a_boolean* not_folded, a_source_position* position) {
    a_boolean ignored = FALSE;
    // Callers that do not care may pass null; the rest of the function can then write through the
    // pointer without testing it.
    if (not_folded == nullptr)
        not_folded = &ignored;
    *not_folded = FALSE;
    a_constant result;
    std::memset(static_cast<void*>(&result), 0, sizeof result);
    // Starting as ck_error means that a path which stores nothing yields an error constant rather
    // than an arbitrary value.
    clear_constant(&result, ck_error);
    // Once lost, the status of integral constant expression does not come back: an integer
    // converted to double and back to int keeps the mark.
    result.flags2 |= constant->flags2 & cf2_not_integral_constant_expr;

    // An error on either side gives an error constant with no new diagnostic, and *not_folded
    // stays FALSE.
    if (constant->kind == ck_error || type == nullptr || is_error_type(type)) {
        make_error_constant(constant);
        return;
    }
    a_type* source_type = constant->type != nullptr ? skip_typedefs(constant->type) : nullptr;
    // Types that differ only in their qualifiers (an object's const or its
    // memory) hold the same values: nothing to convert. An address already
    // cast to an integer stays foldable when it initializes an int.
    if (source_type != nullptr &&
        (source_type == type || identical_types(source_type, type) ||
         identical_types(unqualified_type(source_type), unqualified_type(type))))
        return;
    // Comes before the dispatch on kinds because a dependent type or operand has no value to
    // convert; the conversion is recorded for instantiation instead.
    if (language_dialect == ld_cplusplus &&
        (constant->kind == ck_template_param || type_tree_is_dependent(type))) {
        make_template_param_address_constant(constant, type, !implicit, &result);
        copy_constant(&result, constant);
        return;
    }
    a_type* target = f_skip_typerefs(type);
    a_conversion_status status;
    // Conversion to bool asks whether the value is nonzero and must not reach the integer case:
    // 256 has to become 1, while cutting it to 8 bits would give 0.
    if (is_bool_type(target)) {
        // An address that may turn out null at link time, such as that of a weak symbol, cannot be
        // decided here.
        if (!constant_is_known_value(constant)) {
            *not_folded = TRUE;
            return;
        }
        set_result_kind(&result, ck_integer, type);
        result.variant.integer_value = is_false_constant(constant) ? 0 : 1;
    } else if (!implicit && is_variably_modified_type(type)) {
        *not_folded = TRUE;
        return;
    } else if (constant->kind == ck_address) {
        // Chosen by the constant's kind, not its type: an address already cast to an integer has
        // an integer type, and the switch below would treat it as holding an integer value.
        conv_pointer_to_whatever(constant, type, implicit, allow_class_adjustment, reinterpret,
                                 &result, &status, position);
    } else {
        a_type* from = source_type != nullptr ? f_skip_typerefs(source_type) : nullptr;
        // A constant without a type is handled as tk_error and copied unchanged.
        switch (from != nullptr ? from->kind : tk_error) {
        case tk_integer:
            switch (target->kind) {
            case tk_integer:
                convert_integer_constant(constant, type, implicit, &result, &status);
                break;
            case tk_float:
            case tk_imaginary:
            case tk_complex:
                conv_integer_to_float(constant, type, &result, &status);
                break;
            case tk_pointer:
                conv_integer_to_pointer(constant, type, implicit, &result, &status);
                break;
            case tk_ptr_to_member:
                conv_integer_to_ptr_to_member(constant, type, &result);
                break;
            default:
                assertion_failed(__FILE__, __LINE__, nullptr,
                                 "type_change_constant: integer to bad type");
            }
            break;
        case tk_float:
        case tk_imaginary:
        case tk_complex:
            if (target->kind == tk_integer) {
                conv_float_to_integer(constant, type, &result, &status);
            } else if (target->kind == tk_float || target->kind == tk_imaginary ||
                       target->kind == tk_complex) {
                conv_float_to_float(constant, type, &result, &status);
            } else {
                assertion_failed(__FILE__, __LINE__, nullptr,
                                 from->kind == tk_float ? "type_change_constant: float to bad type"
                                 : from->kind == tk_imaginary
                                     ? "type_change_constant: imaginary to bad type"
                                     : "type_change_constant: complex to bad type");
            }
            break;
        case tk_pointer:
            // Addresses were handled above, so what arrives here with a pointer type holds a plain
            // integer, such as null or a fixed address.
            conv_pointer_to_whatever(constant, type, implicit, allow_class_adjustment, reinterpret,
                                     &result, &status, position);
            break;
        case tk_ptr_to_member:
            if (reinterpret) {
                *not_folded = TRUE;
                return;
            }
            conv_ptr_to_member_to_ptr_to_member(constant, type, &result, &status);
            break;
        case tk_error:
            copy_constant(constant, &result);
            break;
        default:
            assertion_failed(__FILE__, __LINE__, nullptr, "type_change_constant: from bad type");
        }
    }
    // With a code recorded, control goes on even if nothing was folded, so that the diagnostic is
    // still considered.
    if (status.not_folded && status.code == 0) {
        *not_folded = TRUE;
        return;
    }
    // The result stays an integral constant expression only if the target is an integer type and
    // the source type, if there is one, is arithmetic. C makes one exception: an integer converted
    // to an object or void pointer, which lets (void *)0 still pass is_integral_zero_constant.
    if (result.kind != ck_error) {
        a_boolean keep =
            language_dialect != ld_cplusplus && from_integer_to_object_pointer(source_type, target);
        if (!keep && (target->kind != tk_integer ||
                      (source_type != nullptr && !is_arithmetic_type(source_type))))
            result.flags2 |= cf2_not_integral_constant_expr;
    }
    if (status.code != 0)
        report_folding_diagnostic(status.severity, position, status.code, &status.not_folded,
                                  constant_required, may_report, &result);
    *not_folded = status.not_folded;
    // Reporting may itself have turned the result into one that is not folded; the original
    // constant is then kept.
    if (*not_folded)
        return;
    // A converted named constant (an enumerator made a null pointer) is no
    // longer the symbol's own constant.
    result.source_corresp.symbol = nullptr;
    copy_constant(&result, constant);
}
