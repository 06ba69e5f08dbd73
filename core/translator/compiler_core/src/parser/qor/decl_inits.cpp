// Stand-in: declaration initializers come with the initializer code. Until
// then a scalar object may be initialized with a constant expression; the
// checks that come before the initializer itself (parameters, objects
// initialized twice, incomplete types) are made here so that redeclarations
// are told apart, and an automatic object is initialized by an
// initialization statement of its block.
#include "parser/qor/decl_inits.h"

#include "parser/qor/error.h"
#include "parser/qor/expr.h"
#include "parser/qor/il.h"
#include "parser/qor/il_alloc.h"
#include "parser/qor/scope_stk.h"
#include "parser/qor/statements.h"
#include "parser/qor/types.h"

void scan_declaration_initializer(a_symbol* symbol, a_source_position* position,
                                  a_boolean block_extern_redeclaration, a_boolean parenthesized,
                                  a_boolean is_parameter, a_boolean* incomplete_type,
                                  decl_position_block*) {
    if (incomplete_type != nullptr)
        *incomplete_type = FALSE;
    a_variable* variable = nullptr;
    a_boolean failed = FALSE;
    if (is_parameter) {
        error_at(78, position);
        failed = TRUE;
    } else if (symbol->kind == sk_variable || symbol->kind == sk_static_data_member) {
        variable = symbol->kind == sk_variable ? symbol->variant.variable.ptr
                                               : symbol->variant.static_data_member.ptr;
    } else {
        error_at_sym(145, position, symbol);
        failed = TRUE;
    }
    a_type* type = variable != nullptr ? variable->type : get_error_type();
    if (!failed) {
        if (block_extern_redeclaration) {
            error_at_sym(145, position, symbol);
            failed = TRUE;
        } else if (variable->init_kind != 0) {
            error_at_sym(148, position, symbol);
            failed = TRUE;
        } else if (is_incomplete_type(type) && !is_array_type(type) && !is_error_type(type)) {
            error_at(70, position);
            if (incomplete_type != nullptr)
                *incomplete_type = TRUE;
            failed = TRUE;
        }
    }
    a_type* skipped = skip_typerefs(type);
    if (parenthesized || curr_token == tok_lbrace || skipped->kind == tk_array ||
        is_class_kind_type(skipped))
        internal_error("scan_declaration_initializer: initializers are not available yet");
    a_constant value;
    if (!scan_constant_expression(&value))
        make_error_constant(&value);
    if (failed || variable == nullptr)
        return;
    if (symbol->kind == sk_variable)
        symbol->variant.variable.flags |= svf_set;
    a_constant* constant = alloc_constant(ck_error);
    copy_constant(&value, constant);
    a_boolean automatic = variable->storage_kind != 0 && variable->storage_kind != 1 &&
                          variable->storage_kind != 3;
    if (!automatic || !in_routine_body()) {
        variable->init_kind = 1;
        variable->initializer.constant = constant;
        return;
    }
    // Every automatic initialization runs where the declaration stands.
    a_dynamic_init* init = alloc_dynamic_init(dik_constant);
    init->operand.constant = constant;
    init->variable = variable;
    variable->init_kind = 2;
    variable->initializer.dynamic_init = init;
    if (curr_scope_depth >= 0 && scope_stack[curr_scope_depth].kind == ssk_condition)
        return;
    a_source_position where = *position;
    report_unreachable_statement(185, &where);
    a_statement* statement = add_statement_of_kind(stmk_init, where);
    statement->header_end_position = prev_token_end_pos;
    statement->variant.init = init;
    push_control_flow_descr_for_statement(statement);
}
