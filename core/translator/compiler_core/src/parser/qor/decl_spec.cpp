#include "parser/qor/decl_spec.h"

#include "parser/qor/fe_init.h"

a_boolean extensions_in_effect = FALSE;

namespace {

a_boolean default_extensions = FALSE;
a_boolean default_strict = FALSE;
a_boolean default_migration = FALSE;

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

} // namespace

void set_language_extensions_mode(int mode) {
    language_extensions = chosen_value(mode, language_extensions, default_extensions);
    // The dialect flags that follow the extensions come with the code that
    // reads them.
    extensions_in_effect = language_extensions || language_dialect == ld_cplusplus;
}

int set_strict_mode(int mode) {
    strict_mode = chosen_value(mode, strict_mode, default_strict);
    return strict_mode;
}

void set_migration_preprocessor_mode(int mode) {
    migration_mode = chosen_value(mode, migration_mode, default_migration);
}

void set_default_extensions_mode(a_boolean value) {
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

// Declaration specifiers keep no tables of their own yet.
void decl_spec_one_time_init() {}
void decl_spec_reset() {}

void language_mode_one_time_init() {
    extensions_in_effect = language_extensions || language_dialect == ld_cplusplus;
}

void predeclare_gnu_builtins_if_enabled() {
    // The built-in functions are declared by the declaration code, which
    // does not exist yet; no option selects a GNU mode before it does.
}
