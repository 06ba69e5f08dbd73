// Constructors and destructors as the front end records them: the default
// construction and destruction of objects, the initializations of a
// constructor's members (declaration order whatever the list's order) and
// the destructions of a destructor's members (reverse order), the
// implicitly defined default constructor and destructor, and the names they
// are given.

#include "frontend/unit_fixture.h"
#include "parser/qor/decl_inits.h"
#include "parser/qor/il.h"
#include "parser/qor/lower_name.h"
#include "parser/qor/types.h"

#include <cstring>
#include <string>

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

} // namespace
