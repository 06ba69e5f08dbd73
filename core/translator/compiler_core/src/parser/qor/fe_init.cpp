/*
 * Defines the settings of language and target that the front end shares, and brings its modules
 * into working order in stages. fe_early_init clears the shared state, fe_one_time_init makes the
 * memory regions and permanent tables, fe_run_init resets the modules for a run and fills the IL
 * header, fe_trans_unit_init sets up a translation unit with its file scope, and
 * start_primary_source opens the input and fetches the first token. Each stage builds on the ones
 * before it. The settings must have their final values before the stage that reads them, since the
 * keywords and the header flags are derived from them.
 */
#include "parser/qor/fe_init.h"

#include "parser/PaFrontEndHooks.h"
#include "parser/PaMisra.h"
#include "parser/qor/attribute.h"
#include "parser/qor/class_decl.h"
#include "parser/qor/decl_spec.h"
#include "parser/qor/decls.h"
#include "parser/qor/error.h"
#include "parser/qor/expr.h"
#include "parser/qor/exprutil.h"
#include "parser/qor/extasm.h"
#include "parser/qor/folding.h"
#include "parser/qor/host_envir.h"
#include "parser/qor/il.h"
#include "parser/qor/il_alloc.h"
#include "parser/qor/il_walk.h"
#include "parser/qor/layout.h"
#include "parser/qor/lexical.h"
#include "parser/qor/lookup.h"
#include "parser/qor/lower_c99.h"
#include "parser/qor/lower_il.h"
#include "parser/qor/lower_name.h"
#include "parser/qor/macro.h"
#include "parser/qor/mem_manage.h"
#include "parser/qor/overload.h"
#include "parser/qor/pragma.h"
#include "parser/qor/preproc.h"
#include "parser/qor/scope_stk.h"
#include "parser/qor/statements.h"
#include "parser/qor/symbol_tbl.h"
#include "parser/qor/templates.h"
#include "parser/qor/trans_corresp.h"
#include "parser/qor/trans_unit.h"

#include <cerrno>
#include <clocale>
#include <cstdio>
#include <cstring>
#include <ctime>

int front_end_error_count = 0;

// Decides the keyword set, the prototype setting and the dialect flags of the IL header, so it
// must be final before fe_run_init. Code here tells apart ld_old_c, ld_c and ld_cplusplus.
int language_dialect = ld_c;
a_boolean gnu_c_mode = FALSE;
a_boolean gnu_cplusplus_mode = FALSE;
a_boolean language_extensions = FALSE;
a_boolean class_supplements_in_c = FALSE;
int targ_char_bit = 8;
a_boolean targ_little_endian = FALSE;
a_boolean gnu_mode = FALSE;
a_boolean multibyte_chars_enabled = FALSE;
const char* date_time_text = nullptr;
a_boolean expand_typedefs_in_output = FALSE;
int default_bitfield_layout_style = 0;
a_boolean c99_mode = FALSE;
const char* multibyte_locale_name = "";
a_boolean array_new_delete_enabled = FALSE;
a_boolean exception_handling_enabled = FALSE;
a_boolean preprocess_only = FALSE;
const char* pp_output_file_name = nullptr;
a_boolean targ_plain_char_is_signed = FALSE;
uint8_t targ_size_t_int_kind = 6;    // unsigned int
uint8_t targ_ptrdiff_t_int_kind = 7; // long
// Upper bound for the sizes that target_init works out, whatever the width of size_t.
uint64_t targ_size_base_limit = 0x7FFFFFFF;
// Zero in this and the next setting means that no limit was given; target_init then puts in the
// base limit.
uint64_t targ_largest_base_class_offset = 0;
uint64_t targ_largest_object_size = 0;
int targ_tab_char = 9;
int targ_newline_char = 10;
// Derived from the dialect in each call of target_init, so a value set before that does not last.
a_boolean prototypes_enabled = TRUE;
const char* target_builtin_preinclude = nullptr;
uint8_t targ_delta_int_kind = ik_int;
uint8_t targ_virtual_function_index_int_kind = ik_int;
uint8_t targ_var_handle_int_kind = ik_int;
unsigned long targ_null_eh_region_number = 0;

const char* const front_end_version = "3.4.1";
const char* default_object_file_name = nullptr;
FILE* pp_output_file = nullptr;
FILE* xref_output_file = nullptr;
const char** further_source_file_names = nullptr;
int further_source_file_count = 0;
// Null until fe_run_init points it at primary_il_header; the functions that start the source test
// for that.
il_header_record* il_header = nullptr;

