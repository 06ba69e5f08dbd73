// Re-entering scopes on the scope stack: namespace definitions, extensions
// and reactivations, class reactivations, template instantiation contexts;
// the marks that make the members of namespaces nominated by using-directives
// visible; for-init differences and the current-instance search.

#include "parser/qor/class_decl.h"
#include "parser/qor/error.h"
#include "parser/qor/fe_init.h"
#include "parser/qor/il.h"
#include "parser/qor/il_alloc.h"
#include "parser/qor/il_def.h"
#include "parser/qor/lexical.h"
#include "parser/qor/lookup.h"
#include "parser/qor/scope_stk_internal.h"
#include "parser/qor/symbol_tbl.h"
#include "parser/qor/templates.h"
#include "parser/qor/trans_unit.h"
#include "parser/qor/types.h"

#include <vector>

namespace {

inline a_boolean cplusplus() {
    return language_dialect == ld_cplusplus;
}

// Aliases are skipped first, so the alias and the namespace it names give the same record. A null
// result means the namespace has no symbol of kind sk_namespace; add_using_directive_to_level
// treats that as an internal error.
a_namespace_symbol_supplement* namespace_info_of(a_namespace* ns) {
    ns = f_skip_namespace_aliases(ns);
    a_symbol* symbol = ns->source_corresp.symbol;
    if (symbol == nullptr || symbol->kind != sk_namespace)
        return nullptr;
    return symbol->variant.namespace_info.extra_info;
}

// The three kinds whose assoc_namespace push_namespace_chain compares with the namespace it is
// asked to enter.
a_boolean is_namespace_level(const a_scope_stack_entry& level) {
    return level.kind == ssk_namespace || level.kind == ssk_namespace_extension ||
           level.kind == ssk_namespace_reactivation;
}

// The sequence number is read as signed so that it can be compared with the limits handed to
// update_scope_symbol_depth_marks, where 0 stands for no limit.
int32_t directive_sequence(a_using_declaration* directive) {
    return int32_t(directive->word_1);
}

} // namespace

// The enclosing namespace of a namespace (null for one in the global
// namespace).
a_namespace* enclosing_namespace(a_namespace* ns) {
    // With scf2_class_member set, the parent is a class and is read through class_type elsewhere
    // in this file, so namespace_entry must not be read here.
    if (ns->source_corresp.flags2 & scf2_class_member)
        return nullptr;
    // The parent is returned free of aliases because callers compare namespaces by pointer.
    a_namespace* parent = ns->source_corresp.parent.namespace_entry;
    return parent != nullptr ? f_skip_namespace_aliases(parent) : nullptr;
}

// TRUE when outer is ns or encloses it.
a_boolean namespace_encloses(a_namespace* outer, a_namespace* ns) {
    // The walk starts at ns itself, so a namespace encloses itself. For A::B::C and outer A it
    // compares C, B, then A and returns TRUE. The comparison is by pointer, so both arguments must
    // already be free of aliases.
    for (a_namespace* n = ns; n != nullptr; n = enclosing_namespace(n)) {
        if (n == outer)
            return TRUE;
    }
    return FALSE;
}

// The entity pointer is untyped, so its kind is checked before the cast. Skipping aliases makes
// two directives that nominate one namespace under different names compare equal in the duplicate
// checks.
a_namespace* using_directive_namespace(a_using_declaration* directive) {
    if (directive->entity_kind != iek_namespace || directive->entity == nullptr)
        internal_error("using_directive_namespace: not a using-directive");
    return f_skip_namespace_aliases(static_cast<a_namespace*>(directive->entity));
}

// ---------------------------------------------------------------------------
// Namespaces

a_scope* push_namespace_scope(uint8_t kind, a_namespace* ns) {
    // Pushes one level for one namespace; the enclosing namespaces are the business of
    // push_namespace_chain. An alias is refused because the level's assoc_namespace is later
    // compared by pointer.
    if (kind != ssk_namespace && kind != ssk_namespace_extension &&
        kind != ssk_namespace_reactivation)
        internal_error("push_namespace_scope: bad scope kind");
    if (ns == nullptr || ns->is_alias)
        internal_error("push_namespace_scope: bad assoc_namespace ptr");
    // A first definition passes -1. An extension or a reactivation enters a scope that exists
    // already, so it passes that scope's number and fails when the namespace has none.
    int32_t number = -1;
    if (kind != ssk_namespace) {
        if (ns->variant.scope == nullptr)
            internal_error("push_namespace_scope: bad assoc_namespace ptr");
        number = ns->variant.scope->number;
    }
    a_scope* scope = push_scope_full(number, kind, nullptr, nullptr, ns, nullptr, nullptr, nullptr,
                                     nullptr, nullptr, 0);
    // The directives written earlier in the namespace are kept in its scope, not on the stack, so
    // they have to be entered again in the new level. A null scope adds nothing.
    if (cplusplus())
        add_namespace_level_using_directives(curr_scope_depth, ns->variant.scope);
    // When the push hands back no scope, the caller still gets the one recorded in the namespace.
    return scope != nullptr ? scope : ns->variant.scope;
}

// Pops a single level and ignores repeat counts and chain marks. A reactivation level is refused
// here; it has to go through pop_namespace_reactiveation_scope.
void pop_namespace_scope() {
    if (curr_scope_depth < 1)
        internal_error("pop_namespace_scope: no namespace level");
    uint8_t kind = scope_stack[curr_scope_depth].kind;
    if (kind != ssk_namespace && kind != ssk_namespace_extension)
        internal_error("pop_namespace_scope: entry not namespace");
    pop_scope();
}

