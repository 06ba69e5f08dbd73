// Class layout (bases, fields, bit-fields, size and alignment) and the
// "#pragma pack" value with its push/pop stack.

#include "parser/qor/layout.h"

#include "parser/PaTypeToOther.h"

#include "parser/qor/attribute.h"
#include "parser/qor/class_decl.h"
#include "parser/qor/error.h"
#include "parser/qor/fe_init.h"
#include "parser/qor/folding.h"
#include "parser/qor/il.h"
#include "parser/qor/lexical.h"
#include "parser/qor/mem_manage.h"
#include "parser/qor/pragma.h"
#include "parser/qor/scope_stk.h"
#include "parser/qor/symbol_tbl.h"
#include "parser/qor/trans_unit.h"
#include "parser/qor/types.h"

#include <cstdio>
#include <cstring>
#include <vector>

// The size and alignment of a pointer to the type: those the target gives
// pointers into the type's memory, the default pointer's for a type without
// a memory attribute.
uint64_t target_size_of_type(a_type* type, uint8_t* alignment) {
    *alignment = targ_alignof_pointer;
    // Null and error types return early with the default pointer, so the qualifier lookup below
    // sees real types only. The alignment is already set at this point, which leaves both results
    // valid on every early return.
    if (type == nullptr || is_error_type(type))
        return targ_sizeof_pointer;
    a_type_qualifier_set qualifiers = accumulated_type_qualifiers(type, FALSE);
    if (!qualifiers_include_any(qualifiers, tq_memory_attribute))
        return targ_sizeof_pointer;
    uint16_t memory = uint16_t(memory_attribute_index(qualifiers));
    // A memory for which the target reports zero here also gets the default pointer.
    if (PaTypeToOther::Instance().PointerParstOfMemory(memory) == 0)
        return targ_sizeof_pointer;
    PaTypeToOther::PointerProperties pointer = PointerProperties(memory);
    *alignment = uint8_t(pointer.second != 0 ? pointer.second : 1);
    // A size or alignment of zero from the target table comes back as 1, so callers that divide by
    // or round to these values never get zero.
    return pointer.first != 0 ? pointer.first : 1;
}

// TRUE selects the container style: bit-fields share storage while they fit in an open container
// of an integer type of the same size. FALSE packs them by bit position and asks only whether the
// field stays within one unit of its own type.
a_boolean bitfield_disjoint_types = TRUE;
// TRUE numbers bit-fields from the most significant end of the container. Placement still runs
// from the low end, and set_field_size_and_alignment mirrors the result afterwards.
a_boolean bitfield_reversed = FALSE;

uint64_t targ_sizeof_vtbl_ptr = 4;
uint8_t targ_alignof_vtbl_ptr = 4;
uint64_t targ_sizeof_virtual_base_ptr = 4;
uint8_t targ_alignof_virtual_base_ptr = 4;
// Also the distance by which layout_direct_bases moves an empty base that would share an address
// with a part of the same type.
uint64_t targ_sizeof_empty_class = 1;