// Sizes here and below count target characters. With targ_char_bit at 8, the defaults describe an
// int of 16 bits and a long of 32 bits, aligned to 2.
uint64_t targ_sizeof_short = 2;
uint8_t targ_alignof_short = 2;
uint64_t targ_sizeof_int = 2;
uint8_t targ_alignof_int = 2;
uint64_t targ_sizeof_long = 4;
uint8_t targ_alignof_long = 2;
uint64_t targ_sizeof_long_long = 4;
uint8_t targ_alignof_long_long = 2;
uint64_t targ_sizeof_float = 4;
uint8_t targ_alignof_float = 2;
uint64_t targ_sizeof_double = 4;
uint8_t targ_alignof_double = 2;
uint64_t targ_sizeof_long_double = 4;
uint8_t targ_alignof_long_double = 2;
uint64_t targ_sizeof_pointer = 2;
uint8_t targ_alignof_pointer = 2;
uint64_t targ_sizeof_ptr_to_data_member = 2;
uint8_t targ_alignof_ptr_to_data_member = 2;
uint64_t targ_sizeof_ptr_to_member_function = 6;
uint8_t targ_alignof_ptr_to_member_function = 2;
uint8_t targ_wchar_t_int_kind = 4; // unsigned short
uint64_t targ_sizeof_wchar_t = 2;
int targ_host_string_char_bit = 8;
uint8_t targ_bool_int_kind = 2; // unsigned char
uint8_t targ_special_int_kind = 11;

a_boolean c_extended_type_mode = FALSE;
a_boolean cplusplus_extended_type_mode = FALSE;
a_boolean migration_mode = FALSE;
a_boolean wchar_t_is_keyword_type = FALSE;
a_boolean const_string_literals = TRUE;
a_boolean c99_complex_enabled = FALSE;
a_boolean c99_fenv_access_enabled = FALSE;
a_boolean qualified_class_size_checks = TRUE;
a_boolean suppress_type_construction_diagnostics = FALSE;

a_boolean share_string_literals = FALSE;
a_boolean eh_dependent_lifetime_tests = FALSE;
a_boolean destruction_flag_lifetime_tests = FALSE;
a_boolean il_lowering_mode = FALSE;
a_boolean c_generation_mode = FALSE;
a_boolean vla_marks_per_function = FALSE;
a_boolean discretionary_errors_flag = FALSE;

a_boolean strict_mode = FALSE;
a_boolean cfront_mode = FALSE;
a_boolean only_c_mode = FALSE;
a_boolean targ_has_long_long = FALSE;
a_boolean fixed_point_types_enabled = FALSE;
a_boolean restrict_keyword_enabled = FALSE;
a_boolean overload_keyword_enabled = FALSE;
a_boolean bool_is_keyword_type = FALSE;
a_boolean rtti_enabled = TRUE;
a_boolean namespaces_enabled = TRUE;
a_boolean typename_enabled = TRUE;
a_boolean explicit_enabled = TRUE;
a_boolean export_enabled = TRUE;

a_boolean embedded_cplusplus_mode = FALSE;
a_boolean extended_embedded_cplusplus_mode = FALSE;
a_boolean templates_enabled = TRUE;
a_boolean new_style_casts_enabled = TRUE;
a_boolean mutable_enabled = TRUE;
a_boolean multiple_inheritance_enabled = TRUE;
a_boolean const_string_literals_set_explicitly = FALSE;
a_boolean c_behind_cplusplus_preinclude = FALSE;

const char** command_line_macro_definitions = nullptr;
int command_line_macro_definition_count = 0;
const char** command_line_macro_undefinitions = nullptr;
int command_line_macro_undefinition_count = 0;
a_boolean pp_line_directives = FALSE;
a_boolean no_path_in_file_macros = FALSE;
a_boolean prototypes_required = FALSE;

int64_t targ_ptrdiff_t_max = 32767;
int64_t targ_ptrdiff_t_min = -32768;
// Goes with a size_t of two 8-bit characters: 2 to the power of 16, less 1, is 0xFFFF. A change of
// targ_size_t_int_kind or of the int size needs a matching value here.
uint64_t targ_size_t_max = 0xFFFF;
a_boolean targ_jmp_buf_element_is_float = FALSE;
uint8_t targ_jmp_buf_element_kind = 2; // unsigned char
uint32_t targ_jmp_buf_num_elements = 0;
uint8_t targ_shift_count_int_kind = 2; // unsigned char
uint16_t targ_minimum_struct_alignment = 1;
uint8_t targ_minimum_pack_alignment = 1;
uint8_t targ_maximum_pack_alignment = 128;
a_boolean targ_layout_flag = TRUE;
a_boolean targ_pragma_pack_allowed = FALSE;
uint8_t targ_member_offset_int_kind = 5; // int
uint64_t targ_sizeof_third_pointer = 2;
uint8_t targ_alignof_third_pointer = 2;
uint64_t targ_ptr_to_member_value_1 = ~uint64_t(0);
uint64_t targ_ptr_to_member_value_2 = ~uint64_t(0);
uint64_t targ_ptr_to_member_value_3 = 4;
uint16_t targ_third_pointer_memory = 255;
a_boolean targ_multiple_inheritance_allowed = FALSE;
a_boolean targ_enum_switch = TRUE;
a_boolean targ_truncate_oversized_bit_fields = FALSE;
a_boolean targ_const_dynamic_init_allowed = TRUE;
a_boolean targ_located_constants_allowed = TRUE;
int nonstandard_usage_severity_1 = 3;
int nonstandard_usage_severity_2 = 3;
uint8_t targ_memory_index_int_kind[256] = {};
a_boolean memory_pragma_allowed = FALSE;
a_boolean function_pragma_allowed = FALSE;
a_boolean assembler_mode_1 = FALSE;
a_boolean assembler_mode_2 = FALSE;
a_boolean assembler_flag_3 = FALSE;
a_boolean target_types_nameable = FALSE;

