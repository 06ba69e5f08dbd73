// The entry walk: for every entry kind, which fields point to which entry
// kinds and which of them are owned links. One walker serves the general, the
// pointer-rewriting, the keep and the needed instances; the walk state says
// which one runs.

#include "parser/qor/error.h"
#include "parser/qor/il.h"
#include "parser/qor/il_walk.h"
#include "parser/qor/symbol_tbl.h"
#include "parser/qor/trans_unit.h"
#include "parser/qor/types.h"

#include <cstring>
#include <vector>

namespace {

// Never returns, and callers lean on that: walk_fields has no return statement after its failing
// default case. The file and line passed on are those of this helper, so the detail text has to
// tell one failed check from another.
[[noreturn]] void walk_failure(const char* detail) {
    assertion_failed(__FILE__, __LINE__, "walk_entry_and_subtree:", detail);
}

// An alias, not a copy. When rewrite_entry_pointers assigns a whole new state to il_walk_state,
// the helpers here see it at once through st.
an_il_walk_state& st = il_walk_state;

// Deeper than this the walk puts entries aside and walks them after the
// subtree it is in, so that deeply nested statements cannot exhaust the
// native stack. Walks with a post-visit callback keep the strict order.
constexpr int32_t max_walk_depth = 256;

// One link that was put aside, with the kind needed to read the untyped pointer later. The entry
// has been neither entered nor marked at this point, so the same entry may be put aside more than
// once; in a marking walk enter_entry then refuses the later ones.
struct a_deferred_walk {
    void* entry;
    an_il_entry_kind kind;
};
typedef std::vector<a_deferred_walk> a_deferred_walk_list;

// Handles one pointer field: the callback may replace the pointer first, then the walk goes into
// whatever the field now holds. The owned flag only picks the callback. Owned links and references
// are both followed, so a walk can leave the ownership tree, and it is the check in enter_entry
// that stops it from going round in circles.
template <typename T> void link(T*& field, an_il_entry_kind kind, bool owned) {
    an_il_pointer_callback callback = owned ? st.owned_link_callback : st.reference_callback;
    // The callback runs before the null test, so it is also handed null fields and its result is
    // stored for them too.
    if (callback != nullptr)
        field = static_cast<T*>(callback(const_cast<void*>(static_cast<const void*>(field)), kind));
    // A rewriting walk stops here, before the new value is used as an address. The reference and
    // owned-link callbacks may therefore return something that cannot be dereferenced, such as an
    // offset.
    if (st.mode == iwm_rewrite || field == nullptr)
        return;
    void* entry = const_cast<void*>(static_cast<const void*>(field));
    // walk_chain counts the depth, one per nested chain. A link found inside the 255th nested
    // chain is still followed, one found inside the 256th is put aside. With a post-visit callback
    // and no list set up, st.deferred is null and the depth has no effect.
    if (st.deferred != nullptr && st.depth >= max_walk_depth) {
        static_cast<a_deferred_walk_list*>(st.deferred)->push_back({entry, kind});
        return;
    }
    walk_entry_and_subtree(entry, kind);
}

// For pointers to entries that the current entry does not own. The target is still walked, and so
// is the rest of the list it stands in, because walk_chain goes on along its list link.
template <typename T> void ref(T*& field, an_il_entry_kind kind) {
    link(field, kind, false);
}

template <typename T> void owned(T*& field, an_il_entry_kind kind) {
    link(field, kind, true);
}

// Text is passed to a callback directly and never goes through walk_entry_and_subtree. A rewriting
// walk treats it as a reference, null included, and stores the result. The other modes leave the
// field as it is and report only non-null text.
void text(char*& field, an_il_entry_kind kind) {
    if (st.mode == iwm_rewrite) {
        if (st.reference_callback != nullptr)
            field = static_cast<char*>(st.reference_callback(field, kind));
        return;
    }
    // The reported size includes the terminating null: "main" gives 5, and an empty string gives
    // 1.
    if (field != nullptr && st.string_callback != nullptr)
        st.string_callback(field, kind, std::strlen(field) + 1);
}

// Also keeps the note functions away from rewritten fields. They are called right after ref has
// replaced a pointer, and in a rewriting walk they must not look behind the new value.
bool marking_walk() {
    return st.mode == iwm_keep || st.mode == iwm_needed;
}

// The keep and needed walks look through typerefs and array levels of an
// entity's type: a complete class found there is marked.
void note_entity_type(a_type* type) {
    if (!marking_walk() || type == nullptr)
        return;
    // Only typerefs and arrays are peeled off, in any mix. For a typedef of an array of struct S
    // the loop goes from the typeref to the array to S. For a pointer to S it stops at the
    // pointer, so S is not marked by this function.
    while (type != nullptr && (type->kind == tk_typeref || type->kind == tk_array))
        type = type->kind == tk_typeref ? type->variant.typeref.type
                                        : type->variant.array.element_type;
    // The type can have become null while peeling. An incomplete class is left unmarked.
    if (type == nullptr || !is_class_kind_type(type) || (type->flags & tf_incomplete))
        return;
    if (st.mode == iwm_keep)
        mark_entry_needed_for_walk(type);
    else
        mark_class_needed(type);
}

// Marks the routine's definition as wanted, which is more than reaching its entry through ref
// does. Each of the two walks has its own marking function, so a new marking mode would need a
// branch here and in note_entity_type.
void note_routine(a_routine* routine) {
    if (!marking_walk() || routine == nullptr)
        return;
    if (st.mode == iwm_keep)
        set_routine_keep_definition_in_il(routine);
    else
        set_routine_definition_needed(routine);
}

// Walks the part shared by the entries that carry a source_corresp. Callers run it before the
// fields of their own, so its callbacks come first.
void walk_header(a_source_corresp& h) {
    text(h.name, iek_name_text);
    text(h.alternate_name, iek_name_text);
    // The parent is a union without a kind of its own; this flag is the only thing that says which
    // member is in use and therefore which entry kind the callback is told.
    if (h.flags2 & scf2_class_member)
        ref(h.parent.class_type, iek_type);
    else
        ref(h.parent.namespace_entry, iek_namespace);
    ref(h.decl_position, iek_decl_position);
}

// The IL entities named by a list of symbol references.
void walk_symbol_refs(a_list_pair* refs) {
    if (st.mode == iwm_rewrite) {
        // The list elements themselves are the entry's pointers here.
        return;
    }
    for (a_list_pair* p = refs; p != nullptr; p = p->next) {
        a_symbol* symbol = p->symbol;
        if (symbol == nullptr)
            continue;
        // Symbols of other kinds, and those whose entity pointer is still null, are passed over
        // without failing.
        if (symbol->kind == sk_variable && symbol->variant.variable.ptr != nullptr) {
            // The pointer is copied to a local so that ref has something to write to. A
            // replacement made by the callback steers the walk but is not stored back into the
            // symbol.
            a_variable* variable = symbol->variant.variable.ptr;
            ref(variable, iek_variable);
        } else if ((symbol->kind == sk_routine || symbol->kind == sk_member_function) &&
                   symbol->variant.routine.ptr != nullptr) {
            a_routine* routine = symbol->variant.routine.ptr;
            ref(routine, iek_routine);
            note_routine(routine);
        }
    }
}

// For untyped pointers whose kind is stored next to them. With iek_none the pointer is not touched
// at all, so not even the callback sees it.
void walk_entity_by_kind(void*& entity, an_il_entry_kind kind) {
    if (kind != iek_none)
        ref(entity, kind);
}

// The kind selects the one union member that may be read. A new constant kind must be added here,
// since an unlisted one ends in walk_failure rather than being skipped.
void walk_constant(a_constant* c) {
    walk_header(c->source_corresp);
    ref(c->type, iek_type);
    note_entity_type(c->type);
    auto& v = c->variant;
    switch (c->kind) {
    case ck_error:
    case ck_integer:
    case ck_float:
    case ck_imaginary:
        break;
    case ck_string:
        if (st.mode == iwm_rewrite) {
            text(v.string.value, iek_string_literal_text);
        } else if (v.string.value != nullptr && st.string_callback != nullptr) {
            // The stored length is used instead of strlen because a literal can contain null
            // characters, which would cut the text short.
            st.string_callback(v.string.value, iek_string_literal_text, size_t(v.string.length));
        }
        break;
    case ck_complex:
        ref(v.complex_value, iek_complex_value);
        break;
    case ck_address:
        switch (v.address.kind) {
        case abk_routine:
            ref(v.address.routine, iek_routine);
            note_routine(v.address.routine);
            break;
        case abk_variable:
            ref(v.address.variable, iek_variable);
            break;
        case abk_constant:
            ref(v.address.constant, iek_constant);
            break;
        case abk_type:
            ref(v.address.type, iek_type);
            break;
        case abk_segment:
            break; // a segment record, not an IL entity
        case abk_label:
            ref(v.address.label, iek_label);
            break;
        default:
            walk_failure("bad address const kind");
        }
        break;
    case ck_ptr_to_member:
        ref(v.ptr_to_member.base_class_path, iek_base_class);
        // This bit decides between the two union members: set means a member function, whose
        // definition is also noted, clear means a field.
        if (v.ptr_to_member.member_flags & 0x02) {
            ref(v.ptr_to_member.routine, iek_routine);
            note_routine(v.ptr_to_member.routine);
        } else {
            ref(v.ptr_to_member.field, iek_field);
        }
        break;
    case ck_dynamic_init:
        ref(v.dynamic_init, iek_dynamic_init);
        break;
    case ck_aggregate:
        // The elements hang together by their list links, so following the first one reaches them
        // all. The last pointer gets the reference callback; in a marking walk an element that was
        // already entered is refused there.
        owned(v.aggregate.first, iek_constant);
        ref(v.aggregate.last, iek_constant);
        break;
    case ck_init_repeat:
        ref(v.init_repeat.constant, iek_constant);
        break;
    case ck_template_param: {
        auto& p = v.template_param;
        switch (p.kind) {
        case 0:
        case 2:
            break;
        case 1:
            ref(p.operand_1.expr, iek_expr_node);
            break;
        case 3:
            ref(p.operand_1.type, iek_type);
            break;
        case 4:
        case 5:
            ref(p.operand_1.constant, iek_constant);
            break;
        case 13:
            ref(p.operand_1.constant, iek_constant);
            owned(p.operand_2.template_args, iek_template_arg);
            break;
        default:
            // Takes the kinds not listed above, up to the last valid one. Kind 7, for example, has
            // no case of its own, so operand_1 is read as a type and operand_2 as an expression.
            // Anything above the limit fails.
            if (p.kind > last_template_param_constant_kind)
                walk_failure("bad template param constant kind");
            ref(p.operand_1.type, iek_type);
            ref(p.operand_2.expr, iek_expr_node);
            break;
        }
        break;
    }
    case ck_designator:
        ref(v.designator.field, iek_field);
        break;
    default:
        walk_failure("bad constant kind");
    }
}

// Derived types and the associated variable are handled for every type, before the kind is looked
// at. Supplements are owned by their type, while the types it is built from are references, as
// several types may share them.
void walk_type(a_type* t) {
    walk_header(t->source_corresp);
    owned(t->derived_types, iek_derived_type_link);
    ref(t->assoc_variable, iek_variable);
    auto& v = t->variant;
    switch (t->kind) {
    case tk_error:
    case tk_void:
    case tk_float:
    case tk_imaginary:
    case tk_complex:
    case tk_unknown:
        break;
    case tk_integer:
        // An enum is an integer type with this flag set. It then owns its list of enumerator
        // constants; without the flag the same storage is read as a reference to a base type.
        if (v.integer.int_flags & itf_enum)
            owned(v.integer.enum_constants, iek_constant);
        else
            ref(v.integer.base_type, iek_type);
        break;
    case tk_pointer:
        ref(v.pointer.type, iek_type);
        break;
    case tk_routine:
        ref(v.routine.return_type, iek_type);
        owned(v.routine.extra_info, iek_routine_type_supplement);
        break;
    case tk_array:
        ref(v.array.element_type, iek_type);
        // The constant bound wins: with both bound flags set only bound_constant is followed. An
        // expression bound is followed only when atf_vla is clear. For a variable length array
        // neither is touched here; the iek_vla_dimension entries have a size_expr of their own. An
        // array with no bound flag adds nothing.
        if (v.array.array_flags & atf_constant_bound)
            ref(v.array.bound_constant, iek_constant);
        else if ((v.array.array_flags & atf_expr_bound) && !(v.array.array_flags & atf_vla))
            ref(v.array.bound_expr, iek_expr_node);
        break;
    case tk_class:
    case tk_struct:
    case tk_union:
        owned(v.class_struct_union.field_list, iek_field);
        owned(v.class_struct_union.extra_info, iek_class_type_supplement);
        break;
    case tk_typeref:
        ref(v.typeref.type, iek_type);
        ref(v.typeref.second_type, iek_type);
        break;
    case tk_ptr_to_member:
        ref(v.ptr_to_member.class_type, iek_type);
        ref(v.ptr_to_member.type, iek_type);
        break;
    case tk_template_param:
        owned(v.template_param.extra_info, iek_template_param_type_supplement);
        break;
    default:
        walk_failure("bad type kind");
    }
}

// Subexpressions and supplements are owned, whereas the types, variables, fields, routines and
// constants an expression mentions are references.
void walk_expr_node(an_expr_node* e) {
    ref(e->type, iek_type);
    note_entity_type(e->type);
    auto& v = e->variant;
    switch (e->kind) {
    case enk_error:
    case enk_address_of_ellipsis:
    case enk_lowered_value:
        break;
    case enk_operation:
        // Only the first operand is linked from here; the others follow by their next pointers.
        // For a + b * c the chain is a, then b * c, both at the same depth, and b and c lie one
        // level deeper. Long operand lists therefore do not add to the nesting.
        owned(v.operation.operands, iek_expr_node);
        break;
    case enk_constant:
        ref(v.constant, iek_constant);
        break;
    case enk_variable:
    case enk_variable_address:
        ref(v.variable, iek_variable);
        break;
    case enk_field:
        ref(v.field, iek_field);
        break;
    case enk_dynamic_init:
        owned(v.dynamic_init.dynamic_init, iek_dynamic_init);
        break;
    case enk_new_delete:
        owned(v.new_delete, iek_new_expr_supplement);
        break;
    case enk_throw:
        owned(v.throw_expr, iek_throw_expr_supplement);
        break;
    case enk_condition:
        owned(v.condition, iek_condition_supplement);
        break;
    case enk_object_lifetime:
        owned(v.object_lifetime.expr, iek_expr_node);
        ref(v.object_lifetime.lifetime, iek_object_lifetime);
        break;
    case enk_typeid:
        ref(v.typeid_expr.type, iek_type);
        owned(v.typeid_expr.expr, iek_expr_node);
        break;
    case enk_sizeof:
        // is_type tells which union member is valid. The type is shared and so a reference, the
        // operand expression belongs to this node.
        if (v.sizeof_expr.is_type)
            ref(v.sizeof_expr.type, iek_type);
        else
            owned(v.sizeof_expr.expr, iek_expr_node);
        break;
    case enk_statement_expr:
        owned(v.statement, iek_statement);
        break;
    case enk_routine_address:
        ref(v.routine, iek_routine);
        break;
    default:
        walk_failure("bad expr node kind");
    }
}

// Statements in sequence are joined by their next links and walked in a loop by walk_chain; only
// nested bodies use up depth.
void walk_statement(a_statement* s) {
    // Done before the switch for all kinds, which is why an expression statement or a computed
    // goto needs nothing more. A statement without an expression has null here, which link
    // accepts.
    owned(s->expr, iek_expr_node);
    auto& v = s->variant;
    switch (s->kind) {
    case stmk_expression:
    case stmk_computed_goto:
        break;
    case stmk_if:
        owned(v.if_stmt.then_statement, iek_statement);
        owned(v.if_stmt.else_statement, iek_statement);
        break;
    case stmk_while:
    case stmk_do_while:
        owned(v.loop.body, iek_statement);
        break;
    case stmk_goto:
    case stmk_label:
        // A label points back to its statement, so this link can close a cycle. Marking walks end
        // it because enter_entry sets the mark before the fields are walked.
        ref(v.label_ref.label, iek_label);
        ref(v.label_ref.lifetime, iek_object_lifetime);
        break;
    case stmk_return:
        owned(v.return_dynamic_init, iek_dynamic_init);
        break;
    case stmk_block:
        // The statements are walked from here. The block's scope is reached separately, as a
        // reference held by the iek_block supplement.
        owned(v.block.statements, iek_statement);
        owned(v.block.extra_info, iek_block);
        break;
    case stmk_for:
        owned(v.for_loop.body, iek_statement);
        owned(v.for_loop.extra_info, iek_for_loop_supplement);
        break;
    case stmk_switch:
        owned(v.switch_stmt.cases, iek_switch_case);
        owned(v.switch_stmt.body, iek_statement);
        break;
    case stmk_init:
        owned(v.init, iek_dynamic_init);
        break;
    case stmk_asm:
        ref(v.asm_entry, iek_asm_entry);
        break;
    case stmk_try:
        owned(v.try_block, iek_try_supplement);
        break;
    case stmk_vla_decl:
        ref(v.vla_dimension, iek_vla_dimension);
        break;
    case stmk_decl:
        if (v.decl.is_type)
            ref(v.decl.type, iek_type);
        else
            ref(v.decl.variable, iek_variable);
        break;
    case stmk_variable_end:
        ref(v.variable_end, iek_variable);
        break;
    default:
        walk_failure("bad statement kind");
    }
}

// The links to the variable, the destructor, the lifetimes and the next destruction are references
// for every kind. Only the operand depends on the kind, and of the operands only expressions are
// owned.
void walk_dynamic_init(a_dynamic_init* d) {
    ref(d->variable, iek_variable);
    ref(d->destructor, iek_routine);
    note_routine(d->destructor);
    ref(d->lifetime, iek_object_lifetime);
    ref(d->next_destruction, iek_dynamic_init);
    ref(d->init_expr_lifetime, iek_object_lifetime);
    switch (d->kind) {
    case dik_none:
    case dik_zero:
        break;
    case dik_constant:
    case dik_nonconstant_constant:
        ref(d->operand.constant, iek_constant);
        break;
    case dik_expression:
    case dik_call_returning_class:
    case dik_bitwise_copy:
        owned(d->operand.expr, iek_expr_node);
        break;
    // The one kind that uses both operands: the constructor itself, which is a reference and noted
    // as wanted, and the list of argument expressions, which this entry owns.
    case dik_constructor:
        ref(d->operand.routine, iek_routine);
        note_routine(d->operand.routine);
        owned(d->operand_2.args, iek_expr_node);
        break;
    default:
        walk_failure("bad dynamic init kind");
    }
    // marker_lifetime is followed only when this flag is set; otherwise the field is left alone,
    // also in a rewriting walk.
    if (d->flags2 & dif2_position_marker)
        ref(d->marker_lifetime, iek_object_lifetime);
}

// Works in two steps: the kind picks the member of the assoc union that names what the scope
// belongs to, then the lists common to all scope kinds are walked. A function scope has extra
// fields that are walked only for that kind.
void walk_scope(a_scope* s) {
    switch (s->kind) {
    case sck_file:
        break;
    case sck_function:
        ref(s->assoc.assoc_routine, iek_routine);
        owned(s->function.parameters, iek_variable);
        owned(s->function.ctor_inits, iek_ctor_init);
        ref(s->function.lifetime, iek_object_lifetime);
        ref(s->function.variable_1, iek_variable);
        ref(s->function.variable_2, iek_variable);
        ref(s->function.named_return_value, iek_variable);
        break;
    case sck_func_prototype:
        ref(s->assoc.routine_type, iek_type);
        break;
    case sck_block:
        ref(s->assoc.handler, iek_handler);
        break;
    case sck_namespace:
        ref(s->assoc.namespace_entry, iek_namespace);
        break;
    case sck_class:
        ref(s->assoc.class_type, iek_type);
        break;
    case sck_condition:
        ref(s->assoc.statement, iek_statement);
        break;
    default:
        walk_failure("bad scope kind");
    }
    ref(s->assoc_statement, iek_statement);
    ref(s->lifetime, iek_object_lifetime);
    // These lists are what makes the entries below a scope owned. Elsewhere the same variables,
    // types and routines are mostly reached as references. The order of the calls is the order in
    // which the callbacks see the lists.
    owned(s->constants, iek_constant);
    owned(s->types, iek_type);
    owned(s->variables, iek_variable);
    owned(s->block_variables, iek_variable);
    owned(s->labels, iek_label);
    owned(s->routines, iek_routine);
    owned(s->asm_entries, iek_asm_entry);
    owned(s->nested_scopes, iek_scope);
    owned(s->namespaces, iek_namespace);
    owned(s->using_declarations, iek_using_declaration);
    owned(s->dynamic_inits, iek_dynamic_init);
    owned(s->local_static_inits, iek_local_static_init);
    owned(s->vla_dimensions, iek_vla_dimension);
    owned(s->pragmas, iek_pragma);
    owned(s->templates, iek_template);
}

// Hands out the address of the link rather than its value, so that walk_chain and
// rewrite_entry_pointers can both replace it and follow it without knowing the record type.
template <typename T> void** next_of(T* record) {
    return reinterpret_cast<void**>(&record->next);
}

// Walks every field of the entry except its list link; returns the address
// of the list link (null for kinds without one).
void** walk_fields(void* entry, an_il_entry_kind kind) {
    // The kind is trusted to match the record, since the pointer itself carries no type. Each case
    // must cast to the right record, pass on every pointer field with its target kind, and return
    // the list link without walking it. The callers deal with the link, so that a long list is a
    // loop and not a recursion.
    switch (kind) {
    case iek_source_file: {
        auto* f = static_cast<a_source_file_entry*>(entry);
        text(f->file_name, iek_other_text);
        text(f->full_name, iek_other_text);
        text(f->third_name, iek_other_text);
        owned(f->first_child, iek_source_file);
        ref(f->last_child, iek_source_file);
        return next_of(f);
    }
    case iek_constant: {
        auto* c = static_cast<a_constant*>(entry);
        walk_constant(c);
        return next_of(c);
    }
    case iek_param_type: {
        auto* p = static_cast<a_param_type*>(entry);
        ref(p->type, iek_type);
        ref(p->decl_type, iek_type);
        text(p->name, iek_name_text);
        owned(p->default_arg, iek_expr_node);
        ref(p->decl_position, iek_decl_position);
        return next_of(p);
    }
    case iek_routine_type_supplement: {
        auto* x = static_cast<a_routine_type_supplement*>(entry);
        owned(x->param_type_list, iek_param_type);
        ref(x->assoc_routine, iek_routine);
        ref(x->this_class, iek_type);
        ref(x->param_scope, iek_scope);
        owned(x->exception_specification, iek_exception_specification);
        return nullptr;
    }
    case iek_derived_type_link: {
        auto* l = static_cast<a_derived_type_link*>(entry);
        ref(l->derived_type, iek_type);
        return next_of(l);
    }
    case iek_type: {
        auto* t = static_cast<a_type*>(entry);
        walk_type(t);
        return next_of(t);
    }
    case iek_variable: {
        auto* v = static_cast<a_variable*>(entry);
        walk_header(v->source_corresp);
        ref(v->type, iek_type);
        note_entity_type(v->type);
        ref(v->param_type, iek_param_type);
        walk_symbol_refs(v->symbol_refs);
        // other_text_1 is only looked at when the flag is set, unlike other_text_2 below, which is
        // handled for every variable.
        if (v->flags & vf_other_text)
            text(v->other_text_1, iek_other_text);
        // init_kind is the discriminator of the initializer union: 1 means a constant, 2 a dynamic
        // init. With any other value the union is not read. Both are references; constants and
        // dynamic inits have owned lists in the scope.
        if (v->init_kind == 1)
            ref(v->initializer.constant, iek_constant);
        else if (v->init_kind == 2)
            ref(v->initializer.dynamic_init, iek_dynamic_init);
        ref(v->template_entry, iek_template);
        text(v->other_text_2, iek_other_text);
        ref(v->related_variable, iek_variable);
        return next_of(v);
    }
    case iek_field: {
        auto* f = static_cast<a_field*>(entry);
        walk_header(f->source_corresp);
        ref(f->type, iek_type);
        note_entity_type(f->type);
        return next_of(f);
    }
    case iek_exception_specification:
        owned(static_cast<an_exception_specification*>(entry)->first, iek_exception_spec_type);
        return nullptr;
    case iek_exception_spec_type: {
        auto* e = static_cast<an_exception_spec_type*>(entry);
        ref(e->type, iek_type);
        return next_of(e);
    }
    case iek_routine: {
        auto* r = static_cast<a_routine*>(entry);
        walk_header(r->source_corresp);
        ref(r->type, iek_type);
        note_entity_type(r->type);
        walk_symbol_refs(r->symbol_refs);
        owned(r->types, iek_type_list);
        owned(r->template_args, iek_template_arg);
        ref(r->template_entry, iek_template);
        text(r->other_text_1, iek_other_text);
        ref(r->routine_1, iek_routine);
        text(r->other_text_2, iek_other_text);
        ref(r->related_routine, iek_routine);
        ref(r->routine_2, iek_routine);
        return next_of(r);
    }
    case iek_label: {
        auto* l = static_cast<a_label*>(entry);
        walk_header(l->source_corresp);
        ref(l->statement, iek_statement);
        return next_of(l);
    }
    case iek_expr_node: {
        auto* e = static_cast<an_expr_node*>(entry);
        walk_expr_node(e);
        return next_of(e);
    }
    case iek_for_loop_supplement: {
        auto* f = static_cast<a_for_loop_supplement*>(entry);
        owned(f->init_statement, iek_statement);
        owned(f->increment, iek_expr_node);
        ref(f->assoc_scope, iek_scope);
        return nullptr;
    }
    case iek_switch_case: {
        auto* c = static_cast<a_switch_case*>(entry);
        owned(c->case_value, iek_constant);
        owned(c->more_values, iek_constant_list);
        ref(c->assoc_statement, iek_statement);
        return next_of(c);
    }
    case iek_handler: {
        auto* h = static_cast<a_handler*>(entry);
        ref(h->parameter, iek_variable);
        owned(h->statement, iek_statement);
        owned(h->dynamic_init, iek_dynamic_init);
        return next_of(h);
    }
    case iek_try_supplement: {
        auto* t = static_cast<a_try_supplement*>(entry);
        owned(t->statement, iek_statement);
        owned(t->handlers, iek_handler);
        ref(t->lifetime, iek_object_lifetime);
        return nullptr;
    }
    case iek_block: {
        auto* b = static_cast<a_block_supplement*>(entry);
        ref(b->assoc_scope, iek_scope);
        ref(b->lifetime, iek_object_lifetime);
        return nullptr;
    }
    case iek_statement: {
        auto* s = static_cast<a_statement*>(entry);
        walk_statement(s);
        return next_of(s);
    }
    case iek_object_lifetime: {
        auto* l = static_cast<an_object_lifetime*>(entry);
        // The owner of a lifetime can be of several entry kinds, so its kind is stored beside it.
        walk_entity_by_kind(l->assoc_entry, l->assoc_entry_kind);
        ref(l->destructions, iek_dynamic_init);
        ref(l->parent_lifetime, iek_object_lifetime);
        ref(l->parent_position, iek_dynamic_init);
        owned(l->first_child, iek_object_lifetime);
        // The list link has another name in this record, so next_of cannot be used. The siblings
        // form the chain, and first_child leads one level down.
        return reinterpret_cast<void**>(&l->next_sibling);
    }
    case iek_scope: {
        auto* s = static_cast<a_scope*>(entry);
        walk_scope(s);
        return next_of(s);
    }
    // These kinds have no pointers to follow and no list link, so a null return ends the chain
    // after this single entry.
    case iek_name_text:
    case iek_string_literal_text:
    case iek_other_text:
    case iek_complex_value:
    case iek_decl_position:
        return nullptr;
    case iek_namespace: {
        auto* n = static_cast<a_namespace*>(entry);
        walk_header(n->source_corresp);
        // An alias refers to another namespace, a real namespace to its scope, and both share one
        // union.
        if (n->is_alias)
            ref(n->variant.namespace_entry, iek_namespace);
        else
            ref(n->variant.scope, iek_scope);
        return next_of(n);
    }
    case iek_using_declaration: {
        auto* u = static_cast<a_using_declaration*>(entry);
        walk_entity_by_kind(u->entity, u->entity_kind);
        // Selects between class and namespace in the same way as the parent in walk_header, but
        // with a bit in the declaration's own flags.
        if (u->flags & 0x02)
            ref(u->scope_entity.class_type, iek_type);
        else
            ref(u->scope_entity.namespace_entry, iek_namespace);
        return next_of(u);
    }
    case iek_dynamic_init: {
        auto* d = static_cast<a_dynamic_init*>(entry);
        walk_dynamic_init(d);
        return next_of(d);
    }
    case iek_local_static_init: {
        auto* l = static_cast<a_local_static_init*>(entry);
        ref(l->variable, iek_variable);
        // The same coding as a variable's init_kind: 1 is a constant, 2 a dynamic init, and other
        // values have nothing to follow.
        if (l->kind == 1)
            ref(l->constant, iek_constant);
        else if (l->kind == 2)
            ref(l->dynamic_init, iek_dynamic_init);
        ref(l->lifetime, iek_object_lifetime);
        return next_of(l);
    }
    case iek_vla_dimension: {
        auto* d = static_cast<a_vla_dimension*>(entry);
        ref(d->array_type, iek_type);
        ref(d->size_expr, iek_expr_node);
        return next_of(d);
    }
    case iek_virtual_function_override: {
        auto* o = static_cast<a_virtual_function_override*>(entry);
        ref(o->overriding_routine, iek_routine);
        ref(o->overridden_routine, iek_routine);
        ref(o->overriding_base, iek_base_class);
        ref(o->overridden_base, iek_base_class);
        return next_of(o);
    }
    case iek_base_class_path_element: {
        // Several kinds share the a_list_pair record and differ only in which member they use.
        // Passing the wrong one of these kinds would read the pointer as the wrong type of entry.
        auto* p = static_cast<a_list_pair*>(entry);
        ref(p->base_class, iek_base_class);
        return next_of(p);
    }
    case iek_base_class_path_list: {
        auto* p = static_cast<a_list_pair*>(entry);
        owned(p->path, iek_base_class_path_element);
        return next_of(p);
    }
    case iek_base_class: {
        auto* b = static_cast<a_base_class*>(entry);
        ref(b->derived_class, iek_type);
        ref(b->type, iek_type);
        ref(b->related_base_class, iek_base_class);
        owned(b->paths, iek_base_class_path_list);
        owned(b->overrides, iek_virtual_function_override);
        return next_of(b);
    }
    case iek_type_list: {
        auto* p = static_cast<a_list_pair*>(entry);
        ref(p->type, iek_type);
        return next_of(p);
    }
    case iek_routine_list: {
        auto* p = static_cast<a_list_pair*>(entry);
        ref(p->routine, iek_routine);
        return next_of(p);
    }
    // The class owns its base class list and its helper lists, but the types and routines named by
    // those helper lists are references. The member scope is a reference as well.
    case iek_class_type_supplement: {
        auto* x = static_cast<a_class_type_supplement*>(entry);
        owned(x->base_classes, iek_base_class);
        ref(x->base_class_2, iek_base_class);
        ref(x->field_1, iek_field);
        owned(x->types_1, iek_type_list);
        owned(x->routines, iek_routine_list);
        owned(x->types_2, iek_type_list);
        ref(x->assoc_scope, iek_scope);
        ref(x->template_entry, iek_template);
        owned(x->template_args_1, iek_template_arg);
        owned(x->template_args_2, iek_template_arg);
        ref(x->routine_1, iek_routine);
        ref(x->routine_2, iek_routine);
        return nullptr;
    }
    case iek_template_param_type_supplement: {
        auto* x = static_cast<a_template_param_type_supplement*>(entry);
        ref(x->type, iek_type);
        ref(x->expr, iek_expr_node);
        return nullptr;
    }
    case iek_ctor_init: {
        auto* c = static_cast<a_ctor_init*>(entry);
        switch (c->kind) {
        case cik_virtual_base:
        case cik_direct_base:
            ref(c->variant.base_class, iek_base_class);
            break;
        case cik_member:
            ref(c->variant.field, iek_field);
            break;
        default:
            walk_failure("bad constructor init kind");
        }
        owned(c->dynamic_init, iek_dynamic_init);
        return next_of(c);
    }
    case iek_asm_entry: {
        auto* a = static_cast<an_asm_entry*>(entry);
        walk_header(a->source_corresp);
        ref(a->text, iek_constant);
        owned(a->operands, iek_asm_operand);
        owned(a->clobbers, iek_asm_clobber);
        return next_of(a);
    }
    case iek_asm_operand: {
        auto* o = static_cast<an_asm_operand*>(entry);
        owned(o->classes, iek_asm_constraint_class);
        owned(o->expr, iek_expr_node);
        return next_of(o);
    }
    case iek_asm_constraint_class:
        return next_of(static_cast<an_asm_constraint_class*>(entry));
    case iek_asm_clobber:
        return next_of(static_cast<an_asm_clobber*>(entry));
    case iek_template_arg: {
        auto* a = static_cast<a_template_arg*>(entry);
        switch (a->kind) {
        case tak_type:
            ref(a->variant.type, iek_type);
            break;
        case tak_nontype:
            // With this bit set the argument has no constant that could be followed, and the
            // variant is not read.
            if (!(a->flags & 0x01))
                ref(a->variant.constant, iek_constant);
            break;
        case tak_template:
            ref(a->variant.templ, iek_template);
            break;
        default:
            walk_failure("bad template arg kind");
        }
        return next_of(a);
    }
    case iek_new_expr_supplement: {
        auto* n = static_cast<a_new_delete_supplement*>(entry);
        ref(n->type, iek_type);
        ref(n->routine, iek_routine);
        owned(n->args, iek_expr_node);
        owned(n->dynamic_init, iek_dynamic_init);
        owned(n->dynamic_init_2, iek_dynamic_init);
        return nullptr;
    }
    case iek_throw_expr_supplement: {
        auto* t = static_cast<a_throw_supplement*>(entry);
        ref(t->type, iek_type);
        owned(t->dynamic_init, iek_dynamic_init);
        ref(t->routine, iek_routine);
        return nullptr;
    }
    case iek_condition_supplement: {
        auto* c = static_cast<a_condition_supplement*>(entry);
        ref(c->scope, iek_scope);
        owned(c->dynamic_init, iek_dynamic_init);
        owned(c->expr, iek_expr_node);
        return nullptr;
    }
    case iek_local_entity_list: {
        auto* l = static_cast<a_local_entity_list_entry*>(entry);
        ref(l->routine, iek_routine);
        ref(l->types, iek_type);
        ref(l->variables, iek_variable);
        return next_of(l);
    }
    case iek_pragma: {
        auto* p = static_cast<a_pragma*>(entry);
        walk_entity_by_kind(p->entity, p->entity_kind);
        text(p->text, iek_other_text);
        // Both ends are included: kinds 55 and 64 have the constant followed, 54 and 65 leave the
        // variant unread.
        if (p->kind >= 55 && p->kind <= 64)
            ref(p->variant.constant, iek_constant);
        return next_of(p);
    }
    case iek_template: {
        auto* t = static_cast<a_template*>(entry);
        walk_header(t->source_corresp);
        ref(t->params, iek_template_param_list);
        // Kinds 1 and 5 use the type, 2 and 3 the routine, 4 the variable, while 0 and 6 have no
        // entity to follow. Kind 7 already ends in walk_failure.
        switch (t->kind) {
        case 0:
        case 6:
            break;
        case 1:
        case 5:
            ref(t->entity.type, iek_type);
            break;
        case 2:
        case 3:
            ref(t->entity.routine, iek_routine);
            break;
        case 4:
            ref(t->entity.variable, iek_variable);
            break;
        default:
            walk_failure("bad template kind");
        }
        ref(t->prototype_entry, iek_template);
        ref(t->definition_entry, iek_template);
        ref(t->copied_from_entry, iek_template);
        return next_of(t);
    }
    case iek_macro: {
        auto* m = static_cast<a_macro_entry*>(entry);
        walk_header(m->source_corresp);
        text(m->text, iek_other_text);
        return next_of(m);
    }
    case iek_constant_list: {
        auto* p = static_cast<a_list_pair*>(entry);
        ref(p->constant, iek_constant);
        return next_of(p);
    }
    case iek_template_param_list: {
        auto* l = static_cast<a_template_param_list*>(entry);
        ref(l->enclosing_list, iek_template_param_list);
        owned(l->first, iek_template_param);
        return nullptr;
    }
    case iek_template_param: {
        auto* p = static_cast<a_template_param*>(entry);
        walk_header(p->source_corresp);
        // The parameter and its default are two unions steered by the same kind, so they must be
        // read alike. A parameter without a default may simply hold null there.
        switch (p->kind) {
        case tpk_none:
            break;
        case tpk_type:
            ref(p->param.type, iek_type);
            ref(p->default_arg.type, iek_type);
            break;
        case tpk_nontype:
            ref(p->param.constant, iek_constant);
            ref(p->default_arg.constant, iek_constant);
            break;
        case tpk_template:
            ref(p->param.templ, iek_template);
            ref(p->default_arg.templ, iek_template);
            break;
        default:
            assertion_failed(__FILE__, __LINE__, "unexpected template parameter kind", nullptr);
        }
        return next_of(p);
    }
    case iek_seq_lookup_entry: {
        auto* l = static_cast<a_line_range_entry*>(entry);
        ref(l->source_file, iek_source_file);
        return next_of(l);
    }
    default:
        walk_failure("bad entry kind");
    }
}

a_boolean is_text_kind(an_il_entry_kind kind) {
    return kind == iek_name_text || kind == iek_string_literal_text || kind == iek_other_text;
}

// The visit decision of the walks without a pre-visit callback.
a_boolean enter_entry(void* entry, an_il_entry_kind kind) {
    // The callback takes over the decision completely: a nonzero result means do not enter. Marks
    // and the file-scope test below are skipped, so such a callback must itself recognise entries
    // it has seen, or a cycle of references would never end.
    if (st.pre_visit_callback != nullptr)
        return !st.pre_visit_callback(entry, kind);
    // Must come before il_entry_flags is called: text is entered without any flags being read or a
    // mark being kept.
    if (is_text_kind(kind))
        return TRUE;
    uint8_t& flags = il_entry_flags(entry);
    // A walk that is not meant to cover the file scope stops at its border. The entry is reported
    // and left unmarked, and its subtree is not walked.
    if ((flags & ilf_file_scope) && !st.walk_file_scope) {
        f_possibly_add_orphaned_file_scope_il_entry(entry, kind, curr_trans_unit);
        return FALSE;
    }
    // The polarity has to be either 0 or ilf_marked for this comparison to work. With ilf_marked,
    // unmarked entries are entered and get the mark; with 0, marked entries are entered and lose
    // it. In both cases an entry already in the target state counts as visited.
    if ((flags & ilf_marked) == st.polarity)
        return FALSE;
    // Changes the one mark and keeps the other flags. This happens before any field is walked, so
    // a reference that leads back to the entry finds it already visited.
    flags = uint8_t((flags & ~ilf_marked) | st.polarity);
    return TRUE;
}

} // namespace

