#pragma once

// Expression lowering shared by the lowering walks (the rules the C walk
// uses; the C++ operators come with the C++ lowering). Every rewrite is done
// in place: the node keeps its operand link and its value-discarded mark, so
// whatever refers to it sees the lowered form.

#include "parser/qor/fe_common.h"
#include "parser/qor/il_def.h"
#include "parser/qor/lower_il.h"

#include <cstdint>

// The operands of an operation whose lvalue is needed and those that are
// conditions, as bit sets of operand positions (bit 0: first operand).
void operand_roles(an_expr_node* operation, a_boolean lvalue_needed, uint32_t* lvalue_operands,
                   uint32_t* condition_operands);

// A conversion to bool (operator 12) becomes operand != 0, typed bool.
void lower_to_bool(an_expr_node* node);
// ++ and -- of a bool: an increment assigns 1, a decrement the negation of
// the old value; a postfix form whose value is used yields the old value,
// kept in a temporary.
void lower_bool_increment(an_expr_node* node);
// b op= v for a bool b: b = ((b op v) != 0), through an int temporary when
// b's address cannot simply be used twice.
void lower_bool_compound_assignment(an_expr_node* node);
// a <? b and a >? b become (a < b ? a : b) and (a > b ? a : b), each operand
// evaluated once.
void lower_gnu_min_max(an_expr_node* node);
// An operation on an lvalue comma or conditional is moved into it: op (a, b)
// becomes (a, op b) and op (c ? x : y) becomes c ? op x : op y; an
// assignment whose object is used as an lvalue becomes (assignment, address
// of the object).
void distribute_over_lvalue_operand(an_expr_node* node, a_boolean lvalue_needed);

// A chain of conversions between pointers (or references) to related
// classes (operators 6 toward a base, 7 toward a derived class) becomes
// pointer arithmetic: toward a base, the base subobject is reached; toward
// a derived class, the bases' offsets are subtracted. A pointer that may be
// null stays null (a reference, or a pointer known not to be null, is not
// tested).
void lower_related_class_cast(an_expr_node* node, a_boolean lvalue_needed);
// TRUE for an expression whose value is never a null pointer: this, the
// address of a variable or routine, an address constant, a non-zero
// integer, a field selected at a non-zero offset (or from such an object),
// and casts between related classes of these.
a_boolean operand_known_not_null(an_expr_node* expr);

// The variable-argument operations over the address of a va_list:
// va_start(ap, p) becomes the call __va_start(&ap); va_arg(ap, T) becomes
// (t = ap, ap = t + slot, *(T *)t), where slot is T's size rounded up to
// whole stack words; va_end(ap) does nothing; va_copy(d, s) is d = s.
void lower_va_operation(an_expr_node* node);

// The expressions recorded with the declarations of a declaration statement
// (C99 source only).
void lower_declaration_statement_exprs(a_statement* statement);

// (pointer != 0 ? value : 0), typed as given; pointer is its first use.
an_expr_node* null_tested_value(an_expr_node* pointer, an_expr_node* value, a_type* type);
// dynamic_cast<T>(e) checked at run time becomes (e != 0 ? (T) call : 0),
// the call being __dynamic_cast (__dynamic_cast_ref for a reference) of e
// as a pointer to void, its table pointer, T's record (null for a pointer
// to void), e again and the record of e's class.
void lower_dynamic_cast(an_expr_node* node);
void lower_il_expr_one_time_init();
void lower_il_expr_init_for_trans_unit();
