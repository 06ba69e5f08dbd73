// The walk of a static initial value for an initializer visitor: the
// constant's pieces in memory order, with fills for the gaps, bit-field runs
// packed into bytes in the target's byte order.

#include "parser/qor_specific/PaInitializerQor.h"

#include "console/MsConsole.h"
#include "optimizer/SsIntegralType.h"
#include "optimizer/SsValue.h"
#include "parser/Il2cvm.h"
#include "parser/qor/fe_init.h"
#include "parser/qor/folding.h"
#include "parser/qor/il.h"
#include "parser/qor/types.h"
#include "parser/qor_specific/PaSymbolQor.h"
#include "parser/qor_specific/PaTypeQor.h"
#include "parser/vyr_fp.h"

#include <vector>

namespace {

void Report(const char* category, const char* text) {
    MsConsole::Instance().ReportInternalError(category, text);
}

constexpr const char* kTraverse = "PaInitializerQor - Traverse";

a_type* Skip(a_type* type) { return type ? f_skip_typerefs(type) : nullptr; }

// A null type counts as zero bytes, and typedefs are skipped first so that the size read is that
// of the underlying type.
uint64_t SizeOf(a_type* type) {
    a_type* t = Skip(type);
    return t ? t->size : 0;
}

// The offset as a signed 64-bit target integer.
SsValue Offset64(int64_t offset) {
    // FromInt64 is handed this type's address, so the type is static and outlives the call. An
    // offset of -8 is passed as low word 0xFFFFFFF8 and high word 0xFFFFFFFF.
    static const SsIntegralType type(64, true);
    uint64_t bits = uint64_t(offset);
    return SsValue::FromInt64(&type, uint32_t(bits), uint32_t(bits >> 32));
}

SsValue IntegerOf(PaType* type, a_constant* constant) {
    return SsValue::FromText(type->SsType(), integer_constant_text(constant));
}

// The symbol an address constant names; none for any other base kind.
PaSymbol* AddressSymbol(a_constant* constant, bool inPointer) {
    auto& address = constant->variant.address;
    switch (address.kind) {
    case abk_routine:
        return PaSymbolOfRoutine(address.routine);
    case abk_variable:
        return PaSymbolOfVariable(address.variable);
    case abk_constant:
        return PaSymbolOfConstant(address.constant);
    default:
        break;
    }
    // A segment address is accepted only for a pointer, and its symbol is made from the address
    // constant itself. In an integer it is reported like any other unhandled base, and the caller
    // still emits its piece, with a null symbol.
    if (inPointer && address.kind == abk_segment)
        return PaSymbolOfConstant(constant);
    Report(kTraverse, "funny address abk_type");
    return nullptr;
}

bool IsNamedField(a_field* field) { return field->source_corresp.name != nullptr; }
bool IsBitField(a_field* field) { return (field->flags & ff_bit_field) != 0; }

// The first bit of a bit-field, counted from the start of the object.
uint64_t FirstBit(a_field* field) {
    // A field at byte offset 5 and bit offset 3 starts at bit 43.
    return 8 * uint64_t(field_byte_offset(field)) + field_bit_offset(field);
}

} // namespace

// End is reached for every kind, so a visitor can rely on Begin and End being paired. Kinds that
// are only reported give it no piece in between.
int PaInitializerQor::TraverseBasicTypes(PaInitializerBasicType& visitor) {
    visitor.Begin();
    switch (kind_) {
    case 0:
        visitor.ObjectBytes(size_);
        break;
    case 1: {
        // A null constant covers nothing, so the whole object becomes fill. A constant covering 4
        // bytes of a 16-byte object is followed by 12 bytes of fill.
        uint64_t covered = constant_ ? Traverse(visitor, constant_) : 0;
        if (covered < size_)
            visitor.FillBytes(size_ - covered);
        break;
    }
    case 2:
        Report("PaInitializerQor - TraverseBasicTypes", "Dynamic initialization here");
        break;
    case 3:
        visitor.FillBytes(size_);
        break;
    case 4:
        Report("PaInitializerQor - TraverseBasicTypes", "Func local initialization here");
        break;
    default:
        Report("PaInitializerQor - TraverseBasicTypes", "Funny initialization here");
        break;
    }
    return visitor.End();
}