namespace {

a_boolean is_cplusplus() {
    return language_dialect == ld_cplusplus;
}

// An alignment of 0 counts as 1. Example: 13 rounded to 4 leaves a rest of 1 and gives 16. The
// addition can wrap for huge values, which align_offset detects by a result below its input.
uint64_t round_up(uint64_t value, uint64_t alignment) {
    if (alignment <= 1)
        return value;
    uint64_t rest = value % alignment;
    return rest == 0 ? value : value + (alignment - rest);
}

// ---------------------------------------------------------------------------
// Layout state

struct a_layout_state {
    a_type* class_type;
    // The next free byte, counted from the start of the class; together with bits it forms the
    // current position.
    uint64_t offset;
    uint64_t bits; // below targ_char_bit after normalisation
    // The strictest alignment seen so far. It only grows while members are placed and in the end
    // becomes the alignment of the class, unless an explicit one replaces it.
    uint8_t alignment;
    a_type* container_type; // the open container (container style)
    // The bits of the open container that no field has taken yet. Zero with a container still open
    // means it is full.
    uint64_t container_avail_bits;
    // The byte offset of the container opened last, recorded as the container offset of the
    // bit-fields placed in it.
    uint64_t container_start;
    a_boolean too_large_reported;
    // The pack limit for this class; zero means no limit.
    uint8_t pack;
};

// Reports once per class, since after a failed advance the offset stays where it was and later
// members would run into the same limit again. The flag is set before the error is issued.
void report_too_large(a_layout_state* state) {
    if (state->too_large_reported)
        return;
    state->too_large_reported = TRUE;
    a_source_position position = state->class_type->source_corresp.position;
    error_at(is_cplusplus() ? 103 : 104, &position);
}

// Adds bytes and bits to the offset; FALSE (after the report) when the byte
// offset would pass the largest object size.
a_boolean advance_offset(a_layout_state* state, uint64_t bytes, uint64_t bits) {
    uint64_t char_bit = uint64_t(targ_char_bit);
    // Bits already pending are added first, so whole bytes carry over into the offset. With 8-bit
    // chars, offset 4 and 5 pending bits, adding 13 bits gives 18: two bytes and 2 bits, so offset
    // 6 with 2 bits pending.
    uint64_t total_bits = state->bits + bits;
    if (bits > uint64_t(INT32_MAX) || total_bits < bits) {
        report_too_large(state);
        return FALSE;
    }
    uint64_t new_bytes = bytes + total_bits / char_bit;
    uint64_t new_offset = state->offset + new_bytes;
    // The first two tests catch wrapped unsigned sums, the third the target's limit. The state is
    // written only after all of them pass, so a failure leaves the position unchanged.
    if (new_bytes < bytes || new_offset < state->offset || new_offset > targ_largest_object_size) {
        report_too_large(state);
        return FALSE;
    }
    state->offset = new_offset;
    state->bits = total_bits % char_bit;
    return TRUE;
}

a_boolean align_offset(a_layout_state* state, uint64_t alignment) {
    // A partly used byte counts as used, so alignment starts from the next byte. Offset 6 with 2
    // pending bits aligned to 4 first becomes 7, then 8. Even an alignment of 1 therefore ends a
    // partial byte.
    if (state->bits != 0) {
        if (state->offset + 1 > targ_largest_object_size) {
            report_too_large(state);
            return FALSE;
        }
        ++state->offset;
        state->bits = 0;
    }
    uint64_t aligned = round_up(state->offset, alignment);
    if (aligned < state->offset || aligned > targ_largest_object_size) {
        report_too_large(state);
        return FALSE;
    }
    state->offset = aligned;
    return TRUE;
}

void raise_alignment(a_layout_state* state, uint8_t alignment) {
    if (alignment > state->alignment)
        state->alignment = alignment;
}

// Packing can lower an alignment but never raise it: with a pack of 2, an alignment of 4 becomes 2
// and an alignment of 1 stays 1.
uint8_t limit_by_pack(const a_layout_state* state, uint8_t alignment) {
    if (state->pack != 0 && state->pack < alignment)
        return state->pack;
    return alignment;
}

// Closing the open container adds its remaining bits.
void close_container(a_layout_state* state) {
    if (state->container_type == nullptr)
        return;
    // With 8-bit chars, a 32-bit container holding one 5-bit field has 27 bits left; adding them
    // moves the position from 5 bits to byte 4. The container is marked closed before the advance,
    // so it is closed even when the advance fails.
    uint64_t rest = state->container_avail_bits;
    state->container_type = nullptr;
    state->container_avail_bits = 0;
    if (rest != 0)
        advance_offset(state, 0, rest);
}

// Signedness plays no part: two integer types of equal size can share a container, while a smaller
// or larger one forces a new container.
a_boolean same_container_layout(a_type* a, a_type* b) {
    a = skip_typerefs(a);
    b = skip_typerefs(b);
    return a->kind == tk_integer && b->kind == tk_integer && a->size == b->size;
}

void align_offsets_for_bit_field(a_field* field, a_layout_state* state) {
    a_type* type = field->type;
    uint64_t width = field_bit_size(field);
    uint8_t override = field_alignment_override(field);
    uint8_t alignment;
    uint64_t container_size;
    // A nonzero width needs the size of the declared type as its container, and an explicit
    // alignment on the field replaces that of the type. A zero width holds no bits and serves only
    // to end the current run.
    if (width > 0) {
        container_size = skip_typerefs(type)->size;
        alignment = override != 0 ? override : type_alignment(type);
    } else {
        alignment = type_alignment(type);
        container_size = 1;
        // In container style a zero-width field acts only on an open container: it pads that
        // container out and aligns to its type. With no container open, as after an ordinary
        // field, the alignment drops to 1 and the field has no effect on a position at a byte
        // boundary.
        if (bitfield_disjoint_types) {
            if (state->container_type != nullptr)
                close_container(state);
            else
                alignment = 1;
        }
    }
    alignment = limit_by_pack(state, alignment);
    uint64_t char_bit = uint64_t(targ_char_bit);
    if (width == 0) {
        align_offset(state, alignment);
        state->container_start = state->offset;
    } else if (!bitfield_disjoint_types) {
        // Without containers, the field stays at the current bit if it ends within the aligned
        // unit around it. With 8-bit chars, offset 5, alignment 4 and a 4-byte type, the unit
        // starts at 4 and 8 bits are used: a width of 20 fits in 32 bits, a width of 30 does not
        // and moves to offset 8. An explicit alignment on the field rules out this sharing.
        a_boolean fits = FALSE;
        if (override == 0) {
            uint64_t unit_start = state->offset - state->offset % (alignment ? alignment : 1);
            uint64_t used = (state->offset - unit_start) * char_bit + state->bits;
            fits = used + width <= container_size * char_bit;
        }
        if (!fits) {
            align_offset(state, alignment);
            state->container_start = state->offset;
        }
    } else {
        // The field joins the open container only if the types have equal size and enough bits are
        // left. After a 5-bit int field in a 32-bit container, 27 bits remain: a width of 20
        // joins, a width of 30 closes the container and opens another one.
        a_boolean keep = state->container_type != nullptr &&
                         same_container_layout(state->container_type, type) &&
                         state->container_avail_bits >= width;
        if (!keep) {
            // Closing comes before aligning, because the unused bits of the old container are
            // still part of the class and must be skipped first.
            close_container(state);
            align_offset(state, alignment);
            state->container_type = type;
            state->container_start = state->offset;
            state->container_avail_bits = container_size * char_bit;
        }
    }
    raise_alignment(state, alignment);
}

void set_field_size_and_alignment(a_layout_state* state, a_field* field) {
    a_type* type = field->type;
    a_type* skipped = skip_typerefs(type);
    // A field of error type gets the current position and takes no space, so layout can go on with
    // the fields after it.
    if (skipped->kind == tk_error) {
        field_byte_offset(field) = uintptr_t(state->offset);
        field_bit_offset(field) = uint8_t(state->bits);
        field_container_offset(field) = uintptr_t(state->offset);
        return;
    }
    // The size and the alignment are read below, so a non-class type that still shows size zero
    // has its size set first.
    if (skipped->size == 0 && !is_class_kind_type(skipped))
        set_type_size(skipped);
    const a_boolean bit_field = (field->flags & ff_bit_field) != 0;
    // The fields of a packed class are packed.
    const a_boolean class_packed =
        (state->class_type->variant.class_struct_union.class_flags3 & ctf3_packed) != 0;
    const a_boolean packed = (field->flags & ff_packed) != 0 || class_packed;
    if (bit_field) {
        // A packed bit-field with no pack limit starts at the very next bit: it is not aligned,
        // opens no container and does not raise the class alignment.
        if (!(packed && state->pack == 0))
            align_offsets_for_bit_field(field, state);
    } else {
        // An ordinary field ends any run of bit-fields. The unused container bits become padding
        // before it, so it cannot land inside the container.
        close_container(state);
        uint8_t type_align = type_alignment(type);
        uint8_t alignment = limit_by_pack(state, type_align);
        uint8_t override = field_alignment_override(field);
        // In a packed class a field without an explicit alignment is aligned to 1, which leaves no
        // padding before it apart from a partial byte.
        if (override == 0 && class_packed)
            override = 1;
        if (override != 0) {
            // An explicit alignment replaces the value limited by the pack. In the GNU modes it
            // may not go below the type's own alignment unless the field is packed; otherwise
            // warning 1160 is given and the type's alignment is used.
            alignment = override;
            if ((gnu_c_mode || gnu_cplusplus_mode) && override < type_align && !packed) {
                warning_at(1160, &field->source_corresp.position);
                alignment = type_align;
            }
        }
        align_offset(state, alignment);
        raise_alignment(state, alignment);
    }
    uint64_t char_bit = uint64_t(targ_char_bit);
    if (state->bits >= char_bit)
        internal_error("set_field_size_and_alignment: bad pending bit count");
    // The position is recorded before the advance, so these are the start of the field. A reversed
    // bit-field has them rewritten at the end.
    field_byte_offset(field) = uintptr_t(state->offset);
    field_bit_offset(field) = uint8_t(state->bits);
    uint64_t width = field_bit_size(field);
    if (bit_field) {
        advance_offset(state, 0, width);
        // Keeps the container's count of free bits in step with the position just advanced. The
        // count must be exact, because close_container adds it as padding.
        if (bitfield_disjoint_types && state->container_type != nullptr) {
            if (state->container_avail_bits >= width) {
                state->container_avail_bits -= width;
            } else if (packed && state->pack == 0) {
                // A packed bit-field goes where the previous one ended, not
                // into a container: running past the open one ends it.
                state->container_avail_bits = 0;
            } else {
                assertion_failed(__FILE__, __LINE__, "set_field_size_and_alignment:",
                                 "bad curr_container_avail_bits adjustment");
            }
        }
        // Union members all start at the same place, so none may continue a container. Dropping it
        // here, instead of closing it, keeps the unused bits out of the union's extent: a 5-bit
        // member counts as 5 bits, and the final alignment of the union adds the rest.
        if (state->class_type->kind == tk_union) {
            state->container_type = nullptr;
            state->container_avail_bits = 0;
        }
    } else {
        advance_offset(state, skipped->size, 0);
    }
    // The container offset.
    if (!bit_field) {
        field_container_offset(field) = field_byte_offset(field);
    } else if (bitfield_disjoint_types) {
        field_container_offset(field) = uintptr_t(state->container_start);
        if (packed && state->pack == 0)
            field_container_offset(field) = field_byte_offset(field);
    } else {
        // Without containers, the container offset is the byte offset rounded down to the
        // alignment of the type, so a field at byte 5 with alignment 4 belongs to the container at
        // byte 4.
        uint64_t alignment = limit_by_pack(state, type_alignment(type));
        if (alignment == 0)
            alignment = 1;
        uint64_t offset = field_byte_offset(field);
        field_container_offset(field) = uintptr_t(offset - offset % alignment);
    }
    // Most significant bits first.
    if (bit_field && width > 0 && bitfield_reversed) {
        uint64_t size = skipped->size;
        uint64_t container = field_container_offset(field);
        uint64_t offset = field_byte_offset(field);
        // Mirrors the field within its container by counting bits from the far end. Example with
        // 8-bit chars: a 4-byte container at 0 with a 3-bit field at byte 0, bit 5 gives 32 - 5 -
        // 3 = 24, which is byte 3, bit 0. The next field is unaffected, since the layout state is
        // not touched.
        int64_t position = int64_t((size + container - offset) * char_bit) -
                           int64_t(field_bit_offset(field)) - int64_t(width);
        if (position < 0)
            position = 0;
        field_byte_offset(field) = uintptr_t(container + uint64_t(position) / char_bit);
        field_bit_offset(field) = uint8_t(uint64_t(position) % char_bit);
    }
}

// ---------------------------------------------------------------------------
// The class supplement's layout words

uint64_t& non_virtual_size_word(a_class_type_supplement* extra) {
    // The size lives in the supplement's general words, read as one 64-bit value starting at the
    // second word. Returning a reference lets the same function serve for reading and for storing.
    return *reinterpret_cast<uint64_t*>(&extra->words_4[1]);
}
uint8_t& non_virtual_alignment_byte(a_class_type_supplement* extra) {
    return extra->bytes_1[0];
}

// A zero-width bit-field counts as zero-sized whatever its type; any other bit-field does not,
// even when the size of its type is zero.
a_boolean field_has_zero_size(a_field* field) {
    if ((field->flags & ff_bit_field) && field_bit_size(field) == 0)
        return TRUE;
    a_type* type = skip_typerefs(field->type);
    return !(field->flags & ff_bit_field) && type->size == 0;
}

a_boolean all_fields_zero_size_arrays(a_type* class_type) {
    a_field* first = class_type->variant.class_struct_union.field_list;
    // A class without fields gives FALSE. The caller uses the result to allow size 0, and in C++ a
    // class with no members must still get size 1.
    if (first == nullptr)
        return FALSE;
    for (a_field* f = first; f != nullptr; f = f->next) {
        a_type* type = skip_typerefs(f->type);
        if (type->kind != tk_array || type->size != 0)
            return FALSE;
    }
    return TRUE;
}

a_boolean class_is_empty(a_type* class_type) {
    auto& info = class_type->variant.class_struct_union;
    // In GNU C, fields without size do not count, so a struct holding only zero-length arrays or
    // zero-width bit-fields is empty. In the other modes a single field of whatever size makes the
    // class nonempty.
    if (gnu_c_mode) {
        for (a_field* f = info.field_list; f != nullptr; f = f->next) {
            if (!field_has_zero_size(f))
                return FALSE;
        }
        return TRUE;
    }
    // Virtual functions and virtual bases need a pointer in the object, so either makes the class
    // nonempty. For the remaining bases the flag from their own layout is read, which is why bases
    // must be laid out before the classes derived from them.
    if (info.field_list != nullptr || (info.class_flags1 & ctf1_polymorphic))
        return FALSE;
    a_class_type_supplement* extra = info.extra_info;
    for (a_base_class* b = extra != nullptr ? extra->base_classes : nullptr; b != nullptr;
         b = b->next) {
        if (b->flags & bcf_virtual)
            return FALSE;
        a_type* base = skip_typerefs(b->type);
        if (!(base->variant.class_struct_union.class_flags1 & ctf1_empty_class))
            return FALSE;
    }
    return TRUE;
}

// A class subobject and its offset in the class being laid out.
struct a_subobject {
    a_type* type;
    uint64_t offset;
};

// The class at the offset and its non-virtual base parts, each at its
// offset.
void add_subobjects(a_type* class_type, uint64_t offset, std::vector<a_subobject>* out) {
    // An explicit work list replaces recursion. Only direct, non-virtual bases are followed from
    // each class, so a deeper base is reached through its parent and its offset is the sum of the
    // steps. Virtual bases are left out, because their place depends on the complete object.
    std::vector<a_subobject> pending{{class_type, offset}};
    while (!pending.empty()) {
        a_subobject s = pending.back();
        pending.pop_back();
        out->push_back(s);
        a_class_type_supplement* extra = s.type->variant.class_struct_union.extra_info;
        for (a_base_class* b = extra != nullptr ? extra->base_classes : nullptr; b != nullptr;
             b = b->next) {
            if ((b->flags & bcf_direct) && !(b->flags & bcf_virtual))
                pending.push_back({skip_typerefs(b->type), s.offset + uint64_t(b->word_1)});
        }
    }
}

// TRUE when a part of the class placed at the offset would share its
// address with a placed part of the same type.
a_boolean subobjects_meet(a_type* class_type, uint64_t offset,
                          const std::vector<a_subobject>& placed) {
    // Both class and offset must match: different empty classes may share an address, two parts of
    // the same class may not.
    std::vector<a_subobject> parts;
    add_subobjects(class_type, offset, &parts);
    for (const a_subobject& part : parts) {
        for (const a_subobject& other : placed) {
            if (other.offset == part.offset && same_type_entry(other.type, part.type))
                return TRUE;
        }
    }
    return FALSE;
}

void layout_direct_bases(a_layout_state* state) {
    a_class_type_supplement* extra = state->class_type->variant.class_struct_union.extra_info;
    if (extra == nullptr)
        return;
    // Works in two passes. The nonempty bases are placed first, in declaration order, and the
    // first of them fixes where the empty ones try to go. The empty bases follow, so that an empty
    // base listed first need not push the others away from offset 0.
    a_base_class* first_nonempty = nullptr;
    for (a_base_class* b = extra->base_classes; b != nullptr; b = b->next) {
        if (!(b->flags & bcf_direct))
            continue;
        if (b->flags & bcf_virtual)
            continue; // after the non-virtual part
        a_type* base = skip_typerefs(b->type);
        if (base->variant.class_struct_union.class_flags1 & ctf1_empty_class)
            continue;
        uint8_t alignment = limit_by_pack(state, class_non_virtual_alignment(base));
        align_offset(state, alignment);
        raise_alignment(state, alignment);
        b->word_1 = uintptr_t(state->offset);
        if (first_nonempty == nullptr)
            first_nonempty = b;
        // Only the non-virtual part of the base is reserved; its virtual bases are placed once for
        // the whole class by layout_virtual_bases.
        advance_offset(state, class_non_virtual_size(base), 0);
    }
    // Empty bases share the offset of the first nonempty base. Two
    // subobjects of one type must not share an address: an empty base whose
    // parts would meet a part of the same type already placed there moves on
    // by the empty class size.
    uint64_t place = first_nonempty != nullptr ? uint64_t(first_nonempty->word_1) : state->offset;
    for (a_base_class* b = extra->base_classes; b != nullptr; b = b->next) {
        if (!(b->flags & bcf_direct) || (b->flags & bcf_virtual))
            continue;
        a_type* base = skip_typerefs(b->type);
        if (!(base->variant.class_struct_union.class_flags1 & ctf1_empty_class))
            continue;
        // The nonempty bases and the empty ones before this one.
        std::vector<a_subobject> placed;
        // A nonempty base counts whether it is listed before or after this one, since the first
        // pass has placed them all. An empty base counts only if it comes earlier, because a later
        // one has no offset yet.
        a_boolean before = TRUE;
        for (a_base_class* other = extra->base_classes; other != nullptr; other = other->next) {
            if (other == b)
                before = FALSE;
            if (other == b || !(other->flags & bcf_direct) || (other->flags & bcf_virtual))
                continue;
            a_type* other_type = skip_typerefs(other->type);
            if (before || !(other_type->variant.class_struct_union.class_flags1 & ctf1_empty_class))
                add_subobjects(other_type, uint64_t(other->word_1), &placed);
        }
        // Example: with A an empty class derived from the empty class E, and a class with the
        // bases A and E in that order, A goes to 0 and already holds an E there. The base E would
        // meet it at 0 and moves to 1, and the class is extended to 2 bytes.
        uint64_t offset = place;
        while (subobjects_meet(base, offset, placed))
            offset += targ_sizeof_empty_class;
        // A moved base, or one whose own parts were moved apart, must end
        // inside the class.
        if (offset != place || base->size > targ_sizeof_empty_class) {
            uint64_t end = offset + base->size;
            // The position only grows here. A moved base that still ends within the nonempty bases
            // adds no space.
            if (end > state->offset)
                advance_offset(state, end - state->offset, 0);
        }
        b->word_1 = uintptr_t(offset);
        b->flags |= bcf_no_storage;
        raise_alignment(state, class_non_virtual_alignment(base));
        // Without a nonempty base the fields start at the empty base; a
        // first field of class type could hold a subobject of the same type
        // there, so it starts after it.
        a_field* first_field = state->class_type->variant.class_struct_union.field_list;
        // An array counts as a class field when its innermost elements are of class type, since
        // its first element sits at the same address as the array.
        a_boolean class_field_first =
            first_field != nullptr &&
            is_class_kind_type(skip_typerefs(skip_typerefs(first_field->type)->kind == tk_array
                                                 ? innermost_array_element_type(first_field->type)
                                                 : first_field->type));
        // Example: with an empty base E at 0 and a first field of type E, the position moves to 1,
        // so the two E objects have different addresses. A first field of scalar type may start at
        // 0 together with the base.
        if (offset + targ_sizeof_empty_class > state->offset && first_nonempty == nullptr &&
            class_field_first)
            advance_offset(state, offset + targ_sizeof_empty_class - state->offset, 0);
    }
}

// The virtual-base pointers and the virtual bases, after the non-virtual
// part; FALSE when the class has no virtual base. A virtual base of a direct
// non-virtual base uses that base's pointer.
// The offset of a non-virtual base in the class: the sum of the offsets
// along its path (each step placed in the class before it).
uint64_t offset_along_path(a_base_class* entry) {
    // A direct base has its offset by now. Indirect ones get theirs from propagate_base_offsets,
    // which runs later in layout_class_type, so their path has to be summed here.
    if (entry->flags & bcf_direct)
        return base_class_offset(entry);
    uint64_t offset = 0;
    for (a_list_pair* p = entry->paths != nullptr ? entry->paths->path : nullptr; p != nullptr;
         p = p->next)
        offset += base_class_offset(p->base_class);
    return offset;
}

// The table pointer: a class whose primary base has one shares it (the base
// sits at the class start); any other class with virtual functions gets its
// own after its fields.
void set_offset_for_virtual_function_info(a_layout_state* state) {
    a_type* class_type = state->class_type;
    a_base_class* primary = class_primary_base(class_type);
    if (primary != nullptr) {
        // The pointer offset is copied from the primary base without adding the offset of that
        // base, which is correct only if the base starts at 0.
        if (offset_along_path(primary) != 0)
            internal_error("set_offset_for_virtual_function_info: non-zero bcp offset");
        class_vptr_offset(class_type) = class_vptr_offset(skip_typerefs(primary->type));
        return;
    }
    uint8_t alignment = limit_by_pack(state, targ_alignof_vtbl_ptr);
    align_offset(state, alignment);
    raise_alignment(state, alignment);
    // The alignment comes first, so the recorded offset is the real place of the pointer. With the
    // default 4-byte pointer, a class whose fields end at byte 5 has it at byte 8.
    class_vptr_offset(class_type) = uintptr_t(state->offset);
    advance_offset(state, targ_sizeof_vtbl_ptr, 0);
}

// Places the virtual-base pointers, fixes the size of the non-virtual part, then places the
// virtual bases themselves; FALSE means the class has no virtual base. Example with 4-byte
// pointers: one int field and one virtual base holding an int give the field at 0, the pointer at
// 4, a non-virtual size of 8, the base at 8 and a total of 12.
a_boolean layout_virtual_bases(a_layout_state* state) {
    a_class_type_supplement* extra = state->class_type->variant.class_struct_union.extra_info;
    if (extra == nullptr)
        return FALSE;
    a_boolean any = FALSE;
    for (a_base_class* v = extra->base_classes; v != nullptr; v = v->next) {
        if (!(v->flags & bcf_virtual))
            continue;
        any = TRUE;
        a_type* virtual_base = skip_typerefs(v->type);
        // Looks for a direct non-virtual base that has the same virtual base in its own list. The
        // first one found supplies its pointer, whose offset in this class is the offset of that
        // base plus the offset of the pointer within it.
        a_base_class* holder = nullptr;
        for (a_base_class* d = extra->base_classes; d != nullptr && holder == nullptr;
             d = d->next) {
            if (!(d->flags & bcf_direct) || (d->flags & bcf_virtual))
                continue;
            a_class_type_supplement* inner_extra =
                skip_typerefs(d->type)->variant.class_struct_union.extra_info;
            for (a_base_class* inner = inner_extra != nullptr ? inner_extra->base_classes : nullptr;
                 inner != nullptr; inner = inner->next) {
                if ((inner->flags & bcf_virtual) &&
                    same_type_entry(skip_typerefs(inner->type), virtual_base)) {
                    holder = d;
                    base_class_vbptr_offset(v) =
                        base_class_offset(d) + base_class_vbptr_offset(inner);
                    break;
                }
            }
        }
        // Null here means that no base could share its pointer, so this class holds one of its own
        // for the virtual base.
        base_class_vbptr_inherited_from(v) = holder;
        if (holder == nullptr) {
            uint8_t alignment = limit_by_pack(state, targ_alignof_virtual_base_ptr);
            align_offset(state, alignment);
            raise_alignment(state, alignment);
            base_class_vbptr_offset(v) = uintptr_t(state->offset);
            advance_offset(state, targ_sizeof_virtual_base_ptr, 0);
        }
    }
    if (!any)
        return FALSE;
    // The non-virtual part must be recorded before any virtual base is added: a class derived from
    // this one reserves just this size and places the virtual bases itself.
    align_offset(state, state->alignment);
    non_virtual_size_word(extra) = state->offset;
    non_virtual_alignment_byte(extra) = state->alignment;
    for (a_base_class* v = extra->base_classes; v != nullptr; v = v->next) {
        if (!(v->flags & bcf_virtual))
            continue;
        a_type* base = skip_typerefs(v->type);
        uint8_t alignment = limit_by_pack(state, class_non_virtual_alignment(base));
        align_offset(state, alignment);
        raise_alignment(state, alignment);
        // Each virtual entry of the list, direct or not, gets exactly one place, so all paths to
        // it lead to a single subobject.
        base_class_offset(v) = uintptr_t(state->offset);
        advance_offset(state, class_non_virtual_size(base), 0);
    }
    return TRUE;
}

// The offsets of the bases reached through other bases: the sum along the
// path (its first step placed in the complete object, each further step in
// the class before it).
void propagate_base_offsets(a_type* class_type) {
    a_class_type_supplement* extra = class_type->variant.class_struct_union.extra_info;
    for (a_base_class* b = extra != nullptr ? extra->base_classes : nullptr; b != nullptr;
         b = b->next) {
        // Direct and virtual bases already have their offsets and serve as the steps of the other
        // paths. This must therefore run after layout_virtual_bases, since a path can begin with a
        // virtual base.
        if (b->flags & (bcf_direct | bcf_virtual))
            continue;
        uint64_t offset = 0;
        a_list_pair* derivation = b->paths;
        for (a_list_pair* step = derivation != nullptr ? derivation->path : nullptr;
             step != nullptr; step = step->next)
            offset += base_class_offset(step->base_class);
        base_class_offset(b) = uintptr_t(offset);
    }
}

// Every member must be as large as the union itself. The first one that is not brings a warning
// and clears the flag, so the union is then treated as an ordinary one. The size of the union must
// be final by this time.
void check_transparent_union(a_type* union_type) {
    auto& info = union_type->variant.class_struct_union;
    if (!(info.class_flags3 & ctf3_transparent_union))
        return;
    for (a_field* f = info.field_list; f != nullptr; f = f->next) {
        if (skip_typerefs(f->type)->size != union_type->size) {
            a_symbol* symbol = f->source_corresp.symbol;
            // A member with a usable name is named in the warning; an unnamed one is described by
            // its type.
            if (symbol != nullptr && !symbol_has_no_name(symbol) && f->source_corresp.name)
                warning_at_sym_type(1109, &union_type->source_corresp.position, symbol, union_type);
            else
                warning_at_type2(1110, &union_type->source_corresp.position, union_type, f->type);
            info.class_flags3 &= uint8_t(~ctf3_transparent_union);
            return;
        }
    }
}

} // namespace

