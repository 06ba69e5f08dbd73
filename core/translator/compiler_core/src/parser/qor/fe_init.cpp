#include "parser/qor/fe_init.h"

#include "parser/qor/error.h"
#include "parser/qor/lexical.h"
#include "parser/qor/symbol_tbl.h"

#include <cstdio>
#include <cstring>

int front_end_error_count = 0;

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

// ---------------------------------------------------------------------------
// The keyword table

namespace {

// C99 features are not available in any language mode.
constexpr a_boolean c99_mode = FALSE;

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
constexpr uint8_t kr_reserved_when_off = 0x04;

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
        return !c99_mode;
    case kc_restrict_gnu:
        return restrict_keyword_enabled && gnu;
    case kc_restrict_plain:
        return restrict_keyword_enabled && !gnu;
    case kc_c99_or_gnu:
        return c99_mode || gnu;
    case kc_gnu_c_not_c99:
        return gnu_c_mode && !c99_mode;
    case kc_gnu_cplusplus_otherwise:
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
    return FALSE;
}

// The keyword symbol of the spelling, made when there is none; a later entry
// of a spelling replaces what an earlier one said.
void enter_keyword_entry(const char* name, int token_code, uint8_t flags) {
    identifier_locator locator = null_locator;
    symbol_header* header =
        lookup_identifier_name_entry(name, uint32_t(std::strlen(name)), &locator);
    a_symbol* keyword = nullptr;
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
    k.flags = uint8_t((k.flags & ~(kwf_operator_name | kwf_cplusplus_only)) | flags);
    k.word_1 = token_code == tok_unimplemented ? message_reserved_keyword : 0;
}

uint8_t keyword_entry_flags = 0;

} // namespace

void enter_gnu_keyword_variants(const char* name, int token_code) {
    constexpr size_t limit = 50;
    char text[limit];
    size_t length = std::strlen(name);
    enter_keyword_entry(name, token_code, keyword_entry_flags);
    if (name[0] == '_') {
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

void init_keywords() {
    for (const a_keyword_row& row : keyword_rows) {
        a_boolean holds = keyword_condition_holds(row.condition);
        a_boolean cplusplus_row = row.condition >= kc_cplusplus;
        if (!holds) {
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
