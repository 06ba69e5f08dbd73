#pragma once

// Pointers to members in the lowered IL: a pointer to data member is an
// unsigned integer (the member's offset plus 1, null 0), a pointer to
// member function the structure { d, i, f } (this-adjustment, 0 for null, the
// virtual index or all ones, and the routine or the table pointer's offset).
// Their constants and the operations on them become C-level IL here.

#include "parser/qor/fe_common.h"
#include "parser/qor/il_def.h"

// The structure of a pointer to member function, made once per unit.
a_type* make_mptr_type();
// The integer type of pointers to data members.
a_type* ptr_to_data_member_int_type();
// The representation of a pointer-to-member type; any other type is
// returned as it is.
a_type* ptr_to_member_representation(a_type* type);
// The lowered structure, or a pointer-to-member type whose member is a
// routine; a pointer-to-member type whose member is not one.
a_boolean is_ptr_to_member_function_type(a_type* type);
a_boolean is_ptr_to_data_member_type(a_type* type);

// The class adjustment a pointer-to-member constant records, signed.
int64_t constant_adjustment(a_constant* constant);
// The value of a pointer-to-data-member constant: the member's offset plus
// 1, moved by the constant's class adjustment; 0 for the null member.
int64_t ptr_to_data_member_offset(a_constant* constant);
// The parts of a pointer-to-member-function constant.
struct a_ptr_to_member_function_repr {
    int64_t d;
    uint64_t i;
    a_routine* routine;
    int64_t voff;
};
a_ptr_to_member_function_repr repr_for_ptr_to_member_function_constant(a_constant* constant);
// Rewrites a pointer-to-member constant into its representation.
void lower_ptr_to_member_constant(a_constant* constant);
// The value in the integer kind; a value that does not fit is Pz1254 (with
// the type) or Pz1255.
void convert_internal_value(int64_t value, a_type* type, an_integer_kind kind, a_constant* result);
// A constant of the kind holding the value's low bytes, promoted.
an_expr_node* make_masked_int_constant_node(uint64_t value, an_integer_kind kind);
// The static variable that holds a pointer-to-member-function constant
// (one per constant).
a_variable* variable_for_constant(a_constant* constant);

// The operations on pointers to members, rewritten in place; FALSE when the
// node is none of them.
a_boolean lower_ptr_to_member_operation(an_expr_node* node);
void lower_pm_cast(an_expr_node* node);
void lower_pm_comparison(an_expr_node* node);
void lower_pm_call(an_expr_node* node);
void lower_data_member_application(an_expr_node* node);
// An argument passed through "..." of the pointer-to-data-member type gets
// the integer type's default promotion.
void do_ptr_to_data_member_arg_promotion_on_node(an_expr_node* argument);

void lower_ptrmem_one_time_init();
void lower_ptrmem_init_for_trans_unit();
