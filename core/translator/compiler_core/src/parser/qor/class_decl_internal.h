#pragma once

// Helpers shared by the class_decl* files, and the member machinery of C++
// classes that the class body hands members to (member functions, friends,
// base classes, member using-declarations, deferred bodies).

#include "parser/qor/class_decl.h"
#include "parser/qor/declarator.h"
#include "parser/qor/lexical.h"
#include "parser/qor/symbol_tbl.h"

struct template_instance_info;
struct a_cached_default;

a_boolean class_code_cplusplus();
a_boolean class_code_gnu_mode();
// The access bits of an entity.
void set_entity_access(a_symbol* symbol, a_source_corresp* entity, uint8_t access);
// The parent of a tag or enumerator declared at the depth (C++).
void set_member_parent(a_symbol* symbol, a_source_corresp* entity, int depth);
// The class of the innermost class level (null when none).
a_type* class_of_current_level();

// ---------------------------------------------------------------------------
// The base clause at ":" of a class head (class_decl_bases.cpp).
void scan_base_clause(a_type* class_type, a_class_definition_state* state);

// A friend declaration of a function, and of a class (class_decl_friends.cpp).
a_symbol* declare_friend_function(a_member_decl_info* record, identifier_locator* locator,
                                  a_type* class_type, a_type* type, a_boolean definition);
// A friend function declared while a class template instance is parsed,
// declared in its namespace at once; the prototype's type of the same
// declaration (none when unknown) tells whether it names a plain function
// by a type made of the class template's parameters (Pz1301).
a_symbol* declare_pending_friend_routine(a_member_decl_info* record, identifier_locator* locator,
                                         a_type* prototype_type, a_type* type,
                                         a_boolean definition);
void declare_friend_class(a_type* type, a_type* class_type, a_member_decl_info* record);
// ---------------------------------------------------------------------------
// Member function declarations (class_decl_functions.cpp)

// A member function declaration; implicit for the special members the
// compiler declares.
a_symbol* declare_member_function(a_member_decl_info* record, identifier_locator* locator,
                                  a_type* class_type, a_type* type, decl_parse_state* parse_state,
                                  a_boolean definition, a_class_definition_state* state,
                                  an_attribute* attributes, a_boolean implicit = FALSE);
// A member function template of the class: its symbol (joining an overload
// set of the name) with the template's own routine; none after an error
// (Pz556, Pz507, Pz403 or Pz751 for a template declared before, a name
// that is not a function's).
struct template_param_list;
a_symbol* declare_member_function_template(identifier_locator* locator, a_type* class_type,
                                           a_type* type, template_param_list* list,
                                           a_boolean is_static, a_boolean definition,
                                           uint8_t access);
// The member of an overload set (or the single member) whose type matches:
// the same type first, then one that differs only in object qualifiers.
a_symbol* find_member_matching_type(a_symbol* symbol, a_type* routine_type, void* template_params);
// The symbol of the header declared in the level (null when none).
a_symbol* symbol_in_level(symbol_header* header, int depth);
// A routine, member function, overload set or function template.
a_boolean is_function_symbol(a_symbol* symbol);
// The same parameter lists and object qualification (ignore_object: a member
// with object qualifiers also matches one without).
a_boolean member_types_match(a_type* a, a_type* b, a_boolean ignore_object);
// A conversion function's routine type without a result type gets the type
// its name converts to.
void set_conversion_function_result(identifier_locator* locator, a_type* routine_type);
void set_mixed_static_nonstatic_flag(a_symbol* set);
void record_copy_member_in_class_info(a_routine* routine, a_type* class_type, a_boolean implicit);
// Pz305 for a class or enum defined by the specifiers in the return type.
void check_member_function_return_type(a_type* type, a_type* defined, a_source_position* position);
// The routine type of a member: a typedef'd function type is copied, and a
// nonstatic member's type gets the class as its object class.
a_type* make_member_function_type(a_type* type, a_type* class_type, a_boolean is_static,
                                  a_boolean definition, a_source_position* position);
// The depth of the class level being defined.
int class_level_depth(a_type* class_type);

// ---------------------------------------------------------------------------
// Deferred member function bodies and default arguments
// (class_decl_deferred.cpp)

struct a_routine_fixup {
    a_routine_fixup* next;
    a_type* class_type;           // the class whose body declared the member
    a_symbol* symbol;             // the member, once declared
    decl_parse_state parse_state; // copied after the declarator
    token_cache body;             // the cached body (empty when none)
    // A member of a class template instance whose body was cut out of the
    // replayed tokens: the class template's member keeps it, and it is
    // copied when the body is parsed.
    const token_cache* template_body;
    // The instantiation code's records: the member's instance record, the
    // body was recorded by it, the member itself is deferred (its body is
    // instantiated when the member is needed), and it must be instantiated.
    template_instance_info* instance_info;
    a_boolean body_recorded;
    a_boolean deferred_member;
    a_boolean must_instantiate;
};
extern a_routine_fixup* curr_routine_fixup;
extern int deferred_class_work_depth;

