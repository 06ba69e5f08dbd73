// Pragmas: the kinds and their descriptions, the #pragma line and the
// _Pragma operator, the capture of pending pragmas with the token stream,
// their binding to declarations and statements, their IL entries, and the
// directive-time pragmas of the front end (once, include_alias and the like).
// The maker's own pragmas follow at the end.

#include "parser/qor/pragma.h"

#include "parser/PaFrontEndHooks.h"
#include "parser/PaMessageBridge.h"
#include "parser/qor/class_decl.h"
#include "parser/qor/decl_spec.h"
#include "parser/qor/decls.h"
#include "parser/qor/error.h"
#include "parser/qor/expr.h"
#include "parser/qor/fe_init.h"
#include "parser/qor/il.h"
#include "parser/qor/il_alloc.h"
#include "parser/qor/layout.h"
#include "parser/qor/macro.h"
#include "parser/qor/mem_manage.h"
#include "parser/qor/preproc.h"
#include "parser/qor/templates.h"
#include "parser/qor/types.h"

#include <cstring>
#include <string>

a_pragma_kind_description* pragma_kind_table[number_of_pragma_kinds];
a_pragma_kind_description* pragma_name_list = nullptr;

namespace {

// Released records waiting for reuse, linked through next. The records come from region 0 and are
// recycled here rather than given back.
a_pending_pragma* free_pending_pragmas = nullptr;

constexpr int msg_expected_file_name = 13;             // Pz013
constexpr int msg_expected_rparen_pragma = 18;         // Pz018
constexpr int msg_expected_lparen_pragma = 125;        // Pz125
constexpr int msg_expected_string_literal = 1038;      // Pz1038
constexpr int msg_unrecognized_pragma = 161;           // Pz161
constexpr int msg_expected_comma_pragma = 253;         // Pz253
constexpr int msg_must_precede_declaration = 606;      // Pz606
constexpr int msg_must_precede_statement = 607;        // Pz607
constexpr int msg_must_precede_either = 608;           // Pz608
constexpr int msg_pragma_not_allowed_here = 609;       // Pz609
constexpr int msg_va_args_misplaced_pragma = 969;      // Pz969
constexpr int msg_pragma_not_in_operator = 1212;       // Pz1212
// The Pa messages sit at 1343 plus their tag number: Pa071 is 1343 + 71 = 1414, and Pa006 further
// down is 1343 + 6 = 1349.
constexpr int msg_system_include_mismatch = 1343 + 71; // Pa071

void register_vendor_pragma_kinds();

a_boolean preprocessor_extensions() {
    return pp_extensions_enabled;
}

// The current scope-stack level (null before the file scope exists).
a_scope_stack_entry* curr_level() {
    return curr_scope_depth >= 0 ? &scope_stack[curr_scope_depth] : nullptr;
}

void append_to_pragma_list(a_pending_pragma** list, a_pending_pragma* pragma) {
    pragma->next = nullptr;
    while (*list)
        list = &(*list)->next;
    *list = pragma;
}

// The diagnostic of a next-construct pragma that nothing follows.
void report_misplaced(a_pending_pragma* p) {
    a_pragma_kind_description* d = p->description;
    // Severity 1 marks a kind whose misuse is passed over in silence; the same test guards the
    // messages in process_bound and reject_pragma_list.
    if (d->severity == 1)
        return;
    // The message follows from what the kind can bind to: declarations and statements give 608,
    // declarations alone 606, statements alone 607.
    int number = msg_must_precede_either;
    if (!(d->flags_a & pka_statements))
        number = msg_must_precede_declaration;
    else if (!(d->flags_a & pka_declarations))
        number = msg_must_precede_statement;
    diag_at(d->severity, number, &p->name_position);
}

} // namespace

// Registers one kind and returns its description, so that the caller can fill in construct_handler
// or directive_handler, which have no parameter here and start out null. Bad arguments are
// internal errors, not user diagnostics.
a_pragma_kind_description* add_pragma_kind_description(uint8_t kind, a_pragma_binding_kind binding,
                                                       a_pending_pragma_handler handler,
                                                       a_boolean not_by_name, uint8_t flags_a,
                                                       int32_t severity) {
    if (kind >= number_of_pragma_kinds)
        internal_error("add_pragma_kind_description: bad pragma kind");
    // A kind may be registered once per initialization. register_cplusplus_pragma_kinds therefore
    // looks at the table before it registers anything.
    if (pragma_kind_table[kind])
        internal_error("add_pragma_kind_description: duplicate pragma kind");
    if (binding > pbk_directive)
        assertion_failed(__FILE__, __LINE__, "add_pragma_kind_description:", "bad binding kind");
    if (binding == pbk_next && !(flags_a & (pka_declarations | pka_statements)))
        assertion_failed(__FILE__, __LINE__,
                         "add_pragma_kind_description:", "bad next_construct binding");
    auto* d = static_cast<a_pragma_kind_description*>(
        alloc_in_region(0, sizeof(a_pragma_kind_description)));
    std::memset(d, 0, sizeof *d);
    d->kind = kind;
    d->binding = binding;
    d->handler = handler;
    d->flags_a = flags_a;
    d->flags_b = pkb_in_pragma_operator | (not_by_name ? pkb_not_by_name : 0);
    d->severity = severity;
    pragma_kind_table[kind] = d;
    if (!not_by_name) {
        d->next = pragma_name_list;
        pragma_name_list = d;
    }
    return d;
}

// For kinds that act while the directive line is being read. They get no pending record, so the
// general handler is null and the severity is 1. A null directive handler is allowed:
// dispatch_pragma then skips the line.
a_pragma_kind_description* add_immediate_pragma_kind_description(uint8_t kind,
                                                                 a_directive_pragma_handler handler,
                                                                 a_boolean in_pragma_operator) {
    a_pragma_kind_description* d =
        add_pragma_kind_description(kind, pbk_directive, nullptr, FALSE, 0, 1);
    d->directive_handler = handler;
    // Registration sets this bit by default. With it cleared, process_pragma_operator_text answers
    // the kind with message 1212 instead of dispatching it.
    if (!in_pragma_operator)
        d->flags_b &= uint8_t(~pkb_in_pragma_operator);
    return d;
}

// May be called more than once: the entry for pk_instantiate shows whether the kinds are already
// there, and a second registration would be an internal error. For a language other than C++
// nothing is added.
void register_cplusplus_pragma_kinds() {
    if (language_dialect != ld_cplusplus || pragma_kind_table[pk_instantiate] != nullptr)
        return;
    const uint8_t decl = pka_declarations, text = pka_text, mx = pka_macro_expansion,
                  kw = pka_keywords, mk = pka_mark;
    for (uint8_t kind : {pk_instantiate, pk_do_not_instantiate, pk_can_instantiate})
        add_pragma_kind_description(kind, pbk_immediate, instantiation_pragma_callback, FALSE,
                                    mx | kw, 5);
    // With pka_text the capture keeps the line as a string and drops its tokens, so a handler of
    // this kind has text to work from but no token list.
    add_pragma_kind_description(pk_define_type_info, pbk_next, nullptr, FALSE, decl | text | mk, 5)
        ->construct_handler = pragma_define_type_info_handler;
}

