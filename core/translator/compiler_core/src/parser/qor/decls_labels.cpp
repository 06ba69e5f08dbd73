// Labels, asm declarations, catch handlers and condition declarations: the
// declaration forms the statement and declaration parsers meet outside
// ordinary declarations.
#include "parser/qor/decls_labels.h"

#include "parser/PaFrontEndHooks.h"
#include "parser/qor/attribute.h"
#include "parser/qor/decl_inits.h"
#include "parser/qor/decls.h"
#include "parser/qor/declarator.h"
#include "parser/qor/error.h"
#include "parser/qor/expr.h"
#include "parser/qor/extasm.h"
#include "parser/qor/fe_init.h"
#include "parser/qor/il.h"
#include "parser/qor/il_alloc.h"
#include "parser/qor/lexical.h"
#include "parser/qor/lexical_names.h"
#include "parser/qor/pragma.h"
#include "parser/qor/scope_stk.h"
#include "parser/qor/symbol_ref.h"
#include "parser/qor/symbol_tbl.h"
#include "parser/qor/types.h"

namespace {

// Parses labels, asm, the heads of catch handlers and condition declarations straight from the
// current token, entering symbols and building the matching label, asm entry, handler or variable
// as it goes. After a syntax or semantic error the functions report one of the numbers below and
// carry on with an error type, an error constant or a null result, so the parser can resume behind
// the construct. Label uses, definitions and address-taking all go through find_or_declare_label,
// so whichever comes first declares the label. begin_catch_handler leaves a scope open that
// end_catch_handler has to close after the body. Code that changes error_position here puts it
// back before a normal return.
constexpr int msg_expected_rparen = 18;
constexpr int msg_expected_expression = 29;
constexpr int msg_expected_identifier = 40;
constexpr int msg_expected_semicolon = 65;
constexpr int msg_incomplete_type = 70;
constexpr int msg_expected_lparen = 125;
constexpr int msg_function_type_here = 168;
constexpr int msg_expected_asm_string = 194;
constexpr int msg_already_defined = 247;
constexpr int msg_type_definition = 255;
constexpr int msg_asm_not_allowed = 412;
constexpr int msg_handler_needs_declaration = 531;
constexpr int msg_array_type_here = 701;
constexpr int msg_expected_assign = 702;
constexpr int msg_expected_condition_declarator = 703;
constexpr int msg_const_asm_qualifier = 1287;
constexpr int msg_bad_asm_qualifiers = 1289;

a_boolean in_gnu_mode() {
    return gnu_c_mode || gnu_cplusplus_mode;
}

// A new label of the current function (or, for a local label, of the
// declaration level).
a_symbol* declare_label_symbol(identifier_locator* locator, a_boolean local) {
    // An ordinary label is entered at the function's level however deep the current block is, so
    // mentions from different blocks reach one symbol. A local label belongs to the innermost
    // declaration level.
    int depth = local ? decl_scope_depth : function_scope_depth;
    a_symbol* symbol = declare_symbol_from_locator(sk_label, locator, depth, TRUE);
    a_label* label = alloc_label();
    if (local)
        label->flags |= lf_block_label;
    add_to_labels_list(label);
    // The lookup functions below read the label back through this pointer, so it has to be set
    // before the symbol is returned. The label's position is not set here; a first use fills it in
    // while its seq is still 0.
    symbol->variant.label.ptr = label;
    vyr_enter_symbol_scope_info(&label->source_corresp, symbol);
    return symbol;
}

// A use or definition takes any label find_label_symbol returns and declares one only when there
// is none, which is what makes a goto ahead of its label work. A local declaration makes a new
// label even if an outer one has the same name, unless the name is already declared at this very
// level.
a_symbol* find_or_declare_label(identifier_locator* locator, a_boolean local,
                                a_source_position position) {
    a_symbol* symbol = find_label_symbol(locator->header);
    // Only a label of the same level is a duplicate. If the label found has scope number 12 and
    // the current level is 15, a new label hides it; if both are 15, the error is reported and the
    // old symbol is returned so that parsing goes on. The depth test guards the index into
    // scope_stack.
    if (local && symbol != nullptr && decl_scope_depth >= 0 &&
        symbol->scope_number == scope_stack[decl_scope_depth].number) {
        error_at_sym(msg_already_defined, &position, symbol);
        return symbol;
    }
    if (symbol == nullptr || local)
        symbol = declare_label_symbol(locator, local);
    return symbol;
}

// Accepts more qualifiers than asm permits, so that something like restrict reaches
// scan_asm_declaration's qualifier check and gets its specific message instead of one about a
// missing parenthesis.
a_boolean starts_asm_qualifier() {
    return curr_token == tok_const || curr_token == tok_volatile || curr_token == tok_restrict ||
           curr_token == tok_vyr_type_qualifier || curr_token == tok_vyr_memory_attribute;
}

} // namespace

