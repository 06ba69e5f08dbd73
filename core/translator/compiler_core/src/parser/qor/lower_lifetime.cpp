// Object lifetimes and their cleanup actions: the descriptors of recorded
// destructions, the bookkeeping of what is constructed at the point being
// lowered, the destructor calls for leaving lifetimes, the position of
// cleanup code, and the release of the lifetime records.

#include "parser/qor/lower_lifetime.h"

#include "parser/qor/fe_init.h"
#include "parser/qor/lower_eh.h"

#include "parser/PaTargetHooks.h"
#include "parser/qor/error.h"
#include "parser/qor/il.h"
#include "parser/qor/il_alloc.h"
#include "parser/qor/types.h"

#include <deque>
#include <vector>

namespace {

// Descriptors live for the whole compilation and are reused.
std::deque<a_destructible_entity_descr> descr_pool;
// Head of a last-in, first-out list threaded through next_free. new_descr takes a record from here
// before it grows the pool. A deque does not move its elements on emplace_back, so the pointers
// that dynamic inits hold stay valid as the pool grows.
a_destructible_entity_descr* descr_free_list = nullptr;

// Filled through its address by the array branch of make_destructor_call. It must be null again
// when a new translation unit starts, which lower_lifetime_init_for_trans_unit sees to.
a_routine** vec_destroy_table = nullptr;

[[noreturn]] void lifetime_assertion(const char* routine, const char* detail) {
    assertion_failed(__FILE__, __LINE__, routine, detail);
}

// Every field is reset here because a recycled record still holds the values of its previous use;
// free_descr clears just the path. A field added to the struct needs a reset here too. The region
// number starts at -1 because destroy_dynamic_init_object ends a region for any number from 0 up.
a_destructible_entity_descr* new_descr() {
    a_destructible_entity_descr* descr = descr_free_list;
    if (descr != nullptr)
        descr_free_list = descr->next_free;
    else
        descr = &descr_pool.emplace_back();
    descr->next_free = nullptr;
    descr->object.variable = nullptr;
    descr->object.through_pointer = FALSE;
    descr->object.type = nullptr;
    descr->object.path.clear();
    descr->has_object = FALSE;
    descr->previous_cleanup = nullptr;
    descr->constructed_flag = nullptr;
    descr->lowered = FALSE;
    descr->region_number = -1;
    descr->enclosing_region = 0;
    return descr;
}

// Detaching the record from its init makes a second call for the same init do nothing, and lets
// the init be registered again later without tripping the assertion in
// register_destructible_entity.
void free_descr(a_dynamic_init* init) {
    a_destructible_entity_descr* descr = init->destructible_entity;
    if (descr == nullptr)
        return;
    init->destructible_entity = nullptr;
    descr->object.path.clear();
    descr->next_free = descr_free_list;
    descr_free_list = descr;
}

// The context whose pending position counts for the current lifetime: a
// context that only inherited its lifetime shares its owner's.
a_lowering_context* owner_of_current_lifetime() {
    // The walk goes outward as long as the enclosing context has the same lifetime and stops at
    // the first context that owns it. The result is null only when there is no current context.
    a_lowering_context* context = curr_context;
    while (context != nullptr && !context->owns_lifetime && context->enclosing != nullptr &&
           context->enclosing->lifetime == context->lifetime)
        context = context->enclosing;
    return context;
}

// Entries that leaving a lifetime does not destroy here; the routine's
// result object (a named return value built through the hidden result
// pointer) is the caller's to destroy.
a_boolean skipped_at_exit(a_dynamic_init* init) {
    // An entry without an object is one whose initialization has not been lowered, so there is
    // nothing to destroy. The path test limits the exception to the whole result object: a
    // subobject of it, which has a non-empty path, is still destroyed here.
    a_destructible_entity_descr* descr = init->destructible_entity;
    return init->destructor == nullptr || descr == nullptr || !descr->has_object ||
           (return_value_pointer_param != nullptr &&
            descr->object.variable == return_value_pointer_param && descr->object.path.empty());
}

} // namespace

