#pragma once

// Templates: their records, declarations, instances, specializations and
// the deduction of their arguments (templates*.cpp).

#include "parser/qor/decl_spec.h"
#include "parser/qor/fe_common.h"
#include "parser/qor/il_def.h"
#include "parser/qor/lexical.h"
#include "parser/qor/mem_manage.h"

#include <cstring>

struct template_param_record;
struct decl_parse_state;
struct template_instance_info;
struct template_instance_entry;
struct a_replayed_class;

// One template header: its parameters and the number of its template
// parameter scope while that scope is pushed. Only the fields the symbol
// table sets exist so far; the template code adds the rest.
struct an_operator_lookup_cache_node;
struct template_param_list {
    template_param_record* parameters;
    int32_t scope_number; // -1 until the parameter scope is pushed
    template_param_list* enclosing_list;
    // Names declared after this value are invisible in an instantiation.
    int32_t sequence_limit;
    // An instantiation's cache of operator-function lookups: the list
    // ordered by operator kind, and the node last touched.
    an_operator_lookup_cache_node* operator_cache;
    an_operator_lookup_cache_node* operator_cache_cursor;
};

// The template information of a class or function template, or of a class,
// static data member or member function that has one. Only the fields the
// symbol table reads and sets exist so far; the template code adds the rest
// (token caches, instances, specializations).
struct template_symbol_supplement {
    template_param_list* cache_param_list;
    a_symbol* prototype;
    a_template* il_template_entry;
    uint8_t flags;
    // Class part: the type kind of the instances (tk_class, tk_struct,
    // tk_union) and the class symbol that stands for the template itself.
    uint8_t class_key;
    a_symbol* prototype_class;
    // Routine part: the routine the template declaration declares, and the
    // template's parameter list.
    a_routine* prototype_routine;
    template_param_list* param_list;
    // Class templates: the tokens of the definition (base clause and body,
    // ended by an end-of-source marker), empty until the template is
    // defined; the instances, newest first (linked through their class
    // symbols); the number of its instantiations in progress.
    token_cache definition_cache;
    a_boolean defined;
    a_symbol* instances;
    int active_instantiations;
    // Partial specializations: a primary template lists its own (newest
    // first, linked through next_partial_specialization); each names its
    // primary template.
    a_symbol* partial_specializations;
    a_symbol* next_partial_specialization;
    a_symbol* primary_template;
    // Class templates: the member functions and static data members
    // defined outside the class, in declaration order (linked through
    // their supplements' next_member_definition).
    a_symbol* member_definitions;
    a_symbol* next_member_definition;
    // A member defined outside its class template: the class template, the
    // position of the definition, the number of parameters of a member
    // function (-1 for a static data member), whether it has been paired
    // with an instance's member that is not one (reported once), and its
    // instances, newest first.
    a_symbol* member_of_template;
    a_source_position definition_position;
    int member_param_count;
    a_boolean mismatch_reported;
    template_instance_info* instance_list;
    // A member function defined outside its class template: the token
    // sequence numbers of the class template's name that qualifies the
    // definition's name and of the name itself (0 when not known).
    uint32_t qualifier_tsn;
    uint32_t member_name_tsn;
    // A member of a nested class: the names of the classes from the class
    // template inwards.
    symbol_header** member_path;
    int member_path_length;
    // 1 a constructor, 2 a destructor, 3 a conversion function, else 0.
    uint8_t member_special_kind;
    // A member function: the tokens of its declarator from the "(" of its
    // parameters on, which tell its overloads apart.
    token_cache declarator_suffix;
    // The classes the definition has been replayed for.
    a_replayed_class* replayed_classes;
    // A member of an instance: its instance record.
    template_instance_info* instance_info;
    // Class templates: the definitions of their member function templates
    // given outside the class, in declaration order. A member function
    // template: its definition is a qualified declaration outside its
    // class.
    struct a_member_template_definition* member_template_definitions;
    // Class templates: the partial specializations of member class
    // templates declared outside the class, in declaration order.
    struct member_template_record* member_template_records;
    // The classes that declared the template a friend: its instances and
    // specializations, old and new, are their friends.
    struct a_befriending_class* befriending_classes;
    a_boolean defined_outside_class;
    // Member templates of a class, and the member functions and static
    // data members of a class template's own class: the sequence number of
    // the declaration's first token, the same in the class template and in
    // every instance, which replays its tokens.
    uint32_t declaration_sequence_number;
    // A member function or static data member of a class instance: its
    // record as an instance of the class template's member it pairs with.
    // That member lists the records of its instances in instance_list.
    template_instance_info* member_instance_info;
    // Class templates: the definition has been parsed into the prototype
    // class, whose members carry their declaration sequence numbers.
    a_boolean members_sequenced;
    // A member class template's copy in an instance, or a partial
    // specialization of one, defined outside the class template: its own
    // class is not parsed yet; it is once the instance is complete.
    a_boolean outside_copy_unparsed;
    // A member function defined in a class template's own class: its
    // body's tokens, cut out of the class template's definition cache; the
    // instances' members parse copies of them when they are used.
    token_cache inline_body;
    // A member function of a class template's own class: the tokens of its
    // default arguments, each tied to its parameter of the member's
    // routine type; the instances' members instantiate them at first use.
    struct a_cached_default* default_arg_caches;
    // A member function of an instance that pairs with such a member: its
    // declaration's record, kept until the body is instantiated.
    struct a_routine_fixup* deferred_fixup;
    // A member template of a class template instance: the class
    // template's member it pairs with is its prototype, which lists its
    // copies in the instances (newest first, linked through
    // next_member_template).
    a_symbol* member_templates;
    a_symbol* next_member_template;
    // A member function template of a class template's prototype: its
    // definition given outside the class, which its copies take.
    struct a_member_template_definition* outside_definition;
    // A member template declared in a class template's own class: its
    // declaration from its first header on, cut out of the class
    // template's definition cache; each instance declares its copy from it
    // at the placeholder left there.
    token_cache member_declaration;
    // Function templates defined in a friend declaration of a class
    // template instance: the instance, whose arguments the body's names of
    // the class template's parameters stand for. A friend function defined
    // in a class template's own class: that class; the friend of an
    // instance: the instance.
    a_type* friend_definition_class;
    // Its definition's parameter list begins with the class template's
    // parameters (named by the definition's outer header); for a member
    // template of a member class template, with those of the class
    // template that encloses the member class template first.
    a_boolean definition_binds_class_args;
    a_boolean definition_binds_outer_class_args;
    // Function templates: the tokens of the first declaration (specifiers
    // and declarator, and the body when it had one) when it was not the
    // definition, replayed to declare each specialization; the definition's
    // tokens are the definition cache. The substitutions made so far,
    // newest first; the specialization declarations in progress; set when
    // a parameter cannot be deduced from the parameter types, and once a
    // specialization has been requested.
    token_cache declaration_cache;
    struct a_specialization_cache_entry* specialization_cache;
    int active_declarations;
    a_boolean not_deducible;
    a_boolean referenced;
    // The definition, read once in the template's own context, reported
    // an error: its instances do not read it again.
    a_boolean definition_check_failed;
};

