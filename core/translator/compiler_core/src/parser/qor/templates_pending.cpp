// Members of class template instances that the class template defines
// outside its class or in it: pairing an instance's members with those
// definitions, recording the uses of the instances, and making the
// definitions of the used ones by replaying the definition tokens with the
// template's parameters bound to the instance's arguments. The definitions
// are made in the end-of-unit passes of the wrap-up, inline ones too: a
// definition is read as a declaration of its own, which cannot begin inside
// the body that uses it. A body given in the class is parsed in the
// instance's class once the class is complete, when the member is needed
// by then (a virtual one is), else in those passes.
#include "parser/qor/templates.h"

#include "parser/qor/class_decl.h"
#include "parser/qor/class_decl_internal.h"
#include "parser/qor/decl_inits.h"
#include "parser/qor/decl_spec.h"
#include "parser/qor/declarator.h"
#include "parser/qor/decls.h"
#include "parser/qor/error.h"
#include "parser/qor/fe_init.h"
#include "parser/qor/func_def.h"
#include "parser/qor/il.h"
#include "parser/qor/il_alloc.h"
#include "parser/qor/lexical.h"
#include "parser/qor/lookup.h"
#include "parser/qor/lower_il.h"
#include "parser/qor/lower_name.h"
#include "parser/qor/scope_stk.h"
#include "parser/qor/symbol_tbl.h"
#include "parser/qor/trans_corresp.h"
#include "parser/qor/trans_unit.h"
#include "parser/qor/types.h"

#include <cstring>
#include <vector>

namespace {

constexpr int msg_expected_semicolon = 65;
constexpr int msg_no_member = 135;
constexpr int msg_incompatible_declaration = 147;
constexpr int msg_function_type_not_allowed = 168;
constexpr int msg_nonstatic_defined_outside = 246;
constexpr int msg_function_already_defined = 302;
constexpr int msg_excessive_recursion = 456;
constexpr int msg_no_matching_instance = 493;

// The unit's instantiations-required list, in the order of recording.
template_instance_info* required_head = nullptr;
template_instance_info* required_tail = nullptr;
// The instance whose definition is being replayed (the instances it needs
// record it as the one that needed them).
template_instance_info* curr_replay = nullptr;
// Uses recorded while a class definition is parsed wait here until the
// outermost class is complete.
template_instance_info* deferred_uses = nullptr;
a_boolean deferred_uses_running = FALSE;
// The instance entries of the run, in the order they were made.
template_instance_entry* entries_head = nullptr;
template_instance_entry* entries_tail = nullptr;
// Set when the end-of-unit passes of the wrap-up begin; a unit that
// records a pending instance again while they run needs another pass.
a_boolean instantiation_pass_running = FALSE;
a_boolean any_unit_needs_another_pass = FALSE;

template_instance_entry* new_instance_entry(template_instance_info* info) {
    template_instance_entry* entry = alloc_template_instance_entry();
    entry->instance_info = info;
    if (entries_tail == nullptr)
        entries_head = entry;
    else
        entries_tail->next = entry;
    entries_tail = entry;
    return entry;
}

// The IL entity of an instance: its variable or routine.
a_source_corresp* instance_header(template_instance_info* info) {
    a_symbol* instance = info->instance;
    if (instance->kind == sk_static_data_member) {
        a_variable* variable = instance->variant.static_data_member.ptr;
        return variable != nullptr ? &variable->source_corresp : nullptr;
    }
    a_routine* routine = instance->variant.routine.ptr;
    return routine != nullptr ? &routine->source_corresp : nullptr;
}

// The body the class template's member function (or friend function)
// gives in its class, for the member (or friend) of an instance; none when
// it has none.
const token_cache* in_class_body(template_instance_info* info) {
    const a_symbol_kind kind = info->templ->kind;
    if ((kind != sk_member_function && kind != sk_routine) || info->instance->kind != kind)
        return nullptr;
    template_symbol_supplement* record = template_supplement_of_member(info->templ);
    return record != nullptr && record->inline_body.head != nullptr ? &record->inline_body
                                                                    : nullptr;
}

// Gives the instance its entry: the entry of the canonical entity it
// corresponds to in another unit, else a new one.
void give_instance_entry(template_instance_info* info) {
    if (info->instance_entry != nullptr)
        return;
    // A body given in the class is inline: every unit that needs it defines
    // it, whatever another unit did.
    if (in_class_body(info) != nullptr) {
        info->instance_entry = new_instance_entry(info);
        return;
    }
    a_source_corresp* header = instance_header(info);
    trans_corresp_record* corresp = header != nullptr ? header->corresp : nullptr;
    void* canonical = corresp != nullptr ? corresp->canonical : nullptr;
    if (canonical != nullptr && canonical != static_cast<void*>(header)) {
        auto* other = static_cast<a_source_corresp*>(canonical);
        template_instance_info* shared =
            other->symbol != nullptr ? template_instance_info_of_symbol(other->symbol) : nullptr;
        if (shared != nullptr && shared->instance_entry != nullptr) {
            info->instance_entry = shared->instance_entry;
            return;
        }
    }
    info->instance_entry = new_instance_entry(info);
}

int routine_param_count(a_routine* routine) {
    a_type* type = skip_typerefs(routine->type);
    if (type == nullptr || type->kind != tk_routine)
        return -1;
    const auto* extra = type->variant.routine.extra_info;
    if (extra->flags3 & rtf3_has_ellipsis)
        return 255;
    int count = 0;
    for (a_param_type* p = extra->param_type_list; p != nullptr; p = p->next)
        ++count;
    return count;
}

a_boolean routine_used(a_routine* routine) {
    return (routine->source_corresp.flags3 & scf3_referenced) || (routine->flags2 & rf2_used) ||
           (routine->flags1 & (rf1_address_taken | rf1_virtual));
}

// Makes the instance record of the member for the definition. A member
// whose name and number of parameters several definitions share gets a
// record for each; the first replay that defines it ends the search.
void link_instance(a_symbol* definition, a_symbol* member) {
    template_symbol_supplement* record = template_supplement_of_member(definition);
    template_symbol_supplement* own = own_template_supplement(member);
    template_instance_info** link = &own->instance_info;
    for (; *link != nullptr; link = &(*link)->next_of_member) {
        if ((*link)->templ == definition)
            return;
    }
    auto* info = alloc_cleared_record<template_instance_info>();
    info->instance = member;
    info->templ = definition;
    info->next = record->instance_list;
    record->instance_list = info;
    *link = info;
    // A member used before its definition was seen, and a virtual one
    // (its class's function table uses it).
    a_boolean used = FALSE;
    if (member->kind == sk_static_data_member) {
        a_variable* variable = member->variant.static_data_member.ptr;
        used = variable != nullptr && (variable->source_corresp.flags3 & scf3_referenced);
    } else if (member->variant.routine.ptr != nullptr) {
        used = routine_used(member->variant.routine.ptr);
    }
    if (used)
        record_template_instance_use(info, TRUE, 0);
}

a_boolean add_to_instantiations_required_list(template_instance_info* info) {
    if (info->flags & tiif_on_required_list) {
        if ((info->flags & tiif_needed) && info->instance_entry != nullptr &&
            !(info->instance_entry->flags & tief_done) && instantiation_pass_running) {
            if (curr_trans_unit != nullptr)
                curr_trans_unit->instantiations_pending = 1;
            any_unit_needs_another_pass = TRUE;
        }
        return FALSE;
    }
    info->flags |= tiif_on_required_list;
    info->next_required = nullptr;
    if (required_tail == nullptr)
        required_head = info;
    else
        required_tail->next_required = info;
    required_tail = info;
    return TRUE;
}

a_boolean instance_is_defined(template_instance_info* info) {
    a_symbol* member = info->instance;
    if (member->kind == sk_static_data_member) {
        a_variable* variable = member->variant.static_data_member.ptr;
        return variable == nullptr || (variable->flags3 & vf3_defined);
    }
    a_routine* routine = member->variant.routine.ptr;
    return routine == nullptr || (routine->source_corresp.flags3 & scf3_defined);
}

a_boolean template_definition_is_available(template_instance_info* info) {
    // A function template's definition, the body a class template's member
    // function gives in its class, or the definition outside the class
    // template that a member of an instance pairs with.
    a_symbol* templ = info->templ;
    template_symbol_supplement* record = templ->kind == sk_function_template
                                             ? templ->variant.template_info
                                             : template_supplement_of_member(templ);
    if (record == nullptr)
        return FALSE;
    if (templ->kind == sk_function_template)
        return record->defined;
    if (in_class_body(info) != nullptr)
        return instance_member_body_is_waiting(info->instance);
    return record->definition_cache.head != nullptr;
}

// The arguments of the class instance that encloses a member's class.
a_template_arg* enclosing_instance_args(a_type* class_type) {
    while (class_type != nullptr) {
        a_template_arg* args = template_args_of_class(class_type);
        if (args != nullptr)
            return args;
        class_type = (class_type->source_corresp.flags2 & scf2_class_member)
                         ? class_type->source_corresp.parent.class_type
                         : nullptr;
    }
    return nullptr;
}

// The arguments a definition outside the classes names by all its headers
// (those of the class and of every instance around it, outermost first):
// a new list; none when it names only the class's own.
a_template_arg* definition_args_for_class(template_symbol_supplement* record,
                                          a_type* class_type) {
    if (!record->definition_binds_class_args)
        return nullptr;
    return enclosing_instances_args(class_type, template_args_of_class(class_type));
}

// TRUE when two routine types take the same parameters and qualify
// "this" alike.
a_boolean same_parameters(a_type* a, a_type* b) {
    a = skip_typerefs(a);
    b = skip_typerefs(b);
    if (a == nullptr || b == nullptr || a->kind != tk_routine || b->kind != tk_routine)
        return FALSE;
    const auto* ea = a->variant.routine.extra_info;
    const auto* eb = b->variant.routine.extra_info;
    constexpr a_type_qualifier_set cv = tq_const | tq_volatile;
    if ((ea->flags3 & rtf3_has_ellipsis) != (eb->flags3 & rtf3_has_ellipsis) ||
        (ea->this_qualifiers & cv) != (eb->this_qualifiers & cv))
        return FALSE;
    // The conversion type of a conversion function.
    a_type* ra = a->variant.routine.return_type;
    a_type* rb = b->variant.routine.return_type;
    if (ra != nullptr && rb != nullptr && !identical_types(ra, rb))
        return FALSE;
    a_param_type* pa = ea->param_type_list;
    a_param_type* pb = eb->param_type_list;
    for (; pa != nullptr && pb != nullptr; pa = pa->next, pb = pb->next) {
        if (!identical_types(pa->type, pb->type))
            return FALSE;
    }
    return pa == nullptr && pb == nullptr;
}

// The routine type a member function's definition declares in a class of
// an instance: its declarator's parameters (and a conversion function's
// type, its result) read in that class with the template's parameters
// naming the instance's arguments. None when they cannot be read without
// a diagnostic.
a_type* declared_routine_type(template_symbol_supplement* record, a_symbol* member,
                              a_type* class_type) {
    if (record->declarator_suffix.head == nullptr)
        return nullptr;
    const int errors = front_end_error_count;
    a_source_position saved_position = curr_token_pos;
    a_template_arg* combined = definition_args_for_class(record, class_type);
    push_template_instantiation_scope(record->cache_param_list, nullptr, nullptr, member,
                                      record->member_of_template,
                                      combined != nullptr ? combined
                                                          : enclosing_instance_args(class_type),
                                      FALSE, 0);
    push_class_reactivation_scope(class_type, 0);
    insert_cached_tokens_into_stream(&record->declarator_suffix);
    a_type* routine = nullptr;
    a_type* result = nullptr;
    if (curr_token == tok_operator) {
        a_source_position operator_position = curr_token_pos;
        get_token();
        if (scan_conversion_type_name(&operator_position, TRUE, nullptr, class_type)) {
            result = curr_identifier_locator.operator_info.conversion_type;
            get_token();
        }
    }
    if (curr_token == tok_lparen) {
        get_token();
        function_declarator(&routine, nullptr, nullptr, class_type, TRUE,
                            record->member_special_kind == 1, FALSE, TRUE, FALSE, FALSE, FALSE,
                            nullptr);
        if (routine != nullptr)
            routine->variant.routine.return_type = result;
    }
    a_boolean rest = curr_token != tok_end_of_source;
    while (curr_token != tok_end_of_source)
        get_token();
    pop_class_reactivation_scope();
    pop_template_instantiation_scope();
    free_template_arg_list(combined);
    get_token();
    curr_token_pos = saved_position;
    return errors == front_end_error_count && !rest ? routine : nullptr;
}

} // namespace

