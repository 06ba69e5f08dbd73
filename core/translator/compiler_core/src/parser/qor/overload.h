#pragma once

// C++ calls of functions named by an overload set, by a name only
// argument-dependent lookup finds, or by a function whose call waits for that
// lookup: the choice of the function, then its arguments.

#include "parser/qor/exprutil.h"
#include "parser/qor/fe_common.h"

struct a_symbol;
struct a_type;
struct an_expr_node;

// Whether the symbol is a usable candidate. explicit_template_args: the call
// gave template arguments; exclude_explicit: routines declared explicit are
// no candidates (reported through *explicit_excluded when given);
// skip_instantiation_point_check: the symbol was found only by
// argument-dependent lookup; exclude_internal_linkage: routines with internal
// linkage are no candidates.
a_boolean candidate_is_usable(a_symbol* symbol, a_boolean explicit_template_args,
                              a_boolean exclude_explicit,
                              a_boolean skip_instantiation_point_check,
                              a_boolean exclude_internal_linkage,
                              a_boolean* explicit_excluded);

// One selection: the inputs, then the outputs.
struct an_overload_request {
    // A routine, overload set or function template, or the undefined-name
    // symbol of an undeclared name.
    a_symbol* callee = nullptr;
    a_boolean has_explicit_template_args = FALSE;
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
};

// The chosen function, or null after its diagnostic.
a_symbol* select_overloaded_function(an_overload_request* request);

// The selection for a call of callee with the scanned arguments. On success
// callee becomes the called function's designator (converted to a pointer),
// *argument_nodes the argument list, and the routine type of the call is
// returned; null after a diagnostic.
a_type* process_overloaded_call(an_operand* callee, an_operand* object,
                                an_operand_list_entry* arguments, a_source_position* position,
                                a_source_position* end_position, an_expr_node** argument_nodes);