// A member function template of a class template defined outside the
// class ("template<class T> template<class U> U Box<T>::f(U) {...}"): the
// copies of the class template's member in the instances take it as their
// definition.
struct a_member_template_definition {
    a_member_template_definition* next;
    a_symbol* class_template;
    symbol_header* name;
    int param_count;
    // The class template's member whose type the definition matches; null
    // when none was found (then the name and number of parameters pair it
    // with the instances' members).
    a_symbol* member;
    token_cache tokens;
    template_param_list* param_list; // the member template's own header
    a_source_position position;
    // The class template is a member class template, whose enclosing
    // class template's parameters the definition names too.
    a_boolean binds_outer_class_args;
};
struct a_befriending_class {
    a_befriending_class* next;
    a_type* class_type;
};
// Makes the new instance of a class template, or the new specialization of
// a function template, a friend of the classes that befriend the template.
void update_befriending_classes_for_class(template_symbol_supplement* info, a_type* instance);
// Records the class as befriending the template: its instances (or
// specializations, and those of a member template's copies in class
// instances) made so far become friends of the class now, later ones when
// they are made.
void add_befriending_class(a_symbol* templ, a_type* class_type);
void befriend_routine_instance(template_symbol_supplement* info, a_routine* routine);
// Makes the instances of a class template's member function in the copies
// of the class template (a member class template's copies in the
// instances of the class enclosing it) friends of the class.
void befriend_member_function_copies(a_symbol* member, a_type* class_type);
// TRUE when the arguments of a class, an instance of a class template (or
// of a member class template), are the parameters of the declaration's
// header for its level: "Outer<A>" under "template<class A>", "In<B>" of
// Outer's own member class template under "template<class A>
// template<class B>" (the innermost header given).
a_boolean class_args_name_header(a_type* class_type, template_param_list* innermost);
// The number of levels of template arguments of a class and the classes
// around it.
int class_template_levels(a_type* class_type);
// The class, when it is a dependent class (an instance of a class template
// for template parameters); else none.
a_type* dependent_class_type(a_type* class_type);
// The own class of the class template, unless that is the class itself.
a_symbol* own_class_other_than(a_symbol* templ, a_type* class_type);
// For a dependent instance of a class template whose arguments are the
// parameters of the friend declaration's header for its level ("Outer<A>"
// of "template<class A> ... friend"): the member class template of the
// name that the template's own class declares; else none.
a_symbol* member_class_template_of_own_class(a_type* class_type, symbol_header* name,
                                             a_source_position position,
                                             template_param_list* innermost);
// While a friend template declaration's name is read, its innermost
// header: a qualified name names a member class template of a class
// template's own class through an instance of the header's parameters
// ("Outer<A>::In<B>::f").
extern template_param_list* friend_template_declarator_headers;

// A partial specialization of a member class template declared outside
// its class template ("template<class T> template<class U> struct
// Outer<T>::In<U *> {...}"): declared again in every instance of the class
// template, old and new, from its tokens (the argument list and the body).
struct member_template_record {
    member_template_record* next;
    symbol_header* name;
    a_type_kind class_key;
    token_cache tokens;
    template_param_list* param_list; // the partial specialization's own
    a_source_position position;
    // The definition of the member class template itself (base clause and
    // body), not a partial specialization of it.
    a_boolean defines_member;
    // A partial specialization: its declaration in the class template's own
    // member template, which the copies in the instances name as their
    // prototype and whose members defined outside they take.
    a_symbol* prototype_partial;
    // The definition's headers as one list, outermost first.
    template_param_list* combined_param_list;
};
// Declares the class template's member template records of the member
// template in the instance.
void declare_member_templates_of_instance(a_symbol* member_template, a_type* instance_type);

// Pairs a member class template of a class instance with the class
// template's member declared at the same token sequence number: that
// member becomes its prototype and lists it among its copies.
void find_class_template_member(a_symbol* parent_class_sym, uint32_t sequence_number,
                                a_symbol* member_template);

// A member of a class template's prototype and the token sequence number
// at which it was recorded while the prototype was parsed.
struct a_member_by_sequence_number {
    a_member_by_sequence_number* next;
    a_symbol* member;
    uint32_t sequence_number;
};
// Appends the member, under the current token's sequence number, to the
// prototype class's list.
void record_member_by_sequence_number(a_symbol* prototype_class, a_symbol* member);
// The same under the given sequence number (where the declaration began).
void record_member_by_sequence_number(a_symbol* prototype_class, a_symbol* member,
                                      uint32_t sequence_number);
// The member of the prototype class recorded under the current token's
// sequence number, or none: the prototype's declaration that an instance's
// replay is reading again.
a_symbol* member_by_sequence_number(a_symbol* prototype_class);
a_symbol* member_by_sequence_number(a_symbol* prototype_class, uint32_t sequence_number);
// A friend function of a class template instance defined at the
// placeholder of the body the class template's own class keeps (templ, the
// friend recorded there): it becomes an instance of that friend, defined
// when it is used, with its default arguments read in class_type.
void link_friend_definition_instance(a_symbol* templ, a_symbol* friend_symbol,
                                     a_type* class_type);
