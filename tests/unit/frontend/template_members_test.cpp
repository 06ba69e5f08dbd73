// Members of class template instances that the class template defines
// outside its class: which of them a whole unit defines. An instance's
// member is defined when something uses it in a way that needs its
// definition (a call, its address, a static data member's value), also
// when the use comes before the definition or from the body of another
// instance's member; an unused
// member, one named only in an unevaluated operand, and one used only by a
// member body that is itself never compiled are not defined.

#include "frontend/unit_fixture.h"
#include "parser/qor/decls.h"
#include "parser/qor/il.h"
#include "parser/qor/templates.h"
#include "parser/qor/trans_unit.h"
#include "parser/qor/types.h"

#include <algorithm>
#include <string>
#include <vector>

namespace {

class TemplateMembersTest : public WholeUnitTest {
protected:
    TemplateMembersTest() : WholeUnitTest("unit.cpp") {
        remarks_ = false;
        template_wrapup_ = true;
    }

    // Parses the unit, whose first line is an error that keeps its IL as
    // the front end made it (not lowered); returns the other tags.
    std::string ParseUnlowered(const std::string& text) {
        std::string tags = Parse(CPlusPlus, "int keep_unlowered = ;\n" + text);
        size_t space = tags.find(' ');
        return space == std::string::npos ? "" : tags.substr(space + 1);
    }

    // "name@N" for an instance member of a class template instance whose
    // first argument is the value N.
    static std::string Describe(a_symbol* symbol, const char* name) {
        a_type* class_type = symbol->parent.class_type;
        a_template_arg* args = class_type != nullptr ? template_args_of_class(class_type) : nullptr;
        std::string text = name != nullptr ? name : "?";
        if (args != nullptr && args->kind == tak_nontype && args->variant.constant != nullptr)
            text += "@" + std::to_string(int64_t(args->variant.constant->variant.integer_value));
        return text;
    }

    // Adds the defined entities of the scope and of its class types (nested
    // ones too) that a definition outside their class made.
    static void Collect(a_scope* scope, std::vector<std::string>* names) {
        for (a_routine* r = scope->routines; r != nullptr; r = r->next) {
            a_symbol* s = r->source_corresp.symbol;
            if (s != nullptr && template_instance_info_of_symbol(s) != nullptr &&
                (r->source_corresp.flags3 & scf3_defined))
                names->push_back(Describe(s, r->source_corresp.name));
        }
        for (a_variable* v = scope->variables; v != nullptr; v = v->next) {
            a_symbol* s = v->source_corresp.symbol;
            if (s != nullptr && template_instance_info_of_symbol(s) != nullptr &&
                (v->flags3 & vf3_defined))
                names->push_back(Describe(s, v->source_corresp.name));
        }
        for (a_type* t = scope->types; t != nullptr; t = t->next) {
            if (is_class_kind_type(t) && t->variant.class_struct_union.extra_info != nullptr &&
                t->variant.class_struct_union.extra_info->assoc_scope != nullptr)
                Collect(t->variant.class_struct_union.extra_info->assoc_scope, names);
        }
    }

    // The symbol of the defined instance member that Describe names so.
    static a_symbol* FindDefined(a_scope* scope, const std::string& text) {
        for (a_routine* r = scope->routines; r != nullptr; r = r->next) {
            a_symbol* s = r->source_corresp.symbol;
            if (s != nullptr && (r->source_corresp.flags3 & scf3_defined) &&
                Describe(s, r->source_corresp.name) == text)
                return s;
        }
        for (a_variable* v = scope->variables; v != nullptr; v = v->next) {
            a_symbol* s = v->source_corresp.symbol;
            if (s != nullptr && (v->flags3 & vf3_defined) &&
                Describe(s, v->source_corresp.name) == text)
                return s;
        }
        for (a_type* t = scope->types; t != nullptr; t = t->next) {
            if (is_class_kind_type(t) && t->variant.class_struct_union.extra_info != nullptr &&
                t->variant.class_struct_union.extra_info->assoc_scope != nullptr) {
                if (a_symbol* s =
                        FindDefined(t->variant.class_struct_union.extra_info->assoc_scope, text))
                    return s;
            }
        }
        return nullptr;
    }

