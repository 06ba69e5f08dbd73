#pragma once

// Lowering of initializations: a dynamic initialization record becomes
// assignments at an insert location (or stays a constant the object keeps);
// aggregate initializers lose their designators; initialization statements
// that lowering needs before a statement wait in a queue; local statics
// initialized at run time get a guard, file-scope objects the unit's
// static-initialization routine; constructor calls, the arrays the runtime
// library builds, and the registration of static objects' destructions.

#include "parser/qor/fe_common.h"
#include "parser/qor/il_def.h"
#include "parser/qor/lower_il.h"
#include "parser/qor/mem_manage.h"

#include <string>
#include <vector>

// A call of a routine that returns its class result through a hidden
// pointer gets the result object's address as its first argument and yields
// void; other calls are left as they are.
void lower_call(an_expr_node* call, an_expr_node* result_address);
// A C++ class without members, whose objects hold no bits.
a_boolean class_holds_no_bits(a_type* type);
// A class assignment that needs fewer bytes than the class's size: an empty
// class's assignment only evaluates its source.
void lower_class_assignment(an_expr_node* node);

// One step from an object to one of its elements: an array element (index),
// a member (field) or a base subobject (base).
struct an_init_path_step {
    a_type* type; // the element's type
    uint64_t index;
    a_field* field; // null for an array element or a base
    // A base; index 1: reached in the complete object (a virtual base at
    // its fixed offset).
    a_base_class* base = nullptr;
};

// While a constructor builds one of its bases: its class and its first
// virtual-base parameter, whose values the base's constructor is given.
extern a_type* base_construction_class;
extern a_variable* base_construction_first_param;

// The object an initialization is for: a variable (or the object a pointer
// variable points to) and the path to the element within it.
struct an_init_object_descr {
    a_variable* variable;
    a_boolean through_pointer;
    a_type* type; // the type of the object the path ends at
    std::vector<an_init_path_step> path;
};

void make_variable_object_descr(a_variable* variable, an_init_object_descr* descr);
// The address of the object the descriptor designates.
an_expr_node* object_address(const an_init_object_descr* descr);

// Generates the initialization a record describes at the location. The
// expressions it holds must already be lowered (the C walk lowers them as
// children of the initialization). *keep_out, when given, receives whether
// the record was kept as a constant initialization (the object's own, or
// the record's kind 2 for an automatic object); without it keeping is an
// internal error. A record that is not kept ends with kind 0.
void lower_dynamic_init(a_dynamic_init* init, an_init_object_descr* descr,
                        an_insert_location* location, a_boolean* keep_out);

// The assignment of a constant (or, with constant null, of the expression)
// to the object, inserted at the location.
void add_init_assignment(a_constant* constant, an_expr_node* expr, an_init_object_descr* descr,
                         an_insert_location* location);

// A copy of the expressions of an argument list (the static-initialization
// routine and generated routines leave the original IL intact).
an_expr_node* copy_argument_list(an_expr_node* args);
// __memzero of size bytes from the address, inserted at the location.
void make_memzero_call(an_expr_node* address, an_expr_node* size, an_insert_location* location);
// The object of the type at the address zeroed (a base subobject of an empty
// class, not a complete object, has nothing to zero).
void zero_initialize_object(a_type* type, a_boolean complete_object, an_expr_node* address,
                            an_insert_location* location);
// The call of the record's constructor for the object at this_address, with
// the arguments, inserted at the location.
void add_constructor_call(a_dynamic_init* init, an_expr_node* this_address, an_expr_node* args,
                          an_insert_location* location);
// The call of the runtime routine that applies the routine to each of count
// elements from the address, whose type is an array or the element type:
// (array, count, element size, routine).
an_expr_node* make_array_runtime_call(const char* name, a_routine*** table, a_boolean returns_array,
                                      an_expr_node* array_address, a_type* array_type,
                                      uint64_t count, a_routine* routine);
// The construction of count elements from the array's address by the
// runtime library, each by the record's constructor.
void add_array_constructor_call(a_dynamic_init* init, an_expr_node* array_address, uint64_t count,
                                an_insert_location* location);
// A new or delete expression replaced by its lowered form.
void lower_new_or_delete(an_expr_node* node);
// The call of a deallocation function for the object of the type at the
// address (with its size when the function takes one).
an_expr_node* make_delete_call(a_routine* routine, a_type* type, an_expr_node* address);
// The destruction of the object at the address (virtually when the
// destructor is virtual), followed by its deallocation when a routine is
// given; skipped for null unless neither applies.
an_expr_node* make_destructor_and_delete_call(a_routine* deallocation, a_routine* destructor,
                                              an_expr_node* address);