// TRUE when the symbol is such a friend: it is defined (when its body is
// not instantiated yet as well), and its uses are recorded as an
// instance's.
a_boolean is_friend_definition_instance(a_symbol* symbol);

// Pairs a member function template of a class instance with the class
// template's member declared at the same token sequence number: that
// member becomes its prototype, and the classes that befriend the member
// befriend the copy too.
void find_function_template_member(a_symbol* member_template, a_type* class_type);
// The member template of the class template's prototype declared at the
// same token as the member, a member template of another copy of the same
// member class template; none when there is none.
a_symbol* member_template_of_copy(a_symbol* class_template_copy, a_symbol* member);
// The member template of the class declared at the same token as the
// member; none when there is none.
a_symbol* member_template_in_class(a_type* class_type, a_symbol* member);

// TRUE when the members of the class keep their bodies and default
// arguments for the copies of the class in the class template's instances.
a_boolean keeps_members_for_instances(a_type* class_type);
// TRUE for the own class of a member class template's copy declared in a
// class template instance, and for a class nested in it: its members were
// checked in the class template's own member, and its instances' members
// are instantiated from them when used.
a_boolean is_class_of_member_template_copy(a_type* class_type);
// Pairs an unnamed class just declared as a member with its counterpart:
// in a class template's own class the class records itself by the
// token's sequence number, in an instance its copy finds it by that
// number.
void note_unnamed_member_class(a_symbol* tag);
// Pairs a member function of a class instance with the class template's
// member function declared at the same token sequence number (Pz168 when
// the name is a data member there), and a static data member with the class
// template's static data member of its name. Without must_match a member
// that finds none stays unpaired.
void find_member_function_template(a_symbol* member, a_symbol* prototype_class,
                                   uint32_t sequence_number, a_boolean must_match = TRUE);
void find_static_data_member_template(a_symbol* member, a_symbol* prototype_class,
                                      uint32_t sequence_number);
// Called for each member function and static data member a class
// declares: a member of a class template's own class records the sequence
// number at which its declaration began; a member of an instance pairs
// with the class template's member by it.
void note_class_member_declaration(a_symbol* member, a_type* class_type,
                                   uint32_t sequence_number);

// A class defined in a class template definition. In the class
// template's own class, and in a member class template entity, it becomes a
// member class template entity (its own tokens, instantiated into each
// instance on demand); in an instance, the
// class declared at the placeholder of that member becomes its copy,
// incomplete until a complete type is needed.
void make_member_class_template_entity(a_symbol* class_symbol, a_type_kind class_key);
void set_member_class_template_key(a_symbol* class_symbol, a_type_kind class_key);
// After the body of a member class template entity: its tokens, from the
// first one of the base clause or body to the one before the ";" that
// follows, are marked to be moved into its own cache.
void keep_member_class_for_instances(a_symbol* class_symbol, uint32_t first_tsn);
// A member class of a class template instance that is still waiting for
// its definition from the class template's member.
a_boolean is_uninstantiated_member_class(a_type* class_type);

struct a_template_cache_segment;
// While a class template's definition is parsed into its prototype class:
// the body of a member function (or friend function) defined in that class
// is kept by the member (or the friend recorded for the instances), and
// its tokens are marked to be cut out of the definition cache.
void keep_member_body_for_instances(a_symbol* member, a_type* class_type, const token_cache* body,
                                    uint32_t first_tsn, uint32_t last_tsn);
// The same for a member template declared in that class: its tokens, from
// first_tsn (its first header) through last_tsn, are marked to be cut out
// and kept by the member.
void keep_member_template_for_instances(a_symbol* member, a_type* class_type, uint32_t first_tsn,
                                        uint32_t last_tsn);
// Cuts the marked stretches out of a class template's definition cache:
// a member's by a placeholder ";" that names it, a default argument's by a
// removed-default-argument token; a member template's tokens move to the
// member. With keep_default_args the default argument segments are kept
// and returned; the others are freed.
a_template_cache_segment* rearrange_template_cache(a_template_cache_segment* segments,
                                                   token_cache* cache, a_boolean keep_default_args);

// Gives the member template of a class instance the definition given
// outside the class template.
void give_member_template_definition(a_symbol* member_template,
                                     a_member_template_definition* definition);
// Gives the instance's member templates of the name the definitions from
// outside the class that matched no member of the class template, by
// their number of parameters.
void pair_member_template_definitions(a_symbol* member_template, a_type* class_type);

// One memoised substitution of a function template: a copy of the
// argument list and the routine type it gives.
struct a_specialization_cache_entry {
    a_specialization_cache_entry* next;
    a_template_arg* args;
    a_type* routine_type;
};

// Marks of routines that are specializations of function templates
// (a_routine::flags7): made from a template, and named with an explicit
// template argument list.
inline constexpr uint8_t rf7_template_instance = 0x10;
inline constexpr uint8_t rf7_explicit_template_args = 0x20;

// A template argument given in an argument list (a_template_arg::flags).
inline constexpr uint8_t taf_explicit = 0x02;
inline constexpr uint8_t tssf_specialized = 0x01;
inline constexpr uint8_t tssf_unknown_template = 0x02;
inline constexpr uint8_t tssf_error_template = 0x04;     // the shared error class template
inline constexpr uint8_t tssf_own_param_list = 0x08;     // a function template's own parameters
inline constexpr uint8_t tssf_not_class_template = 0x10; // a class template symbol of another sort
inline constexpr uint8_t tssf_template_template_param = 0x20;

// The IL template entry's mark of a template declared "export"
// (a_template::byte_1).
inline constexpr uint8_t tb1_exported = 0x01;

