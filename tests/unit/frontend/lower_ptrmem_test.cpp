// Pointers to members: the declarators "X::*" forms and, in lowered C++
// units, the values their constants become (offset plus 1 for data members,
// { d, i, f } for member functions) through base and derived classes, the
// structure's layout, the one static variable of a member-function
// constant, and a delta that does not fit.

#include "frontend/lowered_unit_fixture.h"
#include "parser/qor/fe_init.h"
#include "parser/qor/lower_il_ptrmem.h"

#include <cstring>
#include <string>

namespace {

class LowerPtrmemTest : public LoweredUnitTest {
public:
    LowerPtrmemTest() : LoweredUnitTest("unit.cpp") {}

protected:
    static a_variable* Variable(const char* name) {
        for (a_variable* v = primary_trans_unit->file_scope->variables; v != nullptr; v = v->next) {
            if (v->source_corresp.name != nullptr && std::strcmp(v->source_corresp.name, name) == 0)
                return v;
        }
        return nullptr;
    }
    // An integer by its value, a routine address by the routine's name, an
    // aggregate in braces.
    static std::string Value(const a_constant* c) {
        if (c == nullptr)
            return "none";
        switch (c->kind) {
        case ck_integer:
            return std::to_string(c->variant.integer_value);
        case ck_address:
            if (c->variant.address.kind == abk_routine)
                return "@" + std::string(c->variant.address.routine->source_corresp.name);
            return "&other";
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
    // The lowered initial value of the variable m.
    std::string Initial(const std::string& source) {
        std::string tags = Lower(CPlusPlus, source);
        if (!tags.empty())
            return tags;
        a_variable* v = Variable("m");
        if (v == nullptr || v->init_kind != 1)
            return "no value";
        return Value(v->initializer.constant);
    }
};

const char* const classes = "struct S { int a; int b; int f(); virtual int v(); };"
                            "struct B1 { int a; };"
                            "struct B2 { int b; int c; int two(); };"
                            "struct D : B1, B2 { int d; };"
                            "struct U { int a; union { int x; int y; }; };";

TEST_F(LowerPtrmemTest, QualifiedStarFormsThePointerToMemberDeclarator) {
    // "X::*" after a class (or a class in a namespace, or one completed
    // later) declares a pointer to member of X; the cv-qualifiers after a
    // member function's parameters are its this qualifiers.
    struct Case {
        const char* source;
        const char* class_name;
        bool routine;
        bool const_this;
    };
    const Case cases[] = {
        {"struct S { int a; }; int S::*m;", "S", false, false},
        {"struct S { int f(int) const; }; int (S::*m)(int) const;", "S", true, true},
        {"namespace N { struct T { int t; }; } int N::T::*m;", "T", false, false},
        {"struct S; typedef int (S::*PF)(); struct S { int f(); }; PF m;", "S", true, false},
        {"struct S { struct I { int i; }; }; char S::I::*m;", "I", false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.source);
        EXPECT_EQ(Parse(CPlusPlus, c.source), "");
        a_variable* v = Variable("m");
        ASSERT_NE(v, nullptr);
        a_type* type = skip_typerefs(v->type);
        ASSERT_EQ(type->kind, tk_ptr_to_member);
        a_type* class_type = skip_typerefs(type->variant.ptr_to_member.class_type);
        EXPECT_STREQ(class_type->source_corresp.name, c.class_name);
        a_type* member = skip_typerefs(type->variant.ptr_to_member.type);
        EXPECT_EQ(member->kind == tk_routine, c.routine);
        if (member->kind == tk_routine)
            EXPECT_EQ((member->variant.routine.extra_info->this_qualifiers & tq_const) != 0,
                      c.const_this);
        Reset();
    }
    // "::" and "*" alone name no class.
    EXPECT_EQ(Parse(CPlusPlus, "int ::*m;"), "EPz040");
}

TEST_F(LowerPtrmemTest, ConstantsBecomeTheirRepresentation) {
    struct Case {
        const char* source;
        const char* expected;
    };
    const Case cases[] = {
        // A data member: its offset plus 1; null is 0.
        {"int S::*m = &S::a;", "1"},
        {"int S::*m = &S::b;", "3"},
        {"int S::*m = 0;", "0"},
        // A member of an anonymous union counts the union's offset.
        {"int U::*m = &U::y;", "3"},
        // The second base of D starts after the first.
        {"int D::*m = &B2::c;", "5"},
        {"int D::*m = &D::c;", "5"},
        {"int D::*m = (int B2::*)0;", "0"},
        // A member function: d, i (all ones when not virtual) and f.
        {"int (S::*m)() = &S::f;", "{0 65535 {@f__1SFv}}"},
        {"int (S::*m)() = 0;", "{0 0 {0}}"},
        // A virtual one: its index and the table pointer's offset.
        {"int (S::*m)() = &S::v;", "{0 1 {4}}"},
        // Converted to the derived class: the base's offset is the
        // adjustment; a null one stays null.
        {"int (D::*m)() = &B2::two;", "{2 65535 {@two__2B2Fv}}"},
        {"int (D::*m)() = (int (B2::*)())0;", "{0 0 {0}}"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.source);
        EXPECT_EQ(Initial(std::string(classes) + c.source), c.expected);
        Reset();
    }
}

TEST_F(LowerPtrmemTest, MemberFunctionStructureMatchesTheTarget) {
    EXPECT_EQ(Lower(CPlusPlus, "struct S { int f(); }; int (S::*m)() = &S::f;"), "");
    a_type* mptr = make_mptr_type();
    EXPECT_EQ(mptr->size, targ_sizeof_ptr_to_member_function);
    EXPECT_EQ(mptr->size, 6u);
    std::string fields;
    for (a_field* f = mptr->variant.class_struct_union.field_list; f != nullptr; f = f->next)
        fields +=
            std::string(f->source_corresp.name) + "@" + std::to_string(field_byte_offset(f)) + " ";
    EXPECT_EQ(fields, "d@0 i@2 f@4 ");
    EXPECT_TRUE(is_ptr_to_member_function_type(mptr));
    EXPECT_EQ(skip_typerefs(ptr_to_data_member_int_type())->size, 2u);
}

TEST_F(LowerPtrmemTest, AMemberFunctionConstantHasOneStaticVariable) {
    // Each use of a constant reads the variable that holds it: one per
    // member function, however often it is named.
    struct Case {
        const char* uses;
        int variables;
    };
    const Case cases[] = {
        {"use(&S::f)", 1},
        {"use(&S::f) + use(&S::f)", 1},
        {"use(&S::f) + use(&S::g) + use(&S::f)", 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.uses);
        EXPECT_EQ(Lower(CPlusPlus, std::string("struct S { int f(); int g(); };"
                                               "typedef int (S::*PF)(); int use(PF);"
                                               "int u() { return ") +
                                       c.uses + "; }"),
                  "");
        int count = 0;
        for (a_variable* v = primary_trans_unit->file_scope->variables; v != nullptr; v = v->next) {
            if (v->source_corresp.name == nullptr && skip_typerefs(v->type) == make_mptr_type())
                ++count;
        }
        EXPECT_EQ(count, c.variables);
        Reset();
    }
}

TEST_F(LowerPtrmemTest, ADeltaThatDoesNotFitNamesTheClass) {
    std::string tags = Lower(CPlusPlus, "struct Big { char x[40000]; };"
                                        "struct B2 { int b; int two(); };"
                                        "struct D2 : Big, B2 {};"
                                        "int (D2::*m)() = &B2::two;");
    EXPECT_NE(tags.find("Pz1254"), std::string::npos) << tags;
    EXPECT_NE(tags.find("\"D2\""), std::string::npos) << tags;
}

} // namespace
