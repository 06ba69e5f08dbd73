// Virtual function tables and thunks: the tables of each class, their
// entries (a thunk where the overrider's object does not start where the
// table's part does), the lowering of virtual calls through them and the
// settings of the table pointers that constructors and destructors make,
// with the construction tables of classes with virtual bases.

#include "parser/qor/lower_il_vtbl.h"
#include "parser/qor/trans_unit.h"

#include "parser/PaFrontEndHooks.h"
#include "parser/PaTargetHooks.h"
#include "parser/qor/decls.h"
#include "parser/qor/error.h"
#include "parser/qor/expr.h"
#include "parser/qor/exprutil.h"
#include "parser/qor/fe_init.h"
#include "parser/qor/folding.h"
#include "parser/qor/il.h"
#include "parser/qor/il_alloc.h"
#include "parser/qor/layout.h"
#include "parser/qor/lower_eh.h"
#include "parser/qor/lower_il_class.h"
#include "parser/qor/lower_init.h"
#include "parser/qor/lower_name.h"
#include "parser/qor/scope_stk.h"
#include "parser/qor/templates.h"
#include "parser/qor/types.h"

#include <cinttypes>
#include <cstring>
#include <functional>
#include <map>
#include <string>
#include <unordered_map>
#include <vector>

// Each class gets one variable for its own table and one for each base whose table pointer it
// cannot share, kept in class_tables; create_class_vtables makes the empty variables and
// define_class_virtual_function_tables fills them later. Filling walks the slots, finds the final
// overrider in the class and asks make_thunk for an adjusting routine where this or the result has
// to move. Constructors and destructors store the table addresses through
// insert_vtbl_pointer_settings, and lower_virtual_call reads them back as an indexed indirect
// call. Classes with virtual bases also pass lists of construction tables down to their parts
// through a transfer slot. The flag below shifts the layout everywhere: when it is set, element 0
// of a table is the type-information record and the slot numbers start at element 1.
a_boolean rtti_information_generated = TRUE;

namespace {

constexpr an_expr_operator_kind eok_call = 129;
constexpr an_expr_operator_kind eok_virtual_call = 130;
constexpr int msg_overflow_of_class = 1254;
constexpr int msg_overflow = 1255;

// These four cells are filled on first use and hold for one translation unit;
// lower_vtbl_init_for_trans_unit sets them back to null, and the next request builds them again.
a_type* entry_type = nullptr;
a_type* entry_pointer_type = nullptr;
a_type* entry_pointer_pointer_type = nullptr;
a_routine* pure_virtual_called = nullptr;

// The tables of a class: its own and those of its bases inside it.
struct a_class_tables {
    // Stays null for a class that has no virtual functions of its own; code that picks a table for
    // such a class has to fall back on the bases list.
    a_variable* own = nullptr;
    std::vector<std::pair<a_base_class*, a_variable*>> bases;
    // Set on the first pass of define_class_virtual_function_tables, even when the tables turn out
    // not to belong in this unit, so a class is decided once.
    a_boolean defined = FALSE;
};
std::unordered_map<const a_type*, a_class_tables> class_tables;

// The deltas and the return fields together form the key under which make_thunk finds an existing
// thunk of the same target. return_base is what the body uses to convert a covariant result; the
// offset and index fields only describe that conversion for the comparison.
struct a_thunk_record {
    a_routine* target;
    a_routine* overridden;
    int64_t this_delta;
    uint16_t table_adjustment;
    int64_t return_offset;
    uint16_t return_vbase_index;
    a_base_class* return_base;
};
std::unordered_map<const a_routine*, a_thunk_record> thunks;

// Looks through typedef-like wrappers first and gives null for anything that is not a class, so
// callers can chain it without testing the kind themselves.
a_class_type_supplement* supplement_of(a_type* type) {
    type = skip_typerefs(type);
    return is_class_kind_type(type) ? type->variant.class_struct_union.extra_info : nullptr;
}

a_type* class_type_of(a_type* type) {
    return class_of_subobject_type(skip_typerefs(type));
}

} // namespace

// Follows the primary bases down to the class that has none, because that innermost class is the
// one that holds the pointer field. The offset returned is measured from the start of that last
// class. make_vptr_field_lvalue makes the same walk on an expression.
uint64_t vptr_position(a_type* class_type) {
    a_type* type = class_type_of(class_type);
    for (;;) {
        a_base_class* primary = class_primary_base(type);
        if (primary == nullptr)
            return class_vptr_offset(type);
        type = skip_typerefs(primary->type);
    }
}