namespace {

void walk_chain(void* entry, an_il_entry_kind kind) {
    // Counts the nesting of chains, not the entries in them: a list of a thousand statements adds
    // one.
    ++st.depth;
    while (entry != nullptr) {
        // A refused entry ends the whole chain, not just its own visit. In a marking walk nothing
        // is lost by this, as the visit that set the mark also goes on along that entry's list
        // link.
        if (!enter_entry(entry, kind))
            break;
        if (kind < 1 || kind >= number_of_il_entry_kinds)
            walk_failure("bad entry kind");
        void** next = walk_fields(entry, kind);
        // Runs after the subtree but before the list link is read. The link lies inside the entry,
        // so the callback must leave the entry's memory valid.
        if (st.post_visit_callback != nullptr)
            st.post_visit_callback(entry, kind);
        if (next == nullptr)
            break;
        // The list link counts as an owned link to an entry of the same kind. The callback is also
        // called with null at the end of the list, and whatever it returns is where the chain goes
        // on.
        if (st.owned_link_callback != nullptr)
            *next = st.owned_link_callback(*next, kind);
        entry = *next;
    }
    --st.depth;
}

} // namespace

// Serves both as the entry point of a walk and as the recursive step taken by link. The mode,
// polarity and callbacks in il_walk_state must be set before the outermost call.
void walk_entry_and_subtree(void* entry, an_il_entry_kind kind) {
    // A list already in place means that this call is nested in a running walk, so it only adds a
    // chain. With a post-visit callback no list is ever set up, and every call takes this path.
    if (st.deferred != nullptr || st.post_visit_callback != nullptr) {
        walk_chain(entry, kind);
        return;
    }
    // The outermost call of the walk walks what was put aside.
    a_deferred_walk_list deferred;
    // The state now points to a local of this call, which is why the pointer has to be cleared
    // again before returning. A pointer left behind would also make the next walk take itself for
    // a nested one.
    st.deferred = &deferred;
    st.depth = 0;
    walk_chain(entry, kind);
    while (!deferred.empty()) {
        // Copied and removed before the walk, because walking it can put further entries aside,
        // and a growing vector may move its elements. The entry put aside last is walked first,
        // and since the depth is back at 0 each one gets the full depth again.
        a_deferred_walk next = deferred.back();
        deferred.pop_back();
        walk_chain(next.entry, next.kind);
    }
    st.deferred = nullptr;
}

