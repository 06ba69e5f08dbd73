#pragma once

// Expressions: the operator-precedence scanner, the expression-context
// stack, the entry points that statements, declarations, pragmas and the
// preprocessor call, and the operator scanners.

#include "parser/qor/exprutil.h"
#include "parser/qor/fe_common.h"
#include "parser/qor/lexical.h"

#include <vector>

struct a_constant;
struct an_expr_node;
struct a_dynamic_init;
struct an_object_lifetime;
struct a_pending_destructor_ref;
struct a_variable;
struct a_param_type;

// ---------------------------------------------------------------------------
// The expression-context stack

enum an_expr_stack_kind : uint8_t {
    esk_pp_expression = 0,
    esk_integral_constant = 1,
    esk_template_argument = 2,
    esk_constant = 3,
    esk_normal = 4,
    esk_unevaluated = 5,
};

// One level of expression context; owned by whoever pushes it (normally a
// local of the pushing routine).
struct an_expr_stack_entry {
    an_expr_stack_entry* previous;
    an_expr_stack_kind kind;
    a_ref_entry* saved_pending_references;
    uint8_t evaluated;
    uint8_t potentially_evaluated;
    uint8_t in_default_argument;
    uint8_t in_template_argument;
    uint8_t prototype_parameters_allowed;
    uint8_t initializes_result_object;
    uint8_t constant_required;
    uint8_t conditionally_evaluated;
    a_pending_destructor_ref* pending_destructor_references;
    int32_t paren_depth;
    an_object_lifetime* full_expression_lifetime;
    a_dynamic_init* lifetime_list_at_start;
};

// The innermost expression context (null when no expression is scanned).
extern an_expr_stack_entry* expr_stack_top;
// Where the (sub)expression being scanned starts, and where the last
// finished expression ended.
extern a_source_position expr_start_position;
extern a_source_position expr_end_position;

void push_expr_stack(an_expr_stack_kind kind, an_expr_stack_entry* entry, a_boolean no_lifetime);
an_expr_stack_entry* pop_expr_stack();
a_boolean in_expression_scan();

// Flags of scan_expr_full.
inline constexpr unsigned sef_comma_ends = 0x001;
inline constexpr unsigned sef_cast_operand = 0x002;
inline constexpr unsigned sef_address_operand = 0x004;
inline constexpr unsigned sef_paren_consumed = 0x008;
inline constexpr unsigned sef_bound_function_allowed = 0x010;
inline constexpr unsigned sef_extension_seen = 0x040;
inline constexpr unsigned sef_direct_address_operand = 0x100;
inline constexpr unsigned sef_assign_ends = 0x200;
inline constexpr unsigned sef_for_header = 0x400;

// Precedence levels of the operators.
inline constexpr int prec_comma = 1;
inline constexpr int prec_assignment = 2;
inline constexpr int prec_conditional = 3;
inline constexpr int prec_logical_or = 4;
inline constexpr int prec_logical_and = 5;
inline constexpr int prec_bit_or = 6;
inline constexpr int prec_bit_xor = 7;
inline constexpr int prec_bit_and = 8;
inline constexpr int prec_min_max = 9;
inline constexpr int prec_equality = 10;
inline constexpr int prec_relational = 11;
inline constexpr int prec_shift = 12;
inline constexpr int prec_additive = 13;
inline constexpr int prec_multiplicative = 14;
inline constexpr int prec_ptr_to_member = 15;
inline constexpr int prec_cast = 16;
inline constexpr int prec_unary = 17;
inline constexpr int prec_postfix = 18;

// Nested scans deeper than this end the compilation (Pz143) instead of
// overflowing the native stack.
inline constexpr int max_expr_nesting_depth = 2000;
// The IL trees an expression builds are walked recursively: nested scans
// and operators chained at one level (a + b + c ...) together deeper than
// this end the compilation (Pz143) too.
inline constexpr int max_expr_tree_depth = 20000;

// TRUE when the token does not continue an expression scanned at level.
a_boolean operator_ends_expression(a_token_kind token, unsigned flags, int level);
// Scans one expression at level into result.
void scan_expr_full(an_operand* result, an_operand* bound_function_selector, int level,
                    unsigned flags);
