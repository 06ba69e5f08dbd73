#pragma once

// Classes. Only what the type code calls exists so far; class declarations,
// base-class lists and virtual functions come with the class code.

#include "parser/qor/fe_common.h"
#include "parser/qor/il_def.h"

// Reports an error about an abstract class type (the message's fill-in is the
// class type).
void report_abstract_class_error(int number, a_type* class_type, a_source_position* position);
// TRUE when two derivation paths name the same classes with the same virtual
// flags at the last step.
a_boolean derivation_paths_equal(a_list_pair* a, a_list_pair* b);

// Checks once that the target's type sizes agree with each other and with the
// front end's 64-bit integer values; a violation is an internal error.
void check_target_config();
void class_decl_one_time_init();
void class_decl_reset();
void class_decl_init_for_trans_unit();
// End-of-unit processing of the classes that need it.
void process_classes_at_end_of_trans_unit();

struct a_symbol;
struct symbol_header;
// The friend functions of the class with the name, linked through their
// next-in-scope links (argument-dependent lookup of operators).
a_symbol* friend_functions_named(a_type* class_type, symbol_header* header);

struct decl_position_block;

// Stand-in: class, struct, union and enum specifiers come with the class
// code; reaching one is an internal error that names what is missing.
void class_specifier(a_boolean tag_declaration_allowed, a_boolean is_friend,
                     a_boolean type_name_required, a_boolean explicit_instantiation,
                     a_boolean explicit_specialization, a_type** type, a_boolean* declared,
                     a_boolean* defined, decl_position_block* position);
void scan_enum_specifier(a_boolean tag_declaration_allowed, a_boolean is_friend,
                         a_boolean type_name_required, a_boolean explicit_instantiation,
                         a_type** type, a_boolean* declared, a_boolean* defined,
                         decl_position_block* position);
