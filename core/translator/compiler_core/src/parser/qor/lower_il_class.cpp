// Class prelowering and the expressions that reach base subobjects: the
// fields that make a class's bases and virtual bases explicit, the
// subobject type of a class with virtual bases, and the pointers to bases,
// virtual bases and virtual-base pointers built from a class pointer.

#include "parser/qor/lower_il_class.h"

#include "parser/PaFrontEndHooks.h"
#include "parser/qor/class_decl.h"
#include "parser/qor/class_decl_internal.h"
#include "parser/qor/error.h"
#include "parser/qor/fe_init.h"
#include "parser/qor/il.h"
#include "parser/qor/il_alloc.h"
#include "parser/qor/layout.h"
#include "parser/qor/lower_il.h"
#include "parser/qor/lower_il_vtbl.h"
#include "parser/qor/lower_name.h"
#include "parser/qor/types.h"

#include <cstring>
#include <string>

namespace {

[[noreturn]] void class_assertion(const char* routine, const char* detail) {
    assertion_failed(__FILE__, __LINE__, routine, detail);
}

// Kept in the class supplement: the subobject type (set once the class is
// prelowered) and, in a subobject type's own supplement, the class it
// stands for.
a_type*& subobject_type_word(a_class_type_supplement* extra) {
    // The word is viewed in place as a type pointer, and the reference lets one accessor both read
    // and set it. Null means that prelower_class_type has not reached the class yet.
    return *reinterpret_cast<a_type**>(&extra->words_4[2]);
}
a_type*& stands_for_word(a_class_type_supplement* extra) {
    // Null marks an ordinary class; class_of_subobject_type then returns the type itself.
    return *reinterpret_cast<a_type**>(&extra->words_4[3]);
}

// Typerefs are skipped first, so a named alias of a class works as well as the class. A type that
// is not a class gives null, which callers test before they touch the supplement.
a_class_type_supplement* supplement_of(a_type* type) {
    type = skip_typerefs(type);
    return is_class_kind_type(type) ? type->variant.class_struct_union.extra_info : nullptr;
}

a_base_class* base_list_of(a_type* class_type) {
    // A subobject type gets no base list of its own in make_subobject_type, so the list is taken
    // from the class it stands for. Callers may therefore pass either of the two.
    a_class_type_supplement* extra = supplement_of(class_of_subobject_type(class_type));
    return extra != nullptr ? extra->base_classes : nullptr;
}

// Decides whether a field claims its offset. Of two bit fields that share a byte, one at bit 0
// with width 3 counts and its neighbour at bit 3 does not, so the shared offset has one owner. A
// zero-width bit field or a field of size 0, such as an empty base, claims nothing and may share
// its offset with a real field.
a_boolean occupies_storage(a_field* field) {
    if (field->flags & ff_bit_field)
        return field_bit_offset(field) == 0 && field_bit_size(field) != 0;
    return skip_typerefs(field->type)->size != 0;
}

char* lowered_name(const std::string& text) {
    // The name has to outlive the temporary string it was built in, so it is copied to lowered IL
    // storage. The extra byte is for the terminating null: a name of 6 characters takes 7 bytes.
    char* copy = static_cast<char*>(alloc_lowered_il_entry(text.size() + 1));
    std::memcpy(copy, text.c_str(), text.size() + 1);
    return copy;
}

// The plain name is used unless a flag says that the alternate one holds it. The result can be
// null, a case make_subobject_type turns into an empty string.
const char* class_source_name(a_type* class_type) {
    const a_source_corresp* entity = &class_type->source_corresp;
    if ((entity->flags4 & scf4_mangled) || (entity->flags2 & scf2_use_alternate_name))
        return entity->alternate_name;
    return entity->name;
}

a_field* add_named_field(const char* prefix, a_type* base, a_type* type, uint64_t offset,
                         a_type* class_type) {
    std::string name = std::string(prefix) + mangled_class_name_text(base);
    a_field* field = add_field(lowered_name(name), type, offset, class_type);
    // The "__b_" and "__v_" fields hold the base itself and get the mark; a "__p_" field holds a
    // pointer to its base and stays unmarked.
    if (!is_pointer_type(type))
        field->flags |= ff_base_subobject;
    return field;
}

// The subobject type goes right after its class in the list that holds it;
// a list whose tail is the class gets the subobject type as its tail.
void place_subobject_type(a_type* class_type, a_type* subobject) {
    // The successor is taken over before the class is linked to the new type; the other order
    // would lose the rest of the list.
    subobject->next = class_type->next;
    class_type->next = subobject;
    // The class may be the last type of the file scope or of the class it is a member of, so both
    // tails are looked at. A tail left on the class would make the next type appended through it
    // overwrite the link to the subobject type.
    a_scope_list_tails* candidates[2] = {curr_file_scope_tails(), nullptr};
    if (class_type->source_corresp.flags2 & scf2_class_member) {
        a_class_type_supplement* outer =
            supplement_of(class_type->source_corresp.parent.class_type);
        if (outer != nullptr && outer->assoc_scope != nullptr)
            candidates[1] = get_pointers_block_for_scope(outer->assoc_scope);
    }
    for (a_scope_list_tails* tails : candidates) {
        if (tails != nullptr && tails->types == class_type)
            tails->types = subobject;
    }
}

// A class with virtual bases occupies, as a base of another class, a
// structure without them: its fields so far, its size without them.
a_type* make_subobject_type(a_type* class_type) {
    // Builds the type from the fields present at the time of the call. prelower_class_type must
    // therefore have added the "__b_", "__p_" and "__vptr" fields already, and must add the "__v_"
    // fields afterwards, or the virtual bases would become part of the subobject.
    a_type* subobject = alloc_type(tk_struct);
    a_source_corresp* entity = &subobject->source_corresp;
    const char* name = class_source_name(class_type);
    entity->name = lowered_name(std::string(name != nullptr ? name : "") + " as subobject");
    entity->position = class_type->source_corresp.position;
    entity->parent = class_type->source_corresp.parent;
    entity->flags2 |= class_type->source_corresp.flags2 & scf2_class_member;
    mangle_subobject_type_name(class_type, subobject);
    auto& info = subobject->variant.class_struct_union;
    const auto& from = class_type->variant.class_struct_union;
    a_field* last = nullptr;
    for (a_field* f = from.field_list; f != nullptr; f = f->next) {
        a_field* copy = alloc_field();
        *copy = *f;
        // The structure copy also brought the link to the original's next field. It is cut here so
        // that the two field lists stay separate, and a field later added to the class does not
        // show up in the subobject type.
        copy->next = nullptr;
        copy->flags &= uint8_t(~ff_base_subobject);
        // The copied entry still names the original class as its parent, so the membership is set
        // anew.
        vyr_make_class_member(nullptr, &copy->source_corresp, subobject);
        (last == nullptr ? info.field_list : last->next) = copy;
        last = copy;
    }
    subobject->size = class_non_virtual_size(class_type);
    subobject->alignment = class_non_virtual_alignment(class_type);
    subobject->flags &= uint8_t(~tf_incomplete);
    info.class_flags1 |= from.class_flags1 & ctf1_polymorphic;
    info.class_flags3 |= ctf3_layout_done;
    if (info.extra_info == nullptr)
        class_assertion("make_subobject_type:", "no class supplement");
    // The non-virtual layout is set equal to the full one, since the subobject type has no virtual
    // bases that could make them differ.
    set_class_non_virtual_layout(subobject, subobject->size, subobject->alignment);
    // The subobject type is its own subobject type. prelower_class_type thus returns at once when
    // given one, and subobject_type_of gives the same answer for the class and for its subobject
    // type.
    subobject_type_word(info.extra_info) = subobject;
    stands_for_word(info.extra_info) = class_type;
    place_subobject_type(class_type, subobject);
    return subobject;
}

// The pointer converted to a pointer to the type, in the memory of the
// object it points to.
an_expr_node* pointer_in_same_memory(an_expr_node* pointer, a_type* type) {
    // Of the qualifiers of the pointed-to type, those for the memory are carried over and others,
    // such as const, are dropped. Losing the memory would make the new pointer refer to a
    // different kind of storage.
    a_type_qualifier_set memory = keep_type_qualifiers(
        accumulated_type_qualifiers(type_pointed_to(pointer->type), FALSE), tq_memory_attribute);
    a_type* target =
        make_pointer_type(qualifiers_are_empty(memory) ? type : make_qualified_type(type, memory));
    if (identical_types(pointer->type, target))
        return pointer;
    return make_implicit_cast_node(pointer, target);
}

a_type* class_pointed_to(an_expr_node* pointer, const char* routine) {
    a_type* type = skip_typerefs(pointer->type);
    a_type* pointed = is_pointer_type(type) ? skip_typerefs(type_pointed_to(type)) : nullptr;
    if (pointed == nullptr || !is_class_kind_type(pointed))
        internal_error((std::string(routine) + ": not class type").c_str());
    // The result may be a subobject type. Its own field list serves for offsets, but callers that
    // need its bases pass it through class_of_subobject_type first.
    return pointed;
}

} // namespace