// ---------------------------------------------------------------------------
// Registration

void register_destructible_entity(a_dynamic_init* init, an_insert_location* location) {
    if (init->destructible_entity != nullptr)
        lifetime_assertion("initial_processing_on_destr...:",
                           "destructible entity descr already present");
    init->destructible_entity = new_descr();
    // An object that may not be built is destroyed only when its flag says
    // it was.
    if ((init->flags & dif_conditionally_evaluated) && init->destructor != nullptr) {
        // The flag is cleared at the location, which has to come before the condition is
        // evaluated. If the branch that builds the object is not taken, the flag still reads 0 at
        // cleanup and the destructor call is passed over.
        init->destructible_entity->constructed_flag = make_context_temp(get_integer_type(ik_int));
        initialize_constructed_flag(init, location);
    }
}

void initialize_constructed_flag(a_dynamic_init* init, an_insert_location* location) {
    a_variable* flag = init->destructible_entity->constructed_flag;
    an_expr_node* clear = make_assignment_to_variable(flag, make_integer_constant_node(0, ik_int));
    if (location != nullptr)
        insert_expr_statement(clear, location);
    else
        append_deferred_statement(make_expr_statement(clear));
}

void register_lifetime_inits(an_object_lifetime* lifetime, an_insert_location* location) {
    if (lifetime == nullptr)
        return;
    // Entries that already have a descriptor are left alone, so the call can be repeated for a
    // lifetime whose entries were partly registered before.
    for (a_dynamic_init* d = lifetime->destructions; d != nullptr; d = d->next_destruction) {
        if (d->destructible_entity == nullptr)
            register_destructible_entity(d, location);
    }
}

void set_current_lifetime(an_object_lifetime* lifetime) {
    if (curr_context == nullptr)
        lifetime_assertion("set_current_lifetime:", "no lowering context");
    // The outer lifetime is saved only when the context first takes ownership. If one context
    // starts lifetime A and later, at a label, lifetime B, the saved value is still the one from
    // before A, so restoring it does not bring A back.
    if (!curr_context->owns_lifetime) {
        curr_context->saved_lifetime = curr_object_lifetime;
        curr_context->owns_lifetime = TRUE;
    }
    curr_context->lifetime = lifetime;
    curr_context->pending_inits = nullptr;
    curr_object_lifetime = lifetime;
}

void begin_label_lifetime(an_object_lifetime* lifetime, an_insert_location* location) {
    register_lifetime_inits(lifetime, location);
    set_current_lifetime(lifetime);
}

a_lowering_context* context_for_lifetime(an_object_lifetime* lifetime) {
    a_lowering_context* context = context_owning_lifetime(lifetime);
    if (context == nullptr)
        lifetime_assertion("context_for_lifetime:", "lifetime not found");
    return context;
}

a_lowering_context* context_owning_lifetime(an_object_lifetime* lifetime) {
    // The search runs from the innermost context outward. A context that merely inherited the
    // lifetime has owns_lifetime unset and is passed over, since its pending position is not the
    // one that counts.
    for (a_lowering_context* c = curr_context; c != nullptr; c = c->enclosing) {
        if (c->lifetime == lifetime && c->owns_lifetime)
            return c;
    }
    return nullptr;
}

void end_detached_temporaries(an_object_lifetime* lifetime, an_insert_location* location) {
    if (lifetime == nullptr || context_owning_lifetime(lifetime) != nullptr)
        return;
    // Every entry that was built has its object; the others are skipped.
    a_lowering_context context;
    push_lowering_context(&context, nullptr, lifetime);
    // Starting at the head of the list makes the whole list count as pending, because the context
    // that tracked the real position no longer exists. The target is the lifetime itself, so the
    // walk ends after this one list and no enclosing lifetime is touched.
    context.pending_inits = lifetime->destructions;
    gen_cleanup_actions_at(location, lifetime);
    pop_lowering_context();
}