a_type* placeholder_template_param_type = nullptr;

// A class a member definition has been replayed for, or whose declarator
// has been read for it.
struct a_replayed_class {
    a_replayed_class* next;
    a_type* class_type;
    a_boolean replayed;
    // The routine type the declarator declares in the class (none when it
    // could not be read), and whether reading it reported an error.
    a_boolean declarator_read;
    a_boolean declarator_failed;
    a_type* declared;
};

namespace {

a_replayed_class* replayed_class(template_symbol_supplement* record, a_type* class_type) {
    for (a_replayed_class* r = record->replayed_classes; r != nullptr; r = r->next) {
        if (r->class_type == class_type)
            return r;
    }
    auto* r = alloc_cleared_record<a_replayed_class>();
    r->class_type = class_type;
    r->next = record->replayed_classes;
    record->replayed_classes = r;
    return r;
}

// TRUE the first time for the definition and the class.
a_boolean note_replay(template_symbol_supplement* record, a_type* class_type) {
    a_replayed_class* r = replayed_class(record, class_type);
    if (r->replayed)
        return FALSE;
    r->replayed = TRUE;
    return TRUE;
}

// FALSE when the definition declares another of the overloads it was
// paired with in the member's class: members that share their name and
// number of parameters are told apart by their parameter types, with the
// template's parameters substituted.
a_boolean definition_is_members(template_instance_info* info, a_type* class_type) {
    template_symbol_supplement* record = template_supplement_of_member(info->templ);
    a_symbol* member = info->instance;
    a_boolean others = FALSE;
    for (template_instance_info* i = record->instance_list; i != nullptr && !others; i = i->next)
        others = i != info && i->instance->kind == sk_member_function &&
                 i->instance->parent.class_type == class_type;
    if (!others)
        return TRUE;
    // The declarator is read once for the class; an error it reports is
    // not repeated by a replay.
    a_replayed_class* r = replayed_class(record, class_type);
    if (!r->declarator_read) {
        const int errors = front_end_error_count;
        r->declarator_read = TRUE;
        r->declared = declared_routine_type(record, member, class_type);
        r->declarator_failed = front_end_error_count != errors;
    }
    if (r->declarator_failed)
        return FALSE;
    a_type* declared = r->declared;
    if (declared == nullptr || same_parameters(declared, member->variant.routine.ptr->type))
        return TRUE;
    // Only when another overload is the one declared; else the replay
    // reports what is wrong.
    for (template_instance_info* i = record->instance_list; i != nullptr; i = i->next) {
        if (i != info && i->instance->kind == sk_member_function &&
            i->instance->parent.class_type == class_type &&
            i->instance->variant.routine.ptr != nullptr &&
            same_parameters(declared, i->instance->variant.routine.ptr->type))
            return FALSE;
    }
    return TRUE;
}

} // namespace

an_instantiation_mode instantiation_mode = im_used;

template_instance_info* curr_instantiation_scope_info() {
    return curr_replay;
}

a_boolean template_instance_is_inline(template_instance_info* info) {
    a_symbol* instance = info->instance;
    if (instance->kind != sk_routine && instance->kind != sk_member_function)
        return FALSE;
    a_routine* routine = instance->variant.routine.ptr;
    if (routine == nullptr)
        return FALSE;
    if (routine->flags1 & rf1_inline)
        return TRUE;
    if ((info->flags & tiif_explicit_spec) || (routine->source_corresp.flags3 & scf3_defined))
        return FALSE;
    a_symbol* templ = info->templ;
    template_symbol_supplement* record = templ != nullptr && templ->kind == sk_function_template
                                             ? templ->variant.template_info
                                             : template_supplement_of_member(templ);
    return record != nullptr && record->prototype_routine != nullptr &&
           (record->prototype_routine->flags1 & rf1_inline);
}

a_boolean routine_instance_is_inline(a_routine* routine) {
    a_symbol* symbol = routine->source_corresp.symbol;
    template_instance_info* info =
        symbol != nullptr ? template_instance_info_of_symbol(symbol) : nullptr;
    if (info == nullptr)
        return (routine->flags1 & rf1_inline) != 0;
    return template_instance_is_inline(info);
}

// Only a unit compiled to supply the definition of an exported template
// would need it, and no such unit is compiled.
a_boolean template_instance_needs_definition(a_routine*) {
    return FALSE;
}

a_boolean instance_must_be_instantiated_here(template_instance_info* info) {
    a_symbol* instance = info->instance;
    a_boolean here = FALSE;
    if (template_instance_is_inline(info)) {
        here = TRUE;
    } else if (instance->kind == sk_static_data_member) {
        a_variable* variable = instance->variant.static_data_member.ptr;
        here = variable != nullptr && is_in_unnamed_namespace(&variable->source_corresp);
    } else if (a_routine* routine = instance->variant.routine.ptr) {
        a_boolean unnamed = FALSE;
        a_boolean local = FALSE;
        type_has_unnamed_or_local_type(routine->type, &unnamed, &local);
        here = (routine->source_corresp.flags1 & 0x03) == nlk_internal || unnamed || local ||
               is_in_unnamed_namespace(&routine->source_corresp);
    }
    if (here && info->instance_entry != nullptr)
        info->instance_entry->flags |= tief_instantiate_here;
    return here;
}

a_boolean instance_can_be_instantiated(template_instance_info* info) {
    template_instance_entry* entry = info->instance_entry;
    if ((entry != nullptr && (entry->flags & tief_done)) || (info->flags & tiif_do_not_instantiate))
        return FALSE;
    if (!(info->flags & tiif_explicitly_instantiated)) {
        if (!(info->flags & tiif_needed))
            return FALSE;
        // While a directive is processed only what this unit must define.
        if (instantiation_mode == im_none &&
            !(entry != nullptr && (entry->flags & tief_instantiate_here)) &&
            !instance_must_be_instantiated_here(info))
            return FALSE;
    }
    if (info->flags & (tiif_invalid | tiif_explicit_spec))
        return FALSE;
    return template_definition_is_available(info) && !instance_is_defined(info);
}

void decide_template_instantiation(template_instance_info* info) {
    const a_boolean available = template_definition_is_available(info);
    const template_instance_entry* entry = info->instance_entry;
    if (available && !(entry != nullptr && (entry->flags & tief_done)) &&
        !(info->flags & (tiif_do_not_instantiate | tiif_invalid | tiif_explicit_spec)))
        info->flags |= tiif_decided;
}

void instantiate_function_for_overload(a_routine* routine) {
    a_symbol* symbol = routine->source_corresp.symbol;
    template_instance_info* info =
        symbol != nullptr ? template_instance_info_of_symbol(symbol) : nullptr;
    if (info == nullptr)
        internal_error("instantiate_function_for_overload: not a template instance");
    if (!(info->flags & tiif_decided))
        decide_template_instantiation(info);
    if (info->flags & tiif_decided)
        instantiate_template_instance(info);
}

template_symbol_supplement* own_template_supplement(a_symbol* member) {
    template_symbol_supplement* record = template_supplement_of_member(member);
    if (record == nullptr) {
        record = alloc_routine_template_info();
        if (member->kind == sk_static_data_member)
            member->variant.static_data_member.template_info = record;
        else
            member->variant.routine.template_info = record;
    }
    return record;
}

template_symbol_supplement* template_supplement_of_member(a_symbol* symbol) {
    if (symbol == nullptr)
        return nullptr;
    switch (symbol->kind) {
    case sk_member_function:
    case sk_routine:
        return symbol->variant.routine.template_info;
    case sk_static_data_member:
        return symbol->variant.static_data_member.template_info;
    default:
        return nullptr;
    }
}

template_instance_info* template_instance_info_of_symbol(a_symbol* symbol) {
    template_symbol_supplement* supplement = template_supplement_of_member(symbol);
    return supplement != nullptr ? supplement->instance_info : nullptr;
}

namespace {

// The members of the class named by a definition outside it, found by the
// definition's name header.
a_symbol* member_named_by_definition(a_symbol* definition, a_type* class_type) {
    identifier_locator locator = null_locator;
    locator.header = definition->header;
    locator.position = template_supplement_of_member(definition)->definition_position;
    locator.qualifier.class_type = class_type;
    locator.state_flags |= ilsf_qualifier_is_class;
    return lookup_member_in_class(&locator, class_type, lo_class_member_search, nullptr, nullptr);
}

} // namespace

