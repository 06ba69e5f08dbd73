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