// ---------------------------------------------------------------------------
// The keyword table

namespace {

// When a row of the keyword table is entered.
enum a_keyword_condition : uint8_t {
    kc_always,
    kc_not_old_c,
    kc_c99_or_gnu_c,
    kc_c99,
    kc_fixed_point,
    kc_not_c99,
    kc_restrict_gnu,   // restrict in a GNU mode: the underscore spellings
    kc_restrict_plain, // restrict otherwise
    kc_c99_or_gnu,
    kc_gnu_c_not_c99,
    kc_gnu_cplusplus_otherwise, // GNU C++ when the row before did not apply
    kc_gnu,
    // C++ only.
    kc_cplusplus,
    // init_keywords takes every condition from kc_cplusplus onwards as belonging to C++ and flags
    // the keyword accordingly. A condition that can hold in C must therefore be added above that
    // one.
    kc_overload,
    kc_wchar_t,
    kc_bool,
    kc_alternative_tokens,
    kc_rtti,
    kc_namespaces,
    kc_typename,
    kc_explicit,
    kc_export,
};

// Row flags: also the GNU underscore spellings; the keyword names an
// operator; in C++ with the switch off the word is reserved (Pz560 at use).
constexpr uint8_t kr_gnu_variants = 0x01;
constexpr uint8_t kr_operator = 0x02;
// Without this flag, a row whose condition fails leaves the word an ordinary identifier, even in
// C++.
constexpr uint8_t kr_reserved_when_off = 0x04;

// The token code has 8 bits here but is widened when it is entered. A token above 255 would not
// compile in the table, as brace initialisation refuses the narrowing.
struct a_keyword_row {
    const char* name;
    uint8_t token_code;
    a_keyword_condition condition;
    uint8_t flags;
};

constexpr int message_reserved_keyword = 560;

// In order: a later row of the same spelling replaces the earlier one.
// clang-format off
constexpr a_keyword_row keyword_rows[] = {
    {"auto", tok_auto, kc_always, 0},
    {"break", tok_break, kc_always, 0},
    {"case", tok_case, kc_always, 0},
    {"char", tok_char, kc_always, 0},
    {"continue", tok_continue, kc_always, 0},
    {"default", tok_default, kc_always, 0},
    {"do", tok_do, kc_always, 0},
    {"double", tok_double, kc_always, 0},
    {"else", tok_else, kc_always, 0},
    {"enum", tok_enum, kc_always, 0},
    {"extern", tok_extern, kc_always, 0},
    {"float", tok_float, kc_always, 0},
    {"for", tok_for, kc_always, 0},
    {"goto", tok_goto, kc_always, 0},
    {"if", tok_if, kc_always, 0},
    {"int", tok_int, kc_always, 0},
    {"long", tok_long, kc_always, 0},
    {"register", tok_register, kc_always, 0},
    {"return", tok_return, kc_always, 0},
    {"short", tok_short, kc_always, 0},
    {"sizeof", tok_sizeof, kc_always, 0},
    {"static", tok_static, kc_always, 0},
    {"struct", tok_struct, kc_always, 0},
    {"switch", tok_switch, kc_always, 0},
    {"typedef", tok_typedef, kc_always, 0},
    {"union", tok_union, kc_always, 0},
    {"unsigned", tok_unsigned, kc_always, 0},
    {"void", tok_void, kc_always, 0},
    {"while", tok_while, kc_always, 0},
    {"const", tok_const, kc_not_old_c, 0},
    {"signed", tok_signed, kc_not_old_c, 0},
    {"volatile", tok_volatile, kc_not_old_c, 0},
    {"_Bool", tok_bool_c, kc_c99_or_gnu_c, 0},
    {"__c99_generic", tok_generic, kc_always, 0},
    {"inline", tok_inline, kc_c99, 0},
    {"__generic", tok_generic, kc_c99, 0},
    {"_Complex", tok_complex, kc_c99, 0},
    {"_Imaginary", tok_imaginary, kc_c99, 0},
    {"__I__", tok_imaginary_i, kc_c99, 0},
    {"__NAN__", tok_nan, kc_always, 0},
    {"__INFINITY__", tok_infinity, kc_always, 0},
    {"_Fract", tok_fract, kc_fixed_point, 0},
    {"_Accum", tok_accum, kc_fixed_point, 0},
    {"_Sat", tok_sat, kc_fixed_point, 0},
    {"__ALIGNOF__", tok_alignof, kc_always, 0},
    {"__alignof__", tok_alignof, kc_always, 0},
    {"__has_constructor", tok_has_constructor, kc_always, 0},
    {"__has_destructor", tok_has_destructor, kc_always, 0},
    {"__assignment_by_bitwise_copy_allowed", tok_assignment_by_bitwise_copy_allowed, kc_always, 0},
    {"__construction_by_bitwise_copy_allowed", tok_construction_by_bitwise_copy_allowed, kc_always, 0},
    {"_Bool", tok_bool_c, kc_not_c99, 0},
    {"__func__", tok_func, kc_not_c99, 0},
    {"inline", tok_inline, kc_not_c99, 0},
    {"__INTADDR__", tok_intaddr, kc_always, 0},
    {"va_start", tok_va_start, kc_always, 0},
    {"va_arg", tok_va_arg, kc_always, 0},
    {"va_end", tok_va_end, kc_always, 0},
    {"va_copy", tok_va_copy, kc_always, 0},
    {"__builtin_varargs_start", tok_builtin_varargs_start, kc_gnu, 0},
    {"__restrict", tok_restrict, kc_restrict_gnu, kr_gnu_variants},
    {"restrict", tok_restrict, kc_restrict_plain, 0},
    {"__func__", tok_func, kc_c99_or_gnu, 0},
    {"__FUNCTION__", tok_function, kc_always, 0},
    {"__PRETTY_FUNCTION__", tok_pretty_function, kc_always, 0},
    {"inline", tok_inline, kc_gnu_c_not_c99, 0},
    {"__null", tok_gnu_null, kc_gnu_cplusplus_otherwise, 0},
    {"__extension__", tok_extension, kc_gnu, 0},
    {"typeof", tok_typeof, kc_gnu, kr_gnu_variants},
    {"__attribute", tok_attribute, kc_gnu, kr_gnu_variants},
    {"__inline", tok_inline, kc_gnu, kr_gnu_variants},
    {"__asm", tok_asm, kc_gnu, kr_gnu_variants},
    {"__const", tok_const, kc_gnu, kr_gnu_variants},
    {"__signed", tok_signed, kc_gnu, kr_gnu_variants},
    {"__volatile", tok_volatile, kc_gnu, kr_gnu_variants},
    {"__alignof", tok_alignof, kc_gnu, 0},
    {"asm", tok_asm, kc_always, 0},
    {"__asm", tok_asm, kc_always, 0},
    {"__sfb", tok_segment_begin, kc_always, 0},
    {"__segment_begin", tok_segment_begin, kc_always, 0},
    {"__sfe", tok_segment_end, kc_always, 0},
    {"__segment_end", tok_segment_end, kc_always, 0},
    {"__sfs", tok_segment_size, kc_always, 0},
    {"__segment_size", tok_segment_size, kc_always, 0},
    {"catch", tok_catch, kc_cplusplus, 0},
    {"class", tok_class, kc_cplusplus, 0},
    {"friend", tok_friend, kc_cplusplus, 0},
    {"inline", tok_inline, kc_cplusplus, 0},
    {"mutable", tok_mutable, kc_cplusplus, 0},
    {"operator", tok_operator, kc_cplusplus, 0},
    {"private", tok_private, kc_cplusplus, 0},
    {"protected", tok_protected, kc_cplusplus, 0},
    {"public", tok_public, kc_cplusplus, 0},
    {"template", tok_template, kc_cplusplus, 0},
    {"this", tok_this, kc_cplusplus, 0},
    {"throw", tok_throw, kc_cplusplus, 0},
    {"try", tok_try, kc_cplusplus, 0},
    {"virtual", tok_virtual, kc_cplusplus, 0},
    {"const_cast", tok_const_cast, kc_cplusplus, 0},
    {"static_cast", tok_static_cast, kc_cplusplus, 0},
    {"reinterpret_cast", tok_reinterpret_cast, kc_cplusplus, 0},
    {"delete", tok_delete, kc_cplusplus, kr_operator},
    {"new", tok_new, kc_cplusplus, kr_operator},
    {"overload", tok_overload, kc_overload, 0},
    {"wchar_t", tok_wchar_t, kc_wchar_t, 0},
    {"bool", tok_bool, kc_bool, 0},
    {"false", tok_false, kc_bool, 0},
    {"true", tok_true, kc_bool, 0},
    {"and", tok_and_and, kc_alternative_tokens, kr_operator},
    {"and_eq", tok_and_assign, kc_alternative_tokens, kr_operator},
    {"bitand", tok_and, kc_alternative_tokens, kr_operator},
    {"bitor", tok_or, kc_alternative_tokens, kr_operator},
    {"compl", tok_tilde, kc_alternative_tokens, kr_operator},
    {"not", tok_exclam, kc_alternative_tokens, kr_operator},
    {"not_eq", tok_ne, kc_alternative_tokens, kr_operator},
    {"or", tok_or_or, kc_alternative_tokens, kr_operator},
    {"or_eq", tok_or_assign, kc_alternative_tokens, kr_operator},
    {"xor", tok_xor, kc_alternative_tokens, kr_operator},
    {"xor_eq", tok_xor_assign, kc_alternative_tokens, kr_operator},
    {"dynamic_cast", tok_dynamic_cast, kc_rtti, kr_reserved_when_off},
    {"typeid", tok_typeid, kc_rtti, kr_reserved_when_off},
    {"namespace", tok_namespace, kc_namespaces, kr_reserved_when_off},
    {"using", tok_using, kc_namespaces, kr_reserved_when_off},
    {"typename", tok_typename, kc_typename, kr_reserved_when_off},
    {"explicit", tok_explicit, kc_explicit, 0},
    {"export", tok_export, kc_export, kr_reserved_when_off},
};
// clang-format on

a_boolean keyword_condition_holds(a_keyword_condition condition) {
    // The settings are read at each call and nothing is remembered, so a changed option takes
    // effect the next time init_keywords runs.
    a_boolean cplusplus = language_dialect == ld_cplusplus;
    a_boolean gnu = gnu_c_mode || gnu_cplusplus_mode;
    switch (condition) {
    case kc_always:
        return TRUE;
    case kc_not_old_c:
        return language_dialect != ld_old_c;
    case kc_c99_or_gnu_c:
        return c99_mode || gnu_c_mode;
    case kc_c99:
        return c99_mode;
    case kc_fixed_point:
        return fixed_point_types_enabled;
    case kc_not_c99:
        // The complement of kc_c99. The words _Bool, inline and __func__ have rows on both sides,
        // so they end up as keywords in every mode; dropping one of the rows would lose the word
        // in some of them.
        return !c99_mode;
    case kc_restrict_gnu:
        // At most one of the two restrict conditions holds. With the switch on, a GNU mode enters
        // __restrict and __restrict__, and the other modes enter restrict.
        return restrict_keyword_enabled && gnu;
    case kc_restrict_plain:
        return restrict_keyword_enabled && !gnu;
    case kc_c99_or_gnu:
        return c99_mode || gnu;
    case kc_gnu_c_not_c99:
        return gnu_c_mode && !c99_mode;
    case kc_gnu_cplusplus_otherwise:
        // Excludes exactly the case in which kc_gnu_c_not_c99 holds. With gnu_cplusplus_mode alone
        // the result is true; with gnu_c_mode on as well and C99 off it is false.
        return gnu_cplusplus_mode && !(gnu_c_mode && !c99_mode);
    case kc_gnu:
        return gnu;
    case kc_cplusplus:
        return cplusplus;
    case kc_overload:
        return cplusplus && overload_keyword_enabled;
    case kc_wchar_t:
        return cplusplus && wchar_t_is_keyword_type;
    case kc_bool:
        return cplusplus && bool_is_keyword_type;
    case kc_alternative_tokens:
        return cplusplus && alternative_tokens_enabled;
    case kc_rtti:
        return cplusplus && rtti_enabled;
    case kc_namespaces:
        return cplusplus && namespaces_enabled;
    case kc_typename:
        return cplusplus && typename_enabled;
    case kc_explicit:
        return cplusplus && explicit_enabled;
    case kc_export:
        return cplusplus && export_enabled;
    }
    // Reached just for a value outside the enumeration, which counts as switched off.
    return FALSE;
}

// The keyword symbol of the spelling, made when there is none; a later entry
// of a spelling replaces what an earlier one said.
void enter_keyword_entry(const char* name, int token_code, uint8_t flags) {
    identifier_locator locator = null_locator;
    symbol_header* header =
        lookup_identifier_name_entry(name, uint32_t(std::strlen(name)), &locator);
    a_symbol* keyword = nullptr;
    // Other symbols can share the spelling, so the chain is searched for one of keyword kind.
    // Reusing it keeps one keyword symbol per spelling, although the table has repeated names and
    // init_keywords runs several times.
    for (a_symbol* s = header->active; s != nullptr; s = s->next) {
        if (s->kind == sk_keyword) {
            keyword = s;
            break;
        }
    }
    if (keyword == nullptr)
        keyword = enter_keyword(uint32_t(token_code), name);
    auto& k = keyword->variant.keyword;
    k.token_code = uint32_t(token_code);
    // Both table flags are cleared before the new ones go in, so nothing is left over from an
    // earlier row; the symbol's other flag bits survive.
    k.flags = uint8_t((k.flags & ~(kwf_operator_name | kwf_cplusplus_only)) | flags);
    // Set back to 0 for a real token, so that a word which was reserved before does not keep the
    // message number.
    k.word_1 = token_code == tok_unimplemented ? message_reserved_keyword : 0;
}

// Carries the flags of the current row to enter_gnu_keyword_variants, which has no parameter for
// them. It is 0 outside the walk in init_keywords, so a call from elsewhere enters plain keywords.
uint8_t keyword_entry_flags = 0;

} // namespace

