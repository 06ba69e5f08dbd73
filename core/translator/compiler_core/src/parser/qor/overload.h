#pragma once

// C++ calls of functions named by an overload set, by a name only
// argument-dependent lookup finds, or by a function whose call waits for that
// lookup: the choice of the function, then its arguments.

#include "parser/qor/expr_conv.h"
#include "parser/qor/exprutil.h"
#include "parser/qor/fe_common.h"

#include <string>

struct a_symbol;
struct a_type;
struct an_expr_node;
struct an_arg_match;

// Whether the symbol is a usable candidate. explicit_template_args: the call
// gave template arguments; exclude_explicit: routines declared explicit are
// no candidates (reported through *explicit_excluded when given);
// skip_instantiation_point_check: the symbol was found only by
// argument-dependent lookup; exclude_internal_linkage: routines with internal
// linkage are no candidates.
a_boolean candidate_is_usable(a_symbol* symbol, a_boolean explicit_template_args,
                              a_boolean exclude_explicit, a_boolean skip_instantiation_point_check,
                              a_boolean exclude_internal_linkage, a_boolean* explicit_excluded);

// One selection: the inputs, then the outputs.
struct an_overload_request {
    // A routine, overload set or function template, or the undefined-name
    // symbol of an undeclared name.
    a_symbol* callee = nullptr;
    a_boolean has_explicit_template_args = FALSE;
    a_template_arg* explicit_template_args = nullptr;
    a_boolean has_object = FALSE;
    an_operand* object = nullptr;
    an_operand_list_entry* arguments = nullptr;
    a_boolean argument_dependent_lookup = FALSE;
    int no_match_diagnostic = 0;
    int ambiguity_diagnostic = 0;
    a_source_position position{};
    // Asked by plain calls: a single usable non-template function is
    // returned at once, with no_resolution_needed set.
    a_boolean want_no_resolution = FALSE;
    a_boolean no_resolution_needed = FALSE;
    a_boolean dependent = FALSE;
    // The matches of the chosen function, handed to the caller.
    an_arg_match* chosen_matches = nullptr;
    // A constructor call: the class of the object being constructed, whose
    // constructors take no object argument of their own.
    a_type* constructed_class = nullptr;
};

// The chosen function, or null after its diagnostic.
a_symbol* select_overloaded_function(an_overload_request* request);

// Devirtualization: the function operand becomes a bound member; a virtual
// call on an object whose complete type is known (a named variable of the
// object's class) becomes a direct call of that class's function.
void mark_call_not_virtual_if_object_known(an_operand* function, an_operand* object);

// The selection for a call of callee with the scanned arguments. On success
// callee becomes the called function's designator (converted to a pointer),
// *argument_nodes the argument list, and the routine type of the call is
// returned; null after a diagnostic.
// A member called without an object gets this as its object (in
// *implicit_object); *call_object is the object the call passes as its first
// argument (null for a static member or a non-member).
a_type* process_overloaded_call(an_operand* callee, an_operand* object,
                                an_operand_list_entry* arguments, a_source_position* position,
                                a_source_position* end_position, an_expr_node** argument_nodes,
                                an_operand* implicit_object = nullptr,
                                an_operand** call_object = nullptr);
// The implicit object of a member named without one: this, when the
// innermost function has one of the member's class; FALSE (and an error
// operand) otherwise.
a_boolean supply_implicit_object(a_symbol* chosen, a_symbol* member, a_source_position* position,
                                 a_boolean suppress_access_check, an_operand* object);
// The object converted to the class that declares the member (a pointer
// afterwards when it was converted); a protected member checked for use
// through the object's class when asked. *error when the object is unusable.
void adjust_object_for_member(an_operand* object, a_boolean* object_is_pointer, a_symbol* chosen,
                              a_symbol* name_symbol, a_boolean* error,
                              a_boolean check_protected_access, a_source_position* position);
// The member (a static member, an enumerator, a static member function)
// keeps the object expression for its side effects; in a constant context,
// or without side effects, the object is dropped.
void combine_object_with_static_member(an_operand* object, a_boolean object_is_pointer,
                                       an_operand* member);

// ---------------------------------------------------------------------------
// Candidates and the matches of their arguments

// How well one argument matches one parameter; lower is better.
enum a_match_level : int32_t {
    ml_exact = 0,
    ml_promotion = 1,
    ml_standard_conversion = 2,
    ml_user_conversion = 3,
    ml_ellipsis = 4,
    ml_error_operand = 5, // never rejects a candidate
    ml_no_match = 6,
};