uint8_t default_aligned_attribute_value() {
    // The largest alignment any type of the target needs.
    uint8_t alignment = targ_alignof_long_long;
    for (uint8_t a : {targ_alignof_long, targ_alignof_int, targ_alignof_short, targ_alignof_double,
                      targ_alignof_long_double, targ_alignof_float, targ_alignof_pointer})
        if (a > alignment)
            alignment = a;
    return alignment;
}

uint64_t class_non_virtual_size(a_type* class_type) {
    a_type* type = skip_typerefs(class_type);
    a_class_type_supplement* extra = type->variant.class_struct_union.extra_info;
    // A type without a supplement has no bases, so its whole size is the non-virtual part. For a
    // class that has one, the stored word is valid once layout_class_type has run or
    // set_class_non_virtual_layout has set it.
    return extra != nullptr ? non_virtual_size_word(extra) : type->size;
}

uint8_t class_non_virtual_alignment(a_type* class_type) {
    a_type* type = skip_typerefs(class_type);
    a_class_type_supplement* extra = type->variant.class_struct_union.extra_info;
    // A stored alignment of zero means that none has been recorded, and the full alignment of the
    // class is used.
    return extra != nullptr && non_virtual_alignment_byte(extra) != 0
               ? non_virtual_alignment_byte(extra)
               : type->alignment;
}