// Enters the name and its underscore forms with the same token. "__restrict" gives itself and
// "__restrict__", while "typeof" gives "typeof", "__typeof" and "__typeof__".
void enter_gnu_keyword_variants(const char* name, int token_code) {
    constexpr size_t limit = 50;
    char text[limit];
    size_t length = std::strlen(name);
    enter_keyword_entry(name, token_code, keyword_entry_flags);
    if (name[0] == '_') {
        // The limit includes the terminating null: a name of 47 characters still fits, as 47 + 2 +
        // 1 makes 50. In the other branch, four added characters bring the longest name down to
        // 45.
        if (length + 2 >= limit)
            assertion_failed(__FILE__, __LINE__, "enter_gnu_keyword_variants:", "name too long");
        std::snprintf(text, limit, "%s__", name);
        enter_keyword_entry(text, token_code, keyword_entry_flags);
    } else {
        if (length + 4 >= limit)
            assertion_failed(__FILE__, __LINE__, "enter_gnu_keyword_variants:", "name too long");
        std::snprintf(text, limit, "__%s", name);
        enter_keyword_entry(text, token_code, keyword_entry_flags);
        std::snprintf(text, limit, "__%s__", name);
        enter_keyword_entry(text, token_code, keyword_entry_flags);
    }
}