    // The defined members of the unit's instances, sorted.
    static std::string DefinedInstanceMembers() {
        std::vector<std::string> names;
        Collect(primary_trans_unit->file_scope, &names);
        std::sort(names.begin(), names.end());
        std::string text;
        for (const std::string& n : names)
            text += (text.empty() ? "" : " ") + n;
        return text;
    }
};

// The class template every case starts with.
const char* const kS = "template<int N> struct S {\n"
                       "  static int s; static int t;\n"
                       "  int f(); int g(); int h();\n"
                       "  int inner() { return g(); }\n"
                       "  inline int i();\n"
                       "};\n"
                       "template<int N> int S<N>::s = N;\n"
                       "template<int N> int S<N>::t = N;\n"
                       "template<int N> int S<N>::f() { return h() + N; }\n"
                       "template<int N> int S<N>::g() { return N; }\n"
                       "template<int N> int S<N>::h() { return s; }\n"
                       "template<int N> int S<N>::i() { return N; }\n";

TEST_F(TemplateMembersTest, InstanceMembersAreDefinedWhenUsed) {
    struct Case {
        const char* uses;
        const char* defined;
    };
    const Case cases[] = {
        // Nothing but the class.
        {"S<1> a;", ""},
        // A call; its body calls another member, which uses a static one.
        {"int u() { S<1> a; return a.f(); }", "f@1 h@1 s@1"},
        // Each instance has its own members.
        {"int u() { S<1> a; S<2> b; return a.g() + b.h(); }", "g@1 h@2 s@2"},
        // A static data member's value, and its address.
        {"int u() { return S<3>::t; } int *p = &S<4>::s;", "s@4 t@3"},
        // An unevaluated operand needs no definition.
        {"int u(S<1> &a) { return sizeof(a.f()) + sizeof(S<2>::t); }", ""},
        // A use only inside a member body that is never compiled.
        {"S<1> a;", ""},
        // The same body compiled once it is used, itself an instance.
        {"int u() { S<1> a; return a.inner(); }", "g@1 inner@1"},
        // An inline member defined outside the class.
        {"int u() { S<5> a; return a.i(); }", "i@5"},
        // An instance named in sizeof or through a pointer only.
        {"int u(S<6> *p) { return sizeof(S<7>) + (p != 0); }", ""},
        // A use inside another class's inline member.
        {"struct U { S<8> m; int w() { return m.g(); } }; int u() { U x; return x.w(); }", "g@8"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.uses);
        EXPECT_EQ(ParseUnlowered(std::string(kS) + c.uses), "");
        EXPECT_EQ(DefinedInstanceMembers(), c.defined);
        Reset();
    }
}

TEST_F(TemplateMembersTest, UseBeforeTheDefinition) {
    // The instance exists, and its member is called, before the member's
    // definition is read.
    EXPECT_EQ(ParseUnlowered("template<int N> struct S { int f(); static int s; int g(); };\n"
                             "int u() { S<1> a; return a.f() + S<1>::s; }\n"
                             "template<int N> int S<N>::f() { return N; }\n"
                             "template<int N> int S<N>::s = 2;\n"
                             "template<int N> int S<N>::g() { return N; }\n"),
              "");
    EXPECT_EQ(DefinedInstanceMembers(), "f@1 s@1");
}

// The definitions of static data member instances whose uses were all
// withdrawn are removed after the passes; a member function's stays.
TEST_F(TemplateMembersTest, WithdrawnStaticDataMembersLoseTheirDefinitions) {
    EXPECT_EQ(ParseUnlowered(std::string(kS) +
                             "int u() { S<1> a; return S<1>::s + S<2>::s + S<1>::t + a.g(); }"),
              "");
    ASSERT_EQ(DefinedInstanceMembers(), "g@1 s@1 s@2 t@1");
    for (const char* member : {"s@1", "g@1"}) {
        a_symbol* symbol = FindDefined(primary_trans_unit->file_scope, member);
        ASSERT_NE(symbol, nullptr) << member;
        mark_routine_instance_referenced(symbol, 2, 0);
    }
    define_needed_static_data_members();
    EXPECT_EQ(DefinedInstanceMembers(), "g@1 s@2 t@1");
}

} // namespace
