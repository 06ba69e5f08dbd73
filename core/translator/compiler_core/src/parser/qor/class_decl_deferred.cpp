// Member function bodies and default arguments written in a class are
// cached while the class body is parsed and parsed once the outermost class
// being defined is complete, inside the reactivated class scope: routine
// fixups record them, and two queues of completed classes order the work
// (all default arguments first, then the bodies).

#include "parser/qor/class_decl.h"

#include "parser/qor/class_decl_internal.h"
#include "parser/qor/decl_spec.h"
#include "parser/qor/error.h"
#include "parser/qor/func_def.h"
#include "parser/qor/il.h"
#include "parser/qor/lexical.h"
#include "parser/qor/mem_manage.h"
#include "parser/qor/scope_stk.h"
#include "parser/qor/symbol_tbl.h"
#include "parser/qor/templates.h"
#include "parser/qor/trans_corresp.h"
#include "parser/qor/trans_unit.h"
#include "parser/qor/types.h"

#include <cstring>
#include <vector>

a_routine_fixup* curr_routine_fixup = nullptr;
int deferred_class_work_depth = 0;

namespace {

// The fixup list of an outermost class, kept in its class-symbol
// supplement.
struct a_fixup_list {
    a_routine_fixup* head;
    a_routine_fixup* tail;
};

// Appends a fixup at the end of a list.
void append_fixup(a_fixup_list* list, a_routine_fixup* fixup) {
    fixup->next = nullptr;
    if (list->tail == nullptr)
        list->head = fixup;
    else
        list->tail->next = fixup;
    list->tail = fixup;
}

struct a_deferred_class_entry {
    a_deferred_class_entry* next_1;
    a_deferred_class_entry* next_2;
    a_type* class_type;
};

struct a_class_queue {
    a_deferred_class_entry* head;
    a_deferred_class_entry* tail;
};

// Fixups and queue entries are heap records reused through their free
// lists; a unit's memory can go without them.
a_routine_fixup* free_fixups = nullptr;
a_deferred_class_entry* free_entries = nullptr;
a_class_queue default_arg_queue = {nullptr, nullptr};
a_class_queue body_queue = {nullptr, nullptr};

a_fixup_list* fixup_list_of(a_type* class_type, a_boolean make) {
    a_class_symbol_supplement* supplement = class_symbol_supplement(class_type);
    if (supplement == nullptr)
        return nullptr;
    if (supplement->routine_fixups == nullptr && make) {
        auto* list = static_cast<a_fixup_list*>(alloc_in_region(0, sizeof(a_fixup_list)));
        list->head = nullptr;
        list->tail = nullptr;
        supplement->routine_fixups = list;
    }
    return static_cast<a_fixup_list*>(supplement->routine_fixups);
}

void free_routine_fixup(a_routine_fixup* fixup) {
    free_token_cache(&fixup->body);
    fixup->next = free_fixups;
    free_fixups = fixup;
}

// The outermost class level around the innermost one (template parameter
// levels skipped); -1 when the innermost is no class level.
int outermost_class_depth() {
    int depth = curr_scope_depth;
    while (depth >= 0 && scope_stack[depth].kind == ssk_template_params)
        --depth;
    if (depth < 0 || scope_stack[depth].kind != ssk_class)
        return -1;
    while (depth > 0 && scope_stack[depth - 1].kind == ssk_class)
        --depth;
    return depth;
}

a_deferred_class_entry* detach(a_class_queue* queue) {
    a_deferred_class_entry* first = queue->head;
    queue->head = nullptr;
    queue->tail = nullptr;
    return first;
}

// TRUE when the member has a body: its own tokens, or the class
// template's member's.
a_boolean has_body(const a_routine_fixup* fixup) {
    return fixup->body.head != nullptr || fixup->template_body != nullptr;
}

a_routine* routine_of_fixup(a_routine_fixup* fixup) {
    a_symbol* symbol = fixup->symbol != nullptr ? fundamental_symbol(fixup->symbol) : nullptr;
    if (symbol == nullptr || (symbol->kind != sk_member_function && symbol->kind != sk_routine))
        return nullptr;
    return symbol->variant.routine.ptr;
}

// Runs the body of the loop with the class of each fixup reactivated; the
// reactivation is kept for a run of fixups of the same class.
a_boolean is_prototype_class(a_type* class_type) {
    return (skip_typerefs(class_type)->variant.class_struct_union.class_flags2 &
            ctf2_template_dependent) != 0;
}

// TRUE when the members of the class are instantiated when used: those of
// a class template instance and of a class nested in one. An explicit
// specialization is an ordinary class: its members, and those of the
// classes nested in it, are checked and defined with it.
a_boolean members_instantiated_when_used(a_type* class_type) {
    if (is_prototype_class(class_type))
        return FALSE;
    for (a_type* c = class_type; c != nullptr;) {
        a_type* klass = skip_typerefs(c);
        if (!is_class_kind_type(klass) ||
            (klass->variant.class_struct_union.class_flags2 & ctf2_template_dependent))
            return FALSE;
        a_class_symbol_supplement* extra = class_symbol_supplement(klass);
        if (extra != nullptr && extra->explicitly_specialized)
            return FALSE;
        if (extra != nullptr && extra->class_template != nullptr)
            return TRUE;
        c = (klass->source_corresp.flags2 & scf2_class_member)
                ? klass->source_corresp.parent.class_type
                : nullptr;
    }
    return FALSE;
}

template <class F> void with_class_reactivated(a_routine_fixup* list, F body) {
    a_type* active = nullptr;
    for (a_routine_fixup* fixup = list; fixup != nullptr;) {
        a_routine_fixup* next = fixup->next;
        if (fixup->class_type != active) {
            if (active != nullptr)
                pop_class_reactivation_scope();
            active = fixup->class_type;
            // An instance's members see the template's parameters bound to
            // its arguments; the template's own definition is scanned inside
            // its parameter level.
            if (is_prototype_class(active)) {
                // Its enclosing scopes are open: only the class level.
                int orig_depth = curr_scope_depth;
                int orig_access = access_scope_depth;
                push_single_class_reactivation_scope(active);
                scope_stack[curr_scope_depth].orig_depth = orig_depth;
                scope_stack[curr_scope_depth].orig_access_scope_depth = orig_access;
            } else {
                // An instance made inside a template's definition still has
                // bodies of its own, which do not belong to that definition.
                // A local class of a template's definition is part of it.
                int first = push_class_and_template_reactivation_scope(active, TRUE, 0);
                if (class_is_in_template_instance(active))
                    for (int depth = first; depth <= curr_scope_depth; ++depth)
                        scope_stack[depth].flags &= uint8_t(~ssf_template_definition);
            }
        }
        body(fixup);
        fixup = next;
    }
    if (active != nullptr)
        pop_class_reactivation_scope();
}

// Reads the tokens of the rest of a cached stretch and the end-of-source
// marker that ends it, which brings back the token that was current.
void leave_cached_tokens() {
    while (curr_token != tok_end_of_source)
        get_token();
    get_token();
}

void scan_deferred_default_arguments(a_type* class_type) {
    a_fixup_list* list = fixup_list_of(class_type, FALSE);
    if (list == nullptr)
        return;
    // The defaults of an instance's members are scanned when a call uses
    // them: an unused one may not even be valid for the arguments. So are
    // those of a class nested in an instance and defined apart from it.
    const a_boolean instance = members_instantiated_when_used(class_type);
    // The defaults of a member template's copy in an instance were checked
    // in the class template's member: the copy's instances read them when
    // a call uses them.
    const a_boolean copy = !instance && is_class_of_member_template_copy(class_type);
    with_class_reactivated(list->head, [instance, copy](a_routine_fixup* fixup) {
        a_routine* routine = routine_of_fixup(fixup);
        a_cached_default* defaults = cached_defaults(&fixup->parse_state);
        if (routine == nullptr || defaults == nullptr)
            return;
        // A member of a class template's own class keeps its defaults for
        // the instances' members, which take them from it.
        if (!instance)
            keep_member_default_args_for_instances(fixup->symbol, fixup->class_type, defaults);
        const a_boolean from_template =
            instance && instance_member_takes_template_defaults(fixup->symbol);
        for (a_cached_default* d = defaults; d != nullptr; d = d->next) {
            auto* param = static_cast<a_param_type*>(d->owner);
            if (param == nullptr)
                internal_error("scan_deferred_default_arguments: default argument without "
                               "parameter entry");
            if (from_template)
                continue;
            if (copy) {
                param->flags2 |= pf2_has_default_arg;
                continue;
            }
            push_back_tokens(&d->cache);
            param->flags &= uint8_t(~pf_deferred_default_arg);
            scan_cached_default_args(param, TRUE);
            param->flags2 |= pf2_has_default_arg;
        }
        free_cached_default_list(defaults);
        cached_defaults(&fixup->parse_state) = nullptr;
    });
}

// TRUE when the routine has been used: called, named, or its address taken.
a_boolean routine_is_used(a_routine* routine) {
    return (routine->source_corresp.flags3 & scf3_referenced) || (routine->flags2 & rf2_used) ||
           (routine->flags1 & rf1_address_taken);
}

void scan_deferred_member_function_body(a_routine_fixup* fixup) {
    a_routine* routine = routine_of_fixup(fixup);
    if (routine != nullptr && has_body(fixup)) {
        if (fixup->body.head == nullptr)
            copy_token_cache(fixup->template_body, &fixup->body);
        mark_routine_defined(routine);
        // The body of an instance's member is an instantiation of that
        // member: its diagnostics name it.
        a_scope_stack_entry* instantiation =
            instantiation_scope_depth >= 0 && !is_prototype_class(fixup->class_type)
                ? &scope_stack[instantiation_scope_depth]
                : nullptr;
        a_symbol* saved_symbol =
            instantiation != nullptr ? instantiation->instantiated_symbol : nullptr;
        if (instantiation != nullptr && saved_symbol == nullptr)
            instantiation->instantiated_symbol = fixup->symbol;
        push_back_tokens(&fixup->body);
        scan_function_body(routine, &fixup->parse_state,
                           sfb_class_reactivated | sfb_save_stmt_stack | sfb_declaration_modes);
        if (curr_token == tok_rbrace)
            get_token();
        leave_cached_tokens();
        if (instantiation != nullptr)
            instantiation->instantiated_symbol = saved_symbol;
    }
    free_routine_fixup(fixup);
}

// The records of the instances' deferred members, kept until the end of
// the unit's instantiation passes.
a_fixup_list kept_member_fixups = {nullptr, nullptr};

// An instance's deferred member keeps its declaration's record until the
// body is instantiated; its instance record when the member is needed now
// (virtual: its class's function table uses it).
template_instance_info* keep_deferred_member(a_routine_fixup* fixup) {
    a_routine* routine = routine_of_fixup(fixup);
    if (routine != nullptr && fixup->instance_info == nullptr)
        fixup->instance_info = template_instance_info_of_symbol(fixup->symbol);
    if (routine == nullptr || fixup->instance_info == nullptr || !has_body(fixup) ||
        (fixup->symbol->kind != sk_member_function && fixup->symbol->kind != sk_routine)) {
        free_routine_fixup(fixup);
        return nullptr;
    }
    template_symbol_supplement* own = own_template_supplement(fixup->symbol);
    if (own->deferred_fixup != nullptr) {
        free_routine_fixup(fixup);
        return nullptr;
    }
    own->deferred_fixup = fixup;
    append_fixup(&kept_member_fixups, fixup);
    const a_boolean now =
        fixup->must_instantiate || (routine->flags1 & rf1_virtual) || routine_is_used(routine);
    return now ? fixup->instance_info : nullptr;
}

void scan_deferred_member_function_bodies(a_type* class_type) {
    a_fixup_list* list = fixup_list_of(class_type, FALSE);
    if (list == nullptr)
        return;
    a_routine_fixup* fixups = list->head;
    list->head = nullptr;
    list->tail = nullptr;
    // A member function of a class template instance, or of a class nested
    // in one (defined apart from it), is instantiated once it is needed:
    // those needed already, after the class's other bodies.
    const a_boolean instance = members_instantiated_when_used(class_type);
    // The bodies of a member template's copy in an instance were checked in
    // the class template's member; the copy's instances take them from the
    // copy's members when used.
    const a_boolean copy = !instance && is_class_of_member_template_copy(class_type);
    std::vector<template_instance_info*> needed;
    with_class_reactivated(fixups, [instance, copy, &needed](a_routine_fixup* fixup) {
        if (copy) {
            if (a_routine* routine = has_body(fixup) ? routine_of_fixup(fixup) : nullptr)
                mark_routine_defined(routine);
            free_routine_fixup(fixup);
            return;
        }
        // A member function template of an ordinary class: its body is
        // checked once.
        if (fixup->symbol != nullptr && fixup->symbol->kind == sk_function_template) {
            instantiate_deferred_member(fixup->symbol);
            free_routine_fixup(fixup);
            return;
        }
        if (instance && fixup->deferred_member) {
            if (template_instance_info* info = keep_deferred_member(fixup))
                needed.push_back(info);
            return;
        }
        scan_deferred_member_function_body(fixup);
    });
    for (template_instance_info* info : needed) {
        record_template_instance_use(info, TRUE, 0);
        if (instance_can_be_instantiated(info))
            instantiate_template_instance(info);
    }
}

namespace {

// Scans the default arguments of the classes queued so far.
void scan_queued_default_arguments() {
    a_deferred_class_entry* first = detach(&default_arg_queue);
    ++deferred_class_work_depth;
    for (a_deferred_class_entry* e = first; e != nullptr; e = e->next_1)
        scan_deferred_default_arguments(e->class_type);
    --deferred_class_work_depth;
}

} // namespace

void process_deferred_class_work() {
    if (default_arg_queue.head == nullptr && body_queue.head == nullptr)
        return;
    scan_queued_default_arguments();
    if (deferred_class_work_depth != 0)
        return;
    a_deferred_class_entry* bodies = detach(&body_queue);
    while (bodies != nullptr) {
        a_deferred_class_entry* next = bodies->next_2;
        scan_deferred_member_function_bodies(bodies->class_type);
        bodies->next_1 = free_entries;
        free_entries = bodies;
        bodies = next;
    }
}

} // namespace