void lower_init_new_one_time_init();
void lower_init_new_init_for_trans_unit();
void lower_init_one_time_init();
void lower_init_routine_one_time_init();
// Each unit declares its runtime routines and __dtor_rec anew.
void lower_init_init_for_trans_unit();
void lower_init_routine_init_for_trans_unit();

// Code for the non-constant elements of an aggregate; each is replaced by
// the zero of its type. TRUE when constant elements remain for the object to
// keep.
a_boolean lower_dynamic_init_aggregate_constant(a_constant* aggregate, an_init_object_descr* descr,
                                                an_insert_location* location);

// Resolves the designators of an aggregate constant in place (with earlier,
// on top of the elements of an earlier aggregate for the same object): a
// plain list of elements in order, skipped positions filled with zeros.
void normalize_aggregate_constant(a_constant* aggregate, a_constant* earlier);
// A union's value for a member other than the first is preceded by a
// designator naming the member; the lowered form keeps the value alone,
// typed as that member.
void drop_union_designator(a_constant* aggregate);
// TRUE when the constant holds a designator anywhere.
a_boolean constant_has_designators(a_constant* constant);
// TRUE when the constant holds an element initialized at run time.
a_boolean constant_has_dynamic_elements(a_constant* constant);
// The expressions of the run-time elements of a constant or of an
// initialization, in order; when asked, for each the lifetime of its
// element's temporaries (null for none, or outside an element).
void collect_constant_exprs(a_constant* constant, std::vector<an_expr_node*>* exprs,
                            std::vector<an_object_lifetime*>* lifetimes = nullptr);
void collect_dynamic_init_exprs(a_dynamic_init* init, std::vector<an_expr_node*>* exprs,
                                std::vector<an_object_lifetime*>* lifetimes = nullptr);
// The zero of a type: an aggregate whose first element is the zero of the
// first element or member, or a scalar zero.
a_constant* zero_constant_for_type(a_type* type);

// The queue of initialization statements that lowering needs before the
// statement being lowered.
struct a_deferred_statement_queue {
    a_statement* head;
    a_statement* tail;
};
a_deferred_statement_queue take_deferred_statements();
void restore_deferred_statements(a_deferred_statement_queue queue);
void append_deferred_statement(a_statement* statement);
// Queues the initialization statement of a temporary that keeps its record
// (initialization kind 2).
void defer_dynamic_init_statement(a_variable* temp, a_dynamic_init* init);
// Puts the queued statements in front of the statement (the statement
// becomes a block that holds them and then the statement itself) and
// empties the queue. With in_list set the statements are linked in front of
// it in its own list instead, so that it stays last (the value of a
// statement expression).
void insert_deferred_statements(a_statement* statement, a_boolean in_list = FALSE);

// ---------------------------------------------------------------------------
// Runtime routines and generated routines

// Set while the unit's static-initialization routine is built: the
// file-scope expressions it uses are copied before they are lowered.
extern a_boolean building_static_init_routine;

// Gives an entity that lowering made a symbol of its name, so that the rest
// of the compiler sees it by that name.
void give_generated_entity_symbol(a_source_corresp* entity, const char* name, void* ptr,
                                  a_boolean is_routine);

// A cell (or a table of 255 cells, one per memory attribute) that holds a
// runtime routine once the unit declared it; cleared for every unit.
void register_runtime_routine_cell(a_routine** cell);
void register_runtime_routine_table(a_routine*** table);
// The routine in the cell, declared on first use: C linkage, the return
// type, one parameter per argument of the first call.
a_routine* declare_runtime_routine(const char* name, a_routine** cell, a_type* return_type,
                                   an_expr_node* arguments);
// The same for the memory attribute of what the pointer type points to,
// named by memory_attribute_routine_name.
a_routine* runtime_routine_for_memory(a_type* pointer_type, const char* name, a_routine*** table,
                                      a_type* return_type, an_expr_node* arguments);
// The attribute's name followed by the name less one leading underscore.
std::string memory_attribute_routine_name(int attribute, const char* name);

// The routine's address as a pointer to a routine returning void that
// takes one parameter of the type (a null such pointer without routine).
an_expr_node* routine_address_as_routine_pointer(a_routine* routine, a_type* parameter_type);