namespace {

// Pushes levels of the kind for the namespace and its enclosing namespaces,
// outermost first. Unless forced, the chain stops at an enclosing namespace
// that is the innermost level already; when the namespace itself is, only
// that level's repeat count is raised. The first level pushed is marked so
// that the pop takes exactly these levels.
void push_namespace_chain(uint8_t kind, a_namespace* ns, a_boolean force, a_namespace* stop_at,
                          int first_lookup_parent) {
    ns = f_skip_namespace_aliases(ns);
    // Stays null when the innermost level is no namespace level, for example a class or a block.
    // The walk below then finds no match and collects the enclosing namespaces up to the outermost
    // one or stop_at.
    a_namespace* innermost = nullptr;
    const a_scope_stack_entry& top = scope_stack[curr_scope_depth];
    if (is_namespace_level(top))
        innermost = top.assoc_namespace;
    // The count stands in for a push: pop_namespace_chain lowers it before it pops anything, so
    // pushes and pops still pair up.
    if (!force && innermost == ns) {
        ++scope_stack[curr_scope_depth].repeat_count;
        return;
    }
    std::vector<a_namespace*> chain;
    // The walk goes from the inside out, so the vector holds the innermost namespace first and the
    // loop below reads it backwards. With A as the innermost level, A::B::C collects C and B, then
    // pushes B and C.
    for (a_namespace* n = ns; n != nullptr && n != stop_at; n = enclosing_namespace(n)) {
        if (!force && n == innermost)
            break;
        chain.push_back(n);
    }
    int count = int(chain.size());
    for (int i = count - 1; i >= 0; --i) {
        push_namespace_scope(kind, chain[i]);
        a_scope_stack_entry& level = scope_stack[curr_scope_depth];
        // Index count - 1 is the outermost namespace and the first one pushed. Its mark ends the
        // loop of pop_namespace_chain; without it the pop would run on into levels that belong to
        // someone else.
        if (i == count - 1) {
            level.flags6 |= ssf6_namespace_chain_start;
            // A lookup parent of 0 or more links the chain straight to that level, so lookup
            // passes over the levels in between. With -1 the link made by the push stays.
            if (first_lookup_parent >= 0)
                level.lookup_parent = first_lookup_parent;
        }
    }
}

void pop_namespace_chain(uint8_t kind, const char* routine_text, const char* detail_text) {
    a_scope_stack_entry& top = scope_stack[curr_scope_depth];
    // A counted push added no level, so undoing it just lowers the count. The kind is not checked
    // on this path, since push_namespace_chain counts on a level of any of the three namespace
    // kinds.
    if (top.repeat_count > 0) {
        --top.repeat_count;
        return;
    }
    for (;;) {
        a_scope_stack_entry& level = scope_stack[curr_scope_depth];
        // An extension chain may also end on a level that was pushed as the first definition of
        // the namespace, so ssk_namespace is accepted for it as well.
        a_boolean ok =
            level.kind == kind || (kind == ssk_namespace_extension && level.kind == ssk_namespace);
        if (!ok)
            assertion_failed(__FILE__, __LINE__, routine_text, detail_text);
        // The mark must be read before the pop, which gives up the level that holds it.
        a_boolean first = (level.flags6 & ssf6_namespace_chain_start) != 0;
        pop_scope();
        if (first)
            break;
    }
}

} // namespace

// With force the whole chain is pushed even if the namespace is the innermost level already;
// without it that level may just be counted. Either way pop_namespace_extension_scope undoes it.
void push_namespace_extension_scopes(a_namespace* ns, a_boolean force) {
    push_namespace_chain(ssk_namespace_extension, ns, force, nullptr, -1);
}

void push_namespace_reactivation_scopes(a_namespace* ns, a_boolean force) {
    push_namespace_chain(ssk_namespace_reactivation, ns, force, nullptr, -1);
}

// Pushes the namespaces from just inside outer down to ns; outer itself gets no level. The push is
// forced, so no level is counted instead, and lookup_parent becomes the link of the outermost
// level pushed unless it is negative.
void push_namespace_extension_scopes_upto(a_namespace* ns, a_namespace* outer, int lookup_parent) {
    push_namespace_chain(ssk_namespace_extension, ns, TRUE,
                         outer != nullptr ? f_skip_namespace_aliases(outer) : nullptr,
                         lookup_parent);
}

void pop_namespace_extension_scope() {
    pop_namespace_chain(ssk_namespace_extension,
                        "pop_namespace_extension_scope:", "entry not namespace extension");
}

void pop_namespace_reactiveation_scope() {
    pop_namespace_chain(ssk_namespace_reactivation,
                        "pop_namespace_reactiveation_scope:", "entry not reactivation extension");
}

// ---------------------------------------------------------------------------
// Classes

namespace {

// Null when the type has no supplement or no scope yet; push_single_class_reactivation_scope
// asserts on that.
a_scope* class_scope_of_type(a_type* class_type) {
    a_class_type_supplement* extra = class_type->variant.class_struct_union.extra_info;
    return extra != nullptr ? extra->assoc_scope : nullptr;
}

// Pushes the enclosing namespaces and classes of a class, then its class
// reactivation level. Returns TRUE when namespace levels were pushed (or
// counted) for it; the depth after them goes to namespace_depth.
a_boolean push_class_reactivation_with_namespaces(a_type* class_type, int* namespace_depth) {
    a_boolean namespaces = FALSE;
    const a_source_corresp& corresp = class_type->source_corresp;
    // The recursion runs out to the outermost class before anything is pushed, and the class
    // levels follow as it unwinds. For N::A::B it enters N, then pushes A, then B.
    if (corresp.flags2 & scf2_class_member) {
        namespaces =
            push_class_reactivation_with_namespaces(corresp.parent.class_type, namespace_depth);
    } else if (corresp.parent.namespace_entry != nullptr) {
        // Unforced, so when the namespace is the innermost level already its count goes up and no
        // level is added. The result is still TRUE, because the count has to be taken back later.
        push_namespace_reactivation_scopes(corresp.parent.namespace_entry, FALSE);
        *namespace_depth = curr_scope_depth;
        namespaces = TRUE;
    }
    push_single_class_reactivation_scope(class_type);
    return namespaces;
}

} // namespace

// Enters one class under the number of the scope it already has, without its enclosing classes or
// namespaces. Those must be on the stack before, since this method looks at nothing outside the
// class.
void push_single_class_reactivation_scope(a_type* class_type) {
    a_scope* scope = class_scope_of_type(class_type);
    if (scope == nullptr)
        assertion_failed(__FILE__, __LINE__,
                         "push_single_class_reactivation_scope:", "NULL assoc_scope");
    push_scope_full(scope->number, ssk_class_reactivation, class_type, nullptr, nullptr, nullptr,
                    nullptr, nullptr, nullptr, nullptr, 0);
    // Records on the level that the class was still incomplete when it was entered, whatever
    // happens to the type later.
    if (cplusplus() && is_incomplete_type(class_type))
        scope_stack[curr_scope_depth].flags3 |= ssf3_class_was_incomplete;
}

