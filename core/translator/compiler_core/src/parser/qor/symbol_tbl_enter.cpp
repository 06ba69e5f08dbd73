// Entering, hiding and removing symbols: the scope symbol lists and the
// header lists, the redeclaration checks made while linking, overload sets,
// extern records, projections and the declaring operations the declaration
// and lookup code call.

#include "parser/PaFrontEndHooks.h"
#include "parser/PaMisra.h"
#include "parser/qor/decls.h"
#include "parser/qor/error.h"
#include "parser/qor/fe_init.h"
#include "parser/qor/il.h"
#include "parser/qor/il_alloc.h"
#include "parser/qor/scope_stk_internal.h"
#include "parser/qor/symbol_tbl.h"
#include "parser/qor/templates.h"
#include "parser/qor/trans_unit.h"
#include "parser/qor/types.h"

#include <cstring>

namespace {

inline constexpr int msg_misra_typedef_reuse = 1446; // Pm013

// Selects the language-specific paths below: without it, coexistence stops at its C rules and
// linking skips the condition, for-init, handler and template parameter checks.
inline a_boolean cplusplus() {
    return language_dialect == ld_cplusplus;
}

// Records of these two kinds are looked up on the header's other_symbols list by
// find_prior_extern_declaration. The active and inactive lists must not hold them, so the linking
// functions raise an assertion on them and the unlinking ones step over them.
inline a_boolean is_extern_kind(a_symbol_kind kind) {
    return kind == sk_extern_variable || kind == sk_extern_routine;
}

// Two symbols of one name can clash only when this kind is equal. link_symbol_into_symbol_table
// skips candidates of another kind before it asks coexistence.
inline a_name_space_kind name_space_of(const a_symbol* symbol) {
    return symbol_name_space_kind[symbol->kind];
}

// Wider than is_tag: sk_type also covers typedefs, so a typedef counts here but not as a tag.
// coexistence needs both tests to tell "typedef against tag" from "function against tag".
inline a_boolean is_type_kind(a_symbol_kind kind) {
    return kind == sk_type || kind == sk_class_or_struct || kind == sk_union || kind == sk_enum;
}

inline a_boolean is_injected_class_name(const a_symbol* symbol) {
    return symbol->kind == sk_type && symbol->variant.type.is_injected_class_name;
}

// A class, union or enum symbol, or an injected class name.
inline a_boolean is_tag(const a_symbol* symbol) {
    return symbol->kind == sk_class_or_struct || symbol->kind == sk_union ||
           symbol->kind == sk_enum || is_injected_class_name(symbol);
}

// A parameter has two forms: the sk_parameter symbol made by check_parameter_name_declarations,
// and a variable whose entry carries vf2_parameter. A variable symbol whose ptr is still null
// counts as no parameter.
a_boolean is_parameter_variable(const a_symbol* symbol) {
    if (symbol->kind == sk_parameter)
        return TRUE;
    return symbol->kind == sk_variable && symbol->variant.variable.ptr != nullptr &&
           (symbol->variant.variable.ptr->flags2 & vf2_parameter);
}

a_boolean is_handler_parameter(const a_symbol* symbol) {
    return symbol->kind == sk_variable && symbol->variant.variable.ptr != nullptr &&
           (symbol->variant.variable.ptr->flags2 & vf2_handler_variable);
}

// Follows next_in_scope, so it sees the symbols of one scope and not the other uses of the name.
// Names are compared by header pointer, which relies on equal names sharing one header.
a_boolean symbol_list_holds_header(const a_symbol* list, const symbol_header* header,
                                   a_boolean parameters_only) {
    for (const a_symbol* s = list; s != nullptr; s = s->next_in_scope) {
        if (s->header == header && (!parameters_only || is_parameter_variable(s)))
            return TRUE;
    }
    return FALSE;
}

const char* header_text(const a_symbol* symbol) {
    return symbol->header != nullptr ? symbol->header->text : "<unnamed>";
}

// The template parameter symbols of an instantiation or template parameter
// level hold the header.
a_boolean template_params_hold_header(const a_scope_stack_entry& level,
                                      const symbol_header* header) {
    // A template parameter level may lack its template_info, which gives FALSE. An instantiation
    // level may not, and raises an assertion.
    const template_param_list* info = level.template_info;
    if (info == nullptr) {
        if (level.kind == ssk_template_instantiation)
            assertion_failed(__FILE__, __LINE__, "link_symbol_into_symbol_table:",
                             "instantiation level without template parameters");
        return FALSE;
    }
    for (const template_param_record* p = info->parameters; p != nullptr; p = p->next) {
        if (p->symbol != nullptr && p->symbol->header == header)
            return TRUE;
    }
    return FALSE;
}

// Pz496 or Pz497 when the symbol redeclares a visible template parameter.
void check_template_param_redeclaration(a_symbol* symbol) {
    // Starts at the deeper of the two template levels, for example at 5 when they are at 3 and 5.
    // With both at -1 the loop does not run. The walk then follows lookup_parent rather than depth
    // - 1, so it passes through the levels that name lookup would visit.
    int start = template_param_scope_depth > instantiation_scope_depth ? template_param_scope_depth
                                                                       : instantiation_scope_depth;
    // Stays TRUE while non-template levels are passed, because continue skips the assignment at
    // the loop's end. It therefore means "no nearer template level was searched in vain", not
    // "first turn of the loop".
    a_boolean first = TRUE;
    for (int depth = start; depth >= 0; depth = scope_stack[depth].lookup_parent) {
        const a_scope_stack_entry& level = scope_stack[depth];
        if (level.kind != ssk_template_params && level.kind != ssk_template_instantiation)
            continue;
        if (template_params_hold_header(level, symbol->header)) {
            // A hit in the nearest template level is error 496 when the walk began at a template
            // parameter list deeper than any instantiation, or when the current scope is marked as
            // a declaration in an instantiation. Other hits, including those in outer template
            // levels, give warning 497. One hit ends the walk, so a symbol gets at most one of the
            // two.
            a_boolean param_level = start == template_param_scope_depth &&
                                    template_param_scope_depth > instantiation_scope_depth;
            if (first &&
                (param_level || (scope_stack[curr_scope_depth].flags & ssf_decl_in_instantiation)))
                diag_at_str(es_error, 496, &symbol->position, header_text(symbol));
            else
                diag_at_str(es_warning, 497, &symbol->position, header_text(symbol));
            return;
        }
        first = FALSE;
    }
}

// The first two answers place the new symbol in front of or behind the existing one in the header
// list, and so decide which of them lookup meets first. On conflict the caller reports but still
// links the symbol.
enum a_coexistence { coexist_before, coexist_after, conflict };

// Whether a new symbol may share its scope and name-space kind with an
// existing one, and on which side of it the new one goes.
a_coexistence coexistence(a_symbol* n, a_symbol* e, const a_scope_stack_entry* level,
                          a_boolean suppress) {
    // A placeholder for an undefined name does not block a declaration. The new symbol goes in
    // front, so later lookups meet it first.
    if (e->kind == sk_undefined)
        return coexist_before;
    // GNU C accepts a local that reuses a parameter's name in the same scope and warns with 460.
    // The local goes in front and hides the parameter. This must stand before the C exit below,
    // which would make it a conflict.
    if (gnu_c_mode && is_parameter_variable(e) && !is_parameter_variable(n)) {
        if (!suppress)
            diag_at_str(es_warning, 460, &n->position, header_text(n));
        return coexist_before;
    }
    // Here suppress selects the case as well as silencing messages: without it, two fields of one
    // name go on to the later rules. The flag set on the new field makes warning 1221 appear once
    // for it, even when several fields match. The earlier field stays in front.
    if (n->kind == sk_field && e->kind == sk_field && suppress) {
        if (!(n->member_flags & smf_hidden_field_or_dependent_path)) {
            n->member_flags |= smf_hidden_field_or_dependent_path;
            diag_at_sym(es_warning, 1221, &n->position, e);
        }
        return coexist_after;
    }
    // C has no further exceptions: two symbols in the same scope and name space clash. The rest of
    // the function is C++ only.
    if (!cplusplus())
        return conflict;
    // A namespace name on either side gets none of the exceptions in this block.
    if (n->kind != sk_namespace && e->kind != sk_namespace) {
        if (level != nullptr && level->kind == ssk_template_instantiation &&
            (level->flags2 & ssf2_prototype_instantiation))
            return coexist_before;
        // An injected class name yields to a real member. Members that may not bear the class name
        // are turned away earlier, in add_symbol_to_scope_list.
        if (is_injected_class_name(e))
            return coexist_before;
        // Outside strict mode, two namespaces may each supply the name when both stand for the
        // same type. With "typedef int T;" in A and in B, "using A::T; using B::T;" compares int
        // with int and passes. If B::T were long, the later rules would decide.
        if (!strict_mode &&
            (n->kind == sk_namespace_projection || e->kind == sk_namespace_projection)) {
            a_symbol* fn = fundamental_symbol(n);
            a_symbol* fe = fundamental_symbol(e);
            if (fn->kind == sk_type && fe->kind == sk_type && fn->variant.type.ptr != nullptr &&
                fe->variant.type.ptr != nullptr &&
                identical_types(fn->variant.type.ptr, fe->variant.type.ptr))
                return coexist_before;
        }
        // GNU C++ lets a declaration in a handler reuse the name of the caught object, with
        // warning 1210, and puts it in front so that it hides that object.
        if (gnu_cplusplus_mode && is_handler_parameter(e)) {
            if (!suppress)
                diag_at_str(es_warning, 1210, &n->position, header_text(n));
            return coexist_before;
        }
    }
    // From here on the rules look at what a projection stands for, so a name brought in from a
    // namespace is judged like a direct declaration.
    a_symbol* fn = fundamental_symbol(n);
    a_symbol* fe = fundamental_symbol(e);
    // In strict mode a template shares its name with nothing in the scope, and an overload set
    // counts as a template as soon as it holds one. The test must precede the tag rules, which
    // would let a function template and a struct of one name coexist.
    if (strict_mode) {
        auto is_template = [](a_symbol* s) {
            return s->kind == sk_class_template || s->kind == sk_function_template ||
                   (s->kind == sk_overloaded_function && overload_set_has_function_template(s));
        };
        if (is_template(fn) || is_template(fe))
            return conflict;
    }
    // A typedef of its own name's tag ("typedef struct S S;"): it goes in
    // front for ordinary lookup, the tag stays for elaborated names.
    if (fn->kind == sk_type && !is_injected_class_name(fn) && is_tag(fe) &&
        !is_injected_class_name(fe)) {
        a_type* named = type_named_by_symbol(fn);
        a_type* tag = type_named_by_symbol(fe);
        // Both sides are stripped of typedef layers before the pointers are compared. After
        // "struct S; typedef struct S T;" the declaration "typedef T S;" therefore also reaches
        // the struct and is accepted.
        if (named != nullptr && tag != nullptr && skip_typerefs(named) == skip_typerefs(tag))
            return coexist_before;
    }
    // C++ lets a class or enum share its name with a function or variable, as with a struct stat
    // beside a function stat. The tag goes behind, so plain lookup meets the function first. A
    // class template is left out because it may not share its name with a tag.
    if (is_tag(fn) && !is_type_kind(fe->kind) && fe->kind != sk_class_template && !is_tag(fe))
        return coexist_after;
    // The mirror case: the tag came first, so the function or variable goes in front of it. Both
    // orders of declaration end in the same list order.
    if (is_tag(fe) && !is_type_kind(fn->kind) && fn->kind != sk_class_template)
        return coexist_before;
    // In the prototype instantiation of a class, a using projection of something function-like may
    // share its name with a template parameter constant. Whichever comes first, the projection
    // ends nearer the front: placed before the constant when it is new, or left ahead when the
    // constant is new.
    if (level != nullptr && level->kind == ssk_class &&
        (level->flags2 & ssf2_prototype_instantiation)) {
        auto using_projection = [](a_symbol* s) {
            return s->kind == sk_projection && (s->variant.projection.flags & 0x04);
        };
        auto function_like = [](a_symbol* s) {
            return s->kind == sk_routine || s->kind == sk_member_function ||
                   s->kind == sk_overloaded_function || s->kind == sk_function_template ||
                   symbol_is_template_param_constant(s);
        };
        if (using_projection(n) && symbol_is_template_param_constant(fe) && function_like(fn))
            return coexist_before;
        if (using_projection(e) && symbol_is_template_param_constant(fn) && function_like(fe))
            return coexist_after;
    }
    return conflict;
}

// For two C++ types, message 256 also points at the earlier declaration. In the other cases 101
// gives just the name.
void report_redeclaration(a_symbol* n, a_symbol* e) {
    if (cplusplus() && is_type_kind(n->kind) && is_type_kind(e->kind))
        diag_at_sym(es_error, 256, &n->position, e);
    else
        diag_at_str(es_error, 101, &n->position, header_text(n));
}

// The pointers block of the level that holds symbols of the scope number,
// searched downward.
a_pointers_block* pointers_block_of_scope_number(int32_t number, const char* error_text) {
    // Symbols store the number of their scope and not its depth, so the stack has to be searched.
    // A number that is no longer on the stack is an internal error, so callers must handle closed
    // scopes themselves.
    for (int depth = curr_scope_depth; depth >= 0; --depth) {
        if (scope_stack[depth].number == number)
            return list_tails_of_level(&scope_stack[depth]);
    }
    internal_error(error_text);
}

// Unlinks symbol from the header list at *head; FALSE when it is not there.
a_boolean unlink_from_header_list(a_symbol** head, a_symbol* symbol) {
    // Walking the address of each link lets the head and a middle element be removed the same way.
    // The removed symbol keeps its own next, which the caller must reset before the symbol is
    // linked elsewhere.
    for (a_symbol** link = head; *link != nullptr; link = &(*link)->next) {
        if (*link == symbol) {
            *link = symbol->next;
            return TRUE;
        }
    }
    return FALSE;
}

// Replaces old by replacement in the header list at *head.
a_boolean replace_in_header_list(a_symbol** head, a_symbol* old, a_symbol* replacement) {
    // The replacement takes over the exact position, so lookup order among the other symbols of
    // the name does not change. On failure neither symbol is touched.
    for (a_symbol** link = head; *link != nullptr; link = &(*link)->next) {
        if (*link == old) {
            replacement->next = old->next;
            *link = replacement;
            old->next = nullptr;
            return TRUE;
        }
    }
    return FALSE;
}

// Replaces old by replacement in a scope list (symbol list or projection
// list), fixing the tail.
a_boolean replace_in_scope_list(a_symbol** head, a_symbol** tail, a_symbol* old,
                                a_symbol* replacement) {
    for (a_symbol** link = head; *link != nullptr; link = &(*link)->next_in_scope) {
        if (*link == old) {
            replacement->next_in_scope = old->next_in_scope;
            *link = replacement;
            old->next_in_scope = nullptr;
            // The tail must follow, or the next append would hang its symbol on the replaced one
            // and lose it from the list. Callers pass a null tail for the projection list, which
            // is kept without one.
            if (tail != nullptr && *tail == old)
                *tail = replacement;
            return TRUE;
        }
    }
    return FALSE;
}

a_symbol* alloc_symbol_from_locator(a_symbol_kind kind, identifier_locator* locator) {
    a_symbol* symbol = alloc_symbol(kind, locator->header, locator->position);
    // A bad declaration still gets a symbol, so callers have something to point at, but
    // sf_not_entered keeps it off the scope and header lists. Its parent comes from the qualifier
    // the user wrote, and the state flag tells whether that is a class or a namespace.
    if (locator->state_flags & ilsf_erroneous) {
        symbol->flags |= sf_not_entered;
        if (locator->state_flags & ilsf_qualifier_is_class) {
            symbol->parent.class_type = locator->qualifier.class_type;
            symbol->flags |= sf_parent_is_class;
        } else {
            symbol->parent.namespace_entry = locator->qualifier.namespace_entry;
        }
    }
    return symbol;
}

// The namespace of the innermost namespace level (null at file scope).
a_namespace* curr_namespace() {
    if (namespace_scope_depth <= 0)
        return nullptr;
    return scope_stack[namespace_scope_depth].assoc_namespace;
}

} // namespace

