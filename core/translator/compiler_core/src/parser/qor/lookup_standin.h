#pragma once

// Stand-in: the scope stack's inner levels, name lookup, entering symbols
// with their redeclaration checks and symbol references come with the scope
// and lookup code. What is here does the least the declarations need: a
// prototype level can be pushed and popped, names are found on the active
// lists, and class or namespace lookups report that they are missing.

#include "parser/qor/fe_common.h"
#include "parser/qor/il_def.h"
#include "parser/qor/symbol_tbl.h"

a_symbol* lookup_identifier_with_options(identifier_locator* locator, unsigned options);
a_symbol* curr_scope_id_lookup(identifier_locator* locator, unsigned options);
a_symbol* lookup_member_in_class(identifier_locator* locator, a_type* class_type,
                                 unsigned options);
a_symbol* lookup_in_namespace(identifier_locator* locator, a_namespace* ns, unsigned options);
a_boolean symbols_denote_same_entity(a_symbol* a, a_symbol* b);

a_scope* push_scope(uint8_t kind, int32_t scope_number, a_type* assoc_type,
                    a_routine* assoc_routine);
void push_class_reactivation_scope(a_type* class_type, int32_t sequence_limit);
void pop_class_reactivation_scope();
// Pops a level other than the file scope (called by pop_scope).
void pop_inner_scope_level();

void record_symbol_reference(uint32_t kinds, a_symbol* symbol, a_source_position* position,
                             a_boolean counts_as_use);
void record_symbol_declaration(uint32_t kinds, a_symbol* symbol, a_source_position* position,
                               a_boolean redefinition);

// The hidden extern symbol of a declaration with linkage.
a_symbol* declare_symbol_in_curr_scope(a_symbol_kind kind, identifier_locator* locator,
                                       a_boolean reported);
a_symbol* find_prior_extern_declaration(identifier_locator* locator, a_boolean is_routine,
                                        a_type* type, identifier_locator* locator_out);
a_symbol* declare_overload_of_symbol(a_symbol_kind kind, identifier_locator* locator,
                                     a_boolean flag, a_symbol* existing, a_symbol** set_out);
a_symbol* declare_typedef_symbol(a_type* type, identifier_locator* locator, int depth,
                                 a_boolean reported);
void declare_undefined_symbol_for_locator(identifier_locator* locator);

// The language linkage in effect (2 C++, 3 C) and whether the declaration
// stands inside a linkage-specification block.
a_name_linkage_kind scope_linkage_mode();
a_boolean in_linkage_specification_block();
void push_scope_mode_flags(a_name_linkage_kind linkage);
void pop_scope_mode_flags();
