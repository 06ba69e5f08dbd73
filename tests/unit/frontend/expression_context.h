#pragma once

// The expression context the operand and deduction fixtures work in.

#include "parser/qor/expr.h"
#include "parser/qor/exprutil_ops.h"
#include "parser/qor/folding.h"
#include "parser/qor/lexical.h"

// Opens a normal, evaluated expression context on `entry` at line 1, with
// the integer limits computed and the reference entries' free lists empty.
inline void OpenExpressionContext(an_expr_stack_entry& entry) {
    compute_int_kind_limits();
    reset_ref_entry_free_lists();
    entry = an_expr_stack_entry{};
    entry.kind = esk_normal;
    entry.evaluated = 1;
    entry.potentially_evaluated = 1;
    expr_stack_top = &entry;
    curr_token_pos = a_source_position{1, 1};
}

inline void CloseExpressionContext() {
    expr_stack_top = nullptr;
    reset_ref_entry_free_lists();
}