void pair_member_definition(a_symbol* definition, a_type* class_type) {
    template_symbol_supplement* record = template_supplement_of_member(definition);
    a_symbol* instance = class_type->source_corresp.symbol;
    // The instance must be made from the template (or the partial
    // specialization) the definition is a member of, or from a member
    // class template's copy in an outer instance (or a copy of that copy).
    a_symbol* made_from =
        instance != nullptr ? instance->variant.class_struct_union.extra_info->class_template
                            : nullptr;
    for (int depth = 0; made_from != nullptr && made_from != record->member_of_template &&
                        made_from->variant.template_info->prototype != nullptr &&
                        depth < max_template_instantiation_depth;
         ++depth)
        made_from = made_from->variant.template_info->prototype;
    if (instance == nullptr || made_from != record->member_of_template ||
        instance->variant.class_struct_union.extra_info->explicitly_specialized)
        return;
    // An instance whose arguments are template parameters (one a checked
    // definition names) is never defined.
    if (class_type->variant.class_struct_union.class_flags2 & ctf2_template_dependent)
        return;
    // A member of a nested class is looked for in the instance's class of
    // that name.
    for (int i = 0; i < record->member_path_length; ++i) {
        a_symbol* nested = lookup_name_in_class_type(class_type, record->member_path[i]->text,
                                                     record->definition_position);
        a_type* nested_type =
            nested != nullptr && (nested->kind == sk_class_or_struct || nested->kind == sk_union)
                ? nested->variant.class_struct_union.type
                : nullptr;
        // An explicit specialization of the member class has members of
        // its own.
        if (nested_type != nullptr &&
            nested->variant.class_struct_union.extra_info->explicitly_specialized)
            return;
        if (nested_type == nullptr || (nested_type->flags & tf_incomplete)) {
            // A member class not defined yet pairs its members when it is.
            if (nested_type != nullptr && is_uninstantiated_member_class(nested_type))
                return;
            if (!record->mismatch_reported)
                error_at_str_sym(msg_no_member, &definition->position, record->member_path[i]->text,
                                 class_type->source_corresp.symbol);
            record->mismatch_reported = TRUE;
            return;
        }
        class_type = nested_type;
    }
    a_symbol* found = nullptr;
    if (record->member_special_kind == 0) {
        // By the header: operator functions have names no identifier spells.
        found = member_named_by_definition(definition, class_type);
    }
    if (found != nullptr && found->kind == sk_projection)
        found = nullptr;
    const a_boolean is_routine = definition->kind == sk_member_function;
    if (found == nullptr && record->member_special_kind == 0) {
        if (!record->mismatch_reported)
            error_at_str_sym(msg_no_member, &definition->position, definition->header->text,
                             instance);
        record->mismatch_reported = TRUE;
        return;
    }
    if (found != nullptr &&
        (found->kind == sk_field || (is_routine && found->kind == sk_static_data_member))) {
        if (!record->mismatch_reported)
            error_at(is_routine ? msg_function_type_not_allowed : msg_nonstatic_defined_outside,
                     &definition->position);
        record->mismatch_reported = TRUE;
        return;
    }
    if (!is_routine) {
        if (found != nullptr && found->kind == sk_static_data_member)
            link_instance(definition, found);
        return;
    }
    // A member function: the members of the name with as many parameters;
    // the replayed definition picks its own among overloads.
    if (record->member_special_kind == 3) {
        // A conversion function: each of the class's own.
        a_class_symbol_supplement* supplement = class_symbol_supplement(class_type);
        for (a_symbol* s = supplement != nullptr ? supplement->member_list : nullptr; s != nullptr;
             s = s->next_in_scope) {
            const a_boolean set = s->kind == sk_overloaded_function;
            for (a_symbol* m = set ? s->variant.overloaded_function.first : s; m != nullptr;
                 m = set ? m->next : nullptr) {
                if (m->kind == sk_member_function && m->variant.routine.ptr != nullptr &&
                    m->variant.routine.ptr->special_kind == sfk_conversion &&
                    !(m->variant.routine.ptr->source_corresp.flags3 & scf3_defined))
                    link_instance(definition, m);
            }
        }
        return;
    }
    if (record->member_special_kind != 0) {
        a_class_symbol_supplement* supplement = class_symbol_supplement(class_type);
        found = supplement == nullptr              ? nullptr
                : record->member_special_kind == 1 ? supplement->constructor
                                                   : supplement->destructor;
        if (found == nullptr)
            return;
    }
    a_symbol* first =
        found->kind == sk_overloaded_function ? found->variant.overloaded_function.first : found;
    // A definition whose every candidate already has a body (given in the
    // class) defines a member a second time.
    a_symbol* defined = nullptr;
    a_boolean linked = FALSE;
    for (a_symbol* m = first; m != nullptr;
         m = found->kind == sk_overloaded_function ? m->next : nullptr) {
        a_routine* routine = m->kind == sk_member_function ? m->variant.routine.ptr : nullptr;
        if (routine == nullptr || routine_param_count(routine) != record->member_param_count)
            continue;
        if ((routine->source_corresp.flags3 & scf3_defined) ||
            routine_body_is_waiting(routine, class_type)) {
            defined = m;
            continue;
        }
        link_instance(definition, m);
        linked = TRUE;
    }
    if (!linked && defined != nullptr && !record->mismatch_reported) {
        error_at_sym(msg_function_already_defined, &definition->position, defined);
        record->mismatch_reported = TRUE;
    }
}

namespace {

// TRUE when the path of the definition's nested classes, walked from the
// instance, leads through the member class.
a_boolean member_path_passes(a_symbol* definition, a_type* instance, a_type* member_class) {
    template_symbol_supplement* record = template_supplement_of_member(definition);
    a_type* class_type = instance;
    for (int i = 0; i < record->member_path_length && class_type != nullptr; ++i) {
        a_symbol* nested = lookup_name_in_class_type(class_type, record->member_path[i]->text,
                                                     record->definition_position);
        class_type =
            nested != nullptr && (nested->kind == sk_class_or_struct || nested->kind == sk_union)
                ? nested->variant.class_struct_union.type
                : nullptr;
        if (class_type == member_class)
            return TRUE;
    }
    return FALSE;
}

// A member class of an instance defined on demand: the members defined
// outside the classes for it and the classes nested in it.
void record_member_instances_of_member_class(a_type* member_class) {
    a_type* instance = member_class;
    while (instance != nullptr && (instance->source_corresp.flags2 & scf2_class_member) &&
           template_symbol_for_class_instance(instance) == nullptr)
        instance = instance->source_corresp.parent.class_type;
    a_symbol* templ =
        instance != nullptr ? template_symbol_for_class_instance(instance) : nullptr;
    if (templ == nullptr)
        return;
    // The template, and the templates it copies (deeper nesting makes
    // copies of copies).
    a_symbol* lists = templ;
    for (int depth = 0; lists != nullptr && depth < max_template_instantiation_depth;
         ++depth, lists = lists->variant.template_info->prototype) {
        for (a_symbol* d = lists->variant.template_info->member_definitions; d != nullptr;
             d = template_supplement_of_member(d)->next_member_definition) {
            if (template_supplement_of_member(d)->member_path_length != 0 &&
                member_path_passes(d, instance, member_class))
                pair_member_definition(d, instance);
        }
    }
}

} // namespace

void record_member_instances_of_class(a_type* class_type) {
    a_symbol* instance = class_type->source_corresp.symbol;
    if (instance == nullptr)
        return;
    a_symbol* templ = instance->variant.class_struct_union.extra_info->class_template;
    if (templ == nullptr) {
        if (instance->variant.class_struct_union.extra_info->member_class_template != nullptr)
            record_member_instances_of_member_class(class_type);
        return;
    }
    for (a_symbol* d = templ->variant.template_info->member_definitions; d != nullptr;
         d = template_supplement_of_member(d)->next_member_definition)
        pair_member_definition(d, class_type);
    // A member class template's copy in an outer instance: the members
    // defined for the class template's own member (through the copies of
    // copies that deeper nesting makes).
    a_symbol* prototype = templ->variant.template_info->prototype;
    for (int depth = 0; prototype != nullptr && depth < max_template_instantiation_depth;
         ++depth, prototype = prototype->variant.template_info->prototype) {
        for (a_symbol* d = prototype->variant.template_info->member_definitions; d != nullptr;
             d = template_supplement_of_member(d)->next_member_definition)
            pair_member_definition(d, class_type);
    }
}

void record_template_instance_use(template_instance_info* info, a_boolean referenced,
                                  unsigned options) {
    // The primary unit's instances, and every unit's while the passes run,
    // have their entries; a further unit's get theirs at the end of its
    // parse.
    const a_boolean primary = curr_trans_unit == nullptr || curr_trans_unit == primary_trans_unit;
    if (primary || instantiation_pass_running)
        give_instance_entry(info);
    if (options & 2) {
        template_instance_entry* entry = info->instance_entry;
        if (entry != nullptr) {
            if (primary)
                entry->reference_count = 0;
            else if ((info->flags & tiif_needed) && entry->reference_count != 0)
                --entry->reference_count;
        }
        info->flags &= uint16_t(~tiif_needed);
        add_to_instantiations_required_list(info);
        return;
    }
    if (referenced) {
        if (class_definition_nesting != 0 && !deferred_uses_running) {
            // Decided once the outermost class is complete.
            if (!(info->flags & tiif_on_required_list)) {
                info->flags |= tiif_on_required_list;
                info->next_required = deferred_uses;
                deferred_uses = info;
            }
            return;
        }
        if (!(info->flags & tiif_needed)) {
            info->flags |= tiif_needed;
            info->needed_by = curr_instantiation_scope_info();
            info->needed_at = curr_token_pos;
            if (info->instance_entry != nullptr)
                ++info->instance_entry->reference_count;
        }
    }
    add_to_instantiations_required_list(info);
}

void perform_pending_instantiations_once() {
    if (deferred_uses_running || class_definition_nesting != 0)
        return;
    deferred_uses_running = TRUE;
    while (deferred_uses != nullptr) {
        template_instance_info* info = deferred_uses;
        deferred_uses = info->next_required;
        info->flags &= uint16_t(~tiif_on_required_list);
        record_template_instance_use(info, TRUE, 0);
    }
    deferred_uses_running = FALSE;
}

a_template_definition_mark::a_template_definition_mark()
    : depth(template_param_scope_depth), saved_flags(0) {
    if (depth >= 0) {
        saved_flags = scope_stack[depth].flags;
        scope_stack[depth].flags |= ssf_template_definition;
    }
}

a_template_definition_mark::~a_template_definition_mark() {
    if (depth >= 0)
        scope_stack[depth].flags = saved_flags;
}

