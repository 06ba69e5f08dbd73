#pragma once

// The identifier table and the symbols.
//
// Every spelling the front end meets is entered once in a hashed identifier
// table as a symbol_header; every declaration of the spelling is an a_symbol
// on one of the header's lists. Scopes own no tables: a symbol carries the
// number of the scope that declared it, and the header's active list is kept
// innermost scope first so that lookup takes the visible declaration from its
// front. Headers, symbols and their supplements live in the permanent region
// (region 0) and are never freed.

#include "parser/qor/fe_common.h"
#include "parser/qor/il_def.h"
#include "parser/qor/scope_stk.h"

#include <cstddef>
#include <cstdint>
#include <vector>

struct a_symbol;
struct a_macro_definition;
struct a_dependent_type_fixup;
struct a_using_directive_node;
struct a_control_flow_descr;
struct decl_param_entry;
struct template_symbol_supplement;
struct template_param_list;
struct trans_unit_record;

// ---------------------------------------------------------------------------
// Identifier table

// One per distinct spelling.
struct symbol_header {
    symbol_header* next; // next header of the same bucket
    char* text;          // NUL-terminated copy of the spelling
    uint32_t length;     // characters, without the NUL
    // Symbols ordinary lookup sees, innermost scope first.
    a_symbol* active;
    // Symbols of scopes that are not open, newest first.
    a_symbol* inactive;
    // Symbols ordinary lookup does not see (extern symbols, lookup-result
    // projections), newest first.
    a_symbol* other_symbols;
    // The type symbol most recently declared as a typedef with this spelling.
    a_symbol* last_typedef;
    uint8_t flags; // shf_
};
// A macro or keyword symbol was made with this spelling: only then must the
// scanner walk the spelling's symbols, which a name declared in many nested
// scopes makes long.
inline constexpr uint8_t shf_macro_or_keyword = 0x01;

// The table starts with this many buckets and doubles (plus one) whenever it
// holds twice as many spellings as buckets, so that a unit with millions of
// names still finds each in constant time.
inline constexpr uint32_t identifier_hash_table_size = 16381;
extern std::vector<symbol_header*> identifier_hash_table;

// The bucket of a spelling: a hash over all characters of a spelling of at
// most nine characters, over nine chosen ones of a longer spelling, modulo
// the table's current size.
uint32_t identifier_hash_bucket(const char* text, uint32_t length);

// ---------------------------------------------------------------------------
// Symbols

enum a_symbol_kind : uint8_t {
    sk_keyword = 0,
    sk_macro = 1,
    sk_constant = 2,
    sk_type = 3,
    sk_class_or_struct = 4,
    sk_union = 5,
    sk_enum = 6,
    sk_variable = 7,
    sk_field = 8,
    sk_static_data_member = 9,
    sk_member_function = 10,
    sk_routine = 11,
    sk_label = 12,
    sk_undefined = 13,
    sk_extern_variable = 14,
    sk_extern_routine = 15,
    sk_projection = 16,
    sk_overloaded_function = 17,
    sk_parameter = 18,
    sk_class_template = 19,
    sk_function_template = 20,
    sk_namespace = 21,
    sk_namespace_projection = 22,
    sk_last = 23,
};

// Texts of the kinds; entry sk_last is "last", checked at start-up.
extern const char* symbol_kind_names[sk_last + 1];

// Name-space kinds: declarations of one scope conflict only when their kinds
// have the same name-space kind.
enum a_name_space_kind : uint8_t {
    nsk_label = 0,
    nsk_tag = 1,
    nsk_ordinary = 2,
    nsk_macro = 3,
    nsk_keyword = 4,
    nsk_block_extern = 5,
    nsk_member = 6,
};
extern a_name_space_kind symbol_name_space_kind[sk_last];