int push_class_and_template_reactivation_scope(a_type* class_type, a_boolean template_flag,
                                               int32_t sequence_limit) {
    (void)sequence_limit;
    // The result is the depth of the first level this call can add. The depths at entry are saved
    // now because the pushes below change both globals.
    int first = curr_scope_depth + 1;
    int orig_depth = curr_scope_depth;
    int orig_access = access_scope_depth;
    // A class nested in an instance sees the parameters of the innermost
    // instance around it bound to that instance's arguments.
    a_type* instance = nullptr;
    // Without template_flag, instance stays null and the plain path is taken, even for a class
    // that is a template instance.
    if (template_flag) {
        // Climbs from the class outwards and stops at the first instance that is no explicit
        // specialization, or at a class that is not a member. For S<int>::Inner, Inner has no
        // template information, so S<int> is chosen.
        for (a_type* c = class_type; instance == nullptr;) {
            // An explicit specialization (template<> struct S<int>) is the
            // program's own class: its members bind no parameters.
            if (class_has_template_info(c) && !class_is_explicit_specialization(c))
                instance = c;
            else if (c->source_corresp.flags2 & scf2_class_member)
                c = c->source_corresp.parent.class_type;
            else
                break;
        }
    }
    if (instance != nullptr) {
        // A member class defined outside its class template names the
        // instance's arguments by its definition's header.
        template_symbol_supplement* outside = nullptr;
        a_class_symbol_supplement* outside_class = nullptr;
        // The walk covers the class and its enclosing classes short of the instance. A later match
        // replaces an earlier one, so the outermost class defined in this way supplies the header.
        for (a_type* c = class_type; c != instance; c = c->source_corresp.parent.class_type) {
            a_symbol* symbol = c->source_corresp.symbol;
            a_class_symbol_supplement* supplement =
                symbol != nullptr &&
                        (symbol->kind == sk_class_or_struct || symbol->kind == sk_union)
                    ? symbol->variant.class_struct_union.extra_info
                    : nullptr;
            if (supplement != nullptr && supplement->member_class_template != nullptr &&
                supplement->member_class_template->definition_binds_class_args) {
                outside = supplement->member_class_template;
                outside_class = supplement;
                // The arguments are worked out on first use and kept in the class's supplement, so
                // later reactivations use the same list.
                if (outside_class->definition_args == nullptr)
                    outside_class->definition_args = enclosing_instances_args(c, nullptr);
            }
        }
        // Both branches push the instantiation context without a token stream. That lets
        // pop_class_reactivation_scope take these levels with plain pops, as there is no stream to
        // give back.
        if (outside != nullptr)
            push_template_instantiation_scope(outside->cache_param_list, instance, instance,
                                              nullptr, template_symbol_for_class_instance(instance),
                                              outside_class->definition_args, FALSE, 0);
        else
            push_instance_reactivation_scopes(instance, FALSE);
        // Collected from the inside out and pushed in reverse. For S<int>::A::B the vector is B,
        // A, S<int>, and the levels go on as S<int>, A, B. When the class is the instance itself,
        // the vector holds just that one.
        std::vector<a_type*> classes;
        for (a_type* c = class_type; c != instance; c = c->source_corresp.parent.class_type)
            classes.push_back(c);
        classes.push_back(instance);
        for (auto c = classes.rbegin(); c != classes.rend(); ++c)
            push_single_class_reactivation_scope(*c);
        // Set on the innermost class level, where the pop looks for it, to have a template
        // parameter level below linked into lookup again.
        scope_stack[curr_scope_depth].flags3 |= ssf3_template_params_reactivated;
    } else {
        const a_source_corresp& corresp = class_type->source_corresp;
        a_boolean namespaces = FALSE;
        // Starts at the entry depth, because a class in the global namespace pushes no namespace
        // levels and leaves the value alone.
        int namespace_depth = curr_scope_depth;
        if (corresp.flags2 & scf2_class_member) {
            namespaces = push_class_reactivation_with_namespaces(corresp.parent.class_type,
                                                                 &namespace_depth);
        } else if (corresp.parent.namespace_entry != nullptr) {
            push_namespace_reactivation_scopes(corresp.parent.namespace_entry, FALSE);
            namespace_depth = curr_scope_depth;
            namespaces = TRUE;
        }
        // The class levels (the enclosing classes' too) are popped back to
        // the namespace levels, which are popped by their own chain.
        if (namespaces)
            orig_depth = namespace_depth;
        push_single_class_reactivation_scope(class_type);
        // Example: at depth 5 outside N, entering N::A::B puts N at 6, A at 7 and B at 8.
        // orig_depth is 6, so the pop removes 8 and 7, and this flag makes it pop the namespace
        // chain at 6 as well.
        if (namespaces)
            scope_stack[curr_scope_depth].flags3 |= ssf3_namespaces_with_class;
    }
    // Written last, on the innermost level, because pop_class_reactivation_scope reads these
    // values from the top of the stack. They replace whatever the pushes left there.
    a_scope_stack_entry& level = scope_stack[curr_scope_depth];
    level.orig_depth = orig_depth;
    level.orig_access_scope_depth = orig_access;
    return first;
}

// Enters the class without an instantiation level for itself or for the classes around it, so this
// call binds no template parameters.
int push_class_reactivation_scope(a_type* class_type, int32_t sequence_limit) {
    return push_class_and_template_reactivation_scope(class_type, FALSE, sequence_limit);
}

void pop_class_reactivation_scope() {
    // The saved values are copied out now, because the level that holds them is gone after the
    // first pop.
    a_scope_stack_entry& top = scope_stack[curr_scope_depth];
    int orig_depth = top.orig_depth;
    int orig_access = top.orig_access_scope_depth;
    uint8_t flags3 = top.flags3;
    // The saved depth must lie below the current one. A top level that was not set up by a
    // matching push is caught here before anything is popped.
    if (orig_depth < 0 || orig_depth >= curr_scope_depth)
        assertion_failed(__FILE__, __LINE__, "pop_class_reactivation_scope:", "invalid orig_depth");
    // The marks of the nominated namespaces hold depths on the stack. They are withdrawn while the
    // entries of all levels can still be reached and set again for the lookup chain that remains
    // after the pops.
    if (cplusplus())
        update_scope_symbol_depth_marks(curr_scope_depth, FALSE, 0);
    while (curr_scope_depth > orig_depth)
        pop_scope();
    if (cplusplus())
        update_scope_symbol_depth_marks(curr_scope_depth, TRUE, 0);
    if (flags3 & ssf3_namespaces_with_class) {
        // The unforced push may have counted on a level that was there before, so the kind of the
        // level now on top picks the pop. A counted ssk_namespace level takes the second branch,
        // where the count is handled before the kind is checked.
        uint8_t kind = scope_stack[curr_scope_depth].kind;
        if (kind == ssk_namespace_extension)
            pop_namespace_extension_scope();
        else
            pop_namespace_reactiveation_scope();
    }
    // A parameter level may have been linked to a class level above it, as
    // move_level_to_lookup_chain_head does. That level is now popped, so the link goes back to the
    // level directly below and the parameter level becomes the head of the lookup chain.
    if ((flags3 & ssf3_template_params_reactivated) && curr_scope_depth > 0 &&
        scope_stack[curr_scope_depth].kind == ssk_template_params) {
        scope_stack[curr_scope_depth].lookup_parent = curr_scope_depth - 1;
        lookup_chain_depth = curr_scope_depth;
    }
    // Restored after the pops, so that the value from entry stands whatever they did to it.
    access_scope_depth = orig_access;
}