// Has to run before any other registration, since it empties the table and the name list. The free
// list is only forgotten, not released, so records from an earlier initialization are not handed
// out again.
void init_pragma_kind_descriptions() {
    for (a_pragma_kind_description*& d : pragma_kind_table)
        d = nullptr;
    pragma_name_list = nullptr;
    free_pending_pragmas = nullptr;
    const uint8_t decl = pka_declarations, stmt = pka_statements, fs = pka_file_scope,
                  text = pka_text, mx = pka_macro_expansion, kw = pka_keywords, mk = pka_mark;
    // The target handlers belong to the target code: kinds without a
    // handler are recognised and bound, and do nothing more. The C++ kinds
    // wait for the unit's language (register_cplusplus_pragma_kinds).
    add_pragma_kind_description(pk_printf_args, pbk_next, nullptr, FALSE, decl, 3)
        ->construct_handler = set_routine_format_kind;
    add_pragma_kind_description(pk_scanf_args, pbk_next, nullptr, FALSE, decl, 3)
        ->construct_handler = set_routine_format_kind;
    add_pragma_kind_description(pk_argsused, pbk_next, nullptr, TRUE, decl, 1);
    add_pragma_kind_description(pk_varargs, pbk_next, nullptr, TRUE, decl, 1);
    add_pragma_kind_description(pk_notreached, pbk_next, nullptr, TRUE, stmt, 1);
    // When the target does not allow packing, the kind is not registered here, and its table entry
    // stays null.
    if (targ_pragma_pack_allowed)
        add_pragma_kind_description(pk_pack, pbk_immediate, pragma_pack_handler, FALSE, mx, 5);
    // The last argument FALSE keeps these three out of the _Pragma operator. They are also the
    // kinds alloc_pending_pragma refuses, because their work is done on the directive line.
    add_immediate_pragma_kind_description(pk_once, pragma_once_handler, FALSE);
    add_immediate_pragma_kind_description(pk_hdrstop, skip_pragma_line, FALSE);
    add_immediate_pragma_kind_description(pk_no_pch, skip_pragma_line, FALSE);
    add_pragma_kind_description(pk_function, pbk_immediate, nullptr, FALSE, fs | mx | kw | mk, 3);
    add_pragma_kind_description(pk_type_attribute, pbk_next, nullptr, FALSE, decl | mx | kw | mk,
                                3);
    add_pragma_kind_description(pk_object_attribute, pbk_next, nullptr, FALSE, decl | mx | kw | mk,
                                3);
    add_pragma_kind_description(pk_memory, pbk_immediate, nullptr, FALSE, fs | mx | kw | mk, 3);
    // The loop needs the enumerators from pk_diag_suppress to pk_diag_default to be contiguous; a
    // kind inserted between them would be registered here as well.
    for (uint8_t kind = pk_diag_suppress; kind <= pk_diag_default; ++kind)
        add_immediate_pragma_kind_description(kind, nullptr, TRUE);
    add_pragma_kind_description(pk_optimize, pbk_next, nullptr, FALSE, decl | text | mk, 3);
    add_pragma_kind_description(pk_location, pbk_next, nullptr, FALSE, decl | mx | kw | mk, 3);
    for (uint8_t kind : {pk_dataseg, pk_constseg, pk_segment, pk_rtmodel, pk_vusk_support,
                         pk_module_name, pk_public_equ, pk_keep_definition, pk_building_runtime})
        add_pragma_kind_description(kind, pbk_immediate, nullptr, FALSE, fs | mx | kw | mk, 3);
    for (uint8_t kind : {pk_vector, pk_required, pk_data_alignment, pk_basic_template_matching})
        add_pragma_kind_description(kind, pbk_next, nullptr, FALSE, decl | mx | kw | mk, 3);
    add_immediate_pragma_kind_description(pk_system_include, pragma_system_include_handler, TRUE);
    add_immediate_pragma_kind_description(pk_include_alias, pragma_include_alias_handler, TRUE);
    register_vendor_pragma_kinds();
    vyr_install_pragma_handlers();
}

// ---------------------------------------------------------------------------
// Pending pragma records

a_pending_pragma* alloc_pending_pragma(a_pragma_kind_description* description) {
    int kind = description ? description->kind : 0;
    if (kind <= 0 || kind >= number_of_pragma_kinds || kind == pk_once || kind == pk_hdrstop ||
        kind == pk_no_pch)
        assertion_failed(__FILE__, __LINE__, "alloc_pending_pragma:", "bad pragma kind");
    a_pending_pragma* p = free_pending_pragmas;
    if (p)
        free_pending_pragmas = p->next;
    else
        p = static_cast<a_pending_pragma*>(alloc_in_region(0, sizeof(a_pending_pragma)));
    // Needed for recycled records as well as new ones: a record from the free list still holds its
    // old link, text and IL entry.
    std::memset(p, 0, sizeof *p);
    p->description = description;
    init_token_cache(&p->tokens, TRUE);
    p->flags = ppf_owns_tokens;
    p->name_position = null_source_position;
    p->directive_position = null_source_position;
    return p;
}

void append_pending_pragma(a_pending_pragma* pragma) {
    append_to_pragma_list(&curr_token_pragmas, pragma);
    tokens_pending = TRUE;
}

a_pending_pragma* new_pending_pragma_of_kind(int kind, a_source_position position) {
    if (kind <= 0 || kind >= number_of_pragma_kinds || !pragma_kind_table[kind])
        assertion_failed(__FILE__, __LINE__, "alloc_pending_pragma:", "bad pragma kind");
    a_pending_pragma* p = alloc_pending_pragma(pragma_kind_table[kind]);
    p->name_position = position;
    p->directive_position = position;
    append_pending_pragma(p);
    return p;
}

void free_pending_pragma(a_pending_pragma* pragma) {
    if (pragma->flags & ppf_owns_tokens)
        free_token_cache(&pragma->tokens);
    pragma->next = free_pending_pragmas;
    free_pending_pragmas = pragma;
}

void free_pending_pragma_list(a_pending_pragma* list) {
    while (list) {
        // The successor is read first because free_pending_pragma reuses next to link the record
        // into the free list.
        a_pending_pragma* next = list->next;
        free_pending_pragma(list);
        list = next;
    }
}