// ---------------------------------------------------------------------------
// Scope lists

a_symbol* add_symbol_to_scope_list(int depth, a_symbol* symbol, a_boolean* reported) {
    // Appends the symbol to the list of the level at depth and returns the former last symbol, or
    // null when the list was empty or the symbol was refused. Depth -1 names no level: the symbol
    // then goes to its parent namespace's list or, without one, to the no-scope list. *reported is
    // cleared first so that it is valid on each return.
    if (reported != nullptr)
        *reported = FALSE;
    a_pointers_block* block = nullptr;
    if (depth == -1) {
        a_namespace* ns =
            (symbol->flags & sf_parent_is_class) ? nullptr : symbol->parent.namespace_entry;
        // The namespace may be closed, so its pointers block is reached through its symbol and not
        // through the scope stack. Its scope number is stored so that
        // remove_symbol_from_scope_list can find the symbol again. Without a namespace the number
        // is left alone, and removal then needs it to be -1.
        if (ns != nullptr) {
            ns = f_skip_namespace_aliases(ns);
            a_symbol* ns_symbol = ns->source_corresp.symbol;
            block = ns_symbol != nullptr ? namespace_pointers_block(ns_symbol) : nullptr;
            if (block == nullptr || ns->variant.scope == nullptr)
                assertion_failed(__FILE__, __LINE__,
                                 "add_symbol_to_scope_list:", "namespace without scope");
            symbol->scope_number = ns->variant.scope->number;
        }
    } else {
        if (depth < 0 || depth > curr_scope_depth)
            internal_error("add_symbol_to_scope_list: bad scope depth");
        a_scope_stack_entry* level = &scope_stack[depth];
        // Set before the symbol can be refused below, because link_symbol_into_symbol_table and
        // the removal code identify scopes by this number.
        symbol->scope_number = level->number;
        block = list_tails_of_level(level);
        // A symbol declared in a namespace is a member of it.
        if ((level->kind == ssk_namespace || level->kind == ssk_namespace_extension) &&
            !(symbol->flags & sf_parent_is_class) && symbol->parent.namespace_entry == nullptr &&
            symbol->kind != sk_namespace_projection)
            symbol->parent.namespace_entry = level->assoc_namespace;
        // A member named like its class must be its constructor, or a field
        // of a class without constructors.
        if (cplusplus() && level->kind == ssk_class && level->assoc_type != nullptr) {
            a_symbol* class_symbol = level->assoc_type->source_corresp.symbol;
            // The injected class name is exempt, as it has the class's header by design. So is
            // every member of an unnamed class, since there is no name to collide with.
            if (class_symbol != nullptr && class_symbol->header == symbol->header &&
                !is_injected_class_name(symbol) && !symbol_has_no_name(class_symbol)) {
                a_class_symbol_supplement* supplement =
                    (class_symbol->kind == sk_class_or_struct || class_symbol->kind == sk_union)
                        ? class_symbol->variant.class_struct_union.extra_info
                        : nullptr;
                // "struct S { int S; };" passes while S has no constructor. A missing supplement
                // counts as having none.
                a_boolean field_ok = symbol->kind == sk_field &&
                                     (supplement == nullptr || supplement->constructor == nullptr);
                // A function named like the class gives 405, other members give 280. The symbol is
                // then marked as not entered, which ends this function with null and also makes
                // link_symbol_into_symbol_table return at once. *reported tells the caller to keep
                // later messages quiet.
                if (!field_ok && !(symbol->flags & sf_not_entered)) {
                    a_boolean function = symbol->kind == sk_member_function ||
                                         symbol->kind == sk_routine ||
                                         symbol->kind == sk_overloaded_function;
                    diag_at(es_error, function ? 405 : 280, &symbol->position);
                    symbol->flags |= sf_not_entered;
                    if (reported != nullptr)
                        *reported = TRUE;
                }
            }
        }
    }
    // This test comes after the level handling so that a refused symbol still has its scope number
    // and namespace parent.
    if (symbol->flags & sf_not_entered)
        return nullptr;
    a_symbol** head = block != nullptr ? &block->symbols : &no_scope_symbols;
    a_symbol** tail = block != nullptr ? &block->symbols_tail : &no_scope_symbols_tail;
    // The tail is read only when the head is non-null, so an empty list does not depend on what
    // its tail holds.
    a_symbol* previous_tail = *head != nullptr ? *tail : nullptr;
    symbol->next_in_scope = nullptr;
    if (previous_tail != nullptr)
        previous_tail->next_in_scope = symbol;
    else
        *head = symbol;
    *tail = symbol;
    return previous_tail;
}