a_routine_fixup* alloc_routine_fixup(a_type* class_type) {
    a_routine_fixup* fixup = free_fixups;
    if (fixup != nullptr)
        free_fixups = fixup->next;
    else
        fixup = new a_routine_fixup;
    std::memset(static_cast<void*>(fixup), 0, sizeof *fixup);
    fixup->class_type = class_type;
    init_token_cache(&fixup->body, FALSE);
    fixup->parse_state.flags = 0;
    init_decl_parse_state(&fixup->parse_state);
    return fixup;
}

void add_routine_fixup_to_outermost_class(a_routine_fixup* fixup) {
    int depth = outermost_class_depth();
    if (depth < 0)
        internal_error("add_routine_fixup_to_outermost_class: outermost level is no class level");
    a_fixup_list* list = fixup_list_of(scope_stack[depth].assoc_type, TRUE);
    if (list == nullptr)
        internal_error("add_routine_fixup_to_outermost_class: class without symbol");
    append_fixup(list, fixup);
}

void begin_member_routine_fixup(a_type* class_type) {
    if (curr_routine_fixup != nullptr) {
        if (cached_defaults(&curr_routine_fixup->parse_state) == nullptr &&
            !has_body(curr_routine_fixup) && curr_routine_fixup->class_type == class_type) {
            curr_routine_fixup->symbol = nullptr;
            return;
        }
        finish_curr_routine_fixup();
    }
    curr_routine_fixup = alloc_routine_fixup(class_type);
}