namespace {

// Slots are numbered from 1 to this count. The type-information element is not included, so
// whoever sizes a table adds 1 for it when the records are generated.
uint16_t slot_count(a_type* class_type) {
    return class_virtual_function_count(class_type_of(class_type));
}

// The virtual routine of the class's own members with the index, or null.
a_routine* declared_virtual_function(a_type* class_type, int index) {
    // Searches the members declared in the class itself and does not look into its bases. A null
    // result therefore means only that this class does not redeclare the slot; the callers go on
    // along the primary chain.
    a_class_type_supplement* extra = supplement_of(class_type_of(class_type));
    if (extra == nullptr || extra->assoc_scope == nullptr)
        return nullptr;
    for (a_routine* r = extra->assoc_scope->routines; r != nullptr; r = r->next) {
        if ((r->flags1 & rf1_virtual) && routine_virtual_index(r) == index)
            return r;
    }
    return nullptr;
}

// The class's entry for a base that is neither virtual nor under a virtual
// base's part, at the offset: the entry a primary chain passes.
a_base_class* base_entry_at(a_type* class_type, a_type* base_class, uint64_t offset) {
    // The offset is needed besides the type because a class can contain the same base class more
    // than once. Callers accept null and then simply find no overrides recorded for that link.
    a_class_type_supplement* extra = supplement_of(class_type);
    a_type* base = class_type_of(base_class);
    for (a_base_class* b = extra != nullptr ? extra->base_classes : nullptr; b != nullptr;
         b = b->next) {
        if (same_type_entry(skip_typerefs(b->type), base) && base_class_offset(b) == offset)
            return b;
    }
    return nullptr;
}

// The entries whose table pointers share one place with the table's: the
// table's class and its primary bases, each with the class's entry for it
// (null for the class itself).
struct a_chain_link {
    a_type* type;
    a_base_class* entry;
};
// The direct base whose table a class extends: its first non-virtual
// direct base, when that has virtual functions.
a_base_class* direct_primary_base(a_type* class_type) {
    a_class_type_supplement* extra = supplement_of(class_type);
    for (a_base_class* b = extra != nullptr ? extra->base_classes : nullptr; b != nullptr;
         b = b->next) {
        if (!(b->flags & bcf_direct) || (b->flags & bcf_virtual))
            continue;
        // The search ends at the first non-virtual direct base whatever the answer is. For a class
        // with bases A and B in that order, where A has no virtual functions and B has some, the
        // result is null and not B.
        return class_has_virtual_functions(b->type) ? b : nullptr;
    }
    return nullptr;
}

// The links run from the table's class to its innermost primary base. For C derived from B derived
// from A, with base null, the chain is C with a null entry, then B and A with C's entries for
// them. With base equal to C's entry for B it starts at B. The chain is never empty, so
// chain.front() can be used.
std::vector<a_chain_link> primary_chain(a_type* class_type, a_base_class* base) {
    std::vector<a_chain_link> chain;
    uint64_t offset = base != nullptr ? base_class_offset(base) : 0;
    a_type* type = base != nullptr ? skip_typerefs(base->type) : class_type;
    a_base_class* entry = base;
    for (;;) {
        chain.push_back({type, entry});
        a_base_class* primary = direct_primary_base(type);
        if (primary == nullptr)
            break;
        type = skip_typerefs(primary->type);
        entry = base_entry_at(class_type, type, offset + base_class_offset(primary));
    }
    return chain;
}

// Where a base of the class lies: by default its offset in the class; in a
// construction table, where the class's part of a larger object has it.
using an_offset_map = std::function<uint64_t(a_base_class*)>;

// The default offset map. A null base stands for the class itself, which starts at 0 in its own
// layout; offset_in_object keeps the same convention for a part inside a larger object.
uint64_t own_offset(a_base_class* base) {
    return base != nullptr ? base_class_offset(base) : 0;
}

// Where the part of the class that the overrider belongs to starts.
uint64_t overrider_offset(a_type* class_type, a_routine* overrider,
                          const std::vector<a_chain_link>& chain, a_base_class* table_base,
                          const an_offset_map& offset_of) {
    // Finds the overrider's object from the class of its this parameter. A routine without such a
    // class, or one of the class itself, belongs to the start of the class, which is also the
    // answer when no base matches.
    a_type* owner = skip_typerefs(overrider->type)->variant.routine.extra_info->this_class;
    owner = owner != nullptr ? class_type_of(owner) : nullptr;
    if (owner == nullptr || same_type_entry(owner, class_type))
        return offset_of(nullptr);
    // The chain is tried before the full list of bases. An overrider declared by the table's class
    // or one of its primary bases works on the very object the table belongs to, so the delta
    // becomes 0. With the same base class occurring twice, the search by type below could pick the
    // other occurrence and give a needless or wrong delta.
    for (const a_chain_link& link : chain) {
        if (same_type_entry(class_type_of(link.type), owner))
            return offset_of(table_base);
    }
    for (a_base_class* b = supplement_of(class_type)->base_classes; b != nullptr; b = b->next) {
        if (same_type_entry(class_type_of(b->type), owner))
            return offset_of(b);
    }
    return offset_of(nullptr);
}

// Tells whether the class replaces anything in this table; the class's own link has no entry and
// is skipped. Used to avoid a table that would repeat the base's own when no type-information
// record has to differ.
a_boolean chain_has_overrides(a_type* class_type, a_base_class* base) {
    for (const a_chain_link& link : primary_chain(class_type, base)) {
        if (link.entry != nullptr && link.entry->overrides != nullptr)
            return TRUE;
    }
    return FALSE;
}

// Whether a base gets a table of the class: it has virtual functions, its
// table pointer is not the class's own, and no other base whose table
// extends its table shares the pointer.
a_boolean base_needs_own_table(a_type* class_type, a_base_class* base) {
    a_type* base_type = skip_typerefs(base->type);
    if (!class_has_virtual_functions(base_type))
        return FALSE;
    // Two subobjects share a table pointer exactly when the pointer field lands at the same place
    // in the class, so positions are compared and not base entries. If the place is that of the
    // class's own pointer, the class's own table serves the base as well.
    uint64_t at = base_class_offset(base) + vptr_position(base_type);
    if (class_has_virtual_functions(class_type) && at == vptr_position(class_type))
        return FALSE;
    for (a_base_class* b = supplement_of(class_type)->base_classes; b != nullptr; b = b->next) {
        if (b == base || !class_has_virtual_functions(b->type))
            continue;
        if (base_class_offset(b) + vptr_position(b->type) != at)
            continue;
        uint16_t mine = slot_count(base_type);
        uint16_t other = slot_count(b->type);
        // Among bases that share the place, the one with more slots wins, since its table extends
        // the shorter one. With a base of 2 slots and another of 3 at the same position, the one
        // with 2 gets no table and its virtual calls read the first slots of the longer one.
        if (other > mine)
            return FALSE;
        if (other == mine) {
            // The first of equals (a base and an indirect base).
            for (a_base_class* c = supplement_of(class_type)->base_classes; c != base;
                 c = c->next) {
                if (c == b)
                    return FALSE;
            }
        }
    }
    // With type-information records every base that gets this far needs a table, because element 0
    // must name this class and not the base. Without them, a base with no overrides can keep using
    // the table its own constructor set.
    return rtti_information_generated || chain_has_overrides(class_type, base);
}

// "__vtbl", and for a base's table "_" and its name (or "b" and its
// offset when another base has a class of that name).
std::string unmangled_vtbl_name(a_type* class_type, a_base_class* base) {
    std::string name = "__vtbl";
    if (base == nullptr)
        return name;
    a_type* base_type = skip_typerefs(base->type);
    const char* base_name = base_type->source_corresp.flags2 & scf2_use_alternate_name
                                ? base_type->source_corresp.alternate_name
                                : base_type->source_corresp.name;
    if (base_name == nullptr)
        return name;
    // Names are compared as text, so two different base classes with one unqualified name count as
    // repeated too. A base A that is alone gives "__vtbl_A"; one of two such bases, lying at
    // offset 16, gives "__vtbl_b16".
    a_boolean repeated = FALSE;
    for (a_base_class* b = supplement_of(class_type)->base_classes; b != nullptr; b = b->next) {
        a_type* other = skip_typerefs(b->type);
        const char* other_name = other->source_corresp.flags2 & scf2_use_alternate_name
                                     ? other->source_corresp.alternate_name
                                     : other->source_corresp.name;
        if (b != base && other_name != nullptr && std::strcmp(other_name, base_name) == 0)
            repeated = TRUE;
    }
    if (repeated) {
        char text[32];
        std::snprintf(text, sizeof text, "_b%ld", long(base_class_offset(base)));
        return name + text;
    }
    return name + "_" + base_name;
}

// Creates the variable without contents. It is allocated in the file-scope region because it
// outlives the routine whose lowering may have asked for it. The second base is given for
// construction tables: base is then the part of the class and second the base of that part.
a_variable* make_vtbl_variable(a_type* class_type, a_base_class* base,
                               a_base_class* second = nullptr) {
    a_memory_region saved = no_region;
    switch_to_file_scope_region(&saved);
    a_type* array = alloc_type(tk_array);
    array->variant.array.element_type = make_vtbl_entry_type();
    // The count is a placeholder. define_vtbl or construction_vtbl sets the real number and sizes
    // the array again; the address of the table can be used before that.
    array->variant.array.number_of_elements = 0;
    set_type_size(array);
    a_variable* table = alloc_variable(0);
    table->type = array;
    a_source_corresp* entity = &table->source_corresp;
    entity->name = lowered_text(mangled_vtbl_name(class_type, base, second));
    std::string unmangled = unmangled_vtbl_name(class_type, base);
    // Appends the name of the part's table without its leading "__vtbl", which is 6 characters
    // long. For the part B of the class and a base V of B, "__vtbl_B" and "__vtbl_V" combine to
    // "__vtbl_B_V".
    if (second != nullptr)
        unmangled += unmangled_vtbl_name(skip_typerefs(second->derived_class), second).substr(6);
    entity->alternate_name = lowered_text(unmangled);
    entity->flags2 |= scf2_use_alternate_name;
    entity->flags4 |= scf4_mangled;
    entity->position = class_type->source_corresp.position;
    give_generated_entity_symbol(entity, entity->name, table, FALSE);
    // This is the linkage of a table shared between units. define_vtbl and construction_vtbl
    // change it to internal when the table turns out to be local to this unit.
    set_entity_linkage(entity, nlk_c);
    table->flags2 |= vf2_compiler_generated;
    append_file_scope_variable(table);
    vyr_check_variable_declaration(table, FALSE);
    switch_back_to_region(saved);
    return table;
}

// Adds an empty record when the class has none. Code that only asks whether tables exist uses
// class_tables.find instead, so that asking does not leave a record behind.
a_class_tables& tables_of(a_type* class_type) {
    return class_tables[skip_typerefs(class_type)];
}

// The constant address of an entity converted to the entry's field type.
a_constant* entry_constant(a_constant* address) {
    a_type* entry = skip_typerefs(make_vtbl_entry_type());
    a_field* f = entry->variant.class_struct_union.field_list;
    // Routines and type-information records have different address types, but both are stored in
    // the same kind of element. The address is given the field's type and flagged as converted, so
    // one array type holds them all.
    address->type = f->type;
    address->flags |= cf_typed_by_conversion;
    a_constant* element = alloc_constant(ck_aggregate);
    element->type = make_vtbl_entry_type();
    element->variant.aggregate.first = element->variant.aggregate.last = address;
    address->next = nullptr;
    return element;
}

// A table's entries begin with the address of its class's type-information
// record when the records are generated.
std::vector<a_constant*> table_entries_start(a_type* record_class) {
    // This choice of the first element, the element count in define_vtbl and construction_vtbl,
    // and the slot computed in vtbl_entry_of_virtual_call must change together. With a record,
    // virtual index 1 is element 1; without one, it is element 0.
    std::vector<a_constant*> entries;
    if (rtti_information_generated) {
        a_constant* address = alloc_constant(ck_address);
        set_variable_address_constant(type_info_variable_for(record_class), address, TRUE);
        entries.push_back(entry_constant(address));
    }
    return entries;
}

a_constant* routine_entry(a_routine* routine) {
    a_constant* address = alloc_constant(ck_address);
    set_routine_address_constant(routine, address, TRUE);
    routine->flags2 |= rf2_used;
    return entry_constant(address);
}

a_routine* pure_virtual_routine() {
    a_routine* routine = declare_runtime_routine("__pure_virtual_called", &pure_virtual_called,
                                                 get_void_type(), nullptr);
    routine->flags2 |= rf2_used;
    return routine;
}

// The delta must fit the integer kind of member-pointer deltas.
void check_delta(a_type* class_type, int64_t delta) {
    // The limits are those of a signed integer of the chosen size: 2 bytes allow -32768 to 32767,
    // and 4 bytes allow -2147483648 to 2147483647. The error is reported at error_position, which
    // the caller has set to the class when tables are being defined.
    an_integer_kind kind = int_kind_for_size_and_alignment(targ_sizeof_ptr_to_data_member,
                                                           targ_alignof_ptr_to_data_member, TRUE);
    uint64_t size = 0;
    uint8_t alignment = 0;
    get_integer_size_and_alignment(kind, &size, &alignment);
    // An int64_t value always fits in 8 bytes, and the shift below would leave the signed range
    // for that size, so the function returns first.
    if (size >= 8)
        return;
    int64_t limit = int64_t(1) << (size * 8 - 1);
    if (delta >= -limit && delta < limit)
        return;
    if (class_type != nullptr)
        error_at_type(msg_overflow_of_class, &error_position, class_type);
    else
        error_at(msg_overflow, &error_position);
}

// The entries of a table, from slot 1: for each, the final overrider in
// the class, through a thunk when its object starts elsewhere.
void fill_virtual_function_table(a_type* class_type, a_base_class* base,
                                 std::vector<a_constant*>* entries,
                                 const an_offset_map& offset_of = own_offset) {
    // Appends one element per slot behind whatever entries already holds, in slot order, since the
    // position in the vector is the position in the table. The overriders come from class_type,
    // while every distance comes from offset_of; construction_vtbl relies on this split to use the
    // overriders of one class with the layout of another.
    std::vector<a_chain_link> chain = primary_chain(class_type, base);
    a_type* table_class = chain.front().type;
    uint64_t table_offset = offset_of(base);
    // All links after the first are non-virtual primary bases by construction. A virtual one there
    // would mean that the shared table pointer has no fixed place, so this is an internal error
    // and not a case to handle.
    for (size_t k = chain.size(); k-- > 1;) {
        a_base_class* entry = chain[k].entry;
        if (entry != nullptr && (entry->flags & bcf_virtual))
            internal_error("fill_virtual_function_table: bad vtbl sharing");
    }
    for (int n = 1; n <= slot_count(table_class); ++n) {
        a_routine* overrider = nullptr;
        a_base_class* return_base = nullptr;
        a_routine* overridden = nullptr;
        // Takes the declaration nearest to the table's class. It serves as the overrider when
        // nothing replaces it, and its return type is the one a thunk must deliver unless a
        // recorded override names a more exact routine below.
        for (const a_chain_link& link : chain) {
            if (overridden == nullptr)
                overridden = declared_virtual_function(link.type, n);
        }
        if (overridden == nullptr)
            internal_error("find_virtual_function: cannot find routine");
        // For the class's own table a member declared in the class is final already. For a base's
        // table the class's replacements are found through the override records of the bases
        // instead.
        if (base == nullptr)
            overrider = declared_virtual_function(class_type, n);
        for (size_t k = 0; overrider == nullptr && k < chain.size(); ++k) {
            a_base_class* entry = chain[k].entry;
            for (a_virtual_function_override* o = entry != nullptr ? entry->overrides : nullptr;
                 o != nullptr; o = o->next) {
                if (o->overridden_routine != nullptr &&
                    routine_virtual_index(o->overridden_routine) == n &&
                    o->overriding_routine != nullptr) {
                    // The override record also gives the base of the returned class that the
                    // result must be converted to, and the exact routine that was overridden. All
                    // three have to come from the same record, because make_thunk combines them.
                    overrider = o->overriding_routine;
                    return_base = o->overriding_base;
                    overridden = o->overridden_routine;
                    break;
                }
            }
        }
        if (overrider == nullptr) {
            // Not overridden in the class: the table's own class or the
            // nearest primary base that declares it.
            overrider = overridden;
        }
        // The amount to add to the table's object pointer to reach the overrider's object. For D
        // with bases A at 0 and B at 8, where D::f overrides B::f, the entry in B's table has 0 -
        // 8 = -8. Both offsets are unsigned, so they are made signed before the subtraction.
        int64_t delta = int64_t(overrider_offset(class_type, overrider, chain, base, offset_of)) -
                        int64_t(table_offset);
        check_delta(class_type, delta);
        a_routine* target = overrider;
        // A covariant result needs work only if the base does not start where the returned object
        // does. A non-virtual base at offset 0 has the same address and the overrider can stand in
        // the table directly; a virtual base counts even at 0, because its place depends on the
        // complete object.
        a_boolean adjusts_return = return_base != nullptr && (base_class_offset(return_base) != 0 ||
                                                              (return_base->flags & bcf_virtual));
        if (delta != 0 || adjusts_return)
            target = make_thunk(return_base, overrider, overridden, delta);
        // Tested on the target, after the thunk decision: make_thunk hands back a pure overrider
        // unchanged, so a pure function ends up here whatever its delta is, and its element holds
        // the runtime routine.
        if (target->flags1 & rf1_pure)
            entries->push_back(routine_entry(pure_virtual_routine()));
        else
            entries->push_back(routine_entry(target));
    }
}

// Gives the table its final size in any case and its contents only when it belongs to this unit. A
// table defined elsewhere still needs the right array type here, because its address is used by
// constructors.
void define_vtbl(a_type* class_type, a_variable* table, a_base_class* base, a_boolean local,
                 a_boolean here) {
    a_type* table_class = base != nullptr ? skip_typerefs(base->type) : class_type;
    a_type* array = table->type;
    // For a class with 3 virtual functions the array has 4 elements with type-information records
    // and 3 without. It must equal the number of constants built below. The slots counted are
    // those of the table's class, which can be fewer than the class that fills the table has.
    array->variant.array.number_of_elements =
        uint64_t(slot_count(table_class)) + (rtti_information_generated ? 1 : 0);
    set_type_size(array);
    if (!here) {
        return;
    } else if (local) {
        table->storage_kind = 1;
        set_entity_linkage(&table->source_corresp, nlk_internal);
    } else {
        table->storage_kind = 3;
    }
    set_variable_referenced_flags(table);
    a_memory_region saved = no_region;
    switch_to_file_scope_region(&saved);
    // Names the record of the class being defined, also in the table of a base: a typeid or
    // dynamic cast through the base's pointer has to see the whole object.
    std::vector<a_constant*> entries = table_entries_start(class_type);
    fill_virtual_function_table(class_type, base, &entries);
    a_constant* aggregate = linked_aggregate(array, entries);
    table->init_kind = 1;
    table->initializer.constant = aggregate;
    switch_back_to_region(saved);
}

a_variable* parameter_variable(a_type* type) {
    return make_hidden_parameter_variable(type);
}

// Whether a converted result can come through a wrapper that calls the
// target on entry and passes the arguments on where they came: they all
// travel in accumulators (scalars of 1, 2 or 4 bytes in at most four words,
// no variable part), and the result arrives where the first one does.
a_boolean forwards_through_wrapper(a_type* routine_type, a_type* result) {
    a_routine_type_supplement* info = skip_typerefs(routine_type)->variant.routine.extra_info;
    if (info == nullptr || (info->flags3 & rtf3_has_ellipsis) || info->param_type_list == nullptr)
        return FALSE;
    // The result takes the place of the first parameter, so the two must have the same size. A
    // routine without parameters was refused above for the same reason: there is no first place to
    // compare with.
    if (skip_typerefs(info->param_type_list->type)->size != skip_typerefs(result)->size)
        return FALSE;
    unsigned words = 0;
    for (a_param_type* p = info->param_type_list; p != nullptr; p = p->next) {
        a_type* type = skip_typerefs(p->type);
        bool scalar = type->kind == tk_integer || type->kind == tk_float ||
                      type->kind == tk_pointer || is_enum_type(type);
        if (!scalar || (type->size != 1 && type->size != 2 && type->size != 4))
            return FALSE;
        // A 4-byte scalar counts as two words and a 1-byte or 2-byte one as a whole word. Two
        // 4-byte pointers make 4 words and still pass; a further char makes 5 and the function
        // answers FALSE.
        words += type->size == 4 ? 2 : 1;
    }
    return words <= 4;
}

// The body of a thunk: this moved by the delta, then the forwarding call
// of the target with the thunk's parameters, its value returned.
void build_this_adjusting_routine_body(a_routine* thunk) {
    // The thunk must be in the thunks map before this is called, since at() throws for an unknown
    // key. make_thunk records it first for that reason.
    const a_thunk_record& record = thunks.at(thunk);
    // Generated statements carry no source position, so the current one is cleared while they are
    // built and put back at the end for the lowering that asked for the thunk.
    a_source_range saved_position = lowering_position;
    lowering_position = null_source_range;
    a_memory_region region = no_region;
    a_scope* scope = make_generated_routine_scope(thunk, TRUE, &region);
    a_generated_routine_context saved;
    begin_generated_routine_lowering(region, &saved, scope);
    a_type* lowered = lower_routine_type(thunk->type);
    a_variable* first = nullptr;
    a_variable** tail = &first;
    a_variable* self = nullptr;
    // The result pointer of a class result is added when the body is
    // lowered, as for any routine.
    a_param_type* result_param = routine_returns_class_through_pointer(thunk->type)
                                     ? result_pointer_param(lowered)
                                     : nullptr;
    for (a_param_type* p = skip_typerefs(lowered)->variant.routine.extra_info->param_type_list;
         p != nullptr; p = p->next) {
        if (p == result_param)
            continue;
        a_type* type = p->type;
        // The body assigns to its this parameter when there is a delta, so a const on the pointer
        // itself is dropped from the variable's type. The other parameters keep their types.
        if (p->flags & pf_this_parameter)
            type = unqualified_type(type);
        a_variable* variable = parameter_variable(type);
        if (p->flags & pf_this_parameter) {
            self = variable;
            variable->vendor_flags_b |= vvfb_object_parameter;
        }
        *tail = variable;
        tail = &variable->next;
    }
    scope->function.parameters = first;
    scope->function.variable_1 = self;
    // The return statement is fetched while it is still the first of the block. The statements
    // added below go in at the block's start, ahead of it, and its expression is filled in last.
    a_statement* ret = scope->assoc_statement->variant.block.statements;
    an_insert_location location;
    set_block_start_insert_location(scope->assoc_statement, &location);
    if (self != nullptr && record.this_delta != 0) {
        // The delta counts bytes, so this is cast to a char pointer for the addition and back
        // again for the assignment. The whole step is left out for a thunk that only converts the
        // result.
        an_expr_node* bytes =
            make_cast_node(make_variable_node(self), make_pointer_type(get_integer_type(ik_char)));
        bytes->next =
            make_integer_constant_node(record.this_delta, an_integer_kind(targ_ptrdiff_t_int_kind));
        an_expr_node* moved = make_operator_node(eok_pointer_add, bytes->type, bytes);
        insert_positioned_expr_statement(
            make_assignment_to_variable(self, make_cast_node(moved, self->type)), &location);
    }
    a_type* result = unqualified_return_type(lowered);
    a_type* target_result = unqualified_return_type(lower_routine_type(record.target->type));
    // The short form of the call: it names the target and lists no arguments. It is replaced
    // further down by an ordinary call when the result has to be converted and a wrapper cannot
    // carry the parameters.
    an_expr_node* forward = alloc_expr_node(enk_lowered_value);
    forward->type = target_result;
    forward->variant.routine = record.target;
    forward->range = null_source_range;
    an_expr_node* value = forward;
    if (record.return_base != nullptr && !is_void_type(result) &&
        !identical_types(target_result, result)) {
        // A covariant result: the overrider's object converted to the base
        // the overridden function returns (a null pointer stays null).
        a_type* pointer = skip_typerefs(target_result);
        a_boolean reference = is_reference_type(pointer);
        // The result is converted before it is returned. It is forwarded
        // to when a wrapper can carry it; otherwise the target gets an
        // ordinary call with the thunk's parameters (this moved to the
        // target's class).
        if (!forwards_through_wrapper(lowered, target_result)) {
            an_expr_node* arguments = nullptr;
            an_expr_node** next = &arguments;
            // The target's own parameter types are walked alongside the thunk's variables, and an
            // argument is cast only where the two differ. If the target's list ends first, the
            // remaining arguments are passed as they are.
            a_param_type* target_param = skip_typerefs(lower_routine_type(record.target->type))
                                             ->variant.routine.extra_info->param_type_list;
            for (a_variable* v = first; v != nullptr; v = v->next) {
                an_expr_node* argument = make_variable_node(v);
                if (target_param != nullptr && !identical_types(argument->type, target_param->type))
                    argument = make_cast_node(argument, target_param->type);
                *next = argument;
                next = &argument->next;
                if (target_param != nullptr)
                    target_param = target_param->next;
            }
            forward = make_routine_call(record.target, arguments, FALSE, nullptr);
        }
        // The result is needed twice, for the null test and for the conversion, so it is kept in a
        // temporary and the target is called once.
        a_variable* object = make_temp_in_scope(target_result, scope, FALSE);
        an_expr_node* saved_result = make_assignment_to_variable(object, forward);
        an_expr_node* converted =
            make_base_class_lvalue(make_variable_node(object), record.return_base, FALSE);
        if (!identical_types(converted->type, result))
            converted = make_cast_node(converted, result);
        // A reference always denotes an object, so it is converted without a test. For a pointer
        // the test keeps null as null; adding a base offset of 8, say, would otherwise turn it
        // into the address 8.
        if (!reference) {
            an_expr_node* test = make_variable_node(object);
            a_constant zero;
            make_zero_constant_of_type(target_result, &zero);
            test->next = make_constant_node(&zero);
            an_expr_node* condition = make_operator_node(which_binary_operator("!=", pointer),
                                                         get_integer_type(ik_int), test);
            a_constant null;
            make_zero_constant_of_type(result, &null);
            condition->next = converted;
            converted->next = make_constant_node(&null);
            converted = make_operator_node(eok_conditional, result, condition);
        }
        // The whole value reads (object = target(...), object != 0 ? converted : 0), or without
        // the condition for a reference. The comma makes sure that the temporary is set before it
        // is read.
        value = make_comma_node(saved_result, converted);
        value->type = result;
    }
    // A void thunk calls the target in a statement of its own, after the move of this, and its
    // return statement stays without an expression.
    if (is_void_type(result))
        insert_positioned_expr_statement(value, &location);
    else
        ret->expr = value;
    end_generated_routine_lowering(scope, &saved, region);
    thunk->flags2 |= rf2_needed | rf2_used;
    lowering_position = saved_position;
}

// Construction tables. While the constructor or destructor of a class X
// runs as the part of a larger object, the tables of X's bases that lie in
// or under its virtual bases must hold X's overriders with the distances of
// the larger object's layout. X's list of such tables is: one record per
// base of X whose table pointer X sets and whose place depends on the
// complete object (a virtual base or a part of one), then, for each direct
// non-virtual base with a list of its own, that list. The complete object
// makes its "__vtbltbl" from the list, a further one for each virtual base
// with a list, and passes each part the start of its records through the
// part's transfer slot.
struct a_construction_shape {
    // Distinguishes a shape that was worked out and is empty from one never asked for; both have
    // size 0.
    a_boolean computed = FALSE;
    std::vector<a_base_class*> records;
    // Each direct non-virtual base with a list, and the position of its first record in this
    // class's list, counted from 1. With 2 records here and a nested list of 3, the pair holds 3
    // and size becomes 5.
    std::vector<std::pair<a_base_class*, int>> nested;
    int size = 0;
};
std::unordered_map<const a_type*, a_construction_shape> construction_shapes;

// True for a virtual base and for any base reached through one. Such a part lies at different
// distances in different complete objects, so a table built for the class alone would hold the
// wrong deltas for it.
a_boolean depends_on_complete_object(a_base_class* base) {
    if (base->flags & bcf_virtual)
        return TRUE;
    for (a_base_class* step : base_path_steps(base)) {
        if (step->flags & bcf_virtual)
            return TRUE;
    }
    return FALSE;
}

const a_construction_shape& construction_shape(a_type* class_type) {
    class_type = class_type_of(class_type);
    // The reference is kept across the recursive calls below, which add shapes of other classes to
    // the same map. That works because an unordered_map does not move its elements when it grows;
    // a container that does would need the shape looked up again.
    a_construction_shape& shape = construction_shapes[class_type];
    if (shape.computed)
        return shape;
    shape.computed = TRUE;
    a_class_type_supplement* extra = supplement_of(class_type);
    if (extra == nullptr || virtual_base_count(class_type) == 0)
        return shape;
    // The records are read from the class's list of base tables, so the class must be lowered and
    // its table variables made before the loop. The order of that list becomes the numbering of
    // the construction tables.
    prelower_class_type(class_type);
    create_class_vtables(class_type);
    for (const auto& [entry, table] : tables_of(class_type).bases) {
        // Bases without storage of their own are left out here just as
        // insert_vtbl_pointer_settings skips them.
        if (!(entry->flags & bcf_no_storage) && depends_on_complete_object(entry))
            shape.records.push_back(entry);
    }
    int size = int(shape.records.size());
    for (a_base_class* b = extra->base_classes; b != nullptr; b = b->next) {
        if (!(b->flags & bcf_direct) || (b->flags & bcf_virtual))
            continue;
        int nested = construction_shape(b->type).size;
        if (nested == 0)
            continue;
        // The base's records follow everything listed so far, hence size + 1.
        // append_construction_vtbls has to produce the tables in exactly this order, since only
        // these positions connect a part with its tables.
        shape.nested.emplace_back(b, size + 1);
        size += nested;
    }
    shape.size = size;
    return shape;
}

// Where a base of the class X lies in an object of the class M whose part
// X starts at x_offset: the virtual bases of X are M's.
uint64_t offset_in_object(a_type* m, uint64_t x_offset, a_base_class* base) {
    if (base == nullptr)
        return x_offset;
    if (base->flags & bcf_virtual)
        return base_class_offset(find_virtual_base_class_of(m, base->type));
    // Follows the path from X to the base. A non-virtual step adds its offset; a virtual step
    // starts over at the place M gives that virtual base, and what was summed before no longer
    // matters. With x_offset 16, a step of 8 gives 24, while a virtual base that M has at 40
    // followed by a step of 4 gives 44.
    uint64_t offset = x_offset;
    for (a_base_class* step : base_path_steps(base)) {
        if (step->flags & bcf_virtual)
            offset = base_class_offset(find_virtual_base_class_of(m, step->type));
        else
            offset += base_class_offset(step);
    }
    return offset;
}

// The table of the base of X for X's part at x_offset of an M object.
std::map<std::tuple<const a_type*, const a_type*, uint64_t, const a_base_class*>, a_variable*>
    construction_vtbls;

a_variable* construction_vtbl(a_type* m, a_type* x, uint64_t x_offset, a_base_class* base) {
    // One table serves each combination of complete class, part, place of the part and base. The
    // place belongs to the key because M can contain X twice, with different distances to the
    // shared virtual bases.
    auto key = std::make_tuple(m, x, x_offset, base);
    auto it = construction_vtbls.find(key);
    if (it != construction_vtbls.end())
        return it->second;
    // M's entry for the part, for the table's name.
    a_base_class* part = nullptr;
    for (a_base_class* b = supplement_of(m)->base_classes; b != nullptr && part == nullptr;
         b = b->next) {
        // Type and place must both match, so that of two equal bases the one at x_offset gives the
        // table its name. If none matches, part stays null and the name is formed from M alone.
        if (same_type_entry(class_type_of(b->type), x) && offset_in_object(m, 0, b) == x_offset)
            part = b;
    }
    a_variable* table = make_vtbl_variable(m, part, base);
    construction_vtbls[key] = table;
    a_type* array = table->type;
    array->variant.array.number_of_elements =
        uint64_t(slot_count(base->type)) + (rtti_information_generated ? 1 : 0);
    set_type_size(array);
    table->storage_kind = 1;
    set_entity_linkage(&table->source_corresp, nlk_internal);
    set_variable_referenced_flags(table);
    a_memory_region saved = no_region;
    switch_to_file_scope_region(&saved);
    // While X's part is built or destroyed it is the complete object that
    // dynamic casts and typeid see: the table names X's record, not M's.
    std::vector<a_constant*> entries = table_entries_start(class_type_of(x));
    // X supplies the overriders, and the map supplies the distances as M lays them out. While X's
    // constructor runs, virtual calls must reach X's functions and not those of M, whose members
    // are not built yet.
    fill_virtual_function_table(x, base, &entries, [m, x_offset](a_base_class* b) {
        return offset_in_object(m, x_offset, b);
    });
    table->init_kind = 1;
    table->initializer.constant = linked_aggregate(array, entries);
    switch_back_to_region(saved);
    return table;
}

// The tables of X's list for its part at x_offset of an M object.
void append_construction_vtbls(a_type* m, a_type* x, uint64_t x_offset,
                               std::vector<a_variable*>* tables) {
    // Emits the records first and then the nested lists, the order in which construction_shape
    // counted them. A change to either function needs the same change in the other.
    const a_construction_shape& shape = construction_shape(x);
    std::vector<a_base_class*> records = shape.records;
    std::vector<std::pair<a_base_class*, int>> nested = shape.nested;
    for (a_base_class* b : records) {
        // When the part is the complete object itself, the class's ordinary base tables already
        // have the right overriders and distances, so no separate tables are made.
        tables->push_back(same_type_entry(x, m) ? base_vtbl_variable(m, b)
                                                : construction_vtbl(m, x, x_offset, b));
    }
    // These bases are direct and non-virtual, so their place in M is the part's offset plus their
    // own. The recursion fills as many elements as the nested list's size says.
    for (const auto& [b, first] : nested)
        append_construction_vtbls(m, class_type_of(b->type), x_offset + base_class_offset(b),
                                  tables);
}

a_type* construction_table_element_type() {
    return make_qualified_type(vtbl_entry_pointer_type(), tq_const);
}

// Keyed by the class and one of its virtual bases, or null for the class's own list. A null
// variable is stored as well when the part has no list, so the question is settled once.
std::map<std::pair<const a_type*, const a_base_class*>, a_variable*> construction_tables;

an_expr_node* transfer_slot_value(an_expr_node* slot) {
    an_expr_node* value = dereference_address_node(slot);
    return make_cast_node(value, construction_table_pointer_type());
}

} // namespace