// Walks the table from top to bottom, and the order matters. In C++, for instance, the late row
// for inline replaces the flags of the earlier one and adds the C++ mark. A row that does not hold
// enters nothing of its own, but it does not remove a keyword entered by an earlier row or call
// either.
void init_keywords() {
    for (const a_keyword_row& row : keyword_rows) {
        a_boolean holds = keyword_condition_holds(row.condition);
        a_boolean cplusplus_row = row.condition >= kc_cplusplus;
        if (!holds) {
            // In C++ with RTTI off, typeid is entered as tok_unimplemented together with message
            // 560, so it cannot pass as a name. In C the same word is not entered at all.
            if ((row.flags & kr_reserved_when_off) && language_dialect == ld_cplusplus)
                enter_keyword_entry(row.name, tok_unimplemented, kwf_cplusplus_only);
            continue;
        }
        keyword_entry_flags = uint8_t((row.flags & kr_operator ? kwf_operator_name : 0) |
                                      (cplusplus_row ? kwf_cplusplus_only : 0));
        if (row.flags & kr_gnu_variants)
            enter_gnu_keyword_variants(row.name, row.token_code);
        else
            enter_keyword_entry(row.name, row.token_code, keyword_entry_flags);
        keyword_entry_flags = 0;
    }
}

// ---------------------------------------------------------------------------
// Initialisation