void record_member_in_routine_fixup(a_symbol* symbol, decl_parse_state* parse_state) {
    if (curr_routine_fixup == nullptr)
        return;
    curr_routine_fixup->symbol = symbol;
    curr_routine_fixup->parse_state = *parse_state;
    // The cached default arguments belong to the fixup from now on.
    cached_defaults(parse_state) = nullptr;
}

void finish_curr_routine_fixup() {
    a_routine_fixup* fixup = curr_routine_fixup;
    if (fixup == nullptr)
        return;
    curr_routine_fixup = nullptr;
    int depth = outermost_class_depth();
    // A class template's own definition scans its member bodies once, with
    // the parameters standing for themselves.
    a_boolean in_prototype = depth > 0 && (scope_stack[depth - 1].kind == ssk_func_prototype ||
                                           (scope_stack[depth - 1].kind == ssk_template_params &&
                                            !(scope_stack[depth].flags & ssf_template_definition)));
    a_boolean useful = has_body(fixup) || cached_defaults(&fixup->parse_state) != nullptr;
    if (depth < 0 || in_prototype || fixup->symbol == nullptr || !useful ||
        (fixup->symbol->flags & sf_not_entered)) {
        // A friend defined in a class template's own class keeps its
        // defaults for the instances' friends.
        if (fixup->symbol != nullptr && cached_defaults(&fixup->parse_state) != nullptr)
            keep_member_default_args_for_instances(fixup->symbol, fixup->class_type,
                                                   cached_defaults(&fixup->parse_state));
        free_cached_default_list(cached_defaults(&fixup->parse_state));
        cached_defaults(&fixup->parse_state) = nullptr;
        free_routine_fixup(fixup);
        return;
    }
    add_routine_fixup_to_outermost_class(fixup);
}