// Copies the records in order but not what they point to. The originals must stay allocated while
// a copy is in use, since freeing an owner releases the tokens its copies refer to.
a_pending_pragma* copy_pending_pragma_list(a_pending_pragma* list) {
    a_pending_pragma* first = nullptr;
    a_pending_pragma** tail = &first;
    for (; list; list = list->next) {
        a_pending_pragma* p = free_pending_pragmas;
        if (p)
            free_pending_pragmas = p->next;
        else
            p = static_cast<a_pending_pragma*>(alloc_in_region(0, sizeof(a_pending_pragma)));
        *p = *list;
        // The copy shares the original's tokens.
        p->flags &= static_cast<uint8_t>(~ppf_owns_tokens);
        p->next = nullptr;
        *tail = p;
        tail = &p->next;
    }
    return first;
}

// ---------------------------------------------------------------------------
// The #pragma line

a_pragma_kind_description* find_pragma_kind(a_source_position* name_position) {
    get_token();
    *name_position = curr_token_pos;
    if (curr_token != tok_identifier || !curr_token_text)
        return nullptr;
    std::string name(curr_token_text, curr_token_length);
    // The error does not end the search; the name is still compared with the registered ones.
    if (preprocessor_extensions() && name == "__VA_ARGS__")
        error_at(msg_va_args_misplaced_pragma, &curr_token_pos);
    for (a_pragma_kind_description* d = pragma_name_list; d; d = d->next) {
        const char* kind_name = pragma_kind_name(d->kind);
        if (kind_name && name == kind_name)
            return d;
    }
    return nullptr;
}

// Reads the rest of the line into a pending record under the scanning modes the kind asks for,
// then queues it for the current token. Handlers run later and read the cached tokens, so the
// modes in force here decide what they will see.
void capture_pending_pragma(a_pragma_kind_description* description,
                            a_source_position directive_position, a_source_position name_position) {
    a_pending_pragma* p = alloc_pending_pragma(description);
    p->name_position = name_position;
    p->directive_position = directive_position;
    a_boolean saved_pragma_mode = pragma_token_mode;
    a_boolean saved_pp_token_mode = pp_token_mode;
    a_boolean saved_expansion = macro_expansion_enabled;
    a_boolean saved_keywords = pragma_keywords_enabled;
    a_boolean saved_concatenation = string_concatenation_enabled;
    pragma_token_mode = TRUE;
    pp_token_mode = FALSE;
    macro_expansion_enabled = (description->flags_a & pka_macro_expansion) != 0;
    pragma_keywords_enabled = (description->flags_a & pka_keywords) != 0;
    // String concatenation follows the keyword flag, as there is no flag of its own. A kind with
    // pka_keywords therefore gets adjacent string literals as one token.
    string_concatenation_enabled = (description->flags_a & pka_keywords) != 0;
    // The name was read without lookup; the cached copy names its spelling.
    curr_identifier_locator = null_locator;
    curr_identifier_locator.position = curr_token_pos;
    lookup_identifier_name_entry(curr_token_text, uint32_t(curr_token_length),
                                 &curr_identifier_locator);
    // The name is cached first so that the text form below can include it. A kind that keeps
    // tokens loses it again at the end.
    cache_curr_token(&p->tokens);
    for (;;) {
        get_token();
        // The newline ends the capture but is not cached; it stays the current token for the
        // directive code.
        if (curr_token == tok_newline || curr_token == tok_end_of_source)
            break;
        cache_curr_token(&p->tokens);
    }
    // Closes the cached list, so that a handler scanning it finds an end, as process_target_pragma
    // tests for when reading a list of values.
    append_end_of_source_token(&p->tokens);
    pragma_token_mode = saved_pragma_mode;
    pp_token_mode = saved_pp_token_mode;
    macro_expansion_enabled = saved_expansion;
    pragma_keywords_enabled = saved_keywords;
    string_concatenation_enabled = saved_concatenation;
    // A record carries either text or tokens. The text is built from the whole cached list, name
    // included, and has to be made before the tokens are released.
    if (description->flags_a & pka_text) {
        begin_token_text(name_position, FALSE);
        token_list_to_string(p->tokens.head);
        p->text = token_text_copy();
        free_token_cache(&p->tokens);
    } else {
        pop_first_cached_token(&p->tokens);
    }
    append_pending_pragma(p);
}

// Three outcomes: an unknown name is warned about and the line skipped; a directive-bound kind
// acts at once; any other kind is captured and waits in curr_token_pragmas for
// process_curr_token_pragmas or select_curr_construct_pragmas.
void dispatch_pragma(a_pragma_kind_description* description, a_source_position directive_position,
                     a_source_position name_position) {
    if (!description) {
        warning_at(msg_unrecognized_pragma, &name_position);
        skip_pragma_line(0);
        return;
    }
    if (description->binding == pbk_directive) {
        if (description->directive_handler)
            description->directive_handler(description->kind);
        else
            skip_pragma_line(description->kind);
        return;
    }
    capture_pending_pragma(description, directive_position, name_position);
}

void pass_pragma_directive_to_output(a_pragma_kind_description* description) {
    a_boolean saved_expansion = macro_expansion_enabled;
    if (description && (description->flags_a & pka_macro_expansion))
        macro_expansion_enabled = TRUE;
    pass_directive_to_output();
    macro_expansion_enabled = saved_expansion;
}

void do_pragma_directive(a_source_position directive_position) {
    a_source_position name_position = null_source_position;
    a_pragma_kind_description* d = find_pragma_kind(&name_position);
    if (preprocess_only) {
        // Only the directive-time pragmas take effect; the line is written
        // out as it stands.
        if (d && d->binding == pbk_directive && d->directive_handler)
            d->directive_handler(d->kind);
        if (generate_pp_output)
            pass_pragma_directive_to_output(d);
        return;
    }
    dispatch_pragma(d, directive_position, name_position);
    if (generate_pp_output)
        pass_directive_to_output();
}

// ---------------------------------------------------------------------------
// Processing and binding

void process_curr_token_pragmas() {
    a_pending_pragma* list = curr_token_pragmas;
    curr_token_pragmas = nullptr;
    while (list) {
        a_pending_pragma* p = list;
        list = list->next;
        p->next = nullptr;
        a_pragma_kind_description* d = p->description;
        switch (d->binding) {
        case pbk_next:
            report_misplaced(p);
            break;
        case pbk_immediate:
            // The IL entry is made before the handler runs, so the handler can reach it through
            // the record's il_entry.
            if (d->flags_a & pka_il_entry)
                add_pragma_to_il(p, iek_none, nullptr, (d->flags_a & pka_file_scope) != 0);
            if (d->handler)
                d->handler(p);
            break;
        case pbk_scope: {
            a_scope_stack_entry* level = (d->flags_a & pka_file_scope) && curr_scope_depth >= 0
                                             ? &scope_stack[0]
                                             : curr_level();
            if (!level)
                internal_error("process_curr_token_pragmas: no scope");
            append_to_pragma_list(&level->pending_pragmas, p);
            continue;
        }
        // Directive-bound kinds end up here if one was ever queued; dispatch_pragma does not
        // capture them.
        default:
            internal_error("process_curr_token_pragmas: bad binding kind");
        }
        free_pending_pragma(p);
    }
}

