#pragma once

// Lowering of the IL to the C-level form the bridge converts: the entry that
// lowers a scope, and the state every lowering file shares (lowering
// contexts, insert locations, compiler-generated temporaries, the position
// given to generated code). A C unit is lowered by the C walk (lower_c99);
// a C++ unit by the full lowering, whose statement and expression walk is
// the C walk's with the C++ forms added.

#include "parser/qor/fe_common.h"
#include "parser/qor/il_def.h"

#include <vector>

// The lowered form of a routine type (with its lowered parameter list). C
// routine types need no change.
a_type* lower_routine_type(a_type* routine_type);
// A by-value parameter of this type is passed by address: a class whose
// copies run code or that has a destructor. The caller passes the address of
// the object it built for the argument and destroys it after the call; the
// called routine uses that object itself.
a_boolean class_passed_by_address(a_type* param_type);
// The pointer such a parameter becomes (the type with its qualifiers).
a_type* by_address_param_pointer_type(a_type* param_type);
// A call's arguments for parameters passed by address become the addresses
// of their objects (after the arguments are lowered); other operations are
// left alone.
void pass_class_arguments_by_address(an_expr_node* call);
// A call of a destructor that takes the flags after this, with the object
// alone (an explicit destructor call), gets the flags of a complete object.
void add_destructor_flags_argument(an_expr_node* call);
// The same for a list of declared arguments of a routine type.
void pass_arguments_by_address(a_type* routine_type, an_expr_node** first_arg);
// The parameters of the routine being lowered that are passed by address:
// retyped to pointers, each use of one reaches the caller's object.
extern std::vector<a_variable*> by_address_params;
void retype_by_address_params(a_scope* scope);
a_boolean is_by_address_param(a_variable* variable);
// The first declared parameter of a routine type, past the parameters
// lowering added (this first); of a type not lowered yet, its first.
a_param_type* first_declared_parameter(a_type* routine_type);
// The hidden result pointer of a lowered routine type that returns a class
// through one (behind this in a member function's).
a_param_type* result_pointer_param(a_type* lowered_type);
a_param_type* first_declared_param_of_routine(a_routine* routine);
// A lowered destructor type that takes the int flags after this (virtual
// destructors), and the matching parameter variable of its scope.
a_boolean lowered_destructor_takes_flags(a_type* routine_type);
void add_dtor_flag_param(a_scope* scope);
// A constructor of a class with virtual bases: the pointer types it takes
// for them (in base-list order, after this), their parameter variables in
// its scope, and the one of them for a virtual base, from the first.
std::vector<a_type*> virtual_base_pointer_types(a_type* class_type);
void add_ctor_vbase_params(a_scope* scope);
a_variable* implicit_virtual_base_parameter(a_type* class_type, a_type* virtual_base,
                                            a_variable* first_parameter);
// The this parameter of a lowered member-function type.
a_param_type* this_param_of_lowered_routine_type(a_type* routine_type);

// The hidden parameter through which the routine being lowered returns its
// class result, and the local variable that stands for that result object
// (the named return value), or null.
extern a_variable* return_value_pointer_param;
extern a_variable* named_return_value_variable;
// A parameter variable lowering adds to a routine.
a_variable* make_hidden_parameter_variable(a_type* type);
// For a routine that returns its class result through a hidden pointer: the
// pointer's parameter variable goes first in the scope's parameter list.
void add_return_value_pointer_param(a_scope* scope);

void lower_il_one_time_init();
void lower_il_reset();
void lower_il_init_for_trans_unit();
// TRUE when the full lowering runs: a C++ unit (or a C unit under the
// "only_C_mode" language pragma) without errors.
a_boolean il_lowering_enabled();
// Resolves the designators of an aggregate constant while a unit is lowered
// without errors (the parser's calls, made before lowering, do nothing).
void lower_dynamic_init_if_enabled(a_constant* constant);
// Lowers a scope's IL: a function scope as it ends, the file scope last. A
// unit with errors is not lowered.
void lower_il_for_scope(a_scope* scope);
void lower_scope_object_lifetimes(a_scope* scope);

