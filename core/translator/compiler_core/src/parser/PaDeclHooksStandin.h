#pragma once

// Stand-in: the bridge's declaration hooks (memory placement, vendor
// attributes, target checks of declarations) come with the target
// description. Until then the target names no attributes: a memory
// attribute qualifies the type as written, every vendor attribute is
// allowed, and no declaration is refused.

#include "parser/qor/fe_common.h"
#include "parser/qor/il_def.h"

struct decl_specifier_info;
struct a_symbol;

void vyr_apply_data_memory_attribute(a_type** type, decl_specifier_info* info, int placement_kind);
void vyr_apply_routine_memory_attribute(a_type** type, decl_specifier_info* info);
a_boolean vyr_variable_exempt_from_init_check(const uint32_t* object_attributes);
void vyr_check_type_attributes(a_type* type, a_source_position* position, a_boolean is_typedef);
a_boolean vyr_type_attribute_allowed_on_data(int number);
a_boolean vyr_type_attribute_allowed_on_function(int number);
a_boolean vyr_object_attribute_allowed_on_data(int number);
a_boolean vyr_object_attribute_allowed_on_function(int number);
const char* vyr_type_attribute_name(int number);
const char* vyr_object_attribute_name(int number);
a_boolean vyr_is_data_memory_attribute(int attribute);
void vyr_check_declaration_for_target(a_routine* routine);
void vyr_attach_pending_pragmas(a_symbol* symbol);
// TRUE when a direct call of the routine does not return.
a_boolean vyr_routine_never_returns(a_routine* routine);
// A variable whose type its initializer completed (an array of unknown
// bound); the target refuses nothing yet.
void vyr_check_completed_variable(a_variable* variable);
