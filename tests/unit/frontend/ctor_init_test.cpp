// Constructors and destructors as the front end records them: the default
// construction and destruction of objects, the initializations of a
// constructor's members (declaration order whatever the list's order) and
// the destructions of a destructor's members (reverse order), the
// implicitly defined default constructor and destructor, and the names they
// are given.

#include "frontend/unit_fixture.h"
#include "parser/qor/class_decl.h"
#include "parser/qor/decl_inits.h"
#include "parser/qor/il.h"
#include "parser/qor/lower_name.h"
#include "parser/qor/types.h"

#include <cstring>
#include <string>
#include <vector>

namespace {

class CtorInitTest : public WholeUnitTest {
public:
    CtorInitTest() : WholeUnitTest("unit.cpp") { remarks_ = false; }

protected:
    // The unit parsed after an error of its first line, so that the
    // lowering leaves the IL as the front end built it. The tags without
    // that error's.
    std::string ParseUnlowered(const std::string& text, Mode mode = CPlusPlus) {
        std::string tags = Parse(mode, "int keep_unlowered = ;\n" + text);
        size_t space = tags.find(' ');
        return space == std::string::npos ? "" : tags.substr(space + 1);
    }

    static a_scope* BodyScope(a_routine* r) {
        if (r == nullptr || !(r->flags2 & rf2_has_own_region))
            return nullptr;
        return region_scopes[r->memory_region];
    }
    static a_routine* FileRoutine(const char* name) {
        for (a_routine* r = primary_trans_unit->file_scope->routines; r != nullptr; r = r->next) {
            if (r->source_corresp.name != nullptr && std::strcmp(r->source_corresp.name, name) == 0)
                return r;
        }
        return nullptr;
    }
    // An array object whose elements are each constructed (one construction
    // repeated count times) and destroyed as an array.
    static void ExpectEachElementConstructed(a_dynamic_init* init, uint64_t count) {
        ASSERT_EQ(init->kind, dik_nonconstant_constant);
        EXPECT_NE(init->destructor, nullptr);
        a_constant* aggregate = init->operand.constant;
        ASSERT_EQ(aggregate->kind, ck_aggregate);
        a_constant* repeat = aggregate->variant.aggregate.first;
        ASSERT_NE(repeat, nullptr);
        ASSERT_EQ(repeat->kind, ck_init_repeat);
        EXPECT_EQ(repeat->variant.init_repeat.count, count);
        a_constant* element = repeat->variant.init_repeat.constant;
        ASSERT_EQ(element->kind, ck_dynamic_init);
        EXPECT_EQ(element->variant.dynamic_init->kind, dik_constructor);
    }
    // The initialization statements of the routine's outermost block.
    static std::vector<a_dynamic_init*> Inits(const char* routine) {
        std::vector<a_dynamic_init*> inits;
        a_scope* scope = BodyScope(FileRoutine(routine));
        if (scope == nullptr || scope->assoc_statement == nullptr)
            return inits;
        for (a_statement* s = scope->assoc_statement->variant.block.statements; s != nullptr;
             s = s->next) {
            if (s->kind == stmk_init)
                inits.push_back(s->variant.init);
        }
        return inits;
    }
    // The constructor or destructor written in the class of that name (not
    // the implicit copy constructor beside it).
    static a_routine* WrittenMember(const char* class_name, bool destructor) {
        for (a_type* t = primary_trans_unit->file_scope->types; t != nullptr; t = t->next) {
            if (t->source_corresp.name == nullptr ||
                std::strcmp(t->source_corresp.name, class_name) != 0)
                continue;
            a_class_symbol_supplement* info = class_symbol_supplement(t);
            if (info == nullptr)
                return nullptr;
            a_symbol* s = destructor ? info->destructor : info->constructor;
            if (s == nullptr)
                return nullptr;
            s = fundamental_symbol(s);
            a_symbol* first =
                s->kind == sk_overloaded_function ? s->variant.overloaded_function.first : s;
            for (a_symbol* e = first; e != nullptr;
                 e = s->kind == sk_overloaded_function ? e->next : nullptr) {
                a_routine* r = fundamental_symbol(e)->variant.routine.ptr;
                if (!(r->flags1 & rf1_implicitly_declared))
                    return r;
            }
        }
        return nullptr;
    }
    // The entries of a constructor or destructor: the member names in list
    // order, "*" after a member made by default, "=kind" its initialization
    // ("dtor" when it carries a destructor).
    static std::string Entries(a_routine* r) {
        a_scope* scope = BodyScope(r);
        if (scope == nullptr)
            return "no body";
        std::string text;
        for (a_ctor_init* e = scope->function.ctor_inits; e != nullptr; e = e->next) {
            text += text.empty() ? "" : " ";
            text += e->variant.field->source_corresp.name;
            if (e->byte_1 & cif_implicit)
                text += "*";
            a_dynamic_init* init = e->dynamic_init;
            text += "=" + std::to_string(int(init->kind));
            if (init->destructor != nullptr)
                text += "dtor";
        }
        return text;
    }
};

TEST_F(CtorInitTest, LocalObjectIsConstructedAndItsDestructionRecorded) {
    EXPECT_EQ(ParseUnlowered("struct A { int n; A() { n = 1; } ~A() {} };\n"
                             "void f() { A a; }"),
              "");
    std::vector<a_dynamic_init*> inits = Inits("f");
    ASSERT_EQ(inits.size(), 1u);
    a_dynamic_init* init = inits[0];
    ASSERT_EQ(init->kind, dik_constructor);
    ASSERT_NE(init->operand.routine, nullptr);
    ASSERT_NE(init->destructor, nullptr);
    EXPECT_EQ(init->operand.routine->special_kind, sfk_constructor);
    EXPECT_EQ(init->destructor->special_kind, sfk_destructor);
    EXPECT_STREQ(init->variable->source_corresp.name, "a");
    // The destruction belongs to the block's lifetime.
    ASSERT_NE(init->lifetime, nullptr);
    bool listed = false;
    for (a_dynamic_init* d = init->lifetime->destructions; d != nullptr; d = d->next_destruction)
        listed = listed || d == init;
    EXPECT_TRUE(listed);
    EXPECT_STREQ(mangled_routine_name(init->operand.routine), "__ct__1AFv");
    EXPECT_STREQ(mangled_routine_name(init->destructor), "__dt__1AFv");
}

struct EntriesCase {
    const char* text; // the class S with one constructor or destructor defined in it
    bool destructor;
    const char* entries;
};

TEST_F(CtorInitTest, MembersAreInitializedInDeclarationOrderAndDestroyedInReverse) {
    const char* m = "int note(int); struct M { M(); ~M(); };\n";
    const EntriesCase cases[] = {
        // The list's order does not matter; members left out that need no
        // construction get no entry.
        {"struct S { int j; int k; int l; S() : k(note(2)), j(note(1)) {} };", false, "j=3 k=3"},
        {"struct S { int j; M m; int k; S() : k(1) {} };", false, "m*=5 k=2"},
        {"struct S { M a; M b; S() : b(), a() {} };", false, "a=5 b=5"},
        {"struct S { int j; M m[2]; S() {} };", false, "m*=6"},
        {"union U { int a; long b; U() : b(2) {} };", false, "b=2"},
        // Destructions: members of classes with destructors, last first.
        {"struct S { M a; int x; M b[2]; ~S() {} };", true, "b*=0dtor a*=0dtor"},
        {"struct S { int x; ~S() {} };", true, ""},
    };
    for (const EntriesCase& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(ParseUnlowered(std::string(m) + c.text), "");
        a_routine* found =
            WrittenMember(std::strncmp(c.text, "union", 5) == 0 ? "U" : "S", c.destructor);
        ASSERT_NE(found, nullptr);
        EXPECT_EQ(Entries(found), c.entries);
        Reset();
    }
}

TEST_F(CtorInitTest, ImplicitMembersAreDefinedWhereTheyAreUsed) {
    EXPECT_EQ(ParseUnlowered("struct M { M(); ~M(); };\n"
                             "struct T { int n; M m; };\n"
                             "void f() { T t; }"),
              "");
    std::vector<a_dynamic_init*> inits = Inits("f");
    ASSERT_EQ(inits.size(), 1u);
    a_dynamic_init* init = inits[0];
    ASSERT_EQ(init->kind, dik_constructor);
    a_routine* constructor = init->operand.routine;
    a_routine* destructor = init->destructor;
    ASSERT_NE(constructor, nullptr);
    ASSERT_NE(destructor, nullptr);
    EXPECT_TRUE(constructor->flags1 & rf1_implicitly_declared);
    EXPECT_TRUE(destructor->flags1 & rf1_implicitly_declared);
    EXPECT_EQ(Entries(constructor), "m*=5");
    EXPECT_EQ(Entries(destructor), "m*=0dtor");
    for (a_routine* r : {constructor, destructor}) {
        a_scope* scope = BodyScope(r);
        ASSERT_NE(scope, nullptr);
        ASSERT_NE(scope->assoc_statement, nullptr);
        EXPECT_EQ(scope->assoc_statement->kind, stmk_block);
        ASSERT_NE(scope->assoc_statement->variant.block.statements, nullptr);
        EXPECT_EQ(scope->assoc_statement->variant.block.statements->kind, stmk_return);
    }
    EXPECT_STREQ(mangled_routine_name(constructor), "__ct__1TFv");
    EXPECT_STREQ(mangled_routine_name(destructor), "__dt__1TFv");
}

TEST_F(CtorInitTest, TrivialConstructionIsNeverCalled) {
    // A class whose only special member is its destructor: nothing is
    // constructed, the object is destroyed; a member of it constructs
    // nothing either.
    EXPECT_EQ(ParseUnlowered("struct Q { int x; ~Q() {} };\n"
                             "struct R { Q q; int y; R() : q() {} };\n"
                             "void f() { Q q; }"),
              "");
    std::vector<a_dynamic_init*> inits = Inits("f");
    ASSERT_EQ(inits.size(), 1u);
    EXPECT_EQ(inits[0]->kind, dik_none);
    EXPECT_NE(inits[0]->destructor, nullptr);
    a_routine* r = WrittenMember("R", false);
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(Entries(r), "q=1");
}

TEST_F(CtorInitTest, ArraysDefaultArgumentsAndPartialListsAreConstructed) {
    EXPECT_EQ(ParseUnlowered("struct M { M(); ~M(); };\n"
                             "struct D { D(int a = 3); };\n"
                             "struct W { int n; M m; int k; };\n"
                             "void f() { M v[3]; D d; W w = { 1 }; M x[4] = {}; }"),
              "");
    std::vector<a_dynamic_init*> inits = Inits("f");
    ASSERT_EQ(inits.size(), 4u);
    // One construction repeated for each element, destroyed as an array.
    ExpectEachElementConstructed(inits[0], 3);
    // The default argument is passed.
    a_dynamic_init* d = inits[1];
    ASSERT_EQ(d->kind, dik_constructor);
    ASSERT_NE(d->operand_2.args, nullptr);
    EXPECT_EQ(d->operand_2.args->next, nullptr);
    // The member the list leaves out is constructed; the int after it is
    // left to zero-initialization.
    a_dynamic_init* w = inits[2];
    ASSERT_EQ(w->kind, dik_nonconstant_constant);
    a_constant* first = w->operand.constant->variant.aggregate.first;
    ASSERT_NE(first, nullptr);
    ASSERT_NE(first->next, nullptr);
    EXPECT_EQ(first->next->next, nullptr);
    ASSERT_EQ(first->next->kind, ck_dynamic_init);
    EXPECT_EQ(first->next->variant.dynamic_init->kind, dik_constructor);
    // An empty list constructs every element; they are destroyed.
    ExpectEachElementConstructed(inits[3], 4);
}

} // namespace