a_type* construction_table_pointer_type() {
    return make_pointer_type(construction_table_element_type());
}

a_boolean class_has_construction_tables(a_type* class_type) {
    // Asking this works out the shape, and for a class with virtual bases that also lowers the
    // class and creates its table variables.
    return construction_shape(class_type).size != 0;
}

// Counts from 1, so that 0 can say that the base takes its ordinary table. The base must be the
// class's own entry, since entries are compared by identity.
int construction_table_index(a_type* class_type, a_base_class* base) {
    const a_construction_shape& shape = construction_shape(class_type);
    for (size_t k = 0; k < shape.records.size(); ++k) {
        if (shape.records[k] == base)
            return int(k) + 1;
    }
    return 0;
}

// The position from which a direct non-virtual base finds its own records, again counted from 1,
// with 0 for a base that has no list. construction_table_entry turns it into a pointer.
int construction_table_first(a_type* class_type, a_base_class* base) {
    for (const auto& [b, first] : construction_shape(class_type).nested) {
        if (b == base)
            return first;
    }
    return 0;
}

a_variable* construction_table_of(a_type* class_type, a_base_class* vbase) {
    class_type = class_type_of(class_type);
    auto key = std::make_pair(class_type, vbase);
    auto it = construction_tables.find(key);
    if (it != construction_tables.end())
        return it->second;
    a_type* part = vbase != nullptr ? class_type_of(vbase->type) : class_type;
    if (!class_has_construction_tables(part))
        return construction_tables[key] = nullptr;
    std::vector<a_variable*> tables;
    // For a virtual base the tables are computed for its place in this class, and for null at
    // offset 0. The lists of virtual bases are separate variables because a class's own list
    // leaves them out.
    append_construction_vtbls(class_type, part, vbase != nullptr ? base_class_offset(vbase) : 0,
                              &tables);
    a_memory_region saved = no_region;
    switch_to_file_scope_region(&saved);
    a_type* element = construction_table_element_type();
    a_type* array = alloc_type(tk_array);
    array->variant.array.element_type = element;
    array->variant.array.number_of_elements = tables.size();
    set_type_size(array);
    std::vector<a_constant*> addresses;
    for (a_variable* table : tables) {
        a_constant* address = alloc_constant(ck_address);
        set_variable_address_constant(table, address, TRUE);
        address->type = element;
        address->flags |= cf_typed_by_conversion;
        addresses.push_back(address);
    }
    a_variable* variable = alloc_variable(0);
    variable->type = make_qualified_type(array, tq_const);
    a_source_corresp* entity = &variable->source_corresp;
    entity->name = lowered_text("__vtbltbl");
    entity->position = class_type->source_corresp.position;
    give_generated_entity_symbol(entity, entity->name, variable, FALSE);
    set_entity_linkage(entity, nlk_internal);
    variable->storage_kind = 1;
    variable->flags2 |= vf2_compiler_generated;
    variable->init_kind = 1;
    variable->initializer.constant = linked_aggregate(array, addresses);
    append_file_scope_variable(variable);
    vyr_check_variable_declaration(variable, FALSE);
    set_variable_referenced_flags(variable);
    switch_back_to_region(saved);
    construction_tables[key] = variable;
    return variable;
}

