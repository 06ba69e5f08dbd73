#pragma once

// Initializers: the walk that turns a brace-enclosed list (with brace
// elision, designators and strings for character arrays) into a constant
// tree, the initializers of declarations with their constant or dynamic
// initialization, and the checks of objects declared without one.

#include "parser/qor/decls.h"

struct a_current_object;

// a_variable::flags: initialized; elements left to zero-initialization;
// initialized in parentheses.
inline constexpr uint8_t vf_initialized = 0x20;
inline constexpr uint8_t vf_incomplete_initializer = 0x40;
inline constexpr uint8_t vf_direct_initialization = 0x80;

// a_dynamic_init::flags: copies from a source object; initialized after a
// statement of its block; elements left to zero-initialization; made for a
// constructor initializer; its destructor was attached afterwards.
inline constexpr uint8_t dif_copying = 0x01;
inline constexpr uint8_t dif_after_statement = 0x10;
inline constexpr uint8_t dif_incomplete_initializer = 0x20;
inline constexpr uint8_t dif_from_ctor_initializer = 0x40;
inline constexpr uint8_t dif_destructor_attached_later = 0x80;
// a_dynamic_init::flags3 of a constructor call: value-initialization
// (written "()").
inline constexpr uint8_t dif3_value_initialization = 0x01;

// a_ctor_init::byte_1: made by default, not named in the member-initializer
// list.
inline constexpr uint8_t cif_implicit = 0x01;

// a_constant::flags of an aggregate: written with braces.
inline constexpr uint8_t cf_braced = 0x40;

// The state of one initializer, owned by the caller and passed down the
// walk.
struct an_init_state {
    a_boolean constant_required;          // the object has static storage
    a_boolean incomplete;                 // members or elements left to zero-initialization
    a_boolean uninitialized_const_member; // the default fill met a const or reference member
    a_boolean pending_comma;              // a comma that belongs to the enclosing list
    a_boolean in_expression;              // part of an expression
    a_source_position end_position;
    uint8_t designator_state; // 0 none, 1 another designator follows, 2 designation complete
};

void init_init_state(an_init_state* state, a_boolean constant_required, a_boolean in_expression);

// The walk of one level of an initializer. *type is replaced by the
// completed array type for an array of unknown bound. *consumed_nothing is
// set when an unbraced inner aggregate without elements consumed no token
// (C++).
a_constant* get_initializer(a_type** type, an_init_state* state, a_current_object* enclosing,
                            a_boolean* consumed_nothing, a_boolean nested_brace_mode);
// One scalar initializer. With a dynamic initialization given (or made when
// dynamic values are allowed and one is needed), the value goes into it and
// the result is null; otherwise the constant is returned.
a_constant* scan_scalar_initializer(a_boolean dynamic_allowed, a_boolean constant_required,
                                    a_boolean in_expression, a_type* type,
                                    a_dynamic_init** dynamic_init);
// A string for a character array at the level (or none). FALSE when no
// string stands here; otherwise *result is the string (or the error
// constant) and *type may be completed.
a_boolean scan_string_initializer(a_current_object* level, a_type** type, a_constant** result);
// TRUE when the string fits the array; the string is retyped to the array's
// length and an array of unknown bound is completed (*type replaced).
a_boolean check_string_initializer_fits(a_type** type, a_constant* string);
// A new array type like the array of unknown bound, with the count.
a_type* complete_array_type(a_type* type, uint64_t count);

// The "{" of an initializer (its "}" becomes a stop token) and the "}",
// whose position ends the initializer.
void accept_initializer_lbrace();
void expect_initializer_rbrace(an_init_state* state);

// Designators (in the modes that accept them) at the current token.
a_boolean designator_follows();

// After "=" or at "(" of a declaration.
void scan_declaration_initializer(a_symbol* symbol, a_source_position* position,
                                  a_boolean block_extern_redeclaration, a_boolean parenthesized,
                                  a_boolean is_parameter, a_boolean* incomplete_type,
                                  decl_position_block* positions);
void gen_dynamic_initialization(a_variable* variable, a_dynamic_init* init,
                                a_local_static_init** local_static_record,
                                a_source_position* position, a_statement** statement);
// C++: TRUE when the object counts as initialized by default construction.
a_boolean check_default_initialization(a_symbol* symbol, a_source_position* position);
// The checks of an object without initializer; with no symbol, of a
// new-expression.
void check_new_initializer(a_symbol* symbol, a_type* type);
// A braced initializer inside an expression (at "{").
void scan_braced_initializer_for_expr(a_type** type, a_boolean for_automatic_object,
                                      a_boolean* incomplete, a_dynamic_init** dynamic_init);
// The number of innermost elements of the array (1 when a size is not
// known).
uint64_t innermost_element_count(a_type* array_type, a_type* element_type);
a_constant* make_ctor_call_initializer(a_dynamic_init* element_init, a_type* array_type,
                                       a_type* element_type, a_dynamic_init* aggregate_init,
                                       uint64_t element_count);
void add_default_args_to_ctor_call(a_dynamic_init* init);
// The call of the constructor with no arguments but its default ones.
a_dynamic_init* default_constructor_call(a_routine* constructor);
void set_dynamic_init_destructor(a_dynamic_init* init, a_routine* destructor);

// The class marks the initializers read.
a_boolean class_is_aggregate(a_type* class_type);
a_boolean class_has_constructors(a_type* class_type);
a_boolean class_is_trivially_default_constructible(a_type* class_type);
// The class is marked as having a const member (C++: or a reference member).
a_boolean class_has_const_or_reference_mark(a_type* class_type);
a_routine* class_destructor(a_type* class_type);
// A selected default constructor that runs code: the trivial one a class
// declares implicitly is never called.
inline a_boolean constructor_runs_code(const a_routine* constructor) {
    return constructor != nullptr && !(constructor->flags2 & rf2_trivial_default_constructor);
}

// Constructor initializers: the initializations of a constructor's members
// in declaration order (parse_list: read the member-initializer list at
// ":"), and the destructions of a destructor's members in reverse order.
a_ctor_init* scan_ctor_initializers(a_routine* constructor, a_boolean parse_list);
a_ctor_init* gen_member_destructions(a_routine* destructor);
// TRUE when both fields are members of one union (through anonymous members).
a_boolean fields_in_same_union(a_field* a, a_field* b);