// Takes the symbol off its scope list and returns its predecessor, or null when it was first or
// had not been entered. The header list is left alone, so remove_symbol calls this together with
// unlink_symbol_from_symbol_table. A symbol that claims to be entered but is not found is a fatal
// error.
a_symbol* remove_symbol_from_scope_list(a_symbol* symbol) {
    if (symbol->flags & sf_not_entered)
        return nullptr;
    a_symbol** head;
    a_symbol** tail;
    if (symbol->scope_number == -1) {
        head = &no_scope_symbols;
        tail = &no_scope_symbols_tail;
    } else {
        if (curr_scope_depth < 0)
            internal_error("remove_symbol_from_scope_list: empty scope stack");
        a_pointers_block* block = nullptr;
        // The scope is searched on the stack first. If its level is gone, the list can still be
        // reached through the parent namespace, which keeps its own pointers block. A class member
        // whose scope has left the stack has no such way back and ends in an internal error.
        for (int depth = curr_scope_depth; depth >= 0; --depth) {
            if (scope_stack[depth].number == symbol->scope_number) {
                block = list_tails_of_level(&scope_stack[depth]);
                break;
            }
        }
        if (block == nullptr) {
            a_namespace* ns =
                (symbol->flags & sf_parent_is_class) ? nullptr : symbol->parent.namespace_entry;
            a_symbol* ns_symbol =
                ns != nullptr ? f_skip_namespace_aliases(ns)->source_corresp.symbol : nullptr;
            block = ns_symbol != nullptr ? namespace_pointers_block(ns_symbol) : nullptr;
        }
        if (block == nullptr)
            internal_error("remove_symbol_from_scope_list: bad scope");
        head = &block->symbols;
        tail = &block->symbols_tail;
    }
    a_symbol* previous = nullptr;
    for (a_symbol* s = *head; s != nullptr; previous = s, s = s->next_in_scope) {
        if (s != symbol)
            continue;
        if (previous != nullptr)
            previous->next_in_scope = s->next_in_scope;
        else
            *head = s->next_in_scope;
        // Removing the last symbol moves the tail back: from A, B the removal of B leaves the tail
        // at A, and the removal of A then leaves it null together with the head.
        if (*tail == symbol)
            *tail = previous;
        symbol->next_in_scope = nullptr;
        return previous;
    }
    if (symbol->scope_number == -1)
        assertion_failed(__FILE__, __LINE__,
                         "remove_symbol_from_no_scope_list:", "could not find symbol");
    internal_error("remove_symbol_from_scope_list: could not find symbol");
}

// ---------------------------------------------------------------------------
// Header lists

void add_symbol_to_inactive_list(a_symbol* symbol) {
    // Pushes the symbol on the front of the inactive list. The one next field serves the active,
    // inactive and other_symbols lists and the chain inside an overload set, so the symbol must be
    // off all of them first.
    if (is_extern_kind(symbol->kind))
        assertion_failed(__FILE__, __LINE__, "add_symbol_to_inactive_list:", "bad symbol kind");
    symbol->next = symbol->header->inactive;
    symbol->header->inactive = symbol;
}

// Removes the symbol from its header's inactive list and returns the address of the link that held
// it, which now points at its successor. The caller can put another symbol in the same place
// through it. Null means the symbol was not on that list.
a_symbol** find_anonymous_union_member_link(a_symbol* symbol) {
    for (a_symbol** link = &symbol->header->inactive; *link != nullptr; link = &(*link)->next) {
        if (*link == symbol) {
            *link = symbol->next;
            symbol->next = nullptr;
            return link;
        }
    }
    return nullptr;
}