// Chooses a pointer inside the part that can be found without knowing the complete object: the
// part's own table pointer, then that of a base at a fixed place, then the pointer to a virtual
// base. The writer and the reader of the slot both call this function, so they agree on the place;
// changing the order of preference changes both sides at once.
an_expr_node* make_construction_vtbl_transfer_pointer_lvalue(an_expr_node* pointer) {
    a_type* pointer_type = skip_typerefs(pointer->type);
    a_type* class_type = class_type_of(type_pointed_to(pointer_type));
    if (class_has_virtual_functions(class_type))
        return make_vptr_field_lvalue(pointer);
    a_class_type_supplement* extra = supplement_of(class_type);
    for (a_base_class* b = extra != nullptr ? extra->base_classes : nullptr; b != nullptr;
         b = b->next) {
        if (!depends_on_complete_object(b) && class_has_virtual_functions(b->type))
            return make_vptr_field_lvalue(make_base_class_lvalue(pointer, b, FALSE));
    }
    for (a_base_class* b = extra != nullptr ? extra->base_classes : nullptr; b != nullptr;
         b = b->next) {
        if (b->flags & bcf_virtual)
            return make_vbptr_field_lvalue(pointer, b);
    }
    assertion_failed(__FILE__, __LINE__, "make_construction_vtbl_transfer_pointer_lvalue",
                     "did not find usable pointer");
}