struct an_arg_match {
    an_arg_match* next;
    int32_t match_level;
    uint8_t is_object_argument;
    a_type* param_type;
    a_type* builtin_conversion_type;
    a_user_conversion user_conversion;
};

struct an_overload_candidate {
    an_overload_candidate* next;
    a_symbol* routine_symbol;
    an_arg_match* arg_matches;
    // A function template (routine_symbol) with the arguments deduced for
    // the call; its specialization is made only when it is chosen.
    uint8_t is_function_template;
    uint8_t has_explicit_template_args;
    a_template_arg* deduced_template_args;
    // A constructor or conversion function considered for a user-defined
    // conversion, and the conversion it performs.
    uint8_t is_conversion_candidate;
    a_user_conversion conversion;
    // A built-in operator candidate: its alternative in the operator's
    // pattern string, and the common parameter type of an "=" alternative.
    const char* builtin_pattern;
    a_type* builtin_param_type;
    // A class object called through a conversion function to a pointer to
    // function: the conversion function.
    a_symbol* surrogate_conversion;
    // Work fields of select_best_candidate.
    an_arg_match* match_cursor;
    an_overload_candidate* next_in_best_set;
    uint8_t in_running;
    uint8_t is_best_somewhere;
    uint8_t in_best_set;
};

// The object whose member functions the candidates added while it is
// current may call: its class and cv-qualifiers, and why members were
// rejected.
struct an_object_context {
    a_boolean present = FALSE;
    a_type* class_type = nullptr;
    a_type_qualifier_set cv = 0;
    // The object's memory attribute; -1 when there is no object to check.
    int memory = -1;
    a_boolean rejected_for_qualifiers = FALSE;
    a_boolean rejected_for_no_object = FALSE;
};
// Makes context current until the scope ends; object_type is the object's
// type (not a pointer to it), or null for candidates without an object.
struct a_candidate_object_scope {
    explicit a_candidate_object_scope(an_object_context* context, a_type* object_type);
    ~a_candidate_object_scope();
    an_object_context* saved;
};

// Whether the innermost function scope has a this parameter, and which
// (this_variable may be null).
a_boolean variable_this_exists(a_variable** this_variable);
// Class members and functions declared in a block are found without
// argument-dependent lookup.
a_boolean lookup_result_suppresses_adl(a_symbol* callee);
// The candidates a lookup result contributes: a function, or every member of
// an overload set in set order. friend_entry: a friend function of an
// associated class, a candidate although ordinary lookup does not see it.
// has_explicit_args: the call gave template arguments (explicit_args, which
// may be empty); only function templates are candidates then.
void add_candidates_from_symbol(an_operand_list_entry* arguments, a_symbol* symbol,
                                a_boolean skip_instantiation_point_check,
                                an_overload_candidate** candidates, a_boolean friend_entry = FALSE,
                                a_boolean has_explicit_args = FALSE,
                                a_template_arg* explicit_args = nullptr);

// Forgets the free lists of the records (their memory goes with the unit's).
// The function of an overload set (or a single function) that a pointer,
// reference or pointer-to-member target of function type selects: an
// identical type first, else (not for a reference) one whose address
// converts; null when none or *ambiguous. static_cast_rules: the conversion
// is one a static_cast allows.
a_symbol* find_addr_of_overloaded_function_match(a_symbol* name, a_boolean explicit_args,
                                                 a_template_arg* args, a_type* target,
                                                 a_boolean static_cast_rules, a_match_level* level,
                                                 a_conversion_description* conversion,
                                                 a_boolean* dependent, a_boolean* ambiguous);

// The constant of a non-type template argument naming an overload set: the
// function the parameter type selects, as its address or, for a member
// function, its pointer-to-member constant. *error is the message number
// (no match, or ambiguous) when no function fits without a conversion, -1
// when the chosen one was already reported (access at position).
void resolve_overloaded_function_template_arg(a_symbol* name, a_boolean explicit_args,
                                              a_template_arg* args, a_type* parameter_type,
                                              a_constant* constant, int* error,
                                              a_source_position position);

// The function overload resolution chose from the name (an overload set or a
// function template): checked for ambiguity and access; FALSE when the
// choice is in error.
a_boolean verify_chosen_function(a_symbol* chosen, a_symbol* name, a_source_position position);
// The overload-set operand becomes the designator of the chosen function.
void make_chosen_function_operand(an_operand* operand, a_symbol* chosen);

