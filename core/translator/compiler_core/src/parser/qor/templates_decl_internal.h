// What the two files of template declarations share: the message numbers
// they report and the routines one calls in the other.
#pragma once

#include "parser/qor/templates.h"

// The values are the message numbers themselves, so changing one changes which message the user
// sees. They are not in numeric order; search by value as well as by name before adding one. A
// constexpr at namespace scope has internal linkage, so both source files can include this header
// without clashing at link time.
constexpr int msg_expected_identifier = 40;
constexpr int msg_expected_semicolon = 65;
constexpr int msg_expected_rbrace = 67;
constexpr int msg_expected_lbrace = 130;
constexpr int msg_type_definition = 255;
constexpr int msg_expected_param_list = 707;
constexpr int msg_multiple_headers = 777;
constexpr int msg_specialization_scope = 790;
constexpr int msg_incompatible_declaration = 147;
constexpr int msg_template_keyword_not_allowed = 463;
constexpr int msg_already_defined = 247;
constexpr int msg_template_not_allowed_here = 437;
constexpr int msg_param_missing = 440;
constexpr int msg_bad_storage_class = 481;
constexpr int msg_same_name_as_param = 508;
constexpr int msg_void_param = 598;
constexpr int msg_floating_param = 605;
constexpr int msg_expected_comma_or_gt = 706;
constexpr int msg_not_class_template = 730;
constexpr int msg_extern_c_template = 800;
constexpr int msg_no_templates_in_ec = 875;
constexpr int msg_class_param = 952;
constexpr int msg_empty_template_param_header = 994;
constexpr int msg_expected_class = 995;
constexpr int msg_class_keyword_required = 996;
constexpr int msg_same_name_as_own_param = 1006;
constexpr int msg_expected_template = 1067;
constexpr int msg_export_on_explicit_instantiation = 1068;
constexpr int msg_export_not_allowed_here = 1069;
constexpr int msg_export_in_unnamed_namespace = 1070;
constexpr int msg_export_after_definition = 1071;
constexpr int msg_tag_kind_incompatible = 469;
constexpr int msg_already_fully_specialized = 834;
constexpr int msg_args_on_primary = 840;
constexpr int msg_partial_default = 841;
constexpr int msg_param_not_used = 842;
constexpr int msg_would_have_been_used = 845;
constexpr int msg_would_have_been_ambiguous = 846;
constexpr int msg_not_a_template = 864;
constexpr int msg_nonexternal_arg = 475;
constexpr int msg_storage_class_not_allowed = 80;
constexpr int msg_closing_brace_not_found = 658;
constexpr int msg_friend_defines_class_template = 664;
constexpr int msg_friend_partial_specialization = 865;
constexpr int msg_local_friend_template = 978;
constexpr int msg_nesting_depth_mismatch = 776;
constexpr int msg_nonstatic_defined_outside = 246;
constexpr int msg_redeclared_in_scope = 755;
constexpr int msg_cannot_define_here = 551;
constexpr int msg_expected_declaration = 169;
constexpr int msg_args_must_match_params = 498;
constexpr int msg_no_actual_member = 742;

// Operator-name kinds read apart from their tokens.
constexpr int opname_new_array = 3;
// The array forms differ from plain new and delete by the brackets that follow the keyword, so the
// keyword token alone cannot settle the kind.
constexpr int opname_delete_array = 4;
// A call or subscript operator name is a pair of tokens, () or [], and the first of the pair is
// also an ordinary opening bracket. The kind therefore needs a number of its own instead of one
// taken from a token.
constexpr int opname_call = 41;
constexpr int opname_subscript = 42;

// Class template definitions (templates_decl.cpp).
void skip_class_body();
a_boolean cache_class_definition(token_cache* cache);
// A call that leaves out enclosing passes null. The default belongs to this declaration: C++ does
// not allow the definition to repeat it.
void parse_prototype_class(a_symbol* templ, a_type* enclosing = nullptr);
// A member class template defined outside its class: the definition parsed
// into the member's own class (made with the definition's parameters), the
// enclosing class reactivated, so that its members keep their bodies and
// defaults for the member's instances.
void parse_member_template_definition(a_symbol* member, template_param_list* list,
                                      a_type* enclosing);
// Both trailing arguments arrive as null when left out, so the definition has to test declared
// before storing a result through it. Defaults fill from the right: a caller that wants declared
// must also pass member_template, if need be as an explicit null.
a_symbol* scan_partial_specialization(template_param_list* list, int depth, a_type_kind key_kind,
                                      identifier_locator* locator, a_boolean error,
                                      a_symbol* member_template = nullptr,
                                      a_symbol** declared = nullptr);
void complete_required_instances(a_symbol* instances);
a_symbol* partial_specialization_with_args(a_symbol* primary, a_template_arg* args);
void give_back_cached_tokens(token_cache* cache);
void define_member_class_outside_class(a_symbol* member, a_type_kind key_kind,
                                       template_param_list* list, a_type* enclosing);

// Definitions of members outside their class templates (templates_outside.cpp).
a_symbol* class_template_named(symbol_header* header);
void cache_template_bracket_list(token_cache* cache);
a_boolean names_class_template_member();
a_boolean names_member_class_template_member();
a_boolean scan_member_definition_outside_class(template_param_list* list,
                                               a_source_position template_position,
                                               a_boolean error);
a_boolean scan_member_template_definition_outside_class(template_param_list* list,
                                                        a_source_position template_position);
a_boolean scan_member_partial_specialization_outside_class(template_param_list* list);
a_boolean define_member_class_outside_templates(template_param_list* list, int headers);
void declare_member_template_in_instance(member_template_record* record, a_symbol* member,
                                         a_type* instance_type);
