// Stand-in: the C++ member machinery (base classes, member functions and
// their deferred bodies, pure specifiers, friends, member using-declarations
// and member templates) comes with the class member code. Reaching one
// reports an internal error that names what is missing; C never does.

#include "parser/qor/class_decl_internal.h"
#include "parser/qor/error.h"

void scan_base_clause(a_type*, a_class_definition_state*) {
    internal_error("scan_base_clause: base classes are not available yet");
}

a_symbol* declare_member_function(a_member_decl_info*, identifier_locator* locator, a_type*,
                                  a_type*, decl_parse_state*, a_boolean,
                                  a_class_definition_state*, an_attribute*) {
    // A name already diagnosed (a destructor named after another class)
    // declares nothing the rest of the unit could use.
    if (locator->state_flags & ilsf_erroneous)
        return nullptr;
    internal_error("declare_member_function: member functions are not available yet");
}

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

void prescan_function_definition(a_symbol*, a_type*) {
    internal_error("prescan_function_definition: member function bodies are not available yet");
}

// No member function body or default argument is deferred before member
// functions exist: the outermost class has no work queued.
void queue_class_for_deferred_work(a_type*) {}
void finish_curr_routine_fixup() {}

void scan_pure_specifier(a_symbol*) {
    internal_error("scan_pure_specifier: virtual functions are not available yet");
}

void scan_member_template_declaration(a_class_definition_state*) {
    internal_error("scan_member_template_declaration: member templates are not available yet");
}