// ---------------------------------------------------------------------------
// Labels

a_label* lookup_or_declare_label(a_boolean definition, a_boolean local_declaration) {
    a_source_position saved_error_position = error_position;
    a_source_position position = curr_token_pos;
    // On this path nothing is consumed; the unexpected token is left to the caller.
    if (curr_token != tok_identifier) {
        error_at(msg_expected_identifier, &position);
        error_position = saved_error_position;
        return nullptr;
    }
    identifier_locator locator = curr_identifier_locator;
    // Labels have a name space of their own, so a symbol that ordinary lookup has bound to the
    // identifier must not carry over into the label's declaration.
    locator.symbol = nullptr;
    locator.position = position;
    a_symbol* symbol = find_or_declare_label(&locator, local_declaration, position);
    a_label* label = symbol->variant.label.ptr;
    // A definition takes precedence if both flags are set. A local declaration is recorded as a
    // declaration without a definition, and with neither flag set the name counts as a reference.
    if (definition) {
        record_symbol_declaration(rk_declaration | rk_definition, symbol, position, FALSE);
        check_misra_hidden_identifier(symbol);
        check_misra_typedef_reuse(symbol);
    } else if (local_declaration) {
        record_symbol_declaration(rk_declaration, symbol, position, FALSE);
    } else {
        record_symbol_reference(rk_reference, symbol, position, TRUE);
        // A seq of 0 means the label has no position yet, as when a goto comes first. The first
        // use supplies one, and later uses find it set and leave it alone.
        if (label != nullptr && label->source_corresp.position.seq == 0)
            label->source_corresp.position = position;
    }
    get_token();
    error_position = saved_error_position;
    return label;
}

a_label* lookup_or_declare_label_for_address(identifier_locator* locator) {
    // This variant starts from a locator that was scanned earlier, so it consumes no token. It
    // works on a copy, which keeps the cleared symbol out of the caller's locator, and it never
    // declares a local label.
    identifier_locator copy = *locator;
    copy.symbol = nullptr;
    a_symbol* symbol = find_or_declare_label(&copy, FALSE, locator->position);
    record_symbol_reference(rk_reference, symbol, locator->position, TRUE);
    a_label* label = symbol->variant.label.ptr;
    if (label != nullptr && label->source_corresp.position.seq == 0)
        label->source_corresp.position = locator->position;
    return label;
}

// ---------------------------------------------------------------------------
// asm

