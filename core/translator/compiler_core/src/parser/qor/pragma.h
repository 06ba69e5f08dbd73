#pragma once

// Pragmas: the kind descriptions, the #pragma line and the _Pragma operator,
// pending pragmas that travel with the token stream until they are bound to
// a declaration or statement, their IL entries, and the maker's pragmas of
// the front end.

#include "parser/qor/fe_common.h"
#include "parser/qor/il_def.h"
#include "parser/qor/lexical.h"

#include <cstdint>
#include <string>

// When a pragma takes effect.
enum a_pragma_binding_kind : uint32_t {
    pbk_next = 0,      // the next declaration or statement
    pbk_immediate = 1, // at the next token
    pbk_scope = 2,     // the enclosing scope
    pbk_directive = 3, // while the #pragma line is read
};

// Pragma kinds (the kinds 3 to 5 are made by the scanner from lint
// comments; 55 to 64 are the target's).
inline constexpr uint8_t pk_printf_args = 1;
inline constexpr uint8_t pk_scanf_args = 2;
inline constexpr uint8_t pk_argsused = 3;
inline constexpr uint8_t pk_varargs = 4;
inline constexpr uint8_t pk_notreached = 5;
inline constexpr uint8_t pk_instantiate = 6;
inline constexpr uint8_t pk_do_not_instantiate = 7;
inline constexpr uint8_t pk_can_instantiate = 8;
inline constexpr uint8_t pk_pack = 9;
inline constexpr uint8_t pk_once = 10;
inline constexpr uint8_t pk_hdrstop = 11;
inline constexpr uint8_t pk_no_pch = 12;
inline constexpr uint8_t pk_define_type_info = 13;
inline constexpr uint8_t pk_function = 20;
inline constexpr uint8_t pk_type_attribute = 21;
inline constexpr uint8_t pk_object_attribute = 22;
inline constexpr uint8_t pk_memory = 23;
inline constexpr uint8_t pk_diag_suppress = 26;
inline constexpr uint8_t pk_diag_remark = 27;
inline constexpr uint8_t pk_diag_warning = 28;
inline constexpr uint8_t pk_diag_error = 29;
inline constexpr uint8_t pk_diag_default = 30;
inline constexpr uint8_t pk_optimize = 35;
inline constexpr uint8_t pk_location = 36;
inline constexpr uint8_t pk_dataseg = 37;
inline constexpr uint8_t pk_constseg = 38;
inline constexpr uint8_t pk_segment = 39;
inline constexpr uint8_t pk_vector = 40;
inline constexpr uint8_t pk_required = 41;
inline constexpr uint8_t pk_data_alignment = 44;
inline constexpr uint8_t pk_basic_template_matching = 45;
inline constexpr uint8_t pk_system_include = 46;
inline constexpr uint8_t pk_rtmodel = 48;
inline constexpr uint8_t pk_vusk_support = 49;
inline constexpr uint8_t pk_module_name = 50;
inline constexpr uint8_t pk_public_equ = 51;
inline constexpr uint8_t pk_include_alias = 52;
inline constexpr uint8_t pk_keep_definition = 53;
inline constexpr uint8_t pk_building_runtime = 54;
inline constexpr int number_of_pragma_kinds = 65; // 0 to 64

// Flag byte A of a kind description.
inline constexpr uint8_t pka_declarations = 0x01;
inline constexpr uint8_t pka_statements = 0x02;
inline constexpr uint8_t pka_file_scope = 0x04;
inline constexpr uint8_t pka_il_entry = 0x08;
inline constexpr uint8_t pka_text = 0x10;
inline constexpr uint8_t pka_macro_expansion = 0x20;
inline constexpr uint8_t pka_keywords = 0x40;
inline constexpr uint8_t pka_mark = 0x80;
// Flag byte B.
inline constexpr uint8_t pkb_not_by_name = 0x01;
inline constexpr uint8_t pkb_in_pragma_operator = 0x08;
// The option flag a target kind was registered with.
inline constexpr uint8_t pkb_option_flag = 0x04;

typedef void (*a_pending_pragma_handler)(a_pending_pragma* pragma);
// Handlers of next-construct kinds: the pragma, the declared symbol (or none)
// and the statement (or none).
typedef void (*a_construct_pragma_handler)(a_pending_pragma* pragma, a_symbol* symbol,
                                           a_statement* statement);
// Handlers of directive kinds: called with the kind while the scanner stands
// after the pragma name.
typedef void (*a_directive_pragma_handler)(int kind);

