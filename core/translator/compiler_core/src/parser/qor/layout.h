#pragma once

// Class layout: offsets of the bases and fields of a class, struct or union,
// bit-field positions and containers, the type's size and alignment; the
// "#pragma pack" value with its push/pop stack.

#include "parser/qor/fe_common.h"
#include "parser/qor/il_def.h"

#include <cstdint>

struct a_pending_pragma;

// The size in bytes of a pointer to the type (it depends on the memory of the
// pointed-to type) and its alignment.
uint64_t target_size_of_type(a_type* type, uint8_t* alignment);

// Bit-field allocation: fields of different declared types never share an
// allocation unit (containers); fields are allocated from the most
// significant end of their unit.
extern a_boolean bitfield_disjoint_types;
extern a_boolean bitfield_reversed;

// Layout parameters of the target. The sizes and alignments of the pointers
// a class gets for its virtual functions and for each virtual base; the size
// of an empty class (also the alignment a class starts with).
extern uint64_t targ_sizeof_vtbl_ptr;
extern uint8_t targ_alignof_vtbl_ptr;
extern uint64_t targ_sizeof_virtual_base_ptr;
extern uint8_t targ_alignof_virtual_base_ptr;
extern uint64_t targ_sizeof_empty_class;

// The alignment a bare "aligned" attribute asks for.
uint8_t default_aligned_attribute_value();

// Lays the class out once: field and base offsets, size and alignment.
void layout_class_type(a_type* class_type);

// What the layout records in a class-type supplement: the size and alignment
// of the class without its virtual bases.
uint64_t class_non_virtual_size(a_type* class_type);
uint8_t class_non_virtual_alignment(a_type* class_type);
// Records them for a class whose layout lowering makes itself.
void set_class_non_virtual_layout(a_type* class_type, uint64_t size, uint8_t alignment);

// What the layout records in a base-class entry: the base's offset in the
// derived class (for a virtual base, in the complete object); for a virtual
// base, the offset of the class's pointer to it, and the direct base whose
// subobject holds that pointer when the class inherits it (null when the
// pointer is the class's own).
inline uintptr_t& base_class_offset(a_base_class* base) {
    return base->word_1;
}
inline uintptr_t& base_class_vbptr_offset(a_base_class* base) {
    return base->words_1[2];
}
inline a_base_class*& base_class_vbptr_inherited_from(a_base_class* base) {
    return *reinterpret_cast<a_base_class**>(&base->words_1[3]);
}

// ---------------------------------------------------------------------------
// "#pragma pack"

// The current pack value (0: none set).
uint8_t curr_pack_alignment();
// TRUE for a value "#pragma pack" accepts: a power of two from the smallest
// to the largest pack value.
a_boolean is_valid_pack_alignment(uint64_t value);

struct a_pack_stack_entry;
// The pack state saved around a deferred body.
struct a_pack_alignment_save_area {
    uint8_t value;
    a_pack_stack_entry* stack;
    a_boolean saved;
};
void save_pack_alignment_state(uint8_t value, a_pack_alignment_save_area* save);
void restore_pack_alignment_state(a_pack_alignment_save_area* save);

// The handler of the pack pragma kind.
void pragma_pack_handler(a_pending_pragma* pragma);

void layout_one_time_init();
void layout_init();
void layout_init_for_trans_unit();
