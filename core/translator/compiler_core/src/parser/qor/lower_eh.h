#pragma once

// Run-time type information records and the lowering of typeid.

#include "parser/qor/fe_common.h"
#include "parser/qor/il_def.h"

#include <string>

// Lowers a typeid expression. The typeid operator itself is not built yet:
// a typeid whose value code must compute ends the compilation with a
// message that says so.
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

void lower_eh_init_for_trans_unit();
