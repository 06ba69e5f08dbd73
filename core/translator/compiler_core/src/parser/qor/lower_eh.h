#pragma once

// Run-time type information records and the lowering of typeid.

#include "parser/qor/fe_common.h"
#include "parser/qor/il_def.h"
#include "parser/qor/lower_il.h"

#include <string>

struct an_init_object_descr;

// Lowers a typeid expression into the address of a record's base part:
// for a type, of the type's record; for a polymorphic object, the one
// __get_typeid finds through the object's table pointer (null for a null
// object).
void lower_typeid(an_expr_node* node);

// The record types: __type_info { __vptr }, __xxx_type_info { base, name,
// id, bc } and __base_class_spec_type { tinfo, offset, flags }; made once
// per unit.
a_type* type_info_type();
a_type* xxx_type_info_type();
a_type* base_class_spec_type();
// The type-information variable of a type ("__T_" and the type's encoding
// for a class), made on first use as an external declaration.
a_variable* type_info_variable_for(a_type* type);
// The same for a type that may be a typedef; a class's record is emitted
// here first unless its table belongs to another unit.
a_variable* type_info_variable_for_type(a_type* type);
// Emits the record of a class (and first those of its bases) where its
// table is defined: external with an external table, else static.
void make_class_type_info(a_type* class_type);

// An external variable of C linkage the lowering names, declared on the
// file scope.
a_variable* make_named_variable(const std::string& name, a_type* type);

// Flags of a base-class array entry.
inline constexpr uint8_t bcs_virtual = 0x01;
inline constexpr uint8_t bcs_last = 0x02;
inline constexpr uint8_t bcs_public = 0x04;
inline constexpr uint8_t bcs_repeated = 0x08;
inline constexpr uint8_t bcs_direct = 0x10;

// Flags describing a thrown or caught type, and those of the levels of a
// pointer-qualifier array.
inline constexpr uint8_t ttf_pointer = 0x01;
inline constexpr uint8_t ttf_const = 0x02;
inline constexpr uint8_t ttf_volatile = 0x04;
inline constexpr uint8_t ttf_reference = 0x08;
inline constexpr uint8_t ttf_last_level = 0x20;
// The type a thrown or caught type is described by, with its flags: a
// reference adds ttf_reference and is stripped; a pointer adds ttf_pointer
// and gives the pointed-to type, with ttf_const and ttf_volatile for its
// qualifiers; a pointer to a pointer instead gives the innermost type that
// is not a pointer and, when pointer_qualifiers is given, an array of the
// qualifiers of each level, outermost first, the last marked
// ttf_last_level.
a_type* throw_type_and_flags(a_type* type, uint8_t* flags, a_variable** pointer_qualifiers);

// Exception handling (when the front end's switch is on), on a run-time
// stack of entries: try blocks, routines with cleanups. The current cleanup
// state of the running routine is a region number in __eh_curr_region.

// Assigns the region number of the object (the no-region value for none)
// to __eh_curr_region at the location.
void insert_code_to_indicate_cleanup_state(a_dynamic_init* init, an_insert_location* location);
// The object's region starts: its address goes to the routine's object
// table, a region entry is added, and it becomes the current region.
void make_cleanup_region(a_dynamic_init* init, an_insert_location* location);
// While a local static is built its guard has a region, so that a throw
// clears the guard; the begin returns the region current before, which the
// end makes current again.
unsigned long begin_local_static_guard_region(a_variable* guard, an_insert_location* location);
void end_local_static_guard_region(unsigned long enclosing, an_insert_location* location);
// A base or member that a constructor built (or that a destructor is to
// destroy) is destroyed by a throw from the rest of the routine: its region
// (0x40 for a base) becomes current and encloses the next one and the
// objects of the body. With a flag slot the region is conditional on that
// int; with a table (the construction-table pointer the base is to be
// given) the region names a routine that hands the base the table, then
// destroys it. Returns the region current before.
unsigned long make_subobject_region(a_routine* destructor, const an_init_object_descr* descr,
                                    an_insert_location* location, long flag_slot = -1,
                                    an_expr_node* table = nullptr);
// The object-table slot that holds the address of a constructed flag (-1
// outside a routine with regions).
long constructed_flag_slot(a_variable* flag, an_insert_location* location);
// The region becomes current (in a routine with regions).
void set_cleanup_region(unsigned long region, an_insert_location* location);
// In a generated routine (an allocating constructor) the memory that the
// pointer holds is freed by the deallocation routine when the object's
// construction throws: the begin opens the routine's region state and
// makes the region current, the end leaves it; lower_function_eh_setup
// completes the routine once it is lowered.
void begin_deallocation_region(a_scope* routine_scope, a_routine* deallocation, a_variable* pointer,
                               uint64_t size, an_insert_location* location);
void end_deallocation_region(an_insert_location* location);
// The same for a plain new in the routine being lowered: the failure
// record's routine frees the memory while the object is initialized. The
// begin returns the region current before, which the end makes current
// again.
// Temporaries of the initializer (init) that live on after it are then
// described by regions that no longer free the memory.
unsigned long begin_failure_deallocation_region(a_dynamic_init* failure, a_dynamic_init* init,
                                                a_variable* pointer, uint64_t size,
                                                an_insert_location* location);
void end_failure_deallocation_region(unsigned long enclosing, an_insert_location* location);
// The object is left: the region current before it is current again.
void leave_cleanup_region(a_dynamic_init* init, an_insert_location* location);
// A try statement becomes a block: the push of a try entry, the test of
// setjmp on its buffer with the body and the chain of handlers, the pop.
void lower_try_block(a_statement* statement, a_boolean function_try_block, a_routine* destructor);
// A throw expression becomes the set-up call, the initialization of the
// thrown object and the call of __throw; "throw;" a call of __rethrow.
void lower_throw(an_expr_node* node);
// The expression guarded by a try entry of its own: when it throws, the
// recovery expression runs and the exception goes on through
// __internal_rethrow; the entry is popped after it. The whole is void.
an_expr_node* make_failure_protected_expr(an_expr_node* expr, an_expr_node* recovery);
// At the end of a routine's lowering: a routine that made regions pushes
// an entry with its tables on entry and pops it before every return.
void lower_function_eh_setup(a_scope* routine_scope);
// The region state of the routine about to be lowered starts empty.
void begin_routine_eh_regions(a_scope* routine_scope);

void lower_eh_one_time_init();
void lower_eh_init_for_trans_unit();