namespace {

constexpr int msg_locale_not_set = 869;
constexpr int msg_misra_not_c = 1434;      // Pm001
constexpr int msg_misra_extensions = 1435; // Pm002
constexpr int msg_invalid_pp_output = 563;
constexpr int msg_cannot_open_pp_output = 564;

// Static storage, so il_header stays valid between runs; fe_run_init overwrites the contents.
il_header_record primary_il_header;

} // namespace

// When set, target_init takes one bit off the width of size_t for the sign.
a_boolean targ_size_t_is_signed = FALSE;

// Comes before the options are read, because extasm_early_init sets defaults that they may change.
// The null pointers and cleared marks let later stages see that nothing has been opened or built
// yet.
void fe_early_init() {
    host_envir_early_init();
    extasm_early_init();
    // Precompiled headers do not exist in this compiler: there is no mapped
    // block list to reset.
    curr_scope_depth = -1;
    il_header = nullptr;
    pp_output_file = nullptr;
    xref_output_file = nullptr;
    in_front_end = FALSE;
    trans_units_merged = FALSE;
}

// Does the work that is not repeated for each run; fe_run_init has reset calls of its own for the
// modules.
void fe_one_time_init() {
    // Diagnostics can be issued a few lines further down, before there is any source, so the
    // positions must first say that there is none.
    curr_diag_pos = null_source_position;
    curr_token_pos = null_source_position;
    error_position = null_source_position;
    if (multibyte_chars_enabled) {
        // A null pointer would make setlocale merely query the locale, so it is replaced by a
        // string.
        const char* name = multibyte_locale_name != nullptr ? multibyte_locale_name : "";
        // Failure is no more than a warning: setlocale leaves the previous locale in force and
        // initialisation goes on.
        if (std::setlocale(LC_CTYPE, name) == nullptr)
            warning_str(msg_locale_not_set, name);
    }
    // The two conditions are independent, so a dialect other than ld_c with extensions on brings
    // both messages.
    if (misra_rule_enabled(1)) {
        if (language_dialect != ld_c)
            diag(es_discretionary_error, msg_misra_not_c);
        if (language_extensions)
            diag(es_discretionary_error, msg_misra_extensions);
    }
    // The memory regions come first: the modules' one-time steps allocate
    // their permanent tables from region 0.
    mem_manage_one_time_init();
    init_memory_regions();
    check_target_config();
    host_envir_one_time_init();
    class_decl_one_time_init();
    decl_spec_one_time_init();
    declarator_one_time_init();
    language_mode_one_time_init();
    error_one_time_init();
    exprutil_one_time_init();
    il_one_time_init();
    lookup_one_time_init();
    layout_one_time_init();
    lexical_init();
    macro_one_time_init();
    // The pragma kinds are registered per run (fe_run_init); precompiled
    // headers do not exist in this compiler.
    preproc_one_time_init();
    statements_one_time_init();
    sym_tbl_init();
    scope_stk_one_time_init();
    templates_one_time_init();
    trans_unit_one_time_init();
    trans_corresp_one_time_init();
    lower_il_one_time_init();
    lower_c99_one_time_init();
    lower_name_one_time_init();
    attribute_one_time_init();
    // Builds the sorted register names; without this step lookup_named_register would search an
    // empty table and refuse every name.
    extasm_one_time_init();
}

// Keeps the pointer and makes no copy, so the array and its strings must stay alive as long as the
// list is used. A count of 0 means that the primary source is the whole input.
void set_source_file_list(const char** names, int count) {
    further_source_file_names = names;
    further_source_file_count = count;
    multiple_trans_units = count > 0;
}