void set_class_non_virtual_layout(a_type* class_type, uint64_t size, uint8_t alignment) {
    // The class must already have a supplement, because the values are stored there.
    a_class_type_supplement* extra =
        skip_typerefs(class_type)->variant.class_struct_union.extra_info;
    non_virtual_size_word(extra) = size;
    non_virtual_alignment_byte(extra) = alignment;
}

// Lays out a complete class in a fixed order: non-virtual bases, fields, table pointer,
// virtual-base pointers, virtual bases, tail padding. The bases must be laid out before, since
// their sizes, alignments and empty flags are read here. A second call does not place anything
// again.
void layout_class_type(a_type* class_type) {
    auto& info = class_type->variant.class_struct_union;
    // A class already laid out, or one that depends on template parameters, skips the placement
    // but still passes through the minimum-size step and the clearing of the progress flag at the
    // end.
    a_boolean skip_to_end =
        (info.class_flags3 & ctf3_layout_done) || (info.class_flags2 & ctf2_template_dependent);
    if (!skip_to_end) {
        info.class_flags1 |= ctf1_layout_in_progress;
        uint8_t requested = 0;
        // An explicit alignment is set aside so that the natural one can be worked out from the
        // members; the two are compared once everything has been placed.
        if (class_type->flags & tf_explicit_alignment) {
            requested = class_type->alignment;
            class_type->alignment = 1;
        }
        a_layout_state state{};
        state.class_type = class_type;
        state.alignment = uint8_t(targ_sizeof_empty_class);
        state.pack = class_pack_alignment(class_type);
        // The flag is set before the bases are placed and kept in the class, where
        // layout_direct_bases reads it when this class is itself a base.
        if (is_cplusplus() || gnu_c_mode) {
            if (class_is_empty(class_type))
                info.class_flags1 |= ctf1_empty_class;
            else
                info.class_flags1 &= uint8_t(~ctf1_empty_class);
        }
        if (is_cplusplus())
            layout_direct_bases(&state);
        const a_boolean is_union = class_type->kind == tk_union;
        uint64_t start_offset = state.offset;
        uint64_t extent_bits = 0;
        for (a_field* f = info.field_list; f != nullptr; f = f->next) {
            // Each member starts again from the same position with no open container, so nothing
            // left over from the previous member can shift it.
            if (is_union) {
                state.offset = start_offset;
                state.bits = 0;
                state.container_type = nullptr;
                state.container_avail_bits = 0;
            }
            set_field_size_and_alignment(&state, f);
            if (is_union) {
                close_container(&state);
                // The extent is kept in bits, so that a bit-field can be the longest member. With
                // 8-bit chars, a char and a 12-bit int field give an extent of 12: byte 1 with 4
                // bits pending, which alignment to 4 turns into a size of 4.
                uint64_t end = state.offset * uint64_t(targ_char_bit) + state.bits;
                if (end > extent_bits)
                    extent_bits = end;
            }
        }
        if (is_union) {
            state.offset = extent_bits / uint64_t(targ_char_bit);
            state.bits = extent_bits % uint64_t(targ_char_bit);
        } else {
            close_container(&state);
        }
        // The table pointer follows the fields and comes before the virtual-base pointers; it
        // belongs to the non-virtual part, whose size layout_virtual_bases records.
        if (is_cplusplus() && (info.class_flags1 & ctf1_polymorphic) && info.extra_info != nullptr)
            set_offset_for_virtual_function_info(&state);
        a_boolean has_virtual_bases = is_cplusplus() && layout_virtual_bases(&state);
        if (requested != 0) {
            // A larger request is taken as it is, a smaller one only in a packed class. An int
            // member with a request of 8 gives alignment 8 and size 8; a request of 2 brings
            // warning 1160 and the natural alignment stays.
            if (requested >= state.alignment || (info.class_flags3 & ctf3_packed))
                state.alignment = requested;
            else
                warning_at(1160, &class_type->source_corresp.position);
        }
        // Tail padding makes the size a multiple of the alignment, so that every element of an
        // array of the class is aligned.
        align_offset(&state, state.alignment);
        class_type->size = state.offset;
        class_type->alignment = state.alignment;
        // Size 0 survives in GNU C, and in GNU C++ only when all fields are zero-size arrays.
        // Elsewhere the size becomes 1, which gives distinct objects distinct addresses.
        if (class_type->size == 0 && !gnu_c_mode &&
            !(gnu_cplusplus_mode && all_fields_zero_size_arrays(class_type)))
            class_type->size = 1;
        if (is_cplusplus() && info.extra_info != nullptr) {
            propagate_base_offsets(class_type);
            for (a_base_class* b = info.extra_info->base_classes; b != nullptr; b = b->next) {
                if (uint64_t(b->word_1) > targ_largest_base_class_offset)
                    error_at_type2(710, &class_type->source_corresp.position, b->type, class_type);
            }
        }
        // Without virtual bases the non-virtual part is the whole class, tail padding included, so
        // members of a derived class start after that padding. With virtual bases the values
        // recorded earlier must not be overwritten.
        if (info.extra_info != nullptr && !has_virtual_bases) {
            non_virtual_size_word(info.extra_info) = class_type->size;
            non_virtual_alignment_byte(info.extra_info) = class_type->alignment;
        }
        info.class_flags3 |= ctf3_layout_done;
    }
    // Raises a size below the alignment. An empty C++ class with an explicit alignment of 4 has
    // size 1 at this point and ends with 4. A size of 0 that the GNU modes allow is left alone.
    if (class_type->size < class_type->alignment &&
        !(class_type->size == 0 && (gnu_c_mode || gnu_cplusplus_mode)))
        class_type->size = class_type->alignment;
    info.class_flags1 &= uint8_t(~ctf1_layout_in_progress);
    if (class_type->kind == tk_union)
        check_transparent_union(class_type);
}