void add_dyn_init_cleanup(a_lowering_context* context, a_dynamic_init* init,
                          const an_init_object_descr* descr, a_boolean set_flag,
                          an_insert_location* location) {
    a_destructible_entity_descr* entity = init->destructible_entity;
    if (entity == nullptr)
        lifetime_assertion("add_dyn_init_cleanup:", "missing destructible entity descr");
    if (context == nullptr)
        context = context_for_lifetime(init->lifetime);
    if (set_flag && entity->constructed_flag != nullptr)
        insert_assignment_statement(entity->constructed_flag, make_integer_constant_node(1, ik_int),
                                    location);
    entity->object = *descr;
    entity->has_object = TRUE;
    entity->lowered = TRUE;
    // Read before the pending position is moved below, so that it names the entry that was newest
    // until now.
    entity->previous_cleanup = context->pending_inits;
    // With exception handling the object's region starts here: a throw
    // from now on destroys it.
    if (exception_handling_enabled && init->destructor != nullptr &&
        curr_lowered_routine_scope != nullptr)
        make_cleanup_region(init, location);
    // The pending position is the newest constructed entry in list order: a
    // call's arguments are lowered first first but run (and are listed for
    // destruction) last first, so an entry lowered later may be older.
    a_dynamic_init* pending = context->pending_inits;
    // Suppose the list runs D3, D2, D1. With D2 pending and D3 being added, the walk from D3 meets
    // D2, so D3 is newer and becomes pending. With D3 pending and D1 being added, the walk runs
    // off the end with d null, so D3 stays. With nothing pending, the new entry is taken as it is.
    a_dynamic_init* d = init;
    while (pending != nullptr && d != nullptr && d != pending)
        d = d->next_destruction;
    if (pending == nullptr || d != nullptr)
        context->pending_inits = init;
}

// ---------------------------------------------------------------------------
// Cleanup actions

void destroy_dynamic_init_object(a_dynamic_init* init, an_insert_location* location) {
    a_destructible_entity_descr* entity = init->destructible_entity;
    if (entity == nullptr || !entity->has_object)
        lifetime_assertion("destroy_dynamic_init_object:", "object not constructed");
    an_insert_location guarded;
    an_insert_location* at = location;
    // An object with a flag gets its cleanup inside a generated if that tests the flag against 0.
    // Both the end of its region and the destructor call then go to the guarded location, not to
    // the caller's.
    if (entity->constructed_flag != nullptr) {
        an_expr_node* test = make_variable_node(entity->constructed_flag);
        test->next = make_integer_constant_node(0, ik_int);
        insert_if_statement(make_operator_node(33, get_integer_type(ik_int), test), FALSE, location,
                            &guarded, nullptr);
        at = &guarded;
    }
    // The object's region ends before its destruction.
    if (entity->region_number >= 0)
        leave_cleanup_region(init, at);
    make_destructor_call(&entity->object, init->destructor, TRUE, at);
    // The guarded location is a local copy, so what was recorded as inserted there is merged back
    // for the caller to see.
    if (at != location)
        location->inserted |= at->inserted;
}

// A query returns at the first entry that would be destroyed, before the location is used, which
// is why gen_goto_cleanup_actions may pass a null location with it. A null target or a missing
// context answers FALSE.
a_boolean gen_cleanup_actions_up_to_lifetime(an_insert_location* location,
                                             an_object_lifetime* target, a_boolean query) {
    if (target == nullptr)
        return FALSE;
    a_lowering_context* owner = owner_of_current_lifetime();
    if (owner == nullptr)
        return FALSE;
    an_object_lifetime* lifetime = owner->lifetime;
    a_dynamic_init* position = owner->pending_inits;
    a_boolean generated = FALSE;
    while (lifetime != nullptr) {
        for (a_dynamic_init* d = position; d != nullptr; d = d->next_destruction) {
            if (d->lifetime != lifetime)
                lifetime_assertion("gen_cleanup_actions_...:", "entry of another lifetime");
            if (skipped_at_exit(d))
                continue;
            if (query)
                return TRUE;
            destroy_dynamic_init_object(d, location);
            location->position_flags |= ilpf_block_first_position;
            generated = TRUE;
        }
        if (lifetime == target)
            break;
        // In the parent the walk resumes at parent_position, not at the head of its list, so
        // parent entries ahead of that point are left out. The position must be read before
        // lifetime is overwritten. If target is not among the ancestors, the loop goes on to the
        // outermost lifetime.
        position = lifetime->parent_position;
        lifetime = lifetime->parent_lifetime;
    }
    return generated;
}

