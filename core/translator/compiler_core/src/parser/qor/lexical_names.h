#pragma once

// Qualified and generalized identifiers: a C++ name spelled with several
// tokens ("::", nested-name-specifiers, operator-function, conversion-function
// and destructor names) is read and coalesced into one identifier token whose
// locator says how the name was qualified and what was found.

#include "parser/qor/fe_common.h"
#include "parser/qor/il_def.h"
#include "parser/qor/symbol_tbl.h"

// Name-form flags of a coalesced locator (identifier_locator::name_flags).
inline constexpr uint8_t ilnf_qualified = 0x01;
inline constexpr uint8_t ilnf_global_qualifier = 0x02;
inline constexpr uint8_t ilnf_global_mapping = 0x04;

// State flags of a coalesced locator (identifier_locator::state_flags).
inline constexpr uint8_t ilsf_coalesced = 0x01;
inline constexpr uint8_t ilsf_set = 0x02;
inline constexpr uint8_t ilsf_destructor_by_type = 0x04;
inline constexpr uint8_t ilsf_template_args = 0x20;
inline constexpr uint8_t ilsf_injected_class_template = 0x80;

// Options of figis (the other bits go to lookup).
inline constexpr unsigned fgo_destructor_may_follow = 0x2;
inline constexpr unsigned fgo_report_qualified = 0x4;
inline constexpr unsigned fgo_report_global = 0x8;
inline constexpr unsigned fgo_report_operator = 0x10;
inline constexpr unsigned fgo_type_before_tilde = 0x20;
inline constexpr unsigned fgo_type_keyword_qualifier = 0x40;
inline constexpr unsigned fgo_no_dot_qualifier = 0x200;
inline constexpr unsigned fgo_template_keyword = 0x20000;
inline constexpr unsigned fgo_quiet = 0x80000;

// The lookup options of the final lookup for each name kind index.
extern const unsigned name_kind_lookup_options[12];

// TRUE when the current token is now a (possibly qualified) name. In C, TRUE
// when the current token is an identifier.
a_boolean figis(unsigned options, a_type* object_type);
// Coalesces the current name when needed and looks a qualified one up in its
// qualifier; returns whether it was qualified.
a_boolean coalesce_generalized_identifier(unsigned options, int name_kind, a_boolean* error);
// The error for a qualified name its class, namespace or the global scope
// does not hold, by the name kind (1 a tag, 4 and 7 a class, else any name).
void report_name_missing_from_qualifier(identifier_locator* locator, int name_kind,
                                        a_source_position* position);
// The symbol the current name designates, or null after an error.
a_symbol* coalesce_and_lookup_generalized_identifier(unsigned options, int name_kind,
                                                     a_boolean* error);
a_template_arg* scan_template_argument_list(a_symbol* template_symbol, a_boolean* error);
// TRUE for a class whose members are the placeholders lookup makes: a type
// parameter's proxy class or a dependent instance (not a template's
// prototype, which holds the template's own members).
a_boolean class_has_placeholder_members(a_type* class_type);
// With "<" current after a member template of such a class: its arguments,
// which each instance reads with its own, are passed over up to the closing
// ">"; the token after it becomes current. FALSE (reported) when the list
// does not end.
a_boolean skip_dependent_template_args();
a_template_arg* scan_template_args_without_parameters(a_boolean expression_context);
a_symbol* scan_template_template_argument(a_symbol* param_template, a_source_position* position);
// The same, checked against the parameters the template template
// parameter wants (none: not checked); the parameter names it in Pz999.
struct template_param_list;
a_symbol* scan_template_name_for_params(template_param_list* wanted, a_symbol* param,
                                        a_source_position* position);
void get_destructor_name(a_type* class_type, a_boolean flag, a_symbol* qualifier);
void check_qualified_name_options(a_source_position* position, unsigned options);
void check_qualified_declarator_name(unsigned options, a_source_position* position);