// Puts the symbol on its header's list, where innermost scopes come first so that lookup can take
// the first match. On the way it checks for redeclarations. These checks report and choose the
// position but do not refuse the symbol: it is linked even after a conflict. suppress silences
// most messages and does not stop the linking.
void link_symbol_into_symbol_table(a_symbol* symbol, int depth, a_boolean suppress) {
    if (symbol->flags & sf_not_entered)
        return;
    symbol_header* header = symbol->header;
    if (header == nullptr || is_error_header(header))
        internal_error("link_symbol_into_symbol_table: NULL or error header");
    if (is_extern_kind(symbol->kind))
        assertion_failed(__FILE__, __LINE__, "link_symbol_into_symbol_table:", "bad symbol kind");
    if (depth == -1) {
        // Names outside any level go in front of the active list until close_no_scope_list has
        // run, and to the inactive list after that. No redeclaration checks are made for them.
        if (file_scope_closed) {
            add_symbol_to_inactive_list(symbol);
        } else {
            symbol->next = header->active;
            header->active = symbol;
        }
        return;
    }
    if (depth < 0 || depth > curr_scope_depth)
        internal_error("link_symbol_into_symbol_table: bad scope depth");
    const a_scope_stack_entry* level = &scope_stack[depth];
    if (level->kind == ssk_pragma)
        assertion_failed(__FILE__, __LINE__, "link_symbol_into_symbol_table:",
                         "attemping to add symbol to pragma scope");
    int32_t number = level->number;
    // The names of a closed file or namespace extension level are kept on the inactive list, so
    // that list then supplies the candidates and takes the symbol.
    a_boolean to_inactive = (level->kind == ssk_file || level->kind == ssk_namespace_extension) &&
                            (list_tails_of_level(&scope_stack[depth])->flags & pbf_closed);

    // The insertion point: behind the symbols of the levels inside the
    // target level.
    a_symbol* insert_after = nullptr;
    a_symbol* candidates;
    if (to_inactive) {
        candidates = header->inactive;
    } else {
        a_symbol* p = header->active;
        // With scopes 10, 20 and 30 at depths 1 to 3 and the list x30, x20, x10, entering x at
        // depth 1 steps over x30 and x20. insert_after is then x20 and the checks start at x10. A
        // level that does not declare the name adds no step. A null insert_after means the front
        // of the list.
        for (int d = curr_scope_depth; d > depth; --d) {
            while (p != nullptr && p->scope_number == scope_stack[d].number) {
                insert_after = p;
                p = p->next;
            }
        }
        candidates = p;
    }

    // Turns FALSE once the name clashes with a condition or for-init declaration, so the general
    // checks do not add a second message. It is cleared even under suppress, and the symbol is
    // still linked.
    a_boolean checks = TRUE;
    if (cplusplus()) {
        // Names of a condition or a for-init statement may not be declared
        // again in the controlled statement.
        if (function_scope_depth != -1) {
            // These checks look at the current scope, not at the target depth, because they
            // concern the statement being parsed.
            const a_scope_stack_entry& current = scope_stack[curr_scope_depth];
            // Catches "if (int i = f()) { int i; }": the block lies directly inside the condition
            // level, whose list already holds i.
            if (current.kind == ssk_block && curr_scope_depth > 0 &&
                scope_stack[curr_scope_depth - 1].kind == ssk_condition &&
                symbol_list_holds_header(
                    list_tails_of_level(&scope_stack[curr_scope_depth - 1])->symbols, header,
                    FALSE)) {
                if (!suppress)
                    diag_at_str(es_error, 704, &symbol->position, header->text);
                checks = FALSE;
            } else if ((current.kind == ssk_block && (current.flags5 & ssf5_for_body)) ||
                       current.kind == ssk_condition) {
                // The for-init level is directly below, or one further down when the loop has a
                // condition level. In "for (int i = 0; int j = f(); ) { int i; }" with levels 4, 5
                // and 6, d starts at 5 for the condition and moves to 4, where i is found. When
                // the current scope is itself the condition, no extra step is taken.
                int d = curr_scope_depth - 1;
                if (d > 0 && scope_stack[d].kind == ssk_condition && current.kind != ssk_condition)
                    --d;
                if (d > 0 && (scope_stack[d].flags3 & ssf3_for_init) &&
                    symbol_list_holds_header(list_tails_of_level(&scope_stack[d])->symbols, header,
                                             FALSE)) {
                    if (!suppress)
                        diag_at_str(es_error, 779, &symbol->position, header->text);
                    checks = FALSE;
                }
            }
        }
        // In a handler of a function try block, a name that repeats a parameter draws warning
        // 1203. The TRUE argument limits the search to parameters, so other names in the
        // function's scope do not count.
        if (checks && !suppress &&
            (scope_stack[curr_scope_depth].flags5 & ssf5_function_try_handler) &&
            function_scope_depth != -1 &&
            symbol_list_holds_header(
                list_tails_of_level(&scope_stack[function_scope_depth])->symbols, header, TRUE))
            diag_at_str(es_warning, 1203, &symbol->position, header->text);
        // Runs inside a template parameter list or a nested instantiation, and for ordinary names.
        // Undefined placeholders and injected class names are exempt because they are not
        // declarations the user wrote.
        if (checks && !suppress &&
            (template_param_scope_depth != -1 ||
             (instantiation_scope_depth != -1 &&
              (scope_stack[instantiation_scope_depth].flags4 & ssf4_nested_instantiation))) &&
            name_space_of(symbol) == nsk_ordinary && symbol->kind != sk_undefined &&
            !is_injected_class_name(symbol))
            check_template_param_redeclaration(symbol);
    }

    if (checks) {
        a_name_space_kind nsk = name_space_of(symbol);
        a_boolean first = TRUE;
        for (a_symbol* e = candidates; e != nullptr; e = e->next) {
            // The active list keeps the symbols of one scope together, so another scope number
            // ends the run. The inactive list has no such order, so foreign symbols are skipped
            // and the search goes on.
            if (e->scope_number != number) {
                if (to_inactive)
                    continue;
                break;
            }
            if (e == symbol || name_space_of(e) != nsk)
                continue;
            a_coexistence verdict = coexistence(symbol, e, level, suppress);
            if (verdict == conflict) {
                if (!suppress)
                    report_redeclaration(symbol, e);
                // Stops at the first conflict, so one redeclaration gives one message however many
                // earlier symbols it clashes with.
                break;
            }
            // The first comparable symbol alone decides the position. If a function f is already
            // there, a new struct f gets coexist_after and goes behind it. After a first answer of
            // coexist_before, later answers move nothing. On the inactive list the symbol goes to
            // the front in any case.
            if (first && verdict == coexist_after && !to_inactive)
                insert_after = e;
            first = FALSE;
        }
    }

    if (to_inactive) {
        add_symbol_to_inactive_list(symbol);
    } else if (insert_after != nullptr) {
        symbol->next = insert_after->next;
        insert_after->next = symbol;
    } else {
        symbol->next = header->active;
        header->active = symbol;
    }
}

void unlink_symbol_from_symbol_table(a_symbol* symbol) {
    // Tries the active list and then the inactive one, since closing a scope may have moved the
    // symbol. An entered symbol found on neither is an internal error.
    if (!(symbol->flags & sf_not_entered) && !is_extern_kind(symbol->kind)) {
        symbol_header* header = symbol->header;
        if (!unlink_from_header_list(&header->active, symbol) &&
            !unlink_from_header_list(&header->inactive, symbol))
            internal_error("unlink_symbol_from_symbol_table: cannot find symbol entry");
    }
    symbol->next = nullptr;
}

// Undoes enter_symbol_in_scope. Both lists have to be cleared, since a symbol left on one would
// still be found by lookup or by a walk over the scope.
void remove_symbol(a_symbol* symbol) {
    unlink_symbol_from_symbol_table(symbol);
    remove_symbol_from_scope_list(symbol);
}

// Moves the named symbols of the no-scope list from active to inactive. The loop can follow
// next_in_scope while doing so, because relinking changes next alone. Setting the flag last sends
// later depth -1 symbols straight to the inactive list.
void close_no_scope_list() {
    for (a_symbol* symbol = no_scope_symbols; symbol != nullptr; symbol = symbol->next_in_scope) {
        if (is_extern_kind(symbol->kind) || (symbol->flags & sf_not_entered))
            continue;
        unlink_symbol_from_symbol_table(symbol);
        add_symbol_to_inactive_list(symbol);
    }
    file_scope_closed = TRUE;
}

// ---------------------------------------------------------------------------
// Entering

void enter_symbol_in_scope(a_symbol* symbol, int depth, a_boolean* reported) {
    // The order of the two calls matters. Adding to the scope list sets the scope_number that
    // linking compares, and may mark the symbol as not entered, in which case linking does
    // nothing. Its report also becomes the suppress argument, so a member already rejected for its
    // name draws no second message.
    a_boolean local_reported = FALSE;
    add_symbol_to_scope_list(depth, symbol, &local_reported);
    link_symbol_into_symbol_table(symbol, depth, local_reported);
    if (reported != nullptr)
        *reported = local_reported;
}

void enter_symbol_in_decl_scope(a_symbol* symbol) {
    // An undefined name is made apart and entered once it is reported, so
    // that its later uses find it and stay silent.
    symbol->flags &= uint8_t(~sf_not_entered);
    // The flag has just been cleared, so neither call turns the symbol away for an earlier error.
    // Linking runs with suppress set, because the error that led here has already been given.
    add_symbol_to_scope_list(decl_scope_depth, symbol, nullptr);
    link_symbol_into_symbol_table(symbol, decl_scope_depth, TRUE);
}