// ===========================================================================
// "#pragma pack"
// ===========================================================================

struct a_pack_stack_entry {
    // Links the entry into the pack stack or, once popped, into the free list; it is never in
    // both.
    a_pack_stack_entry* next;
    symbol_header* identifier; // null when none was given
    // The pack value in force at the time of the push, which the matching pop brings back.
    uint8_t value;
};

namespace {

// Zero means that no pack value is set. The value changes independently of the stack: a push saves
// it, and a later value does not alter the saved one.
uint8_t pack_alignment_value = 0;
a_pack_stack_entry* pack_stack = nullptr;
// Popped entries wait here for the next push, so repeated push and pop pairs need no new memory.
a_pack_stack_entry* free_pack_stack_entries = nullptr;

a_pack_stack_entry* alloc_pack_stack_entry() {
    a_pack_stack_entry* entry = free_pack_stack_entries;
    if (entry != nullptr)
        free_pack_stack_entries = entry->next;
    else
        entry = static_cast<a_pack_stack_entry*>(alloc_in_region(0, sizeof(a_pack_stack_entry)));
    // A reused entry still holds its old link, identifier and value, so it is cleared before it is
    // handed out.
    std::memset(entry, 0, sizeof *entry);
    return entry;
}

void free_pack_stack_entry(a_pack_stack_entry* entry) {
    entry->next = free_pack_stack_entries;
    free_pack_stack_entries = entry;
}

void push_pack_entry(symbol_header* identifier) {
    a_pack_stack_entry* entry = alloc_pack_stack_entry();
    entry->identifier = identifier;
    entry->value = pack_alignment_value;
    entry->next = pack_stack;
    pack_stack = entry;
}

// Pops to the entry with the identifier (the top without one); Pz688 when no
// entry has it, Pz689 when the stack is empty.
void pop_pack_entry(symbol_header* identifier, a_source_position* position) {
    // Popping an empty stack also resets the value to zero, besides the error.
    if (pack_stack == nullptr) {
        error_at(689, position);
        pack_alignment_value = 0;
        return;
    }
    if (identifier != nullptr) {
        // The search runs from the top, so of several entries with the same identifier the latest
        // is found. Headers are compared by pointer. If none matches, the error leaves both the
        // stack and the current value unchanged.
        a_pack_stack_entry* found = pack_stack;
        while (found != nullptr && found->identifier != identifier)
            found = found->next;
        if (found == nullptr) {
            error_at_str(688, position, identifier->text);
            return;
        }
        // Entries above the one found are dropped and their values ignored. Example: push a at
        // value 0, set 4, push b, set 8; popping a discards b with its 4 and restores 0.
        while (pack_stack != found) {
            a_pack_stack_entry* above = pack_stack;
            pack_stack = above->next;
            free_pack_stack_entry(above);
        }
    }
    a_pack_stack_entry* top = pack_stack;
    pack_stack = top->next;
    pack_alignment_value = top->value;
    free_pack_stack_entry(top);
}

// A constant value of the pragma: TRUE when one was read.
void take_pack_value() {
    // Without an integer constant the error is reported, the token is not consumed and the current
    // value stays.
    if (curr_token != tok_int_constant) {
        syntax_error(661);
        return;
    }
    a_boolean negative = FALSE;
    uint64_t value = curr_constant.kind == ck_integer
                         ? get_unsigned_constant_value(&curr_constant, &negative)
                         : 0;
    a_source_position position = curr_token_pos;
    // An explicit 0 is accepted in the GNU modes and removes the limit. In the other modes it
    // falls through to the error, because is_valid_pack_alignment rejects zero.
    if (curr_constant.kind == ck_integer && !negative && value == 0 &&
        (gnu_c_mode || gnu_cplusplus_mode)) {
        pack_alignment_value = 0;
    } else if (curr_constant.kind == ck_integer && !negative && is_valid_pack_alignment(value)) {
        pack_alignment_value = uint8_t(value);
    } else {
        // An invalid constant resets the pack value and is still consumed below, so the caller can
        // go on to the closing parenthesis.
        error_at(660, &position);
        pack_alignment_value = 0;
    }
    get_token();
}

a_boolean identifier_is(const char* text) {
    return curr_token == tok_identifier && curr_identifier_locator.header != nullptr &&
           std::strcmp(curr_identifier_locator.header->text, text) == 0;
}

// The class whose definition is open at the current level (null when none).
a_symbol* class_being_defined() {
    // Goes outward from the innermost scope and passes over template parameter scopes only. Some
    // other kind of scope, such as a function body inside the class, ends the search with null.
    for (int depth = curr_scope_depth; depth >= 0; --depth) {
        const a_scope_stack_entry& level = scope_stack[depth];
        if (level.kind == ssk_class && level.assoc_type != nullptr)
            return level.assoc_type->source_corresp.symbol;
        if (level.kind != ssk_template_params)
            return nullptr;
    }
    return nullptr;
}

} // namespace