a_type* subobject_type_of(a_type* class_type) {
    // For a class with virtual bases the answer changes during prelowering: it is the class itself
    // from the moment the mark is set, and the separate structure once that has been made.
    a_class_type_supplement* extra = supplement_of(class_type);
    return extra != nullptr ? subobject_type_word(extra) : nullptr;
}

a_type* class_of_subobject_type(a_type* type) {
    a_type* skipped = skip_typerefs(type);
    a_class_type_supplement* extra = supplement_of(skipped);
    a_type* stands_for = extra != nullptr ? stands_for_word(extra) : nullptr;
    return stands_for != nullptr ? stands_for : skipped;
}

int virtual_base_count(a_type* class_type) {
    int count = 0;
    // The list is not limited to direct bases, so a virtual base inherited through another base is
    // counted too.
    for (a_base_class* b = base_list_of(class_type); b != nullptr; b = b->next) {
        if (b->flags & bcf_virtual)
            ++count;
    }
    return count;
}

void prelower_class_type(a_type* class_type) {
    class_type = skip_typerefs(class_type);
    a_class_type_supplement* extra = supplement_of(class_type);
    // Besides types that are not classes, this stops the second call for a class, which would add
    // its fields twice and run into the duplicate offset check of add_field.
    if (extra == nullptr || subobject_type_word(extra) != nullptr)
        return;
    if (!lowering_in_progress)
        class_assertion("prelower_class_type:", "not lowering");
    a_source_position saved_position = error_position;
    // Errors found below are reported at the class. Recursion into a base moves the position as
    // well, but each call puts back the one it found before it returns.
    error_position = class_type->source_corresp.position;
    if (extra->assoc_scope != nullptr && (class_type->flags & tf_incomplete))
        class_assertion("prelower_class_type:", "class definition not completed");
    // The mark goes first: a class reached again through its own bases'
    // types stops here.
    subobject_type_word(extra) = class_type;
    a_boolean has_virtual_bases = FALSE;
    for (a_base_class* b = extra->base_classes; b != nullptr; b = b->next) {
        a_type* base = skip_typerefs(b->type);
        // The base comes first because the fields made below need its final subobject type, which
        // is null until the base has been prelowered.
        prelower_class_type(base);
        if (b->flags & bcf_virtual) {
            has_virtual_bases = TRUE;
            // When another base already holds the pointer to this virtual base, the class gets no
            // "__p_" field for it; make_vbptr_field_lvalue finds the pointer by walking to that
            // holder.
            if (base_class_vbptr_inherited_from(b) == nullptr)
                add_named_field("__p_", base, make_pointer_type(subobject_type_of(base)),
                                base_class_vbptr_offset(b), class_type);
        } else if ((b->flags & bcf_direct) && !(b->flags & bcf_no_storage)) {
            // Indirect non-virtual bases get no field here, because they lie inside the field of
            // the direct base that brings them in. A base without storage gets none either.
            add_named_field("__b_", base, subobject_type_of(base), base_class_offset(b),
                            class_type);
        }
    }
    create_class_vtables(class_type);
    // With a primary base the table pointer is the one inside that base, so a field is added just
    // for a class that starts its own.
    if (class_has_virtual_functions(class_type) && class_primary_base(class_type) == nullptr)
        add_field(lowered_name("__vptr"), vtbl_entry_pointer_type(), class_vptr_offset(class_type),
                  class_type);
    if (has_virtual_bases) {
        // This has to stand between the two loops over the bases: the structure copies the fields
        // added so far, and those added below belong to the complete object alone.
        subobject_type_word(extra) = make_subobject_type(class_type);
        for (a_base_class* b = extra->base_classes; b != nullptr; b = b->next) {
            if (!(b->flags & bcf_virtual))
                continue;
            a_type* base = skip_typerefs(b->type);
            add_named_field("__v_", base, subobject_type_of(base), base_class_offset(b),
                            class_type);
        }
    }
    error_position = saved_position;
}

