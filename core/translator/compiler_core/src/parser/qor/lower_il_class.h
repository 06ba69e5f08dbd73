#pragma once

// Class prelowering: the layout of a class made explicit as fields (its
// bases, its pointers to virtual bases, its virtual bases), the subobject
// type a class with virtual bases occupies inside a derived object, and the
// expressions that reach a base subobject, a virtual base or a
// virtual-base pointer from a pointer to a class object.

#include "parser/qor/fe_common.h"
#include "parser/qor/il_def.h"

// Prelowers a class once: a field per base that takes storage ("__b_"), per
// virtual base whose pointer is the class's own ("__p_"), the subobject
// type, then a field per virtual base of the complete object ("__v_").
void prelower_class_type(a_type* class_type);
// The class's subobject type: the class itself when it has no virtual
// bases; null until the class is prelowered.
a_type* subobject_type_of(a_type* class_type);
// For a subobject type, the class it stands for; else the type itself.
a_type* class_of_subobject_type(a_type* type);

// A field made by lowering, inserted behind every field whose offset is not
// greater; one that would start where a field with storage starts is an
// internal error.
a_field* add_field(const char* name, a_type* type, uint64_t offset, a_type* class_type);
// The first field at exactly that offset that occupies storage, or null.
a_field* field_at_offset_if_any(a_type* class_type, uint64_t offset);
// The pointer to the subobject at the offset of the class the pointer
// points to, as a pointer to the subobject type.
an_expr_node* pointer_to_subobject_at_offset(an_expr_node* pointer, a_type* class_type,
                                             uint64_t offset, a_type* subobject_type);

// The derived class's entry for a base that is direct or virtual.
a_base_class* find_base_class_entry(a_type* derived_class, a_type* base_class);
// The derived class's virtual base entry for a class.
a_base_class* find_virtual_base_class_of(a_type* derived_class, a_type* base_class);

// The pointer to a base subobject of the object the class pointer points to.
// With complete_object set, the object's dynamic type is known to be the
// pointer's class: a virtual base is at its fixed offset.
an_expr_node* make_base_class_lvalue(an_expr_node* pointer, a_base_class* base,
                                     a_boolean complete_object);
an_expr_node* make_vbase_class_lvalue(an_expr_node* pointer, a_base_class* vbase,
                                      a_boolean complete_object);
// The pointer to the "__p_" field that points to the virtual base.
an_expr_node* make_vbptr_field_lvalue(an_expr_node* pointer, a_base_class* vbase);
// The same from a variable that holds the class pointer.
an_expr_node* make_base_class_lvalue(a_variable* pointer, a_base_class* base,
                                     a_boolean complete_object);
an_expr_node* make_vbase_class_lvalue(a_variable* pointer, a_base_class* vbase,
                                      a_boolean complete_object);
an_expr_node* make_vbptr_field_lvalue(a_variable* pointer, a_base_class* vbase);

// The value of the table pointer of the object a class pointer points to:
// a class without one of its own uses its first base that has one, and the
// second pointer, when given, is moved to that base too.
an_expr_node* make_any_vptr_rvalue(an_expr_node* pointer, an_expr_node** second);

// The number of virtual bases of a class.
int virtual_base_count(a_type* class_type);