void prescan_function_definition(a_symbol* symbol, a_type* class_type) {
    if (curr_routine_fixup == nullptr)
        internal_error("prescan_function_definition: curr_routine_fixup == NULL");
    a_routine* routine =
        symbol != nullptr && (symbol->kind == sk_member_function || symbol->kind == sk_routine)
            ? symbol->variant.routine.ptr
            : nullptr;
    a_boolean constructor = routine != nullptr && routine->special_kind == sfk_constructor;
    uint8_t flags = 0;
    uint32_t first_tsn = 0;
    uint32_t last_tsn = 0;
    a_source_position brace = null_source_position;
    a_source_position end = null_source_position;
    if (curr_token == tok_semicolon && curr_token_placeholder_member != nullptr) {
        // An instance's replay: the class template's member keeps the body,
        // which is instantiated when the instance's member is needed.
        a_symbol* kept = static_cast<a_symbol*>(curr_token_placeholder_member);
        template_symbol_supplement* record = template_supplement_of_member(kept);
        if (record != nullptr && record->inline_body.head != nullptr && kept->kind == sk_routine) {
            // A friend defined in the class template's own class: the
            // instance's friend is an instance of it, defined when used. One
            // refused (a second definition) gets no body.
            if (symbol != nullptr && symbol->kind == sk_routine &&
                !(symbol->flags & sf_not_entered) &&
                template_instance_info_of_symbol(symbol) == nullptr) {
                curr_routine_fixup->template_body = &record->inline_body;
                link_friend_definition_instance(kept, symbol, class_type);
                record_deferred_member(symbol, template_instance_info_of_symbol(symbol),
                                       class_type, FALSE, nullptr);
            }
        } else if (record != nullptr && record->inline_body.head != nullptr) {
            curr_routine_fixup->template_body = &record->inline_body;
            if (symbol != nullptr && symbol->kind == sk_member_function)
                record_deferred_member(symbol, template_instance_info_of_symbol(symbol),
                                       class_type, FALSE, nullptr);
        }
        get_token();
        return;
    }
    if (cache_function_body_tokens(&curr_routine_fixup->body, constructor, &flags, &first_tsn,
                                   &last_tsn, &brace, &end)) {
        keep_member_body_for_instances(symbol, class_type, &curr_routine_fixup->body, first_tsn,
                                       last_tsn);
        get_token();
    }
}