void clear_class_reactivation_marks() {
    // Follows the lookup links, not the depths, so a level outside the current lookup chain keeps
    // its mark.
    for (int depth = lookup_chain_depth; depth >= 0; depth = scope_stack[depth].lookup_parent)
        scope_stack[depth].flags6 &= uint8_t(~ssf6_class_reactivation_mark);
}

// ---------------------------------------------------------------------------
// Template instantiation contexts

void move_level_to_lookup_chain_head(int depth) {
    // The level to move must lie strictly between the file scope and the innermost level, because
    // both ends of the relinking need a level of their own.
    if (depth <= 0 || depth >= curr_scope_depth)
        internal_error("move_level_to_lookup_chain_head: bad depth");
    a_scope_stack_entry& innermost = scope_stack[curr_scope_depth];
    a_scope_stack_entry& level = scope_stack[depth];
    // With depth 6 directly below the innermost level 7, and 5 as the parent of 6, level 7 takes
    // over 5 and level 6 then points to 7, so lookup runs 6, 7, 5. In the opposite order level 7
    // would become its own parent.
    innermost.lookup_parent =
        curr_scope_depth == depth + 1 ? level.lookup_parent : curr_scope_depth - 1;
    level.lookup_parent = curr_scope_depth;
    lookup_chain_depth = depth;
}

// Enters the context a template is instantiated in: one level if the same class context is already
// open, otherwise the template's own namespaces and classes plus the instantiation level. Whatever
// is pushed, the top level records the depths at entry, so one call of
// pop_template_instantiation_scope undoes it all.
void push_template_instantiation_scope(template_param_list* template_info, a_type* class_type,
                                       a_type* assoc_type, a_symbol* instantiated_symbol,
                                       a_symbol* template_symbol, a_template_arg* template_args,
                                       a_boolean push_token_stream, unsigned options) {
    // A template symbol with a real scope number must belong to the current translation unit. A
    // scope number of -1 is exempt from the check.
    if (template_symbol != nullptr && template_symbol->scope_number != -1 &&
        !symbol_is_in_trans_unit(template_symbol, curr_trans_unit))
        assertion_failed(__FILE__, __LINE__,
                         "push_template_instantiation_scope:", "wrong translation unit");
    int orig_depth = curr_scope_depth;
    int orig_access = access_scope_depth;
    // The instantiation is not part of the function that set it off, so the record of an enclosing
    // function or local class is cleared before the levels are pushed.
    in_local_class = FALSE;
    function_scope_depth = -1;
    innermost_function_scope = nullptr;
    // All three conditions are needed: the innermost level is marked as a prototype instantiation,
    // the caller asks for instantiation mode, and the class shares the context that is already
    // open. Then its namespaces and classes need not be pushed again.
    a_boolean same_class_context =
        (scope_stack[curr_scope_depth].flags2 & ssf2_prototype_instantiation) &&
        (options & pso_instantiation_mode) && class_type != nullptr &&
        instantiation_in_same_class_context(class_type);
    if (same_class_context) {
        push_scope_full(scope_stack[curr_scope_depth].number, ssk_template_instantiation,
                        assoc_type, nullptr, nullptr, instantiated_symbol, template_symbol,
                        template_args, template_info, nullptr, options);
        // Lets ccsict search on past this level to the class levels below, which still belong to
        // the same context.
        scope_stack[curr_scope_depth].flags2 |= ssf2_pass_through;
    } else {
        push_instantiation_context_scopes(template_info, class_type, assoc_type,
                                          instantiated_symbol, template_symbol, template_args,
                                          options);
        // Every instantiation level of this push but the lowest continues the
        // lookup; the lowest records where the context search stops.
        int lowest = -1;
        for (int depth = orig_depth + 1; depth <= curr_scope_depth; ++depth) {
            a_scope_stack_entry& level = scope_stack[depth];
            if (level.kind != ssk_template_instantiation)
                continue;
            if (lowest == -1) {
                lowest = depth;
                // Found from the entry depth, since the levels above it are the definition
                // context, not the context of the instantiation.
                level.instantiation_stop_depth = instantiation_context_stop_depth(orig_depth);
            } else {
                level.flags2 |= ssf2_pass_through;
            }
            // A depth at or below orig_depth refers to a level of the interrupted context. It is
            // dropped to -1 so that access handling does not reach back there.
            if (level.access_scope_depth <= orig_depth)
                level.access_scope_depth = -1;
            if (level.access_deferral_depth <= orig_depth)
                level.access_deferral_depth = -1;
        }
        // The new levels change the lookup chain, so the marks are cleared on the whole stack and
        // set again along the new chain. The instantiation's sequence value leaves out
        // namespace-level directives that come after it.
        if (cplusplus()) {
            update_scope_symbol_depth_marks(curr_scope_depth, FALSE, 0);
            update_scope_symbol_depth_marks(curr_scope_depth, TRUE,
                                            curr_instantiation_scope_value());
        }
    }
    // The entry depth is stored here over whatever push_scope_full left, so the pop removes the
    // lookup reset, the namespaces and the classes along with this level.
    a_scope_stack_entry& level = scope_stack[curr_scope_depth];
    level.orig_depth = orig_depth;
    level.orig_access_scope_depth = orig_access;
    if (push_token_stream) {
        // The flag makes the pop give the token stream back; the two must be set and pushed
        // together.
        level.flags4 |= ssf4_token_stream_pushed;
        push_template_token_stream(template_symbol);
    }
}

// A template that is no member of an instantiation already open gets the full context. For a
// member, the scope that declares it is on the stack already, so one level linked to that scope is
// enough.
void push_member_template_instantiation_scope(a_template_instantiation_push* push) {
    if (!template_is_member_of_enclosing_instantiation(push->template_symbol)) {
        push_template_instantiation_scope(push->template_info, push->class_type, push->assoc_type,
                                          push->instantiated_symbol, push->template_symbol,
                                          push->template_args, TRUE, push->options);
        return;
    }
    // The depth becomes the lookup parent below, so a scope that cannot be found is an error and
    // not a case to fall back from.
    int declaring = depth_of_scope_number(push->template_symbol->scope_number);
    if (declaring < 0)
        internal_error("push_member_template_instantiation_scope: template scope not on stack");
    int orig_depth = curr_scope_depth;
    push_scope_full(scope_stack[curr_scope_depth].number, ssk_template_instantiation,
                    push->assoc_type, nullptr, nullptr, push->instantiated_symbol,
                    push->template_symbol, push->template_args, push->template_info, nullptr,
                    push->options | pso_keep_template_params);
    a_scope_stack_entry& level = scope_stack[curr_scope_depth];
    level.orig_depth = orig_depth;
    level.orig_access_scope_depth = access_scope_depth;
    // Lookup goes from the instantiation level straight to the scope that declares the template
    // and passes over the levels in between.
    level.lookup_parent = declaring;
    level.flags4 |= ssf4_token_stream_pushed;
    push_template_token_stream(push->template_symbol);
}