namespace {

// The prototype class's member functions without body that a definition
// outside the class may define: those of its name (a conversion function:
// every one) and number of parameters.
void prototype_members_defined_by(a_symbol* definition, a_type* prototype,
                                  std::vector<a_routine*>* candidates) {
    template_symbol_supplement* record = template_supplement_of_member(definition);
    a_class_symbol_supplement* supplement = class_symbol_supplement(prototype);
    a_symbol* found = nullptr;
    a_symbol* list = nullptr;
    if (record->member_special_kind == 1 || record->member_special_kind == 2) {
        found = supplement == nullptr              ? nullptr
                : record->member_special_kind == 1 ? supplement->constructor
                                                   : supplement->destructor;
    } else if (record->member_special_kind == 3) {
        list = supplement != nullptr ? supplement->member_list : nullptr;
    } else {
        found = member_named_by_definition(definition, prototype);
        if (found != nullptr)
            found = fundamental_symbol(found);
    }
    for (a_symbol* s = found != nullptr ? found : list; s != nullptr;
         s = found != nullptr ? nullptr : s->next_in_scope) {
        const a_boolean set = s->kind == sk_overloaded_function;
        for (a_symbol* m = set ? s->variant.overloaded_function.first : s; m != nullptr;
             m = set ? m->next : nullptr) {
            if (m->kind != sk_member_function || m->variant.routine.ptr == nullptr ||
                !(m->flags & sf_parent_is_class) || m->parent.class_type != prototype)
                continue;
            a_routine* routine = m->variant.routine.ptr;
            if (routine_param_count(routine) != record->member_param_count ||
                (routine->source_corresp.flags3 & scf3_defined) ||
                (record->member_special_kind == 3 && routine->special_kind != sfk_conversion))
                continue;
            candidates->push_back(routine);
        }
    }
}

// The class of the prototype (the prototype class, or a class nested in
// it) in which a definition outside its class template is checked; none
// when it is not checked there.
a_type* prototype_checking(template_symbol_supplement* record) {
    if (record == nullptr || record->definition_cache.head == nullptr ||
        record->definition_binds_class_args || template_param_scope_depth < 0 ||
        instantiation_scope_depth >= 0)
        return nullptr;
    a_symbol* prototype_symbol =
        record->member_of_template->variant.template_info->prototype_class;
    if (prototype_symbol == nullptr)
        return nullptr;
    a_type* prototype = prototype_symbol->variant.class_struct_union.type;
    if (prototype->flags & tf_incomplete)
        return nullptr;
    // A member of a nested class: the prototype's class of that name.
    for (int i = 0; i < record->member_path_length; ++i) {
        a_symbol* nested = lookup_name_in_class_type(prototype, record->member_path[i]->text,
                                                     record->definition_position);
        if (nested == nullptr ||
            (nested->kind != sk_class_or_struct && nested->kind != sk_union) ||
            nested->variant.class_struct_union.type == nullptr)
            return nullptr;
        prototype = nested->variant.class_struct_union.type;
        if (prototype->flags & tf_incomplete)
            return nullptr;
    }
    return prototype;
}

// Reads a definition's tokens once in the prototype class, in the dependent
// mode: the reader is called with the error count before it. An error
// reported marks the definition, so that its instances do not report it
// again.
template <class F>
void read_definition_in_prototype(template_symbol_supplement* record, a_type* prototype, F read,
                                  token_cache* tokens = nullptr) {
    a_source_position saved_position = curr_token_pos;
    const int errors = front_end_error_count;
    a_template_definition_mark mark;
    const uint8_t saved_mode = scope_stack[template_param_scope_depth].flags2;
    scope_stack[template_param_scope_depth].flags2 |= ssf2_prototype_instantiation;
    int orig_depth = curr_scope_depth;
    int orig_access = access_scope_depth;
    // A nested class is read inside the classes around it, outermost first.
    std::vector<a_type*> classes;
    for (a_type* c = prototype; c != nullptr;
         c = (c->source_corresp.flags2 & scf2_class_member) ? c->source_corresp.parent.class_type
                                                            : nullptr) {
        classes.push_back(c);
        if (c == record->member_of_template->variant.template_info->prototype_class->variant
                     .class_struct_union.type)
            break;
    }
    for (auto c = classes.rbegin(); c != classes.rend(); ++c) {
        push_single_class_reactivation_scope(*c);
        scope_stack[curr_scope_depth].orig_depth = orig_depth;
        scope_stack[curr_scope_depth].orig_access_scope_depth = orig_access;
    }
    insert_cached_tokens_into_stream(tokens != nullptr ? tokens : &record->definition_cache);
    read(errors);
    while (curr_token != tok_end_of_source)
        get_token();
    get_token();
    pop_class_reactivation_scope();
    curr_token_pos = saved_position;
    scope_stack[template_param_scope_depth].flags2 = saved_mode;
    if (front_end_error_count != errors)
        record->definition_check_failed = TRUE;
}

// The definition's declaration with its class template qualifier left
// out, read as a member declaration of the prototype class: a return type
// that differs from the member's it defines is reported here, once, as for
// an ordinary class (TRUE then).
a_boolean report_return_type_mismatch(a_symbol* definition, template_symbol_supplement* record,
                                      a_type* prototype,
                                      const std::vector<a_routine*>& candidates) {
    if (record->member_special_kind != 0 || record->qualifier_tsn == 0 ||
        record->member_name_tsn <= record->qualifier_tsn)
        return FALSE;
    token_record* first = record->definition_cache.head;
    while (first != nullptr && first->entry_kind == tre_pragmas)
        first = first->next;
    if (first == nullptr || first->tsn > record->qualifier_tsn)
        return FALSE;
    token_cache tokens;
    init_token_cache(&tokens, TRUE);
    if (first->tsn != record->qualifier_tsn)
        copy_tokens_from_cache(first->tsn, record->qualifier_tsn, &record->definition_cache,
                               &tokens);
    copy_tokens_from_cache(record->member_name_tsn, UINT32_MAX, &record->definition_cache, &tokens);
    append_end_of_source_token(&tokens);
    a_boolean reported = FALSE;
    read_definition_in_prototype(
        record, prototype,
        [&](int errors) {
            identifier_locator locator;
            decl_parse_state parse_state;
            a_storage_class storage_class = sc_unspecified;
            a_boolean is_inline = FALSE;
            a_type* type = rescan_template_declaration(&locator, &parse_state, &storage_class,
                                                       &is_inline, prototype);
            free_decl_parse_state_list(parse_state.param_list);
            if (type == nullptr || front_end_error_count != errors)
                return;
            a_type* declared = skip_typerefs(type);
            if (declared->kind != tk_routine)
                return;
            // The member it defines: the only one of its name and number of
            // parameters, else the one whose parameters it repeats.
            a_routine* routine = nullptr;
            for (a_routine* candidate : candidates) {
                a_type* candidate_type = skip_typerefs(candidate->type);
                if (candidates.size() > 1 &&
                    (candidate_type->kind != tk_routine ||
                     !member_types_match(candidate_type, declared, TRUE) ||
                     !qualifier_sets_equal(
                         candidate_type->variant.routine.extra_info->this_qualifiers,
                         declared->variant.routine.extra_info->this_qualifiers)))
                    continue;
                if (routine != nullptr)
                    return;
                routine = candidate;
            }
            if (routine == nullptr)
                return;
            // Types that depend on the parameters are compared by each
            // instance.
            a_type* member_return = skip_typerefs(routine->type)->variant.routine.return_type;
            a_type* declared_return = declared->variant.routine.return_type;
            if (member_return == nullptr || declared_return == nullptr ||
                type_tree_is_dependent(member_return) || type_tree_is_dependent(declared_return) ||
                f_identical_types(member_return, declared_return, 0))
                return;
            a_symbol* found = member_named_by_definition(definition, prototype);
            found = found != nullptr ? fundamental_symbol(found) : nullptr;
            if (found != nullptr && found->kind == sk_overloaded_function)
                error_at_sym(msg_no_matching_instance, &definition->position, found);
            else
                error_at_sym(msg_incompatible_declaration, &definition->position,
                             routine->source_corresp.symbol);
            reported = TRUE;
        },
        &tokens);
    free_token_cache(&tokens);
    return reported;
}

// A member function of a class template defined outside its class, read
// once in the prototype class with the header's parameters standing for
// themselves. Among overloads the declaration's type picks the member.
void check_member_definition(a_symbol* definition) {
    template_symbol_supplement* record = template_supplement_of_member(definition);
    a_type* prototype = prototype_checking(record);
    if (prototype == nullptr || record->declarator_suffix.head == nullptr)
        return;
    std::vector<a_routine*> candidates;
    prototype_members_defined_by(definition, prototype, &candidates);
    if (candidates.empty())
        return;
    if (report_return_type_mismatch(definition, record, prototype, candidates))
        return;
    // The declarator is read from its parameters on, for their names.
    token_record* first = record->declarator_suffix.head;
    while (first != nullptr && first->entry_kind == tre_pragmas)
        first = first->next;
    if (first == nullptr)
        return;
    const uint32_t params_tsn = first->tsn;
    read_definition_in_prototype(record, prototype, [&](int errors) {
        while (curr_token != tok_end_of_source && curr_token_tsn != params_tsn)
            get_token();
        // A conversion function's declarator starts with its name.
        if (record->member_special_kind == 3) {
            while (curr_token != tok_end_of_source && curr_token != tok_lparen)
                get_token();
        }
        a_type* type = nullptr;
        decl_parse_state parse_state;
        init_decl_parse_state(&parse_state);
        if (curr_token == tok_lparen) {
            get_token();
            function_declarator(&type, &parse_state, nullptr, prototype, TRUE,
                                record->member_special_kind == 1, record->member_special_kind == 2,
                                TRUE, FALSE, FALSE, FALSE, nullptr);
        }
        int declared = 0;
        for (decl_param_entry* e = parse_state.param_list; e != nullptr; e = e->next)
            ++declared;
        a_routine* routine = nullptr;
        if (candidates.size() == 1) {
            routine = candidates[0];
        } else if (type != nullptr) {
            for (a_routine* candidate : candidates) {
                // The declarator read here has no object type of its own.
                a_type* declared_type = skip_typerefs(type);
                a_type* candidate_type = skip_typerefs(candidate->type);
                if (declared_type->kind != tk_routine || candidate_type->kind != tk_routine ||
                    !member_types_match(candidate_type, declared_type, TRUE) ||
                    !qualifier_sets_equal(
                        candidate_type->variant.routine.extra_info->this_qualifiers,
                        declared_type->variant.routine.extra_info->this_qualifiers))
                    continue;
                if (routine != nullptr) {
                    routine = nullptr;
                    break;
                }
                routine = candidate;
            }
        }
        const a_boolean body_starts =
            routine != nullptr &&
            (curr_token == tok_lbrace || curr_token == tok_try ||
             (curr_token == tok_colon && routine->special_kind == sfk_constructor));
        if (type != nullptr && front_end_error_count == errors && body_starts &&
            declared == routine_param_count(routine)) {
            routine->source_corresp.flags3 |= scf3_defined;
            scan_function_body(routine, &parse_state,
                               sfb_no_explicit_return | sfb_class_reactivated);
        }
        free_decl_parse_state_list(parse_state.param_list);
    });
}

// A static data member of a class template defined outside its class: an
// "=" initializer is read once for the prototype class's member, with the
// header's parameters standing for themselves: an expression for a type
// that is not an array or a class, a braced list for a type that does not
// depend on the parameters.
void check_static_member_definition(a_symbol* definition) {
    template_symbol_supplement* record = template_supplement_of_member(definition);
    a_type* prototype = prototype_checking(record);
    if (prototype == nullptr)
        return;
    a_symbol* declared =
        lookup_name_in_class_type(prototype, definition->header->text, record->definition_position);
    if (declared == nullptr || declared->kind != sk_static_data_member ||
        declared->variant.static_data_member.ptr == nullptr)
        return;
    a_type* type = declared->variant.static_data_member.ptr->type;
    const a_boolean aggregate = is_array_or_class_type(skip_typerefs(type));
    const a_boolean braced_allowed = !type_tree_is_dependent(type);
    if (aggregate && !braced_allowed)
        return;
    read_definition_in_prototype(record, prototype, [&](int errors) {
        // The declarator before the "=" was read by the definition.
        int depth = 0;
        while (curr_token != tok_end_of_source && !(depth == 0 && curr_token == tok_assign)) {
            if (curr_token == tok_lparen || curr_token == tok_lbracket)
                ++depth;
            else if ((curr_token == tok_rparen || curr_token == tok_rbracket) && depth > 0)
                --depth;
            get_token();
        }
        if (curr_token == tok_assign) {
            get_token();
            const a_boolean braced = curr_token == tok_lbrace;
            if (braced ? braced_allowed : !aggregate) {
                a_dynamic_init* init = nullptr;
                if (braced) {
                    a_type* completed = type;
                    a_boolean incomplete = FALSE;
                    scan_braced_initializer_for_expr(&completed, FALSE, &incomplete, &init);
                } else {
                    scan_scalar_initializer(TRUE, FALSE, FALSE, type, &init);
                }
                if (curr_token != tok_semicolon && curr_token != tok_end_of_source &&
                    front_end_error_count == errors)
                    error_at(msg_expected_semicolon, &curr_token_pos);
            }
        }
    });
}

} // namespace