// The class part of a class, struct or union symbol.
struct a_class_symbol_supplement {
    a_symbol* constructor;                  // a routine or an overload set
    a_symbol* implicit_default_constructor; // when the class declares none
    a_symbol* destructor;
    a_symbol* copy_assignment; // a routine or an overload set
    a_symbol* class_template;  // for a class made from a template
    a_symbol* prototype_class; // for an instance: the symbol of the prototype
    // For an unnamed class nested in a class template's own class: itself;
    // for its copy in an instance: the class it copies.
    a_symbol* unnamed_counterpart;
    // For an instance: the next instance of the same template, and whether
    // its definition is being replayed.
    a_symbol* next_instance;
    a_boolean being_instantiated;
    // An instantiation past the depth limit: never tried again.
    a_boolean instantiation_suppressed;
    // A complete type was asked for before the template was defined: the
    // instance is completed as soon as the definition is read.
    a_boolean instantiation_required;
    // An instance the unit declared or defined itself ("template<> struct
    // A<int>"): never made from the template.
    a_boolean explicitly_specialized;
    // An instance named by an explicit instantiation or an instantiation
    // pragma: the kind (6 instantiate, 7 do not, 8 can), else 0.
    uint8_t explicit_instantiation_kind;
    template_symbol_supplement* template_info;
    a_dependent_type_fixup* dependent_type_fixups;
    // Namespaces searched for the class's operator functions.
    a_using_directive_node* operator_lookup_namespaces;
    // Namespace projections made for members of the class.
    a_symbol* member_projections;
    int32_t template_depth; // -1 when made
    uint8_t flags1;
    uint8_t flags2;
    uint8_t flags3;
    uint8_t flags4;
    // The class code's part: the scope number of the class's members (-1
    // before the body is entered), the symbols of the class scope (set at
    // the end of the body), conversion functions and templates, befriended
    // classes, deferred member work, the cached allocation and deallocation
    // functions, and the flag bytes of the class definition.
    int32_t scope_number;
    a_symbol* member_list;
    a_symbol* conversion_functions;
    a_symbol* conversion_function_templates;
    a_list_pair* friend_classes;
    void* routine_fixups;
    a_symbol* allocation_function;
    a_symbol* deallocation_function;
    uint8_t special_flags;
    uint8_t aggregate_flags;
    uint8_t dependency_flags;
    // A template parameter's proxy class: the parameter type it stands for.
    a_type* proxied_template_param;
    // A class template's prototype: members recorded under the token
    // sequence number of their declaration, which each instance meets again.
    struct a_member_by_sequence_number* members_by_sequence_number;
    // A class defined in a class template's own class: its record as a
    // member class template entity (its own tokens, its copies in the
    // instances). A copy in an instance: the record it was copied from.
    template_symbol_supplement* member_class_template;
    // An instance of a member class template defined outside its class
    // templates: the enclosing instances' arguments, then its own, which
    // the definition's headers name.
    a_template_arg* definition_args;
};

// a_class_symbol_supplement::flags1: an explicit specialization; the
// used-before-set check applies to objects of the class.
inline constexpr uint8_t csf1_specialization = 0x01;
inline constexpr uint8_t csf1_check_used_before_set = 0x40;
// a_class_symbol_supplement::flags4: the language the class was declared in.
inline constexpr uint8_t csf4_not_cplusplus = 0x03;
// a_class_symbol_supplement::flags4: the copy-assignment search finds nothing.
inline constexpr uint8_t csf4_no_copy_assignment = 0x10;

struct an_enum_symbol_supplement {
    a_dependent_type_fixup* dependent_type_fixups;
    uintptr_t word_1;
};

// The kind part of an extern variable or extern routine symbol.
struct an_extern_symbol_record {
    a_type* declared_type;
    void* entity; // the a_variable or a_routine
    uint8_t flags;
};

// The kind part of a projection: the projected symbol and the base-class
// entry through which its class is reached.
struct a_projection_record {
    a_symbol* projected;
    a_base_class* base_class;
};

// The namespace part of a namespace symbol: the namespace's pointers block,
// shared by every opening of the namespace, and the marks lookup reads for
// using-directives that nominate it.
struct a_namespace_symbol_supplement {
    a_pointers_block pointers_block;
    int32_t visibility_depth;        // -1 when no directive is active
    int32_t deepest_directive_depth; // -1 when none
    uint8_t flags;                   // nsf_
    // Namespaces searched for the operator functions of the namespace's
    // classes (made on first need).
    a_using_directive_node* operator_lookup_namespaces;
};
// The namespace is being searched through its using-directives (ends
// searches of namespaces that nominate each other).
inline constexpr uint8_t nsf_being_searched = 0x01;
// An unnamed namespace, or a namespace inside one.
inline constexpr uint8_t nsf_unnamed = 0x02;

struct a_symbol {
    symbol_header* header;   // the error header when made without one
    a_symbol* next;          // next on the header list, or in the overload set
    a_symbol* next_in_scope; // next in the symbol list of the scope
    int32_t scope_number;    // -1: no scope
    int32_t sequence_number; // 0 until numbered
    a_source_position position;
    union {
        a_namespace* namespace_entry; // null for the global namespace
        a_type* class_type;           // when sf_parent_is_class
    } parent;
    a_symbol_kind kind;
    uint8_t flags;
    uint8_t lookup_flags;
    uint8_t member_flags;
    // A member moved out of an anonymous union or struct: the symbol of the
    // anonymous object or member that holds it.
    a_symbol* anonymous_parent;
    union {
        struct {
            uint32_t token_code;
            uintptr_t word_1;
            uint8_t flags;
            uintptr_t word_2;
        } keyword;
        a_macro_definition* macro;
        a_constant* constant;
        struct {
            a_type* ptr;
            uint8_t is_injected_class_name;
        } type;
        struct {
            a_type* type;
            a_class_symbol_supplement* extra_info;
        } class_struct_union;
        struct {
            a_type* type;
            an_enum_symbol_supplement* extra_info;
        } enumeration;
        struct {
            a_variable* ptr;
            uint8_t flags; // svf_set, svf_used
        } variable;
        struct {
            a_field* ptr;
            // Another symbol whose reference is recorded with this one's.
            a_symbol* also_referenced;
        } field;
        struct {
            a_variable* ptr;
            template_symbol_supplement* template_info;
        } static_data_member;
        struct {
            a_routine* ptr;
            template_symbol_supplement* template_info;
        } routine; // sk_member_function and sk_routine
        struct {
            a_label* ptr;
            a_control_flow_descr* control_flow_descrs;
            uint8_t flags; // slbf_
        } label;
        an_extern_symbol_record* extern_info; // sk_extern_variable, sk_extern_routine
        struct {
            a_projection_record* extra_info;
            uint8_t flags; // pjf_
        } projection;
        struct {
            a_symbol* first;
            uint8_t byte_1;
        } overloaded_function;
        decl_param_entry* parameter;
        template_symbol_supplement* template_info; // class and function templates
        struct {
            a_namespace* ptr;
            a_namespace_symbol_supplement* extra_info;
        } namespace_info;
        a_symbol* namespace_projection; // the projected symbol
    } variant;
};