void gen_cleanup_actions_at(an_insert_location* location, an_object_lifetime* target) {
    gen_cleanup_actions_up_to_lifetime(location, target, FALSE);
}

void gen_goto_cleanup_actions(a_statement* goto_statement) {
    an_object_lifetime* common = goto_statement->variant.label_ref.lifetime;
    goto_statement->variant.label_ref.lifetime = nullptr;
    // The front end records a lifetime for every jump of C++; one whose
    // lifetimes were all dropped as useless (nothing to destroy) leaves
    // nothing to do.
    if (common == nullptr || common == curr_object_lifetime || curr_object_lifetime == nullptr)
        return;
    // The cleanup includes its target, so the target must be the lifetime just below the common
    // one. With C inside B inside A and a jump to a label in A, common is A and child becomes B:
    // the objects of C and B are destroyed and those of A live on.
    an_object_lifetime* child = curr_object_lifetime;
    while (child != nullptr && child->parent_lifetime != common)
        child = child->parent_lifetime;
    if (child == nullptr)
        return;
    // Asking first avoids turning the goto into a block when no object needs destroying.
    if (!gen_cleanup_actions_up_to_lifetime(nullptr, child, TRUE))
        return;
    wrap_statement_in_block_keeping_position(goto_statement);
    goto_statement->flags |= stf_generated;
    an_insert_location location;
    set_block_start_insert_location(goto_statement, &location);
    location.position_flags |= ilpf_block_first_position;
    gen_cleanup_actions_at(&location, child);
}

a_boolean source_position_is_later(const a_source_position& a, const a_source_position& b) {
    return a.seq > b.seq || (a.seq == b.seq && a.column > b.column);
}

a_source_range vyr_find_cleanup_range(a_statement* statement) {
    a_source_position candidate = null_source_position;
    a_statement* part = nullptr;
    switch (statement->kind) {
    case stmk_if:
        // The else branch comes last in the source, so its end is the one wanted when it exists.
        part = statement->variant.if_stmt.else_statement != nullptr
                   ? statement->variant.if_stmt.else_statement
                   : statement->variant.if_stmt.then_statement;
        break;
    case stmk_while:
    case stmk_do_while:
        candidate = statement->header_end_position;
        part = statement->variant.loop.body;
        break;
    case stmk_for:
        candidate = statement->header_end_position;
        part = statement->variant.for_loop.body;
        break;
    case stmk_switch:
        part = statement->variant.switch_stmt.body;
        break;
    case stmk_block:
        if (statement->variant.block.extra_info != nullptr)
            candidate = statement->variant.block.extra_info->end_position;
        part = statement;
        break;
    default:
        internal_error("vyr_find_cleanup_range: bad stmt kind");
    }
    if (part != nullptr) {
        if (source_position_is_later(part->end_position, candidate))
            candidate = part->end_position;
        if (part->kind == stmk_block) {
            a_source_position last = null_source_position;
            // Statements whose position has sequence number 0 carry no source position and are
            // passed over. The loop ends with the last positioned statement even if unpositioned
            // ones follow it.
            for (a_statement* s = part->variant.block.statements; s != nullptr; s = s->next) {
                if (s->end_position.seq != 0)
                    last = s->end_position;
            }
            if (source_position_is_later(last, candidate))
                candidate = last;
        }
    }
    return a_source_range{candidate, candidate};
}