void insert_construction_table_transfer(an_expr_node* part_pointer, an_expr_node* table,
                                        an_insert_location* location) {
    // The slot is declared as a table pointer or a virtual base pointer, so the address is cast to
    // the type found there. The part's constructor or destructor casts it back, and it has to read
    // the slot before storing its real pointers over it.
    an_expr_node* slot = make_construction_vtbl_transfer_pointer_lvalue(part_pointer);
    slot->next = nullptr;
    a_type* slot_type = type_pointed_to(skip_typerefs(slot->type));
    an_expr_node* value = make_cast_node(table, slot_type);
    insert_positioned_expr_statement(make_assignment_through(slot, value), location);
}

// Turns a position counted from 1 into an address: position 3 is the table pointer plus 2.
// Positions 0 and 1 both give the pointer itself.
an_expr_node* construction_table_entry(a_variable* table_pointer, int first) {
    an_expr_node* start = make_variable_node(table_pointer);
    if (first <= 1)
        return start;
    start->next = make_integer_constant_node(first - 1, ik_int);
    return make_operator_node(eok_pointer_add, start->type, start);
}

an_expr_node* construction_table_start(a_variable* table) {
    a_constant address;
    set_variable_address_constant(table, &address, TRUE);
    return make_cast_node(make_constant_node(&address), construction_table_pointer_type());
}