a_boolean select_curr_construct_pragmas(a_boolean append) {
    a_scope_stack_entry* level = curr_level();
    if (!level)
        internal_error("select_curr_construct_pragmas: no scope");
    // Without append, an earlier construct should have consumed its list. Leftovers are tolerated
    // only after errors, when parsing may have abandoned that construct; they are then freed
    // without a message.
    if (level->construct_pragmas && !append) {
        if (front_end_error_count == 0)
            assertion_failed(__FILE__, __LINE__,
                             "select_curr_construct_pragmas:", "previous list not NULL");
        free_pending_pragma_list(level->construct_pragmas);
        level->construct_pragmas = nullptr;
    }
    // Splits the list in two, keeping source order in both halves. The remainder must go back to
    // curr_token_pragmas, because that is where process_curr_token_pragmas looks for its work.
    a_pending_pragma* rest = nullptr;
    a_pending_pragma* list = curr_token_pragmas;
    curr_token_pragmas = nullptr;
    while (list) {
        a_pending_pragma* p = list;
        list = list->next;
        if (p->description->binding == pbk_next)
            append_to_pragma_list(&level->construct_pragmas, p);
        else
            append_to_pragma_list(&rest, p);
    }
    curr_token_pragmas = rest;
    process_curr_token_pragmas();
    tokens_pending = pending_token_list || reusable_cache_stack || curr_token_pragmas;
    return level->construct_pragmas != nullptr;
}

namespace {

void process_bound(a_symbol* entity, a_statement* statement, a_boolean quiet) {
    // Exactly one of the two must be given: with both null the comparison is true == true, with
    // both set false == false, and either case is an internal error.
    if ((entity == nullptr) == (statement == nullptr))
        internal_error("process_pragmas_bound...: invalid arguments");
    a_scope_stack_entry* level = curr_level();
    if (!level)
        return;
    // Handlers scan tokens and report from other places, so the diagnostic position is saved for
    // the caller.
    a_source_position saved_diag_pos = curr_diag_pos;
    a_pending_pragma* list = level->construct_pragmas;
    level->construct_pragmas = nullptr;
    while (list) {
        a_pending_pragma* p = list;
        list = list->next;
        p->next = nullptr;
        a_pragma_kind_description* d = p->description;
        a_boolean applies = (entity && (d->flags_a & pka_declarations)) ||
                            (statement && (d->flags_a & pka_statements));
        if (applies) {
            if (d->flags_a & pka_il_entry)
                create_il_entry_for_pragma(p, entity, statement);
            // A kind that applies but has neither a construct handler nor an IL entry has no
            // effect, and gets message 609 at its own severity. This is the one message that quiet
            // suppresses; the misplacement messages below still appear.
            if (d->construct_handler)
                d->construct_handler(p, entity, statement);
            else if (!(d->flags_a & pka_il_entry) && d->severity != 1 && !quiet)
                diag_at(d->severity, msg_pragma_not_allowed_here, &p->name_position);
        } else if (d->severity != 1) {
            diag_at(d->severity,
                    (d->flags_a & pka_declarations) ? msg_must_precede_declaration
                                                    : msg_must_precede_statement,
                    &p->name_position);
        }
        free_pending_pragma(p);
    }
    curr_diag_pos = saved_diag_pos;
}

} // namespace

void process_bound_pragmas(a_symbol* entity, a_statement* statement) {
    process_bound(entity, statement, FALSE);
}

void process_bound_pragmas_quietly(a_symbol* entity, a_statement* statement) {
    process_bound(entity, statement, TRUE);
}

a_pending_pragma* take_pending_pragmas_of_kind(int kind, a_symbol* entity, a_statement* statement,
                                               a_boolean current_level_only) {
    a_pragma_kind_description* d =
        kind > 0 && kind < number_of_pragma_kinds ? pragma_kind_table[kind] : nullptr;
    if (!d || curr_scope_depth < 0)
        return nullptr;
    a_pending_pragma* taken = nullptr;
    auto take_from = [&](a_pending_pragma** list) {
        while (*list) {
            a_pending_pragma* p = *list;
            // The cursor moves on only when a record stays in the list. After an unlink it already
            // points at the successor, and advancing again would skip one.
            if (p->description->kind != kind) {
                list = &p->next;
                continue;
            }
            *list = p->next;
            if (d->flags_a & pka_il_entry) {
                if (d->binding == pbk_next)
                    create_il_entry_for_pragma(p, entity, statement);
                else
                    add_pragma_to_il(p, iek_none, nullptr, (d->flags_a & pka_file_scope) != 0);
            }
            append_to_pragma_list(&taken, p);
        }
    };
    if (d->binding == pbk_next) {
        take_from(&scope_stack[curr_scope_depth].construct_pragmas);
        return taken;
    }
    // Collects from the current level outwards, innermost scope first. From depth 5 the next level
    // is 4, but if level 5 is a template instantiation it is 0: the levels between belong to the
    // place of use, not to the template.
    for (int depth = curr_scope_depth;;) {
        take_from(&scope_stack[depth].pending_pragmas);
        if (current_level_only || depth == 0)
            break;
        // From an instantiation level straight to the file scope.
        depth = scope_stack[depth].kind == ssk_template_instantiation ? 0 : depth - 1;
    }
    return taken;
}

void discard_unbound_pragmas() {
    a_scope_stack_entry* level = curr_level();
    if (!level)
        return;
    a_pending_pragma* list = level->construct_pragmas;
    level->construct_pragmas = nullptr;
    reject_pragma_list(list);
}

void free_curr_construct_pragmas() {
    a_scope_stack_entry* level = curr_level();
    if (!level)
        return;
    free_pending_pragma_list(level->construct_pragmas);
    level->construct_pragmas = nullptr;
}

// Hands the list over to the caller, who must free it or pass it on. The level's own list is
// emptied, so a later select_curr_construct_pragmas does not find leftovers.
a_pending_pragma* curr_construct_pragmas() {
    a_scope_stack_entry* level = curr_level();
    if (!level)
        return nullptr;
    a_pending_pragma* list = level->construct_pragmas;
    level->construct_pragmas = nullptr;
    return list;
}

// Installs copies, so the caller keeps its list and can reactivate it again. The given records
// must outlive the construct, as the copies use their tokens.
void reactivate_curr_construct_pragmas(a_pending_pragma* list) {
    a_scope_stack_entry* level = curr_level();
    if (!level)
        return;
    // An existing list would be lost by the assignment below, hence the assertion.
    if (level->construct_pragmas)
        assertion_failed(__FILE__, __LINE__,
                         "reactivate_curr_construct_pragmas:", "pragma list not already empty");
    level->construct_pragmas = copy_pending_pragma_list(list);
}

void reject_pragma_list(a_pending_pragma* list) {
    while (list) {
        a_pending_pragma* p = list;
        list = list->next;
        if (p->description->severity != 1)
            diag_at(p->description->severity, msg_pragma_not_allowed_here, &p->name_position);
        free_pending_pragma(p);
    }
}