// ---------------------------------------------------------------------------
// Promotion of the entities of classes and namespaces into C scopes

// Moves the member types of the classes of a scope (and of the scopes it
// holds) in front of their classes.
void promote_nested_type_lists(a_scope* scope);
// Moves a list of types behind *tail (at the head of the destination's list
// when *tail is null), each class after its member types.
void promote_type_list(a_type* first, a_type** tail, a_scope* destination);
void promote_class_member_lists(a_type* class_type, a_scope* destination, a_type** tail);
// Once per unit: the types of each namespace take the place of their
// placeholders in the file scope's types list, and the namespaces' other
// entities go to the file scope's lists.
void do_all_namespace_member_promotion();
void promote_namespace_members(a_namespace* ns);
void append_pragma_list_to_file_scope(a_scope* scope);
// Whether the local entities of a routine outlive one unit's copy of it: an
// inline routine of C++ with external linkage, whose copies in several
// units are one routine.
a_boolean routine_locals_need_promotion(a_routine* routine);
// The named local statics of such a routine with C++ linkage (which every
// unit's copy shares) get names of their own, made from the routine's.
void name_shared_local_statics(a_scope* function_scope);

// a_scope::flags: the scope has been lowered.
inline constexpr uint8_t scope_f_lowered = 0x02;

// The function scope whose routine is being lowered (null at file scope),
// and whether the scope being lowered is the file scope.
extern a_scope* curr_lowered_routine_scope;
extern a_boolean lowering_at_file_scope;
// The source range given to generated code; set from each statement (and
// variable) that is lowered and restored afterwards.
extern a_source_range lowering_position;
// Set when an identifier of the unit was written with a universal character
// name; its names then get their backslashes replaced.
extern a_boolean identifier_ucn_seen;
// Set while the full lowering lowers a scope.
extern a_boolean lowering_declarations_active;

// ---------------------------------------------------------------------------
// Lowering contexts

// A compiler-generated temporary of a context; in use until the end of the
// full expression that took it.
struct a_temp_var_entry {
    a_temp_var_entry* next;
    a_variable* variable;
};

// One scope being lowered, on a stack. Temporaries not in use are searched
// from the newest; those in use wait for release_temporaries.
struct a_lowering_context {
    a_lowering_context* enclosing;
    a_scope* scope;
    an_object_lifetime* lifetime;
    a_boolean owns_lifetime;
    an_object_lifetime* saved_lifetime;
    a_temp_var_entry* free_temps;
    a_temp_var_entry* used_temps;
    // The newest temporary linked into the scope's variable lists: the next
    // one goes after it.
    a_variable* last_auto_temp;
    a_variable* last_static_temp;
    // The newest entry of the lifetime's destruction list whose object is
    // constructed at the point being lowered (null: none yet).
    a_dynamic_init* pending_inits;
};

extern a_lowering_context* curr_context;

void push_lowering_context(a_lowering_context* context, a_scope* scope,
                           an_object_lifetime* lifetime);
void pop_lowering_context();

// ---------------------------------------------------------------------------
// Insert locations: where lowering puts what it generates

enum an_insert_location_kind : uint8_t {
    ilk_after_statement = 0,
    ilk_block_start = 1,
    ilk_switch_clause_start = 2,
    ilk_empty_list = 3,
    ilk_before_expr = 4,
    ilk_after_expr = 5,
    ilk_empty_expr = 6,
};

// Position flags of an insert location.
inline constexpr uint8_t ilpf_no_position = 0x01;
inline constexpr uint8_t ilpf_range_valid = 0x02;
inline constexpr uint8_t ilpf_block_first_position = 0x04;

// a_statement::flags: made by lowering; its position was taken over.
inline constexpr uint8_t stf_generated = 0x08;
inline constexpr uint8_t stf_position_taken = 0x10;
// The test of a local static's guard.
inline constexpr uint8_t stf_guard_test = 0x20;

