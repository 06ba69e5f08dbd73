// Stand-in: the C++ member machinery (friends and member
// using-declarations) comes with the class member code.
// Reaching one reports an internal error that names what is missing; C never does.

#include "parser/qor/class_decl_internal.h"
#include "parser/qor/error.h"

a_symbol* declare_friend_function(a_member_decl_info*, identifier_locator*, a_type*, a_type*,
                                  a_boolean) {
    internal_error("declare_friend_function: friend declarations are not available yet");
}

void declare_friend_class(a_type*, a_type*, a_member_decl_info*) {
    internal_error("declare_friend_class: friend declarations are not available yet");
}

void scan_member_using_declaration(a_type*, a_class_definition_state*) {
    internal_error("scan_member_using_declaration: member using-declarations are not available "
                   "yet");
}