// The result tells the caller how far the walk has advanced. The branches that report an unusable
// constant and emit no piece return 0, which lets the caller's gap handling fill the bytes
// instead.
uint64_t PaInitializerQor::Traverse(PaInitializerBasicType& visitor, a_constant* constant) {
    a_type* type = Skip(constant->type);
    PaType* view = PaTypeOf(constant->type);
    switch (constant->kind) {
    case ck_integer:
        if (view->AsPointer()) {
            visitor.IntegerInPointer(view->AsPointer(), IntegerOf(view, constant));
        } else if (view->AsInteger() && view->SsType()) {
            visitor.IntegerValue(view->AsInteger(), IntegerOf(view, constant));
        } else {
            Report(kTraverse, "funny integer");
            return 0;
        }
        return SizeOf(type);
    case ck_string: {
        uint64_t length = constant->variant.string.length;
        if (is_array_of_wide_char_type(type)) {
            unsigned wcharChars = unsigned(targ_sizeof_wchar_t);
            // The division rounds up to whole 8-bit bytes: 4 chars of 8 bits give (32 + 7) / 8 =
            // 4.
            unsigned wideBytes = uint16_t((wcharChars * unsigned(targ_char_bit) + 7) / 8);
            visitor.WideString(constant->variant.string.value, length, wideBytes, wcharChars);
        } else if (is_array_of_character_type(type)) {
            visitor.NarrowString(constant->variant.string.value, length, unsigned(targ_char_bit));
        } else {
            Report(kTraverse, "implicit cast for string");
            return 0;
        }
        // Only the literal's own length counts as covered, and the caller fills the rest. A char
        // array of 8 with a literal of length 3 gets 5 bytes of fill.
        return length;
    }
    case ck_float: {
        if (view->AsFixedPoint()) {
            SsValue value = vyr_fp_to_ss_value(&constant->variant.float_value);
            visitor.FixedPointValue(view, value.ConvertTo(view->SsType()));
        } else if (view->AsFloat() && view->SsType()) {
            SsValue value = vyr_fp_to_ss_value(&constant->variant.float_value);
            visitor.FloatValue(view, value.ConvertTo(view->SsType()));
        } else {
            Report(kTraverse, "funny float");
            return 0;
        }
        return SizeOf(type);
    }
    case ck_address:
        // Labels must be caught before the general address branches, because AddressSymbol has no
        // case for them and would report them.
        if (constant->variant.address.kind == abk_label && view->SsType() &&
            (view->AsInteger() || view->AsPointer())) {
            // A label's address is its number, as in expressions.
            uint64_t bits = Il2cvmLabelNumber(constant->variant.address.label) +
                            uint64_t(constant->variant.address.offset);
            SsValue value = SsValue::FromInt64(view->SsType(), uint32_t(bits), uint32_t(bits >> 32));
            if (view->AsPointer())
                visitor.IntegerInPointer(view->AsPointer(), value);
            else
                visitor.IntegerValue(view->AsInteger(), value);
        } else if (view->AsInteger()) {
            visitor.AddressInInteger(view->AsInteger(), AddressSymbol(constant, false),
                                     Offset64(constant->variant.address.offset));
        } else if (view->AsPointer()) {
            visitor.AddressInPointer(view->AsPointer(), AddressSymbol(constant, true),
                                     Offset64(constant->variant.address.offset));
        } else {
            Report(kTraverse, "funny address type");
            return 0;
        }
        return SizeOf(type);
    case ck_aggregate: {
        a_constant* first = constant->variant.aggregate.first;
        uint64_t covered = 0;
        if (type->kind == tk_struct || type->kind == tk_class || type->kind == tk_union)
            covered = TraverseStruct(visitor, type, first);
        else if (type->kind == tk_array)
            covered = TraverseArray(visitor, type, first);
        // Returning the full size, not the covered part, keeps an enclosing walk in step once the
        // tail is filled. A 12-byte struct whose pieces end at byte 9 gets 3 bytes of fill and
        // returns 12. An empty element list turns the whole aggregate into fill.
        uint64_t size = SizeOf(type);
        if (covered < size)
            visitor.FillBytes(size - covered);
        return size;
    }
    case ck_init_repeat: {
        uint64_t covered = 0;
        // The constant is walked anew for each repetition, with no padding added between them.
        // Three repetitions of a 4-byte integer return 12, and a count of zero returns 0.
        for (uint64_t i = 0; i < constant->variant.init_repeat.count; ++i)
            covered += Traverse(visitor, constant->variant.init_repeat.constant);
        return covered;
    }
    default:
        Report(kTraverse, "Funny kind here");
        return 0;
    }
}