// Enters a chain of existing symbols in the current scope and marks them as reentered. They must
// already be off their header lists, because linking overwrites next.
void reenter_symbols_in_scope(a_symbol* first) {
    a_symbol* next;
    for (a_symbol* symbol = first; symbol != nullptr; symbol = next) {
        // Read before the symbol is added, because add_symbol_to_scope_list clears next_in_scope
        // and would cut the chain after its first element.
        next = symbol->next_in_scope;
        add_symbol_to_scope_list(curr_scope_depth, symbol, nullptr);
        link_symbol_into_symbol_table(symbol, curr_scope_depth, TRUE);
        symbol->flags |= sf_parameter_reentered;
    }
}

a_symbol* declare_symbol_from_locator(a_symbol_kind kind, identifier_locator* locator, int depth,
                                      a_boolean suppress) {
    // A symbol is returned in all cases and the locator points at it. If the locator is erroneous
    // or the scope refuses the name, the symbol carries sf_not_entered and is on no list.
    a_symbol* symbol = alloc_symbol_from_locator(kind, locator);
    locator->name_flags &= uint8_t(~0x01);
    locator->symbol = symbol;
    a_boolean reported = FALSE;
    add_symbol_to_scope_list(depth, symbol, &reported);
    a_boolean quiet = suppress || reported;
    link_symbol_into_symbol_table(symbol, depth, quiet);
    // The MISRA checks run for symbols that were entered without an earlier report, so a single
    // mistake does not draw messages from both.
    if (!quiet && !(symbol->flags & sf_not_entered)) {
        check_misra_hidden_identifier(symbol);
        check_misra_typedef_reuse(symbol);
        check_misra_identifier_significance(symbol);
    }
    return symbol;
}

a_symbol* declare_symbol_in_curr_scope(a_symbol_kind kind, identifier_locator* locator,
                                       a_boolean reported) {
    // The symbol belongs to the file scope whatever the current level is: it gets the file scope
    // number and goes on the file scope's list. On the header it goes on other_symbols and not on
    // the active list, which is where find_prior_extern_declaration searches.
    a_symbol* symbol = alloc_symbol(kind, locator->header, locator->position);
    symbol->scope_number = file_scope_number;
    locator->symbol = symbol;
    if (locator->state_flags & ilsf_erroneous) {
        symbol->flags |= sf_not_entered;
    } else {
        symbol->next = locator->header->other_symbols;
        locator->header->other_symbols = symbol;
    }
    if (cplusplus()) {
        // The parent is the qualifying namespace if one was written, otherwise the innermost open
        // one, or null at file scope. Aliases are resolved because find_prior_extern_declaration
        // compares these pointers for equality.
        a_namespace* ns = nullptr;
        if (locator->qualifier.namespace_entry != nullptr &&
            !(locator->state_flags & ilsf_qualifier_is_class))
            ns = locator->qualifier.namespace_entry;
        else
            ns = curr_namespace();
        symbol->parent.namespace_entry = ns != nullptr ? f_skip_namespace_aliases(ns) : nullptr;
    }
    if (!(symbol->flags & sf_not_entered)) {
        a_pointers_block* block = curr_file_scope_tails();
        symbol->next_in_scope = nullptr;
        if (block->symbols != nullptr)
            block->symbols_tail->next_in_scope = symbol;
        else
            block->symbols = symbol;
        block->symbols_tail = symbol;
    }
    if (!reported)
        check_misra_typedef_reuse(symbol);
    return symbol;
}

// Looks for an earlier extern record of the name in the same namespace. Without a type the first
// match is returned. With one, a C++ routine must have the identical type, since overloads have
// separate records, while a variable is just remembered as the fallback. *out receives a copy of
// the locator even when nothing is found.
a_symbol* find_prior_extern_declaration(identifier_locator* locator, a_boolean routine,
                                        a_type* type, identifier_locator* out) {
    *out = *locator;
    if (locator->state_flags & ilsf_erroneous)
        return nullptr;
    a_namespace* ns = nullptr;
    // Outside C++, or with bit 0x04 of name_flags set, ns stays null, so the namespace comparison
    // then passes symbols without a namespace parent.
    if (cplusplus() && !(locator->name_flags & 0x04)) {
        if (locator->qualifier.namespace_entry != nullptr &&
            !(locator->state_flags & ilsf_qualifier_is_class))
            ns = f_skip_namespace_aliases(locator->qualifier.namespace_entry);
        else
            ns = curr_namespace();
    }
    a_symbol* fallback = nullptr;
    a_boolean fallback_given_up = FALSE;
    a_boolean stop_at_earlier_unit = parsing_newest_of_several_trans_units();
    for (a_symbol* s = locator->header->other_symbols; s != nullptr; s = s->next) {
        if (s->scope_number != file_scope_number) {
            // Only earlier units' symbols follow: the walk stays linear in
            // the number of files.
            if (stop_at_earlier_unit && is_extern_symbol_of_earlier_unit(s))
                break;
            continue;
        }
        if (!is_extern_kind(s->kind)) {
            if (!cplusplus() || routine)
                continue;
        }
        if (is_extern_kind(s->kind)) {
            an_extern_symbol_record* info = s->variant.extern_info;
            auto* entity = static_cast<a_source_corresp*>(info->entity);
            // An entity with all the file scope bits set normally serves as a fallback. A C++
            // routine of the same namespace with a usable type is compared by type instead. From
            // then on the fallback is dropped for good, so the search ends with an exact match or
            // with null.
            if (entity != nullptr &&
                (entity->flags4 & scf4_file_scope_bits) == scf4_file_scope_bits) {
                a_boolean test_anyway = cplusplus() && type != nullptr &&
                                        s->kind == sk_extern_routine &&
                                        info->declared_type != nullptr &&
                                        f_skip_typerefs(info->declared_type)->kind != tk_error &&
                                        s->parent.namespace_entry == ns;
                if (!test_anyway) {
                    if (fallback == nullptr && !fallback_given_up)
                        fallback = s;
                    continue;
                }
                fallback = nullptr;
                fallback_given_up = TRUE;
            }
        }
        if (s->parent.namespace_entry != ns)
            continue;
        if (s->kind == sk_extern_variable) {
            if (type == nullptr)
                return s;
            // The first variable is kept and the walk goes on. Its type is not compared here.
            if (fallback == nullptr && !fallback_given_up)
                fallback = s;
            continue;
        }
        if (s->kind == sk_extern_routine) {
            if (!cplusplus() || type == nullptr)
                return s;
            // With records for f(int) and f(double) and a wanted type void(double), the first
            // record is passed over and the second returned. A record whose type is missing or
            // erroneous matches nothing.
            a_type* declared = s->variant.extern_info->declared_type;
            if (declared != nullptr && f_skip_typerefs(declared)->kind != tk_error &&
                identical_types(declared, type))
                return s;
        }
    }
    return fallback_given_up ? nullptr : fallback;
}

// ---------------------------------------------------------------------------
// Overload sets

a_symbol* declare_overload_of_symbol(a_symbol_kind kind, identifier_locator* locator,
                                     a_boolean flag, a_symbol* existing, a_symbol** set) {
    // Makes a new function symbol that joins existing, which may be one function or already an
    // overload set. The new symbol is returned, and *set receives the overload set, or null when
    // the symbol is refused. It takes its scope number from existing, since it may be declared
    // while another scope is current.
    a_symbol* symbol = alloc_symbol_from_locator(kind, locator);
    symbol->scope_number = existing->scope_number;
    locator->symbol = symbol;
    a_symbol* first = existing->kind == sk_overloaded_function
                          ? existing->variant.overloaded_function.first
                          : existing;
    // The first member stands for the whole set here: if it is a constructor, a function without
    // flag may not join, and 405 is given. The locator is marked erroneous so that symbols made
    // from it later are not entered either.
    if ((existing->flags & sf_parent_is_class) && !flag && first != nullptr &&
        special_function_kind_of_symbol(first) == sfk_constructor) {
        diag_at(es_error, 405, &locator->position);
        locator->state_flags |= ilsf_erroneous;
        locator->position = error_position;
        symbol->flags |= sf_not_entered;
        if (set != nullptr)
            *set = nullptr;
        return symbol;
    }
    // The new overload belongs to the namespace of the ones before it; a
    // using-declaration's projection names none, the namespace level that
    // holds it does.
    a_namespace* ns = nullptr;
    if (!(existing->flags & sf_parent_is_class)) {
        ns = existing->parent.namespace_entry;
        int depth = ns == nullptr ? depth_of_scope_number(existing->scope_number) : -1;
        if (depth >= 0 && (scope_stack[depth].kind == ssk_namespace ||
                           scope_stack[depth].kind == ssk_namespace_extension))
            ns = scope_stack[depth].assoc_namespace;
    }
    // FALSE for class members and for functions at file scope. enter_overloaded_symbol then finds
    // their list by scope number.
    a_boolean in_namespace = ns != nullptr;
    if (in_namespace)
        symbol->parent.namespace_entry = ns;
    a_symbol* result = enter_overloaded_symbol(symbol, existing, in_namespace, ns);
    if (set != nullptr)
        *set = result;
    return symbol;
}