// a_symbol::flags
inline constexpr uint8_t sf_referenced = 0x01;
inline constexpr uint8_t sf_declaration_recorded = 0x02;
// An outer symbol that a for-init declaration hid under the old for-init
// scoping rules.
inline constexpr uint8_t sf_for_init_hidden = 0x04;
inline constexpr uint8_t sf_parameter_reentered = 0x08;
inline constexpr uint8_t sf_parent_is_class = 0x10;
inline constexpr uint8_t sf_not_entered = 0x20; // never on a header or scope list
inline constexpr uint8_t sf_template_parameter = 0x40;

// a_symbol::lookup_flags
inline constexpr uint8_t slf_ambiguous = 0x02;
inline constexpr uint8_t slf_lookup_result_projection = 0x04;
inline constexpr uint8_t slf_namespace_qualified_lookup = 0x08;
inline constexpr uint8_t slf_lookup_options = 0x70;
inline constexpr uint8_t slf_not_on_other_symbols = 0x80;

// a_symbol::member_flags
inline constexpr uint8_t smf_more_lookup_options = 0x07;
inline constexpr uint8_t smf_overload_set_member = 0x10;
// A symbol ordinary lookup skips: a field hidden by another anonymous-union
// field; a projection whose path starts at a dependent base; a function known
// only from friend declarations (smf_friend_hidden).
inline constexpr uint8_t smf_hidden_field_or_dependent_path = 0x20;
inline constexpr uint8_t smf_friend_hidden = smf_hidden_field_or_dependent_path;

// variant.label.flags: the label is defined.
inline constexpr uint8_t slbf_defined = 0x01;

// variant.projection.flags
inline constexpr uint8_t pjf_access = 0x03;
inline constexpr uint8_t pjf_using = 0x04;
inline constexpr uint8_t pjf_from_using = 0x08;
inline constexpr uint8_t pjf_non_real_base = 0x10;
inline constexpr uint8_t pjf_benign_ambiguity = 0x20;

// variant.variable.flags
inline constexpr uint8_t svf_set = 0x01; // assigned, initialized, modified or address taken
inline constexpr uint8_t svf_used = 0x02;

// The symbol a projection or namespace projection stands for; any other
// symbol stands for itself.
a_symbol* fundamental_symbol(a_symbol* symbol);

// ---------------------------------------------------------------------------
// Identifier locators

// The result of scanning or naming an identifier; copied by value.
struct identifier_locator {
    symbol_header* header;
    a_source_position position;
    uint8_t name_flags;
    uint8_t state_flags;
    uint8_t scanner_byte;
    uint8_t lookup_byte;
    a_symbol* symbol; // found by lookup or declared
    union {
        a_namespace* namespace_entry;
        a_type* class_type; // when ilsf_qualifier_is_class
    } qualifier;            // null when unqualified
    void* lookup_word;
    uint8_t memory_attribute; // of an operator new or delete name; 255 when none
    union {
        uint32_t operator_kind;
        a_type* conversion_type; // a conversion-function name
    } operator_info;
};

// identifier_locator::name_flags
inline constexpr uint8_t ilnf_lookup_result = 0x07;
inline constexpr uint8_t ilnf_operator_function = 0x08;
inline constexpr uint8_t ilnf_conversion_function = 0x10;
inline constexpr uint8_t ilnf_destructor = 0x20;
inline constexpr uint8_t ilnf_inaccessible_reported = 0x80;

// identifier_locator::state_flags
inline constexpr uint8_t ilsf_erroneous = 0x08;
// With ilsf_erroneous: the undefined-name symbol. Otherwise: the symbol is a
// template instance made from the arguments.
inline constexpr uint8_t ilsf_undefined_or_instance = 0x10;
inline constexpr uint8_t ilsf_qualifier_is_class = 0x40;

inline constexpr uint8_t no_memory_attribute = 255;

// Null header, null position, no flags, no symbol or qualifier, memory
// attribute 255. Every locator the symbol table builds starts as a copy.
extern identifier_locator null_locator;