// Treats a single entry as entered without asking enter_entry: no mark is tested or set on it and
// no pre-visit callback runs for it. The subtrees behind its fields are walked as usual, but its
// own list link is neither followed nor passed to the owned-link callback.
void walk_entry_fields(void* entry, an_il_entry_kind kind) {
    if (kind < 1 || kind >= number_of_il_entry_kinds)
        walk_failure("bad entry kind");
    walk_fields(entry, kind);
    if (st.post_visit_callback != nullptr)
        st.post_visit_callback(entry, kind);
}

// Passes each pointer of one entry to the callbacks and stores the results, without going into the
// entries they point to. Text fields go to the reference callback, as do all pointers that are not
// owned links.
void rewrite_entry_pointers(void* entry, an_il_entry_kind kind,
                            an_il_pointer_callback reference_callback,
                            an_il_pointer_callback owned_link_callback) {
    // The saved copy lets this function be called while another walk is under way. That walk's
    // callbacks, depth and list of entries put aside come back unchanged at the end.
    an_il_walk_state saved = il_walk_state;
    il_walk_state = an_il_walk_state{};
    st.mode = iwm_rewrite;
    st.reference_callback = reference_callback;
    st.owned_link_callback = owned_link_callback;
    if (kind < 1 || kind >= number_of_il_entry_kinds)
        walk_failure("bad entry kind");
    // walk_fields leaves out the list link, so it is rewritten separately here, null included. It
    // is the last pointer of the entry to change.
    void** next = walk_fields(entry, kind);
    if (next != nullptr && owned_link_callback != nullptr)
        *next = owned_link_callback(*next, kind);
    il_walk_state = saved;
}