// What a declaration that starts with "template" (or "export template")
// has given so far: where it stands, its headers, and "export".
struct template_decl_state {
    a_source_position template_position = null_source_position;
    a_source_position export_position = null_source_position;
    a_boolean exported = FALSE;
    // The scope the template is declared in, and the scope and error count
    // before the headers.
    int decl_scope_depth = -1;
    int outer_scope_depth = -1;
    int errors_before = 0;
    a_boolean error = FALSE;
    // The innermost parameter list and the number of headers with
    // parameters.
    template_param_list* param_list = nullptr;
    int header_count = 0;
    // "template<>" before a header with parameters.
    a_boolean explicit_specialization_seen = FALSE;
    // Only "template<>" headers: an explicit specialization.
    a_boolean specialization_only = FALSE;
    // The headers ended the declaration; its end token.
    a_boolean done = FALSE;
    a_token_kind ending = tok_semicolon;
    // What the declaration's IL template entry records: the access of a
    // member, the declaration's positions, and the body's when it has one.
    uint8_t access = 0;
    a_decl_position_info* decl_position = nullptr;
    a_boolean has_body = FALSE;
    a_source_range body_range = null_source_range;
};

// A template declaration whose name is qualified by a namespace, for the
// entity it names: FALSE (reported) when it is a redeclaration that is no
// definition (Pz755; a friend may), or a definition outside a namespace
// enclosing the entity (Pz551).
a_boolean check_qualified_template_declaration(template_decl_state* state, a_symbol* entity,
                                               a_boolean definition, a_boolean is_friend,
                                               a_boolean explicit_header,
                                               a_source_position* position);
// Gives the declaration's IL template entry the symbol's scope
// information and installs it in the symbol's template supplement.
void set_template_il_entry(a_symbol* symbol, a_template* entry);
// Fills the declaration's IL template entry from the declared symbol: its
// kind, linkage, the prototype, definition and copied-from entries, and
// from the state (when given) the member's access and the positions. Runs
// before the entry is installed in the symbol's supplement.
void fill_il_template_entry(a_template* entry, a_symbol* symbol, template_decl_state* state);
// TRUE when the template's IL entry is marked exported.
a_boolean template_is_exported(const template_symbol_supplement* info);

// One instance of a member function or static data member of a class
// template: the instance's member, the template's member it is made from,
// and what is known about its use and definition.
struct template_instance_info {
    template_instance_info* next;           // in the template's instance list
    template_instance_info* next_required;  // in the instantiations-required list
    template_instance_info* next_of_member; // another definition that may be the member's
    // The instance whose definition first needed this one, and where.
    template_instance_info* needed_by;
    a_source_position needed_at;
    template_instance_entry* instance_entry;
    a_symbol* instance;
    a_symbol* templ;
    uint16_t flags;
};

inline constexpr uint16_t tiif_needed = 0x0001;
inline constexpr uint16_t tiif_invalid = 0x0002;
inline constexpr uint16_t tiif_on_required_list = 0x0100;
// Explicit specializations and instantiations: declared or defined by the
// unit itself (never made from the template), explicitly instantiated,
// never to be instantiated, to be instantiated only when needed.
inline constexpr uint16_t tiif_explicit_spec = 0x0004;
inline constexpr uint16_t tiif_explicitly_instantiated = 0x0008;
inline constexpr uint16_t tiif_do_not_instantiate = 0x0010;
inline constexpr uint16_t tiif_can_instantiate = 0x0020;
// A definition is available and nothing forbids making it.
inline constexpr uint16_t tiif_decided = 0x0040;

// Nested instantiations of one template, and nested replays, stop here.
inline constexpr int max_template_instantiation_depth = 64;

// The template argument list of a class template instance: the explicit list
// when present, else the stored one.
a_template_arg* template_args_of_class(a_type* class_type);

// Instantiates the parameter's default argument, not yet instantiated, in
// the routine's scope.
void copy_default_arg_expr_in_scope(a_routine* routine, a_param_type* param);
// While a class template's definition is parsed into its prototype class:
// the default arguments of a member function of that class are kept by the
// member, and their tokens are marked to be cut out of the definition
// cache.
void keep_member_default_args_for_instances(a_symbol* member, a_type* class_type,
                                            struct a_cached_default* defaults);
// The default arguments of a declaration of a function template (of the
// declared type, by default the template's own) are kept by the template
// for the parameters at their places, and their tokens are cut out of the
// declaration's cache when given; a parameter whose default an earlier
// declaration gave keeps that.
void keep_function_template_default_args(a_symbol* templ, struct a_cached_default* defaults,
                                         a_type* declared_type = nullptr,
                                         token_cache* cache = nullptr);
// Marks the parameters of an instance's member whose counterparts in the
// class template's member have cached defaults.
void mark_defaults_not_yet_instantiated(a_symbol* templ, a_routine* routine);
// The same for a specialization's routine type and the function template's
// cached defaults.
void mark_specialization_defaults_not_yet_instantiated(a_symbol* templ, a_type* type);
// TRUE when an instance's member function takes its default arguments from
// the class template's member it pairs with.
a_boolean instance_member_takes_template_defaults(a_symbol* member);
// Substitution option: a member name is looked up as a type only.
inline constexpr unsigned sto_types_only = 1;
// The type with template parameters replaced by the arguments.
a_type* substitute_template_args_in_type(a_type* type, a_template_param* params,
                                         a_template_arg* args, a_source_position* position,
                                         unsigned options, a_boolean* error);

struct a_symbol;

// Instantiates an incomplete class template specialization.
void f_instantiate_template_class(a_type* class_type);
// TRUE when two class template symbols denote the same template.
a_boolean class_templates_equivalent(a_symbol* a, a_symbol* b);

// The template facts the scope stack and the symbol table read.
struct a_scope;
template_param_list* class_template_info(a_type* class_type);
// The class of the class template's prototype that a plain member class
// of an instance copies; none for a class that is no such copy. With
// through_copies, a member class template's copy in an outer instance
// stands for the class template's own member.
a_type* prototype_of_plain_member_class(a_type* class_type, a_boolean through_copies = FALSE);
// The member class template entity a member class of an instance copies,
// when the class still waits for its definition; none otherwise.
template_symbol_supplement* member_class_to_instantiate(a_type* type);
// The arguments of the class instances around the class, outermost first,
// then the given ones: a new list.
a_template_arg* enclosing_instances_args(a_type* class_type, a_template_arg* own);
// A member class template's copy in a complete class template instance,
// defined outside the class template: its own class parsed once, before
// its first instance.
void parse_outside_definition_of_copy(a_symbol* copy);
// The parameters a class instance's definition names, and in *args the
// arguments they stand for.
template_param_list* definition_params_of_instance(a_type* class_type, a_template_arg** args);
a_boolean instantiation_in_same_class_context(a_type* class_type);
a_boolean template_is_member_of_enclosing_instantiation(a_symbol* template_symbol);
a_namespace* template_definition_namespace(a_symbol* template_symbol);
void push_template_token_stream(a_symbol* template_symbol);
void pop_template_token_stream();
void mark_routine_as_template_instance(a_routine* routine);
a_symbol* original_class_template_symbol(a_symbol* class_template);
// TRUE when the routine belongs to a template definition that is not
// instantiated (its body is not generated).
a_boolean routine_is_uninstantiated_template_entity(a_routine* routine);
// TRUE when the instance is needed.
a_boolean routine_instance_is_needed(a_routine* routine);