struct an_insert_location {
    an_insert_location_kind kind;
    a_statement* statement; // kinds 0 to 3
    a_switch_case* clause;  // kind 2
    an_expr_node* expr;     // kinds 4 to 6
    uint8_t inserted;       // something was inserted here
    uint8_t position_flags;
    a_source_range range;
};

void set_insert_location(a_statement* statement, an_insert_location* location);
void set_block_start_insert_location(a_statement* block, an_insert_location* location);
void set_switch_clause_start_insert_location(an_insert_location* location, a_switch_case* clause);
void set_before_expr_insert_location(an_expr_node* expr, an_insert_location* location);
void set_empty_expr_insert_location(an_insert_location* location);
void insert_expr(an_expr_node* expr, an_insert_location* location);
void insert_statement(a_statement* statement, an_insert_location* location);
// At an expression location the expression is inserted and null returned;
// elsewhere it becomes a generated expression statement.
a_statement* insert_expr_statement(an_expr_node* expr, an_insert_location* location);
a_statement* insert_positioned_expr_statement(an_expr_node* expr, an_insert_location* location);
a_statement* last_statement_in_block(a_statement* block);

// ---------------------------------------------------------------------------
// Temporaries and small constructors

// The assignment operator for "=" on a type (40, 53, 56, 87 ...).
an_expr_operator_kind assignment_operator_for_type(a_type* type);
// variable = value, with the assignment operator of the variable's type.
an_expr_node* make_assignment_to_variable(a_variable* variable, an_expr_node* value);
void insert_assignment_statement(a_variable* variable, an_expr_node* value,
                                 an_insert_location* location);
// The assignment of value to the object at address, typed by the object.
an_expr_node* make_assignment_through(an_expr_node* address, an_expr_node* value);

a_variable* make_temp_variable(a_type* type, a_boolean is_static);
void add_temp_to_scope(a_variable* variable, a_scope* scope);
a_variable* make_temp_in_scope(a_type* type, a_scope* scope, a_boolean is_static);
a_variable* make_context_temp(a_type* type);
a_variable* get_temp_of_type(a_type* type);
void release_temporaries();

// TRUE for a constant, a variable's address, a routine address or an
// unnamed variable: an expression that can be used twice as it is.
a_boolean is_trivially_duplicable(an_expr_node* expr);
// Rewrites the node in place into the assignment of its old value to a new
// temporary, and returns the temporary.
a_variable* assign_expr_to_temp(an_expr_node* expr);
// The temporary an expression assigns to when it is an assignment to an
// unnamed compiler-generated variable, else null.
a_variable* assignment_to_unnamed_temp(an_expr_node* expr);
// A second use of an expression: the node stays the first use (evaluated
// first, possibly rewritten into an assignment to a temporary); the result
// is the second.
an_expr_node* temp_copy_of_expr(an_expr_node* expr);
// The same for the address of an lvalue, through field and bit-field
// selections, so that a bit-field is never taken into a pointer.
an_expr_node* temp_copy_of_lvalue(an_expr_node* address);

an_expr_node* make_implicit_cast_node(an_expr_node* operand, a_type* type);
// Replaces the contents of node by those of from, keeping node's operand
// link and its value-discarded mark (and its position when from has none).
void overwrite_node(an_expr_node* node, an_expr_node* from);

// The anonymous members (unnamed fields of structure or union type) from the
// class down to the one whose own field the field is; empty when it is a
// field of the class itself, FALSE when no anonymous member holds it.
a_boolean anonymous_member_path(a_type* class_type, a_field* field, std::vector<a_field*>* path);

// Replaces each backslash of the entity's names by an underscore when the
// unit used a universal character name in an identifier.
void clean_ucn_name(a_source_corresp* entity);

// The value of a node is discarded (the front end's enf_value_used bit marks
// expressions whose value nobody reads: statement expressions and the left
// operands of commas).
a_boolean value_discarded(const an_expr_node* node);