struct a_pragma_kind_description {
    a_pragma_kind_description* next; // in pragma_name_list
    uint8_t kind;
    a_pragma_binding_kind binding;
    a_pending_pragma_handler handler; // immediate kinds
    uint8_t flags_a;
    uint8_t flags_b;
    int32_t severity;                             // of the misplacement diagnostics; 1: none
    a_construct_pragma_handler construct_handler; // next-construct kinds
    a_directive_pragma_handler directive_handler; // directive kinds
};

// The descriptions of the registered kinds, by kind (null: not registered).
extern a_pragma_kind_description* pragma_kind_table[number_of_pragma_kinds];

struct a_pending_pragma {
    a_pending_pragma* next;
    a_pragma_kind_description* description;
    token_cache tokens; // the captured operand tokens
    a_source_position name_position;
    a_source_position directive_position;
    uint8_t flags; // ppf_ below
    char* text;
    void* il_entry;
    uint32_t count; // VARARGS
};
inline constexpr uint8_t ppf_owns_tokens = 0x01;
// Written with the pragma operator, not as a #pragma line.
inline constexpr uint8_t ppf_operator_form = 0x02;

// The kinds a #pragma line can name, most recently registered first.
extern a_pragma_kind_description* pragma_name_list;

// Registers the kinds of the translation unit (so far the lint-comment kinds
// and the maker's pragmas of the front end).
void init_pragma_kind_descriptions();
// Registers the kinds of the C++ mode once the unit's language is known.
void register_cplusplus_pragma_kinds();
// Registers one kind: its description goes into pragma_kind_table and, unless
// it is not named by #pragma lines, at the front of pragma_name_list. The
// handler is the kind's immediate, next-construct or directive handler by its
// binding (the others null).
a_pragma_kind_description* add_pragma_kind_description(uint8_t kind, a_pragma_binding_kind binding,
                                                       a_pending_pragma_handler handler,
                                                       a_boolean not_by_name, uint8_t flags_a,
                                                       int32_t severity);
// The name of a pragma kind (a target kind by the name it was registered
// with).
const char* pragma_kind_name(int kind);
// A directive-time kind: its handler is called with the kind while the
// scanner stands after the pragma name.
a_pragma_kind_description* add_immediate_pragma_kind_description(uint8_t kind,
                                                                 a_directive_pragma_handler handler,
                                                                 a_boolean in_pragma_operator);
// A cleared record of the kind, owning an empty token cache.
a_pending_pragma* alloc_pending_pragma(a_pragma_kind_description* description);
// Appends the record to curr_token_pragmas.
void append_pending_pragma(a_pending_pragma* pragma);
// A pending pragma of the kind at the position, appended to
// curr_token_pragmas.
a_pending_pragma* new_pending_pragma_of_kind(int kind, a_source_position position);
void free_pending_pragma(a_pending_pragma* pragma);
void free_pending_pragma_list(a_pending_pragma* list);
a_pending_pragma* copy_pending_pragma_list(a_pending_pragma* list);
// Handles curr_token_pragmas where no declaration or statement follows.
void process_curr_token_pragmas();

// The #pragma line (from the directive processor, the scanner after the
// "pragma" name).
void do_pragma_directive(a_source_position directive_position);
// Reads the pragma name; its description, or null when it names none.
a_pragma_kind_description* find_pragma_kind(a_source_position* name_position);
// Runs a directive-time kind, captures any other kind, or reports Pz161.
void dispatch_pragma(a_pragma_kind_description* description, a_source_position directive_position,
                     a_source_position name_position);
// Captures the rest of the line as the operand tokens (or text) of a pending
// pragma appended to curr_token_pragmas.
void capture_pending_pragma(a_pragma_kind_description* description,
                            a_source_position directive_position, a_source_position name_position);
// The rest of the #pragma line goes to the preprocessing output, macros
// expanded when the kind asks for it.
void pass_pragma_directive_to_output(a_pragma_kind_description* description);

// Binding. At the start of a declaration or statement: the next-construct
// pragmas of curr_token_pragmas become the level's construct pragmas (the
// others are processed); TRUE when the level has construct pragmas.
a_boolean select_curr_construct_pragmas(a_boolean append);
// Applies the construct pragmas to the declared symbol or the statement
// (exactly one of them) and frees them.
void process_bound_pragmas(a_symbol* entity, a_statement* statement);
// The same without Pz609 for pragmas that do nothing.
void process_bound_pragmas_quietly(a_symbol* entity, a_statement* statement);
// Removes and returns, in order, the pending pragmas of one kind (their IL
// entries made when the kind has them); the caller applies and frees them.
a_pending_pragma* take_pending_pragmas_of_kind(int kind, a_symbol* entity, a_statement* statement,
                                               a_boolean current_level_only);
