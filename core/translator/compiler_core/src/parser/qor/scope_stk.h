#pragma once

// The scope stack: one level per open scope, the file scope at depth 0. Only
// the fields the IL allocator uses exist so far; the stack itself (push, pop,
// lookup) comes with the scope-stack code.

#include "parser/qor/fe_common.h"
#include "parser/qor/mem_manage.h"

#include <cstdint>

struct a_scope;
struct an_object_lifetime;

struct a_scope_stack_entry {
    int32_t number;
    uint8_t kind;
    a_scope* assoc_scope;
    a_memory_region region;
    a_memory_region previous_region;
    // Discarded object lifetimes of this level, linked through next_sibling.
    an_object_lifetime* free_object_lifetimes;
    // Second flag byte; bits 0-1: instantiation mode (read by the
    // diagnostics' duplicate check).
    uint8_t flags2;
};

// Scope kinds the diagnostics look for.
inline constexpr uint8_t ssk_template_params = 8;
inline constexpr uint8_t ssk_template_instantiation = 9;

extern a_scope_stack_entry* scope_stack;
extern int scope_stack_allocated;
// Index of the innermost level (-1 when the stack is empty).
extern int curr_scope_depth;
// Index of the innermost function level (-1 outside functions).
extern int function_scope_depth;