void instantiate_deferred_member(a_symbol* symbol) {
    if (symbol->kind == sk_function_template)
        check_function_template_definition(symbol);
    else if (symbol->kind == sk_member_function)
        check_member_definition(symbol);
    else if (symbol->kind == sk_static_data_member)
        check_static_member_definition(symbol);
}

void instantiate_member_default_args(a_symbol* templ, decl_parse_state* parse_state) {
    a_cached_default* defaults = cached_defaults(parse_state);
    template_symbol_supplement* info = templ->variant.template_info;
    a_routine* routine = info->prototype_routine;
    if (defaults == nullptr || routine == nullptr || template_param_scope_depth < 0)
        return;
    a_template_definition_mark mark;
    for (a_cached_default* d = defaults; d != nullptr; d = d->next) {
        auto* param = static_cast<a_param_type*>(d->owner);
        if (param == nullptr)
            continue;
        // Read into a copy: the template's own parameter keeps its cached
        // default, which each specialization reads for its arguments.
        a_param_type scratch = *param;
        scratch.default_arg = nullptr;
        scratch.flags &= uint8_t(~pf_deferred_default_arg);
        scratch.flags2 &= uint8_t(~pf2_has_default_arg);
        push_scope(ssk_func_prototype, prototype_scope_number(parse_state), routine->type,
                   nullptr);
        if (prototype_symbols(parse_state) != nullptr)
            reenter_symbols_in_scope(prototype_symbols(parse_state));
        push_back_tokens(&d->cache);
        scan_cached_default_args(&scratch, TRUE);
        pop_scope();
    }
    free_cached_default_list(defaults);
    cached_defaults(parse_state) = nullptr;
}

namespace {

// Marks the instance's entry done; FALSE when the instance already has its
// definition.
a_boolean begin_member_definition(template_instance_info* info) {
    give_instance_entry(info);
    info->instance_entry->flags |= tief_done;
    return !instance_is_defined(info);
}

// Replays the definition the instance pairs with, for the instance's class.
void replay_member_definition(template_instance_info* info) {
    template_symbol_supplement* record = template_supplement_of_member(info->templ);
    a_symbol* member = info->instance;
    a_type* class_type = member->parent.class_type;
    if (record->definition_check_failed || !note_replay(record, class_type))
        return;
    // Definitions are replayed one after the other, not nested: the depth
    // of a definition is the number of replays of the same one that led to
    // its use.
    int depth = 0;
    for (template_instance_info* by = info->needed_by; by != nullptr; by = by->needed_by) {
        if (by->templ == info->templ)
            ++depth;
    }
    if (depth >= max_template_instantiation_depth) {
        error_at_sym(msg_excessive_recursion, &info->needed_at, member);
        return;
    }
    a_source_position saved_position = curr_token_pos;
    ++record->active_instantiations;
    template_instance_info* saved_replay = curr_replay;
    curr_replay = info;
    // The definition is read as the source wrote it, outside any function,
    // with the template's parameters naming the instance's arguments (for a
    // member of a member class template, the outer instance's first).
    a_template_arg* combined = definition_args_for_class(record, class_type);
    push_template_instantiation_scope(record->cache_param_list, nullptr, nullptr, member,
                                      record->member_of_template,
                                      combined != nullptr ? combined
                                                          : enclosing_instance_args(class_type),
                                      FALSE, 0);
    insert_cached_tokens_into_stream(&record->definition_cache);
    scan_declaration(TRUE, FALSE, FALSE, FALSE, nullptr, nullptr);
    pop_template_instantiation_scope();
    free_template_arg_list(combined);
    while (curr_token != tok_end_of_source)
        get_token();
    get_token();
    --record->active_instantiations;
    curr_replay = saved_replay;
    curr_token_pos = saved_position;
}

// Instantiates an instance's member function from the body the class
// template's member gives in its class, parsed in the instance's class.
void instantiate_in_class_body(template_instance_info* info, const token_cache* body) {
    template_symbol_supplement* record = template_supplement_of_member(info->templ);
    int depth = 0;
    for (template_instance_info* by = info->needed_by; by != nullptr; by = by->needed_by) {
        if (by->templ == info->templ)
            ++depth;
    }
    if (depth >= max_template_instantiation_depth) {
        error_at_sym(msg_excessive_recursion, &info->needed_at, info->instance);
        return;
    }
    a_source_position saved_position = curr_token_pos;
    ++record->active_instantiations;
    template_instance_info* saved_replay = curr_replay;
    curr_replay = info;
    instantiate_instance_member_body(info->instance, body);
    --record->active_instantiations;
    curr_replay = saved_replay;
    curr_token_pos = saved_position;
}

} // namespace

void define_template_static_data_member(template_instance_info* info) {
    if (begin_member_definition(info))
        replay_member_definition(info);
}

void instantiate_template_instance(template_instance_info* info) {
    if (info->templ->kind == sk_function_template) {
        // The uses the body records name this instance as the one that
        // needed them.
        template_instance_info* saved_replay = curr_replay;
        curr_replay = info;
        instantiate_function_template_definition(info);
        curr_replay = saved_replay;
        return;
    }
    if (info->instance->kind == sk_static_data_member) {
        define_template_static_data_member(info);
        return;
    }
    if (const token_cache* body = in_class_body(info)) {
        if (begin_member_definition(info))
            instantiate_in_class_body(info, body);
        return;
    }
    if (!begin_member_definition(info))
        return;
    if (info->instance->kind == sk_member_function &&
        !definition_is_members(info, info->instance->parent.class_type)) {
        info->flags |= tiif_invalid;
        return;
    }
    replay_member_definition(info);
}

namespace {

// One instance's step of the required pass: TRUE when it was instantiated.
a_boolean instantiate_if_required(template_instance_info* info) {
    if (!(info->flags & tiif_decided))
        decide_template_instantiation(info);
    if (!instance_can_be_instantiated(info))
        return FALSE;
    instantiate_template_instance(info);
    // A further unit's definition may now stand for the group.
    if (a_source_corresp* header = instance_header(info))
        rechoose_canonical_corresp(header, info->instance->kind == sk_static_data_member
                                               ? iek_variable
                                               : iek_routine);
    return TRUE;
}

} // namespace

a_boolean instantiate_required_templates() {
    a_boolean any = FALSE;
    // The list may grow while it is walked.
    for (template_instance_info* info = required_head; info != nullptr;
         info = info->next_required) {
        if (instantiate_if_required(info))
            any = TRUE;
    }
    return any;
}

void mark_routine_instance_referenced(a_symbol* symbol, int mode_1, int mode_2) {
    if (language_dialect != ld_cplusplus || symbol == nullptr)
        return;
    for (template_instance_info* info = template_instance_info_of_symbol(symbol); info != nullptr;
         info = info->next_of_member)
        record_template_instance_use(info, TRUE, unsigned(mode_1 | mode_2));
}

// The unit's lists are its own; the deferred uses belong to the run.
void templates_one_time_init() {
    f_register_trans_unit_variable(&placeholder_template_param_type,
                                   sizeof placeholder_template_param_type, 0);
    f_register_trans_unit_variable(&required_head, sizeof required_head, 0);
    f_register_trans_unit_variable(&required_tail, sizeof required_tail, 0);
    explicit_instantiation_one_time_init();
}

void templates_reset() {
    entries_head = nullptr;
    entries_tail = nullptr;
    any_unit_needs_another_pass = FALSE;
    deferred_uses = nullptr;
    deferred_uses_running = FALSE;
    curr_replay = nullptr;
}

void templates_init_for_trans_unit() {
    placeholder_template_param_type = alloc_type(tk_template_param);
    placeholder_template_param_type->variant.template_param.kind = 3;
    set_type_size(placeholder_template_param_type);
    required_head = nullptr;
    required_tail = nullptr;
    curr_replay = nullptr;
    instantiation_pass_running = FALSE;
    explicit_instantiation_init_for_trans_unit();
}

namespace {

// A takes B's instance entry, which then names A's instance as its owner.
void share_instance_entry(a_symbol* a, a_symbol* b) {
    template_instance_info* info_a = a != nullptr ? template_instance_info_of_symbol(a) : nullptr;
    template_instance_info* info_b = b != nullptr ? template_instance_info_of_symbol(b) : nullptr;
    if (info_a == nullptr || info_b == nullptr || info_b->instance_entry == nullptr)
        return;
    info_a->instance_entry = info_b->instance_entry;
    info_a->instance_entry->instance_info = info_a;
}

} // namespace

void share_template_instance_entry(a_variable* a, a_variable* b) {
    share_instance_entry(a->source_corresp.symbol, b->source_corresp.symbol);
}

void share_template_instance_entry_for_routine(a_routine* a, a_routine* b) {
    share_instance_entry(a->source_corresp.symbol, b->source_corresp.symbol);
}

namespace {

// The needed members of class instances whose bodies wait, in the order
// their classes were completed, until none is left; TRUE when any was.
a_boolean instantiate_waiting_instance_members() {
    a_boolean any = FALSE;
    for (;;) {
        a_boolean some = FALSE;
        for (template_instance_info* info : waiting_instance_members()) {
            if (info->flags & (tiif_needed | tiif_explicitly_instantiated))
                some = instantiate_if_required(info) || some;
        }
        if (!some)
            return any;
        any = TRUE;
    }
}

// The required pass of the current unit, with the member bodies of its
// class instances that have been needed, until neither needs more.
void run_required_pass() {
    a_boolean more = TRUE;
    while (more) {
        more = instantiate_waiting_instance_members();
        more = instantiate_required_templates() || more;
    }
}

} // namespace

void trans_unit_instantiation_setup() {
    instantiate_can_instantiate_classes();
    instantiation_pass_running = TRUE;
    run_required_pass();
}

void instantiate_pending_templates_at_wrapup() {
    for (trans_unit_record* unit = primary_trans_unit; unit != nullptr; unit = unit->next) {
        switch_trans_unit(unit);
        unit->instantiations_pending = 0;
        if (il_lowering_enabled())
            mangle_file_scope_names();
        trans_unit_instantiation_setup();
    }
    while (any_unit_needs_another_pass) {
        any_unit_needs_another_pass = FALSE;
        for (trans_unit_record* unit = primary_trans_unit; unit != nullptr; unit = unit->next) {
            if (!unit->instantiations_pending)
                continue;
            unit->instantiations_pending = 0;
            switch_trans_unit(unit);
            run_required_pass();
        }
    }
    // The bodies of members nothing needed are not kept past the passes.
    for (trans_unit_record* unit = primary_trans_unit; unit != nullptr; unit = unit->next) {
        switch_trans_unit(unit);
        free_kept_member_fixups();
    }
    switch_trans_unit(primary_trans_unit);
}