// One branch uses the class's own list, for an object that is complete, and the other takes the
// address the surrounding object left in the transfer slot. The class must have construction
// tables, because construction_table_of returns null for one without.
void insert_construction_table_choice(a_variable* table_pointer, a_type* class_type,
                                      a_variable* this_param, an_insert_location* in_then,
                                      an_insert_location* in_else) {
    insert_positioned_expr_statement(
        make_assignment_to_variable(
            table_pointer, construction_table_start(construction_table_of(class_type, nullptr))),
        in_then);
    an_expr_node* slot =
        make_construction_vtbl_transfer_pointer_lvalue(make_variable_node(this_param));
    slot->next = nullptr;
    insert_positioned_expr_statement(
        make_assignment_to_variable(table_pointer, transfer_slot_value(slot)), in_else);
}

// The element is a structure with one pointer to a void routine as its field, const-qualified.
// Callers that need the field remove the qualifier with skip_typerefs first. The two pointer types
// are made in the same step, so the accessors below only need to call this function and return
// their cell.
a_type* make_vtbl_entry_type() {
    if (entry_type != nullptr)
        return entry_type;
    a_memory_region saved = no_region;
    switch_to_file_scope_region(&saved);
    a_type* routine = make_generated_routine_type(get_void_type(), nullptr, nullptr, nlk_c);
    a_type* entry = alloc_type(tk_struct);
    entry->source_corresp.name = lowered_text("__vtbl_entry");
    a_field* f = alloc_field();
    f->source_corresp.name = lowered_text("f");
    f->type = make_pointer_type(routine);
    entry->variant.class_struct_union.field_list = f;
    entry->flags &= uint8_t(~tf_incomplete);
    layout_class_type(entry);
    add_to_types_list(entry, 0);
    entry_type = make_qualified_type(entry, tq_const);
    entry_pointer_type = make_pointer_type(entry_type);
    entry_pointer_pointer_type = make_pointer_type(entry_pointer_type);
    switch_back_to_region(saved);
    return entry_type;
}

a_type* vtbl_entry_pointer_type() {
    make_vtbl_entry_type();
    return entry_pointer_type;
}

a_type* vtbl_entry_pointer_pointer_type() {
    make_vtbl_entry_type();
    return entry_pointer_pointer_type;
}

// Besides the flag, the supplement must exist. A TRUE answer therefore also means that the class's
// list of bases can be read.
a_boolean class_has_virtual_functions(a_type* class_type) {
    a_type* type = class_type_of(class_type);
    return is_class_kind_type(type) &&
           (type->variant.class_struct_union.class_flags1 & ctf1_polymorphic) != 0 &&
           type->variant.class_struct_union.extra_info != nullptr;
}

// Can be called repeatedly: a table that exists is kept, because code may already refer to its
// address. It makes variables only, and their initializers wait for
// define_class_virtual_function_tables.
void create_class_vtables(a_type* class_type) {
    class_type = skip_typerefs(class_type);
    a_class_type_supplement* extra = supplement_of(class_type);
    if (extra == nullptr)
        return;
    a_class_tables& tables = tables_of(class_type);
    if (class_has_virtual_functions(class_type) && tables.own == nullptr)
        tables.own = make_vtbl_variable(class_type, nullptr);
    for (a_base_class* b = extra->base_classes; b != nullptr; b = b->next) {
        if (!base_needs_own_table(class_type, b))
            continue;
        a_boolean made = FALSE;
        for (const auto& [entry, table] : tables.bases)
            made = made || entry == b;
        if (!made)
            tables.bases.emplace_back(b, make_vtbl_variable(class_type, b));
    }
}

// A pure lookup, like the one for bases below: null means that the tables have not been created
// yet or that the class has none of this kind.
a_variable* class_vtbl_variable(a_type* class_type) {
    auto it = class_tables.find(skip_typerefs(class_type));
    return it != class_tables.end() ? it->second.own : nullptr;
}

a_variable* base_vtbl_variable(a_type* class_type, a_base_class* base) {
    auto it = class_tables.find(skip_typerefs(class_type));
    if (it == class_tables.end())
        return nullptr;
    for (const auto& [entry, table] : it->second.bases) {
        if (entry == base)
            return table;
    }
    return nullptr;
}

// Takes the first virtual function in member order that is neither pure nor inline. The unit that
// defines this function defines the tables, so each unit must arrive at the same one; null leaves
// the decision to each unit that uses the tables.
a_routine* key_function(a_type* class_type) {
    a_class_type_supplement* extra = supplement_of(class_type);
    if (extra == nullptr || extra->assoc_scope == nullptr)
        return nullptr;
    for (a_routine* r = extra->assoc_scope->routines; r != nullptr; r = r->next) {
        // An instance of a template is inline as its template makes it.
        if ((r->flags1 & rf1_virtual) && !(r->flags1 & rf1_pure) && !routine_instance_is_inline(r))
            return r;
    }
    return nullptr;
}

a_boolean virtual_function_table_should_be_defined_here(a_type* class_type, a_boolean* local,
                                                        a_routine** key) {
    // The cases are tried in order: a class inside a routine is always defined here and is local;
    // a class with a key function is defined where that function is; any other class gets a local
    // table if this unit refers to it. In the last case *local is TRUE even when the answer is
    // FALSE, so read the result first.
    a_class_type_supplement* extra = supplement_of(class_type);
    if (extra == nullptr)
        internal_error("virtual_function_table_should_be_defined_here: ctsp == NULL");
    *local = FALSE;
    *key = nullptr;
    if (extra->assoc_scope == nullptr)
        return FALSE;
    if (skip_typerefs(class_type)->source_corresp.flags1 & scf1_local) {
        // A class of a routine's body: only this unit has it.
        *local = TRUE;
        return TRUE;
    }
    *key = key_function(class_type);
    if (*key != nullptr)
        return routine_is_defined(*key);
    // A local table, in each unit that uses it: a constructor there set a
    // table pointer to it.
    *local = TRUE;
    auto it = class_tables.find(skip_typerefs(class_type));
    if (it == class_tables.end())
        return FALSE;
    // The reference is checked on one table that stands for all of them: the class's own, or the
    // first base table if the class has none.
    a_variable* table = it->second.own;
    if (table == nullptr && !it->second.bases.empty())
        table = it->second.bases.front().second;
    return table != nullptr && (table->flags & vf_referenced) != 0;
}

a_routine* find_virtual_function(a_routine* start, a_type* class_type, int index) {
    a_class_type_supplement* extra = supplement_of(class_type);
    a_routine* first =
        extra != nullptr && extra->assoc_scope != nullptr ? extra->assoc_scope->routines : nullptr;
    // The start is only a hint, which lets a caller walking the slots in order continue from the
    // last hit. If the rest of the list has no match, the second pass begins at the first member,
    // so a routine ahead of the hint is found too. There is no null result: a missing index is an
    // internal error.
    a_routine* from = start != nullptr ? start : first;
    for (int pass = 0; pass < 2; ++pass) {
        for (a_routine* r = from; r != nullptr; r = r->next) {
            if ((r->flags1 & rf1_virtual) && routine_virtual_index(r) == index)
                return r;
        }
        from = first;
    }
    internal_error("find_virtual_function: cannot find routine");
}

a_boolean lower_class_at_scope_end(a_type* class_type) {
    if (!il_lowering_enabled())
        return FALSE;
    // The earlier value is saved and not just cleared, because this can run while another lowering
    // is under way.
    a_boolean saved_in_progress = lowering_in_progress;
    lowering_in_progress = TRUE;
    prelower_class_type(class_type);
    lowering_in_progress = saved_in_progress;
    if (class_vtbl_variable(class_type) == nullptr)
        assertion_failed(__FILE__, __LINE__, "lower_class_at_scope_end:", "no vtbl variable");
    a_boolean local = FALSE;
    a_routine* key = nullptr;
    // Reports whether the tables belong in this unit but does not fill them; the caller decides
    // what to do with the answer.
    return virtual_function_table_should_be_defined_here(class_type, &local, &key);
}