// ---------------------------------------------------------------------------
// Per-unit state registered for saving with the translation unit

// Namespaces searched for operator functions of classes of the global
// namespace.
extern a_using_directive_node* global_operator_lookup_namespaces;
extern a_symbol* std_namespace_symbol;
extern a_boolean std_namespace_entered;
// Symbols entered without a scope level or namespace (keywords, macros).
extern a_symbol* no_scope_symbols;
extern a_symbol* no_scope_symbols_tail;
// Set when the file scope has been popped at the end of the unit.
extern a_boolean file_scope_closed;
extern int32_t symbol_sequence_counter;
extern a_symbol* error_class_template;
extern int32_t file_scope_number;

// ---------------------------------------------------------------------------
// Interfaces

void sym_tbl_init();
void symbol_tbl_reset();
void symbol_tbl_init_for_trans_unit();

// Name-space kinds of the symbol kinds for the current language mode.
void set_symbol_name_space_kinds();

// Enters the spelling; sets the locator's header and returns the first symbol
// of its active list (null for a new spelling).
a_symbol* find_or_enter_identifier(const char* text, uint32_t length, identifier_locator* locator);
// The same, returning the header.
symbol_header* lookup_identifier_name_entry(const char* text, uint32_t length,
                                            identifier_locator* locator);

// A new symbol on no list, scope number -1, with the error header when
// header is null.
a_symbol* alloc_symbol(a_symbol_kind kind, symbol_header* header, a_source_position position);
void set_symbol_kind(a_symbol* symbol, int kind);
template_symbol_supplement* alloc_template_symbol_supplement(int kind);
// The next sequence number of the unit (the first is 1).
int32_t next_symbol_sequence_number();

void make_locator_for_symbol(a_symbol* symbol, identifier_locator* locator);
void reset_locator_flags(identifier_locator* locator);
void make_destructor_name_locator(identifier_locator* locator);
symbol_header* change_class_locator_into_constructor_locator(identifier_locator* locator,
                                                             a_source_position position);
// Whether the name of the operator's functions has been made (a declaration
// or a use named it).
a_boolean operator_name_identifier_exists(int operator_kind);
void make_operator_name_locator(int operator_kind, int memory_attribute,
                                identifier_locator* locator, a_source_position position);
void make_locator_for_type_name(a_type* type, identifier_locator* locator,
                                a_source_position position);
a_boolean curr_identifier_name_equals(symbol_header* header);
// Whether the current token's locator is a plain identifier spelled like the
// header (a class's name, when the name may begin its constructor or follow
// "~" in its destructor).
a_boolean curr_identifier_is_name(const symbol_header* header);
a_boolean locator_names_constructor_or_destructor(identifier_locator* locator);

a_boolean symbol_has_no_name(a_symbol* symbol);
// TRUE for the shared header of symbols made without a name.
a_boolean is_error_header(const symbol_header* header);
a_boolean symbol_is_unnamed_namespace(a_symbol* symbol);
a_type* type_of_symbol(a_symbol* symbol);
int special_function_kind_of_symbol(a_symbol* symbol);
a_boolean overload_set_has_function_template(a_symbol* set);
a_boolean symbol_is_template_param_constant(a_symbol* symbol);

// The IL entity of a symbol and its entry kind (null and iek_none when none).
void* assoc_il_entry_and_kind(a_symbol* symbol, an_il_entry_kind* kind);
void* il_entry_for_symbol(a_symbol* symbol);
a_source_corresp* source_corresp_for_symbol(a_symbol* symbol);
void enter_symbol_scope_info_without_scope(a_source_corresp* entity, a_symbol* symbol);

void set_namespace_membership(a_symbol* symbol, a_type* type, a_namespace* ns);
void copy_namespace_membership_to_type(a_type* type, a_symbol* symbol);
a_namespace* enclosing_namespace_of_symbol(a_symbol* symbol);
// The pointers block of a namespace symbol (null for another symbol).
a_pointers_block* namespace_pointers_block(a_symbol* symbol);

// Scope numbers and the translation unit each was made in.
int32_t new_scope_number();
trans_unit_record* trans_unit_for_symbol(a_symbol* symbol);
a_boolean symbol_is_in_trans_unit(a_symbol* symbol, trans_unit_record* unit);
// The unit a scope number was made in; null for -1 or a number not made.
trans_unit_record* trans_unit_for_scope_number(int32_t number);

a_symbol* macro_symbol_of_name(symbol_header* header);
a_symbol* find_macro_symbol(const char* text, uint32_t length, identifier_locator* locator);
a_symbol* find_label_symbol(symbol_header* header);

a_symbol* make_nameless_symbol(a_symbol_kind kind, a_source_position position);
a_symbol* unnamed_field_symbol();
a_symbol* make_unnamed_namespace_symbol(a_source_position position);
a_symbol* make_symbol_with_unnamed_name(a_symbol_kind kind, a_source_position position);
a_symbol* make_unnamed_symbol(a_symbol_kind kind, a_source_position position, int32_t scope_number);