void queue_class_for_deferred_work(a_type* class_type) {
    a_deferred_class_entry* entry = free_entries;
    if (entry != nullptr)
        free_entries = entry->next_1;
    else
        entry = new a_deferred_class_entry;
    entry->next_1 = nullptr;
    entry->next_2 = nullptr;
    entry->class_type = class_type;
    for (a_class_queue* queue : {&default_arg_queue, &body_queue}) {
        a_deferred_class_entry** link =
            queue->tail == nullptr
                ? &queue->head
                : (queue == &default_arg_queue ? &queue->tail->next_1 : &queue->tail->next_2);
        *link = entry;
        queue->tail = entry;
    }
}

a_boolean routine_body_is_waiting(a_routine* routine, a_type* class_type) {
    if (routine->source_corresp.symbol != nullptr &&
        instance_member_body_is_waiting(routine->source_corresp.symbol))
        return TRUE;
    a_fixup_list* own = fixup_list_of(class_type, FALSE);
    for (a_routine_fixup* f = own != nullptr ? own->head : nullptr; f != nullptr; f = f->next) {
        if (has_body(f) && routine_of_fixup(f) == routine)
            return TRUE;
    }
    return FALSE;
}

a_boolean instance_member_body_is_waiting(a_symbol* member) {
    template_symbol_supplement* own = template_supplement_of_member(member);
    return own != nullptr && own->deferred_fixup != nullptr;
}