// Enters one level of nested expression scanning (Pz143 past the limit); the
// matching leave_nested_expression undoes it.
void enter_nested_expression();
void leave_nested_expression();
// One level of nested scanning for as long as it lives: the count stays right
// when a catastrophe unwinds the scan. Any construct that nests by recursion
// (expressions, braced initializers, class bodies, typeof operands) holds one
// per level, so that all of them share the one limit.
struct a_nested_expression_guard {
    a_nested_expression_guard() { enter_nested_expression(); }
    ~a_nested_expression_guard() { leave_nested_expression(); }
    a_nested_expression_guard(const a_nested_expression_guard&) = delete;
    a_nested_expression_guard& operator=(const a_nested_expression_guard&) = delete;
};

// ---------------------------------------------------------------------------
// Entry points

an_expr_node* scan_condition_expression(a_boolean promote);
an_expr_node* scan_loop_condition();
an_expr_node* scan_expression_statement_expr(a_boolean extension_seen, a_boolean in_for_header,
                                             a_boolean in_statement_expression);
an_expr_node* scan_computed_goto_target(a_type* target_type, int diagnostic);
void scan_default_argument_expression(a_param_type* parameter);
an_expr_node* scan_return_expression(a_type* return_type, int diagnostic,
                                     a_dynamic_init** init_result);
void scan_preprocessor_expression(a_constant* result);
void scan_integral_constant_expression(a_constant* result);
void scan_integral_constant_expression_nested(a_constant* result);
// TRUE when the result is not the error constant.
a_boolean scan_constant_expression(a_constant* result);
void scan_enumerator_value_expression(a_type* type, a_constant* result);
void scan_pragma_constant_expression(a_constant* result, a_boolean accept_non_constant,
                                     int diagnostic);
// The expression of an extended-asm operand.
an_expr_node* scan_asm_operand_expression(a_boolean is_output);
void scan_type_from_expression(a_symbol* type_symbol);
void scan_nonconstant_dimension_expression(a_boolean in_prototype, a_boolean* is_constant,
                                           an_expr_node** expr, a_constant* constant);
// Template arguments.
void convert_to_template_param_type(a_type* parameter_type, an_operand* operand,
                                    a_constant* constant_result);
void scan_template_argument_expression(a_type* parameter_type, a_constant* result);
an_operand_list_entry* scan_template_nontype_argument_expression();
an_expr_node* convert_expression_for_initialization(an_expr_node* expr, a_param_type* parameter,
                                                    a_source_position* position);
an_expr_node* make_entity_reference_operand(a_variable* variable, a_boolean for_switch);

an_expr_node* make_indirect_operator_node(an_expr_node* pointer_node,
                                          an_expr_operator_kind operator_kind,
                                          an_expr_node* second_operand);

// Conversions of controlling expressions.
void convert_switch_condition(an_operand* operand, a_boolean promote);
void convert_boolean_condition(an_operand* operand, a_boolean no_class_conversion);

// Full expressions (C++; nothing to do in C).
an_expr_node* finish_full_expression(an_expr_node* node);
void finish_full_expression_init(a_dynamic_init* init);
void discard_full_expression_lifetime();

// ---------------------------------------------------------------------------
// Operator scanners

void scan_parenthesized_operand(an_operand* result, an_operand* bound_function_selector,
                                unsigned flags);
void scan_multiplicative_operator(an_operand* left, an_operand* result);
void scan_additive_operator(an_operand* left, an_operand* result);
void scan_shift_operator(an_operand* left, an_operand* result);
void scan_relational_operator(an_operand* left, an_operand* result);
void scan_equality_operator(an_operand* left, an_operand* result);
void scan_min_max_operator(an_operand* left, an_operand* result);
void scan_bit_operator(an_operand* result, an_operand* left);
void scan_logical_operator(an_operand* left, an_operand* result);
void scan_conditional_operator(an_operand* condition, an_operand* result);
void scan_assignment_operator(an_operand* result, an_operand* left);
void scan_compound_assignment_operator(an_operand* left, an_operand* result);
void scan_comma_operator(an_operand* left, an_operand* result);
void scan_arith_prefix_operator(an_operand* result);
void scan_prefix_incr_decr(an_operand* result);
void scan_postfix_incr_decr(an_operand* operand, an_operand* result);
void scan_address_operator(an_operand* result);
void scan_label_address_operator(an_operand* result);
void scan_indirection_operator(an_operand* result);
void scan_subscript_operator(an_operand* array, an_operand* result);
void scan_function_call(an_operand* callee, an_operand* object, an_operand* result);
// In a template definition, the call each instance makes with its own
// arguments (operation 167, or 168 with an object): the callee, the object
// and the arguments (their list is freed) become template values.
void make_dependent_call(an_operand* callee, an_operand* object, an_operand_list_entry* list,
                         an_operand* result);
