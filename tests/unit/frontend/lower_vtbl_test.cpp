// Virtual tables and type-information records of lowered C++ units: where
// a table is defined and with what linkage, its entries with and without
// type-information records, the records with their arrays of bases, thunks
// and their reuse, the construction tables of classes with virtual bases,
// and the diagnostics the tables give.

#include "frontend/il_render_support.h"
#include "frontend/lowered_unit_fixture.h"
#include "parser/qor/layout.h"
#include "parser/qor/lower_eh.h"
#include "parser/qor/lower_il.h"
#include "parser/qor/lower_il_vtbl.h"
#include "parser/qor/lower_name.h"

#include <cstring>
#include <string>
#include <vector>

namespace {

class LowerVtblTest : public LoweredUnitTest {
public:
    LowerVtblTest() : LoweredUnitTest("unit.cpp") {}

protected:
    void TearDown() override {
        rtti_information_generated = TRUE;
        LoweredUnitTest::TearDown();
    }

    static a_variable* Variable(const char* name) {
        for (a_variable* v = primary_trans_unit->file_scope->variables; v != nullptr; v = v->next) {
            if (v->source_corresp.name != nullptr && std::strcmp(v->source_corresp.name, name) == 0)
                return v;
        }
        return nullptr;
    }
    bool Seen(const char* tag) {
        for (const SeenMessage& m : messages.seen) {
            if (m.tag == tag)
                return true;
        }
        return false;
    }
    static int RoutinesNamed(const char* name) {
        int count = 0;
        for (a_routine* r = primary_trans_unit->file_scope->routines; r != nullptr; r = r->next) {
            if (r->source_corresp.name != nullptr && std::strcmp(r->source_corresp.name, name) == 0)
                ++count;
        }
        return count;
    }
    static a_routine* RoutineNamed(const char* name) {
        for (a_routine* r = primary_trans_unit->file_scope->routines; r != nullptr; r = r->next) {
            if (r->source_corresp.name != nullptr && std::strcmp(r->source_corresp.name, name) == 0)
                return r;
        }
        return nullptr;
    }
    // An address constant as the name of what it points to; an integer by
    // its value; an aggregate in braces.
    static std::string Value(const a_constant* c) {
        if (c == nullptr)
            return "none";
        switch (c->kind) {
        case ck_address:
            switch (c->variant.address.kind) {
            case abk_routine:
                return "@" + std::string(c->variant.address.routine->source_corresp.name);
            case abk_variable: {
                const char* name = c->variant.address.variable->source_corresp.name;
                return "&" + std::string(name != nullptr ? name : "unnamed");
            }
            case abk_constant: {
                const a_constant* target = c->variant.address.constant;
                if (target != nullptr && target->kind == ck_string)
                    return "\"" + std::string(target->variant.string.value) + "\"";
                return "&constant";
            }
            default:
                return "&other";
            }
        case ck_integer:
            return std::to_string(c->variant.integer_value);
        case ck_aggregate: {
            std::string text;
            for (const a_constant* e = c->variant.aggregate.first; e != nullptr; e = e->next)
                text += (text.empty() ? "" : " ") + Value(e);
            return "{" + text + "}";
        }
        default:
            return "kind" + std::to_string(int(c->kind));
        }
    }
    // A table as "storage:bound entries", storage 0 an external
    // declaration, 1 static, 3 an external definition.
    static std::string Table(const char* name) {
        a_variable* v = Variable(name);
        if (v == nullptr)
            return "absent";
        std::string text = std::to_string(int(v->storage_kind)) + ":" +
                           std::to_string(skip_typerefs(v->type)->variant.array.number_of_elements);
        if (v->init_kind == 1)
            text += " " + Value(v->initializer.constant);
        return text;
    }
};

TEST_F(LowerVtblTest, TablesAreDefinedWhereTheKeyFunctionIs) {
    struct Case {
        const char* source;
        const char* table;
        const char* expected;
    };
    const char* a = "struct A { virtual int f(); virtual int g(); int a; }; ";
    const Case cases[] = {
        // The key function's unit defines the table: entry 0 is the record.
        {"int A::f() { return 1; }", "__vtbl____1A", "3:3 {{&__T_1A} {@f__1AFv} {@g__1AFv}}"},
        // Elsewhere the table is only declared.
        {"int A::g() { return 1; } int use(A *p) { return p->f(); }", "__vtbl____1A", "0:3"},
        // A pure function is not a key function; its entry calls the
        // runtime's error routine.
        {"struct P { virtual int f() = 0; virtual int g(); }; int P::g() { return 2; }",
         "__vtbl____1P", "3:3 {{&__T_1P} {@__pure_virtual_called} {@g__1PFv}}"},
        // Without a key function each unit that uses the class has its own
        // table; one that only defines the class has none.
        {"struct I { virtual int f() { return 1; } }; I i;", "__vtbl____1I",
         "1:2 {{&__T_1I} {@f__1IFv}}"},
        {"struct I { virtual int f() { return 1; } };", "__vtbl____1I", "0:2"},
        // A namespace's class is found in its namespace.
        {"namespace N { struct K { virtual int k(); }; int K::k() { return 4; } }",
         "__vtbl____Q2_1N1K", "3:2 {{&__T_Q2_1N1K} {@k__Q2_1N1KFv}}"},
        // A derived class continues its primary base's slots: its override
        // keeps the slot, its new function takes the next.
        // B's key function is the first it declares, g.
        {"struct B : A { int g(); virtual int h(); }; int B::g() { return 3; }", "__vtbl____1B",
         "3:4 {{&__T_1B} {@f__1AFv} {@g__1BFv} {@h__1BFv}}"},
        {"struct B : A { int g(); virtual int h(); }; int B::h() { return 3; }", "__vtbl____1B",
         "0:4"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.source);
        EXPECT_EQ(LowerCplusplus(std::string(a) + c.source), "");
        EXPECT_EQ(Table(c.table), c.expected);
        Reset();
    }
}

TEST_F(LowerVtblTest, WithoutRecordsTheFirstFunctionIsEntryZero) {
    rtti_information_generated = FALSE;
    EXPECT_EQ(LowerCplusplus("struct A { virtual int f(); virtual int g(); virtual int h(); };"
                             " int A::f() { return 1; }"
                             " int call(A *p) { return p->h(); }"),
              "");
    EXPECT_EQ(Table("__vtbl____1A"), "3:3 {{@f__1AFv} {@g__1AFv} {@h__1AFv}}");
    EXPECT_EQ(Variable("__T_1A"), nullptr);
    // h has index 3: entry 2.
    std::string body = Body("call");
    EXPECT_NE(body.find(" 2)"), std::string::npos) << body;
    Reset();
    rtti_information_generated = TRUE;
    EXPECT_EQ(LowerCplusplus("struct A { virtual int f(); virtual int g(); virtual int h(); };"
                             " int A::f() { return 1; }"
                             " int call(A *p) { return p->h(); }"),
              "");
    body = Body("call");
    EXPECT_NE(body.find(" 3)"), std::string::npos) << body;
}

TEST_F(LowerVtblTest, RecordsNameTheClassItsIdentityAndItsBases) {
    EXPECT_EQ(LowerCplusplus("struct A { virtual int f(); int a; }; int A::f() { return 1; }"
                             " struct V { int v; };"
                             " struct B : A, virtual V { int f(); }; int B::f() { return 2; }"),
              "");
    EXPECT_EQ(Value(Variable("__T_1A")->initializer.constant),
              "{{&__vtbl____9type_info} \"A\" &__TID_1A 0}");
    a_variable* b = Variable("__T_1B");
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(b->storage_kind, 3);
    const a_constant* fields = b->initializer.constant->variant.aggregate.first;
    EXPECT_EQ(Value(fields), "{&__vtbl____9type_info}");
    EXPECT_EQ(Value(fields->next->next), "&__TID_1B");
    const a_constant* bc = fields->next->next->next;
    ASSERT_EQ(bc->kind, ck_address);
    a_variable* bases = bc->variant.address.variable;
    // A: direct and public (0x14); V: virtual, direct, public and last
    // (0x17). The offset of V is that of its pointer.
    std::string entries = Value(bases->initializer.constant);
    EXPECT_NE(entries.find("{&__T_1A 0 20}"), std::string::npos) << entries;
    EXPECT_NE(entries.find(" 23}}"), std::string::npos) << entries;
    EXPECT_NE(entries.find("&__T_1V"), std::string::npos) << entries;
    // V has no table: its record is the unit's own.
    EXPECT_EQ(Variable("__T_1V")->storage_kind, 1);
    // Each identity object is defined once: with the external record.
    EXPECT_EQ(Variable("__TID_1B")->storage_kind, 3);
}

TEST_F(LowerVtblTest, ASecondBaseGetsAThunkThatMovesThis) {
    EXPECT_EQ(LowerCplusplus("struct A { virtual int fa(); int a; };"
                             " struct B { virtual int h(); int b; };"
                             " struct C : A, B { int h(); int c; };"
                             " int A::fa() { return 1; } int B::h() { return 2; }"
                             " int C::h() { return 3; }"
                             " struct D : C { int d; }; D d;"),
              "");
    EXPECT_EQ(Table("__vtbl__1B__1C"), "3:2 {{&__T_1C} {@__VFE__1B__h__1CFv}}");
    // C's own table gives its h a slot of its own after A's.
    EXPECT_EQ(Table("__vtbl____1C"), "3:3 {{&__T_1C} {@fa__1AFv} {@h__1CFv}}");
    a_routine* thunk = RoutineNamed("__VFE__1B__h__1CFv");
    ASSERT_NE(thunk, nullptr);
    // Each unit with such a table has its own.
    EXPECT_EQ(thunk->storage_kind, 1);
    EXPECT_EQ(routine_forwarding_target(thunk), RoutineNamed("h__1CFv"));
    // this moves from the B part back to the C object, then the target is
    // called with the thunk's parameters.
    int64_t delta = thunk_this_delta(thunk);
    EXPECT_LT(delta, 0);
    a_scope* scope = region_scopes[thunk->memory_region];
    IlRender render;
    std::string body = render.Statement(scope->assoc_statement);
    EXPECT_NE(body.find(std::to_string(delta)), std::string::npos) << body;
    EXPECT_NE(body.find("return (forward @h__1CFv);"), std::string::npos) << body;
    // D, which overrides nothing, reuses C's thunk.
    EXPECT_EQ(Table("__vtbl__4C__B__1D"), "1:2 {{&__T_1D} {@__VFE__1B__h__1CFv}}");
    EXPECT_EQ(RoutinesNamed("__VFE__1B__h__1CFv"), 1);
}

TEST_F(LowerVtblTest, ConstructionTablesGiveABasePartItsOwnOverriders) {
    EXPECT_EQ(LowerCplusplus("struct A { virtual int f(); int a; }; int A::f() { return 1; }"
                             " struct B : virtual A { B(); int f(); int b; };"
                             " B::B() {} int B::f() { return 2; }"
                             " struct C : B { int f(); int x; }; int C::f() { return 3; }"
                             " C c;"),
              "");
    // Each complete object's "__vtbltbl": B's lists B's table for its A;
    // C's lists its own table for A, then, for its B part, the table that
    // A gets while B's constructor runs inside a C.
    std::vector<std::string> lists;
    for (a_variable* v = primary_trans_unit->file_scope->variables; v != nullptr; v = v->next) {
        if (v->source_corresp.name != nullptr &&
            std::strcmp(v->source_corresp.name, "__vtbltbl") == 0)
            lists.push_back(std::to_string(int(v->storage_kind)) + " " +
                            Value(v->initializer.constant));
    }
    ASSERT_EQ(lists.size(), 2u);
    EXPECT_EQ(lists[0], "1 {&__vtbl__4A__A__1B}");
    EXPECT_EQ(lists[1], "1 {&__vtbl__7B__A__A__1C &__vtbl__1B4A__A__1C}");
    // B's overrider, entered from the A part by the distance C's layout
    // puts between them, not B's own.
    EXPECT_EQ(Table("__vtbl__4A__A__1B"), "3:2 {{&__T_1B} {@__VFE__1A__f__1BFv}}");
    a_variable* part = Variable("__vtbl__1B4A__A__1C");
    ASSERT_NE(part, nullptr);
    EXPECT_EQ(part->storage_kind, 1);
    const a_constant* entry = part->initializer.constant->variant.aggregate.first->next;
    a_routine* in_c = entry->variant.aggregate.first->variant.address.routine;
    const a_constant* own = Variable("__vtbl__4A__A__1B")->initializer.constant;
    a_routine* in_b =
        own->variant.aggregate.first->next->variant.aggregate.first->variant.address.routine;
    ASSERT_TRUE(routine_is_thunk(in_c));
    ASSERT_TRUE(routine_is_thunk(in_b));
    EXPECT_EQ(routine_forwarding_target(in_c), RoutineNamed("f__1BFv"));
    // The shape: C's own record for A first, B's list after it.
    a_type* c_type = skip_typerefs(Variable("c")->type);
    EXPECT_TRUE(class_has_construction_tables(c_type));
    a_base_class* a_entry = nullptr;
    a_base_class* b_entry = nullptr;
    for (a_base_class* e = c_type->variant.class_struct_union.extra_info->base_classes;
         e != nullptr; e = e->next)
        (e->flags & bcf_virtual ? a_entry : b_entry) = e;
    ASSERT_NE(a_entry, nullptr);
    ASSERT_NE(b_entry, nullptr);
    EXPECT_EQ(construction_table_index(c_type, a_entry), 1);
    EXPECT_EQ(construction_table_first(c_type, b_entry), 2);
    EXPECT_EQ(construction_table_index(c_type, b_entry), 0);
    // The B part starts C; the thunk moves this from where C has its A.
    EXPECT_EQ(thunk_this_delta(in_c), -int64_t(base_class_offset(a_entry)));
    EXPECT_LT(thunk_this_delta(in_c), thunk_this_delta(in_b));
}

TEST_F(LowerVtblTest, VirtualInlineFunctionsNeverDefinedAreReportedWhereTheTableIs) {
    // The table is made here: its entry would name a routine nobody
    // defines.
    EXPECT_EQ(LowerCplusplus("struct A { virtual inline int f(); }; A a;"), "");
    EXPECT_TRUE(Seen("Pz825"));
    Reset();
    // The key function's unit makes it.
    EXPECT_EQ(LowerCplusplus("struct A { virtual inline int f(); virtual int g(); }; A a;"), "");
    EXPECT_FALSE(Seen("Pz825"));
}

TEST_F(LowerVtblTest, ADeltaBeyondTheMemberOffsetKindIsReported) {
    // The second base starts past what a member-pointer delta holds.
    EXPECT_EQ(LowerCplusplus("struct A { virtual int fa(); char big[40000]; };"
                             " struct B { virtual int h(); };"
                             " struct C : A, B { int h(); };"
                             " int C::h() { return 3; }"),
              "");
    EXPECT_TRUE(Seen("Pz1254"));
    Reset();
    EXPECT_EQ(LowerCplusplus("struct A { virtual int fa(); char big[400]; };"
                             " struct B { virtual int h(); };"
                             " struct C : A, B { int h(); };"
                             " int C::h() { return 3; }"),
              "");
    EXPECT_FALSE(Seen("Pz1254"));
}

TEST_F(LowerVtblTest, ThrownTypesAreDescribedByFlagsAndQualifierArrays) {
    EXPECT_EQ(LowerCplusplus("struct S { int s; }; typedef const S CS; S object; int i; int *p;"
                             " int &ri = i; int *&rp = p; const int *pc; volatile S *pv;"
                             " const volatile char *pcv; CS *pcs; int *const *ppc;"
                             " const char **ppv; S ***pppv;"),
              "");
    // The arrays go to the unit's file scope, as while it is lowered.
    curr_trans_unit = primary_trans_unit;
    struct Case {
        const char* variable;
        int flags;
        const char* type;
        const char* levels; // the pointer-qualifier array, outermost first
    };
    const Case cases[] = {
        {"i", 0x00, "int", "none"},
        {"object", 0x00, "S", "none"},
        // A reference is stripped; a pointer gives its pointed-to type.
        {"ri", 0x08, "int", "none"},
        {"rp", 0x09, "int", "none"},
        {"p", 0x01, "int", "none"},
        {"pc", 0x03, "int", "none"},
        {"pv", 0x05, "S", "none"},
        {"pcv", 0x07, "int0", "none"},
        // Qualifiers behind a typedef count.
        {"pcs", 0x03, "S", "none"},
        // Pointers to pointers: each level's qualifiers in the array, the
        // last level marked.
        {"ppc", 0x01, "int", "2 32"},
        {"ppv", 0x01, "int0", "0 34"},
        {"pppv", 0x01, "S", "0 0 32"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.variable);
        a_variable* v = Variable(c.variable);
        ASSERT_NE(v, nullptr);
        uint8_t flags = 0xFF;
        a_variable* levels = nullptr;
        a_type* type = throw_type_and_flags(v->type, &flags, &levels);
        EXPECT_EQ(int(flags), c.flags);
        std::string name = is_class_kind_type(type) ? std::string(type->source_corresp.name)
                                                    : IlRender::TypeName(type);
        EXPECT_EQ(name, c.type);
        std::string array = "none";
        if (levels != nullptr) {
            EXPECT_EQ(levels->init_kind, 1);
            array = Value(levels->initializer.constant);
            array = array.substr(1, array.size() - 2);
        }
        EXPECT_EQ(array, c.levels);
    }
    // Without room for an array, a pointer to a pointer is one level.
    uint8_t flags = 0;
    a_type* type = throw_type_and_flags(Variable("ppv")->type, &flags, nullptr);
    EXPECT_EQ(int(flags), 0x01);
    EXPECT_EQ(skip_typerefs(type)->kind, tk_pointer);
}

TEST_F(LowerVtblTest, EachUnitDeclaresTheRuntimeRoutinesOfTypeidAndDynamicCast) {
    const char* source = "namespace std { class type_info { public: int v; }; }"
                         " struct A { virtual int f(); }; struct B : A { int f(); };"
                         " B *f(A *p) { return typeid(*p).v ? dynamic_cast<B *>(p) : 0; }"
                         " B &g(A &r) { return dynamic_cast<B &>(r); }";
    for (int unit = 0; unit < 2; ++unit) {
        SCOPED_TRACE(unit);
        EXPECT_EQ(LowerCplusplus(source), "");
        // The table pointer of a null object is null; a null pointer is
        // cast without a call.
        std::string f = Body("f");
        EXPECT_NE(f.find("(call @__get_typeid (?: (op78 p 0) (* (sel p .__vptr)) 0))"),
                  std::string::npos)
            << f;
        EXPECT_NE(f.find("(?: (op78 p 0) (cast (call @__dynamic_cast (cast p) (* (sel p .__vptr))"
                         " &__T_1B (cast p) &__T_1A)) 0)"),
                  std::string::npos)
            << f;
        std::string g = Body("g");
        EXPECT_NE(g.find("(call @__dynamic_cast_ref "), std::string::npos) << g;
        for (const char* name : {"__get_typeid", "__dynamic_cast", "__dynamic_cast_ref"})
            EXPECT_EQ(RoutinesNamed(name), 1) << name;
        Reset();
    }
}

} // namespace