uint8_t curr_pack_alignment() {
    return pack_alignment_value;
}

a_boolean is_valid_pack_alignment(uint64_t value) {
    // The bit test accepts powers of two: 4 & 3 is 0, while 6 & 5 is 4 and is rejected. Zero would
    // pass that test, so it is excluded separately.
    return value >= targ_minimum_pack_alignment && value <= targ_maximum_pack_alignment &&
           value != 0 && (value & (value - 1)) == 0;
}

// Starts a region with its own pack value and an empty stack, so that a pop inside it cannot reach
// entries pushed outside. It must be paired with restore_pack_alignment_state on the same save
// area.
void save_pack_alignment_state(uint8_t value, a_pack_alignment_save_area* save) {
    save->saved = FALSE;
    if (curr_scope_depth >= 0) {
        const a_scope_stack_entry& level = scope_stack[curr_scope_depth];
        // A class scope with this flag keeps the current state. The save area stays marked as
        // unsaved, which turns the matching restore into a no-op.
        if (level.kind == ssk_class && (level.flags4 & ssf4_declaration_pack_state))
            return;
    }
    save->value = pack_alignment_value;
    save->stack = pack_stack;
    save->saved = TRUE;
    pack_alignment_value = value;
    pack_stack = nullptr;
}

void restore_pack_alignment_state(a_pack_alignment_save_area* save) {
    if (!save->saved)
        return;
    // Entries pushed inside the region and never popped go to the free list before the outer stack
    // is put back; otherwise they would be lost for reuse.
    while (pack_stack != nullptr) {
        a_pack_stack_entry* top = pack_stack;
        pack_stack = top->next;
        free_pack_stack_entry(top);
    }
    pack_alignment_value = save->value;
    pack_stack = save->stack;
    // Clearing the mark makes a second restore with the same area harmless to the state.
    save->saved = FALSE;
}