uint64_t PaInitializerQor::TraverseStruct(PaInitializerBasicType& visitor, a_type* type,
                                          a_constant* first) {
    uint64_t covered = 0;
    a_constant* element = first;
    a_field* field = type->variant.class_struct_union.field_list;
    // Fields and elements advance in step, and the walk stops when either list ends. Fields left
    // without an element are covered by the fill that the aggregate case adds after the return.
    while (field && element) {
        if (IsBitField(field) && !IsNamedField(field)) {
            field = field->next;
            continue;
        }
        // A bit-field run starts at its storage unit, not at the byte holding the field's first
        // bit, because the packing below writes whole units.
        uint64_t start = IsBitField(field) ? field_container_offset(field) : field_byte_offset(field);
        if (start > covered) {
            visitor.FillBytes(start - covered);
            covered = start;
        }
        if (!IsBitField(field)) {
            // If the element was reported and returned 0, covered stays at this field's start, so
            // the next field's gap fill or the final tail fill makes up its bytes.
            covered = start + Traverse(visitor, element);
            field = field->next;
            element = element->next;
            continue;
        }
        // A run of bit-fields whose first bits lie within the storage units
        // of the run so far, packed into bytes.
        uint64_t runStart = start;
        uint64_t spanEnd = start;
        // Starting one past the first byte means that a run emits at least one byte.
        uint64_t runEnd = start + 1;
        std::vector<uint8_t> bytes;
        while (field && element && IsBitField(field)) {
            // Unnamed padding bits take no initializer and stay zero within
            // the run.
            if (!IsNamedField(field)) {
                field = field->next;
                continue;
            }
            uint64_t unit = field_container_offset(field);
            // The first field of a run skips this test because bytes is still empty, so each run
            // consumes a field and the outer loop moves on. With a span ending at byte 4, a field
            // starting at bit 32 ends the run, and the outer loop opens a new one at that same
            // field.
            if (bytes.size() > 0 && FirstBit(field) >= 8 * spanEnd)
                break;
            uint64_t unitSize = SizeOf(field->type);
            if (unit + unitSize > spanEnd)
                spanEnd = unit + unitSize;
            unsigned width = field_bit_size(field);
            uint64_t value = element->kind == ck_integer ? element->variant.integer_value : 0;
            // Masking keeps a negative value's sign bits out of neighbouring fields: -1 in a 3-bit
            // field becomes 7. A width of 64 skips the mask, since shifting a 64-bit value by 64
            // is undefined.
            if (width < 64)
                value &= (uint64_t(1) << width) - 1;
            // The shift counts from the start of the storage unit. With the unit at byte 4, byte
            // offset 5 and bit offset 2, it is 8 * 1 + 2 = 10, so a value of 5 becomes 0x1400.
            uint64_t shift = 8 * (uint64_t(field_byte_offset(field)) - unit) + field_bit_offset(field);
            value = shift < 64 ? value << shift : 0;
            uint64_t offset = unit - runStart;
            // New bytes must start at zero, since the fields are merged with OR. Several fields
            // can share a unit, so bytes already present are kept.
            if (bytes.size() < offset + unitSize)
                bytes.resize(offset + unitSize, 0);
            for (uint64_t i = 0; i < unitSize && i < 8; ++i) {
                // Byte i of the value, counted from the lowest, goes to index i on a little-endian
                // target and to the mirrored index otherwise. In a 4-byte unit, byte 1 lands at
                // index 1 or index 2.
                uint64_t at = targ_little_endian ? i : unitSize - 1 - i;
                bytes[offset + at] |= uint8_t(value >> (8 * i));
            }
            // The run ends at the last byte that holds a field's bits, not at the end of the unit,
            // so a following member may occupy the unit's tail. A field starting at bit 10 with
            // width 7 ends at bit 16, which is byte 2, so runEnd becomes 3.
            uint64_t lastByte = (FirstBit(field) + (width ? width - 1 : 0)) / 8;
            if (lastByte + 1 > runEnd)
                runEnd = lastByte + 1;
            field = field->next;
            element = element->next;
        }
        PaIntegerType* byteType = PaTypeOf(get_integer_type(ik_unsigned_char))->AsInteger();
        for (uint64_t at = runStart; at < runEnd; ++at) {
            // The bounds test yields zero for a position that no storage unit has filled.
            uint8_t b = at - runStart < bytes.size() ? bytes[at - runStart] : 0;
            visitor.IntegerValue(byteType, SsValue::FromInt(byteType->SsType(), b));
        }
        covered = runEnd;
    }
    return covered;
}

uint64_t PaInitializerQor::TraverseArray(PaInitializerBasicType& visitor, a_type* type,
                                         a_constant* first) {
    uint64_t elementSize = SizeOf(type->variant.array.element_type);
    uint64_t covered = 0;
    for (a_constant* element = first; element; element = element->next) {
        uint64_t bytes = Traverse(visitor, element);
        // The last element is not padded here, because the aggregate case fills up to the array's
        // full size. Two char[4] elements with literals of length 3 give 3 bytes, 1 of fill and 3
        // more. That makes 7 covered, and the caller adds the eighth.
        if (!element->next) {
            covered += bytes;
            break;
        }
        if (bytes < elementSize)
            visitor.FillBytes(elementSize - bytes);
        // One list entry may cover more than one element, as a repeat constant does, so the larger
        // count is taken. A repeat of three 4-byte integers advances by 12, not 4.
        covered += bytes > elementSize ? bytes : elementSize;
    }
    return covered;
}