a_symbol* enter_symbol_for_name(const char* text, uint32_t length, a_symbol_kind kind, int depth);
a_symbol* enter_keyword(uint32_t token_code, const char* text);
a_symbol* enter_predeclared_class_symbol(a_type* type, const char* text);

void declare_std_namespace();
a_symbol* enter_std_namespace_once(identifier_locator* locator);
a_symbol* error_class_template_symbol();

// ---------------------------------------------------------------------------
// Entering, hiding and removing symbols

// Appends the symbol to the symbol list of the level (depth -1: its parent
// namespace, or the no-scope list) and gives it the level's scope number;
// *reported is set when a class member was refused. Returns the previous
// tail.
a_symbol* add_symbol_to_scope_list(int depth, a_symbol* symbol, a_boolean* reported);
// Links the symbol into its header's lists at the place of its level;
// reports a redeclaration in the same scope unless suppress.
void link_symbol_into_symbol_table(a_symbol* symbol, int depth, a_boolean suppress);
void enter_symbol_in_scope(a_symbol* symbol, int depth, a_boolean* reported);
void enter_symbol_in_decl_scope(a_symbol* symbol);
void reenter_symbols_in_scope(a_symbol* first);
void unlink_symbol_from_symbol_table(a_symbol* symbol);
a_symbol* remove_symbol_from_scope_list(a_symbol* symbol);
void remove_symbol(a_symbol* symbol);
void add_symbol_to_inactive_list(a_symbol* symbol);
a_symbol** find_anonymous_union_member_link(a_symbol* symbol);
// The end of the file scope: the no-scope symbols go to the inactive lists.
void close_no_scope_list();

a_symbol* declare_symbol_from_locator(a_symbol_kind kind, identifier_locator* locator, int depth,
                                      a_boolean suppress);
a_symbol* declare_symbol_in_curr_scope(a_symbol_kind kind, identifier_locator* locator,
                                       a_boolean reported);
// An extern symbol entered while an earlier unit was current (its scope
// number is that unit's file scope, and scope numbers only grow).
inline a_boolean is_extern_symbol_of_earlier_unit(const a_symbol* symbol) {
    return (symbol->kind == sk_extern_variable || symbol->kind == sk_extern_routine) &&
           symbol->scope_number >= 0 && symbol->scope_number < file_scope_number;
}
a_symbol* find_prior_extern_declaration(identifier_locator* locator, a_boolean routine,
                                        a_type* type, identifier_locator* out);
a_symbol* declare_overload_of_symbol(a_symbol_kind kind, identifier_locator* locator,
                                     a_boolean flag, a_symbol* existing, a_symbol** set);
a_symbol* enter_overloaded_symbol(a_symbol* symbol, a_symbol* existing, a_boolean in_namespace,
                                  a_namespace* ns);
a_symbol* make_namespace_projection_symbol(a_symbol* symbol, a_source_position position, int depth);
a_symbol* enter_namespace_projection_symbol(a_symbol* symbol, identifier_locator* locator,
                                            int depth, a_boolean* reported);
a_symbol* make_lookup_result_projection(a_symbol* symbol, identifier_locator* locator,
                                        a_boolean in_namespace, a_namespace* ns, unsigned options);
void set_namespace_projection_target(a_symbol* projection, a_symbol* symbol, int depth);
void copy_lookup_flags(a_symbol* symbol, a_symbol* other);
a_symbol* copy_symbol_into_scope(a_symbol* symbol, int depth, a_boolean* reported);
a_symbol* find_or_make_undefined_symbol(identifier_locator* locator);
a_symbol* declare_undefined_symbol_for_locator(identifier_locator* locator);
a_symbol* make_injected_class_name_symbol(a_symbol* class_symbol);
a_symbol* declare_typedef_symbol(a_type* type, identifier_locator* locator, int depth,
                                 a_boolean reported);
a_symbol* make_template_class_symbol(a_symbol* class_template);
a_symbol* make_member_function_template_symbol(a_symbol* member_function);
a_symbol* make_routine_symbol_for_template(a_symbol* template_symbol, a_routine* routine,
                                           a_template_arg* template_args);
a_symbol* make_member_symbol_for_instance(a_symbol* symbol, a_source_position position,
                                          a_type* type);
a_symbol* find_member_symbol_in_class(a_symbol* symbol, a_type* class_type);
void check_misra_typedef_reuse(a_symbol* symbol);

// One parameter of a function declarator.
struct an_attribute;
struct decl_param_entry {
    decl_param_entry* next;
    a_symbol* symbol;
    a_type* type;
    uintptr_t word_1;
    a_source_position position;
    uint8_t kind; // 3 when made
    uint8_t byte_1;
    an_attribute* attributes;
    uintptr_t word_2;
    a_source_position positions[7];
};
// Records one parameter of a function declarator: a duplicate name is Pz100;
// with a type the parameter symbol is declared in the current scope
// (prototype form), without one only made (identifier-list form). Returns the
// record, appended to *list.
decl_param_entry* check_parameter_name_declarations(identifier_locator* locator, a_type* type,
                                                    a_source_position position, uint8_t flags,
                                                    an_attribute* attributes,
                                                    decl_param_entry** list, void* reserved,
                                                    decl_param_entry** tail);