// At "template" or "export" ("extern template" with the flag): one
// template declaration; returns the token that ends it.
a_token_kind scan_template_or_explicit_instantiation(a_boolean is_extern);

// Argument lists.
a_boolean equiv_template_arg_lists(a_template_arg* a, a_template_arg* b, int options);
inline constexpr int etao_error_matches = 1;       // error entities match anything
inline constexpr int etao_lenient = 2;             // empty, shorter or mixed lists are no fault
inline constexpr int etao_missing_matches = 4;     // a missing value matches anything
inline constexpr int etao_skip_typerefs = 8;       // types compared again without typedefs
inline constexpr int etao_param_through_cast = 16; // a parameter constant seen through a conversion
a_boolean template_arg_is_dependent(a_template_arg* arg);
a_boolean template_arg_list_is_dependent(a_template_arg* list);
a_boolean template_args_complete(a_template_arg* args, template_param_list* params);
// Internal check of a function template's complete argument list: one
// argument with a value for each parameter.
void check_template_arg_list(a_symbol* template_symbol, a_template_arg* args);
// The default of a non-type parameter kept as tokens, with the parameter
// list whose names it uses (in template_param_record::token_cache_2).
struct a_kept_template_default {
    token_cache tokens;
    template_param_list* params;
};
// A parameter and its default for the arguments before it (args, for the
// parameters of params). The type of a non-type parameter, and with
// want_default its default in *default_value.
a_type* scan_nontype_template_arg_for_param(a_symbol* template_symbol, a_symbol* param_symbol,
                                            template_param_record* param, a_template_arg* args,
                                            a_boolean want_default, a_constant** default_value,
                                            template_param_list* params,
                                            a_source_position* position, a_boolean* error);
// The template a template template parameter stands for.
template_symbol_supplement* scan_template_template_arg_for_param(a_symbol* template_symbol,
                                                                 template_param_record* param,
                                                                 a_template_arg* args);
// The default type of a type parameter.
a_type* scan_template_arg_in_instantiation_scope(a_symbol* template_symbol,
                                                 template_param_record* param, a_template_arg* args,
                                                 template_param_list* params,
                                                 a_source_position* position, a_boolean* error);
// The default template of a template template parameter.
a_template* scan_template_name_arg_in_instantiation_scope(a_symbol* template_symbol,
                                                          template_param_record* param,
                                                          a_template_arg* args,
                                                          template_param_list* params,
                                                          a_boolean* error);
// TRUE only when every argument is acceptable for its parameter.
a_boolean template_args_match_params(a_template_arg* args, a_symbol* template_symbol,
                                     template_param_list* params);
// Compares a redeclaration's parameters with the template's (Pz147, Pz505,
// Pz506 when report is set).
a_boolean template_param_lists_equivalent(template_param_list* previous, template_param_list* list,
                                          a_boolean report, a_source_position* position);
// Merges the defaults of a redeclaration into the template's parameters
// (Pz307 for a default given twice).
a_boolean merge_redeclared_template_params(template_param_list* list, a_source_position* position,
                                           a_symbol* template_symbol, a_boolean defaults_allowed);
// Pz306 for a parameter without default after one with.
void check_template_param_defaults(template_param_list* list);
// The instance of the template for the arguments (the list is kept by a new
// instance or freed).
a_symbol* find_or_create_class_template_instance(a_symbol* template_symbol, a_template_arg** args);
// Instantiates a class template instance that a complete type is needed
// of; TRUE when an instantiation was started.
a_boolean instantiate_template_class_if_needed(a_type* type);
// TRUE when two template supplements denote the same template.
a_boolean same_template(template_symbol_supplement* a, template_symbol_supplement* b);
// The type with the parameters of the list replaced by the arguments (the
// error type on failure).
a_type* substitute_template_args_for_params(a_type* type, a_template_arg* args,
                                            template_param_list* params,
                                            a_source_position* position, a_boolean* error);
// The symbol that a member of a dependent class denotes in the class the
// arguments make: the member itself while the class stays dependent, none
// (with *error set when the class is not one) when the class has no such
// member. An incomplete class instance is instantiated first.
a_symbol* substitute_template_args_in_class_type(a_symbol* member, a_type* class_type,
                                                 a_template_arg* args, template_param_list* params,
                                                 a_source_position* position,
                                                 unsigned lookup_options, unsigned options,
                                                 a_boolean* error);
// A substituted array type (none when the substitution fails).
a_type* substitute_array_type(unsigned options, a_type* array_type, a_template_arg* args,
                              template_param_list* params, a_source_position* position,
                              a_boolean* error);

// Deduction of template arguments from types, and partial specializations.
// Options of deduce_template_args_from_types.
inline constexpr unsigned dtao_derived_to_base = 1;
inline constexpr unsigned dtao_no_this_class = 2;
inline constexpr unsigned dtao_qualification = 8;
// TRUE when the pattern (a type written with the parameters) matches the
// concrete type; *args holds the deduced arguments (made on first use).
a_boolean deduce_template_args_from_types(a_type* concrete, a_type* pattern, a_template_arg** args,
                                          template_param_list* params, unsigned options);
// TRUE when the partial specialization matches the instance's arguments;
// with a slot, the deduced arguments are kept there.
a_boolean partial_specialization_matches_instance(a_symbol* partial, a_symbol* instance,
                                                  a_template_arg** args);