// The construct pragmas get Pz609 and are freed.
void discard_unbound_pragmas();
void free_curr_construct_pragmas();
// Detaches and returns the construct pragmas.
a_pending_pragma* curr_construct_pragmas();
// Installs a copy of a saved list as the construct pragmas.
void reactivate_curr_construct_pragmas(a_pending_pragma* list);
// Pz609 for each pragma of the list, which is freed.
void reject_pragma_list(a_pending_pragma* list);
// The IL entry of a bound (or immediate) pragma.
a_pragma* create_il_entry_for_pragma(a_pending_pragma* pragma, a_symbol* entity,
                                     a_statement* statement);

// Directive-time handlers.
void skip_pragma_line(int kind);
void pragma_once_handler(int kind);
void pragma_system_include_handler(int kind);
void pragma_include_alias_handler(int kind);
// TRUE when the current identifier token has exactly this text.
a_boolean curr_identifier_is(const char* text);

// The _Pragma operator (the name current): reads its operand and processes
// the pragma; *output_text gets the operator's text for the preprocessing
// output. FALSE (after a diagnostic) when the operand is not "(" string ")".
a_boolean scan_pragma_operator(std::string* output_text);
// The destringized text of a _Pragma operator, processed as a #pragma line.
void process_pragma_operator_text(const std::string& text);

// A "#pragma language = save" still open when a file is entered or left gives
// Pa074, and is forgotten.
void warn_open_language_save();

// Records an IL pragma entry for a pending pragma: bound to the entity (of
// the entry kind) when one is given, else in the file scope or the current
// scope.
a_pragma* add_pragma_to_il(a_pending_pragma* pragma, an_il_entry_kind entity_kind, void* entity,
                           a_boolean file_scope);

// ---------------------------------------------------------------------------
// The maker's pragmas of the front end

// Kinds.
inline constexpr uint8_t pk_language = 24;
inline constexpr uint8_t pk_warnings = 25;
inline constexpr uint8_t pk_bitfields = 31;
inline constexpr uint8_t pk_codeseg = 32;
inline constexpr uint8_t pk_baseaddr = 33;
inline constexpr uint8_t pk_alignment = 34;
inline constexpr uint8_t pk_message = 42;
inline constexpr uint8_t pk_inline = 43;
inline constexpr uint8_t pk_important_typedef = 47;
inline constexpr uint8_t pk_first_target = 55;
inline constexpr uint8_t pk_last_target = 64;

// The open "#pragma language = save": its position (sequence 0: none open)
// and the extensions and strict modes it saved.
struct a_language_save_state {
    a_source_position position;
    a_boolean extensions;
    a_boolean second_mode;
};
extern a_language_save_state language_save_state;

void pragma_language_handler(int kind);
void pragma_old_unsupported_handler(a_pending_pragma* pragma);
void pragma_bitfields_handler(a_pending_pragma* pragma);
void pragma_message_handler(a_pending_pragma* pragma);
void pragma_inline_handler(a_pending_pragma* pragma, a_symbol* symbol, a_statement* statement);
void pragma_important_typedef_handler(a_pending_pragma* pragma, a_symbol* symbol,
                                      a_statement* statement);
// Bit-field allocation styles: 0 disjoint types, 1 reversed, 2 joined types.
void vyr_set_bitfield_layout_style(int style);
// A target pragma: a constant, or (list allowed) a list of constants, after
// "=", recorded in the IL with the declaration that follows.
void process_target_pragma(a_pending_pragma* pragma, a_symbol* symbol, a_statement* statement,
                           a_boolean list_allowed);
void object_pragma_single_handler(a_pending_pragma* pragma, a_symbol* symbol,
                                  a_statement* statement);
void object_pragma_list_handler(a_pending_pragma* pragma, a_symbol* symbol, a_statement* statement);
// Registers a target pragma in the first free kind from 55 to 64; FALSE when
// all ten are taken.
a_boolean add_target_pragma_kind(const char* name, a_boolean option_flag, a_boolean has_handler,
                                 a_boolean list_allowed);
// TRUE when the current token, an identifier, has exactly this text.
a_boolean pragma_identifier_is(const char* name);