a_field* add_field(const char* name, a_type* type, uint64_t offset, a_type* class_type) {
    class_type = skip_typerefs(class_type);
    a_field* field = alloc_field();
    // The name is stored as passed and not copied, so it must live as long as the field. Names
    // built at run time go through lowered_name for that reason.
    field->source_corresp.name = const_cast<char*>(name);
    field->type = type;
    field_byte_offset(field) = uintptr_t(offset);
    field_container_offset(field) = uintptr_t(offset);
    field->flags |= ff_generated;
    vyr_make_class_member(nullptr, &field->source_corresp, class_type);
    a_field* previous = nullptr;
    // The list is kept in ascending order of offset, which is what lets the walk stop early. With
    // fields at 0, 8 and 16, a new one at 12 stops at 16 and goes behind the one at 8. A new one
    // at 8 is accepted if the field there occupies no storage, and goes behind it.
    for (a_field* f = class_type->variant.class_struct_union.field_list; f != nullptr;
         f = f->next) {
        uint64_t at = uint64_t(field_byte_offset(f));
        if (at > offset)
            break;
        if (at == offset && occupies_storage(f))
            internal_error("add_field: two fields have the same offset");
        previous = f;
    }
    // A reference to the link to change, either the list head or the previous field's next, so
    // that insertion at the front needs no case of its own.
    a_field*& link =
        previous != nullptr ? previous->next : class_type->variant.class_struct_union.field_list;
    field->next = link;
    link = field;
    return field;
}