a_routine_fixup* alloc_routine_fixup(a_type* class_type);
void add_routine_fixup_to_outermost_class(a_routine_fixup* fixup);
// Before a member declarator: a fixup for it is pending.
void begin_member_routine_fixup(a_type* class_type);
// After the member's declaration: the fixup takes the symbol and the parse
// state with its cached default arguments.
void record_member_in_routine_fixup(a_symbol* symbol, decl_parse_state* parse_state);
void finish_curr_routine_fixup();
// The body of a member function defined in its class, cached for parsing
// once the outermost class is complete; the closing "}" is consumed.
void prescan_function_definition(a_symbol* symbol, a_type* class_type);
// For the instantiation code: an instance's member function whose body is
// the class template's member's is a deferred member of its class.
void record_deferred_member(a_symbol* symbol, template_instance_info* info, a_type* class_type,
                            a_boolean must_instantiate, a_cached_default* defaults);
// For the instantiation code: a member function body to parse in its class,
// once the outermost class being defined is complete (at once when none
// is).
void record_deferred_member_body(a_type* class_type, a_symbol* symbol,
                                 decl_parse_state* parse_state, const token_cache* body);
// A completed outermost class is queued for its default arguments and
// bodies.
void queue_class_for_deferred_work(a_type* class_type);
// The queued work when no class body is being parsed; returns the class
// nesting (nothing done) or the depth of deferred work still active.
int process_deferred_class_work_if_outermost();
// Only the default arguments of that work, when it would be done: the
// bodies wait for the next call.
void process_deferred_default_args_if_outermost();
// For the instantiation code: the template record a class of an instance
// is made from (a member class: the member class template entity it
// copies); none for a class of a template's own class.
template_symbol_supplement* class_symbol_template_info(a_symbol* class_symbol);
// The type of the first declarator of the member declaration at the
// current token (a member template's, after its header), read as the
// class's member declaration without declaring anything.
a_type* rescan_member_declaration_type(a_type* class_type);
void class_decl_deferred_one_time_init();
void class_decl_deferred_init_for_trans_unit();
void class_decl_deferred_reset();

// ---------------------------------------------------------------------------
// Virtual functions (class_decl_virtual.cpp)

// The pure specifier "= 0" after a member function declarator (current
// token "=").
void scan_pure_specifier(a_symbol* symbol);
// Decides whether the member function is virtual (declared so, or
// overriding a base's virtual function), records what it overrides on the
// base-class entries and takes the index of a function overridden along the
// primary path; TRUE when it is virtual.
a_boolean process_virtual_function(a_boolean declared_virtual, a_symbol* symbol, a_type* class_type,
                                   a_class_definition_state* state, a_source_position* position);
// Records that overrider overrides the base function on the entry (adjust:
// the overrider class's entry for the class a covariant result converts to).
void record_virtual_override(a_base_class* entry, a_routine* overridden, a_routine* overrider,
                             a_base_class* adjust);
// The entry of outer's derived class for the base that inner (an entry of
// outer's base class) denotes, reached through outer.
a_base_class* base_entry_through(a_base_class* outer, a_base_class* inner);
// A new direct base's overrider lists are merged into the class's entries.
void merge_base_overrides(a_base_class* direct);
// End of class: the new virtual functions get indexes; the entries whose
// table the class or a base shares are marked; overriders inherited through
// two paths of a virtual base are reported; the class is marked abstract
// when a pure virtual function has no overrider; the hidden-virtual
// candidates are reported and freed.
void number_virtual_functions(a_type* class_type);
void mark_primary_path_entries(a_type* class_type);
void check_ambiguous_overrides(a_type* class_type);
void determine_abstract_class(a_type* class_type);
void report_hidden_virtuals(void* records, a_symbol* class_symbol);
// Returns the candidate records of a class that is not completed (a class of a
// template's definition) to their free list.
void discard_hidden_virtuals(void* records);
void virtual_functions_reset();
// A member declaration in an instantiation or a template parser call.
void scan_member_template_declaration(a_class_definition_state* state);
// At the placeholder ";" an instance's replay finds where a member
// template of the class template stood: declares the instance's copy from
// the member's own tokens. FALSE (nothing read) at any other token.
a_boolean declare_member_template_from_placeholder(a_class_definition_state* state);
// Implicitly declared special members and their selection.
a_symbol* declare_implicit_member(a_type* class_type, uint8_t kind, a_type* parameter_type,
                                  a_class_definition_state* state,
                                  a_type_qualifier_set object_memory = 0);