void mark_unreferenced_template_instances() {
    for (template_instance_info* info = required_head; info != nullptr;
         info = info->next_required) {
        if (info->instance_entry != nullptr)
            continue;
        give_instance_entry(info);
        if (info->flags & tiif_needed)
            ++info->instance_entry->reference_count;
    }
}

namespace {

// Unlinks the variable from the variable list of its scope.
void unlink_variable(a_variable* variable) {
    a_scope_list_tails* tails = nullptr;
    a_scope* scope = get_scope_for_list(&variable->source_corresp, -1, &tails);
    if (scope == nullptr)
        return;
    a_variable* previous = nullptr;
    for (a_variable** link = &scope->variables; *link != nullptr; link = &(*link)->next) {
        if (*link == variable) {
            *link = variable->next;
            variable->next = nullptr;
            if (tails != nullptr && tails->variables == variable)
                tails->variables = previous;
            return;
        }
        previous = *link;
    }
}

} // namespace

void define_needed_static_data_members() {
    for (template_instance_entry* entry = entries_head; entry != nullptr; entry = entry->next) {
        template_instance_info* info = entry->instance_info;
        if (!(entry->flags & tief_done) || entry->reference_count != 0 || info == nullptr ||
            info->instance->kind != sk_static_data_member)
            continue;
        a_variable* variable = info->instance->variant.static_data_member.ptr;
        if (variable == nullptr)
            continue;
        trans_corresp_record* corresp = variable->source_corresp.corresp;
        if (corresp != nullptr && corresp->canonical != nullptr)
            variable = static_cast<a_variable*>(corresp->canonical);
        if (variable->storage_kind == sc_unspecified)
            unlink_variable(variable);
    }
}

// ---------------------------------------------------------------------------
// Member class templates of instances

namespace {

// The member class templates that a member class template's copy in an
// instance declared when its own class was read copy those of the template
// it copies, declared at the same tokens: copies of copies, which deeper
// nesting makes ("X<long>::Y<B>::Z" copies "X<A>::Y<B>::Z").
void link_member_class_templates_of_copy(a_symbol* copy, int depth) {
    template_symbol_supplement* info = copy->variant.template_info;
    a_symbol* original = info->prototype;
    a_symbol* own = info->prototype_class;
    a_symbol* theirs = original != nullptr && original->variant.template_info != nullptr
                           ? original->variant.template_info->prototype_class
                           : nullptr;
    if (own == nullptr || theirs == nullptr || own == theirs ||
        depth >= max_template_instantiation_depth)
        return;
    a_class_symbol_supplement* supplement = own->variant.class_struct_union.extra_info;
    for (a_symbol* s = supplement != nullptr ? supplement->member_list : nullptr; s != nullptr;
         s = s->next_in_scope) {
        template_symbol_supplement* member =
            s->kind == sk_class_template ? s->variant.template_info : nullptr;
        if (member == nullptr || member->prototype != nullptr ||
            member->declaration_sequence_number == 0)
            continue;
        a_symbol* found = lookup_name_in_class_type(theirs->variant.class_struct_union.type,
                                                    s->header->text, s->position);
        found = found != nullptr ? fundamental_symbol(found) : nullptr;
        if (found == nullptr || found == s || found->kind != sk_class_template ||
            found->variant.template_info->declaration_sequence_number !=
                member->declaration_sequence_number)
            continue;
        member->prototype = found;
        a_symbol** link = &found->variant.template_info->member_templates;
        while (*link != nullptr)
            link = &(*link)->variant.template_info->next_member_template;
        *link = s;
        link_member_class_templates_of_copy(s, depth + 1);
    }
}

} // namespace

void find_class_template_member(a_symbol* parent_class_sym, uint32_t sequence_number,
                                a_symbol* member_template) {
    if (parent_class_sym == nullptr)
        assertion_failed(__FILE__, __LINE__, "find_class_template_member:",
                         "parent_class_sym is NULL");
    template_symbol_supplement* info = member_template->variant.template_info;
    if (info->prototype != nullptr || sequence_number == 0 ||
        (parent_class_sym->kind != sk_class_or_struct && parent_class_sym->kind != sk_union) ||
        parent_class_sym->variant.class_struct_union.extra_info == nullptr ||
        parent_class_sym->variant.class_struct_union.extra_info->explicitly_specialized)
        return;
    a_symbol* templ = parent_class_sym->variant.class_struct_union.extra_info->class_template;
    a_symbol* prototype = templ != nullptr && templ->variant.template_info != nullptr
                              ? templ->variant.template_info->prototype_class
                              : nullptr;
    if (prototype == nullptr || prototype == parent_class_sym)
        return;
    // The instance replays the class template's tokens: its member
    // template and the prototype's began at the same token.
    a_symbol* found = lookup_name_in_class_type(prototype->variant.class_struct_union.type,
                                                member_template->header->text,
                                                member_template->position);
    found = found != nullptr ? fundamental_symbol(found) : nullptr;
    if (found != nullptr && found->kind == sk_class_template && info->primary_template != nullptr) {
        // A partial specialization: among those of the prototype's member.
        a_symbol* ps = found->variant.template_info->partial_specializations;
        while (ps != nullptr &&
               ps->variant.template_info->declaration_sequence_number != sequence_number)
            ps = ps->variant.template_info->next_partial_specialization;
        found = ps;
    }
    if (found != nullptr && found->kind == sk_class_template && found != member_template &&
        found->variant.template_info->declaration_sequence_number == sequence_number) {
        template_symbol_supplement* own = found->variant.template_info;
        info->prototype = found;
        a_symbol** link = &own->member_templates;
        while (*link != nullptr)
            link = &(*link)->variant.template_info->next_member_template;
        *link = member_template;
        link_member_class_templates_of_copy(member_template, 0);
        return;
    }
    if (front_end_error_count == 0)
        assertion_failed(__FILE__, __LINE__, "find_class_template_member:",
                         "no corresponding template");
}

// ---------------------------------------------------------------------------
// Members recorded by sequence number

void record_member_by_sequence_number(a_symbol* prototype_class, a_symbol* member) {
    record_member_by_sequence_number(prototype_class, member, curr_token_tsn);
}

void record_member_by_sequence_number(a_symbol* prototype_class, a_symbol* member,
                                      uint32_t sequence_number) {
    a_class_symbol_supplement* extra = prototype_class->variant.class_struct_union.extra_info;
    if (extra == nullptr)
        return;
    auto* entry = alloc_cleared_record<a_member_by_sequence_number>();
    entry->member = member;
    entry->sequence_number = sequence_number;
    a_member_by_sequence_number** link = &extra->members_by_sequence_number;
    while (*link != nullptr)
        link = &(*link)->next;
    *link = entry;
}

a_symbol* member_by_sequence_number(a_symbol* prototype_class) {
    return member_by_sequence_number(prototype_class, curr_token_tsn);
}

a_symbol* member_by_sequence_number(a_symbol* prototype_class, uint32_t sequence_number) {
    a_class_symbol_supplement* extra = prototype_class->variant.class_struct_union.extra_info;
    for (a_member_by_sequence_number* e = extra != nullptr ? extra->members_by_sequence_number
                                                           : nullptr;
         e != nullptr; e = e->next) {
        if (e->sequence_number == sequence_number)
            return e->member;
    }
    return nullptr;
}

// ---------------------------------------------------------------------------
// Member function templates of instances

namespace {

// The definition outside its classes of the member template that the
// member template of the class template's prototype copies, when the class
// template is a member class template's copy in an instance of the
// enclosing class template; none otherwise.
a_member_template_definition* original_outside_definition(a_symbol* class_template,
                                                          a_symbol* member) {
    template_symbol_supplement* info =
        class_template != nullptr ? class_template->variant.template_info : nullptr;
    a_symbol* original = info != nullptr ? info->prototype : nullptr;
    if (original == nullptr && info != nullptr && info->primary_template != nullptr &&
        info->primary_template->variant.template_info != nullptr) {
        // A partial specialization's copy: the member is looked for in the
        // partial specializations of the original member class template.
        a_symbol* primary = info->primary_template->variant.template_info->prototype;
        for (a_symbol* ps = primary != nullptr && primary->kind == sk_class_template
                                ? primary->variant.template_info->partial_specializations
                                : nullptr;
             ps != nullptr; ps = ps->variant.template_info->next_partial_specialization) {
            a_symbol* in_original = member_template_of_copy(ps, member);
            if (in_original != nullptr)
                return in_original->variant.template_info->outside_definition;
        }
        return nullptr;
    }
    // Deeper nesting makes copies of copies: the first that has it.
    for (int depth = 0; original != nullptr && original->kind == sk_class_template &&
                        depth < max_template_instantiation_depth;
         ++depth, original = original->variant.template_info->prototype) {
        a_symbol* in_original = member_template_of_copy(original, member);
        if (in_original != nullptr && in_original->variant.template_info->outside_definition)
            return in_original->variant.template_info->outside_definition;
    }
    return nullptr;
}

// The prototype class of the class template (or partial specialization)
// an instance was made from; the prototype itself for a prototype. None
// for a class that is no instance and for an explicit specialization.
a_symbol* prototype_class_of_instance(a_type* class_type) {
    a_symbol* instance = class_type != nullptr ? class_type->source_corresp.symbol : nullptr;
    if (instance == nullptr ||
        (instance->kind != sk_class_or_struct && instance->kind != sk_union) ||
        instance->variant.class_struct_union.extra_info == nullptr ||
        instance->variant.class_struct_union.extra_info->explicitly_specialized)
        return nullptr;
    a_symbol* templ = instance->variant.class_struct_union.extra_info->class_template;
    return templ != nullptr && templ->variant.template_info != nullptr
               ? templ->variant.template_info->prototype_class
               : nullptr;
}

// FALSE for a prototype that was not parsed (that of a member template's
// copy in an instance): its members have no sequence numbers to pair by.
a_boolean members_are_sequenced(a_symbol* prototype_class) {
    a_symbol* templ = prototype_class->variant.class_struct_union.extra_info->class_template;
    return templ != nullptr && templ->variant.template_info != nullptr &&
           templ->variant.template_info->members_sequenced;
}

// The class reached from the class through the names of the path, last
// name first; none when one is no class.
a_type* class_in_class_by_path(a_type* type, const std::vector<symbol_header*>& path,
                               const a_source_position& position) {
    for (auto it = path.rbegin(); it != path.rend() && type != nullptr; ++it) {
        a_symbol* member = lookup_name_in_class_type(type, (*it)->text, position);
        member = member != nullptr ? fundamental_symbol(member) : nullptr;
        type = member != nullptr && (member->kind == sk_class_or_struct || member->kind == sk_union)
                   ? member->variant.class_struct_union.type
                   : nullptr;
    }
    return type;
}

// For a class nested in a class template's own class or in an instance
// of it, through named classes only (no class template's between): the
// class of the class template's own class it copies, or the class itself
// when it belongs to the class template's own class; none for any other
// class and before the class template's members are numbered.
a_type* nested_class_counterpart(a_type* class_type) {
    // A class made from its definition outside the classes: the class of
    // the class template's own member it was made from (that of a member
    // class template's copy in an outer instance has no members).
    if (a_symbol* symbol = class_type->source_corresp.symbol;
        symbol != nullptr && (symbol->kind == sk_class_or_struct || symbol->kind == sk_union) &&
        symbol->variant.class_struct_union.extra_info != nullptr) {
        template_symbol_supplement* record =
            symbol->variant.class_struct_union.extra_info->member_class_template;
        if (record != nullptr && record->defined_outside_class &&
            record->prototype_class != nullptr && record->prototype_class != symbol)
            return record->prototype_class->variant.class_struct_union.type;
    }
    std::vector<symbol_header*> path;
    a_type* type = class_type;
    for (;;) {
        a_symbol* symbol = type->source_corresp.symbol;
        if (symbol == nullptr || (symbol->kind != sk_class_or_struct && symbol->kind != sk_union) ||
            symbol->variant.class_struct_union.extra_info == nullptr)
            return nullptr;
        if (symbol->variant.class_struct_union.extra_info->class_template != nullptr)
            break;
        // An unnamed class: the counterpart it recorded leads the way.
        if (a_symbol* counterpart =
                symbol->variant.class_struct_union.extra_info->unnamed_counterpart) {
            if (counterpart == symbol)
                return class_type;
            return class_in_class_by_path(counterpart->variant.class_struct_union.type, path,
                                          class_type->source_corresp.position);
        }
        if (!(type->source_corresp.flags2 & scf2_class_member) || symbol->header == nullptr ||
            symbol->variant.class_struct_union.extra_info->explicitly_specialized)
            return nullptr;
        path.push_back(symbol->header);
        type = type->source_corresp.parent.class_type;
        if (type == nullptr)
            return nullptr;
    }
    a_symbol* prototype = prototype_class_of_instance(type);
    if (path.empty() || prototype == nullptr)
        return nullptr;
    if (prototype == type->source_corresp.symbol)
        return class_type;
    if (!members_are_sequenced(prototype))
        return nullptr;
    return class_in_class_by_path(prototype->variant.class_struct_union.type, path,
                                  class_type->source_corresp.position);
}

} // namespace