a_field* field_at_offset_if_any(a_type* class_type, uint64_t offset) {
    a_type* type = skip_typerefs(class_type);
    if (!is_class_kind_type(type))
        internal_error("field_at_offset_if_any: bad class type");
    for (a_field* f = type->variant.class_struct_union.field_list; f != nullptr; f = f->next) {
        // Fields that take no storage are passed over: when an empty base and a real field both
        // start at offset 0, the real field is the one returned.
        if (uint64_t(field_byte_offset(f)) == offset && occupies_storage(f))
            return f;
    }
    return nullptr;
}

// Prefers a field selection, which keeps the access visible as a member, and falls back to byte
// arithmetic when no usable field starts there. At offset 0 without such a field the pointer just
// changes its type.
an_expr_node* pointer_to_subobject_at_offset(an_expr_node* pointer, a_type* class_type,
                                             uint64_t offset, a_type* subobject_type) {
    a_field* field = field_at_offset_if_any(class_type, offset);
    if (field != nullptr && !(field->flags & ff_bit_field)) {
        an_expr_node* selection = make_field_selection_node(pointer, field);
        if (same_type_entry(skip_typerefs(field->type), skip_typerefs(subobject_type)))
            return selection;
        // A field of another type starts at the offset, for example a base whose own first base is
        // the one wanted. Its address is the right one, so just the type is converted below.
        pointer = selection;
    } else if (offset != 0) {
        // The addition is done on a pointer to char so that the offset counts bytes: 24 moves by
        // 24, whatever the size of the class.
        an_expr_node* bytes = pointer_in_same_memory(pointer, get_integer_type(ik_char));
        bytes->next =
            make_integer_constant_node(int64_t(offset), an_integer_kind(targ_size_t_int_kind));
        pointer = make_operator_node(eok_pointer_add, bytes->type, bytes);
    }
    return pointer_in_same_memory(pointer, subobject_type);
}