a_symbol* enter_overloaded_symbol(a_symbol* symbol, a_symbol* existing, a_boolean in_namespace,
                                  a_namespace* ns) {
    // An existing set just takes the new member at its front: f2, f1 becomes f3, f2, f1. The set
    // already represents the name on the header and scope lists, so those stay as they are and the
    // member is on neither.
    if (existing->kind == sk_overloaded_function) {
        symbol->next = existing->variant.overloaded_function.first;
        existing->variant.overloaded_function.first = symbol;
        symbol->member_flags |= smf_overload_set_member;
        return existing;
    }
    // A lone function becomes a set, which takes over its place on both lists, so lookup finds the
    // set where the function was. Scope, sequence number and parent are copied, so the set counts
    // as declared where and when the first function was.
    a_symbol* set = alloc_symbol(sk_overloaded_function, existing->header, existing->position);
    set->scope_number = existing->scope_number;
    set->sequence_number = existing->sequence_number;
    set->parent = existing->parent;
    if (in_namespace && !(existing->flags & sf_parent_is_class))
        set->parent.namespace_entry = ns;
    set->flags |= existing->flags & sf_parent_is_class;
    a_boolean projection = (existing->lookup_flags & slf_lookup_result_projection) != 0;

    // The pointers block that holds the existing symbol.
    a_pointers_block* block;
    // A namespace may be closed, so its block is reached through its symbol. The file scope has
    // its own accessor, and any other scope must still be on the stack.
    if (in_namespace && ns != nullptr) {
        a_symbol* ns_symbol = f_skip_namespace_aliases(ns)->source_corresp.symbol;
        block = ns_symbol != nullptr ? namespace_pointers_block(ns_symbol) : nullptr;
        if (block == nullptr)
            internal_error("enter_overloaded_symbol: namespace without pointers block");
    } else if (existing->scope_number == file_scope_number) {
        block = curr_file_scope_tails();
    } else {
        block = pointers_block_of_scope_number(
            existing->scope_number, "enter_overloaded_symbol: scope stack overrun error");
    }

    // The set takes the existing symbol's place in its header list.
    symbol_header* header = existing->header;
    // A lookup result projection lives on the block's projections list and on other_symbols, where
    // make_lookup_result_projection puts it. The set inherits its lookup flags, so it keeps being
    // treated as such a projection. The member mark is masked out because the set itself belongs
    // to no set.
    if (projection) {
        set->lookup_flags = existing->lookup_flags;
        set->member_flags = existing->member_flags & uint8_t(~smf_overload_set_member);
        // A projection with this flag was not put on other_symbols, so searching for it there
        // would fail the assertion. The projections list holds it either way.
        if (!(existing->lookup_flags & slf_not_on_other_symbols) &&
            !replace_in_header_list(&header->other_symbols, existing, set))
            assertion_failed(__FILE__, __LINE__,
                             "add_symbol_to_overload_list:", "symbol not in symbol header list");
        if (!replace_in_scope_list(&block->projections, nullptr, existing, set))
            assertion_failed(__FILE__, __LINE__,
                             "add_symbol_to_overload_list:", "symbol not in scope stack list");
    } else {
        // A closed block keeps its names on the inactive list, so that list is tried first and the
        // other one second. Missing from both is an assertion failure.
        a_symbol** list = (block->flags & pbf_closed) ? &header->inactive : &header->active;
        if (!replace_in_header_list(list, existing, set) &&
            !replace_in_header_list(
                (block->flags & pbf_closed) ? &header->active : &header->inactive, existing, set))
            assertion_failed(__FILE__, __LINE__,
                             "add_symbol_to_overload_list:", "symbol not in symbol header list");
        if (!replace_in_scope_list(&block->symbols, &block->symbols_tail, existing, set))
            assertion_failed(__FILE__, __LINE__,
                             "add_symbol_to_overload_list:", "symbol not in scope stack list");
    }
    // From here on next chains the members of the set and no longer belongs to a header list. The
    // result for f1 plus a new f2 is the set f2, f1, with both marked as members.
    existing->member_flags |= smf_overload_set_member;
    existing->next = nullptr;
    set->variant.overloaded_function.first = existing;
    symbol->next = existing;
    set->variant.overloaded_function.first = symbol;
    symbol->member_flags |= smf_overload_set_member;
    return set;
}

// ---------------------------------------------------------------------------
// Projections

a_symbol* make_namespace_projection_symbol(a_symbol* symbol, a_source_position position,
                                           int depth) {
    // Makes the projection without entering it anywhere. It points at the fundamental symbol, so a
    // projection of a projection leads straight to the real entity. A depth outside the stack
    // gives scope number -1.
    a_symbol* projection = alloc_symbol(sk_namespace_projection, symbol->header, position);
    projection->variant.namespace_projection = fundamental_symbol(symbol);
    projection->scope_number =
        depth >= 0 && depth <= curr_scope_depth ? scope_stack[depth].number : -1;
    projection->sequence_number = next_symbol_sequence_number();
    return projection;
}

a_symbol* enter_namespace_projection_symbol(a_symbol* symbol, identifier_locator* locator,
                                            int depth, a_boolean* reported) {
    // An erroneous locator still yields a projection for the caller to use, but it is marked so
    // that enter_symbol_in_scope puts it on no list.
    a_symbol* projection = make_namespace_projection_symbol(symbol, locator->position, depth);
    if (locator->state_flags & ilsf_erroneous)
        projection->flags |= sf_not_entered;
    locator->symbol = projection;
    enter_symbol_in_scope(projection, depth, reported);
    return projection;
}

a_symbol* make_lookup_result_projection(a_symbol* symbol, identifier_locator* locator,
                                        a_boolean in_namespace, a_namespace* ns, unsigned options) {
    // Records the result of a lookup as a projection in the current level or in a namespace.
    // Without a symbol it has the locator's name and no target, and must take its sequence number
    // here because it bypasses make_namespace_projection_symbol. It is pushed on the projections
    // list and not on the symbols list, so no redeclaration check sees it.
    a_symbol* projection =
        symbol != nullptr
            ? make_namespace_projection_symbol(symbol, locator->position, curr_scope_depth)
            : alloc_symbol(sk_namespace_projection, locator->header, locator->position);
    if (symbol == nullptr)
        projection->sequence_number = next_symbol_sequence_number();
    locator->symbol = projection;
    locator->name_flags = uint8_t((locator->name_flags & ~0x01) | (in_namespace ? 0x01 : 0));
    a_pointers_block* block;
    if (in_namespace) {
        a_namespace* real = ns != nullptr ? f_skip_namespace_aliases(ns) : nullptr;
        a_symbol* ns_symbol = real != nullptr ? real->source_corresp.symbol : nullptr;
        block =
            ns_symbol != nullptr ? namespace_pointers_block(ns_symbol) : curr_file_scope_tails();
        // Replaces the current level's number, which make_namespace_projection_symbol stored, with
        // that of the namespace searched. A null namespace stands for the file scope.
        projection->parent.namespace_entry = real;
        projection->scope_number = real != nullptr && real->variant.scope != nullptr
                                       ? real->variant.scope->number
                                       : file_scope_number;
    } else {
        block = list_tails_of_level(&scope_stack[curr_scope_depth]);
    }
    projection->next_in_scope = block->projections;
    block->projections = projection;
    const unsigned allowed = 0x1 | 0x2 | 0x4 | 0x10 | 0x100 | 0x200 | 0x800 | 0x400000;
    // One bit outside the mask keeps the projection off other_symbols. Options 0x5 pass, while 0x8
    // gives a projection that is on the projections list alone and is flagged so that
    // enter_overloaded_symbol does not look for it on the header.
    a_boolean on_other_symbols = (options & ~allowed) == 0;
    if (on_other_symbols) {
        projection->next = locator->header->other_symbols;
        locator->header->other_symbols = projection;
    } else {
        projection->lookup_flags |= slf_not_on_other_symbols;
    }
    // The low three option bits are kept in the flags, shifted up by four: 0x5 becomes 0x50 before
    // the mask is applied.
    projection->lookup_flags |= uint8_t(((options & 0x7) << 4) & slf_lookup_options);
    if (in_namespace)
        projection->lookup_flags |= slf_namespace_qualified_lookup;
    projection->lookup_flags |= slf_lookup_result_projection;
    // Option bits 0x100, 0x800 and 0x200 become member bits 0x01, 0x02 and 0x04, so options 0x900
    // give 0x03. copy_lookup_flags relies on this layout.
    projection->member_flags |=
        uint8_t(((options & 0x100) ? 0x01 : 0) | ((options & 0x800) ? 0x02 : 0) |
                ((options & 0x200) ? 0x04 : 0));
    return projection;
}

