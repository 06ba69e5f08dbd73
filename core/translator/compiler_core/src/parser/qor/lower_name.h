#pragma once

// C++ name mangling: the external names of functions (with their parameter
// types), of class and namespace members (with their qualification), of
// class template instances (with their arguments) and of generated objects,
// and the passes that give the entities of a unit their names.

#include "parser/qor/fe_common.h"
#include "parser/qor/il_def.h"

#include <string>
#include <vector>

// a_source_corresp::flags4: the name is the mangled one; it may still be
// compressed (not final); it was compressed; it was generated; lowering made
// it unique to the unit; it is kept without qualification.
inline constexpr uint8_t scf4_mangled = 0x01;
inline constexpr uint8_t scf4_mangled_not_final = 0x02;
inline constexpr uint8_t scf4_compressed = 0x04;
inline constexpr uint8_t scf4_generated_name = 0x08;
inline constexpr uint8_t scf4_externalized = 0x40;
inline constexpr uint8_t scf4_unqualified = 0x80;

// The external (mangled) names of a routine and of a variable, compressed;
// the entity keeps its name.
char* mangled_routine_name(a_routine* routine);
char* mangled_variable_name(a_variable* variable);

// Names a local static of a routine whose copies in several units share
// their local statics: its source name, "__L", its number among the
// routine's statics of that name, "__" and the routine's mangled name, so
// that same-named statics of two such routines get names of their own.
void mangle_shared_local_static(a_variable* variable, a_routine* routine, unsigned long number);

void lower_name_one_time_init();
void lower_name_reset();
// The names of the unit's class, enumeration and named member types.
void mangle_file_scope_names();
// The type pass and the entity pass of the wrap-up; run only while lowering
// is enabled.
void mangle_names_at_wrapup();
// Compresses every name that is not final yet.
void mangle_local_names();

// The type encoding of a type ("PCc", "Q2_3geo5Point" ...).
std::string mangled_type_encoding(a_type* type);
// The text of a class's name in the names of the fields lowering gives a
// class for its bases: the class's own name (with its template arguments)
// when it is neither a member nor in a namespace, else its type encoding.
std::string mangled_class_name_text(a_type* class_type);
// The external name "__SO__" and the class's encoding, stored in the
// subobject type made for the class; never compressed.
void mangle_subobject_type_name(a_type* class_type, a_type* subobject_type);
// The name of a class's virtual table: "__vtbl__", the path sections of the
// base (and of the second base, inside a virtual base) when given, "__" and
// the class's encoding ("__vtbl____1A", "__vtbl__1B__1A").
std::string mangled_vtbl_name(a_type* class_type, a_base_class* base, a_base_class* second_base);
// The steps of a base entry's derivation path, the outermost first; the entry
// itself when it has no path.
std::vector<a_base_class*> base_path_steps(a_base_class* base);
// "__VFE__", the base class's encoding, "__" and the target's mangled name:
// the name of a thunk that enters the target from that base's table.
std::string vfe_routine_name(a_type* base_class, a_routine* target);
// "__T_" and "__TID_" followed by the type's encoding.
std::string type_info_object_name(a_type* type);
std::string type_id_object_name(a_type* type);
// A finished name as it is stored: compressed when that makes it shorter.
std::string compressed_mangled_name(const std::string& name);