void scan_functional_cast(a_type* type, a_source_position* type_position, an_operand* result,
                          unsigned flags);
// C++: the type named by the simple type keyword (or typename specifier or
// __typeof__) at the current token, before an explicit conversion in
// functional notation.
a_type* scan_type_of_functional_cast();
// The operand of the "this" keyword inside a member function.
void scan_this_operand(an_operand* result);
// The constant zero of a type.
void make_zero_constant_of_type(a_type* type, a_constant* constant);

// Identifiers, member selection and the type-query, variable-argument,
// allocation and named-cast operators.
void scan_identifier(an_operand* result, unsigned flags, int level);
void scan_field_selection_operator(an_operand* object, unsigned flags, an_operand* result,
                                   an_operand* object_copy);
void scan_ptr_to_member_selection(an_operand* object, an_operand* result, an_operand* object_copy);
// "->" on a class object: operator-> is called while the operand is a class
// object; a class met twice is an error (classes_seen may be null).
void apply_arrow_operator_chain(an_operand* object, a_source_position* position,
                                std::vector<a_type*>* classes_seen);
void scan_sizeof_operator(an_operand* result);
void scan_alignof_operator(an_operand* result);
void scan_type_generic_operator(an_operand* result);
void scan_typeid_operator(an_operand* result);
void scan_intaddr_operator(an_operand* result);
void scan_segment_operator(an_operand* result);
void scan_class_trait_operator(an_operand* result, int trait);
void scan_va_start_operator(an_operand* result, a_boolean one_argument);
void scan_va_arg_operator(an_operand* result);
void scan_va_end_operator(an_operand* result);
void scan_va_copy_operator(an_operand* result);
// The target's intrinsic "void __va_start(va_list *)", which va_start lowers
// to: it stores the address of the first variable argument through its
// argument. Declared with the keywords of each unit.
extern a_routine* va_start_routine;
void predeclare_va_start_routine();
// new, delete and throw (throw is always Pz540: exception handling is never
// enabled).
void scan_new_operator(an_operand* result);
void scan_delete_operator(an_operand* result);
void scan_throw_operator(an_operand* result);
// The operator delete (operator delete[] for an array when array new is
// enabled) of the class, else the global one, for objects in the memory;
// null after Pz266 or Pz832.
a_routine* select_operator_delete(a_type* class_type, a_boolean is_global, a_boolean is_array,
                                  int memory, a_source_position* position);
// TRUE when an array of the class must keep its element count in front of
// its elements.
a_boolean array_new_needs_cookie(a_type* class_type, a_boolean with_constructors);
// TRUE when the routine takes a second parameter (a sized deallocation).
a_boolean routine_has_more_than_one_param(a_routine* routine);
// The one expression of a new-initializer, up to and including ")",
// converted to the type as an initialization; null after a diagnostic.
a_dynamic_init* scan_new_initializer_expression(a_type* type, int message);
// A constructor call applied to every element of the array type.
a_dynamic_init* make_array_ctor_initializer(a_dynamic_init* ctor_init, a_type* array_type);
void scan_const_cast_operator(an_operand* result);
void scan_dynamic_cast_operator(an_operand* result);
void scan_reinterpret_cast_operator(an_operand* result);
void scan_static_cast_operator(an_operand* result);
// The common "< type-id > ( expression )" of the named casts; TRUE when the
// target type passed its check.
struct a_cast_state;
a_boolean scan_named_cast_head(a_source_position* type_position, a_cast_state* cast_state,
                               a_source_position* operand_end, an_operand* operand);

// Support routines of the operator scanners.
void warn_if_no_effect(an_operand* operand);
a_boolean operand_needs_overload_check(an_operand* operand);
void set_operand_positions(an_operand* operand, a_source_position start, a_source_position end,
                           a_source_position* operator_position);
a_boolean expect_rparen_ignoring_stop();
void append_operand_list(an_operand_list_entry** list, an_operand_list_entry* more);
void warn_if_mixed_enum_types(an_operand* left, an_operand* right, a_source_position* position);
a_type* keep_enum_in_result_type(a_type* second_type, a_type* result_type, a_type* third_type);
a_boolean types_are_compatible_for_conditional(an_operand* left, an_operand* right);
a_boolean lvalue_types_allow_lvalue_result(a_type* type1, a_type* type2);
a_boolean constant_compare_operand(an_operand* left, an_operand* right,
                                   a_boolean* constant_is_right, a_boolean* non_constant_is_signed);