// Redirects an existing projection and updates its scope number to match. It is not moved between
// lists, so one that is already entered stays on the list of its former scope.
void set_namespace_projection_target(a_symbol* projection, a_symbol* symbol, int depth) {
    projection->variant.namespace_projection = fundamental_symbol(symbol);
    projection->scope_number =
        depth >= 0 && depth <= curr_scope_depth ? scope_stack[depth].number : -1;
}

void copy_lookup_flags(a_symbol* symbol, a_symbol* other) {
    const uint8_t lookup_bits = 0x3C | slf_not_on_other_symbols;
    const uint8_t member_bits = 0x06;
    // The selected bits are replaced, not merged, so a bit that is clear in other is cleared in
    // symbol too. For member_flags 0x03 and 0x04 the result is 0x05: bit 0x01 lies outside the
    // mask and is kept.
    symbol->lookup_flags =
        uint8_t((symbol->lookup_flags & ~lookup_bits) | (other->lookup_flags & lookup_bits));
    symbol->member_flags =
        uint8_t((symbol->member_flags & ~member_bits) | (other->member_flags & member_bits));
}

a_symbol* copy_symbol_into_scope(a_symbol* symbol, int depth, a_boolean* reported) {
    a_symbol* copy = static_cast<a_symbol*>(alloc_in_region(0, sizeof(a_symbol)));
    *copy = *symbol;
    // The copied links still point at the original's neighbours, and entering sets them afresh.
    // The copy is shallow, so whatever the variant points to is shared. If the original was marked
    // as not entered, so is the copy, and no list receives it.
    copy->next = nullptr;
    copy->next_in_scope = nullptr;
    enter_symbol_in_scope(copy, depth, reported);
    return copy;
}

// ---------------------------------------------------------------------------
// Undefined names, injected class names, typedefs

a_symbol* find_or_make_undefined_symbol(identifier_locator* locator) {
    // Gives one shared placeholder per name: later calls find it on the inactive list and return
    // it. It is pushed there directly, because link_symbol_into_symbol_table ignores symbols
    // marked as not entered.
    symbol_header* header = locator->header;
    for (a_symbol* s = header->inactive; s != nullptr; s = s->next) {
        if (s->kind == sk_undefined && s->scope_number == -1)
            return s;
    }
    a_symbol* symbol = alloc_symbol(sk_undefined, header, locator->position);
    symbol->flags |= sf_not_entered;
    symbol->next = header->inactive;
    header->inactive = symbol;
    return symbol;
}

a_symbol* declare_undefined_symbol_for_locator(identifier_locator* locator) {
    // The header is saved because resetting the locator would lose it. With the erroneous state
    // set again, the symbol made at depth 0 is returned but not entered, and no message is given.
    symbol_header* header = locator->header;
    *locator = null_locator;
    locator->header = header;
    locator->position = error_position;
    locator->state_flags |= ilsf_erroneous | ilsf_undefined_or_instance;
    return declare_symbol_from_locator(sk_undefined, locator, 0, TRUE);
}

a_symbol* make_injected_class_name_symbol(a_symbol* class_symbol) {
    // An unnamed or refused class has no name to inject, so callers must expect null. The class
    // scope must be the current one, since the symbol is entered at curr_scope_depth.
    if (symbol_has_no_name(class_symbol) || (class_symbol->flags & sf_not_entered))
        return nullptr;
    a_symbol* symbol = alloc_symbol(sk_type, class_symbol->header, class_symbol->position);
    a_type* class_type = class_symbol->variant.class_struct_union.type;
    symbol->variant.type.ptr = class_type;
    // Must be set before the symbol is entered. add_symbol_to_scope_list would otherwise take it
    // for an ordinary member named like its class and report 280.
    symbol->variant.type.is_injected_class_name = 1;
    symbol->parent.class_type = class_type;
    symbol->flags |= sf_parent_is_class;
    enter_symbol_in_scope(symbol, curr_scope_depth, nullptr);
    return symbol;
}

void check_misra_typedef_reuse(a_symbol* symbol) {
    if (symbol->header == nullptr || !misra_rule_enabled(17))
        return;
    // Each header remembers the last typedef entered under its name, in whatever scope, so reuse
    // in an unrelated scope is reported too. The symbol itself is excluded, as it may be that
    // typedef.
    a_symbol* typedef_symbol = symbol->header->last_typedef;
    if (typedef_symbol != nullptr && typedef_symbol != symbol)
        diag_at_sym(es_discretionary_error, msg_misra_typedef_reuse, &symbol->position,
                    typedef_symbol);
}

a_symbol* declare_typedef_symbol(a_type* type, identifier_locator* locator, int depth,
                                 a_boolean reported) {
    symbol_header* header = locator->header;
    // A type name declared inside a function prototype disappears with the prototype, hence
    // warning 231. Erroneous names and types have been reported already and stay quiet.
    if (depth >= 0 && depth <= curr_scope_depth && scope_stack[depth].kind == ssk_func_prototype &&
        !(locator->state_flags & ilsf_erroneous) && type != nullptr &&
        f_skip_typerefs(type)->kind != tk_error)
        diag_at(es_warning, 231, &locator->position);
    // The check is made here, before last_typedef is overwritten below. In "typedef struct S S;"
    // the active symbol is the struct of that same type, so other becomes null and nothing is
    // reported. With no active symbol, the other_symbols list or the last typedef stands in for
    // it.
    if (misra_rule_enabled(17) && header != nullptr) {
        a_symbol* other = header->active;
        if (other != nullptr && (other->kind == sk_class_or_struct || other->kind == sk_union) &&
            other->variant.class_struct_union.type == type)
            other = nullptr;
        else if (other == nullptr)
            other = header->other_symbols != nullptr ? header->other_symbols : header->last_typedef;
        if (other != nullptr && header->last_typedef != nullptr)
            diag_at_sym(es_discretionary_error, msg_misra_typedef_reuse, &locator->position,
                        header->last_typedef);
    }
    a_symbol* symbol = alloc_symbol_from_locator(sk_type, locator);
    // Must be set before linking, because coexistence compares this type to recognise a typedef of
    // its own tag or two identical types.
    symbol->variant.type.ptr = type;
    locator->name_flags &= uint8_t(~0x01);
    locator->symbol = symbol;
    a_boolean local_reported = FALSE;
    add_symbol_to_scope_list(depth, symbol, &local_reported);
    a_boolean quiet = reported || local_reported;
    link_symbol_into_symbol_table(symbol, depth, quiet);
    if (!quiet && !(symbol->flags & sf_not_entered))
        check_misra_hidden_identifier(symbol);
    // A refused typedef is not remembered, so later uses of the name are not reported against it.
    if (header != nullptr && !(symbol->flags & sf_not_entered))
        header->last_typedef = symbol;
    return symbol;
}

// ---------------------------------------------------------------------------
// Template-related symbols

a_symbol* make_template_class_symbol(a_symbol* class_template) {
    template_symbol_supplement* info = class_template->variant.template_info;
    a_symbol_kind kind;
    // Class and struct share one symbol kind and unions have their own. A template without its
    // supplement gives 0 here and ends in the internal error.
    switch (info != nullptr ? info->class_key : 0) {
    case tk_class:
    case tk_struct:
        kind = sk_class_or_struct;
        break;
    case tk_union:
        kind = sk_union;
        break;
    default:
        internal_error("make_template_class_symbol: bad type kind");
    }
    // The symbol has the template's name, position, scope number and parent, but is put on no
    // scope or header list. The link back to the template is stored in extra_info.
    a_symbol* symbol = alloc_symbol(kind, class_template->header, class_template->position);
    symbol->scope_number = class_template->scope_number;
    symbol->parent = class_template->parent;
    if (class_template->flags & sf_parent_is_class)
        vyr_make_class_member(symbol, nullptr, class_template->parent.class_type);
    symbol->variant.class_struct_union.extra_info->class_template = class_template;
    return symbol;
}