void overload_reset();
an_arg_match* alloc_arg_match();
// The exact match of the object a member is called for, bound to a reference to
// its class with the wanted qualifiers (those it adds to the object's noted).
an_arg_match* exact_object_argument_match(a_type* this_class, a_type_qualifier_set wanted,
                                          a_type_qualifier_set have);
void free_arg_matches(an_arg_match* list);
an_overload_candidate* alloc_overload_candidate();
void free_overload_candidates(an_overload_candidate* list);

// Fills match for the operand (or, without one, an lvalue of arg_type)
// against param_type.
void determine_arg_match_level(an_operand* operand, a_type* arg_type, a_type* param_type,
                               a_boolean try_user_conversions, an_arg_match* match);
// Adds a candidate for the symbol at the head of *candidates when the
// arguments can be passed to it. try_user_conversions: arguments may need a
// constructor or conversion function; conversion_candidate: the symbol is a
// constructor considered for a user-defined conversion (no object takes
// part); exclude_explicit: constructors declared explicit are no candidates.
void determine_function_viability(
    an_operand_list_entry* arguments, a_symbol* symbol, a_boolean skip_usability_filter,
    a_boolean skip_instantiation_point_check, an_overload_candidate** candidates,
    a_boolean try_user_conversions = TRUE, a_boolean conversion_candidate = FALSE,
    a_boolean exclude_explicit = FALSE, a_boolean has_explicit_args = FALSE,
    a_template_arg* explicit_args = nullptr);
// Adds a candidate for a function of the routine type (reached through a
// conversion function of a called class object) when the arguments can be
// passed to it.
void determine_surrogate_viability(an_operand_list_entry* arguments, a_type* routine_type,
                                   an_overload_candidate** candidates);
// >0: lhs is better, <0: rhs is better, 0: neither.
int compare_arg_matches(an_arg_match* lhs, an_arg_match* rhs);
int compare_standard_conversions(a_conversion_description* lhs, a_conversion_description* rhs,
                                 a_boolean compare_rank);
int compare_candidates(an_overload_candidate* lhs, an_overload_candidate* rhs);
a_boolean candidates_are_same_function(an_overload_candidate* lhs, an_overload_candidate* rhs);
// Replaces *candidates by the result: one candidate with *ambiguous clear is
// the choice; with *ambiguous set the list holds the candidates to show; an
// empty list with both flags clear means no viable candidate.
void select_best_candidate(an_overload_candidate** candidates, a_source_position* position,
                           a_boolean* error_operand_ambiguity, a_boolean* ambiguous);
// Appends the candidate lines and the argument types to the open diagnostic
// and ends it.
// Without show_arguments (the candidates of a user-defined conversion) no
// argument line follows.
// With an operator code the operand types follow instead of the argument
// types; without show_arguments nothing follows the candidates.
void list_overload_candidates(int operator_code, an_overload_candidate* candidates,
                              an_operand* object, an_operand_list_entry* arguments,
                              a_boolean show_arguments = TRUE);

// ---------------------------------------------------------------------------
// Deduction of function template arguments from a call

// The type's qualifiers without the memory attribute and the extended
// attribute bits that a pointer to the type does not need (a pointer with
// only that attribute converts to a pointer to the unqualified type).
a_type* minimize_target_attributes(a_type* type);
// Adjusts a parameter type and an argument type (pointed-to or referred
// types) for deduction: memory attributes the two need not agree on go.
void adjust_deduction_memory_attributes(a_type** param, a_type** arg, a_boolean keep_attributes);
// The argument type an overload-set argument gives the deduction of the
// parameter: the one member that lets the template's parameters be
// deduced; FALSE when none or more than one does.
a_boolean deduce_from_overloaded_function_argument(a_symbol* function_template,
                                                   an_operand* argument, a_type* param_type,
                                                   a_type** arg_type);
// Deduces from one argument (the operand, or without one an argument of
// arg_type) against one parameter into *args.
a_boolean deduce_from_call_argument(a_type* param_type, an_operand* argument, a_type* arg_type,
                                    a_template_arg** args, a_symbol* function_template);
// The routine type of the template's specialization for the arguments
// deduced from the call (in *deduced), or null when deduction fails.
a_type* function_template_call_argument_deduction(a_type* prototype_type,
                                                  a_symbol* function_template,
                                                  an_operand_list_entry* arguments,
                                                  a_template_arg** deduced);
