#pragma once

// Names in expressions and member selection: the helpers of identifier
// scanning, the predefined function names and the selection of a field.

#include "parser/qor/exprutil.h"
#include "parser/qor/fe_common.h"
#include "parser/qor/il_def.h"
#include "parser/qor/lexical.h"

#include <string>

// TRUE (after reporting) when the variable may not be referenced from here:
// a local variable of an enclosing function, or one named in a default
// argument.
a_boolean bad_nested_function_variable_ref(a_symbol* symbol, an_operand* result,
                                           a_ref_entry* references);
// The variable that holds the anonymous union a field belongs to, or null.
a_variable* anonymous_parent_variable_of(a_symbol* symbol);
void select_anonymous_union_member(a_variable* variable, a_source_position position,
                                   an_operand* result, a_field* field, a_ref_entry* references);

// __func__, __FUNCTION__ and __PRETTY_FUNCTION__ at the current token.
void scan_function_name_keyword(a_token_kind token, an_operand* result);
const char* spelling_for_function_name_token(a_token_kind token);
// The text of __PRETTY_FUNCTION__ for the routine.
std::string pretty_function_name(a_routine* routine);

// The field of the object (a pointer for "->") selected into result.
void make_field_selection(an_operand* object, a_field* field, a_boolean arrow, an_operand* result);