a_symbol* make_member_function_template_symbol(a_symbol* member_function) {
    template_symbol_supplement* record = member_function->variant.routine.template_info;
    // The template is made once per member function and remembered in its record, so later calls
    // return the same symbol.
    if (record != nullptr && record->prototype != nullptr)
        return record->prototype;
    // This is valid only for members of a template's prototype class. A member of a real class has
    // no template to stand for and is an internal error.
    if (!(member_function->flags & sf_parent_is_class) ||
        !class_is_template_prototype(member_function->parent.class_type))
        internal_error("make_member_function_template_symbol: real class member");
    a_symbol* templ =
        alloc_symbol(sk_function_template, member_function->header, member_function->position);
    vyr_make_class_member(templ, nullptr, member_function->parent.class_type);
    templ->scope_number = member_function->scope_number;
    templ->variant.template_info->prototype_routine = member_function->variant.routine.ptr;
    if (record == nullptr) {
        record = alloc_routine_template_info();
        member_function->variant.routine.template_info = record;
    }
    // The two symbols now refer to each other: the function's record leads to the template, and
    // the template's supplement leads back to the function.
    record->prototype = templ;
    templ->variant.template_info->prototype = member_function;
    return templ;
}

a_symbol* make_routine_symbol_for_template(a_symbol* template_symbol, a_routine* routine,
                                           a_template_arg* template_args) {
    // The template's own parent decides the kind: an instance of a member template is a member
    // function, otherwise a plain routine. A fresh symbol with its own record is made at each call
    // and entered on no list.
    a_boolean member = (template_symbol->flags & sf_parent_is_class) != 0;
    a_symbol* symbol = alloc_symbol(member ? sk_member_function : sk_routine,
                                    template_symbol->header, template_symbol->position);
    symbol->parent = template_symbol->parent;
    if (member)
        vyr_make_class_member(symbol, nullptr, template_symbol->parent.class_type);
    symbol->scope_number = template_symbol->scope_number;
    symbol->variant.routine.ptr = routine;
    template_symbol_supplement* record = alloc_routine_template_info();
    record->prototype = template_symbol;
    symbol->variant.routine.template_info = record;
    // The routine may be null, in which case just the symbol is made and the template arguments
    // are not stored.
    if (routine != nullptr) {
        routine->template_args = template_args;
        mark_routine_as_template_instance(routine);
    }
    return symbol;
}

a_symbol* make_member_symbol_for_instance(a_symbol* symbol, a_source_position position,
                                          a_type* type) {
    symbol_header* header = symbol->header;
    // A conversion function is named after its target type, so the instance needs a new header:
    // "operator T" with T = int must be found as "operator int". Other members keep the name of
    // the original symbol.
    if (special_function_kind_of_symbol(symbol) == sfk_conversion && type != nullptr) {
        identifier_locator locator = null_locator;
        make_locator_for_type_name(type, &locator, position);
        header = locator.header;
    }
    a_boolean member = (symbol->flags & sf_parent_is_class) != 0;
    a_symbol* result = alloc_symbol(member ? sk_member_function : sk_routine, header, position);
    result->parent = symbol->parent;
    result->flags |= symbol->flags & sf_parent_is_class;
    return result;
}

a_symbol* find_member_symbol_in_class(a_symbol* symbol, a_type* class_type) {
    // Finds or makes the projection of symbol among the class's member projections, which hold one
    // entry per name. An existing projection is returned itself, even from inside a set, but when
    // a new one joins others of its name the whole set is returned. Callers must accept both.
    a_symbol* class_symbol = class_type->source_corresp.symbol;
    if (class_symbol == nullptr ||
        (class_symbol->kind != sk_class_or_struct && class_symbol->kind != sk_union))
        internal_error("find_member_symbol_in_class: class without symbol");
    a_class_symbol_supplement* supplement = class_symbol->variant.class_struct_union.extra_info;
    // The address of the link is kept, and not just the entry, so that a set can later take the
    // entry's place.
    a_symbol** link = &supplement->member_projections;
    for (; *link != nullptr; link = &(*link)->next_in_scope) {
        if ((*link)->header == symbol->header)
            break;
    }
    a_symbol* found = *link;
    if (found != nullptr) {
        if (found->kind == sk_overloaded_function) {
            for (a_symbol* m = found->variant.overloaded_function.first; m != nullptr;
                 m = m->next) {
                if (fundamental_symbol(m) == symbol)
                    return m;
            }
        } else if (fundamental_symbol(found) == symbol) {
            return found;
        }
    }
    // The projection gets the number of the innermost namespace level, or -1 when there is none,
    // and not that of the class. It is kept in the class supplement and on no header list.
    a_symbol* projection =
        make_namespace_projection_symbol(symbol, symbol->position, namespace_scope_depth);
    if (found == nullptr) {
        projection->next_in_scope = supplement->member_projections;
        supplement->member_projections = projection;
        return projection;
    }
    if (found->kind == sk_overloaded_function) {
        projection->next = found->variant.overloaded_function.first;
        found->variant.overloaded_function.first = projection;
        projection->member_flags |= smf_overload_set_member;
        return found;
    }
    // A second function of one name turns the single projection into a set at the same place in
    // the list. A projection of f1 followed by f2 gives the set f2, f1, chained by next, and
    // next_in_scope then belongs to the set alone.
    a_symbol* set = alloc_symbol(sk_overloaded_function, found->header, found->position);
    set->scope_number = found->scope_number;
    set->next_in_scope = found->next_in_scope;
    *link = set;
    found->next_in_scope = nullptr;
    found->next = nullptr;
    found->member_flags |= smf_overload_set_member;
    projection->member_flags |= smf_overload_set_member;
    projection->next = found;
    set->variant.overloaded_function.first = projection;
    return set;
}

// ---------------------------------------------------------------------------
// Parameters

decl_param_entry* check_parameter_name_declarations(identifier_locator* locator, a_type* type,
                                                    a_source_position position, uint8_t flags,
                                                    an_attribute* attributes,
                                                    decl_param_entry** list, void*,
                                                    decl_param_entry** tail) {
    a_boolean duplicate = FALSE;
    if (locator->header != nullptr && !(locator->state_flags & ilsf_erroneous)) {
        // In "int f(int a, int a)" the second a is found on the list and gives error 100. Marking
        // the locator erroneous keeps later code from entering the name.
        for (decl_param_entry* p = *list; p != nullptr; p = p->next) {
            if (p->symbol != nullptr && p->symbol->header == locator->header) {
                diag_at(es_error, 100, &curr_token_pos);
                locator->state_flags |= ilsf_erroneous;
                duplicate = TRUE;
                break;
            }
        }
    }
    // A record is made for unnamed and duplicate parameters too, so the list has one entry for
    // each parameter written. Those just lack a symbol.
    decl_param_entry* record = alloc_param_record();
    if (type != nullptr) {
        record->type = type;
        record->position = position;
        record->byte_1 = flags;
    }
    if (!duplicate && locator->header != nullptr) {
        a_symbol* symbol;
        // With a type the parameter is entered in the current scope at once. Without one the
        // symbol is merely made and tied to the record, and no scope list or redeclaration check
        // is involved.
        if (type != nullptr) {
            symbol = declare_symbol_from_locator(sk_parameter, locator, curr_scope_depth, FALSE);
        } else {
            symbol = alloc_symbol_from_locator(sk_parameter, locator);
            locator->symbol = symbol;
        }
        symbol->variant.parameter = record;
        record->symbol = symbol;
        symbol->sequence_number = next_symbol_sequence_number();
    }
    record->attributes = attributes;
    // The tail saves walking the list for each parameter. While *tail is null the end is searched
    // from *list, which also covers the first entry, so callers must start with a null tail and
    // pass the same one along with its list.
    if (tail != nullptr && *tail != nullptr)
        (*tail)->next = record;
    else {
        decl_param_entry** link = list;
        while (*link != nullptr)
            link = &(*link)->next;
        *link = record;
    }
    if (tail != nullptr)
        *tail = record;
    return record;
}