void define_class_virtual_function_tables(a_type* class_type) {
    class_type = skip_typerefs(class_type);
    a_boolean saved_in_progress = lowering_in_progress;
    lowering_in_progress = TRUE;
    prelower_class_type(class_type);
    lowering_in_progress = saved_in_progress;
    // The lookup follows the lowering of the class and does not add a record, so a class that came
    // out without tables ends here.
    auto it = class_tables.find(class_type);
    if (it == class_tables.end() || it->second.defined)
        return;
    a_class_tables& tables = it->second;
    tables.defined = TRUE;
    a_boolean local = FALSE;
    a_routine* key = nullptr;
    a_boolean here = virtual_function_table_should_be_defined_here(class_type, &local, &key);
    a_source_position saved_position = error_position;
    // Errors about a delta that does not fit are reported at the class, since no statement being
    // compiled corresponds to a table.
    error_position = class_type->source_corresp.position;
    if (tables.own != nullptr && tables.own->init_kind == 0)
        define_vtbl(class_type, tables.own, nullptr, local, here);
    for (const auto& [entry, table] : tables.bases) {
        if (table->init_kind == 0)
            define_vtbl(class_type, table, entry, local, here);
    }
    // The type-information record is made in the unit that defines the tables, under the same
    // decision, so the two stay together.
    if (rtti_information_generated && here)
        make_class_type_info(class_type);
    error_position = saved_position;
}

void define_virtual_function_tables_in_scope(a_scope* scope) {
    std::vector<a_type*> lists{scope->types};
    // The classes of a routine's blocks.
    if (scope->kind != sck_file) {
        // Walks the nested blocks with an explicit stack: each popped entry is a sibling list, and
        // the children of its members are pushed in turn. A null list simply ends the inner loop.
        // The file scope skips this and uses its own type list.
        std::vector<a_scope*> scopes{scope->nested_scopes};
        while (!scopes.empty()) {
            a_scope* child = scopes.back();
            scopes.pop_back();
            for (; child != nullptr; child = child->next) {
                if (child->types != nullptr)
                    lists.push_back(child->types);
                if (child->nested_scopes != nullptr)
                    scopes.push_back(child->nested_scopes);
            }
        }
    }
    while (!lists.empty()) {
        a_type* first = lists.back();
        lists.pop_back();
        for (a_type* entry = first; entry != nullptr; entry = entry->next) {
            // A namespace's class stands in the file scope's list as a
            // placeholder until the namespace's members are promoted.
            a_type* type = entry;
            if (type->kind == tk_typeref && type->byte_1 == placeholder_namespace_type)
                type = type->variant.typeref.type;
            // An incomplete class has no layout and a template-dependent one has no final members,
            // so neither can have a table.
            if (!is_class_kind_type(type) || (type->flags & tf_incomplete) ||
                (type->variant.class_struct_union.class_flags2 & ctf2_template_dependent))
                continue;
            a_class_type_supplement* extra = type->variant.class_struct_union.extra_info;
            if (extra == nullptr)
                continue;
            if (class_has_virtual_functions(type))
                define_class_virtual_function_tables(type);
            // Classes declared inside a class are queued even if the outer class has no virtual
            // functions itself.
            if (extra->assoc_scope != nullptr && extra->assoc_scope->types != nullptr)
                lists.push_back(extra->assoc_scope->types);
        }
    }
}

a_routine* make_thunk(a_base_class* return_base, a_routine* overrider, a_routine* overridden,
                      int64_t delta) {
    // A pure function has no body to forward to. It is returned unchanged, and the table filler
    // then recognizes it by its flag.
    if (overrider->flags1 & rf1_pure)
        return overrider;
    int64_t return_offset = 0;
    uint16_t return_index = 0;
    if (return_base != nullptr) {
        // The first step of the path tells whether the returned base lies under a virtual base. If
        // so, the offset is counted from that virtual base: a return base at 24 under a virtual
        // one at 16 gives 8 with index 1. A virtual return base gives 0 with index 1, and a plain
        // one its full offset with index 0.
        a_base_class* first_step =
            return_base->paths != nullptr && return_base->paths->path != nullptr
                ? return_base->paths->path->base_class
                : return_base;
        if (return_base->flags & bcf_virtual) {
            return_offset = 0;
            return_index = 1;
        } else if (first_step->flags & bcf_virtual) {
            return_offset =
                int64_t(base_class_offset(return_base)) - int64_t(base_class_offset(first_step));
            return_index = 1;
        } else {
            return_offset = int64_t(base_class_offset(return_base));
        }
    }
    // The thunks of a routine stand directly behind it in the routine list, so the search stops at
    // the first routine that is not a thunk. Anything inserted between them would hide the later
    // ones and lead to duplicates.
    for (a_routine* r = overrider->next; r != nullptr; r = r->next) {
        auto it = thunks.find(r);
        if (it == thunks.end())
            break;
        const a_thunk_record& t = it->second;
        if (t.target == overrider && t.this_delta == delta && t.table_adjustment == 0 &&
            t.return_offset == return_offset && t.return_vbase_index == return_index)
            return r;
    }
    a_memory_region saved = no_region;
    switch_to_file_scope_region(&saved);
    // A thunk is made only where a table that names it is defined, and
    // the units that define the target need not be that one: each such
    // unit has its own, with internal linkage.
    a_routine* thunk = alloc_routine();
    thunk->storage_kind = 1;
    a_type* type = make_routine_type_copy(skip_typerefs(overrider->type), FALSE);
    a_routine_type_supplement* info = skip_typerefs(type)->variant.routine.extra_info;
    // Callers reach the thunk through the overridden function's slot and expect its return type,
    // while the parameters are those of the overrider.
    skip_typerefs(type)->variant.routine.return_type =
        skip_typerefs(overridden->type)->variant.routine.return_type;
    info->assoc_routine = thunk;
    // Clears the two linkage bits of the copied type and sets them to internal, to match the
    // linkage given to the thunk itself; the other bits keep the overrider's values.
    info->linkage_flags = uint8_t((info->linkage_flags & ~0x06) | (unsigned(nlk_internal) << 1));
    thunk->type = type;
    thunk->flags2 |= rf2_used;
    a_source_corresp* entity = &thunk->source_corresp;
    set_entity_linkage(entity, nlk_internal);
    entity->position = overrider->source_corresp.position;
    const char* target_name = overrider->source_corresp.flags2 & scf2_use_alternate_name
                                  ? overrider->source_corresp.alternate_name
                                  : overrider->source_corresp.name;
    a_type* overridden_class =
        skip_typerefs(overridden->type)->variant.routine.extra_info->this_class;
    const char* class_name =
        overridden_class != nullptr
            ? (overridden_class->source_corresp.flags2 & scf2_use_alternate_name
                   ? overridden_class->source_corresp.alternate_name
                   : overridden_class->source_corresp.name)
            : nullptr;
    char delta_text[32];
    std::snprintf(delta_text, sizeof delta_text, "/%" PRId64 "/", delta);
    // For an overrider f, an overridden function of class B and a delta of -8 the readable name is
    // "f for B/-8/". A missing name counts as empty text.
    std::string unmangled = std::string(target_name != nullptr ? target_name : "") + " for " +
                            (class_name != nullptr ? class_name : "") + delta_text;
    entity->name = lowered_text(vfe_routine_name(overridden_class, overrider));
    give_generated_entity_symbol(entity, entity->name, thunk, TRUE);
    entity->alternate_name = lowered_text(unmangled);
    entity->flags2 |= scf2_use_alternate_name;
    entity->flags4 |= scf4_mangled;
    if (overrider->source_corresp.flags2 & scf2_class_member) {
        entity->flags2 |= scf2_class_member;
        entity->parent = overrider->source_corresp.parent;
    }
    routine_forwarding_target(thunk) = overrider;
    if (overrider->flags7 & rf7_covariant_return)
        overrider->flags7 |= rf7_covariant_thunks_made;
    // Must come before the body is built, which reads the record back by the thunk's address.
    thunks[thunk] =
        a_thunk_record{overrider, overridden, delta, 0, return_offset, return_index, return_base};
    // Right behind its target (and its other thunks).
    thunk->next = overrider->next;
    overrider->next = thunk;
    a_scope_list_tails* tails = curr_file_scope_tails();
    // If the overrider was the last routine of the file scope, the thunk is now. Without this
    // update the next routine appended there would overwrite the link and drop the thunk from the
    // list.
    if (tails != nullptr && tails->routines == overrider)
        tails->routines = thunk;
    switch_back_to_region(saved);
    vyr_check_declaration_for_target(thunk);
    build_this_adjusting_routine_body(thunk);
    return thunk;
}

a_boolean routine_is_thunk(a_routine* routine) {
    return thunks.find(routine) != thunks.end();
}

int64_t thunk_this_delta(a_routine* thunk) {
    // 0 is also the delta of a thunk that only converts its result, so use routine_is_thunk to
    // tell that case from an ordinary routine.
    auto it = thunks.find(thunk);
    return it != thunks.end() ? it->second.this_delta : 0;
}