// Finds the parameters and arguments of the instance's definition, then binds them in one of two
// ways. Without own_level the full instantiation context is pushed; with it, just the class or
// namespace around the instance is reactivated, with a single instantiation level on top. The
// class's own level is left to the caller.
void push_instance_reactivation_scopes(a_type* class_instance, a_boolean own_level) {
    a_template_arg* args = nullptr;
    template_param_list* params = definition_params_of_instance(class_instance, &args);
    if (!own_level) {
        push_template_instantiation_scope(params, class_instance, class_instance, nullptr,
                                          template_symbol_for_class_instance(class_instance), args,
                                          FALSE, 0);
        return;
    }
    int orig_depth = curr_scope_depth;
    int orig_access = access_scope_depth;
    const a_source_corresp& corresp = class_instance->source_corresp;
    if (corresp.flags2 & scf2_class_member)
        push_class_reactivation_scope(corresp.parent.class_type, 0);
    else if (corresp.parent.namespace_entry != nullptr)
        push_namespace_reactivation_scopes(corresp.parent.namespace_entry, FALSE);
    // The level takes the number of the one below it, so it opens no scope of its own and serves
    // to bind the parameters.
    push_scope_full(scope_stack[curr_scope_depth].number, ssk_template_instantiation,
                    class_instance, nullptr, nullptr, nullptr,
                    template_symbol_for_class_instance(class_instance), args, params, nullptr,
                    pso_keep_template_params);
    a_scope_stack_entry& level = scope_stack[curr_scope_depth];
    // The levels around the instance are its real surroundings, so the current-instance search may
    // go on through this one.
    level.flags2 |= ssf2_pass_through;
    level.orig_depth = orig_depth;
    level.orig_access_scope_depth = orig_access;
}

// Undoes push_template_instantiation_scope and the other pushes that record orig_depth on an
// instantiation level. That level must be innermost again, so class levels pushed on top of it
// have to be popped first.
void pop_template_instantiation_scope() {
    a_scope_stack_entry& top = scope_stack[curr_scope_depth];
    int orig_depth = top.orig_depth;
    int orig_access = top.orig_access_scope_depth;
    if (orig_depth < 0 || orig_depth >= curr_scope_depth)
        assertion_failed(__FILE__, __LINE__,
                         "pop_template_instantiation_scope:", "invalid orig_depth");
    // Done while the level is still on the stack, as the flag is stored there.
    if (top.flags4 & ssf4_token_stream_pushed)
        pop_template_token_stream();
    if (cplusplus())
        update_scope_symbol_depth_marks(curr_scope_depth, FALSE, 0);
    while (curr_scope_depth > orig_depth)
        pop_scope();
    access_scope_depth = orig_access;
    if (cplusplus()) {
        // A limit of 0 admits all directives. If the instantiation still open after the pops is
        // marked as nested, its own sequence value applies again, as it did before the popped
        // instantiation was entered.
        int32_t limit = 0;
        if (instantiation_scope_depth >= 0 &&
            (scope_stack[instantiation_scope_depth].flags4 & ssf4_nested_instantiation))
            limit = curr_instantiation_scope_value();
        update_scope_symbol_depth_marks(curr_scope_depth, TRUE, limit);
    }
}

// ---------------------------------------------------------------------------
// Using-directives

int using_directive_visibility_depth(int depth, a_symbol* namespace_symbol) {
    // Finds the level where the members of the nominated namespace appear, which C++ puts in the
    // nearest enclosing namespace that contains both the directive and the nominated namespace.
    // For a directive in A::B that names A::C, B does not enclose A::C but A does, so the depth of
    // A is returned.
    a_namespace* nominated = namespace_symbol->variant.namespace_info.ptr;
    int last = depth;
    for (int d = depth; d >= 0; d = scope_stack[d].lookup_parent) {
        last = d;
        const a_scope_stack_entry& level = scope_stack[d];
        // The file scope contains every namespace, so the search can end here without comparing.
        if (level.kind == ssk_file)
            return d;
        if ((level.kind == ssk_namespace || level.kind == ssk_namespace_extension) &&
            level.assoc_namespace != nullptr && nominated != nullptr &&
            namespace_encloses(level.assoc_namespace, f_skip_namespace_aliases(nominated)))
            return d;
    }
    // Reached when the lookup chain ends without a file level; the last level visited then serves
    // as the answer.
    return last;
}

// Records the directive on the level, raises the marks of the nominated namespace and then does
// the same for the directives inside that namespace. Nothing happens if the level already
// nominates the namespace.
void add_using_directive_to_level(int depth, a_using_declaration* directive,
                                  int32_t sequence_limit) {
    a_namespace* ns = using_directive_namespace(directive);
    a_namespace_symbol_supplement* info = namespace_info_of(ns);
    if (info == nullptr)
        internal_error("add_using_directive_to_level: namespace without symbol");
    a_scope_stack_entry* level = &scope_stack[depth];
    // A quick test for the common duplicate: the namespace is marked as visible and its deepest
    // directive is on this very level, so the list need not be searched.
    if (info->deepest_directive_depth == depth && info->visibility_depth != -1)
        return;
    // Catches duplicates the marks don't show, for example when a deeper level nominates the same
    // namespace. It also ends the recursion when two namespaces nominate each other.
    for (a_using_directive_entry* e = level->using_directives; e != nullptr; e = e->next) {
        if (using_directive_namespace(e->directive) == ns)
            return;
    }
    int visibility = using_directive_visibility_depth(depth, ns->source_corresp.symbol);
    // Both marks keep the greatest depth, since several levels may nominate one namespace; a
    // shallower directive must not lower what a deeper one has set.
    if (info->visibility_depth < visibility)
        info->visibility_depth = visibility;
    if (info->deepest_directive_depth < depth)
        info->deepest_directive_depth = depth;
    // Used records are taken from the free list first; storage is allocated only when that list is
    // empty.
    a_using_directive_entry* entry = free_using_directive_entries;
    if (entry != nullptr)
        free_using_directive_entries = entry->next;
    else
        entry = static_cast<a_using_directive_entry*>(alloc_in_region(0, sizeof *entry));
    entry->directive = directive;
    entry->namespace_info = info;
    entry->visibility_depth = visibility;
    entry->sequence_limit = sequence_limit;
    entry->next = level->using_directives;
    // The entry must be in the list before the loop below recurses, because the duplicate check
    // relies on it to stop a cycle.
    level->using_directives = entry;
    // The flag goes to the level where the members appear, which may lie well below the one that
    // holds the directive.
    scope_stack[visibility].flags3 |= ssf3_using_directive_members;
    // Transitivity: the nominated namespace's own directives.
    if (ns->variant.scope != nullptr) {
        for (a_using_declaration* d = ns->variant.scope->using_declarations; d != nullptr;
             d = d->next) {
            // The list also holds using-declarations for single names, which are not transitive,
            // so anything but a namespace-level directive is passed over.
            if (d->entity_kind != iek_namespace || !(d->flags & udf_namespace_level))
                continue;
            int32_t limit = directive_sequence(d);
            // Members reached through two directives count from the later one. A directive at 40
            // that leads to one at 55 gives a limit of 55; if the inner one is at 10, the limit
            // stays 40.
            add_using_directive_to_level(depth, d, limit > sequence_limit ? limit : sequence_limit);
        }
    }
    // Set on the innermost level, whichever level received the directive.
    scope_stack[curr_scope_depth].flags5 |= ssf5_walk_scope_stack;
}