// The deduction list of the template started from the explicit arguments:
// one entry per parameter, those not given empty.
a_template_arg* explicit_args_for_deduction(a_symbol* function_template,
                                            a_template_arg* explicit_args);

// ---------------------------------------------------------------------------
// User-defined conversions

// The conversion function of the class (its own or a base's) whose result
// type, without qualifiers unless it is a class, is identical to the type;
// null when none.
a_routine* find_conversion_function(a_type* class_type, a_type* type);
// Adds a candidate for every conversion function of the source's class whose
// result suits the destination type (or, without one, a type of the
// type-set mask).
void try_conversion_function_match(an_operand* source, a_type* dest_type, unsigned type_set,
                                   a_boolean reference_required, a_boolean relaxed_result_class,
                                   a_boolean loose, an_overload_candidate** candidates);
// The unique conversion function that converts the source; on ambiguity
// *ambiguous is set and the candidates are handed out when asked.
a_boolean conversion_function_conversion_possible(an_operand* source, a_type* dest_type,
                                                  unsigned type_set, unsigned options,
                                                  a_user_conversion* conversion,
                                                  a_boolean* ambiguous,
                                                  an_overload_candidate** candidates_out);
// A conversion function whose reference result the reference binds.
a_boolean reference_conversion_function_possible(a_type* reference_type,
                                                 a_user_conversion* conversion, an_operand* source,
                                                 a_boolean* ambiguous,
                                                 an_overload_candidate** candidates_out);
// Converting operand E1 towards the type of operand E2 of "?:"; without
// collect an ambiguity is reported and the operand becomes an error.
a_boolean conditional_operand_conversion_possible(an_operand* operand, an_operand* other,
                                                  a_user_conversion* conversion,
                                                  a_boolean* ambiguous, a_boolean collect);
// Operators and class-object calls

// The operand-type patterns of the built-in candidates of an operator (by
// operator code): alternatives separated by ";", one code per operand; a
// leading "L" asks for an lvalue first operand, a leading "=" for one common
// type.
const char* operand_type_pattern_for_operator(int operator_code, a_boolean unary);
a_boolean type_matches_type_code(a_type* type, char code);
unsigned builtin_type_set_for_type_code(char code);
const char* name_for_type_code(char code);
// The text of a built-in candidate's information line.
std::string builtin_operator_text(int operator_code, const char* pattern);
void add_builtin_candidates(int operator_code, a_boolean unary, an_operand_list_entry* operands,
                            an_overload_candidate** candidates);
void try_builtin_operands_match(a_boolean lvalue, int operator_code, const char* pattern,
                                an_operand_list_entry* operands, an_overload_candidate** candidates,
                                a_type* fixed_type);
void add_common_type_builtin_candidates(a_boolean lvalue, int operator_code, const char* pattern,
                                        an_operand_list_entry* operands,
                                        an_overload_candidate** candidates);
// Converts a class operand for the chosen built-in candidate.
void adjust_operand_for_builtin_operator(an_arg_match* match, an_overload_candidate* candidate,
                                         int operand_number, an_operand* operand,
                                         a_boolean evaluated);
// The operand matches the parameter type without a conversion step.
a_boolean arg_converts_trivially(an_operand* operand, a_type* param_type);
// The operator (by operator code) on the operands through an operator
// function, or the class operands converted for a built-in operator. TRUE
// when result holds the call (or an error); FALSE when the scanner applies
// the built-in operator to the (possibly converted) operands.
// Calls an operator function chosen without overload resolution (a copy
// assignment a generated member uses) with the operands.
void call_selected_operator_function(a_symbol* chosen, an_operand* first, an_operand* second,
                                     a_source_position* position, an_operand* result);
a_boolean check_for_operator_overloading(int operator_code, a_boolean unary, a_boolean only_members,
                                         a_boolean builtin_candidates,
                                         a_boolean leave_missing_to_caller, an_operand* left,
                                         an_operand* right, a_source_position* position,
                                         uint32_t tsn, an_operand* result);
// The candidates of a class object called through a conversion function to
// a pointer to function.
void add_surrogate_call_candidates(an_operand* object, an_operand_list_entry* arguments,
                                   an_overload_candidate** candidates);
// callee(arguments) for a callee of class type, at the "(": the arguments are
// scanned, then operator() or a surrogate is chosen and called.
void scan_class_object_call(an_operand* callee, an_operand* result, a_source_position* position,
                            a_source_position start);