// The partial specialization that an instance of the template is made
// from (its deduced arguments in *args), or none.
a_symbol* select_partial_specialization(a_type* class_type, a_symbol* class_template,
                                        a_symbol* instance, a_template_arg** args);
// 1 when the first partial specialization is more specialized than the
// second, -1 when the second is, 0 otherwise.
int partial_specialization_is_more_specialized(a_symbol* a, a_symbol* b);
// Deduction between two pointers (or pointers to members) that differ only
// in cv-qualification along the chain: the innermost types deduce.
// Option dtao_pointer_similarity_reversed: the qualification is checked
// from the pattern toward the concrete type.
inline constexpr unsigned dtao_pointer_similarity_reversed = 2;
a_boolean deduce_from_pointer_types(a_type* concrete, a_type* pattern, a_template_arg** args,
                                    template_param_list* params, unsigned options);
// TRUE when the pattern matches the concrete type (the deduced arguments are
// discarded).
a_boolean deduce_template_args_for_conversion(a_type* concrete, a_type* pattern,
                                              template_param_list* params);
// 1 when the first function template is more specialized than the second,
// -1 when the second is, 0 otherwise (projections allowed).
int function_template_is_more_specialized(a_symbol* a, a_symbol* b);

// The templates that match something, the less specialized discarded.
struct a_template_candidate {
    a_template_candidate* next;
    a_symbol* template_symbol;
    a_template_arg* args;
};
// Offers the template with its deduced arguments (kept by the list or
// freed) to the list.
void discard_less_specialized_candidates(a_template_candidate** list, a_symbol* template_symbol,
                                         a_template_arg* args);
// The first candidate (its arguments in *args, its template in
// *template_symbol); *ambiguous when more than one remained (Pz838 for class
// templates, reported for the symbol). The list is freed.
void select_unique_template_match(a_template_candidate** list, a_symbol* symbol,
                                  a_symbol** template_symbol, a_template_arg** args,
                                  a_boolean* ambiguous);

// Function template specializations matched against a routine type.
// The template's routine type with the explicit arguments substituted,
// the parameters they do not give left for deduction; none on failure.
// *args gets the deduction list started from the explicit arguments.
a_type* function_template_type_for_explicit_args(a_symbol* template_symbol,
                                                 a_template_arg* explicit_args,
                                                 a_template_arg** args);
// TRUE when the template can produce the routine type (with the explicit
// arguments, when given): the deduced arguments in *args, and with a slot
// the existing specialization for them (none when it is still to be made).
a_boolean is_match_for_function_template(a_symbol* template_symbol, a_type* routine_type,
                                         a_template_arg** args, a_symbol** existing,
                                         template_param_list* params, a_template_arg* explicit_args,
                                         a_boolean qualification);
// TRUE when the template can produce the routine type (with the explicit
// arguments, when given).
a_boolean has_matching_template_function(a_symbol* template_symbol, a_type* routine_type,
                                         a_template_arg* explicit_args, a_boolean qualification);
// The specialization of the template that has the routine type (made when
// needed), or none.
a_symbol* matching_template_function(a_symbol* template_symbol, a_type* routine_type,
                                     a_template_arg* explicit_args, a_boolean explicit_flag,
                                     a_boolean qualification, a_boolean deferred,
                                     a_boolean* created);

// Template template parameters.
// The template a template symbol stands for: the argument's while a
// template template parameter is bound in an instantiation, else itself.
a_symbol* template_symbol_in_context(a_symbol* template_symbol);
// TRUE when a template with the parameters given can be the argument of a
// template template parameter with the parameters wanted: the same kinds in
// the same order, value parameters of compatible types, template template
// parameters compared in turn.
a_boolean template_param_list_kinds_match(template_param_list* wanted, template_param_list* given);
// The template entry after substitution: a template template parameter of
// the list's level becomes the template its argument gives.
a_template* substitute_template_template_arg(a_template_arg* args, a_template* templ,
                                             template_param_list* params, a_boolean* error);

// A new list of one argument per parameter: copies of the given ones (each
// of its parameter's kind), then arguments without value; none when a kind
// differs or more arguments than parameters are given.
a_template_arg* convert_template_args_for_params(template_param_list* params,
                                                 a_template_arg* given,
                                                 a_source_position* position);
// The argument list naming each parameter of the list.
a_template_arg* template_arg_list_for_params(template_param_list* params);
// The n-th argument (1-based) of the list in *args; an empty list is first
// made with an argument without value for each parameter.
a_template_arg* nth_template_arg(template_param_list* params, a_template_arg** args, int n);
// The arguments with the parameters of the list replaced (none on failure).
a_template_arg* substitute_template_args_in_arg_list(a_template_arg* list, a_template_arg* args,
                                                     template_param_list* params, a_boolean* error);

// The type of expressions whose type depends on a template parameter (per
// unit).
extern a_type* placeholder_template_param_type;

void templates_one_time_init();
void templates_reset();
void templates_init_for_trans_unit();
// Pairs the members of a completed class instance with the members the
// class template defines outside the class.
void record_member_instances_of_class(a_type* class_type);
// Records a use of the instance of a member function or static data member
// (options: bit 0 do not instantiate now, bit 1 the reference is withdrawn).
void record_template_instance_use(template_instance_info* info, a_boolean referenced,
                                  unsigned options);