// ---------------------------------------------------------------------------
// Small records

// Free lists of the small nodes of the symbol table. Every node starts with
// its next link; a node taken from a list (or made in the permanent region
// when the list is empty) is cleared; a chain goes back whole.
enum a_symbol_tbl_node_kind {
    stnk_symbol_list_node,
    stnk_cache_stack_entry,
    stnk_associated_class_node,
    stnk_using_directive_node,
    stnk_template_cache_segment,
    stnk_dependent_type_fixup,
    stnk_decl_param_entry,
    stnk_deferred_access_check,
    stnk_progenitor_entry,
    stnk_derivation_path_node,
    number_of_symbol_tbl_node_kinds
};
extern void* symbol_tbl_free_lists[number_of_symbol_tbl_node_kinds];
void* alloc_symbol_tbl_node(a_symbol_tbl_node_kind kind, size_t size);
void free_symbol_tbl_node_chain(a_symbol_tbl_node_kind kind, void* first);

struct a_symbol_list_node {
    a_symbol_list_node* next;
    a_symbol* symbol;
    uintptr_t word;
};
struct a_cache_stack_entry {
    a_cache_stack_entry* next;
    uintptr_t words[2];
};
struct an_associated_class_node {
    an_associated_class_node* next;
    a_type* class_type;
};
struct a_using_directive_node {
    a_using_directive_node* next;
    a_namespace* ns;
};
struct a_template_cache_segment {
    a_template_cache_segment* next;
    a_symbol* symbol;
    void* data;
    uint8_t flags;
    // The sequence numbers of the first and last token of the stretch in
    // the class template's definition cache.
    uint32_t first_tsn;
    uint32_t last_tsn;
};
// A use of a class or enum type that waits until the type is complete.
struct a_dependent_type_fixup {
    a_dependent_type_fixup* next;
    a_source_position position;
    uint8_t fixup_kind;
    uint8_t check_value;
    a_type* data;
};
// Fix-up kinds: a parameter (or return) type checked again (check value
// 3), a routine type whose member class must be complete (6), an array
// type sized (6).
inline constexpr int dtfk_param_type = 0;
inline constexpr int dtfk_routine_type = 1;
inline constexpr int dtfk_array_size = 2;

a_symbol_list_node* alloc_symbol_list_node();
void free_symbol_list(a_symbol_list_node* list);
a_cache_stack_entry* alloc_cache_stack_entry();
void free_cache_stack_entries(a_cache_stack_entry* list);
an_associated_class_node* alloc_associated_class_node();
void free_associated_class_list(an_associated_class_node* list);
a_using_directive_node* alloc_using_directive_node();
void free_using_directive_list(a_using_directive_node* list);
// Appended to the template cache segments of the innermost instantiation
// (or template parameter) level.
a_template_cache_segment* alloc_template_cache_segment(a_symbol* symbol, void* data);
void free_template_cache_segment(a_template_cache_segment* segment);
decl_param_entry* alloc_param_record();
void free_decl_parse_state_list(decl_param_entry* list);
decl_param_entry* find_param_record_by_header(symbol_header* header, decl_param_entry* list);

// Template records.
struct template_param_record {
    template_param_record* next;
    a_symbol* symbol;
    void* token_cache;
    uintptr_t word_1;
    uint8_t flags; // tprf_
    union {
        a_type* type;
        a_constant* constant;
        template_symbol_supplement* template_info;
    } variant;
    uintptr_t word_2;
    void* token_cache_2;
    uintptr_t word_3;
    // The parameter's position in its list (1-based), where it was declared,
    // and its default (a type or a constant) when it has one.
    int position;
    a_source_position source_position;
    union {
        a_type* type;
        a_constant* constant;
        a_template* templ;
    } default_arg;
};
// The parameter has no argument at the innermost instantiation.
inline constexpr uint8_t tprf_unbound = 0x01;
inline constexpr uint8_t tprf_has_default = 0x02;
// The definition state of an instance, shared by the corresponding
// instances of several units.
struct template_instance_info;
struct template_instance_entry {
    template_instance_entry* next;
    template_instance_info* instance_info;
    uint32_t reference_count;
    uint8_t flags; // tief_ below
};
inline constexpr uint8_t tief_done = 0x01;
inline constexpr uint8_t tief_instantiate_here = 0x02; // must be defined in this unit
struct a_template_decl_info {
    uintptr_t words[2];
    uint8_t cache_kind; // 1 when made
    void* token_cache;
    void* info;
};
struct a_small_list_node {
    a_small_list_node* next;
    uintptr_t words[2];
};
struct a_block_extern_state {
    a_block_extern_state* previous;
    uintptr_t words[3];
};
// The template parameter list record: empty, depth -1.
template_param_list* alloc_template_param_info();
template_param_record* alloc_template_param_symbol_info(a_symbol* symbol);
template_instance_entry* alloc_template_instance_entry();
template_symbol_supplement* alloc_routine_template_info();
a_template_decl_info* alloc_template_decl_info();
a_small_list_node* alloc_small_list_node();
void copy_position_and_info(a_source_position* destination, const a_source_position* source,
                            void* info, a_template_decl_info* record);