void pragma_pack_handler(a_pending_pragma* pragma) {
    begin_pragma_token_scan(pragma);
    uint8_t before = pack_alignment_value;
    if (!expect_token(tok_lparen, 125)) {
        end_pragma_token_scan(TRUE);
        return;
    }
    a_boolean ok = TRUE;
    if (curr_token == tok_rparen) {
        pack_alignment_value = 0;
    } else if (identifier_is("push") || identifier_is("pop")) {
        // Remembered before the token is consumed, since the action is carried out only after the
        // identifier has been read.
        a_boolean push = identifier_is("push");
        a_source_position position = curr_token_pos;
        get_token();
        symbol_header* identifier = nullptr;
        a_boolean value_follows = FALSE;
        if (curr_token == tok_comma) {
            get_token();
            if (curr_token == tok_identifier) {
                identifier = curr_identifier_locator.header;
                // Moves the error position to the identifier, so that an unknown name is reported
                // where it is written.
                position = curr_token_pos;
                get_token();
                if (curr_token == tok_comma) {
                    get_token();
                    value_follows = TRUE;
                }
            } else {
                // After the first comma, whatever is not an identifier is taken as the value, and
                // take_pack_value reports it if it is no integer constant.
                value_follows = TRUE;
            }
        }
        // The stack action must come before the value. With a current value of 4, a push with
        // value 8 saves 4 and then sets 8; the other order would save 8. After a pop, a given
        // value replaces the restored one.
        if (push)
            push_pack_entry(identifier);
        else
            pop_pack_entry(identifier, &position);
        if (value_follows) {
            // A missing constant has already been reported by take_pack_value, so the check for
            // the closing parenthesis is skipped to avoid a second error on the same token.
            a_boolean before_error = curr_token != tok_int_constant;
            take_pack_value();
            ok = !before_error;
        }
    } else if (identifier_is("show")) {
        char text[16];
        if (pack_alignment_value == 0)
            std::snprintf(text, sizeof text, "not set");
        else
            std::snprintf(text, sizeof text, "%d", int(pack_alignment_value));
        warning_at_str(1258, &curr_token_pos, text);
        get_token();
    } else if (curr_token == tok_int_constant) {
        take_pack_value();
    } else {
        syntax_error(661);
        ok = FALSE;
    }
    // The parenthesis is checked only if nothing failed before.
    if (ok && !expect_token(tok_rparen, 18))
        ok = FALSE;
    end_pragma_token_scan(ok ? FALSE : TRUE);
    // Only the net change counts: a push without a value, or a pop that restores the same value,
    // gives no remark. A change within an open class definition is remarked on with the name of
    // the class.
    if (pack_alignment_value != before) {
        a_symbol* class_symbol = class_being_defined();
        if (class_symbol != nullptr)
            remark_at_sym(863, &pragma->name_position, class_symbol);
    }
}

void layout_one_time_init() {
    // The value and the stack head belong to one translation unit and are registered together,
    // since a stack without its current value would be inconsistent. The free list is not
    // registered.
    f_register_trans_unit_variable(&pack_alignment_value, sizeof pack_alignment_value, 0);
    f_register_trans_unit_variable(&pack_stack, sizeof pack_stack, 0);
}

void layout_init() {
    free_pack_stack_entries = nullptr;
}

void layout_init_for_trans_unit() {
    // Each unit starts without a pack value and with an empty stack. Entries still on either list
    // are abandoned, not recycled, so none from an earlier unit is used again.
    pack_alignment_value = 0;
    pack_stack = nullptr;
    free_pack_stack_entries = nullptr;
}