a_base_class* find_base_class_entry(a_type* derived_class, a_type* base_class) {
    a_type* base = skip_typerefs(class_of_subobject_type(base_class));
    for (a_base_class* b = base_list_of(derived_class); b != nullptr; b = b->next) {
        // Entries that are neither direct nor virtual are skipped, so asking for a non-virtual
        // base further up ends in the assertion below. Such a base has to be reached step by step.
        if ((b->flags & (bcf_direct | bcf_virtual)) &&
            same_type_entry(skip_typerefs(b->type), base))
            return b;
    }
    class_assertion("find_base_class_entry:", "base class not found");
}

a_base_class* find_virtual_base_class_of(a_type* derived_class, a_type* base_class) {
    a_type* derived = skip_typerefs(derived_class);
    if (!is_class_kind_type(derived))
        internal_error("find_virtual_base_class_of: bad derived_class type");
    a_type* base = skip_typerefs(base_class);
    if (!is_class_kind_type(base))
        internal_error("find_virtual_base_class_of: bad virt_base_class type");
    // Entries in the base list name the class itself, so a subobject type must be mapped back
    // before the comparison or it would match none.
    base = class_of_subobject_type(base);
    for (a_base_class* b = base_list_of(derived); b != nullptr; b = b->next) {
        if ((b->flags & bcf_virtual) && same_type_entry(skip_typerefs(b->type), base))
            return b;
    }
    internal_error("find_virtual_base_class_of: virtual base class not found");
}

// Walks the derivation path one base at a time, turning the pointer into one to the next
// subobject. With a base at offset 16 whose own direct base is at offset 8, the pointer moves by
// 16 and then by 8.
an_expr_node* make_base_class_lvalue(an_expr_node* pointer, a_base_class* base,
                                     a_boolean complete_object) {
    class_pointed_to(pointer, "make_base_class_lvalue");
    if (base->flags & bcf_virtual)
        return make_vbase_class_lvalue(pointer, base, complete_object);
    // The steps of the derivation path; a direct base is its own path.
    a_list_pair single{nullptr, {}};
    single.base_class = base;
    a_list_pair* steps =
        base->paths != nullptr && base->paths->path != nullptr ? base->paths->path : &single;
    for (a_list_pair* step = steps; step != nullptr; step = step->next) {
        a_base_class* entry = step->base_class;
        a_type* reached = class_pointed_to(pointer, "make_base_class_lvalue");
        // A virtual base can be taken here just as the first step. The complete_object promise is
        // used for that step alone, since after it the pointer refers to a subobject and not to
        // the whole object.
        if (step == steps && (entry->flags & bcf_virtual)) {
            pointer = make_vbase_class_lvalue(pointer, entry, complete_object);
        } else {
            // The entry is looked up in the class reached so far, because the offset that is
            // applied must count from the start of that class.
            a_base_class* direct =
                find_direct_base_class(class_of_subobject_type(reached), entry->type);
            if (direct == nullptr)
                class_assertion("make_base_class_lvalue:", "direct base class not found");
            a_type* base_type = skip_typerefs(direct->type);
            pointer = pointer_to_subobject_at_offset(pointer, reached, base_class_offset(direct),
                                                     subobject_type_of(base_type));
        }
        a_type* now = class_pointed_to(pointer, "make_base_class_lvalue");
        if (!same_type_entry(class_of_subobject_type(now), skip_typerefs(entry->type)))
            internal_error("make_base_class_lvalue: node has wrong type");
    }
    return pointer;
}

an_expr_node* make_vbase_class_lvalue(an_expr_node* pointer, a_base_class* vbase,
                                      a_boolean complete_object) {
    a_type* class_type = class_pointed_to(pointer, "make_vbase_class_lvalue");
    a_type* base = skip_typerefs(vbase->type);
    if (complete_object) {
        // The entry passed in may come from the list of another class, where the virtual base can
        // lie elsewhere. The offset is therefore taken from the entry of the class the pointer
        // points to.
        a_base_class* own = find_virtual_base_class_of(class_of_subobject_type(class_type), base);
        return pointer_to_subobject_at_offset(pointer, class_type, base_class_offset(own),
                                              subobject_type_of(base));
    }
    // The place of the virtual base depends on the dynamic type, so its address is read at run
    // time from the "__p_" field.
    an_expr_node* field = make_vbptr_field_lvalue(pointer, vbase);
    field->next = nullptr;
    return dereference_address_node(field);
}