a_block_extern_state* push_block_extern_state();

// Declarator states and their deferred diagnostics.
struct a_deferred_decl_diagnostic {
    a_deferred_decl_diagnostic* next;
    a_source_position position;
    int number;
};
struct decl_parse_state {
    uintptr_t word_1;
    decl_param_entry* param_list;
    uintptr_t word_2;
    a_source_position position;
    a_deferred_decl_diagnostic* deferred_diagnostics;
    int32_t value_1; // -1 when made
    void* pointer_1;
    uint8_t flags; // dpsf_; the top bit is kept by init_decl_parse_state
    uint8_t byte_1;
    uintptr_t word_3;
};
inline constexpr uint8_t dpsf_deferred_errors = 0x04;
// The severity of deferred declarator diagnostics in strict mode (1: none).
extern int deferred_decl_diagnostic_severity;
void init_decl_parse_state(decl_parse_state* state);
void add_deferred_decl_diagnostic(decl_parse_state* state, a_source_position position, int number);
void issue_deferred_decl_diagnostics(decl_parse_state* state);

// The operator-lookup cache of an instantiation: ordered by operator kind.
struct an_operator_lookup_cache_node {
    an_operator_lookup_cache_node* previous;
    an_operator_lookup_cache_node* next;
    int operator_kind;
    void* result;
};
an_operator_lookup_cache_node* lookup_cached_operator_functions(int operator_kind);
void cache_operator_function_lookup(void* result, int operator_kind);
// The namespaces searched for the operator functions of a class, at the end
// of its definition.
void deterine_operator_lookup_namespace(a_type* class_type);

void add_dependent_type_fixup(a_type* type, int fixup_kind, a_type* data, int check_value,
                              a_source_position position);
void check_dependent_type_fixup_list(a_symbol* symbol);

struct an_output_control_block;
// Writes the symbol's name through the block: the name of its IL entity
// (qualified in C++) when the entity has the symbol's parent, otherwise the
// symbol's parent qualifier (C++, unless no_qualifier is set) and its
// spelling.
void form_symbol_name_with_flags(a_symbol* symbol, an_output_control_block* block,
                                 a_boolean no_qualifier);
void form_symbol_name(a_symbol* symbol, an_output_control_block* block);
a_boolean symbol_hidden_in_outer_scope(a_symbol* symbol);
a_boolean symbol_hidden_in_outer_scope_or_set(a_symbol* symbol);

a_symbol* corresp_prototype_for_class_symbol(a_symbol* class_symbol);
a_symbol* template_symbol_of_class_symbol(a_symbol* class_symbol);
a_symbol* template_symbol_for_class_instance(a_type* class_type);
// TRUE for a class template instance and a class nested in one.
a_boolean class_is_in_template_instance(a_type* class_type);
a_symbol* class_template_for_type_symbol(a_symbol* type_symbol);
template_symbol_supplement* get_template_supplement(a_symbol* symbol);

// ---------------------------------------------------------------------------
// Special member selection

// The constructor of the class callable without arguments (the first one
// when several are: ambiguous is set), or null.
a_symbol* find_default_constructor(a_type* class_type, a_boolean* ambiguous);
// The default constructor with its reference recorded (access checked
// through the object type); Pz339 or Pz291 at the position and null when
// there is not exactly one.
a_routine* select_default_constructor(a_type* class_type, a_source_position* position,
                                      a_type* object_type, a_boolean use);
// The class's destructor with its reference recorded (its access checked
// through the object type unless unchecked), or null when it has none.
a_routine* destructor_for_class_type(a_type* class_type, a_type* object_type,
                                     a_source_position* position, a_boolean unchecked_access,
                                     a_boolean use);

// The copy constructor for copying an object with the source qualifiers,
// its reference recorded; Pz290, Pz332 or Pz334 and null when there is none
// (reported set). bitwise_copy: the object is copied bitwise, no
// constructor runs.
a_routine* select_constructor_for_init(a_type* class_type, a_type_qualifier_set source_qualifiers,
                                       a_source_position* position, a_type* object_type,
                                       a_boolean* reported, a_boolean use, a_boolean* bitwise_copy);
