#pragma once

// Helpers shared by the class_decl* files, and the member machinery of C++
// classes that the class body hands members to (member functions, friends,
// base classes, member using-declarations, deferred bodies).

#include "parser/qor/class_decl.h"
#include "parser/qor/declarator.h"

a_boolean class_code_cplusplus();
a_boolean class_code_gnu_mode();
// Records the class membership of a member symbol and its entity.
void set_class_membership(a_symbol* symbol, a_source_corresp* entity, a_type* class_type);
// The access bits of an entity.
void set_entity_access(a_symbol* symbol, a_source_corresp* entity, uint8_t access);
// The parent of a tag or enumerator declared at the depth (C++).
void set_member_parent(a_symbol* symbol, a_source_corresp* entity, int depth);
// The class of the innermost class level (null when none).
a_type* class_of_current_level();

// ---------------------------------------------------------------------------
// The C++ member machinery (class_decl_standin.cpp)

// The base clause at ":" of a class head.
void scan_base_clause(a_type* class_type, a_class_definition_state* state);
// A member function (or member function template) declaration.
a_symbol* declare_member_function(a_member_decl_info* record, identifier_locator* locator,
                                  a_type* class_type, a_type* type,
                                  decl_parse_state* parse_state, a_boolean definition,
                                  a_class_definition_state* state, an_attribute* attributes);
// A friend declaration of a function, and of a class.
a_symbol* declare_friend_function(a_member_decl_info* record, identifier_locator* locator,
                                  a_type* class_type, a_type* type, a_boolean definition);
void declare_friend_class(a_type* type, a_type* class_type, a_member_decl_info* record);
// A member using-declaration or access declaration.
void scan_member_using_declaration(a_type* class_type, a_class_definition_state* state);
// The body of a member function defined in its class, cached for parsing
// once the outermost class is complete.
void prescan_function_definition(a_symbol* symbol, a_type* class_type);
// Deferred work of the outermost class.
void queue_class_for_deferred_work(a_type* class_type);
void finish_curr_routine_fixup();
// The pure specifier "= 0" after a member function declarator.
void scan_pure_specifier(a_symbol* symbol);
// A member declaration in an instantiation or a template parser call.
void scan_member_template_declaration(a_class_definition_state* state);
// Implicitly declared special members and their selection.
a_symbol* declare_implicit_member(a_type* class_type, uint8_t kind, a_type* parameter_type,
                                  a_class_definition_state* state,
                                  a_type_qualifier_set object_memory = 0);