// ---------------------------------------------------------------------------
// Release

void visit_object_lifetime_tree(an_object_lifetime* root, a_boolean release) {
    if (root == nullptr)
        return;
    // Children first, in sibling order: an explicit stack of (lifetime,
    // children visited) pairs.
    std::vector<std::pair<an_object_lifetime*, a_boolean>> pending{{root, FALSE}};
    while (!pending.empty()) {
        auto [lifetime, children_done] = pending.back();
        if (!children_done) {
            // The entry is marked before the children are pushed, since push_back may reallocate
            // the vector. The structured binding holds a copy, so lifetime itself stays usable.
            pending.back().second = TRUE;
            std::vector<an_object_lifetime*> children;
            for (an_object_lifetime* c = lifetime->first_child; c != nullptr; c = c->next_sibling)
                children.push_back(c);
            // Pushed in reverse, so that the first child is on top of the stack and is handled
            // first.
            for (auto it = children.rbegin(); it != children.rend(); ++it)
                pending.push_back({*it, FALSE});
            continue;
        }
        pending.pop_back();
        for (a_dynamic_init* d = lifetime->destructions; d != nullptr;) {
            a_dynamic_init* next = d->next_destruction;
            if (d->lifetime != lifetime)
                lifetime_assertion("visit_object_lifetime_tree:",
                                   "bad lifetime pointer in dynamic init");
            // Without release the walk changes nothing and only checks that each entry points back
            // to its lifetime.
            if (release)
                free_descr(d);
            d = next;
        }
        if (release && lifetime->kind != olk_block_after_label && lifetime->assoc_entry != nullptr)
            clear_lifetime_binding(lifetime);
    }
}

// ---------------------------------------------------------------------------
// Destructor calls

a_boolean destructor_takes_flags(a_routine* destructor) {
    return destructor != nullptr && lowered_destructor_takes_flags(destructor->type);
}

a_type* element_pointer_type(a_type* object_type) {
    // Index 0 is replaced by the target's default pointer memory, so the pointer type always names
    // a memory explicitly.
    unsigned memory = memory_attribute_index(accumulated_type_qualifiers(object_type, FALSE));
    if (memory == 0)
        memory = unsigned(vyr_default_pointer_memory_attribute());
    return vyr_void_pointer_type_in_memory(int(memory));
}

void make_destructor_call(const an_init_object_descr* descr, a_routine* destructor,
                          a_boolean complete_object, an_insert_location* location) {
    if (destructor == nullptr)
        return;
    a_type* type = skip_typerefs(descr->type);
    an_expr_node* address = object_address(descr);
    // The element count is taken from the type with its typedef layers removed, while the runtime
    // call gets the type as declared, with any qualifiers those layers carry.
    if (type->kind == tk_array) {
        // Every element, last first, by the runtime library.
        an_expr_node* call = make_array_runtime_call(
            "__vec_destroy", &vec_destroy_table, FALSE, address, descr->type,
            num_array_elements(type), default_version_of_routine(destructor, nullptr));
        insert_positioned_expr_statement(call, location);
        return;
    }
    a_type* lowered = lower_routine_type(destructor->type);
    // The object's address may differ in type from the lowered this parameter, so the cast targets
    // exactly the type that the lowered routine declares, without its top-level qualifiers.
    a_type* this_type = unqualified_type(this_param_of_lowered_routine_type(lowered)->type);
    if (!identical_types(address->type, this_type))
        address = make_implicit_cast_node(address, this_type);
    if (destructor_takes_flags(destructor))
        address->next = make_integer_constant_node(complete_object ? 2 : 0, ik_int);
    insert_positioned_expr_statement(make_routine_call(destructor, address, FALSE, nullptr),
                                     location);
}

void lower_lifetime_one_time_init() {
    register_runtime_routine_table(&vec_destroy_table);
}

void lower_lifetime_init_for_trans_unit() {
    vec_destroy_table = nullptr;
}
