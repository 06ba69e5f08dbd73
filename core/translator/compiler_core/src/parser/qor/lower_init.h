#pragma once

// Lowering of initializations: a dynamic initialization record becomes
// assignments at an insert location (or stays a constant the object keeps);
// aggregate initializers lose their designators; initialization statements
// that lowering needs before a statement wait in a queue. Only the C paths
// exist: constructors, destructions and guarded local statics come with the
// C++ lowering.

#include "parser/qor/fe_common.h"
#include "parser/qor/il_def.h"
#include "parser/qor/lower_il.h"

#include <vector>

// One step from an object to one of its elements: an array element (index)
// or a member (field).
struct an_init_path_step {
    a_type* type; // the element's type
    uint64_t index;
    a_field* field; // null for an array element
};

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

// Code for the non-constant elements of an aggregate; each is replaced by
// the zero of its type. TRUE when constant elements remain for the object to
// keep.
a_boolean lower_dynamic_init_aggregate_constant(a_constant* aggregate,
                                                an_init_object_descr* descr,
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
// initialization, in order.
void collect_constant_exprs(a_constant* constant, std::vector<an_expr_node*>* exprs);
void collect_dynamic_init_exprs(a_dynamic_init* init, std::vector<an_expr_node*>* exprs);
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
