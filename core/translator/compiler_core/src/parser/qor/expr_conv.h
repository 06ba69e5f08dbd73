#pragma once

// Applying conversions to operands: the general conversion predicate, the
// conversion of an operand to a destination type, and the preparation of
// initializations, assignments and parameters.

#include "parser/qor/exprutil.h"
#include "parser/qor/types.h"

// How a conversion is done (the result of the conversion predicates).
struct a_user_conversion {
    a_routine* routine; // the constructor or conversion function; null when none
    a_symbol* symbol;
    uint8_t is_bitwise_copy;
    uint8_t binds_lvalue;
    uint8_t is_unusable;
    uint8_t needs_class_adjustment;
    uint8_t via_reference_result;
    uint8_t copy_checked;
    uint8_t needs_recheck;
    uint8_t is_dependent;
    a_conversion_description std_conversion;
};

void clear_user_conversion(a_user_conversion* conversion);

// Options of conversion_possible.
inline constexpr unsigned cpo_allow_bitwise_copy = 0x01;
inline constexpr unsigned cpo_conversion_functions = 0x02;
inline constexpr unsigned cpo_implicit = 0x04;
inline constexpr unsigned cpo_loose_result = 0x08;
inline constexpr unsigned cpo_no_diagnostics = 0x10;
inline constexpr unsigned cpo_transparent_union = 0x20;
// prep_conversion_operand: no conversion step may be needed.
inline constexpr unsigned cpo_no_step = 0x40;

// TRUE when the operand converts to the destination (not a reference); the
// operand may be given its standard conversions and, on failure, becomes an
// error operand after the caller's diagnostic.
a_boolean conversion_possible(an_operand* operand, a_type* dest_type, unsigned options,
                              int diagnostic, a_source_position* position,
                              a_user_conversion* conversion);
// conversion_possible, unless the conversion (from overload resolution) is
// already known: usable and not to be worked out again.
a_boolean conversion_possible_unless_known(an_operand* operand, a_type* dest_type,
                                           unsigned options, int diagnostic,
                                           a_source_position* position,
                                           a_user_conversion* conversion);
void convert_operand(an_operand* operand, a_type* dest_type, a_user_conversion* conversion);
void prep_conversion_operand(an_operand* operand, a_type* dest_type,
                             a_user_conversion* known_conversion, unsigned options, int diagnostic,
                             a_source_position* position);
void prep_assignment_operand(an_operand* operand, a_type* dest_type, int diagnostic,
                             a_source_position* position);
// Options of initialize_from_operand and bind_reference.
inline constexpr unsigned ifo_check_returned_local = 0x01; // a return statement's operand
inline constexpr unsigned ifo_lifetime = 0x02;             // a declared reference
inline constexpr unsigned ifo_block_lifetime = 0x04;       // its temporary lives in the block
inline constexpr unsigned ifo_object_binding = 0x08;       // the object of an assignment
inline constexpr unsigned ifo_static_lifetime = 0x10;      // a reference with static storage
inline constexpr unsigned ifo_ignore_access = 0x20;        // a C-style cast: any base is reached
void initialize_from_operand(an_operand* operand, a_type* dest_type, int diagnostic,
                             a_source_position* position, unsigned options = 0);
void initialize_parameter(an_operand* operand, a_param_type* parameter, int diagnostic,
                          a_source_position* position);

// ---------------------------------------------------------------------------
// References (C++)

// What the direct-binding test found out about a reference and an operand.
struct a_reference_binding {
    a_boolean referred_is_const;
    a_boolean referred_is_const_volatile;
    a_boolean temporary_allowed; // const and not volatile
    a_boolean drops_qualifiers;  // the operand has a cv-qualifier the referred type lacks
    a_boolean compatible;        // the operand's type fits the referred type
    a_boolean dependent;
    a_symbol* overloaded_function; // what an overload set resolves to
};

// The type with its unnamed typeref levels (qualifier and attribute
// wrappers) skipped; a named typedef ends the walk.
a_type* vyr_maybe_strip_typerefs(a_type* type);
// The first type (the referred type of a reference) with its own
// cv-qualifiers and all qualifiers of the second, memory attribute included;
// the first type's own memory and extended attributes are dropped first.
a_type* type_qualified_like(a_type* type, a_type* like);
a_type* reference_to_type_qualified_like(a_type* reference_type, a_type* like);
a_type* pointer_to_type_qualified_like(a_type* type, a_type* like);
// TRUE when the reference binds the operand directly. With a null operand
// the operand is an lvalue of operand_type (not a bit-field).
a_boolean reference_binding_is_direct(an_operand* operand, a_type* operand_type,
                                      a_type* reference_type, a_reference_binding* result);
// Turns the operand into the reference's value: the address of what it
// binds (options: ifo_ above).
void bind_reference(an_operand* operand, a_type* reference_type,
                    a_user_conversion* known_conversion, unsigned options, int diagnostic);
// Converts the operand into a temporary of dest_type (not a reference) and
// leaves a pointer to it that converts to pointer_type; FALSE after a
// diagnostic.
a_boolean convert_operand_into_temp(an_operand* operand, a_type* dest_type, a_type* pointer_type,
                                    a_user_conversion* known_conversion, int diagnostic,
                                    a_source_position* position);
// Warns when a returned reference designates a local variable or a
// temporary.
void warn_if_returning_reference_to_local(an_operand* operand);

struct an_overload_candidate;