// Works out the largest size value for the target and returns it, filling in or lowering the
// configured limits on the way. fe_run_init stores the result in targ_largest_size_value.
uint64_t target_init() {
    // The table entry for plain char is the one that depends on an option, so it is brought up to
    // date here before the kinds are used.
    int_kind_is_signed[ik_char] = targ_plain_char_is_signed ? 1 : 0;
    // The table has a marker behind its last kind. If kinds are added without extending the table,
    // or the other way round, the marker is not at this index and the run stops.
    if (int_kind_is_signed[number_of_integer_kinds] != 'o')
        internal_error("target_init: initialization of int_kind_is_signed is not correct");
    targ_tab_char = 9;
    targ_newline_char = 10;
    prototypes_enabled = language_dialect != ld_old_c;
    uint64_t base = targ_size_base_limit;
    if (targ_largest_base_class_offset == 0)
        targ_largest_base_class_offset = base;
    // Without a configured object size, the base limit serves as both the object size and the
    // result, and size_t is not looked at.
    if (targ_largest_object_size == 0) {
        targ_largest_object_size = base;
        return base;
    }
    uint64_t size = 0;
    uint8_t alignment = 0;
    get_integer_size_and_alignment(an_integer_kind(targ_size_t_int_kind), &size, &alignment);
    // A size_t of two 8-bit characters has 16 bits and allows 65535; if it is signed, 15 bits
    // remain and allow 32767. With 32 unsigned bits the value would be 0xFFFFFFFF, which the base
    // limit of 0x7FFFFFFF cuts down.
    uint64_t bits = size * uint64_t(targ_char_bit) - (targ_size_t_is_signed ? 1 : 0);
    // Shifting a 64-bit value by 64 is undefined, so full width is handled apart and gives all
    // ones.
    uint64_t largest = bits >= 64 ? ~uint64_t(0) : (uint64_t(1) << bits) - 1;
    if (largest > base)
        largest = base;
    // A configured object size can be lowered here but not raised. The value returned is the limit
    // from size_t, even when the object size is smaller.
    if (targ_largest_object_size > largest)
        targ_largest_object_size = largest;
    return largest;
}

// Without a file name the preprocessed text goes to standard output.
void open_preprocessing_output() {
    if (pp_output_file_name == nullptr) {
        pp_output_file = stdout;
        return;
    }
    a_boolean open_failed = FALSE;
    a_boolean invalid_name = FALSE;
    // The error text below is taken from errno, so no call that may change errno should come
    // between this one and the message. A bad name is told apart from a failed open by its own
    // flag.
    FILE* file = open_output_file(pp_output_file_name, FALSE, FALSE, &open_failed, &invalid_name);
    if (invalid_name)
        command_line_error(msg_invalid_pp_output, pp_output_file_name);
    else if (file == nullptr)
        command_line_error(msg_cannot_open_pp_output, pp_output_file_name, std::strerror(errno));
    pp_output_file = file;
}

// Brings the modules back to their initial state, derives the target limits and keywords from the
// settings, and starts a fresh IL header. It needs the memory regions of fe_one_time_init.
void fe_run_init() {
    std::time_t now = std::time(nullptr);
    // ctime returns a static buffer that a later call overwrites, and it may return null, hence
    // the copy and the substitute. The units of a run share this one time.
    const char* text = std::ctime(&now);
    date_time_text = copy_il_string(no_region, text != nullptr ? text : "");
    in_front_end = TRUE;
    trans_units_merged = FALSE;
    instantiation_scope_depth = -1;

    error_reset();
    // The memory regions were made by the one-time initialisation.
    host_envir_reset();
    default_object_file_name = replace_file_extension(primary_source_file_name, ".obj");
    reset_il_walk_state();
    reset_lexical_state();
    symbol_tbl_reset();
    scope_stk_reset();
    class_decl_reset();
    layout_init();
    // Follows layout_init, so the chosen style is applied on top of the layout module's initial
    // state.
    vyr_set_bitfield_layout_style(default_bitfield_layout_style);
    decl_spec_reset();
    decls_reset();
    templates_reset();
    trans_corresp_reset();
    exprutil_reset();
    overload_reset();
    macro_reset();
    statements_reset();
    init_pragma_kind_descriptions();
    // target_init settles whether plain char is signed, and the limits of the integer kinds depend
    // on that, so the two calls must keep this order.
    targ_largest_size_value = target_init();
    compute_int_kind_limits();
    // Keywords are symbols, so they can be entered only after the symbol table has been reset
    // above.
    init_keywords();
    lower_il_reset();
    lower_name_reset();
    attribute_reset();

    // Assigning an empty record removes what the last run left, including its source file and
    // version. The flags set below are copies, so an option changed later does not show in the
    // header.
    primary_il_header = il_header_record{};
    il_header = &primary_il_header;
    // Two flags hold three dialects: old C sets both, ld_c sets just the second, and C++ sets
    // neither.
    il_header->old_c = language_dialect == ld_old_c;
    il_header->not_cplusplus = language_dialect != ld_cplusplus;
    il_header->c99 = c99_mode;
    il_header->gnu_c = gnu_c_mode;
    il_header->gnu_cplusplus = gnu_cplusplus_mode;
    il_header->extensions = language_extensions;
    il_header->strict = strict_mode;
    il_header->exceptions = exception_handling_enabled;

    if (generate_pp_output)
        open_preprocessing_output();
}