a_pragma* create_il_entry_for_pragma(a_pending_pragma* pragma, a_symbol* entity,
                                     a_statement* statement) {
    a_pragma_kind_description* d = pragma->description;
    if (d->binding == pbk_next && (entity == nullptr) == (statement == nullptr))
        assertion_failed(__FILE__, __LINE__,
                         "create_il_entry_for_pragma:", "invalid next_construct call");
    if (entity) {
        an_il_entry_kind kind = iek_none;
        void* entry = assoc_il_entry_and_kind(entity, &kind);
        return add_pragma_to_il(pragma, kind, entry, FALSE);
    }
    if (statement)
        return add_pragma_to_il(pragma, iek_statement, statement, FALSE);
    return add_pragma_to_il(pragma, iek_none, nullptr, (d->flags_a & pka_file_scope) != 0);
}

// Creates the IL entry, chooses the scope whose list it joins, marks the entity, and links the
// entry back to the pending record.
a_pragma* add_pragma_to_il(a_pending_pragma* pragma, an_il_entry_kind entity_kind, void* entity,
                           a_boolean file_scope) {
    // While the current level has this bit set no entry is made: the result is null and the
    // record's il_entry is left untouched.
    if (curr_scope_depth >= 0 && (scope_stack[curr_scope_depth].flags2 & 0x01))
        return nullptr;
    int depth = 0;
    if (!file_scope) {
        for (depth = curr_scope_depth; depth > 0; --depth) {
            uint8_t kind = scope_stack[depth].kind;
            if (kind == ssk_lookup_reset || kind > ssk_function)
                internal_error("add_pragma_to_il: bad scope kind");
            if (kind == ssk_file || kind == ssk_block || kind == ssk_namespace ||
                kind == ssk_namespace_extension || kind == ssk_function ||
                (kind == ssk_class && language_dialect == ld_cplusplus))
                break;
        }
        if (depth < 0)
            depth = 0;
    }
    // Statements are left out because the code below needs the source correspondence header, and
    // marks the entity in it. Any other entity without such a header is an internal error.
    if (entity != nullptr && entity_kind != iek_statement) {
        auto* header =
            static_cast<a_source_corresp*>(il_entry_if_has_source_corresp(entity, entity_kind));
        if (header == nullptr)
            assertion_failed(__FILE__, __LINE__,
                             "add_pragma_to_il:", "invalid entity kind (no source corresp)");
        header->flags1 |= scf1_has_pragmas;
        if (in_file_scope_region(entity))
            depth = 0;
        // Variables and types carry a flag of their own besides the one in the common header.
        if (entity_kind == iek_variable)
            static_cast<a_variable*>(entity)->flags3 |= vf3_has_pragma;
        else if (entity_kind == iek_type)
            static_cast<a_type*>(entity)->flags2 |= tf2_has_pragma;
    }
    a_pragma* entry = alloc_pragma(pragma->description->kind, entity);
    entry->position = pragma->directive_position;
    entry->text = pragma->text;
    if (pragma->description->flags_a & pka_mark)
        entry->byte_1 |= 0x01;
    if (entity != nullptr) {
        entry->entity_kind = entity_kind;
        entry->entity = entity;
    }
    add_to_pragmas_list(entry, curr_scope_depth < 0 ? 0 : depth, entity);
    pragma->il_entry = entry;
    return entry;
}

// ---------------------------------------------------------------------------
// Directive-time pragmas of the front end

void skip_pragma_line(int) {
    // Stops on the newline without consuming it, so calling it again at the end of a line does
    // nothing. The unused parameter gives it the signature of a directive handler, and it is
    // registered as one.
    while (curr_token != tok_newline && curr_token != tok_end_of_source)
        get_token();
}

void pragma_once_handler(int) {
    a_source_file_stack_entry* e = curr_source_file_entry();
    // Acts only while guard detection is active for this file. The fact is noted both in the guard
    // state and, if there is one, in the record of the included file.
    if (e && (e->flags & sfs_guard_detection)) {
        set_include_guard_state(igs_once);
        if (e->included_record)
            e->included_record->flags |= iff_once;
    }
    get_token();
}

void pragma_system_include_handler(int) {
    a_source_file_stack_entry* e = curr_source_file_entry();
    if (e && e->curr_record)
        e->curr_record->flags |= sff_system_header;
    get_token();
}

// Operands are a parenthesized pair of header names. Errors up to and including the delimiter
// check skip the line and register nothing.
void pragma_include_alias_handler(int) {
    get_token();
    if (curr_token != tok_lparen) {
        error_at(msg_expected_lparen_pragma, &curr_token_pos);
        skip_pragma_line(0);
        return;
    }
    std::string first;
    std::string second;
    a_source_position position = null_source_position;
    if (!scan_include_header_name(&first, &position)) {
        error_at(msg_expected_file_name, &curr_token_pos);
        skip_pragma_line(0);
        return;
    }
    get_token();
    if (curr_token != tok_comma) {
        error_at(msg_expected_comma_pragma, &curr_token_pos);
        skip_pragma_line(0);
        return;
    }
    if (!scan_include_header_name(&second, &position)) {
        error_at(msg_expected_file_name, &curr_token_pos);
        skip_pragma_line(0);
        return;
    }
    // Both names must use the same delimiters: <a.h> with <b.h> is accepted, <a.h> with "b.h"
    // gives message 1414.
    if ((first[0] == '<') != (second[0] == '<')) {
        error_at(msg_system_include_mismatch, &position);
        skip_pragma_line(0);
        return;
    }
    // The scanned names include their delimiters, which are cut off here: <a.h> has size 5, and
    // substr(1, 3) leaves a.h. The first argument records which delimiter it was.
    register_include_alias(first[0] == '<', first.substr(1, first.size() - 2).c_str(),
                           second.substr(1, second.size() - 2).c_str());
    get_token();
    // The alias is already registered at this point, so a missing parenthesis is reported but does
    // not undo it.
    if (curr_token != tok_rparen) {
        error_at(msg_expected_rparen_pragma, &curr_token_pos);
        skip_pragma_line(0);
        return;
    }
    get_token();
}

a_boolean curr_identifier_is(const char* text) {
    return pragma_identifier_is(text);
}

// ---------------------------------------------------------------------------
// The _Pragma operator

namespace {
// The position of the _Pragma operator being processed.
a_source_position pragma_operator_position = {0, 0};
} // namespace