// Class paths (C++).
a_boolean user_defined_conversion_possible(an_operand* operand, a_type* dest_type, unsigned options,
                                           a_user_conversion* conversion, a_boolean* diagnosed);
// A constructor of the destination class or a conversion function of the
// operand's class that converts; on ambiguity *ambiguous is set and the
// candidates are handed out when asked.
a_boolean conversion_to_class_possible(an_operand* operand, a_type* dest_class, unsigned options,
                                       a_user_conversion* conversion, a_boolean* ambiguous,
                                       an_overload_candidate** candidates_out = nullptr);
// A class whose copies and assignments are bitwise (the implicit, trivial
// ones).
a_boolean class_copies_bitwise(a_type* type);
// A class whose copy assignments are bitwise, whatever its copy constructor.
a_boolean class_assigns_bitwise(a_type* type);
a_boolean class_constructs_bitwise(a_type* type);
void prep_class_bitwise_copy_operand(an_operand* operand);
// The dynamic initialization of a class object from an operand, by the
// conversion chosen for it; and, when expr_out is given, the expression of
// the initialized temporary.
void determine_dynamic_init_for_class_init(an_operand* operand, a_type* class_type,
                                           a_user_conversion* conversion,
                                           a_boolean for_declared_object, a_dynamic_init** init_out,
                                           an_expr_node** expr_out);
// Applies a user-defined, bitwise or dependent conversion: the call of the
// conversion function, or a temporary built by the constructor.
// make_temporary: a bitwise copy is made into a new temporary too.
void user_convert_operand(an_operand* operand, a_type* dest_type, a_user_conversion* conversion,
                          a_boolean make_temporary = FALSE);
// The class operand becomes the object pointer a call of the conversion
// function passes.
void set_up_for_conversion_function_call(a_routine* routine, a_symbol* symbol, an_operand* operand);
void convert_class_operand_to_builtin_category(an_operand* operand, unsigned type_set,
                                               a_boolean* handled);
a_dynamic_init* copy_initialize_class_object(an_operand* operand, a_type* class_type,
                                             int diagnostic);
void copy_initialize_class_operand(an_operand* operand, a_type* class_type, int diagnostic);

// ---------------------------------------------------------------------------
// Constructor calls (C++)

// Stops with an internal error at a constructor that cannot be called yet.
void require_callable_constructor(a_routine* constructor);
// TRUE when the routine is a copy constructor of the class (further
// parameters defaulted).
a_boolean is_copy_constructor_of(a_routine* routine, a_type* class_type);
// The initialization of the temporary object the operand is, when the object
// the operand initializes can take it over (the copy is elided); else null.
a_dynamic_init* elidable_temporary_init(an_operand* operand);
// The arguments converted to the constructor's parameters, default arguments
// appended.
an_expr_node* convert_constructor_arguments(a_routine* constructor,
                                            an_operand_list_entry* arguments,
                                            a_source_position* end_position);
// The initialization of a class object by the chosen constructor from the
// argument list: a constructor call, or the taken-over temporary or bitwise
// copy a copy of a class value comes to; null after an error.
a_dynamic_init* make_constructor_call_init(a_routine* constructor, a_type* class_type,
                                           an_operand_list_entry* arguments,
                                           a_source_position* position,
                                           a_source_position* end_position);
// The operand initializes the constructor's first parameter (an extra
// argument, when given, the second); the argument list with the default
// arguments of the remaining parameters.
void set_up_for_constructor_call(an_operand* operand, a_routine* constructor,
                                 an_operand* extra_argument, an_expr_node** arg_list);
// A constructor-call initialization of a new temporary of the constructor's
// class (or of temp_type); the operand becomes the temporary.
a_dynamic_init* make_constructor_dynamic_init(a_routine* constructor, an_expr_node* args,
                                              a_type* temp_type, a_boolean direct_init,
                                              a_source_position* position, an_operand* operand);
// The operand becomes the temporary of the class that init initializes.
void make_class_temporary_operand(a_dynamic_init* init, a_type* type, an_operand* operand);
// The copy constructor overloading chooses for a source of the class with
// the given qualifiers. None when the class needs none (no_copy_needed), when
// the choice is ambiguous, or when no constructor fits; for an rvalue source
// a constructor taking a non-const reference is only returned (in
// non_const_only) when it is the only one.
a_routine* select_overloaded_copy_constructor(a_type* class_type,
                                              a_type_qualifier_set source_qualifiers,
                                              a_boolean source_is_rvalue,
                                              a_source_position* position, a_boolean* ambiguous,
                                              a_routine** non_const_only,
                                              a_boolean* no_copy_needed);
// The same in an expression context of its own.
a_routine* select_copy_constructor(a_type* class_type, a_type_qualifier_set source_qualifiers,
                                   a_boolean source_is_rvalue, a_source_position* position,
                                   a_boolean* ambiguous, a_routine** non_const_only,
                                   a_boolean* no_copy_needed);
// Strict mode: the copy constructor an elided copy would have called must
// still be usable (warnings Pz290, Pz692, Pz334, Pz691).
void check_elided_copy_constructor(a_type* class_type, a_source_position* position);

// Offers an operator (by its operator code) to operator overloading, with
// the candidates and diagnostics the operator asks for; TRUE when
// overloading produced the result.
a_boolean check_for_operator_overloading(int opname_kind, an_operand* left, an_operand* right,
                                         a_source_position* position, uint32_t tsn,
                                         an_operand* result);