// Prepares one translation unit; fe_run_init must have run, as the date text and the IL header
// come from it. The module steps come first, then the file scope, then the declarations that are
// entered into it.
void fe_trans_unit_init() {
    curr_diag_pos = null_source_position;
    // For the primary unit this hook runs in addition to the general one and ahead of it.
    if (is_primary_translation_unit)
        pa_trans_unit_hook_primary();
    pa_trans_unit_hook();
    // The language is known now.
    register_cplusplus_pragma_kinds();

    // The region precedes the scope: the assertion further down checks that file_scope_region
    // belongs to the scope that new_il_region makes.
    new_file_scope_region();
    host_envir_init_for_trans_unit();
    switch_il_header_layout();
    il_per_unit_reset();
    error_init_for_trans_unit();
    lexical_init_for_trans_unit();
    symbol_tbl_init_for_trans_unit();
    scope_stk_init_for_trans_unit();
    templates_init_for_trans_unit();
    trans_corresp_init_for_trans_unit();
    exprutil_init_for_trans_unit();
    expr_call_init_for_trans_unit();
    statements_init_for_trans_unit();
    class_decl_init_for_trans_unit();
    layout_init_for_trans_unit();
    macro_init_for_trans_unit();
    preproc_init_for_trans_unit();
    lower_il_init_for_trans_unit();
    lower_c99_init_for_trans_unit();

    // Repeated here because the symbol table has just been set up for this unit. Spellings that
    // already have a keyword symbol are updated and not doubled.
    init_keywords();
    // The text was fixed by fe_run_init, so the date and time macros agree between the units of a
    // run.
    enter_predefined_macros(date_time_text);

    a_scope* scope = new_il_region(sck_file, file_scope_number, nullptr);
    push_file_scope(scope, FALSE);
    if (region_scopes[file_scope_region] != scope)
        assertion_failed(__FILE__, __LINE__, nullptr, nullptr);
    // The scope and its region are noted in the unit's own record when there is one, so that they
    // can be found from there later.
    if (curr_trans_unit != nullptr) {
        curr_trans_unit->file_scope = scope;
        curr_trans_unit->file_scope_region = file_scope_region;
    }

    if (language_dialect == ld_cplusplus) {
        identifier_locator locator = null_locator;
        // The returned header is not used; the call is made for its effect on the name table. The
        // second argument is the length of the text and must change with it.
        lookup_identifier_name_entry("type_info", 9, &locator);
        // The std namespace is declared only if namespaces are on, and the additional GNU C++ step
        // comes after that declaration.
        if (namespaces_enabled) {
            declare_std_namespace();
            if (gnu_cplusplus_mode) {
                identifier_locator std_locator = null_locator;
                enter_std_namespace_once(&std_locator);
            }
        }
        // These declarations belong to the file scope, so they must stay behind push_file_scope.
        // The calls with 3 and 4 depend on the switch for array new and delete.
        declare_global_operator_new_delete(1);
        declare_global_operator_new_delete(2);
        if (array_new_delete_enabled) {
            declare_global_operator_new_delete(3);
            declare_global_operator_new_delete(4);
        }
    }
    // Outside the C++ block, so both calls are made in C as well.
    predeclare_gnu_builtins_if_enabled();
    predeclare_va_start_routine();
    // The string-literal buffers are made by the literal scanner on first
    // use.
}

// Opens the primary source and then the sources to be read ahead of it, and returns the first
// token. The inputs form a stack, so what is opened last is read first: the target's built-in text
// comes before the preincludes, and these come before the primary source.
a_token_kind start_primary_source(a_boolean for_pch) {
    open_source_file_for_input(primary_source_file_name, 0);
    a_source_file_stack_entry* entry = curr_source_file_entry();
    // Must be taken right after the primary source is opened, since each further file opened
    // becomes the current entry. An empty stack gives null, which is stored as it is.
    a_source_file_entry* record = entry != nullptr ? entry->entered_record : nullptr;
    if (il_header != nullptr)
        il_header->primary_source_file = record;
    if (curr_trans_unit != nullptr) {
        curr_trans_unit->primary_source_file = record;
        curr_trans_unit->file_name = primary_source_file_name;
    }
    // No precompiled header is ever used.
    if (!for_pch) {
        mark_preinclude_list_pending();
        open_next_source_file();
    }
    if (target_builtin_preinclude != nullptr) {
        // The text must be in place before the open call, which reads from memory because of its
        // flag; the file name given there is not that of a file on disk.
        set_memory_text(target_builtin_preinclude);
        open_source_file_for_input("internal preinclude.h", osf_memory_text | osf_preinclude);
    }
    return get_token();
}

// Leaves out the preinclude list and does not put the version into the header, though the target's
// built-in text is still read.
a_token_kind start_primary_source_for_pch() {
    return start_primary_source(TRUE);
}

a_token_kind start_primary_source_and_record_version() {
    a_token_kind token = start_primary_source(FALSE);
    // The version and date go into the header once, with the primary unit; other units leave them
    // alone. The token was fetched before and is passed on unchanged.
    if (is_primary_translation_unit && il_header != nullptr) {
        il_header->front_end_version = front_end_version;
        il_header->compilation_date =
            copy_il_string(no_region, date_time_text != nullptr ? date_time_text : "");
    }
    return token;
}