void process_pragma_operator_text(const std::string& text) {
    // The text is scanned as the rest of a #pragma line, in a stop
    // modification of its own.
    std::string body = text;
    // The length is given explicitly because the literal begins with a null character; built from
    // the bare pointer the string would be empty. The same holds for the prefix written in
    // scan_pragma_operator.
    body += std::string("\0\2", 2);
    // Two bytes more than the body, for the null and the escape character stored behind it.
    char* copy = static_cast<char*>(alloc_in_region(0, body.size() + 2));
    std::memcpy(copy, body.data(), body.size());
    copy[body.size()] = '\0';
    copy[body.size() + 1] = lexical_escape_end_of_modif;
    char* resume = curr_char_loc;
    a_source_position position = pragma_operator_position;
    a_source_line_modif* stop = add_source_line_modif(resume, 0, copy, copy + body.size());
    stop->flags |= slmf_stop;
    stop->cached_position = position;
    // Taken before any scanning, so that the removal at the end covers this modification and those
    // the scan adds after it.
    uint32_t first_serial = stop->serial_number;
    a_boolean saved_directive = in_directive_line;
    a_boolean saved_pp_token_mode = pp_token_mode;
    a_boolean saved_expansion = macro_expansion_enabled;
    a_boolean saved_concatenation = string_concatenation_enabled;
    // An operator in the operands of #line: the pragma's numbers are not the
    // directive's digit sequences.
    a_boolean saved_digit_sequence = digit_sequence_mode;
    in_directive_line = TRUE;
    pp_token_mode = TRUE;
    macro_expansion_enabled = FALSE;
    string_concatenation_enabled = FALSE;
    digit_sequence_mode = FALSE;
    // The newline stop belongs to a stack level of its own, so the stop tokens of the surrounding
    // parse play no part; the two calls after the scan undo this in reverse order.
    push_stop_token_stack();
    add_stop_token(tok_newline);
    // From here the scanner reads the copy. The old location is put back last, once the
    // modifications are gone.
    curr_char_loc = copy;
    a_source_position name_position = null_source_position;
    a_pragma_kind_description* d = find_pragma_kind(&name_position);
    // Checked even when only preprocessing, so the error does not depend on the mode. Dispatching
    // does: in that mode the operator is merely written out by the caller.
    if (d && !(d->flags_b & pkb_in_pragma_operator)) {
        error_at(msg_pragma_not_in_operator, &name_position);
    } else if (!preprocess_only) {
        dispatch_pragma(d, position, name_position);
        if (d && d->binding != pbk_directive) {
            for (a_pending_pragma* p = curr_token_pragmas; p; p = p->next) {
                if (!p->next)
                    p->flags |= ppf_operator_form;
            }
        }
    }
    // Uses up what is left of the text after an error, or after a handler that stopped early, so
    // that none of it leaks into the surrounding source.
    while (curr_token != tok_newline && curr_token != tok_end_of_source)
        get_token();
    remove_stop_token(tok_newline);
    pop_stop_token_stack();
    in_directive_line = saved_directive;
    pp_token_mode = saved_pp_token_mode;
    macro_expansion_enabled = saved_expansion;
    string_concatenation_enabled = saved_concatenation;
    digit_sequence_mode = saved_digit_sequence;
    // The modifications of the scan go, newest first.
    remove_source_line_modifs_since(first_serial);
    curr_char_loc = resume;
}

a_boolean scan_pragma_operator(std::string* output_text) {
    pragma_operator_position = curr_token_pos;
    a_boolean saved_expansion = macro_expansion_enabled;
    a_boolean saved_concatenation = string_concatenation_enabled;
    // The operand must be written literally, so macros are not expanded. With concatenation off, a
    // second literal is not joined to the first, and message 18 reports it where the closing
    // parenthesis should be.
    macro_expansion_enabled = FALSE;
    string_concatenation_enabled = FALSE;
    a_boolean saved_pp_token_mode = pp_token_mode;
    pp_token_mode = TRUE;
    get_token();
    a_boolean valid = FALSE;
    std::string text;
    a_boolean saw_lparen = curr_token == tok_lparen;
    // What is missing, for the message.
    int expected = msg_expected_lparen_pragma;
    if (saw_lparen) {
        get_token();
        expected = msg_expected_string_literal;
        // The spelling must begin with a quote, so a prefixed literal such as L"once" is turned
        // down with message 1038.
        if (curr_token == tok_string_literal && curr_token_text && *curr_token_text == '"') {
            const char* p = curr_token_text + 1;
            // Points at the closing quote, which is not part of the text.
            const char* end = curr_token_text + curr_token_length - 1;
            // Undoes the escapes of quotes and backslashes only: "message(\"hi\")" becomes
            // message("hi"), while \n stays as two characters.
            for (; p < end; ++p) {
                if (*p == '\\' && p + 1 < end && (p[1] == '"' || p[1] == '\\'))
                    ++p;
                text += *p;
            }
            get_token();
            valid = curr_token == tok_rparen;
            expected = msg_expected_rparen_pragma;
        }
    }
    // The caller's modes return before the text is processed, since process_pragma_operator_text
    // saves whatever is in force and returns to that.
    pp_token_mode = saved_pp_token_mode;
    macro_expansion_enabled = saved_expansion;
    string_concatenation_enabled = saved_concatenation;
    if (!valid) {
        error_at(expected, &curr_token_pos);
        // The rest of a parenthesized operand goes with it.
        a_boolean saved = pp_token_mode;
        pp_token_mode = TRUE;
        macro_expansion_enabled = FALSE;
        // Skips to the closing parenthesis, but only if an opening one was seen; otherwise the
        // current token is not part of an operand and must stay. The end of the line also stops
        // the skip.
        while (saw_lparen && curr_token != tok_rparen && curr_token != tok_newline &&
               curr_token != tok_end_of_source)
            get_token();
        pp_token_mode = saved;
        macro_expansion_enabled = saved_expansion;
        return FALSE;
    }
    process_pragma_operator_text(text);
    std::string written("\0\5", 2);
    written += "_Pragma(\"";
    // Escapes quotes and backslashes again, the reverse of the loop above: message("hi") is
    // written as _Pragma("message(\"hi\")").
    for (char c : text) {
        if (c == '"' || c == '\\')
            written += '\\';
        written += c;
    }
    written += "\")";
    *output_text = written;
    return TRUE;
}

// ---------------------------------------------------------------------------
// The maker's pragmas

a_language_save_state language_save_state = {{0, 0}, FALSE, FALSE};

