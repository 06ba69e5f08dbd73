// The language-mode switches (vendor extensions, strict mode, migration
// preprocessor extensions) with the dialect flags that follow them, and the
// predeclared GNU built-in routines.
#include "parser/qor/decl_spec.h"

#include "parser/qor/decls.h"
#include "parser/qor/error.h"
#include "parser/qor/fe_init.h"
#include "parser/qor/il.h"
#include "parser/qor/il_alloc.h"
#include "parser/qor/symbol_tbl.h"
#include "parser/qor/types.h"

#include <cstring>

// Turns three mode switches (extensions, strict, migration) into the flags that other parts of the
// front end read, and declares the GNU built-in routines from a table. Each setter resolves a mode
// number through chosen_value against the current value and a stored default; the extension and
// strict setters then refresh the flags derived from them. The dialect and the GNU modes feed
// these flags too, so they must be settled before language_mode_one_time_init runs. The built-ins
// are entered separately, by pairing each signature with its name through a shared kind number.
a_boolean extensions_in_effect = FALSE;
a_boolean pp_extensions_enabled = FALSE;
a_boolean number_scanning_extensions = FALSE;
a_boolean initializer_extensions_a = FALSE;
// Follows the GNU modes alone, unlike initializer_extensions_a, which vendor extensions also turn
// on.
a_boolean initializer_designators_enabled = FALSE;
a_boolean expression_extensions = FALSE;
a_boolean macro_extension_flag = FALSE;
a_boolean literal_extensions = FALSE;
a_boolean anonymous_members_enabled = FALSE;
// The three entries change together: set_extension_dependent_flags gives them all 2 or all 6.
int keyword_entry_modes[3] = {6, 6, 6};
// Stays TRUE in C++ whatever the strict mode; in C it is the opposite of strict_mode.
a_boolean scanner_relaxed_mode = TRUE;
// Chosen in language_mode_one_time_init; the mode setters below leave it as it is.
an_integer_kind enumerator_limit_int_kind = ik_int;

namespace {

// The three defaults are what mode 2 selects. Changing one through its set_default function also
// applies it at once.
a_boolean default_extensions = FALSE;
a_boolean default_strict = FALSE;
a_boolean default_migration = FALSE;

// Modes 0 and 1 force the value, 2 takes the default, and any other number keeps the current one.
// With current TRUE and default FALSE, mode 2 gives FALSE but mode 3 gives TRUE.
a_boolean chosen_value(int mode, a_boolean current, a_boolean default_value) {
    switch (mode) {
    case 0:
        return FALSE;
    case 1:
        return TRUE;
    case 2:
        return default_value;
    default:
        return current;
    }
}

// Recomputes every extension flag from language_extensions, the dialect and the GNU modes, so it
// has to run again whenever one of these inputs changes. It keeps no state of its own, and
// repeated calls give the same flags.
void set_extension_dependent_flags() {
    const a_boolean on = language_extensions != 0;
    const a_boolean cplusplus = language_dialect == ld_cplusplus;
    const a_boolean gnu = gnu_c_mode || gnu_cplusplus_mode;
    pp_extensions_enabled = on || gnu;
    number_scanning_extensions = on;
    initializer_extensions_a = on || gnu;
    initializer_designators_enabled = gnu;
    // With vendor extensions on, this depends on the dialect alone: TRUE in C, FALSE in C++. Only
    // with them off does GNU C decide.
    expression_extensions = on ? !cplusplus : gnu_c_mode;
    macro_extension_flag = gnu;
    literal_extensions = FALSE;
    // C++ counts as having extensions in effect even when language_extensions is off, which also
    // widens the enumerator limit chosen at initialization.
    extensions_in_effect = on || cplusplus;
    anonymous_members_enabled = on || gnu;
    // Reads anonymous_members_enabled, so it must follow that assignment. Plain C without vendor
    // or GNU extensions gets 6; C++, or C with either kind of extension, gets 2.
    int keyword_mode = cplusplus || anonymous_members_enabled ? 2 : 6;
    for (int& word : keyword_entry_modes)
        word = keyword_mode;
}

} // namespace

void set_language_extensions_mode(int mode) {
    // The new value must be stored before the dependent flags are recomputed, since they read
    // language_extensions.
    language_extensions = chosen_value(mode, language_extensions, default_extensions);
    set_extension_dependent_flags();
}