void note_unnamed_member_class(a_symbol* tag) {
    a_class_symbol_supplement* extra = tag->variant.class_struct_union.extra_info;
    a_type* type = tag->variant.class_struct_union.type;
    if (extra == nullptr || type == nullptr || !(type->source_corresp.flags2 & scf2_class_member))
        return;
    a_type* parent = type->source_corresp.parent.class_type;
    if (keeps_members_for_instances(parent)) {
        // The class template's own class and every instance replay the
        // class at the same token.
        a_type* outer = parent;
        while (
            outer->source_corresp.symbol != nullptr &&
            outer->source_corresp.symbol->variant.class_struct_union.extra_info != nullptr &&
            outer->source_corresp.symbol->variant.class_struct_union.extra_info->class_template ==
                nullptr &&
            (outer->source_corresp.flags2 & scf2_class_member))
            outer = outer->source_corresp.parent.class_type;
        if (outer->source_corresp.symbol == nullptr)
            return;
        extra->unnamed_counterpart = tag;
        record_member_by_sequence_number(outer->source_corresp.symbol, tag);
        return;
    }
    if ((parent->variant.class_struct_union.class_flags2 & ctf2_template_dependent) ||
        !class_is_in_template_instance(parent))
        return;
    a_type* outer = parent;
    for (;;) {
        a_symbol* symbol = outer->source_corresp.symbol;
        if (symbol == nullptr || (symbol->kind != sk_class_or_struct && symbol->kind != sk_union) ||
            symbol->variant.class_struct_union.extra_info == nullptr)
            return;
        if (symbol->variant.class_struct_union.extra_info->class_template != nullptr)
            break;
        if (!(outer->source_corresp.flags2 & scf2_class_member))
            return;
        outer = outer->source_corresp.parent.class_type;
    }
    a_symbol* prototype = prototype_class_of_instance(outer);
    if (prototype == nullptr || prototype == outer->source_corresp.symbol ||
        !members_are_sequenced(prototype))
        return;
    a_symbol* found = member_by_sequence_number(prototype);
    if (found != nullptr && (found->kind == sk_class_or_struct || found->kind == sk_union) &&
        found->variant.class_struct_union.extra_info != nullptr &&
        found->variant.class_struct_union.extra_info->unnamed_counterpart == found)
        extra->unnamed_counterpart = found;
}

namespace {

// The prototype class's members that a member of an instance may pair
// with: its constructors for a constructor, its destructor for a
// destructor, else the members of the member's name (one symbol or an
// overload set).
a_symbol* prototype_candidates(a_symbol* prototype, a_symbol* member, a_routine* routine) {
    a_class_symbol_supplement* supplement = prototype->variant.class_struct_union.extra_info;
    a_type* prototype_type = prototype->variant.class_struct_union.type;
    a_symbol* found = nullptr;
    if (routine != nullptr && routine->special_kind == sfk_constructor) {
        found = supplement->constructor;
    } else if (routine != nullptr && routine->special_kind == sfk_destructor) {
        found = supplement->destructor;
    } else if (member->kind == sk_function_template) {
        found = lookup_name_in_class_type(prototype_type, member->header->text, member->position);
    } else {
        // By the header: operator functions have names no identifier spells.
        identifier_locator locator = null_locator;
        locator.header = member->header;
        locator.position = member->position;
        locator.qualifier.class_type = prototype_type;
        locator.state_flags |= ilsf_qualifier_is_class;
        found = lookup_member_in_class(&locator, prototype_type, lo_class_member_search, nullptr,
                                       nullptr);
    }
    found = found != nullptr ? fundamental_symbol(found) : nullptr;
    return found != nullptr && found->kind != sk_projection ? found : nullptr;
}

// Calls the function with each member of a candidate symbol (the members
// of an overload set one by one) until it answers TRUE.
template <class F> a_boolean for_each_candidate(a_symbol* candidates, F matches) {
    const a_boolean is_set = candidates != nullptr && candidates->kind == sk_overloaded_function;
    for (a_symbol* m = is_set ? candidates->variant.overloaded_function.first : candidates;
         m != nullptr; m = is_set ? m->next : nullptr) {
        if (matches(fundamental_symbol(m)))
            return TRUE;
    }
    return FALSE;
}

// The record pairing a member of an instance with the class template's.
template_instance_info* member_instance_info_of(a_symbol* member) {
    template_symbol_supplement* own = template_supplement_of_member(member);
    return own != nullptr ? own->member_instance_info : nullptr;
}

// The sequence number at which a member of the prototype class was
// declared, or 0.
uint32_t declaration_sequence_number_of(a_symbol* symbol) {
    template_symbol_supplement* record = template_supplement_of_member(symbol);
    return record != nullptr ? record->declaration_sequence_number : 0;
}

// Makes the instance record that links the instance's member with the
// class template's member.
template_instance_info* link_member_instance(a_symbol* templ, a_symbol* member) {
    template_symbol_supplement* record = template_supplement_of_member(templ);
    template_symbol_supplement* own = own_template_supplement(member);
    auto* info = alloc_cleared_record<template_instance_info>();
    info->instance = member;
    info->templ = templ;
    info->next = record->instance_list;
    record->instance_list = info;
    own->member_instance_info = info;
    own->declaration_sequence_number = record->declaration_sequence_number;
    // A body given in the class is the member's definition: its uses
    // record the instance's use.
    if (record->inline_body.head != nullptr && own->instance_info == nullptr)
        own->instance_info = info;
    return info;
}

} // namespace

void link_friend_definition_instance(a_symbol* templ, a_symbol* friend_symbol,
                                     a_type* class_type) {
    link_member_instance(templ, friend_symbol);
    // Its default arguments are read in the instance's class.
    own_template_supplement(friend_symbol)->friend_definition_class = class_type;
}

a_boolean is_friend_definition_instance(a_symbol* symbol) {
    template_instance_info* info =
        symbol != nullptr && symbol->kind == sk_routine ? template_instance_info_of_symbol(symbol)
                                                        : nullptr;
    return info != nullptr && info->templ->kind == sk_routine && in_class_body(info) != nullptr;
}

// The class of the class template's prototype that a plain member class
// of an instance copies ("Outer<int>::In" copies "Outer<T>::In"); none for
// a class that is no such copy. With through_copies, a member class
// template's copy in an outer instance stands for the class template's own
// member it copies ("Nest<int>::In<char>::Deeper" copies
// "Nest<T>::In<U>::Deeper").
a_type* prototype_of_plain_member_class(a_type* class_type, a_boolean through_copies) {
    std::vector<symbol_header*> path;
    a_type* type = class_type;
    while (type != nullptr) {
        a_symbol* symbol = type->source_corresp.symbol;
        if (symbol == nullptr || (symbol->kind != sk_class_or_struct && symbol->kind != sk_union) ||
            symbol->variant.class_struct_union.extra_info == nullptr)
            return nullptr;
        a_symbol* templ = symbol->variant.class_struct_union.extra_info->class_template;
        if (templ != nullptr) {
            for (int depth = 0; through_copies && depth < max_template_instantiation_depth &&
                                templ->variant.template_info != nullptr &&
                                templ->variant.template_info->prototype != nullptr;
                 ++depth)
                templ = templ->variant.template_info->prototype;
            a_symbol* prototype = templ->variant.template_info != nullptr
                                      ? templ->variant.template_info->prototype_class
                                      : nullptr;
            if (path.empty() || prototype == nullptr)
                return nullptr;
            type = prototype->variant.class_struct_union.type;
            break;
        }
        if (!(type->source_corresp.flags2 & scf2_class_member))
            return nullptr;
        path.push_back(symbol->header);
        type = type->source_corresp.parent.class_type;
    }
    for (auto it = path.rbegin(); it != path.rend() && type != nullptr; ++it) {
        a_symbol* member =
            lookup_name_in_class_type(type, (*it)->text, class_type->source_corresp.position);
        member = member != nullptr ? fundamental_symbol(member) : nullptr;
        type = member != nullptr && (member->kind == sk_class_or_struct || member->kind == sk_union)
                   ? member->variant.class_struct_union.type
                   : nullptr;
    }
    return type;
}

namespace {} // namespace