an_asm_entry* scan_asm_declaration(a_boolean allowed, a_boolean statement) {
    // A disallowed asm is still parsed to its end, so its tokens do not confuse what follows; only
    // the building of the entry is skipped.
    if (curr_token != tok_asm && curr_token != tok_asm_text)
        assertion_failed(__FILE__, __LINE__, "scan_asm_declaration:", "expected asm");
    a_source_position position = curr_token_pos;
    if (!allowed) {
        error_at(msg_asm_not_allowed, &position);
        free_curr_construct_pragmas();
    } else if (!statement) {
        discard_unbound_pragmas();
    }
    a_constant text;
    // If the string is missing, the entry is still built with this error constant as its text, so
    // a non-null result always has a text to read.
    make_error_constant(&text);
    // Volatile is the default for asm text tokens and for asm without operand lists. Only the
    // branch that scans operands can turn it off.
    a_boolean is_volatile = TRUE;
    an_asm_operand* operands = nullptr;
    an_asm_clobber* clobbers = nullptr;
    if (curr_token == tok_asm_text) {
        // The token carries the whole asm in curr_asm_entry, so the text is copied out before
        // get_token moves on. No parentheses, qualifiers or operands are parsed on this path.
        an_asm_entry* scanned = curr_asm_entry;
        if (scanned != nullptr && scanned->text != nullptr)
            copy_constant(scanned->text, &text);
        get_token();
    } else {
        get_token();
        a_boolean volatile_written = FALSE;
        if (in_gnu_mode() && starts_asm_qualifier()) {
            a_source_position qualifier_position = curr_token_pos;
            a_type_qualifier_set qualifiers = scan_cv_qualifier_seq(FALSE);
            // Whatever remains after taking out const and volatile is an error. For const volatile
            // nothing remains, so const gets a warning and volatile_written becomes TRUE; for
            // const restrict only the error is given, since the const test is its else branch.
            if (!qualifiers_are_empty(remove_type_qualifiers(qualifiers, tq_const | tq_volatile)))
                error_at(msg_bad_asm_qualifiers, &qualifier_position);
            else if (qualifiers_include_any(qualifiers, tq_const))
                warning_at(msg_const_asm_qualifier, &qualifier_position);
            volatile_written = qualifiers_include_any(qualifiers, tq_volatile);
        }
        expect_token(tok_lparen, msg_expected_lparen);
        // The stop token has to be removed again below whichever branch runs, or the closing
        // parenthesis would keep its stop role in later parsing.
        add_stop_token(tok_rparen);
        if (curr_token == tok_string_literal) {
            copy_constant(&curr_constant, &text);
            get_token();
        } else {
            curr_diag_pos = curr_token_pos;
            syntax_error(msg_expected_asm_string);
        }
        // Operand lists are read only in GNU asm statements; elsewhere a colon runs into the check
        // for the closing parenthesis. The double colon is tested too because an empty output
        // list, as in asm("..." :: "r"(x)), reaches the parser as a single token.
        if (in_gnu_mode() && statement &&
            (curr_token == tok_colon || curr_token == tok_colon_colon)) {
            operands = scan_asm_operands();
            clobbers = scan_asm_clobbers();
            check_asm_register_usage(operands, clobbers);
            // Without outputs the asm is kept as if volatile.
            a_boolean outputs = FALSE;
            for (an_asm_operand* operand = operands; operand != nullptr; operand = operand->next)
                if (operand->flags & aof_write)
                    outputs = TRUE;
            // With one aof_write operand and no volatile keyword this gives FALSE || !TRUE, so the
            // asm is not volatile. With inputs alone it gives FALSE || !FALSE, so it is.
            is_volatile = volatile_written || !outputs;
        }
        remove_stop_token(tok_rparen);
        expect_token(tok_rparen, msg_expected_rparen);
    }
    // A statement takes its semicolon, while a declaration only checks for it and leaves it to the
    // caller.
    if (statement)
        expect_token(tok_semicolon, msg_expected_semicolon);
    else
        expect_token_no_consume(tok_semicolon, msg_expected_semicolon);
    if (!allowed)
        return nullptr;
    an_asm_entry* entry = alloc_asm_entry();
    // The text was gathered in a local variable, so the entry needs a constant of its own. It is
    // allocated as ck_error and then overwritten by the copy.
    entry->text = alloc_constant(ck_error);
    copy_constant(&text, entry->text);
    entry->source_corresp.position = position;
    if (is_volatile)
        entry->flags |= asmf_volatile;
    entry->operands = operands;
    entry->clobbers = clobbers;
    // A declaration's entry is linked into the scope's list here. A statement's entry is not, so
    // the caller has to attach the one it gets back.
    if (!statement)
        add_to_asm_entries_list(entry);
    return entry;
}

// ---------------------------------------------------------------------------
// Catch handlers