int set_strict_mode(int mode) {
    strict_mode = chosen_value(mode, strict_mode, default_strict);
    // The strict mode reaches the scanner flag only in C: switching it on there clears the flag,
    // while in C++ the flag stays set. Keep this expression the same as the one in
    // language_mode_one_time_init.
    scanner_relaxed_mode = language_dialect == ld_cplusplus || !strict_mode;
    return strict_mode;
}

void set_migration_preprocessor_mode(int mode) {
    // No other flag here depends on the migration mode, so nothing is recomputed.
    migration_mode = chosen_value(mode, migration_mode, default_migration);
}

void set_default_extensions_mode(a_boolean value) {
    // Stored first because mode 2 in the next call reads it. The call replaces the mode in effect,
    // even one that was set explicitly before.
    default_extensions = value;
    set_language_extensions_mode(2);
}

void set_default_strict_mode(a_boolean value) {
    default_strict = value;
    set_strict_mode(2);
}

void set_default_migration_preprocessor_mode(a_boolean value) {
    default_migration = value;
    set_migration_preprocessor_mode(2);
}

a_boolean language_extensions_enabled() {
    return language_extensions;
}

// Brings the derived flags in line with modes that were set directly rather than through the
// setters.
void language_mode_one_time_init() {
    set_extension_dependent_flags();
    scanner_relaxed_mode = language_dialect == ld_cplusplus || !strict_mode;
    // Reads extensions_in_effect, so it depends on the first call of this function. C++ and
    // vendor-extended C get the unsigned long long limit, other C the int limit.
    enumerator_limit_int_kind = extensions_in_effect ? ik_unsigned_long_long : ik_int;
}

// ---------------------------------------------------------------------------
// GNU built-in routines

const char* const builtin_function_kind_names[gnu_builtin_last + 1] = {
    "",
    "__builtin_alloca",
    "__builtin_abs",
    "__builtin_labs",
    "__builtin_fabs",
    "__builtin_fabsf",
    "__builtin_fabsl",
    "__builtin_ffs",
    "__builtin_index",
    "__builtin_rindex",
    "__builtin_memcpy",
    "__builtin_memcmp",
    "__builtin_memset",
    "__builtin_strcat",
    "__builtin_strncat",
    "__builtin_strcpy",
    "__builtin_strncpy",
    "__builtin_strcmp",
    "__builtin_strncmp",
    "__builtin_strlen",
    "__builtin_strstr",
    "__builtin_strpbrk",
    "__builtin_strspn",
    "__builtin_strcspn",
    "__builtin_strchr",
    "__builtin_strrchr",
    "__builtin_sqrt",
    "__builtin_sin",
    "__builtin_cos",
    "__builtin_sqrtf",
    "__builtin_sinf",
    "__builtin_cosf",
    "__builtin_sqrtl",
    "__builtin_sinl",
    "__builtin_cosl",
    "__builtin_saveregs",
    "__builtin_next_arg",
    "__builtin_args_info",
    "__builtin_frame_address",
    "__builtin_return_address",
    "__builtin_aggregate_incoming_address",
    "__builtin_apply_args",
    "__builtin_apply",
    "__builtin_return",
    "__builtin_setjmp",
    "__builtin_longjmp",
    "__builtin_trap",
    "__builtin_putchar",
    "__builtin_putchar_unlocked",
    "__builtin_puts",
    "__builtin_puts_unlocked",
    "__builtin_printf",
    "__builtin_printf_unlocked",
    "__builtin_fputc",
    "__builtin_fputc_unlocked",
    "__builtin_fputs",
    "__builtin_fputs_unlocked",
    "__builtin_fwrite",
    "__builtin_fwrite_unlocked",
    "__builtin_fprintf",
    "__builtin_fprintf_unlocked",
    "__builtin_sprintf",
    "__builtin_snprintf",
    "__builtin_vprintf",
    "__builtin_vsprintf",
    "__builtin_vsnprintf",
    "__builtin_scanf",
    "__builtin_sscanf",
    "__builtin_vscanf",
    "__builtin_vsscanf",
    "__builtin_unwind_init",
    "__builtin_dwarf_cfa",
    "__builtin_dwarf_fp_regnum",
    "__builtin_init_dwarf_reg_size_table",
    "__builtin_frob_return_addr",
    "__builtin_extract_return_addr",
    "__builtin_eh_return_data_regno",
    "__builtin_classify_type",
    "__builtin_constant_p",
    "__builtin_expect",
    "__builtin_bzero",
    "__builtin_bcmp",
    "__builtin_llabs",
    "__builtin_imaxabs",
    "__builtin_conj",
    "__builtin_conjf",
    "__builtin_conjl",
    "__builtin_creal",
    "__builtin_crealf",
    "__builtin_creall",
    "__builtin_cimag",
    "__builtin_cimagf",
    "__builtin_cimagl",
    "__builtin_isgreater",
    "__builtin_isgreaterequal",
    "__builtin_isless",
    "__builtin_islessequal",
    "__builtin_islessgreater",
    "__builtin_isunordered",
    "__builtin_exp",
    "__builtin_expf",
    "__builtin_expl",
    "__builtin_log",
    "__builtin_logf",
    "__builtin_logl",
    "__builtin_huge_val",
    "__builtin_huge_valf",
    "__builtin_huge_vall",
    "__builtin_inf",
    "__builtin_inff",
    "__builtin_infl",
    "__builtin_nan",
    "__builtin_nanf",
    "__builtin_nanl",
    "__builtin_nans",
    "__builtin_nansf",
    "__builtin_nansl",
    "__builtin_prefetch",
    "__builtin_abort",
    "__builtin_exit",
    "__builtin__exit",
    "__builtin__Exit",
    "last",
};