a_boolean unsigned_compared_with_constant(an_operand* left, an_operand* right,
                                          a_boolean* constant_is_right);
a_boolean constant_operand_sign(a_boolean constant_is_right, an_operand* left, an_operand* right,
                                int* sign);
void integer_operand_range(an_operand* operand, a_constant* min, a_constant* max);

// MISRA C helpers and the template-argument check of operators.
a_boolean operand_is_effectively_boolean(an_expr_node* expression, a_source_position* position);
a_boolean operand_is_unsigned_in_effect(an_operand* operand);
void check_misra_signed_bitwise(an_operand* operand);
void check_misra_logical_operand(an_operand* operand, an_expr_operator_kind op, a_boolean is_right);
void mark_prefix_result_lvalue(an_expr_node* node);
void check_nonintegral_template_argument(an_operand* left, an_operand* right,
                                         a_source_position* position, an_operand* result,
                                         a_boolean* failed);

// Temporaries of full expressions: the walk that binds them (one of the two
// may be given).
void order_full_expression_temporaries(an_expr_node* expression, a_dynamic_init* init);

// ---------------------------------------------------------------------------
// Calls and their arguments

// The format description a routine type carries: the format kind (1
// printf-like, 2 scanf-like), the 1-based number of the format argument (0:
// the last declared parameter) and the argument count an unprototyped
// routine records (-1: none).
inline uint8_t& routine_format_kind(a_routine_type_supplement* extra) {
    return extra->byte_2;
}
inline uint8_t& routine_format_arg_index(a_routine_type_supplement* extra) {
    return extra->byte_1;
}
inline int16_t& routine_recorded_arg_count(a_routine_type_supplement* extra) {
    return extra->value_1;
}

// The arguments of one call as they are processed.
struct a_call_argument_state {
    a_routine* routine;
    a_boolean is_template_dependent;
    a_boolean has_param_info;
    a_param_type* next_param;
    a_boolean is_prototyped;
    a_boolean has_ellipsis;
    uint8_t format_kind;
    int32_t required_count;
    int32_t arg_count;
    an_expr_node* arg_nodes;
    an_expr_node* last_arg_node;
    int32_t format_arg_index;
    const char* format_cursor;
    int format_state;
    a_source_position position;
    // Parameters are no longer compared (too many arguments).
    a_boolean stop_param_checks;
    // The format argument was met.
    a_boolean format_done;
    // Where the argument list ends.
    a_source_position end_position;
};

void start_call_argument_processing(a_type* routine_type, a_routine* routine,
                                    a_call_argument_state* state);
void process_call_argument(an_operand* operand, a_call_argument_state* state);
void finish_call_argument_processing(a_call_argument_state* state);
int argument_matches_unprototyped_param(a_type* param_type, an_operand* operand);
// The type the next format conversion expects (null at the end of the
// string, or with invalid set after Pz226).
a_type* next_format_conversion(a_boolean scanf_like, const char** cursor, int* format_state,
                               a_source_position* position, a_boolean* pointer_expected,
                               a_boolean* sign_insensitive, a_type** alternative,
                               a_boolean* invalid);
void check_format_argument(a_call_argument_state* state, an_operand* operand);

// Scans the arguments of a call: converted at once (the IL nodes are
// returned) or, with make_list, kept as operands in *list.
an_expr_node* scan_call_arguments(a_type* routine_type, a_routine* routine,
                                  an_operand_list_entry** list, a_boolean paren_consumed,
                                  int* count, a_boolean make_list, a_boolean dependent,
                                  a_source_position* end_position);
// C++, at the token after the "(" of a constructor call's arguments: scans
// them up to and including the ")", chooses the constructor (Pz289, Pz309)
// and builds the initialization of the object in *init. The constructor, or
// null after a diagnostic.
a_routine* scan_ctor_arguments(a_type* class_type, a_source_position* position,
                               a_dynamic_init** init, int* argument_count,
                               a_source_position* end_position);
// Start of a translation unit: the call checks forget what they reported.
void expr_call_init_for_trans_unit();
// GNU: replaces a call of a foldable built-in by its constant; TRUE when it
// did.
a_boolean fold_gnu_builtin_call(an_operand* call);

// Call nodes and temporaries.
a_dynamic_init* alloc_dynamic_init_in_context(a_dynamic_init_kind kind);
a_dynamic_init* alloc_class_temp_init(a_dynamic_init_kind kind, a_type* type,
                                      a_source_position* position);