void find_function_template_member(a_symbol* member_template, a_type* class_type) {
    template_symbol_supplement* info = member_template->variant.template_info;
    if (info->prototype != nullptr || info->declaration_sequence_number == 0)
        return;
    a_symbol* instance = class_type->source_corresp.symbol;
    if (instance == nullptr ||
        (instance->kind != sk_class_or_struct && instance->kind != sk_union) ||
        instance->variant.class_struct_union.extra_info == nullptr)
        return;
    a_symbol* templ = instance->variant.class_struct_union.extra_info->class_template;
    if (templ == nullptr) {
        // A plain member class of a class template's instance: its member
        // template takes the definition given outside the classes to the
        // prototype's member declared at the same token.
        a_type* prototype_type = prototype_of_plain_member_class(class_type);
        a_symbol* original = prototype_type != nullptr && prototype_type != class_type
                                 ? member_template_in_class(prototype_type, member_template)
                                 : nullptr;
        if (original != nullptr && original->variant.template_info->outside_definition != nullptr)
            give_member_template_definition(member_template,
                                            original->variant.template_info->outside_definition);
        return;
    }
    a_symbol* prototype = prototype_class_of_instance(class_type);
    if (prototype == nullptr || prototype == instance)
        return;
    // A partial specialization declared outside its class template is not
    // parsed in the instances of the class template: its member templates
    // are those of the class template's own copy, declared at the same
    // tokens.
    a_symbol* original = templ->variant.template_info->prototype;
    if (!members_are_sequenced(prototype) && original != nullptr &&
        original->kind == sk_class_template && original->variant.template_info->members_sequenced &&
        original->variant.template_info->prototype_class != nullptr)
        prototype = original->variant.template_info->prototype_class;
    // The instance replays the class template's tokens: its member
    // template and the class template's began at the same token.
    a_symbol* candidates = prototype_candidates(prototype, member_template, info->prototype_routine);
    for_each_candidate(candidates, [&](a_symbol* candidate) {
        if (candidate->kind != sk_function_template || candidate == member_template)
            return FALSE;
        template_symbol_supplement* own = candidate->variant.template_info;
        if (own->declaration_sequence_number != info->declaration_sequence_number)
            return FALSE;
        info->prototype = candidate;
        info->next_member_template = own->member_templates;
        own->member_templates = member_template;
        for (a_befriending_class* b = own->befriending_classes; b != nullptr; b = b->next)
            add_befriending_class(member_template, b->class_type);
        if (own->outside_definition == nullptr)
            own->outside_definition = original_outside_definition(templ, candidate);
        if (own->outside_definition != nullptr)
            give_member_template_definition(member_template, own->outside_definition);
        return TRUE;
    });
}

namespace {

// The member function of the prototype class declared at the member's
// token (a member of another prototype class of the same tokens); none
// when there is none.
a_symbol* member_function_counterpart(a_symbol* prototype_class, a_symbol* member) {
    const uint32_t sequence_number = declaration_sequence_number_of(member);
    if (prototype_class == nullptr || sequence_number == 0)
        return nullptr;
    a_symbol* match = nullptr;
    for_each_candidate(prototype_candidates(prototype_class, member, member->variant.routine.ptr),
                       [&](a_symbol* candidate) {
                           if (candidate->kind != sk_member_function ||
                               declaration_sequence_number_of(candidate) != sequence_number)
                               return FALSE;
                           match = candidate;
                           return TRUE;
                       });
    return match;
}

// The class template whose own class declares the member function.
a_symbol* class_template_of_member(a_symbol* member) {
    if (member == nullptr || !(member->flags & sf_parent_is_class) ||
        member->parent.class_type == nullptr)
        return nullptr;
    a_symbol* klass = member->parent.class_type->source_corresp.symbol;
    if (klass == nullptr || (klass->kind != sk_class_or_struct && klass->kind != sk_union) ||
        klass->variant.class_struct_union.extra_info == nullptr)
        return nullptr;
    a_symbol* templ = klass->variant.class_struct_union.extra_info->class_template;
    return templ != nullptr && templ->kind == sk_class_template &&
                   templ->variant.template_info != nullptr &&
                   templ->variant.template_info->prototype_class == klass
               ? templ
               : nullptr;
}

// For a member function of the own class of a member class template's
// copy in a class instance: the member of the class template it was copied
// from; else none.
a_symbol* member_function_copied_from(a_symbol* member) {
    a_symbol* copy = class_template_of_member(member);
    a_symbol* from = copy != nullptr ? copy->variant.template_info->prototype : nullptr;
    if (from == nullptr || from == copy || from->kind != sk_class_template)
        return nullptr;
    return member_function_counterpart(from->variant.template_info->prototype_class, member);
}

// Makes the instances of the member function's counterparts in the copies
// of its class template friends of the class.
void befriend_copied_member_instances(a_symbol* member, a_type* class_type, int depth) {
    a_symbol* templ = class_template_of_member(member);
    if (templ == nullptr || depth >= max_template_instantiation_depth)
        return;
    for (a_symbol* copy = templ->variant.template_info->member_templates; copy != nullptr;
         copy = copy->variant.template_info->next_member_template) {
        a_symbol* counterpart =
            member_function_counterpart(copy->variant.template_info->prototype_class, member);
        template_symbol_supplement* record = template_supplement_of_member(counterpart);
        if (record == nullptr)
            continue;
        for (template_instance_info* i = record->instance_list; i != nullptr; i = i->next) {
            if (i->instance != nullptr && i->instance->variant.routine.ptr != nullptr)
                make_routine_friend_of_class(i->instance->variant.routine.ptr, class_type);
        }
        befriend_copied_member_instances(counterpart, class_type, depth + 1);
    }
}

} // namespace

void befriend_member_function_copies(a_symbol* member, a_type* class_type) {
    befriend_copied_member_instances(member, class_type, 0);
}

void find_member_function_template(a_symbol* member, a_symbol* prototype_class,
                                   uint32_t sequence_number, a_boolean must_match) {
    if (member_instance_info_of(member) != nullptr || sequence_number == 0)
        return;
    a_routine* routine = member->variant.routine.ptr;
    a_symbol* match = nullptr;
    auto same_declaration = [&](a_symbol* candidate) {
        if (candidate->kind != sk_member_function ||
            declaration_sequence_number_of(candidate) != sequence_number)
            return FALSE;
        match = candidate;
        return TRUE;
    };
    if (routine != nullptr && routine->special_kind == sfk_conversion) {
        // Conversion functions are named by their types, which the
        // template's parameters make differ: each of the class's own.
        a_class_symbol_supplement* supplement =
            prototype_class->variant.class_struct_union.extra_info;
        for (a_symbol* s = supplement->member_list; s != nullptr && match == nullptr;
             s = s->next_in_scope)
            for_each_candidate(fundamental_symbol(s), same_declaration);
    } else {
        a_symbol* candidates = prototype_candidates(prototype_class, member, routine);
        if (candidates != nullptr &&
            (candidates->kind == sk_field || candidates->kind == sk_static_data_member)) {
            // A data member whose type the arguments made a function type.
            error_at(msg_function_type_not_allowed, &member->position);
            return;
        }
        for_each_candidate(candidates, same_declaration);
    }
    if (match == nullptr) {
        if (must_match && front_end_error_count == 0)
            internal_error("find_member_function_template: no corresponding template");
        return;
    }
    link_member_instance(match, member);
    template_symbol_supplement* record = template_supplement_of_member(match);
    if (routine != nullptr) {
        befriend_routine_instance(record, routine);
        // A member class template's copy: the classes that befriend the
        // member of the class template it was copied from, too.
        a_symbol* from = member_function_copied_from(match);
        for (int depth = 0; from != nullptr && depth < max_template_instantiation_depth; ++depth) {
            befriend_routine_instance(template_supplement_of_member(from), routine);
            from = member_function_copied_from(from);
        }
        mark_defaults_not_yet_instantiated(match, routine);
    }
}

void find_static_data_member_template(a_symbol* member, a_symbol* prototype_class,
                                      uint32_t sequence_number) {
    if (member_instance_info_of(member) != nullptr)
        return;
    a_symbol* match = nullptr;
    a_variable* variable = member->variant.static_data_member.ptr;
    a_type* type = variable != nullptr ? skip_typerefs(variable->type) : nullptr;
    while (type != nullptr && type->kind == tk_array)
        type = skip_typerefs(type->variant.array.element_type);
    if (type != nullptr && is_class_kind_type(type) && type->source_corresp.symbol == nullptr) {
        // A member of an unnamed class has no name of its own to be found
        // by: the declaration that began at the same token.
        a_class_symbol_supplement* supplement =
            prototype_class->variant.class_struct_union.extra_info;
        for (a_symbol* s = supplement->member_list; s != nullptr && match == nullptr;
             s = s->next_in_scope) {
            if (s->kind == sk_static_data_member &&
                declaration_sequence_number_of(s) == sequence_number)
                match = s;
        }
    } else {
        a_symbol* found = prototype_candidates(prototype_class, member, nullptr);
        if (found != nullptr && found->kind == sk_static_data_member &&
            declaration_sequence_number_of(found) != 0)
            match = found;
    }
    if (match == nullptr) {
        if (front_end_error_count == 0)
            assertion_failed(__FILE__, __LINE__, "find_static_data_member_template:",
                             "no corresponding template");
        return;
    }
    link_member_instance(match, member);
}

void note_class_member_declaration(a_symbol* member, a_type* class_type,
                                   uint32_t sequence_number) {
    if (member == nullptr || sequence_number == 0 ||
        (member->kind != sk_member_function && member->kind != sk_static_data_member) ||
        !(member->flags & sf_parent_is_class) || member->parent.class_type != class_type)
        return;
    a_symbol* prototype = prototype_class_of_instance(class_type);
    if (prototype == nullptr) {
        // A class nested in a class template's own class: its copies in the
        // instances pair their member functions with its own.
        a_type* counterpart =
            member->kind == sk_member_function ? nested_class_counterpart(class_type) : nullptr;
        if (counterpart == class_type) {
            template_symbol_supplement* own = own_template_supplement(member);
            if (own->declaration_sequence_number == 0)
                own->declaration_sequence_number = sequence_number;
        } else if (counterpart != nullptr && counterpart->source_corresp.symbol != nullptr) {
            find_member_function_template(member, counterpart->source_corresp.symbol,
                                          sequence_number, FALSE);
        }
        return;
    }
    if (prototype == class_type->source_corresp.symbol) {
        template_symbol_supplement* record = own_template_supplement(member);
        if (record->declaration_sequence_number == 0)
            record->declaration_sequence_number = sequence_number;
        return;
    }
    if (!members_are_sequenced(prototype))
        return;
    if (member->kind == sk_member_function)
        find_member_function_template(member, prototype, sequence_number);
    else
        find_static_data_member_template(member, prototype, sequence_number);
}

a_symbol* member_template_of_copy(a_symbol* class_template_copy, a_symbol* member) {
    template_symbol_supplement* info = class_template_copy->variant.template_info;
    a_symbol* prototype = info != nullptr ? info->prototype_class : nullptr;
    return prototype != nullptr
               ? member_template_in_class(prototype->variant.class_struct_union.type, member)
               : nullptr;
}

a_symbol* member_template_in_class(a_type* class_type, a_symbol* member) {
    if (member->variant.template_info == nullptr)
        return nullptr;
    const uint32_t sequence_number = member->variant.template_info->declaration_sequence_number;
    a_symbol* found = lookup_name_in_class_type(class_type, member->header->text, member->position);
    found = found != nullptr ? fundamental_symbol(found) : nullptr;
    const a_boolean is_set = found != nullptr && found->kind == sk_overloaded_function;
    for (a_symbol* m = is_set ? found->variant.overloaded_function.first : found; m != nullptr;
         m = is_set ? m->next : nullptr) {
        a_symbol* candidate = fundamental_symbol(m);
        if (candidate->kind == sk_function_template && candidate != member &&
            candidate->variant.template_info->declaration_sequence_number == sequence_number)
            return candidate;
    }
    return nullptr;
}
