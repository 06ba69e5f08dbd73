// Declarations parsed from a translation unit in each language mode: the
// diagnostics a unit gives in C, strict C, GNU C and C++, and the GNU
// built-in routines.

#include "frontend/unit_fixture.h"
#include "parser/PaMisra.h"
#include "parser/qor/decl_spec.h"
#include "parser/qor/decls.h"
#include "parser/qor/fe_wrapup.h"
#include "parser/qor/trans_unit.h"

#include <cstring>
#include <filesystem>
#include <fstream>

namespace {

class DeclarationsTest : public WholeUnitTest {};

TEST_F(DeclarationsTest, DiagnosticsDependOnTheLanguageMode) {
    struct Case {
        Mode mode;
        const char* text;
        const char* tags;
    } cases[] = {
        // Repeated typedefs: a warning in C only.
        {C, "typedef int T; typedef int T;", "WPz301"},
        {CPlusPlus, "typedef int T; typedef int T;", ""},
        // A second initialization: C keeps one variable, C++ refuses the
        // second definition.
        {C, "int x = 1; int x = 2;", "EPz148"},
        {CPlusPlus, "int x = 1; int x = 2;", "EPz247"},
        // Linkage conflicts are remarks, warnings in strict mode.
        {C, "static int v; int v;", "RPz172"},
        {StrictC, "static int v; int v;", "WPz172"},
        // An empty unit.
        {C, "", ""},
        {StrictC, "", "WPz096"},
        {StrictCPlusPlus, "", ""},
        // A stray semicolon.
        {C, "int y;;", "RPz381"},
        {StrictC, "int y;;", "WPz381"},
        // Storage classes at file scope.
        {C, "auto int a;", "EPz149"},
        {GnuC, "auto int a;", "WPz1159"},
        {C, "register int r;", "EPz149"},
        // Repeated and zero-sized things that GNU C accepts.
        {C, "short short s;", "EPz240"},
        {GnuC, "short short s;", "WPz240"},
        {GnuC, "int int i;", "WPz240"},
        {C, "int z[0];", "EPz094"},
        {GnuC, "int z[0];", ""},
        // A qualifier given twice: an error in C, a warning in C++.
        {C, "const const int c = 1;", "EPz083"},
        {CPlusPlus, "const const int c = 1;", "WPz083"},
        // long float is double, with a warning in strict mode.
        {C, "long float d;", ""},
        {StrictC, "long float d;", "WPz084"},
        // Identifier lists.
        {C, "int f(a, b);", "EPz092"},
        {GnuC, "int f(a, b);", "WPz092"},
        // An empty parameter list is a prototype in C++ only: a later
        // declaration with parameters is incompatible there.
        {C, "int g(); int g(int);", ""},
        {C, "int g(void); int g(long);", "EPz147"},
        // References.
        {CPlusPlus, "void &r;", "EPz250"},
        {CPlusPlus, "int &*p;", "EPz248"},
        {CPlusPlus, "int &a[2];", "EPz251"},
        {CPlusPlus, "int & &rr;", "EPz249"},
        // Routines without a return type; main is exempt in C.
        {C, "f(void);", "WPz077"},
        {C, "static f(void);", "RPz260"},
        {C, "main(void);", ""},
        {CPlusPlus, "main();", "RPz938"},
        {StrictCPlusPlus, "main();", "WPz938"},
        // Linkage specifications.
        {CPlusPlus, "extern \"C\" int e1(int); extern \"C\" { int e2; }", ""},
        {CPlusPlus, "extern \"X\" int e3;", "EPz336"},
        // "inline" on an object.
        {CPlusPlus, "inline int n;", "EPz325"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(Parse(c.mode, c.text), c.tags) << "mode " << int(c.mode);
        TearDown();
        SetUp();
    }
}

TEST_F(DeclarationsTest, GnuBuiltinsArePredeclaredInGnuModesOnly) {
    // A predeclared built-in makes the variable an incompatible
    // redeclaration; a name that is not predeclared stays free.
    EXPECT_EQ(Parse(GnuC, "int __builtin_memcpy;"), "EPz147");
    TearDown();
    SetUp();
    EXPECT_EQ(Parse(GnuC, "int __builtin_expect; int __builtin_printf;"), "EPz147 EPz147");
    TearDown();
    SetUp();
    EXPECT_EQ(Parse(GnuC, "int __builtin_isgreater; int __builtin_llabs;"), "");
    TearDown();
    SetUp();
    EXPECT_EQ(Parse(C, "int __builtin_memcpy;"), "");
    TearDown();
    SetUp();
    // A redeclaration with the built-in's own type is accepted.
    EXPECT_EQ(Parse(GnuC, "typedef unsigned int size_t;\n"
                          "void *__builtin_memcpy(void *, const void *, size_t);"),
              "");
}

TEST_F(DeclarationsTest, MisraRulesOnHiddenAndReusedNames) {
    // Rule 21: a parameter that hides a file-scope variable (reported only
    // when the rule is selected).
    const char* text = "int v; void f(int v);";
    EXPECT_EQ(Parse(C, text), "");
    TearDown();
    SetUp();
    misra_enabled_rules.Add(21);
    EXPECT_EQ(Parse(C, text), "DPm017");
    misra_enabled_rules.Clear();
}

// A routine's address-taken mark: set where its address is used as a value,
// never by a direct call, however the callee is spelled.
TEST_F(DeclarationsTest, OnlyAnAddressUsedAsAValueMarksARoutineAddressTaken) {
    struct Case {
        const char* text;
        bool taken;
    } cases[] = {
        {"int g(void) { return f(1); }", false},
        {"int g(void) { return (*f)(1); }", false},
        {"int g(void) { return (**f)(1); }", false},
        {"int g(void) { return (&f)(1); }", false},
        {"int (*g(void))(int) { return &f; }", true},
        {"int (*g(void))(int) { return f; }", true},
        {"int g(void) { return f != 0; }", true},
        {"int (*p)(int) = f;", true},
        {"int (*t[])(int) = {0, &f};", true},
        {"int g(void) { int (*p)(int) = f; return p(1); }", true},
        {"void h(int (*)(int)); void g(void) { h(f); }", true},
        {"void h(int (*)(int)); void g(void) { h(f); f(2); }", true},
        {"int f2(int); int g(int c) { return (c ? f : f2)(1); }", true},
        {"int g(void) { return sizeof(&f); }", false},
    };
    for (const Case& c : cases) {
        std::string text = std::string("static int f(int x) { return x; } ") + c.text;
        SCOPED_TRACE(text);
        EXPECT_EQ(Parse(C, text), "");
        a_routine* f = nullptr;
        for (a_routine* r = primary_trans_unit->file_scope->routines; r != nullptr; r = r->next) {
            if (r->source_corresp.name != nullptr && std::strcmp(r->source_corresp.name, "f") == 0)
                f = r;
        }
        ASSERT_NE(f, nullptr);
        EXPECT_EQ((f->flags1 & rf1_address_taken) != 0, c.taken);
        Reset();
    }
}

// "inline" after a call or after taking the address is a remark.
TEST_F(DeclarationsTest, InlineAfterAUseIsARemark) {
    ExpectTags({
        {ExtendedC, "int f(int); int g() { return f(1); } inline int f(int x) { return x; }",
         "RPz479"},
        {ExtendedC, "int f(int); int (*p)(int) = f; inline int f(int x) { return x; }", "RPz479"},
        {ExtendedC, "int f(int); int g() { return sizeof f(1); } inline int f(int x) { return x; }",
         ""},
        {ExtendedC, "int f(int); inline int f(int x) { return x; }", ""},
    });
}

TEST_F(DeclarationsTest, ExtensionsAreAlwaysInEffectInCPlusPlus) {
    language_dialect = ld_cplusplus;
    set_default_extensions_mode(FALSE);
    EXPECT_FALSE(language_extensions_enabled());
    EXPECT_TRUE(extensions_in_effect);
    language_dialect = ld_c;
    set_language_extensions_mode(1);
    EXPECT_TRUE(extensions_in_effect);
    set_language_extensions_mode(2);
    EXPECT_FALSE(extensions_in_effect);
    // A mode other than 0, 1 and 2 keeps the value.
    set_language_extensions_mode(1);
    set_language_extensions_mode(7);
    EXPECT_TRUE(language_extensions_enabled());
    set_language_extensions_mode(0);
    EXPECT_FALSE(language_extensions_enabled());
}

} // namespace