void instantiate_instance_member_body(a_symbol* member, const token_cache* body) {
    template_symbol_supplement* own = template_supplement_of_member(member);
    a_routine_fixup* fixup = own != nullptr ? own->deferred_fixup : nullptr;
    if (fixup == nullptr)
        return;
    own->deferred_fixup = nullptr;
    // The declaration's parse state (its parameters) moves to the body's
    // record; the kept one is freed with the others.
    a_symbol* symbol = fixup->symbol;
    fixup->symbol = nullptr;
    record_deferred_member_body(fixup->class_type, symbol, &fixup->parse_state, body);
    init_decl_parse_state(&fixup->parse_state);
}

std::vector<template_instance_info*> waiting_instance_members() {
    std::vector<template_instance_info*> waiting;
    // An instantiated member's record has given its symbol to the body's.
    for (a_routine_fixup* fixup = kept_member_fixups.head; fixup != nullptr; fixup = fixup->next) {
        if (fixup->symbol != nullptr && fixup->instance_info != nullptr)
            waiting.push_back(fixup->instance_info);
    }
    return waiting;
}

void free_kept_member_fixups() {
    for (a_routine_fixup* fixup = kept_member_fixups.head; fixup != nullptr;) {
        a_routine_fixup* next = fixup->next;
        if (template_symbol_supplement* own = template_supplement_of_member(fixup->symbol))
            own->deferred_fixup = nullptr;
        free_routine_fixup(fixup);
        fixup = next;
    }
    kept_member_fixups = {nullptr, nullptr};
}

void record_deferred_member(a_symbol* symbol, template_instance_info* info, a_type* class_type,
                            a_boolean must_instantiate, a_cached_default* defaults) {
    a_routine_fixup* fixup = curr_routine_fixup;
    if (fixup == nullptr || fixup->class_type != class_type) {
        fixup = alloc_routine_fixup(class_type);
        fixup->symbol = symbol;
        cached_defaults(&fixup->parse_state) = defaults;
        add_routine_fixup_to_outermost_class(fixup);
    }
    fixup->instance_info = info;
    fixup->deferred_member = TRUE;
    fixup->must_instantiate = must_instantiate;
}