// Whether an object in the memory can be the object of the member function.
a_boolean this_memory_attribute_compatible(a_symbol* member_function, int memory_attribute);
// The memory attribute a qualifier set carries, the default data memory's
// when it carries none.
int memory_of_qualifiers(a_type_qualifier_set q);
// The copy assignment operator for a source with the qualifiers and an
// object in the memory (null when none or ambiguous); by_value tells that
// it takes its parameter by value.
a_symbol* find_copy_assignment_operator(a_type* class_type, a_type_qualifier_set source_qualifiers,
                                        int object_memory, a_boolean* ambiguous,
                                        a_boolean* by_value);
// The same with its reference recorded; Pz373, Pz371 or Pz372 and null when
// there is not exactly one.
a_routine* select_copy_assignment_operator(a_type* class_type,
                                           a_type_qualifier_set source_qualifiers,
                                           int object_memory, a_source_position* position,
                                           a_boolean* by_value);
// The usual operator new of a symbol or set (null and ambiguous set when
// there are two).
a_symbol* select_allocation_function(a_symbol* symbol, a_boolean* ambiguous);
a_boolean is_usual_deallocation_function(a_routine* routine);
// The usual operator delete of a symbol or set for objects in the memory.
a_symbol* select_deallocation_function(a_symbol* symbol, int memory, a_boolean* ambiguous);
// The operator delete that goes with an operator new (a placement new's
// takes the same further parameters); candidates gets the set searched.
a_symbol* select_operator_delete_for_class(a_symbol* new_routine, a_type* class_type,
                                           a_boolean template_flag, a_boolean* ambiguous,
                                           a_symbol** candidates);
// The predeclared global operator new, delete, new[] or delete[] (kinds 1
// to 4) for a memory with a heap.
a_symbol* global_operator_new_or_delete_symbol(int kind, int memory);
// Routines that exist without a source declaration: at file scope, marked
// built-in; param_types is null-terminated (at most four).
a_symbol* declare_builtin_routine_from_types(identifier_locator* locator, a_type* return_type,
                                             a_type* const* param_types);
// The same by name, with C linkage.
a_symbol* declare_builtin_routine(const char* name, a_type* return_type, uint64_t param_count,
                                  a_type* const* param_types, a_boolean ellipsis,
                                  a_boolean declare_as_builtin);

// ---------------------------------------------------------------------------
// Parts of other subsystems the symbol table calls

// Base-class member lookup: the projection of the locator's name found in
// the class or its bases.
a_boolean find_projected_symbol(a_type* class_type, identifier_locator* locator, unsigned options,
                                a_boolean include_dependent_bases, a_boolean class_names_only,
                                a_boolean templates_only, a_boolean no_projection, a_boolean enter,
                                a_symbol** list, a_symbol** result, a_boolean allow_non_real);
// Pz266 for an ambiguous locator symbol (the locator becomes erroneous), and
// the access check of the symbol; TRUE when something was reported.
a_boolean check_locator_symbol_ambiguity(identifier_locator* locator, a_boolean allow);
// Whether the current context may use the symbol (an implicitly used special
// member), and the protected-object rule.
a_boolean symbol_is_accessible(a_symbol* symbol, a_type* object_type);
void f_check_protected_member_access(a_symbol* symbol, a_type* object_type,
                                     a_source_position position);
// Access values: 0 public, 1 protected, 2 private, 3 no access.
uint8_t access_for_symbol(a_symbol* symbol);
// The access a member has after one more derivation step of the given access.
uint8_t combine_access(uint8_t access, uint8_t step);
// The most accessible access among the members of an overload set.
uint8_t max_access_of_overloaded_functions(a_symbol* set);
// The access a base's entry is derived with, and the access a member of the
// base keeps in the derived class along the entry's derivation.
uint8_t derivation_access(a_base_class* base);
uint8_t access_along_derivation_path(uint8_t access, a_base_class* base);
// The access after the steps of a derivation path, applied from the base
// outward.
uint8_t access_along_path_steps(uint8_t access, a_list_pair* steps);
// Whether the current context may use the non-public members of the class,
// respectively its protected members through derivation.
a_boolean have_class_member_access_privilege(a_type* class_type);
a_boolean have_derived_member_access_privilege(a_type* class_type);
// Reports the inaccessible symbol at the locator (once per locator), or
// records the check when the access deferral level defers checks.
void check_or_defer_access(identifier_locator* locator, a_symbol* symbol, a_symbol* naming_symbol);
// After overload resolution chose the locator's symbol from the set: Pz266
// when it is ambiguous, else the access check of the chosen function through
// the set (reported or deferred).
void overload_check_ambiguity_and_verify_access(identifier_locator* locator, a_symbol* set);
// The checks recorded at the access deferral level: re-tested (kept while
// the level still defers, reported otherwise), re-tested with the routine's
// privileges, freed, or freed when recorded from the token sequence marker
// up to the current token.
void perform_deferred_access_checks();
void perform_deferred_access_checks_for_routine(a_routine* routine);
void discard_deferred_access_checks();
void discard_deferred_access_checks_for_curr_token(uint32_t marker);
// The label a GNU label address names in the current function (declared
// when not yet met).
a_label* lookup_or_declare_label_for_address(identifier_locator* locator);
