// Stand-in: declaration initializers come with the initializer code. Until
// then a scalar object with static storage may be initialized with a
// constant expression converted to its type; the checks that come before the
// initializer itself (parameters, objects initialized twice, incomplete
// types) are made here so that redeclarations are told apart.
#include "parser/qor/decl_inits.h"

#include "parser/qor/error.h"
#include "parser/qor/expr.h"
#include "parser/qor/expr_conv.h"
#include "parser/qor/il.h"
#include "parser/qor/il_alloc.h"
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
    an_expr_stack_entry entry;
    push_expr_stack(esk_constant, &entry, FALSE);
    an_operand operand;
    scan_expr_full(&operand, nullptr, 0, sef_comma_ends);
    initialize_from_operand(&operand, type, 144, &operand.position);
    if (operand.kind != ok_constant && operand.kind != ok_error) {
        error_at(28, &operand.position);
        set_operand_to_error(&operand);
    }
    extract_constant_from_operand(&operand, &value);
    pop_expr_stack();
    if (failed || variable == nullptr)
        return;
    a_constant* constant = alloc_constant(ck_error);
    copy_constant(&value, constant);
    variable->init_kind = 1;
    variable->initializer.constant = constant;
}