a_handler* begin_catch_handler(a_statement* try_statement, a_source_position position,
                               a_boolean function_try_block) {
    // The scope is opened before the exception declaration is read, so the parameter lives in the
    // handler's own level and is visible in the body. It is still open on return, after errors as
    // well, so each call needs its end_catch_handler.
    push_scope(ssk_block, -1, nullptr, nullptr);
    if (function_try_block)
        scope_stack[curr_scope_depth].flags5 |= ssf5_function_try_handler;
    a_handler* handler = alloc_handler();
    // The position is stored over word_1 through a cast, and the assert stops the build if a
    // position no longer fits in that field. Code that reads it back has to use the same cast.
    static_assert(sizeof(a_source_position) <= sizeof(handler->word_1));
    *reinterpret_cast<a_source_position*>(&handler->word_1) = position;
    set_block_scope_handler(handler);
    expect_token(tok_lparen, msg_expected_lparen);
    add_stop_token(tok_rparen);
    identifier_locator locator = null_locator;
    locator.position = curr_token_pos;
    // Marked erroneous in advance, so that unless declarator fills in a name, as for catch (int),
    // the test further down enters no symbol.
    locator.state_flags |= ilsf_erroneous;
    a_boolean catch_all = FALSE;
    a_type* caught_type = get_error_type();
    if (curr_token == tok_ellipsis) {
        catch_all = TRUE;
        get_token();
    } else if (curr_token == tok_identifier || token_starts_declaration(FALSE, TRUE)) {
        // An identifier is let in even if it does not start a declaration, so an unknown type name
        // goes through the specifier checks below and declarator still reads the rest.
        a_decl_spec_result result = 0;
        a_storage_class storage_class = sc_unspecified;
        a_type* type = nullptr;
        a_type_qualifier_set qualifiers = empty_type_qualifier_set;
        an_attribute* attributes = nullptr;
        decl_specifier_info info;
        decl_position_block positions;
        init_decl_position(&positions);
        a_source_position start = curr_token_pos;
        decl_specifiers(dsc_type_allowed | dsc_type_optional, &result, &storage_class, &type,
                        &qualifiers, &attributes, &info, &positions);
        if (result & dsf_type_defined)
            error_at(msg_type_definition, &start);
        if (result & dsf_no_specifiers) {
            error_at(msg_handler_needs_declaration, &start);
            type = get_error_type();
        } else if (!(result & dsf_type_given)) {
            check_type_of_declaration(&start, type, FALSE, FALSE, FALSE, TRUE);
        }
        a_declarator_result dresult = 0;
        a_type* declared = type;
        a_type* innermost = nullptr;
        declarator(dcc_name | dcc_abstract_allowed, &dresult, type, nullptr, &locator, &declared,
                   &innermost, nullptr, &positions, &attributes);
        free_attribute_list(attributes);
        if (exception_handling_enabled)
            caught_type = declared;
    } else {
        curr_diag_pos = curr_token_pos;
        syntax_error(msg_handler_needs_declaration);
    }
    // A parameter is made even after a syntax error, then with the error type, so only catch (...)
    // goes without one.
    if (!catch_all) {
        // With exception handling off whatever is caught has the error type.
        a_variable* variable = make_handler_parameter_variable(caught_type);
        variable->source_corresp.position = locator.position;
        if (!(locator.state_flags & ilsf_erroneous) && locator.header != nullptr) {
            a_symbol* symbol =
                declare_symbol_from_locator(sk_variable, &locator, decl_scope_depth, FALSE);
            symbol->variant.variable.ptr = variable;
            vyr_enter_symbol_scope_info(&variable->source_corresp, symbol);
            record_symbol_declaration(rk_declaration | rk_definition, symbol, locator.position,
                                      FALSE);
            // The parameter is recorded as referenced at once, whether or not the body names it.
            record_symbol_reference(rk_reference, symbol, locator.position, FALSE);
        }
        handler->parameter = variable;
        // dik_none stays for each parameter that needs no constructor call: non-class types,
        // classes copied bitwise, and handlers scanned with exception handling off.
        handler->dynamic_init = alloc_dynamic_init(dik_none);
        handler->dynamic_init->variable = variable;
        // A class object is caught by copying the thrown one with its copy
        // constructor (none when a bitwise copy does).
        a_type* caught_class = skip_typerefs(caught_type);
        if (exception_handling_enabled && is_class_kind_type(caught_class)) {
            a_boolean reported = FALSE;
            a_boolean bitwise = FALSE;
            a_source_position where = locator.position;
            a_routine* copy =
                select_constructor_for_init(caught_class, empty_type_qualifier_set, &where,
                                            caught_type, &reported, TRUE, &bitwise);
            if (copy != nullptr) {
                handler->dynamic_init->kind = dik_constructor;
                handler->dynamic_init->operand.routine = copy;
            }
        }
    }
    // Handlers are tried in source order, so the new one goes at the end. Walking by pointer to
    // pointer lets the same store serve an empty list and a filled one.
    a_try_supplement* supplement = try_statement->variant.try_block;
    a_handler** tail = &supplement->handlers;
    while (*tail != nullptr)
        tail = &(*tail)->next;
    *tail = handler;
    remove_stop_token(tok_rparen);
    expect_token(tok_rparen, msg_expected_rparen);
    return handler;
}

// Pops whatever level is on top and ignores the handler, so scopes opened inside the body must be
// closed before this is called.
void end_catch_handler(a_handler*) {
    pop_scope();
}

// ---------------------------------------------------------------------------
// Condition declarations