namespace {

constexpr int msg_extra_text = 14;
constexpr int msg_expected_rparen = 18;
constexpr int msg_expected_lparen = 125;
constexpr int msg_expected_comma = 253;
constexpr int msg_expected_equals = 702;
constexpr int msg_old_unsupported_pragma = 1349;     // Pa006
constexpr int msg_unrecognized_pragma_syntax = 1350; // Pa007
constexpr int msg_expected_string = 1383;            // Pa040
constexpr int msg_pragma_not_here = 1408;            // Pa065
constexpr int msg_language_save_open = 1417;         // Pa074
constexpr int msg_no_matching_save = 1418;           // Pa075

// Names of the target pragma kinds 55 to 64, once registered.
const char* target_pragma_names[pk_last_target - pk_first_target + 1] = {};

// The style the target description asks for (the "default" word).
int configured_bitfield_layout_style() {
    return default_bitfield_layout_style;
}

void register_vendor_pragma_kinds() {
    // Frees the ten name slots for add_target_pragma_kind, in step with the kind table, which has
    // just been emptied.
    for (const char*& name : target_pragma_names)
        name = nullptr;
    const uint8_t fs = pka_file_scope, mx = pka_macro_expansion, kw = pka_keywords, mk = pka_mark;
    // Bound to the directive, so a mode change is in force before anything after the line is read.
    // Registering through the general function leaves it usable in _Pragma.
    add_pragma_kind_description(pk_language, pbk_directive, nullptr, FALSE, 0, 1)
        ->directive_handler = pragma_language_handler;
    add_pragma_kind_description(pk_warnings, pbk_immediate, pragma_old_unsupported_handler, FALSE,
                                fs | mx | mk, 3);
    add_pragma_kind_description(pk_bitfields, pbk_immediate, pragma_bitfields_handler, FALSE,
                                fs | mx | kw | mk, 3);
    for (uint8_t kind : {pk_codeseg, pk_baseaddr, pk_alignment})
        add_pragma_kind_description(kind, pbk_immediate, pragma_old_unsupported_handler, FALSE,
                                    fs | mx | mk, 3);
    add_pragma_kind_description(pk_message, pbk_immediate, pragma_message_handler, FALSE,
                                fs | mx | kw | mk, 3);
    add_pragma_kind_description(pk_inline, pbk_next, nullptr, FALSE,
                                pka_declarations | mx | kw | mk, 3)
        ->construct_handler = pragma_inline_handler;
    add_pragma_kind_description(pk_important_typedef, pbk_next, nullptr, FALSE,
                                pka_declarations | mx | kw | mk, 3)
        ->construct_handler = pragma_important_typedef_handler;
}

// "pragma %sq (%p) may not be used here".
void report_pragma_not_here(a_pending_pragma* pragma) {
    warning_at_str_pos(msg_pragma_not_here, &pragma->name_position,
                       pragma_kind_name(pragma->description->kind), &pragma->name_position);
}

} // namespace

// A registered target name takes precedence over the fixed table. Null means the kind has no name,
// which callers such as find_pragma_kind must allow for.
const char* pragma_kind_name(int kind) {
    if (kind >= pk_first_target && kind <= pk_last_target &&
        target_pragma_names[kind - pk_first_target] != nullptr)
        return target_pragma_names[kind - pk_first_target];
    if (kind < 0 || kind >= number_of_pragma_ids)
        return nullptr;
    return pragma_ids[kind];
}

void warn_open_language_save() {
    // A zero seq means that no save is open. The position is copied and cleared before the report,
    // so one save is complained of once.
    if (language_save_state.position.seq == 0)
        return;
    a_source_position open = language_save_state.position;
    language_save_state.position = null_source_position;
    error_at_pos(msg_language_save_open, &curr_token_pos, &open);
}

a_boolean pragma_identifier_is(const char* name) {
    if (curr_token != tok_identifier)
        assertion_failed(__FILE__, __LINE__, "pragma_identifier_is:", "not an identifier");
    // A token read back from a pragma's tokens has no text of its own: its
    // spelling is its identifier's. A directive handler reads the line
    // itself, and its identifiers are not looked up: their text is the token's.
    const size_t length = std::strlen(name);
    const symbol_header* header = curr_identifier_locator.header;
    // Lengths are compared first, so "save" does not match "saved", and the spelling need not end
    // in a null character.
    if (header != nullptr)
        return header->length == length && std::memcmp(header->text, name, length) == 0;
    return curr_token_text != nullptr && curr_token_length == length &&
           std::memcmp(curr_token_text, name, length) == 0;
}

void pragma_language_handler(int) {
    get_token();
    if (!expect_token(tok_assign, msg_expected_equals))
        return;
    if (curr_token == tok_identifier) {
        a_boolean known = TRUE;
        // The argument is a mode: 1 on, 0 off, 2 the configured default. "restore" passes only 0
        // or 1, taken from the saved flags.
        if (pragma_identifier_is("extended")) {
            set_language_extensions_mode(1);
            set_strict_mode(0);
        } else if (pragma_identifier_is("default")) {
            set_language_extensions_mode(2);
            set_strict_mode(2);
            set_migration_preprocessor_mode(2);
        } else if (pragma_identifier_is("save")) {
            // There is one save slot, not a stack: a second save reports the first and then
            // overwrites it. Only the two modes stored below are covered; the migration
            // preprocessor mode is not saved.
            warn_open_language_save();
            language_save_state.position = curr_token_pos;
            language_save_state.extensions = language_extensions_enabled();
            language_save_state.second_mode = strict_mode;
        } else if (pragma_identifier_is("restore")) {
            if (language_save_state.position.seq != 0) {
                language_save_state.position = null_source_position;
                set_language_extensions_mode(language_save_state.extensions ? 1 : 0);
                set_strict_mode(language_save_state.second_mode ? 1 : 0);
            } else {
                // The word itself was valid, so known stays true and the syntax warning does not
                // follow this error.
                error_at(msg_no_matching_save, &curr_token_pos);
            }
        } else if (pragma_identifier_is("migration_preprocessor_extensions")) {
            set_migration_preprocessor_mode(1);
        } else if (pragma_identifier_is("only_C_mode")) {
            set_plain_c_mode();
        } else {
            known = FALSE;
        }
        get_token();
        if (known)
            return;
    }
    warning_at(msg_unrecognized_pragma_syntax, &curr_token_pos);
}

void pragma_old_unsupported_handler(a_pending_pragma* pragma) {
    begin_pragma_token_scan(pragma);
    warning_at(msg_old_unsupported_pragma, &pragma->name_position);
    end_pragma_token_scan(TRUE);
}

void pragma_bitfields_handler(a_pending_pragma* pragma) {
    begin_pragma_token_scan(pragma);
    if (!expect_token(tok_assign, msg_expected_equals)) {
        end_pragma_token_scan(TRUE);
        return;
    }
    int style = -1;
    if (curr_token == tok_default)
        style = configured_bitfield_layout_style();
    else if (curr_token == tok_identifier && pragma_identifier_is("disjoint_types"))
        style = 0;
    else if (curr_token == tok_identifier &&
             (pragma_identifier_is("reversed") || pragma_identifier_is("reversed_disjoint_types")))
        style = 1;
    else if (curr_token == tok_identifier && pragma_identifier_is("joined_types"))
        style = 2;
    // Nothing has been changed yet when the word is not recognized, so the layout in force stays
    // as it was.
    if (style < 0) {
        warning_at(msg_unrecognized_pragma_syntax, &curr_token_pos);
        end_pragma_token_scan(TRUE);
        return;
    }
    get_token();
    vyr_set_bitfield_layout_style(style);
    end_pragma_token_scan(FALSE);
}