// Used for a directive met while its level is open. When that level is a namespace, lower levels
// that have already nominated the namespace must gain the new directive too, since their
// transitive walk ran before it existed.
void add_using_directive_at_depth(a_using_declaration* directive, int depth) {
    int32_t limit = directive_sequence(directive);
    add_using_directive_to_level(depth, directive, limit);
    const a_scope_stack_entry& level = scope_stack[depth];
    if (level.kind != ssk_namespace && level.kind != ssk_namespace_extension)
        return;
    a_namespace* ns = level.assoc_namespace;
    // Goes through the stack by depth, so levels outside the current lookup chain are brought up
    // to date as well.
    for (int d = depth - 1; d >= 0; --d) {
        for (a_using_directive_entry* e = scope_stack[d].using_directives; e != nullptr;
             e = e->next) {
            if (using_directive_namespace(e->directive) == ns) {
                add_using_directive_to_level(d, directive, limit);
                // One match per level is enough, and the call has just changed the list being
                // walked.
                break;
            }
        }
    }
}

// Clears or rebuilds the marks that show which nominated namespaces are visible. The entries on
// the levels stay as they are, so clearing loses nothing. Code that changes the stack clears
// before popping levels and activates afterwards.
void update_scope_symbol_depth_marks(int depth, a_boolean activate, int32_t sequence_limit) {
    if (depth < 0)
        return;
    if (!activate) {
        // Clearing goes down by depth through the whole stack, because a level outside the lookup
        // chain may have left marks too. The value -1 means the namespace is not visible through
        // any directive.
        for (int d = depth; d >= 0; --d) {
            a_scope_stack_entry& level = scope_stack[d];
            level.flags3 &= uint8_t(~ssf3_using_directive_members);
            for (a_using_directive_entry* e = level.using_directives; e != nullptr; e = e->next) {
                e->namespace_info->visibility_depth = -1;
                e->namespace_info->deepest_directive_depth = -1;
            }
        }
        return;
    }
    // Activation follows the lookup links, so directives on levels that lookup passes over stay
    // without effect.
    for (int d = depth; d >= 0; d = scope_stack[d].lookup_parent) {
        a_scope_stack_entry& level = scope_stack[d];
        a_boolean local = level.kind == ssk_block || level.kind == ssk_function;
        for (a_using_directive_entry* e = level.using_directives; e != nullptr; e = e->next) {
            // Leaves out directives that come after the point the limit stands for, except in
            // blocks and functions. With a limit of 50, an entry at 60 is skipped on a namespace
            // level but kept on a block level; a limit of 0 skips none.
            if (sequence_limit != 0 && e->sequence_limit > sequence_limit && !local)
                continue;
            // The greatest depth wins, so the order in which the levels are visited does not
            // affect the result.
            if (e->namespace_info->visibility_depth < e->visibility_depth)
                e->namespace_info->visibility_depth = e->visibility_depth;
            if (e->namespace_info->deepest_directive_depth < d)
                e->namespace_info->deepest_directive_depth = d;
            scope_stack[e->visibility_depth].flags3 |= ssf3_using_directive_members;
        }
    }
}

void add_namespace_level_using_directives(int depth, a_scope* scope) {
    if (scope == nullptr)
        return;
    for (a_using_declaration* d = scope->using_declarations; d != nullptr; d = d->next) {
        // Each directive gets its own sequence number as its limit; a later one reached through it
        // can raise that further on.
        if (d->entity_kind == iek_namespace && (d->flags & udf_namespace_level))
            add_using_directive_to_level(depth, d, directive_sequence(d));
    }
}

// Moves the whole list to the free list in one step by joining its tail to the old head. The marks
// in the namespace records are not reset here, so they have to be cleared while the entries are
// still on the level.
void free_using_directive_entries_of_level(a_scope_stack_entry* level) {
    a_using_directive_entry* list = level->using_directives;
    if (list == nullptr)
        return;
    a_using_directive_entry* last = list;
    while (last->next != nullptr)
        last = last->next;
    last->next = free_using_directive_entries;
    free_using_directive_entries = list;
    level->using_directives = nullptr;
}

// ---------------------------------------------------------------------------
// For-init differences

void record_for_init_differences(int for_init_depth) {
    // Notes the outer names that a for-init declaration had hidden, as in "int i; for (int i = 0;
    // ...) {} i = 1;". The outer i is flagged so that a later use can be reported by
    // report_for_init_difference.
    if (!cplusplus())
        return;
    // The for-init level must have just been popped. Its entry one above the top is still read
    // below, so no other level may be pushed before this call.
    int enclosing = for_init_depth - 1;
    if (enclosing != curr_scope_depth)
        internal_error("record_for_init_differences: for-init level not just popped");
    a_scope_stack_entry* outer_level = &scope_stack[enclosing];
    if (outer_level->kind != ssk_block && outer_level->kind != ssk_function)
        assertion_failed(__FILE__, __LINE__,
                         "record_for_init_differences:", "enclosing level is no block");
    for (a_symbol* symbol = scope_stack[for_init_depth].embedded_list_tails.symbols;
         symbol != nullptr; symbol = symbol->next_in_scope) {
        // A symbol without a name, or one never entered for lookup, cannot have hidden anything.
        if (symbol->header == nullptr || (symbol->flags & sf_not_entered))
            continue;
        identifier_locator locator = null_locator;
        locator.header = symbol->header;
        locator.position = symbol->position;
        // The level is already popped, so this finds what the name means after the loop. No
        // result, or one from the same scope as the symbol, means there is nothing to report.
        a_symbol* outer = lookup_identifier_with_options(&locator, 0);
        if (outer == nullptr || outer->scope_number == symbol->scope_number)
            continue;
        a_for_init_difference* entry = free_for_init_difference_entries;
        if (entry != nullptr)
            free_for_init_difference_entries = entry->next;
        else
            entry = static_cast<a_for_init_difference*>(alloc_in_region(0, sizeof *entry));
        entry->outer_symbol = outer;
        entry->for_init_symbol = symbol;
        // Remembers whether the outer symbol was flagged before. If two loops in one block both
        // hide i, the first entry holds FALSE and the second TRUE, so the flag is cleared once, by
        // the first entry.
        entry->previous_mark = (outer->flags & sf_for_init_hidden) != 0;
        outer->flags |= sf_for_init_hidden;
        outer_level = &scope_stack[enclosing];
        entry->next = outer_level->for_init_differences;
        outer_level->for_init_differences = entry;
    }
}

