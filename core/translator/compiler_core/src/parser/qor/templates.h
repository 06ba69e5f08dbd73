#pragma once

// Templates. Only what the IL code reads exists so far; declaring and
// instantiating templates comes with the template code.

#include "parser/qor/fe_common.h"
#include "parser/qor/il_def.h"

struct template_param_record;

// One template header: its parameters and the number of its template
// parameter scope while that scope is pushed. Only the fields the symbol
// table sets exist so far; the template code adds the rest.
struct an_operator_lookup_cache_node;
struct template_param_list {
    template_param_record* parameters;
    int32_t scope_number; // -1 until the parameter scope is pushed
    template_param_list* enclosing_list;
    // Names declared after this value are invisible in an instantiation.
    int32_t sequence_limit;
    // An instantiation's cache of operator-function lookups: the list
    // ordered by operator kind, and the node last touched.
    an_operator_lookup_cache_node* operator_cache;
    an_operator_lookup_cache_node* operator_cache_cursor;
};

// The template information of a class or function template, or of a class,
// static data member or member function that has one. Only the fields the
// symbol table reads and sets exist so far; the template code adds the rest
// (token caches, instances, specializations).
struct template_symbol_supplement {
    template_param_list* cache_param_list;
    a_symbol* prototype;
    a_template* il_template_entry;
    uint8_t flags;
    // Class part: the type kind of the instances (tk_class, tk_struct,
    // tk_union) and the class symbol that stands for the template itself.
    uint8_t class_key;
    a_symbol* prototype_class;
    // Routine part: the routine the template declaration declares, and the
    // template's parameter list.
    a_routine* prototype_routine;
    template_param_list* param_list;
};

inline constexpr uint8_t tssf_specialized = 0x01;
inline constexpr uint8_t tssf_unknown_template = 0x02;
inline constexpr uint8_t tssf_error_template = 0x04;     // the shared error class template
inline constexpr uint8_t tssf_own_param_list = 0x08;     // a function template's own parameters
inline constexpr uint8_t tssf_not_class_template = 0x10; // a class template symbol of another sort

// The template argument list of a class template instance: the explicit list
// when present, else the stored one.
a_template_arg* template_args_of_class(a_type* class_type);

// Instantiates a deferred default argument in the routine's scope.
void copy_default_arg_expr_in_scope(a_param_type* params, a_param_type* param);
// The type with template parameters replaced by the arguments.
a_type* substitute_template_args_in_type(a_type* type, a_template_param* params,
                                         a_template_arg* args, a_source_position* position,
                                         unsigned options, a_boolean* error);

struct a_symbol;

// Instantiates an incomplete class template specialization.
void f_instantiate_template_class(a_type* class_type);
// TRUE when two class template symbols denote the same template.
a_boolean class_templates_equivalent(a_symbol* a, a_symbol* b);

// The template facts the scope stack and the symbol table read.
struct a_scope;
template_param_list* class_template_info(a_type* class_type);
a_boolean instantiation_in_same_class_context(a_type* class_type);
a_boolean template_is_member_of_enclosing_instantiation(a_symbol* template_symbol);
a_namespace* template_definition_namespace(a_symbol* template_symbol);
void push_template_token_stream(a_symbol* template_symbol);
void pop_template_token_stream();
void mark_routine_as_template_instance(a_routine* routine);
a_symbol* original_class_template_symbol(a_symbol* class_template);
// TRUE when the routine belongs to a template definition that is not
// instantiated (its body is not generated).
a_boolean routine_is_uninstantiated_template_entity(a_routine* routine);
// TRUE when the instance is needed.
a_boolean routine_instance_is_needed(a_routine* routine);

void templates_one_time_init();
void templates_reset();
void templates_init_for_trans_unit();
// Template work at the end of the units.
void instantiate_pending_templates_at_wrapup();
void mark_unreferenced_template_instances();
void define_needed_static_data_members();
