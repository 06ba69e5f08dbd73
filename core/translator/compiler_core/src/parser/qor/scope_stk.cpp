#include "parser/qor/scope_stk.h"

a_scope_stack_entry* scope_stack = nullptr;
int scope_stack_allocated = 0;
int curr_scope_depth = -1;
int function_scope_depth = -1;
