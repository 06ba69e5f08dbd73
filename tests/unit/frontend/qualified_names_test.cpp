// Qualified names collected from several tokens: "X::*" and "::" "*", and
// the cfront mode in which a class name followed by "." qualifies the name
// after it as "::" would.

#include "frontend/unit_fixture.h"
#include "parser/qor/fe_init.h"

namespace {

class QualifiedNamesTest : public WholeUnitTest {
public:
    // Without the remarks on base specifiers that name no access.
    QualifiedNamesTest() : WholeUnitTest("unit.cpp") { remarks_ = false; }

protected:
    void TearDown() override {
        cfront_mode = FALSE;
        WholeUnitTest::TearDown();
    }
};

// b.A.x names A's x: sizeof tells the char member from the int one.
constexpr const char* base_member =
    "struct A { char x; }; struct B : A { int x; }; B b;\n"
    "char c[sizeof(b.A.x) == 1 ? 1 : -1]; char d[sizeof(b.x) == 2 ? 1 : -1];";

TEST_F(QualifiedNamesTest, PointerToMemberToken) {
    ExpectTags({
        // "X::*" is the pointer-to-member declarator, also for a class
        // completed later.
        {CPlusPlus, "struct S { int a; }; int S::*p = &S::a;", ""},
        {CPlusPlus, "struct S; int S::*q; struct S { int a; };", ""},
        {CPlusPlus, "namespace N { struct T { int t; }; } int N::T::*r = &N::T::t;", ""},
        // "::" and "*" alone is no pointer to member.
        {CPlusPlus, "int ::*p;", "EPz040"},
        // A namespace qualifier does not form one either.
        {CPlusPlus, "namespace N { int v; } int N::*p;", "EPz040 EPz065"},
    });
}

TEST_F(QualifiedNamesTest, DotQualifierInCfrontMode) {
    struct Case {
        const char* text;
        const char* tags;
    };
    const Case cases[] = {
        {base_member, "WPz523"},
        // A static member named through its class.
        {"struct A { static int s; }; int g() { return A.s; }", "WPz523"},
        // Two levels: the first with ".", the second with "::".
        {"struct A { struct I { static int s; }; }; int g() { return A.I::s; }", "WPz523"},
        // An object before "." is a member access as always.
        {"struct A { int x; } a; int h() { return a.x; }", ""},
        // A class name "A" inside the object's class B: found there too.
        {"struct A { int x; }; struct B : A { int y; }; int k(B* p) { return p->A.x; }", "WPz523"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        cfront_mode = TRUE;
        EXPECT_EQ(Parse(CPlusPlus, c.text), c.tags);
        Reset();
    }
}

TEST_F(QualifiedNamesTest, NoDotQualifierOutsideCfrontMode) {
    EXPECT_NE(Parse(CPlusPlus, base_member), "");
    Reset();
    EXPECT_NE(Parse(CPlusPlus, "struct A { static int s; }; int g() { return A.s; }"), "");
}

} // namespace