namespace {

// The built-in types of the signature table.
enum a_builtin_type_code : uint8_t {
    // Must stay zero: a signature with fewer than four parameters leaves the rest zero-filled, and
    // that ends its list. {bt_size_t} is thus one parameter followed by three end marks.
    bt_end = 0,
    bt_void,
    bt_void_ptr,
    bt_const_void_ptr,
    bt_char_ptr,
    bt_const_char_ptr,
    bt_int,
    bt_unsigned,
    bt_long,
    bt_size_t,
    bt_float,
    bt_double,
    bt_long_double,
    // Sizes the array that maps type codes to types, so a new code belongs above this line and
    // needs its entry filled in enter_gnu_builtin_predeclarations.
    number_of_builtin_type_codes
};

// One built-in: kind is both its index in builtin_function_kind_names and the number stored on the
// declared routine. Inserting a name in the middle of that table therefore shifts the kinds of all
// signatures after it.
struct a_builtin_signature {
    uint8_t kind;
    a_builtin_type_code return_type;
    a_builtin_type_code params[4];
    a_boolean variadic;
};

// Kinds 82 to 98 are not predeclared.
const a_builtin_signature builtin_signatures[] = {
    {1, bt_void_ptr, {bt_size_t}, FALSE},
    {2, bt_int, {bt_int}, FALSE},
    {3, bt_long, {bt_long}, FALSE},
    {4, bt_double, {bt_double}, FALSE},
    {5, bt_float, {bt_float}, FALSE},
    {6, bt_long_double, {bt_long_double}, FALSE},
    {7, bt_int, {bt_int}, FALSE},
    {8, bt_char_ptr, {bt_const_char_ptr, bt_int}, FALSE},
    {9, bt_char_ptr, {bt_const_char_ptr, bt_int}, FALSE},
    {10, bt_void_ptr, {bt_void_ptr, bt_const_void_ptr, bt_size_t}, FALSE},
    {11, bt_int, {bt_const_void_ptr, bt_const_void_ptr, bt_size_t}, FALSE},
    {12, bt_void_ptr, {bt_void_ptr, bt_int, bt_size_t}, FALSE},
    {13, bt_char_ptr, {bt_char_ptr, bt_const_char_ptr}, FALSE},
    {14, bt_char_ptr, {bt_char_ptr, bt_const_char_ptr, bt_size_t}, FALSE},
    {15, bt_char_ptr, {bt_char_ptr, bt_const_char_ptr}, FALSE},
    {16, bt_char_ptr, {bt_char_ptr, bt_const_char_ptr, bt_size_t}, FALSE},
    {17, bt_int, {bt_const_char_ptr, bt_const_char_ptr}, FALSE},
    {18, bt_int, {bt_const_char_ptr, bt_const_char_ptr, bt_size_t}, FALSE},
    {19, bt_size_t, {bt_const_char_ptr}, FALSE},
    {20, bt_char_ptr, {bt_const_char_ptr, bt_const_char_ptr}, FALSE},
    {21, bt_char_ptr, {bt_const_char_ptr, bt_const_char_ptr}, FALSE},
    {22, bt_size_t, {bt_const_char_ptr, bt_const_char_ptr}, FALSE},
    {23, bt_size_t, {bt_const_char_ptr, bt_const_char_ptr}, FALSE},
    {24, bt_char_ptr, {bt_const_char_ptr, bt_int}, FALSE},
    {25, bt_char_ptr, {bt_const_char_ptr, bt_int}, FALSE},
    {26, bt_double, {bt_double}, FALSE},
    {27, bt_double, {bt_double}, FALSE},
    {28, bt_double, {bt_double}, FALSE},
    {29, bt_float, {bt_float}, FALSE},
    {30, bt_float, {bt_float}, FALSE},
    {31, bt_float, {bt_float}, FALSE},
    {32, bt_long_double, {bt_long_double}, FALSE},
    {33, bt_long_double, {bt_long_double}, FALSE},
    {34, bt_long_double, {bt_long_double}, FALSE},
    {35, bt_void_ptr, {}, FALSE},
    {36, bt_void_ptr, {}, TRUE},
    {37, bt_int, {bt_int}, FALSE},
    {38, bt_void_ptr, {bt_unsigned}, FALSE},
    {39, bt_void_ptr, {bt_unsigned}, FALSE},
    {40, bt_void_ptr, {}, TRUE},
    {41, bt_void_ptr, {}, FALSE},
    {42, bt_void_ptr, {bt_void_ptr, bt_void_ptr, bt_unsigned}, FALSE},
    {43, bt_void, {bt_void_ptr}, FALSE},
    {44, bt_int, {bt_void_ptr}, FALSE},
    {45, bt_void, {bt_void_ptr, bt_int}, FALSE},
    {46, bt_void, {}, FALSE},
    {47, bt_int, {bt_int}, FALSE},
    {48, bt_int, {bt_int}, FALSE},
    {49, bt_int, {bt_const_char_ptr}, FALSE},
    {50, bt_int, {bt_const_char_ptr}, FALSE},
    {51, bt_int, {bt_const_char_ptr}, TRUE},
    {52, bt_int, {bt_const_char_ptr}, TRUE},
    {53, bt_int, {bt_int, bt_void_ptr}, FALSE},
    {54, bt_int, {bt_int, bt_void_ptr}, FALSE},
    {55, bt_int, {bt_const_char_ptr, bt_void_ptr}, FALSE},
    {56, bt_int, {bt_const_char_ptr, bt_void_ptr}, FALSE},
    {57, bt_size_t, {bt_const_void_ptr, bt_size_t, bt_size_t, bt_void_ptr}, FALSE},
    {58, bt_size_t, {bt_const_void_ptr, bt_size_t, bt_size_t, bt_void_ptr}, FALSE},
    {59, bt_int, {bt_void_ptr, bt_const_char_ptr}, TRUE},
    {60, bt_int, {bt_void_ptr, bt_const_char_ptr}, TRUE},
    {61, bt_int, {bt_char_ptr, bt_const_char_ptr}, TRUE},
    {62, bt_int, {bt_char_ptr, bt_unsigned, bt_const_char_ptr}, TRUE},
    {63, bt_int, {bt_const_char_ptr, bt_char_ptr}, FALSE},
    {64, bt_int, {bt_char_ptr, bt_const_char_ptr, bt_char_ptr}, FALSE},
    {65, bt_int, {bt_char_ptr, bt_unsigned, bt_const_char_ptr, bt_char_ptr}, FALSE},
    {66, bt_int, {bt_const_char_ptr}, TRUE},
    {67, bt_int, {bt_const_char_ptr, bt_const_char_ptr}, TRUE},
    {68, bt_int, {bt_const_char_ptr, bt_char_ptr}, FALSE},
    {69, bt_int, {bt_const_char_ptr, bt_const_char_ptr, bt_char_ptr}, FALSE},
    {70, bt_void, {}, FALSE},
    {71, bt_void, {}, FALSE},
    {72, bt_void, {}, FALSE},
    {73, bt_void, {bt_void_ptr}, FALSE},
    {74, bt_void_ptr, {bt_void_ptr}, FALSE},
    {75, bt_void_ptr, {bt_void_ptr}, FALSE},
    {76, bt_int, {bt_int}, FALSE},
    {77, bt_int, {}, TRUE},
    {78, bt_int, {}, TRUE},
    {79, bt_long, {bt_long, bt_long}, FALSE},
    {80, bt_void, {bt_void_ptr, bt_size_t}, FALSE},
    {81, bt_int, {bt_const_void_ptr, bt_const_void_ptr, bt_size_t}, FALSE},
    {99, bt_double, {bt_double}, FALSE},
    {100, bt_float, {bt_float}, FALSE},
    {101, bt_long_double, {bt_long_double}, FALSE},
    {102, bt_double, {bt_double}, FALSE},
    {103, bt_float, {bt_float}, FALSE},
    {104, bt_long_double, {bt_long_double}, FALSE},
    {105, bt_double, {}, FALSE},
    {106, bt_float, {}, FALSE},
    {107, bt_long_double, {}, FALSE},
    {108, bt_double, {}, FALSE},
    {109, bt_float, {}, FALSE},
    {110, bt_long_double, {}, FALSE},
    {111, bt_double, {bt_const_char_ptr}, FALSE},
    {112, bt_float, {bt_const_char_ptr}, FALSE},
    {113, bt_long_double, {bt_const_char_ptr}, FALSE},
    {114, bt_double, {bt_const_char_ptr}, FALSE},
    {115, bt_float, {bt_const_char_ptr}, FALSE},
    {116, bt_long_double, {bt_const_char_ptr}, FALSE},
    {117, bt_void, {bt_const_void_ptr}, TRUE},
    {118, bt_void, {}, FALSE},
    {119, bt_void, {bt_int}, FALSE},
    {120, bt_void, {bt_int}, FALSE},
    {121, bt_void, {bt_int}, FALSE},
};

} // namespace