an_expr_node* make_vbptr_field_lvalue(an_expr_node* pointer, a_base_class* vbase) {
    a_type* base = skip_typerefs(vbase->type);
    for (;;) {
        a_type* class_type = class_pointed_to(pointer, "make_vbptr_field_lvalue");
        // The entry is looked up again in each round, because both the holder and the offset of
        // the pointer field differ from class to class.
        a_base_class* own = find_virtual_base_class_of(class_of_subobject_type(class_type), base);
        a_base_class* holder = base_class_vbptr_inherited_from(own);
        if (holder == nullptr) {
            a_field* field = field_at_offset_if_any(class_type, base_class_vbptr_offset(own));
            if (field == nullptr)
                internal_error("field_at_offset: field not found");
            return make_field_selection_node(pointer, field);
        }
        // The pointer lies in the subobject of the base that holds it.
        a_type* holder_type = skip_typerefs(holder->type);
        // The holder's subobject becomes the new starting point and the search repeats there,
        // until a class is reached that has the field itself.
        pointer = pointer_to_subobject_at_offset(pointer, class_type, base_class_offset(holder),
                                                 subobject_type_of(holder_type));
    }
}

an_expr_node* make_base_class_lvalue(a_variable* pointer, a_base_class* base,
                                     a_boolean complete_object) {
    return make_base_class_lvalue(make_variable_node(pointer), base, complete_object);
}

an_expr_node* make_vbase_class_lvalue(a_variable* pointer, a_base_class* vbase,
                                      a_boolean complete_object) {
    return make_vbase_class_lvalue(make_variable_node(pointer), vbase, complete_object);
}

an_expr_node* make_vbptr_field_lvalue(a_variable* pointer, a_base_class* vbase) {
    return make_vbptr_field_lvalue(make_variable_node(pointer), vbase);
}

// Consumes the pointer expression and moves it from base to base until a class with virtual
// functions is reached, then reads the table pointer there. A caller that needs the object's
// address at that same place passes a separate copy as second.
an_expr_node* make_any_vptr_rvalue(an_expr_node* pointer, an_expr_node** second) {
    for (;;) {
        a_type* pointer_type = skip_typerefs(pointer->type);
        a_type* class_type =
            is_pointer_type(pointer_type) ? skip_typerefs(type_pointed_to(pointer_type)) : nullptr;
        if (class_type == nullptr || !is_class_kind_type(class_type))
            internal_error("make_any_vptr_rvalue: not class");
        class_type = class_of_subobject_type(class_type);
        if (class_has_virtual_functions(class_type)) {
            an_expr_node* field = make_vptr_field_lvalue(pointer);
            field->next = nullptr;
            an_expr_node* table = dereference_address_node(field);
            // The read is given the common table type, whatever type the field lvalue led to.
            table->type = vtbl_entry_pointer_type();
            return table;
        }
        a_class_type_supplement* extra = class_type->variant.class_struct_union.extra_info;
        a_base_class* base = extra != nullptr ? extra->base_classes : nullptr;
        // Bases that are neither direct nor virtual are passed over, as are those without virtual
        // functions.
        while (base != nullptr && (!(base->flags & (bcf_direct | bcf_virtual)) ||
                                   !class_has_virtual_functions(base->type)))
            base = base->next;
        if (base == nullptr)
            internal_error("make_any_vptr_rvalue: no base class with virtuals found");
        pointer->next = nullptr;
        // The object may be part of a larger one, so complete_object is FALSE and a virtual base
        // is found through its stored pointer.
        pointer = (base->flags & bcf_virtual) ? make_vbase_class_lvalue(pointer, base, FALSE)
                                              : make_base_class_lvalue(pointer, base, FALSE);
        if (second != nullptr) {
            (*second)->next = nullptr;
            *second = (base->flags & bcf_virtual) ? make_vbase_class_lvalue(*second, base, FALSE)
                                                  : make_base_class_lvalue(*second, base, FALSE);
        }
    }
}