a_variable* scan_condition_declaration() {
    // The variable is entered before its initializer is scanned, since a C++ name is in scope
    // within its own initializer. The result is null when no variable symbol could be made; after
    // other errors the variable is still returned.
    a_source_position saved_error_position = error_position;
    a_source_position start = curr_token_pos;
    error_position = start;
    decl_position_block positions;
    init_decl_position(&positions);
    positions.declaration_position = start;
    select_curr_construct_pragmas(TRUE);
    a_decl_spec_result result = 0;
    a_storage_class storage_class = sc_unspecified;
    a_type* type = nullptr;
    a_type_qualifier_set qualifiers = empty_type_qualifier_set;
    an_attribute* attributes = nullptr;
    decl_specifier_info info;
    decl_specifiers(dsc_storage_class_allowed | dsc_type_allowed | dsc_auto_register_only,
                    &result, &storage_class, &type, &qualifiers, &attributes, &info, &positions);
    if (result & dsf_type_defined)
        error_at(msg_type_definition, &start);
    if (!(result & dsf_type_given))
        check_type_of_declaration(&start, type, FALSE, FALSE, FALSE,
                                  !(result & dsf_no_specifiers));
    if (storage_class == sc_unspecified)
        storage_class = sc_auto;
    identifier_locator locator = null_locator;
    locator.position = curr_token_pos;
    locator.state_flags |= ilsf_erroneous;
    a_type* declared = type;
    // Looks only at the next token. For if (int) that is ")", so declarator is skipped and the
    // missing declarator is reported further down.
    a_boolean has_declarator =
        (curr_token == tok_identifier &&
         !(curr_identifier_locator.state_flags & ilsf_template_args)) ||
        curr_token == tok_lparen || curr_token == tok_star || curr_token == tok_and ||
        curr_token == tok_operator;
    if (has_declarator) {
        a_declarator_result dresult = 0;
        a_type* innermost = nullptr;
        declarator(dcc_name, &dresult, type, nullptr, &locator, &declared, &innermost, nullptr,
                   &positions, &attributes);
        a_type* skipped = skip_typerefs(declared);
        // Incompleteness is tested first, so int a[] is reported as incomplete and int a[3] as an
        // array. Each case switches to the error type, so the name can still be entered and later
        // uses of it resolve.
        if (is_incomplete_type(declared) && !is_error_type(declared)) {
            error_at(msg_incomplete_type, &locator.position);
            declared = get_error_type();
        } else if (skipped->kind == tk_routine) {
            error_at(msg_function_type_here, &locator.position);
            declared = get_error_type();
        } else if (skipped->kind == tk_array) {
            error_at(msg_array_type_here, &locator.position);
            declared = get_error_type();
        }
    }
    a_boolean named = has_declarator && !(locator.state_flags & ilsf_erroneous) &&
                      locator.header != nullptr;
    // The "=" is only looked at here, because decl_variable has to be told whether an initializer
    // follows. It is consumed by expect_token below.
    a_boolean initializer = curr_token == tok_assign;
    a_symbol* symbol = nullptr;
    a_variable* variable = nullptr;
    if (named) {
        int linkage = 0;
        a_type* prior_type = nullptr;
        a_symbol* extern_symbol = nullptr;
        decl_variable(&locator, storage_class, 0, declared, initializer ? 0x803 : 0x3,
                      initializer ? 0x803 : 0x3, &info, &positions.type_specifier_position,
                      attributes, nullptr, nullptr, &symbol, &linkage, &prior_type,
                      &extern_symbol, &positions, initializer);
        if (symbol != nullptr && symbol->kind == sk_variable)
            variable = symbol->variant.variable.ptr;
    }
    free_attribute_list(attributes);
    if (symbol != nullptr)
        process_bound_pragmas(symbol, nullptr);
    else
        free_curr_construct_pragmas();
    // The order of this chain matters: expect_token consumes the "=" as part of its test, so the
    // branches after it see the first token of the initializer.
    if (!has_declarator) {
        curr_diag_pos = curr_token_pos;
        syntax_error(msg_expected_condition_declarator);
    } else if (!expect_token(tok_assign, msg_expected_assign)) {
        // No initializer.
    } else if (curr_token == tok_lbrace) {
        curr_diag_pos = curr_token_pos;
        syntax_error(msg_expected_expression);
    } else if (symbol != nullptr) {
        a_boolean incomplete = FALSE;
        scan_declaration_initializer(symbol, &locator.position, FALSE, FALSE, FALSE, &incomplete,
                                     &positions);
    } else {
        // With no symbol to initialize, the expression is scanned only to move past it, and its
        // value is dropped.
        a_constant scratch;
        scan_constant_expression(&scratch);
    }
    error_position = saved_error_position;
    // The condition itself tests the variable, so if (int n = f()) counts as a use of n even when
    // the body never names it.
    if (symbol != nullptr)
        mark_variable_referenced(symbol);
    return variable;
}