void record_deferred_member_body(a_type* class_type, a_symbol* symbol,
                                 decl_parse_state* parse_state, const token_cache* body) {
    a_routine_fixup* fixup = alloc_routine_fixup(class_type);
    fixup->symbol = symbol;
    fixup->parse_state = *parse_state;
    fixup->template_body = body;
    fixup->body_recorded = TRUE;
    if (class_definition_nesting != 0 && outermost_class_depth() >= 0) {
        add_routine_fixup_to_outermost_class(fixup);
        return;
    }
    with_class_reactivated(fixup, scan_deferred_member_function_body);
}

void process_deferred_default_args_if_outermost() {
    if (class_definition_nesting != 0 || deferred_class_work_depth != 0 ||
        default_arg_queue.head == nullptr)
        return;
    scan_queued_default_arguments();
}

int process_deferred_class_work_if_outermost() {
    if (class_definition_nesting != 0)
        return class_definition_nesting;
    process_deferred_class_work();
    if (deferred_class_work_depth == 0)
        perform_pending_instantiations_once();
    return deferred_class_work_depth;
}

template_symbol_supplement* class_symbol_template_info(a_symbol* class_symbol) {
    if (class_symbol == nullptr ||
        (class_symbol->kind != sk_class_or_struct && class_symbol->kind != sk_union))
        return nullptr;
    a_class_symbol_supplement* supplement = class_symbol->variant.class_struct_union.extra_info;
    if (supplement == nullptr)
        return nullptr;
    if (supplement->class_template != nullptr)
        return supplement->class_template->variant.template_info;
    // A member class: the entity of the class template's own class it
    // copies; the entity itself belongs to the template's definition.
    template_symbol_supplement* record = supplement->member_class_template;
    return record != nullptr && record->prototype_class != class_symbol ? record : nullptr;
}

a_type* rescan_member_declaration_type(a_type* class_type) {
    // Only the type: the declaration declares nothing, and no fixup takes
    // its default arguments.
    a_routine_fixup* saved_fixup = curr_routine_fixup;
    curr_routine_fixup = nullptr;
    a_class_definition_state state{};
    state.class_type = class_type;
    state.flags_a = cdsa_no_data_member;
    a_boolean consumed = FALSE;
    a_type* type = nullptr;
    class_member_declaration(class_type, &state, nullptr, TRUE, nullptr, &consumed, &type,
                             nullptr);
    curr_routine_fixup = saved_fixup;
    return type;
}

namespace {

// The prototype class whose definition the class instance replays: that of
// the class template it was made from. None for a class that is no such
// replay (a prototype, an explicit specialization, a plain class).
a_symbol* replayed_prototype_class(a_type* class_type) {
    a_symbol* instance = skip_typerefs(class_type)->source_corresp.symbol;
    if (instance == nullptr || (instance->kind != sk_class_or_struct && instance->kind != sk_union))
        return nullptr;
    a_class_symbol_supplement* extra = instance->variant.class_struct_union.extra_info;
    if (extra == nullptr || extra->explicitly_specialized || extra->class_template == nullptr)
        return nullptr;
    template_symbol_supplement* info = extra->class_template->variant.template_info;
    if (info == nullptr || !info->members_sequenced || info->prototype_class == instance)
        return nullptr;
    return info->prototype_class;
}

} // namespace