// Takes the flags back when the level ends and returns the records to the free list.
void free_for_init_differences(a_scope_stack_entry* level) {
    a_for_init_difference* list = level->for_init_differences;
    if (list == nullptr)
        return;
    a_for_init_difference* last = nullptr;
    for (a_for_init_difference* e = list; e != nullptr; last = e, e = e->next) {
        // An entry that found the flag already set leaves it alone, because an earlier entry is
        // responsible for it.
        if (!e->previous_mark)
            e->outer_symbol->flags &= uint8_t(~sf_for_init_hidden);
    }
    // The list is known not to be empty here, so last points to its tail.
    last->next = free_for_init_difference_entries;
    free_for_init_difference_entries = list;
    level->for_init_differences = nullptr;
}

void report_for_init_difference(a_symbol* symbol, a_source_position* position) {
    // Searches from the inside out, so when several levels recorded the symbol the innermost entry
    // names the hiding variable.
    for (int depth = lookup_chain_depth; depth >= 0; depth = scope_stack[depth].lookup_parent) {
        for (a_for_init_difference* e = scope_stack[depth].for_init_differences; e != nullptr;
             e = e->next) {
            if (e->outer_symbol == symbol) {
                diag_at_sym2(es_warning, 780, position, e->outer_symbol, e->for_init_symbol);
                return;
            }
        }
    }
    // Inside an instantiation the lookup chain can bypass the level that holds the entry, so a
    // miss is accepted without a warning. Elsewhere the flagged symbol must have an entry.
    if (instantiation_scope_depth == -1)
        internal_error("report_for_init_difference: entry not found");
}

// ---------------------------------------------------------------------------
// The current instance

a_type* ccsict(a_symbol* class_template) {
    // Returns the innermost open class that is an instance of a template equivalent to
    // class_template, or null. The search can be left out when neither a class nor an
    // instantiation is open.
    if (class_scope_nesting <= 0 && instantiation_scope_depth == -1)
        return nullptr;
    for (int depth = curr_scope_depth; depth > 0; --depth) {
        const a_scope_stack_entry& level = scope_stack[depth];
        // Levels below this one belong to the place that set off the instantiation, and their
        // classes must not be taken for the current instance. Pass-through levels belong to the
        // same context, so the search goes on past them.
        if (level.kind == ssk_template_instantiation && !(level.flags2 & ssf2_pass_through))
            break;
        if (level.kind != ssk_class && level.kind != ssk_class_reactivation)
            continue;
        if (level.assoc_type == nullptr)
            internal_error("ccsict: assoc_type is NULL");
        a_symbol* templ = template_symbol_for_class_instance(level.assoc_type);
        // A class that is no instance gives a null template and the search moves outwards. Inside
        // S<int>::Inner, a search for S passes Inner and returns S<int>.
        if (templ != nullptr && class_templates_equivalent(templ, class_template))
            return level.assoc_type;
    }
    return nullptr;
}

// ---------------------------------------------------------------------------
// Template facts

a_boolean class_has_template_info(a_type* class_type) {
    // Typerefs are skipped so that a typedef of a class gives the same answer as the class. Either
    // template pointer in the supplement is enough for TRUE.
    a_symbol* symbol = f_skip_typerefs(class_type)->source_corresp.symbol;
    if (symbol == nullptr || (symbol->kind != sk_class_or_struct && symbol->kind != sk_union))
        return FALSE;
    a_class_symbol_supplement* supplement = symbol->variant.class_struct_union.extra_info;
    return supplement != nullptr &&
           (supplement->template_info != nullptr || supplement->class_template != nullptr);
}

// A type without a class supplement counts as not specialized.
// push_class_and_template_reactivation_scope relies on this to look further out for an instance.
a_boolean class_is_explicit_specialization(a_type* class_type) {
    a_class_symbol_supplement* supplement = class_symbol_supplement(class_type);
    return supplement != nullptr && supplement->explicitly_specialized;
}

a_boolean class_is_template_prototype(a_type* class_type) {
    // Null is accepted and gives FALSE, so callers need not test for a class first.
    if (class_type == nullptr)
        return FALSE;
    a_symbol* symbol = f_skip_typerefs(class_type)->source_corresp.symbol;
    if (symbol == nullptr || (symbol->kind != sk_class_or_struct && symbol->kind != sk_union))
        return FALSE;
    a_symbol* templ = symbol->variant.class_struct_union.extra_info->class_template;
    // The class is the prototype when its own template names this very symbol as prototype_class;
    // other instances of the template fail the comparison.
    return templ != nullptr && templ->variant.template_info != nullptr &&
           templ->variant.template_info->prototype_class == symbol;
}

uint8_t template_linkage(a_symbol* template_symbol) {
    // A template has C++ linkage unless it was declared in a C linkage block.
    a_scope_stack_entry& top = scope_stack[curr_scope_depth];
    (void)template_symbol;
    // The answer comes from the innermost level, so it holds for a template being declared there
    // at the moment. A level linkage of 0 means none is set.
    return level_linkage(&top) != 0 ? level_linkage(&top) : linkage_cplusplus;
}