void vyr_set_bitfield_layout_style(int style) {
    // Style 0 separates types without reversing, style 1 separates and reverses, style 2 joins
    // types. For style 2 the order depends on the target: reversed on big-endian, not on
    // little-endian.
    switch (style) {
    case 0:
        bitfield_disjoint_types = TRUE;
        bitfield_reversed = FALSE;
        break;
    case 1:
        bitfield_disjoint_types = TRUE;
        bitfield_reversed = TRUE;
        break;
    case 2:
        bitfield_disjoint_types = FALSE;
        bitfield_reversed = !targ_little_endian;
        break;
    default:
        internal_error("vyr_set_bitfield_layout_style: unexpected style");
    }
}

void pragma_message_handler(a_pending_pragma* pragma) {
    begin_pragma_token_scan(pragma);
    if (!expect_token(tok_lparen, msg_expected_lparen)) {
        end_pragma_token_scan(TRUE);
        return;
    }
    // Stays null for anything but a string constant, which leads to the error at the end. Wide
    // strings and strings of length 0 take the same way out.
    a_type* type = curr_token == tok_string_literal && curr_constant.kind == ck_string
                       ? curr_constant.type
                       : nullptr;
    if (type != nullptr && is_array_type(type) && !is_array_of_wide_char_type(type) &&
        curr_constant.variant.string.length != 0) {
        // The message is issued before the closing parenthesis is checked, so a missing one is
        // reported after the text has appeared.
        vyr_pragma_message(curr_constant.variant.string.value);
        get_token();
        a_boolean closed = expect_token(tok_rparen, msg_expected_rparen);
        end_pragma_token_scan(closed ? FALSE : TRUE);
        return;
    }
    error_at(msg_expected_string, &curr_token_pos);
    end_pragma_token_scan(TRUE);
}

void pragma_inline_handler(a_pending_pragma* pragma, a_symbol* symbol, a_statement*) {
    a_routine* routine = nullptr;
    if (symbol != nullptr && (symbol->kind == sk_member_function || symbol->kind == sk_routine))
        routine = symbol->variant.routine.ptr;
    if (routine == nullptr) {
        report_pragma_not_here(pragma);
        return;
    }
    begin_pragma_token_scan(pragma);
    if (curr_token == tok_assign) {
        get_token();
        if (curr_token != tok_identifier || !pragma_identifier_is("forced")) {
            end_pragma_token_scan(TRUE);
            return;
        }
        get_token();
        routine->flags6 |= rf6_forced_inline;
    }
    routine->flags6 |= rf6_inline_requested;
    end_pragma_token_scan(FALSE);
}

void pragma_important_typedef_handler(a_pending_pragma* pragma, a_symbol* symbol, a_statement*) {
    a_type* type =
        symbol != nullptr && symbol->kind == sk_type ? symbol->variant.type.ptr : nullptr;
    // Only a typedef name qualifies; a symbol that names a class or enumeration is also of kind
    // sk_type, but its type is not a typeref. The flag goes on the typedef itself, not on the type
    // it stands for.
    if (type == nullptr || type->kind != tk_typeref) {
        report_pragma_not_here(pragma);
        return;
    }
    type->variant.typeref.typeref_flags2 |= trf2_important_typedef;
}

void process_target_pragma(a_pending_pragma* pragma, a_symbol* symbol, a_statement* statement,
                           a_boolean list_allowed) {
    begin_pragma_token_scan(pragma);
    if (!expect_token(tok_assign, msg_expected_equals)) {
        end_pragma_token_scan(TRUE);
        return;
    }
    a_constant* values = nullptr;
    // Points at the link to fill next, so the constants are chained in source order.
    a_constant** tail = &values;
    a_boolean error = FALSE;
    for (;;) {
        a_constant value;
        clear_constant(&value, ck_error);
        if (!scan_constant_expression(&value)) {
            error = TRUE;
            break;
        }
        // The scanned value is a local, and the IL entry keeps the list. The copy is therefore
        // made in the file scope region, and the previous region is restored at once.
        a_memory_region saved = no_region;
        switch_to_file_scope_region(&saved);
        a_constant* copy = duplicate_constant(&value);
        switch_back_to_region(saved);
        *tail = copy;
        tail = &copy->next;
        // With a single value allowed the loop ends after the first one; a list goes on until the
        // closing token that the capture appended.
        if (!list_allowed || curr_token == tok_end_of_source)
            break;
        if (!expect_token(tok_comma, msg_expected_comma))
            break;
    }
    end_pragma_token_scan(error);
    // After a bad expression no IL entry is made, not even for the values already read.
    if (error)
        return;
    an_il_entry_kind entity_kind = iek_none;
    void* entity = nullptr;
    a_boolean file_scope = (pragma->description->flags_a & pka_file_scope) != 0;
    if (pragma->description->binding == pbk_next && symbol == nullptr && statement == nullptr)
        internal_error("create_il_entry_for_pragma: invalid next_construct call");
    if (symbol != nullptr) {
        entity = assoc_il_entry_and_kind(symbol, &entity_kind);
        file_scope = FALSE;
    }
    a_pragma* entry = add_pragma_to_il(pragma, entity_kind, entity, file_scope);
    entry->variant.constant = values;
}

void object_pragma_single_handler(a_pending_pragma* pragma, a_symbol* symbol,
                                  a_statement* statement) {
    process_target_pragma(pragma, symbol, statement, FALSE);
}

void object_pragma_list_handler(a_pending_pragma* pragma, a_symbol* symbol,
                                a_statement* statement) {
    process_target_pragma(pragma, symbol, statement, TRUE);
}

// Takes the first free of the ten kinds 55 to 64 and returns FALSE once they are used up. The name
// is copied, so the caller's buffer need not last.
a_boolean add_target_pragma_kind(const char* name, a_boolean option_flag, a_boolean has_handler,
                                 a_boolean list_allowed) {
    int kind = pk_first_target;
    while (kind <= pk_last_target && target_pragma_names[kind - pk_first_target] != nullptr)
        ++kind;
    if (kind > pk_last_target)
        return FALSE;
    size_t length = std::strlen(name);
    char* copy = static_cast<char*>(alloc_in_region(0, length + 1));
    std::memcpy(copy, name, length + 1);
    target_pragma_names[kind - pk_first_target] = copy;
    uint8_t flags_a = has_handler ? 0xE1 : 0x99;
    a_pragma_kind_description* d =
        add_pragma_kind_description(uint8_t(kind), pbk_next, nullptr, FALSE, flags_a, 3);
    if (has_handler)
        d->construct_handler =
            list_allowed ? object_pragma_list_handler : object_pragma_single_handler;
    // Replaces the flags from the registration as a whole. Nothing is lost, since the kind was
    // registered by name and the operator bit is set again here.
    d->flags_b = uint8_t(pkb_in_pragma_operator | (option_flag ? pkb_option_flag : 0));
    return TRUE;
}
