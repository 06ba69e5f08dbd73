#pragma once

// Virtual function tables and thunks: the entry type, the tables of a class
// (its own and those of its bases inside it), where a table is defined,
// their entries, the thunks that move this from a base part to the
// overrider's object, the lowering of virtual calls through the tables, the
// setting of the table pointers by constructors and destructors and the
// construction tables they hand the parts of a larger object.

#include "parser/qor/fe_common.h"
#include "parser/qor/il_def.h"
#include "parser/qor/lower_il.h"

// Entry 0 of every table holds the class's type-information record; the
// function of index n is entry n (entry n - 1 when cleared).
extern a_boolean rtti_information_generated;

// The const "__vtbl_entry" { void (*f)(); }, a pointer to it (the type of
// "__vptr") and a pointer to that pointer; made once per unit.
a_type* make_vtbl_entry_type();
a_type* vtbl_entry_pointer_type();
a_type* vtbl_entry_pointer_pointer_type();

// Where the table pointer of a class lies in its objects: its own, or its
// primary base's (at offset 0).
uint64_t vptr_position(a_type* class_type);
// A class with virtual functions, its own or a base's.
a_boolean class_has_virtual_functions(a_type* class_type);
// The class's tables: its own, and one per base whose table pointer it
// sets to a table of its own; made while the class is prelowered.
void create_class_vtables(a_type* class_type);
a_variable* class_vtbl_variable(a_type* class_type);
a_variable* base_vtbl_variable(a_type* class_type, a_base_class* base);

// The first virtual, not pure, not inline routine of the class's members.
a_routine* key_function(a_type* class_type);
// Whether the class's tables are defined in this unit; local is set for
// tables of internal linkage (a class without key function).
a_boolean virtual_function_table_should_be_defined_here(a_type* class_type, a_boolean* local,
                                                        a_routine** key);
void define_class_virtual_function_tables(a_type* class_type);
// At the end of a class's scope: whether its table is defined in this unit
// (FALSE when the unit is not lowered).
a_boolean lower_class_at_scope_end(a_type* class_type);
void define_virtual_function_tables_in_scope(a_scope* scope);
// The virtual routine of the class with the index, searched from start.
a_routine* find_virtual_function(a_routine* start, a_type* class_type, int index);

// The thunk that calls the final overrider with this moved by delta (and
// its result converted along return_base when given); one per target and
// adjustment.
a_routine* make_thunk(a_base_class* return_base, a_routine* overrider, a_routine* overridden,
                      int64_t delta);
a_boolean routine_is_thunk(a_routine* routine);
int64_t thunk_this_delta(a_routine* thunk);

// The pointer to the "__vptr" field of the object the class pointer points
// to (through the primary bases that share it).
an_expr_node* make_vptr_field_lvalue(an_expr_node* pointer);
// The table entry a virtual call of the routine reads: the object's table
// pointer plus the routine's slot.
an_expr_node* vtbl_entry_of_virtual_call(an_expr_node* routine_address,
                                         an_expr_node* object_pointer);
// Whether the routine being lowered gets its virtual calls lowered (else
// the bridge converts them).
a_boolean vyr_virtual_calls_lowered_in(a_routine* routine);
// A virtual call (operator 130) becomes an indirect call through the
// object's table.
void lower_virtual_call(an_expr_node* call);
// Sets the table pointers of the object this points to: the class's own
// and those of its bases that have tables for the class; with a
// construction-table pointer, the parts it lists take theirs from it.
void insert_vtbl_pointer_settings(a_variable* this_param, a_type* class_type,
                                  an_insert_location* location,
                                  a_variable* table_pointer = nullptr);

// Construction tables: the tables a class with virtual bases gives the
// parts whose place depends on the complete object while its constructor
// or destructor runs as part of a larger object ("__vtbltbl").
a_boolean class_has_construction_tables(a_type* class_type);
// The pointer type that walks a "__vtbltbl".
a_type* construction_table_pointer_type();
// 1-based record of a base in the class's list (0: none).
int construction_table_index(a_type* class_type, a_base_class* base);
// 1-based start of a direct non-virtual base's own list within the class's
// (0: the base has none).
int construction_table_first(a_type* class_type, a_base_class* base);
// The "__vtbltbl" of a complete object of the class, or, with a virtual
// base entry, the one for that virtual base's part of it (null: none).
a_variable* construction_table_of(a_type* class_type, a_base_class* vbase);
// The place in an object through which a derived class hands the part its
// construction tables: the table pointer, else a base's, else the first
// virtual-base pointer.
an_expr_node* make_construction_vtbl_transfer_pointer_lvalue(an_expr_node* pointer);
// *transfer slot of the part = table.
void insert_construction_table_transfer(an_expr_node* part_pointer, an_expr_node* table,
                                        an_insert_location* location);
// The table pointer of a constructor or destructor of a class with
// construction tables: in a complete object (at in_then) the start of the
// class's own "__vtbltbl", in a base part (at in_else) what the derived
// class left in this object's transfer slot.
void insert_construction_table_choice(a_variable* table_pointer, a_type* class_type,
                                      a_variable* this_param, an_insert_location* in_then,
                                      an_insert_location* in_else);
// table_pointer + first - 1, and the start of a "__vtbltbl".
an_expr_node* construction_table_entry(a_variable* table_pointer, int first);
an_expr_node* construction_table_start(a_variable* table);

void lower_vtbl_one_time_init();
void lower_vtbl_init_for_trans_unit();