namespace {

// The instantiation level's binding of its template parameter symbols to
// the template arguments (null arguments leave the parameters unbound).
void bind_params_to_args(template_param_list* info, a_template_arg* args) {
    // Parameters and arguments are walked in step. With three parameters and two arguments, the
    // third is flagged as unbound and its symbol is left untouched.
    a_template_arg* arg = args;
    for (template_param_record* p = info->parameters; p != nullptr; p = p->next) {
        a_symbol* symbol = p->symbol;
        if (arg == nullptr) {
            p->flags |= tprf_unbound;
            continue;
        }
        switch (symbol->kind) {
        case sk_type:
            symbol->variant.type.ptr = arg->variant.type;
            break;
        case sk_constant:
            symbol->variant.constant = arg->variant.constant;
            break;
        // A template template parameter takes over the argument's template_info pointer, so that
        // uses of the parameter reach the argument's template.
        case sk_class_template:
            if (arg->variant.templ == nullptr ||
                arg->variant.templ->source_corresp.symbol == nullptr)
                internal_error("bind_template_param_symbols: template argument without symbol");
            symbol->variant.template_info =
                arg->variant.templ->source_corresp.symbol->variant.template_info;
            break;
        default:
            internal_error("bind_template_param_symbols: bad symbol kind");
        }
        // An earlier binding with fewer arguments may have set the flag, so it is cleared once a
        // value is in place.
        p->flags &= uint8_t(~tprf_unbound);
        arg = arg->next;
    }
}

// Gives the parameter symbols back what they stand for in the template.
void restore_params(template_param_list* info) {
    // Each parameter record keeps the symbol's original value next to it, so the restore does not
    // depend on how often the symbol was bound in between.
    for (template_param_record* p = info->parameters; p != nullptr; p = p->next) {
        a_symbol* symbol = p->symbol;
        switch (symbol->kind) {
        case sk_type:
            symbol->variant.type.ptr = p->variant.type;
            break;
        case sk_constant:
            symbol->variant.constant = p->variant.constant;
            break;
        case sk_class_template:
            symbol->variant.template_info = p->variant.template_info;
            break;
        default:
            internal_error("unbind_template_param_symbols: bad symbol kind");
        }
        p->flags &= uint8_t(~tprf_unbound);
    }
}

} // namespace

void bind_template_param_symbols(int depth) {
    // A level without template_info has no parameters, so there is nothing to bind.
    a_scope_stack_entry& level = scope_stack[depth];
    if (level.template_info == nullptr)
        return;
    bind_params_to_args(level.template_info, level.template_args);
}

void unbind_template_param_symbols(int depth) {
    template_param_list* info = scope_stack[depth].template_info;
    if (info == nullptr)
        return;
    // One template can be on the stack twice, since the parameter symbols are shared by all its
    // instances. If S<int> at depth 9 ends while S<S<int>> is open at depth 4, the symbols must be
    // bound to S<int> again, not reset to the template's own meaning.
    for (int d = depth - 1; d >= 0; --d) {
        const a_scope_stack_entry& level = scope_stack[d];
        if (level.kind == ssk_template_instantiation && level.template_info == info) {
            bind_params_to_args(info, level.template_args);
            return;
        }
    }
    restore_params(info);
}

an_operator_lookup_cache_node* template_operator_lookup_cache(template_param_list* info) {
    return info->operator_cache;
}

// For a class and each class that encloses it, outermost first: its
// instantiation level when it is a template instance, then its class
// reactivation level.
void reactivate_class_and_instantiation_scopes(template_param_list* template_info,
                                               a_type* class_type) {
    a_symbol* symbol = class_type->source_corresp.symbol;
    if (symbol == nullptr)
        assertion_failed(__FILE__, __LINE__, "reactivate_class_and_instantiation_scopes:",
                         "class type has NULL assoc_info");
    // The enclosing class goes first, so the levels end up with the outermost class lowest.
    if (class_type->source_corresp.flags2 & scf2_class_member)
        reactivate_class_and_instantiation_scopes(template_info,
                                                  class_type->source_corresp.parent.class_type);
    // The instantiation level is pushed before the class level, so the arguments are bound by the
    // time the class is entered. A class without template information gets just its class level.
    if (class_has_template_info(class_type)) {
        template_param_list* info = class_template_info(class_type);
        push_scope_full(scope_stack[curr_scope_depth].number, ssk_template_instantiation,
                        class_type, nullptr, nullptr, nullptr,
                        template_symbol_for_class_instance(class_type),
                        template_args_of_class(class_type), info, nullptr,
                        pso_keep_template_params);
    }
    push_single_class_reactivation_scope(class_type);
}

// The levels of an instantiation's definition context: a lookup reset, the
// namespaces of the template's definition, the class levels of a member,
// and the instantiation level itself.
void push_instantiation_context_scopes(template_param_list* template_info, a_type* class_type,
                                       a_type* assoc_type, a_symbol* instantiated_symbol,
                                       a_symbol* template_symbol, a_template_arg* template_args,
                                       unsigned options) {
    // Read before the reset level is pushed, so that it names the namespace of the instantiating
    // context.
    a_namespace* context_namespace = scope_stack[namespace_scope_depth].assoc_namespace;
    push_scope_full(-1, ssk_lookup_reset, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                    nullptr, nullptr, 0);
    a_namespace* definition = template_definition_namespace(template_symbol);
    // The namespaces can be left out if the template comes from the current namespace and no other
    // instantiation is open. A template with no definition namespace needs none either.
    if (definition != nullptr &&
        (definition != context_namespace || instantiation_scope_depth != -1)) {
        // The parent 0 links the outermost namespace straight to the file scope. When N::f is
        // instantiated from within M, lookup runs through N to the file scope and does not see M.
        push_namespace_chain(ssk_namespace_extension, definition, TRUE, nullptr, 0);
    }
    // With pso_member_template_class the class itself is entered too; otherwise a member class has
    // just its enclosing classes entered, because its own level comes later.
    if (class_type != nullptr && (options & pso_member_template_class))
        reactivate_class_and_instantiation_scopes(template_info, class_type);
    else if (class_type != nullptr && (class_type->source_corresp.flags2 & scf2_class_member))
        reactivate_class_and_instantiation_scopes(template_info,
                                                  class_type->source_corresp.parent.class_type);
    // The member option has done its work above and is masked out, so that the level's push does
    // not see it.
    push_scope_full(scope_stack[curr_scope_depth].number, ssk_template_instantiation, assoc_type,
                    nullptr, nullptr, instantiated_symbol, template_symbol, template_args,
                    template_info, nullptr, options & ~pso_member_template_class);
}

int instantiation_context_stop_depth(int orig_depth) {
    // The level that holds the namespace of the context in which the
    // template is instantiated.
    for (int depth = orig_depth; depth > 0; --depth) {
        // Reactivation levels are not taken as the context's namespace. With a namespace at depth
        // 1, a class at 2 and a function at 3, a start at 3 gives 1; with no namespace level the
        // result is 0, the file scope.
        uint8_t kind = scope_stack[depth].kind;
        if (kind == ssk_namespace || kind == ssk_namespace_extension)
            return depth;
    }
    return 0;
}