an_expr_node* make_vptr_field_lvalue(an_expr_node* pointer) {
    // Each round either selects the field in a class without a primary base or moves the pointer
    // to the primary base and tries again. The expression thus ends at the innermost class, the
    // one that really declares the field.
    for (;;) {
        a_type* pointer_type = skip_typerefs(pointer->type);
        a_type* class_type =
            is_pointer_type(pointer_type) ? skip_typerefs(type_pointed_to(pointer_type)) : nullptr;
        if (class_type == nullptr || !is_class_kind_type(class_type))
            internal_error("make_vptr_field_lvalue: not class type");
        a_type* own = class_type_of(class_type);
        if (!class_has_virtual_functions(own))
            internal_error("make_vptr_field_lvalue: class is not dynamic");
        // A class whose table lives in another unit may not be prelowered yet:
        // its "__vptr" field comes with that.
        prelower_class_type(own);
        a_base_class* primary = class_primary_base(own);
        if (primary == nullptr) {
            // The field is looked up in the type the pointer has, which can be the form a class
            // takes as a base inside another, while the offset comes from the full class.
            a_field* field = field_at_offset_if_any(class_type, class_vptr_offset(own));
            if (field == nullptr)
                internal_error("field_at_offset: field not found");
            return make_field_selection_node(pointer, field);
        }
        a_type* base = skip_typerefs(primary->type);
        pointer = pointer_to_subobject_at_offset(pointer, class_type, base_class_offset(primary),
                                                 subobject_type_of(base));
    }
}

an_expr_node* vtbl_entry_of_virtual_call(an_expr_node* routine_address,
                                         an_expr_node* object_pointer) {
    if (routine_address == nullptr || routine_address->kind != enk_routine_address)
        internal_error("routine_from_node: func node not rout addr");
    a_routine* routine = routine_address->variant.routine;
    an_expr_node* field = make_vptr_field_lvalue(object_pointer);
    field->next = nullptr;
    an_expr_node* table = dereference_address_node(field);
    table->type = vtbl_entry_pointer_type();
    // Virtual indexes start at 1. Index 3 is element 3 when element 0 holds the type-information
    // record, and element 2 when there is none.
    int64_t slot = int64_t(routine_virtual_index(routine)) - (rtti_information_generated ? 0 : 1);
    table->next = make_integer_constant_node(slot, ik_int);
    return make_operator_node(eok_pointer_add, table->type, table);
}

a_boolean vyr_virtual_calls_lowered_in(a_routine*) {
    // No target keeps virtual calls for the bridge: they are all lowered.
    return TRUE;
}

void lower_virtual_call(an_expr_node* call) {
    if (call->kind != enk_operation || call->variant.operation.op != eok_virtual_call)
        return;
    a_routine* current = curr_lowered_routine_scope != nullptr
                             ? curr_lowered_routine_scope->assoc.assoc_routine
                             : nullptr;
    if (!vyr_virtual_calls_lowered_in(current))
        return;
    // The operands form a linked list: the routine's address, the object pointer, then the
    // arguments. The first names the function that was declared, from which the slot is taken; the
    // function reached at run time comes from the table.
    an_expr_node* callee = call->variant.operation.operands;
    an_expr_node* object = callee != nullptr ? callee->next : nullptr;
    if (callee == nullptr || object == nullptr || callee->kind != enk_routine_address)
        internal_error("lower_call: bad virtual call");
    a_routine* routine = callee->variant.routine;
    // A class result is built where the caller says: the call is lowered
    // once it has that address.
    if (routine_returns_class_through_pointer(routine->type) && !is_void_type(call->type))
        return;
    // The object pointer is read twice: for the table and as this.
    an_expr_node* rest = object->next;
    // The object is unlinked from the arguments before it goes into the assignment; they are
    // attached again behind the temporary further down. Left linked, they would be taken along as
    // operands of the wrong node.
    object->next = nullptr;
    a_variable* temp = get_temp_of_type(object->type);
    an_expr_node* saved_object = make_assignment_to_variable(temp, object);
    an_expr_node* entry = vtbl_entry_of_virtual_call(callee, make_variable_node(temp));
    a_type* entry_struct = skip_typerefs(make_vtbl_entry_type());
    a_field* f = entry_struct->variant.class_struct_union.field_list;
    entry->next = nullptr;
    an_expr_node* pointer = make_field_selection_node(entry, f);
    pointer->next = nullptr;
    an_expr_node* function = dereference_address_node(pointer);
    // A table element has the general type of a void routine without parameters. The cast gives it
    // the lowered type of the declared function, so that the arguments and the result of the call
    // are typed correctly.
    a_type* routine_pointer = make_pointer_type(lower_routine_type(routine->type));
    an_expr_node* callee_value = make_cast_node(function, routine_pointer);
    // (temp = object, (table entry)(temp, arguments...)): the object is
    // saved before the call, whose operands are unsequenced.
    an_expr_node* this_arg = make_variable_node(temp);
    this_arg->next = rest;
    callee_value->next = this_arg;
    an_expr_node* indirect = make_operator_node(eok_call, call->type, callee_value);
    indirect->range = call->range;
    indirect->position = call->position;
    indirect->bytes_1[0] = call->bytes_1[0];
    indirect->variant.operation.operation_flags = call->variant.operation.operation_flags;
    an_expr_node* sequence = make_comma_node(saved_object, indirect);
    sequence->type = call->type;
    sequence->range = call->range;
    // The node is changed in place, so the expression that contains the call needs no update. The
    // position, flags and type were copied to the new nodes beforehand, while the old contents
    // were still there.
    overwrite_node(call, sequence);
    routine->flags2 |= rf2_used;
}

void insert_vtbl_pointer_settings(a_variable* this_param, a_type* class_type,
                                  an_insert_location* location, a_variable* table_pointer) {
    // Does nothing for a class that has neither virtual functions nor a record of tables. For the
    // others the variables are created here if needed; storing their addresses does not require
    // them to be filled yet.
    class_type = class_type_of(class_type);
    if (!class_has_virtual_functions(class_type) &&
        class_tables.find(class_type) == class_tables.end())
        return;
    create_class_vtables(class_type);
    a_class_tables& tables = tables_of(class_type);
    // The value can be the address of a table or an element read from a construction table, so it
    // is cast to the one type of all table pointers before the store.
    auto set_pointer = [&](an_expr_node* object, an_expr_node* value) {
        an_expr_node* field = make_vptr_field_lvalue(object);
        field->next = nullptr;
        value = make_cast_node(value, vtbl_entry_pointer_type());
        insert_positioned_expr_statement(make_assignment_through(field, value), location);
    };
    auto table_address = [](a_variable* table) {
        a_constant address;
        set_variable_address_constant(table, &address, TRUE);
        return make_constant_node(&address);
    };
    // The class's own pointer is stored first and then those of the bases. This can overwrite the
    // transfer slot, so the construction table's address must already be in table_pointer by now.
    if (tables.own != nullptr)
        set_pointer(make_variable_node(this_param), table_address(tables.own));
    for (const auto& [entry, table] : tables.bases) {
        if (entry->flags & bcf_no_storage)
            continue;
        // A virtual base is reached through its pointer, which is right
        // whether or not this object is complete.
        an_expr_node* object = make_base_class_lvalue(this_param, entry, FALSE);
        // A part whose place depends on the complete object takes its
        // table from the construction tables.
        int index = table_pointer != nullptr ? construction_table_index(class_type, entry) : 0;
        // An index of 0 means that there is no construction table pointer or that the base has a
        // fixed place, and the ordinary table is right for it. Otherwise the address is loaded
        // from the element with that position, which holds the right distances for the surrounding
        // object.
        if (index != 0)
            set_pointer(object,
                        dereference_address_node(construction_table_entry(table_pointer, index)));
        else
            set_pointer(object, table_address(table));
    }
}

// Each unit keeps its own entry types: the bodies of all units are lowered
// in the primary unit once the units are merged. The tables are keyed by
// the classes and routines of every unit and live until the next run.
void lower_vtbl_one_time_init() {
    // Each cell is registered with its size, so that it is kept separately for each translation
    // unit and a type made in one is not used in another.
    for (a_type** cell : {&entry_type, &entry_pointer_type, &entry_pointer_pointer_type})
        f_register_trans_unit_variable(cell, sizeof *cell, 0);
    f_register_trans_unit_variable(&pure_virtual_called, sizeof pure_virtual_called, 0);
}

void lower_vtbl_init_for_trans_unit() {
    entry_type = nullptr;
    entry_pointer_type = nullptr;
    entry_pointer_pointer_type = nullptr;
    pure_virtual_called = nullptr;
    // A further unit resets only its own cells and leaves here. The maps already describe classes
    // and routines of the primary unit, whose thunks and tables would be made a second time if
    // they were cleared.
    if (curr_trans_unit != nullptr && curr_trans_unit != primary_trans_unit)
        return;
    class_tables.clear();
    thunks.clear();
    construction_shapes.clear();
    construction_vtbls.clear();
    construction_tables.clear();
}