// Marks the instance decided when a definition is available and it is
// neither done nor forbidden, invalid or explicitly specialized.
void decide_template_instantiation(template_instance_info* info);
// Makes the definition of a routine that is an instance when it is
// decided or can be decided now.
void instantiate_function_for_overload(a_routine* routine);
// The instance whose definition is being made innermost (none outside
// any): the context an instance first needed now records.
template_instance_info* curr_instantiation_scope_info();
// Makes the definition of an instance.
void instantiate_template_instance(template_instance_info* info);
// Makes the definition of a static data member of a class instance from
// the class template's definition of the member.
void define_template_static_data_member(template_instance_info* info);
// Defines the needed instances on the unit's required list; TRUE when one
// was defined.
a_boolean instantiate_required_templates();
// The instantiation mode: instances are defined when they are needed; while
// an explicit instantiation or an instantiation pragma is processed, none
// are (but those this unit must define).
enum an_instantiation_mode : uint8_t { im_none, im_used };
extern an_instantiation_mode instantiation_mode;
// TRUE when the instance is inline: declared so, or made from an inline
// template and neither explicitly specialized nor defined.
a_boolean template_instance_is_inline(template_instance_info* info);
// The same for a routine: of its instance when it is one, else its own
// inline mark.
a_boolean routine_instance_is_inline(a_routine* routine);
// FALSE: the routine's instance needs its definition only in a unit that
// supplies an exported template's definition.
a_boolean template_instance_needs_definition(a_routine* routine);
// TRUE (and marked on its entry) when the instance has to be defined in this
// unit: inline, internal linkage, a local or unnamed type in its type, or
// declared in an unnamed namespace (static data members: only the last).
a_boolean instance_must_be_instantiated_here(template_instance_info* info);
// TRUE when the definition of the instance may be made now: not done nor
// forbidden, needed (or explicitly instantiated), allowed by the mode, and
// neither invalid nor explicitly specialized nor defined.
a_boolean instance_can_be_instantiated(template_instance_info* info);
// The instance record of a member function or static data member, or none.
template_instance_info* template_instance_info_of_symbol(a_symbol* symbol);

// The template information of a member function or static data member.
template_symbol_supplement* template_supplement_of_member(a_symbol* symbol);
// The member's template record, made when it has none.
template_symbol_supplement* own_template_supplement(a_symbol* member);
// Pairs a completed instance's member with a definition outside the class.
void pair_member_definition(a_symbol* definition, a_type* class_type);
// Records the uses deferred while class definitions were parsed.
void perform_pending_instantiations_once();
// The default arguments the declarator of a function template cached (in
// parse_state) read once in the template's own context, for checking.
void instantiate_member_default_args(a_symbol* templ, decl_parse_state* parse_state);
// The body of a function template read once right after its definition in
// the template's own context: what does not depend on the parameters is
// checked there, once.
void instantiate_deferred_member(a_symbol* symbol);
void check_function_template_definition(a_symbol* templ);
// Reads the declaration specifiers and the declarator of a template's
// declaration at the current token (a member declaration of class_type
// when given): the declared type, none when they failed.
a_type* rescan_template_declaration(identifier_locator* locator, decl_parse_state* parse_state,
                                    a_storage_class* storage_class, a_boolean* is_inline,
                                    a_type* class_type = nullptr,
                                    decl_position_block* positions = nullptr);
// A copy of the argument list, its values included, in the file scope
// region: for records that outlive the body that named the arguments.
a_template_arg* copy_template_args_to_file_scope(a_template_arg* args);

// Marks the innermost template parameter level as a template definition
// while a template's own tokens are read once, so that names depending on
// the parameters are left for the instances; restores it when destroyed.
struct a_template_definition_mark {
    int depth;
    uint8_t saved_flags;
    a_template_definition_mark();
    ~a_template_definition_mark();
    a_template_definition_mark(const a_template_definition_mark&) = delete;
    a_template_definition_mark& operator=(const a_template_definition_mark&) = delete;
};

// When A becomes the canonical member of B's group of corresponding
// instances: A's instance takes B's instance entry (static data members,
// routines).
void share_template_instance_entry(a_variable* a, a_variable* b);
void share_template_instance_entry_for_routine(a_routine* a, a_routine* b);
// Template work at the end of the units.
// At the end of the unit: completes the classes named by can_instantiate
// pragmas and defines the needed instances, in passes until none needs
// another.
void trans_unit_instantiation_setup();
void instantiate_pending_templates_at_wrapup();
void mark_unreferenced_template_instances();
void define_needed_static_data_members();

// Templates exist in C++ and in Extended Embedded C++, not in Embedded C++.
a_boolean dialect_has_templates();
// Caches the declaration from the current token to its "{" or ";" at
// bracket level 0, and a body through its "}" (then current). FALSE when
// the body's closing brace is missing.
// The body's positions go to *body_range when given.
a_boolean cache_function_template_tokens(token_cache* cache, a_boolean* has_body,
                                         a_source_range* body_range = nullptr);
// Caches a function body with its constructor initializers, from ":" or
// "{" through the matching "}" (then current). FALSE when the source ends
// first.
a_boolean cache_template_function_body(token_cache* cache);

// The conversion function template of the class that a conversion-function
// name for the type names: of the class's own conversion templates whose
// result type deduces from the type, the one more specialized than every
// other; none when there is no such one.
a_symbol* conversion_template_named_by_type(a_type* class_type, a_type* type);
// The specialization of a conversion function template for the type of a
// conversion-function name; none when the type does not deduce.
a_symbol* specialize_conversion_template(a_symbol* templ, a_type* type,
                                         a_source_position* position);

// Explicit specializations and instantiations (templates_explicit.cpp).
// After "template<>": declares or defines the specialization; returns the
// token that ends the declaration ("}" after a body).
a_token_kind explicit_specialization_declaration(a_source_position template_position);
// At the head of a class named by a template-id (or of a member class of
// an instance, "Outer<char>::In"): FALSE (reported) when an explicit
// specialization of the instance comes after its first use; otherwise the
// instance is marked as specialized when the declaration is one.
a_boolean check_class_instance_specialization(a_symbol* instance, a_source_position* position,
                                              a_boolean explicit_specialization,
                                              a_boolean definition);
// Completes the classes the unit named by "#pragma can_instantiate".
void instantiate_can_instantiate_classes();
// The unit's list of those classes.
void explicit_instantiation_one_time_init();
void explicit_instantiation_init_for_trans_unit();
// At "template" not followed by "<" (after "extern" with the flag).
a_token_kind scan_explicit_instantiation(a_boolean is_extern, a_source_position* position);
// The handler of the pragmas instantiate, do_not_instantiate and
// can_instantiate.
struct a_pending_pragma;
void instantiation_pragma_callback(a_pending_pragma* pragma);
// The specialization of a function template of the symbol (or overload
// set) that a declaration of the routine type names (with the explicit
// arguments of a template-id), created when new; none (reported at the
// severity) when no template or several match.
a_symbol* find_specialized_function_template(a_symbol* symbol, a_type* routine_type,
                                             a_template_arg* explicit_args, a_boolean template_id,
                                             a_boolean in_class, int severity,
                                             a_source_position* position);