// Outside the GNU modes no built-in is entered, so these names stay ordinary undeclared
// identifiers.
void predeclare_gnu_builtins_if_enabled() {
    if (gnu_c_mode || gnu_cplusplus_mode)
        enter_gnu_builtin_predeclarations();
}

void enter_gnu_builtin_predeclarations() {
    // The name table is sized by gnu_builtin_last, so a table with too few names ends in null, and
    // one with a name out of step does not end in "last". The null test has to come before strcmp.
    if (builtin_function_kind_names[gnu_builtin_last] == nullptr ||
        std::strcmp(builtin_function_kind_names[gnu_builtin_last], "last") != 0)
        internal_error("enter_gnu_predecl...: init of builtin_function_kind_names is bad");
    // Indexed by type code. The slot of bt_end stays null and is not read, because the parameter
    // loop stops at that code.
    a_type* types[number_of_builtin_type_codes] = {};
    types[bt_void] = get_void_type();
    types[bt_void_ptr] = make_pointer_type(get_void_type());
    types[bt_const_void_ptr] =
        make_pointer_type(make_qualified_type(get_void_type(), tq_const));
    types[bt_char_ptr] = make_pointer_type(get_integer_type(ik_char));
    types[bt_const_char_ptr] =
        make_pointer_type(make_qualified_type(get_integer_type(ik_char), tq_const));
    types[bt_int] = get_integer_type(ik_int);
    types[bt_unsigned] = get_integer_type(ik_unsigned_int);
    types[bt_long] = get_integer_type(ik_long);
    // The integer kind behind size_t belongs to the target, so it is taken from the target
    // description instead of being fixed here.
    types[bt_size_t] = get_integer_type(an_integer_kind(targ_size_t_int_kind));
    types[bt_float] = get_float_type(fk_float);
    types[bt_double] = get_float_type(fk_double);
    types[bt_long_double] = get_float_type(fk_long_double);
    for (const a_builtin_signature& signature : builtin_signatures) {
        // One slot more than a signature can use, so even a full list ends in null.
        // __builtin_fwrite fills params[0] to params[3] and leaves params[4] null.
        a_type* params[5] = {};
        for (int i = 0; i < 4 && signature.params[i] != bt_end; ++i)
            params[i] = types[signature.params[i]];
        a_symbol* symbol =
            declare_gnu_builtin(builtin_function_kind_names[signature.kind],
                                types[signature.return_type], params, signature.variadic);
        // The declaration may yield no symbol, or one that is not a routine with an entry; such a
        // built-in is passed over without being marked.
        if (symbol != nullptr && symbol->kind == sk_routine && symbol->variant.routine.ptr) {
            // The stored kind and the flag mark the routine as a built-in and tell which one it
            // is; both are set only after the declaration succeeded.
            routine_builtin_kind(symbol->variant.routine.ptr) = signature.kind;
            symbol->variant.routine.ptr->flags1 |= rf1_builtin;
        }
    }
}

a_symbol* declare_gnu_builtin(const char* name, a_type* return_type, a_type* const* param_types,
                              a_boolean variadic) {
    uint64_t count = 0;
    // The first null pointer ends the list, and four is the most that is counted. A null list
    // means no parameters; for __builtin_memcpy the count is 3.
    while (count < 4 && param_types != nullptr && param_types[count] != nullptr)
        ++count;
    return declare_builtin_routine(name, return_type, count, param_types, variadic, TRUE);
}
