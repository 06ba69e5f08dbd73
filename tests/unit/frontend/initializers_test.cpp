// Initializers parsed from a whole unit: the constant trees that lists with
// brace elision, designators and strings build (seen through a compact
// rendering), the bounds they give arrays of unknown bound, and the
// diagnostics of each language mode.

#include "frontend/unit_fixture.h"
#include "parser/PaMisra.h"
#include "parser/qor/decl_inits.h"
#include "parser/qor/decl_spec.h"
#include "parser/qor/fe_wrapup.h"
#include "parser/qor/trans_unit.h"
#include "parser/qor/types.h"

#include <cinttypes>
#include <filesystem>
#include <fstream>

namespace {

// The constant tree as text: integers in decimal, "{...}" for aggregates,
// "[i]" and ".f" for designators, "n*x" for repeats, strings with their
// byte length, "dyn" for a dynamic initialization.
std::string Render(const a_constant* c) {
    if (c == nullptr)
        return "null";
    switch (c->kind) {
    case ck_error:
        return "error";
    case ck_integer: {
        a_type* type = c->type;
        if (type != nullptr && is_signed_integer_type(type))
            return std::to_string(int64_t(c->variant.integer_value));
        return std::to_string(c->variant.integer_value);
    }
    case ck_string: {
        std::string text(c->variant.string.value, size_t(c->variant.string.length));
        std::string shown;
        for (char ch : text)
            shown += ch == '\0' ? std::string("\\0") : std::string(1, ch);
        return "\"" + shown + "\"";
    }
    case ck_aggregate: {
        std::string text = "{";
        for (const a_constant* e = c->variant.aggregate.first; e != nullptr; e = e->next)
            text += (text.size() > 1 ? "," : "") + Render(e);
        return text + "}";
    }
    case ck_designator:
        if (c->variant.designator.field != nullptr)
            return std::string(".") + c->variant.designator.field->source_corresp.name;
        return "[" + std::to_string(c->variant.designator.index) + "]";
    case ck_init_repeat:
        return std::to_string(c->variant.init_repeat.count) + "*" +
               Render(c->variant.init_repeat.constant);
    case ck_dynamic_init:
        return "dyn";
    case ck_address:
        return "&";
    default:
        return "kind" + std::to_string(int(c->kind));
    }
}

class InitializersTest : public WholeUnitTest {
public:
    // C with the language extensions.
    static constexpr Mode Ext = ExtendedC;

    InitializersTest() { remarks_ = false; }

protected:
    // The file-scope variable of the name, or null.
    static a_variable* Variable(const char* name) {
        if (primary_trans_unit == nullptr || primary_trans_unit->file_scope == nullptr)
            return nullptr;
        for (a_variable* v = primary_trans_unit->file_scope->variables; v != nullptr; v = v->next) {
            if (v->source_corresp.name != nullptr && std::strcmp(v->source_corresp.name, name) == 0)
                return v;
        }
        return nullptr;
    }

    // The variable's initializer rendered, "none" without one.
    static std::string Initializer(const char* name) {
        a_variable* v = Variable(name);
        if (v == nullptr)
            return "no variable";
        if (v->init_kind == 1)
            return Render(v->initializer.constant);
        if (v->init_kind == 2)
            return "dynamic";
        return "none";
    }

    // The number of elements of the variable's array type.
    static uint64_t Elements(const char* name) {
        a_variable* v = Variable(name);
        if (v == nullptr)
            return ~uint64_t(0);
        a_type* type = skip_typerefs(v->type);
        return type->kind == tk_array ? type->variant.array.number_of_elements : ~uint64_t(0);
    }

    // The scope of the routine's body, or null.
    static a_scope* BodyScope(const char* name) {
        for (a_routine* r = primary_trans_unit->file_scope->routines; r != nullptr; r = r->next) {
            if (r->source_corresp.name != nullptr && std::strcmp(r->source_corresp.name, name) == 0)
                return (r->flags2 & rf2_has_own_region) ? region_scopes[r->memory_region] : nullptr;
        }
        return nullptr;
    }