an_expr_node* make_temporary_object_node(a_type* type, a_dynamic_init* init,
                                         a_boolean yields_address, a_boolean caller_flag);
void bind_temporary_of_node(an_expr_node* node);
an_expr_node* make_class_temporary(a_type* type, a_boolean yields_address, a_boolean caller_flag,
                                   a_boolean allow_abstract, a_dynamic_init_kind kind,
                                   a_source_position* position, a_dynamic_init** init_out);
an_expr_node* make_call_node(an_expr_node* callee, a_type* routine_type, a_boolean virtual_call,
                             a_boolean qualified, a_boolean implicit, a_boolean flag_a,
                             a_boolean flag_b, a_source_position* position);
void make_call_operand(an_expr_node* callee, a_type* routine_type, a_boolean virtual_call,
                       a_boolean qualified, a_boolean implicit, a_boolean flag_a, a_boolean flag_b,
                       a_source_position* position, a_source_position* end_position,
                       an_operand* out);
// A direct call reads its routine: the address-taking references of the
// callee's name become plain reads.
void read_called_routine(an_operand* callee, a_routine* routine);
void make_call_from_function_operand(an_operand* function, an_operand* object,
                                     an_expr_node* arguments, a_boolean implicit, a_boolean flag_a,
                                     a_boolean flag_b, a_source_position* position,
                                     a_source_position* end_position, an_operand* out);

// ---------------------------------------------------------------------------
// Casts

// The target of a cast and where the cast stands.
struct a_cast_state {
    a_type* type;
    a_source_position position;
};

a_boolean check_cast_type(a_cast_state* state, a_boolean qualified, a_boolean allow_array);
a_boolean check_cast_to_array_type(an_operand* operand, a_type* array_type,
                                   a_source_position* position);
void scan_cast_operand(an_operand* operand, a_type* type, a_boolean is_functional, int level,
                       an_operand* object);
void scan_integral_cast_operand(an_operand* operand, a_boolean allow_floating, a_boolean no_comma,
                                int level);
a_boolean check_cast_in_constant_expression(an_operand* operand, a_type* type,
                                            a_source_position* position);
void c_style_cast_operand(a_type* type, an_operand* operand, an_operand* object,
                          a_source_position* position);
void lvalue_cast(a_type* type, an_operand* operand);
void make_lvalue_cast_node(an_expr_node** node, a_type* type);
void cast_to_void(a_type* type, an_operand* operand);
// A cast to a reference type: the operand becomes an lvalue of the referred
// type; need_temporary (from apply_user_defined_cast) copies an rvalue into
// a temporary first.
void cast_to_reference(a_type* type, an_operand* operand, a_boolean need_temporary,
                       a_source_position* position);
// TRUE when the cast is done: a reference that binds the operand directly
// (or a class conversion); *failed after an error. A C-style cast
// (c_style) reaches a base whatever its access.
a_boolean apply_user_defined_cast(a_type* type, an_operand* operand, a_boolean* need_temporary,
                                  a_boolean* failed, a_boolean c_style);
void cast_overloaded_function(an_operand* operand, a_type* type);
void cast_bound_member_function(a_type* type, an_operand* object, an_operand* operand,
                                a_source_position* position);
void scan_functional_class_construction(a_type* type, a_boolean failed,
                                        a_source_position* type_position, an_operand* result);
// GNU C: a union value made from the operand as the given member.
void make_union_value_operand(an_operand* operand, a_type* union_type, a_field* member,
                              a_source_position* position);

// Statement expressions and compound literals.
void scan_statement_expression(an_operand* result);
// The lvalue of a compound literal's object of the type, made by the
// dynamic initialization init.
void make_compound_literal_operand(a_dynamic_init* init, a_type* type, an_operand* result);
void scan_compound_literal(a_type* type, a_source_position* position, an_operand* result,
                           unsigned flags);
// TRUE when the token can start an expression (the operand of throw, and
// the token after a parenthesized type-id).
a_boolean token_starts_expression(a_token_kind token);

// ---------------------------------------------------------------------------
// Predefined function names

// The predefined function-name tokens (__func__, __FUNCTION__,
// __PRETTY_FUNCTION__, __FUNCDNAME__).
a_boolean is_function_name_token(a_token_kind kind);
// Turns the current function-name token into a string literal holding the
// current function's name.
void function_name_string_literal(a_boolean flag);

// The heap memory that serves objects of the memory (negative when none).
int heap_memory_of(int memory);