// an_expr_node::bytes_1[0] of a call: it calls a runtime-library routine.
inline constexpr uint8_t call_f_runtime_routine = 0x04;
// A call of the routine with the arguments (a virtual call when asked and
// the routine is virtual), at the current position; inserted as an
// expression statement when a location is given.
an_expr_node* make_routine_call(a_routine* routine, an_expr_node* arguments, a_boolean virtual_call,
                                an_insert_location* location);
// Calls of runtime routines, declared on first use; they carry no source
// position.
an_expr_node* call_runtime_routine(const char* name, a_routine** cell, a_type* return_type,
                                   an_expr_node* arguments);
an_expr_node* call_memory_runtime_routine(const char* name, a_type* pointer_type,
                                          a_routine*** table, a_type* return_type,
                                          an_expr_node* arguments);

// The state a generated routine's lowering saves and restores.
struct a_generated_routine_context {
    a_memory_region region;
    a_boolean building_static_init;
    a_scope* scope;
};

// A prototyped routine type returning the type, with one parameter per
// argument, typed as the argument, and a last one of parameter_type when
// given.
a_type* make_generated_routine_type(a_type* return_type, an_expr_node* arguments,
                                    a_type* parameter_type, a_name_linkage_kind linkage);
// Appends the routine to the file scope's routine list.
void add_to_file_scope_routines(a_routine* routine);
// A static routine made of another: named by the prefix and the other's
// external name, placed at its declaration, typed as
// make_generated_routine_type gives.
a_routine* make_variant_routine(const char* prefix, a_routine* underlying, a_type* return_type,
                                an_expr_node* arguments, a_type* parameter_type);
// Appends the variable to the file scope's variable list.
void append_file_scope_variable(a_variable* variable);
// A copy of the text in the lowered IL's memory.
char* lowered_text(const std::string& text);
// An aggregate constant of the type holding the elements in order.
a_constant* linked_aggregate(a_type* type, const std::vector<a_constant*>& elements);
// A field of a record made by lowering.
struct a_field_spec {
    const char* name;
    a_type* type;
};
// Gives the record its fields, lays it out and enters it in the file scope.
void complete_record_type(a_type* record, const std::vector<a_field_spec>& fields);
// A routine made by lowering: at most one parameter, a storage class
// (sc_static gives internal linkage, sc_auto none, any other C linkage).
a_routine* make_generated_routine(a_type* parameter_type, const char* name, uint8_t storage_class,
                                  a_type* return_type);
// Opens the routine's function scope in a region of its own with a body
// block (starting with a return statement when asked).
a_scope* make_generated_routine_scope(a_routine* routine, a_boolean with_return,
                                      a_memory_region* region_out);
void begin_generated_routine_lowering(a_memory_region region, a_generated_routine_context* saved,
                                      a_scope* scope);
// Lowers the filled body and restores the saved state.
void end_generated_routine_lowering(a_scope* scope, a_generated_routine_context* saved,
                                    a_memory_region region);
// A static void routine named prefix + "routine", begun; the location is
// the start of its body, in front of its return statement.
a_scope* make_file_scope_init_routine(const char* prefix, a_type* parameter_type,
                                      an_insert_location* location,
                                      a_generated_routine_context* saved);
// Inserts "if (condition) { } [else { }]" (a conditional expression at an
// expression location) and sets the locations to the starts of its parts.
void insert_if_statement(an_expr_node* condition, a_boolean guard_test,
                         an_insert_location* location, an_insert_location* then_location,
                         an_insert_location* else_location);
// Makes the whole body of the routine conditional; its trailing return
// stays behind the if (a new one returns result, when given).
void enclose_routine_in_if(a_scope* scope, an_expr_node* condition, a_variable* result);
// The routine a runtime routine calls with an object's address alone (and
// the parameters before the first defaulted one, a copy constructor's
// source): the constructor or destructor itself when it takes nothing more,
// else a static routine that calls it with the arguments given (the default
// arguments of a constructor), made once per routine and unit.
a_routine* default_version_of_routine(a_routine* routine, an_expr_node* default_args);

// The destruction at the end of the program of an object with static
// storage, registered at the location, right after its construction, with
// __record_needed_destruction and a static __dtor_rec record.
void register_static_destruction(a_dynamic_init* init, an_init_object_descr* descr,
                                 an_insert_location* location);
// The unit's struct __dtor_rec { next, object, dtor }.
a_type* dtor_rec_type();
// Builds the unit's static-initialization routine from the file scope's
// pending dynamic initializations (none when they all kept constants).
void lower_file_scope_dynamic_inits();