// TRUE when the locator is a function template (or an overload set holding
// one) named with template arguments.
a_boolean names_function_template_specialization(identifier_locator* locator);
// TRUE for an overload set that holds more than one function template
// (explicit arguments then leave the choice to the call or the target).
a_boolean holds_several_function_templates(a_symbol* symbol);
// The specialization a qualified non-template declaration of the routine
// type names among the function templates of the symbol (or set): that of
// the most specialized template that makes the type; Pz872 when several
// do, none when none does.
a_symbol* find_guided_specialization(a_symbol* symbol, a_type* routine_type,
                                     a_source_position* position);
// TRUE when a function template of the symbol or overload set can make the
// routine type.
a_boolean overload_set_has_matching_template(a_symbol* symbol, a_type* routine_type,
                                             a_template_arg* explicit_args);

// Function templates.
// After the headers of "template <...>" that introduce no class: declares
// the function template; returns the token that ends the declaration ("}"
// after a body).
// The IL records of a template header's parameters.
struct a_template_param_list;
a_template_param_list* make_il_template_params(template_param_list* list,
                                               a_source_position position);
// A member function template declared in the class being defined (its
// headers read): returns the token that ends it ("}" after a body, then
// current).
a_token_kind declare_member_template_function(template_param_list* list, a_type* class_type,
                                              uint8_t access, a_source_position template_position,
                                              uint32_t sequence_number,
                                              a_symbol** declared = nullptr);
// The member function template of a class template that the cached
// declaration outside the class ("U Box<T>::f(U) const") declares: the
// one of its parameter list and type; none when there is none. The
// qualifier's tokens run from qualifier_tsn up to name_tsn. A member of a
// plain member class of the class template's prototype is looked for in
// that class. *mismatch is set when the class's member templates of the
// name match none (reported).
a_symbol* member_template_defined_by(token_cache* cache, uint32_t qualifier_tsn, uint32_t name_tsn,
                                     a_symbol* class_template, template_param_list* list,
                                     a_type* member_class, a_boolean* mismatch);
// The first declaration of a template under an explicit specialization
// header ("template<> template<class U> int A<char>::f(U)"): its instances
// made before are Pz789. Once per template.
void check_specialization_after_use(template_symbol_supplement* info, a_source_position* position,
                                    a_symbol* templ);
// The warning Pz1204 for a first specialization declared outside the
// template's namespace, in the migration mode.
void check_specialization_namespace(a_symbol* symbol, a_source_position* position);
// A friend template declaration of a class template's own class, at its
// specifiers: read once where it stands (check set; its name and routine
// type stored, the type null after an error, which is reported here), or
// passed over unread. Declares nothing; returns the token that ends it.
a_token_kind read_friend_template_declaration(a_boolean check, identifier_locator* locator,
                                              a_type** type);
// Pz786 for a friend template declaration that names neither a function
// nor a class.
void report_invalid_friend_template(identifier_locator* locator);
a_token_kind declare_function_template(template_param_list* list, int depth,
                                       a_source_position template_position, a_boolean error,
                                       a_symbol** declared = nullptr,
                                       a_symbol** befriended = nullptr,
                                       a_boolean explicit_header = FALSE,
                                       template_decl_state* state = nullptr);
// The routine type of the template's specialization for the arguments, or
// none when the substitution fails (memoised per template). Parameters
// without an argument stay, for deduction. With a slot, the arguments are
// first converted for the parameters and the converted list stored there.
a_type* specialize_function_template(a_symbol* template_symbol, a_template_arg* args,
                                     a_template_arg** converted, template_param_list* params);
// The memoised routine type for arguments equivalent to these, or none.
a_type* cached_specialization_type(template_symbol_supplement* info, a_template_arg* args);
// The specialization of the template for the arguments: an existing one,
// or one declared now by replaying the template's declaration. *args is
// cleared (kept by a new specialization or freed).
a_symbol* specialize_function_template_with_args(a_symbol* template_symbol, a_template_arg** args,
                                                 a_boolean explicit_args,
                                                 a_source_position* position);
// The routine type when every parameter of the template gets an argument
// (the given ones, then defaults), with the complete list in *converted;
// else none (and *converted freed).
a_type* function_template_for_routine_entry(a_symbol* template_symbol, a_template_arg* args,
                                            a_template_arg** converted);
// The routine type of the specialization for deduced arguments when they
// match the parameters, else none.
a_type* deduce_and_specialize_function_template(a_template_arg* args, a_symbol* template_symbol,
                                                template_param_list* params);
// At "<" after the name of a function template: its explicit argument
// list (fewer arguments than parameters are allowed); none after an error.
a_template_arg* scan_function_template_arg_list(a_symbol* template_symbol, a_boolean* error);
// Scans "<...>" (the current token): an argument for each of the template's
// parameters the list gives; *rest is the first parameter it left out.
a_template_arg* scan_given_template_args(a_symbol* template_symbol, template_param_list* params,
                                         template_param_record** rest, a_boolean* error);
// TRUE for the address of an entity without external linkage, which no
// template argument may name.
a_boolean constant_references_nonexternal_entity(const a_constant* constant);
// Makes the body of a used specialization.
void instantiate_function_template_definition(template_instance_info* info);
// TRUE when the routine is a specialization of a function template.
a_boolean routine_is_function_template_instance(const a_routine* routine);
// TRUE for the symbol of a specialization whose arguments depend on no
// template parameter.
a_boolean specialization_is_independent(a_symbol* symbol);
// The function template a specialization was made from, or none.
a_symbol* function_template_of_instance(const a_routine* routine);

// A zeroed record of the templates' own kinds, kept for the run.
template <typename T> T* alloc_cleared_record() {
    void* p = alloc_in_region(0, sizeof(T));
    std::memset(p, 0, sizeof(T));
    return static_cast<T*>(p);
}