namespace {

// The friend template declaration of declare_deferred_friend.
a_symbol* declare_deferred_friend_template(a_type* class_type, template_param_list* list,
                                           a_source_position template_position,
                                           a_token_kind* ending) {
    // Where the declaration began: the class template's own class and each
    // instance's replay meet it at the same token.
    const uint32_t sequence_number = curr_token_tsn;
    a_type* klass = skip_typerefs(class_type);
    if (instantiation_scope_depth < 0 && in_template_definition_context()) {
        // Read once, for what does not depend on the parameters; the
        // instances declare the template.
        identifier_locator locator = null_locator;
        a_type* type = nullptr;
        *ending = read_friend_template_declaration(TRUE, &locator, &type);
        a_symbol* prototype =
            (klass->byte_1 & ctb_template_prototype) ? klass->source_corresp.symbol : nullptr;
        if (prototype != nullptr && prototype->kind != sk_class_template) {
            // Entered nowhere: a routine for a declaration the instances
            // declare again, nothing for one that was refused here.
            if (type == nullptr) {
                record_refused_friend_template(klass, sequence_number, locator.header,
                                               locator.position);
                return nullptr;
            }
            a_symbol* recorded = alloc_symbol(sk_routine, locator.header, locator.position);
            recorded->flags |= sf_not_entered;
            a_routine* routine = alloc_routine_entry(type, sc_unspecified, -1);
            routine->source_corresp.position = locator.position;
            recorded->variant.routine.ptr = routine;
            record_member_by_sequence_number(prototype, recorded, sequence_number);
        }
        return nullptr;
    }
    if (friend_template_refused(klass, sequence_number)) {
        // Refused, and reported, where the class template defines it.
        identifier_locator unused = null_locator;
        a_type* type = nullptr;
        *ending = read_friend_template_declaration(FALSE, &unused, &type);
        return nullptr;
    }
    a_symbol* templ = nullptr;
    a_symbol* member = nullptr;
    *ending = declare_function_template(list, namespace_scope_depth, template_position, FALSE,
                                        &templ, &member);
    if (member != nullptr)
        templ = member;
    if (templ == nullptr || (templ->flags & sf_not_entered))
        return nullptr;
    // A plain member function of a class template's instances is named
    // with its class's headers.
    const a_boolean member_function =
        templ->kind == sk_member_function && template_supplement_of_member(templ) != nullptr;
    if (templ->kind != sk_function_template && !member_function) {
        error_at_sym(786, &templ->position, templ);
        return nullptr;
    }
    return templ;
}

} // namespace

a_symbol* declare_deferred_friend(a_type* class_type, template_param_list* list,
                                  a_source_position template_position, a_token_kind* ending) {
    template_param_list* saved_headers = friend_template_declarator_headers;
    friend_template_declarator_headers = list;
    a_symbol* templ = declare_deferred_friend_template(class_type, list, template_position, ending);
    friend_template_declarator_headers = saved_headers;
    return templ;
}

void record_refused_friend_template(a_type* class_type, uint32_t sequence_number,
                                    symbol_header* name, a_source_position position) {
    a_type* klass = skip_typerefs(class_type);
    a_symbol* prototype =
        (klass->byte_1 & ctb_template_prototype) ? klass->source_corresp.symbol : nullptr;
    if (prototype == nullptr || prototype->kind == sk_class_template)
        return;
    // Entered nowhere: it stands for nothing but the refusal.
    a_symbol* recorded = alloc_symbol(sk_undefined, name, position);
    recorded->flags |= sf_not_entered;
    record_member_by_sequence_number(prototype, recorded, sequence_number);
}

a_boolean friend_template_refused(a_type* class_type, uint32_t sequence_number) {
    a_symbol* prototype = replayed_prototype_class(skip_typerefs(class_type));
    a_symbol* recorded =
        prototype != nullptr ? member_by_sequence_number(prototype, sequence_number) : nullptr;
    return recorded != nullptr && recorded->kind == sk_undefined;
}

void class_decl_deferred_one_time_init() {
    f_register_trans_unit_variable(&kept_member_fixups, sizeof kept_member_fixups, 0);
}

void class_decl_deferred_init_for_trans_unit() {
    curr_routine_fixup = nullptr;
    deferred_class_work_depth = 0;
    default_arg_queue = {nullptr, nullptr};
    body_queue = {nullptr, nullptr};
    kept_member_fixups = {nullptr, nullptr};
}

void class_decl_deferred_reset() {
    // The free records are kept: they are the compiler's own memory, not a
    // unit's.
}