    // The initializations a routine's body runs where its declarations
    // stand, and its block-scope statics initialized on first entry:
    // "name=value" each, "dyn" for an expression.
    static std::string Inits(const char* routine) {
        a_scope* scope = BodyScope(routine);
        if (scope == nullptr || scope->assoc_statement == nullptr)
            return "no body";
        std::string text;
        for (a_statement* s = scope->assoc_statement->variant.block.statements; s != nullptr;
             s = s->next) {
            if (s->kind != stmk_init)
                continue;
            a_dynamic_init* init = s->variant.init;
            text += std::string(text.empty() ? "" : " ") + init->variable->source_corresp.name + "=" +
                    (init->kind == dik_constant ? Render(init->operand.constant) : "dyn");
        }
        for (a_local_static_init* r = scope->local_static_inits; r != nullptr; r = r->next)
            text += std::string(" static ") + r->variable->source_corresp.name + "=" +
                    (r->kind == 1 ? Render(r->constant) : "dyn");
        return text;
    }

};


struct ListCase {
    InitializersTest::Mode mode;
    const char* text; // declares "v"
    const char* tags;
    const char* value;
    uint64_t elements; // of v's array type (0: v is not an array)
};

TEST_F(InitializersTest, ListsBuildTheirConstantTrees) {
    const ListCase cases[] = {
        // Arrays of unknown bound take their bound from the list.
        {C, "int v[] = {1, 2, 3};", "", "{1,2,3}", 3},
        {C, "int v[] = {1, 2, 3,};", "", "{1,2,3}", 3},
        {C, "int v[2] = {1, 2, 3};", "EPz146", "{1,2,error}", 2},
        {GnuC, "int v[2] = {1, 2, 3, 4};", "WPz1162", "{1,2}", 2},
        {C, "int v[3] = {1};", "", "{1}", 3},
        // Brace elision: the inner arrays take their elements from the
        // enclosing list.
        {C, "int v[2][3] = {1, 2, 3, 4, 5, 6};", "", "{{1,2,3},{4,5,6}}", 2},
        {C, "int v[][2] = {{1, 2}, {3}, 4, 5, 6};", "", "{{1,2},{3},{4,5},{6}}", 4},
        {C, "int v[2][2][2] = {1, 2, 3, {4}, 5};", "WPz991", "{{{1,2},{3,4}},{{5}}}", 2},
        // A scalar in braces; braces around an element's scalar.
        {C, "int v = {7};", "", "7", 0},
        {C, "int v = {7,};", "", "7", 0},
        {C, "int v[2] = {{1}, 2};", "WPz991", "{1,2}", 2},
        // Strings for character arrays, with and without braces.
        {C, "char v[] = \"abc\";", "", "\"abc\\0\"", 4},
        {C, "char v[] = {\"ab\"};", "", "\"ab\\0\"", 3},
        {C, "char v[5] = \"ab\";", "", "\"ab\\0\"", 5},
        {C, "char v[3] = \"abc\";", "", "\"abc\"", 3},
        {C, "char v[2] = \"abc\";", "EPz144", "error", 2},
        {CPlusPlus, "char v[3] = \"abc\";", "EPz144", "error", 3},
        {C, "char v[2][3] = {\"ab\", \"c\"};", "", "{\"ab\\0\",\"c\\0\"}", 2},
        {C, "char v[] = {'a', 'b'};", "", "{97,98}", 2},
        // Designators: plain ones with the extensions and in GNU C, ranges
        // and the "[i] value" form in GNU C only.
        {Ext, "int v[] = {[5] = 1, 2};", "", "{[5],1,2}", 7},
        {Ext, "int v[2][2] = {[1][0] = 1, [0] = {2}};", "", "{[1],{[0],1},[0],{2}}", 2},
        {GnuC, "int v[10] = {[2] = 5, [7 ... 9] = 1};", "", "{[2],5,[7],3*1}", 10},
        {GnuC, "int v[] = {[2 ... 3] = 4};", "", "{[2],2*4}", 4},
        {GnuC, "int v[3] = {[1] 5};", "", "{[1],5}", 3},
        // An empty list: refused in C, accepted in GNU C.
        {GnuC, "int v[] = {};", "", "{}", 0},
        {CPlusPlus, "int v[2] = {};", "", "{}", 2},
    };
    for (const ListCase& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(Parse(c.mode, c.text), c.tags);
        EXPECT_EQ(Initializer("v"), c.value);
        if (c.elements != 0) {
            EXPECT_EQ(Elements("v"), c.elements);
        }
        Reset();
    }
}

TEST_F(InitializersTest, StructuresTakeTheirMembersInOrder) {
    const ListCase cases[] = {
        // Brace elision through member arrays and member structures.
        {C, "struct S { int a[2]; int b; } v = {1, 2, 3};", "", "{{1,2},3}", 0},
        {C, "struct P { int x, y; } v[] = {1, 2, 3, 4, 5};", "", "{{1,2},{3,4},{5}}", 3},
        {C, "struct P { int x, y; } v[2] = {{1}, 2, 3};", "", "{{1},{2,3}}", 2},
        {C, "struct I { int i; }; struct O { struct I in[2]; int k; } v = {1, 2, 3};", "",
         "{{{1},{2}},3}", 0},
        // A string for a member array, braced and elided; a union takes one
        // value for its first member.
        {C, "struct N { char n[4]; int k; } v[] = {\"ab\", 1, \"c\", 2};", "",
         "{{\"ab\\0\",1},{\"c\\0\",2}}", 2},
        {C, "struct N { char n[4]; int k; } v[] = {{{\"ab\"}, 1}, {\"c\"}};", "",
         "{{\"ab\\0\",1},{\"c\\0\"}}", 2},
        {C, "union U { int i; char c[2]; } v = {5};", "", "{5}", 0},
        {C, "union U { int i; char c[2]; } v = {5, 6};", "EPz146", "{5,error}", 0},
        // Unnamed bit-fields take no value.
        {C, "struct B { int a : 3; int : 5; int b : 4; } v = {1, 2};", "", "{1,2}", 0},
        {C, "struct P { int x, y; } v = {1, 2, 3};", "EPz146", "{1,2,error}", 0},
        // Designators name members, reach into nested members and place the
        // following values from there on.
        {Ext, "struct P { int x, y, z; } v = {.y = 1, 2};", "", "{.y,1,2}", 0},
        {Ext, "struct P { int x, y; }; struct Q { struct P p[2]; int z; } v = {.p[1].y = 4, .z = 5};",
         "", "{.p,{[1],{.y,4}},.z,5}", 0},
        {Ext, "struct P { int x, y; } v[] = {[2].y = 1, {5, 6}};", "", "{[2],{.y,1},{5,6}}", 4},
        {Ext, "union U { int i; char c[2]; } v = {.c = \"a\"};", "", "{.c,\"a\\0\"}", 0},
        {GnuC, "struct P { int x, y; } v = {y: 1, x: 2};", "", "{.y,1,.x,2}", 0},
        // GNU C: a member structure from one constant of its type.
        {GnuC, "struct P { int x, y; }; struct Q { struct P a; int z; } v = {(struct P){1, 2}, 3};",
         "", "{{1,2},3}", 0},
        {GnuC, "struct P { int x, y; } v[] = {[0 ... 2] = {1, 2}};", "", "{[0],3*{1,2}}", 3},
    };
    for (const ListCase& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(Parse(c.mode, c.text), c.tags);
        EXPECT_EQ(Initializer("v"), c.value);
        if (c.elements != 0) {
            EXPECT_EQ(Elements("v"), c.elements);
        }
        Reset();
    }
}

TEST_F(InitializersTest, FaultyStructureDesignators) {
    ExpectTags({
        {Ext, "struct P { int x, y; } v = {.w = 1};", "EPz136"},
        {Ext, "struct P { int x, y; } v = {[0] = 1};", "EPz1045"},
        {Ext, "struct P { int x, y; } v = {.x 1};", "EPz702"},
        {Ext, "int v[2][2] = {[0] = {1, 2} [1] = {3}};", "EPz253"},
        {GnuC, "struct P { int x, y; } v = {.x: 1};", "EPz955"},
        {Ext, "struct F { int n; int d[]; } v = {.d = {1}};", "EPz1049"},
        {C, "struct F { int n; int d[]; } v = {1, {2}};", "EPz146"},
        // GNU C keeps excess values with a warning, but not those that would
        // fill a flexible array member: the object has no room for them.
        {GnuC, "struct F { int n; int d[]; } v = {1, {2}};", "EPz1049"},
        {GnuC, "struct F { char c; char d[]; } v = {'a', \"bc\", 3};", "EPz1049"},
        {GnuC, "struct P { int x, y; } v = {1, 2, 3};", "WPz1162"},
        {GnuC, "union U { int x; int y; } v = {1, 2};", "WPz1162"},
    });
}

TEST_F(InitializersTest, ConstAndReferenceMembersNeedValues) {
    ExpectTags({
        {CPlusPlus, "struct C { int a; const int k; }; C v = {1};", "WPz368 EPz369"},
        {CPlusPlus, "struct R { int a; int &r; }; R v = {1};", "WPz368 EPz369"},
        {CPlusPlus, "struct C { int a; const int k; }; C v = {1, 2};", "WPz368"},
        {CPlusPlus, "struct C { int a; const int k; }; C v[2] = {{1, 2}};", "WPz368 EPz369"},
        // An aggregate class takes braces; an empty one needs no value.
        {CPlusPlus, "struct { int x; } v = {1};", ""},
        {CPlusPlus, "struct E {}; const E v;", ""},
        {C, "struct C { int a; const int k; } v;", "WPz370"},
        {C, "struct C { int a; const int k; } v = {1};", ""},
    });
}

TEST_F(InitializersTest, FaultyListsAreReported) {
    ExpectTags({
        // Designators are not part of plain C.
        {C, "int v[3] = {[1] = 2};", "EPz029"},
        {Ext, "int v[3] = {[3] = 1};", "EPz175"},
        {Ext, "int v[3] = {[-1] = 1};", "EPz175"},
        {Ext, "int v[3] = {[1] 5};", "EPz702"},
        {Ext, "int v[3] = {.x = 1};", "EPz1045"},
        {Ext, "int v[4] = {[1 ... 2] = 1};", "EPz017"},
        {GnuC, "int v[4] = {[3 ... 1] = 1};", "EPz956"},
        {C, "int v[] = {};", "EPz029 EPz070"},
        // An aggregate without braces.
        {C, "int v[2] = 1;", "WPz520"},
        {CPlusPlus, "int v[2] = 1;", "EPz520"},
        {C, "int v[2] = {1, 2;", "EPz067"},
        // A wide string cannot initialize a narrow character array.
        {C, "char v[4] = L\"ab\";", "EPz144"},
    });
}

TEST_F(InitializersTest, BracesFollowMisraRule31) {
    struct Case {
        const char* text;
        const char* tags;
    } cases[] = {
        {"int v[2][2] = {1, 2, 3, 4};", "DPm022 DPm022"},
        {"int v[2][2] = {0};", ""},
        {"int v[2][2] = {{1, 2}, {3, 4}};", ""},
        {"int v[3] = {1};", "DPm023"},
        {"int v[3] = {0};", ""},
        {"int v[1] = {{1}};", "DPm024"},
        {"int v[2] = 1;", "DPm022 DPm023"},
        {"struct P { int x, y; } v[2] = {1, 2, 3, 4};", "DPm022 DPm022"},
        {"struct P { int x, y; } v[2] = {0};", ""},
        {"struct P { int x, y; } v = {{1}, 2};", "DPm024"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        misra_enabled_rules.Add(31);
        EXPECT_EQ(Parse(C, c.text), c.tags);
        Reset();
    }
}

TEST_F(InitializersTest, StaticObjectsNeedConstants) {
    EXPECT_EQ(Parse(C, "int y; static int z = y; int w = y + 1;"), "EPz028 EPz028");
    Reset();
    EXPECT_EQ(Parse(C, "int y; int *p = &y; int a[2] = {1, 2}; int *q = a + 1;"), "");
    EXPECT_EQ(Initializer("p"), "&");
    Reset();
    EXPECT_EQ(Parse(C, "int y; int a[2] = {y, 1};"), "EPz028");
}

TEST_F(InitializersTest, CPlusPlusInitializesFileScopeObjectsDynamically) {
    EXPECT_EQ(Parse(CPlusPlus, "int y; int z = y; int w = 3;"), "");
    EXPECT_EQ(Initializer("z"), "dynamic");
    EXPECT_EQ(Initializer("w"), "3");
    a_variable* z = Variable("z");
    ASSERT_NE(z, nullptr);
    EXPECT_EQ(z->initializer.dynamic_init->kind, dik_expression);
    EXPECT_EQ(z->initializer.dynamic_init->variable, z);
    Reset();
    // A const object initialized at run time, where the target refuses it.
    targ_const_dynamic_init_allowed = FALSE;
    EXPECT_EQ(Parse(CPlusPlus, "int y; const int k = y;"), "EPa088");
    targ_const_dynamic_init_allowed = TRUE;
}

TEST_F(InitializersTest, CPlusPlusReadsMembersOfStaticObjectsAtRunTime) {
    // The member at offset 0 has the object's address, but not its type.
    EXPECT_EQ(Parse(CPlusPlus, "struct P { int a; int b; }; P p = {3, 4}; int r = p.a; "
                               "int s = p.b; union U { int a; long b; } u = {1}; int t = u.a;"),
              "");
    for (const char* name : {"r", "s", "t"}) {
        SCOPED_TRACE(name);
        EXPECT_EQ(Initializer(name), "dynamic");
        a_variable* v = Variable(name);
        ASSERT_NE(v, nullptr);
        ASSERT_EQ(v->init_kind, 2);
        a_dynamic_init* init = v->initializer.dynamic_init;
        ASSERT_EQ(init->kind, dik_expression);
        EXPECT_EQ(skip_typerefs(init->operand.expr->type), get_integer_type(ik_int));
    }
    Reset();
    EXPECT_EQ(Parse(CPlusPlus, "struct P { int a; }; int f() { static P p = {3}; "
                               "static int r = p.a; return r; }"),
              "");
    EXPECT_EQ(Inits("f"), "r=dyn static r=dyn static p={3}");
}

TEST_F(InitializersTest, ASecondInitializerIsRefusedAndTheFirstStays) {
    EXPECT_EQ(Parse(C, "int x = 1; int x = 2;"), "EPz148");
    EXPECT_EQ(Initializer("x"), "1");
    Reset();
    EXPECT_EQ(Parse(C, "int a[]; int a[] = {1, 2};"), "");
    EXPECT_EQ(Elements("a"), 2u);
}

TEST_F(InitializersTest, ObjectsInsideRoutines) {
    // Automatic objects are initialized where they are declared; a static
    // aggregate (or, in C++, a static with a value known only at run time)
    // is initialized on first entry; a static scalar keeps its constant.
    EXPECT_EQ(Parse(C, "int f(void) { int a = 5; int b[3] = {1, 2}; static int s = 3; "
                       "static int t[2] = {1, 2}; return a + b[0] + s + t[0]; }"),
              "");
    EXPECT_EQ(Inits("f"), "a=5 b={1,2} static t={1,2}");
    Reset();
    EXPECT_EQ(Parse(C, "int y; int f(void) { static int s = y; int a[2] = {y}; return s; }"),
              "EPz028 EPz028");
    Reset();
    EXPECT_EQ(Parse(GnuC, "int f(int v) { int a[2] = {v, 1}; return a[0]; }"), "");
    EXPECT_EQ(Inits("f"), "a={dyn,1}");
    Reset();
    EXPECT_EQ(Parse(CPlusPlus, "int y; int f() { static int s = y; int a = y; return s + a; }"), "");
    EXPECT_EQ(Inits("f"), "s=dyn a=dyn static s=dyn");
    Reset();
    EXPECT_EQ(Parse(GnuC, "int f(void) { return 1; int a = 2; return a; }"), "WPz185");
    Reset();
    // A const object in a block needs an initializer; in C only a warning.
    EXPECT_EQ(Parse(C, "int f(void) { const int c; return c; }"), "WPz257 WPz549");
    Reset();
    EXPECT_EQ(Parse(C, "void f(void) { extern int x = 1; }"), "EPz145 WPz177");
}

TEST_F(InitializersTest, ObjectsWithoutInitializer) {
    ExpectTags({
        // C: a const object with linkage may be defined elsewhere.
        {C, "const int c;", ""},
        {C, "static const int c;", ""},
        {CPlusPlus, "const int c;", "EPz257"},
        {CPlusPlus, "static const int c;", "EPz257"},
        {CPlusPlus, "const int c[3];", "EPz257"},
        {CPlusPlus, "extern const int c;", ""},
        {CPlusPlus, "int &r;", "EPz252"},
        {CPlusPlus, "extern int &r;", ""},
    });
}

} // namespace
