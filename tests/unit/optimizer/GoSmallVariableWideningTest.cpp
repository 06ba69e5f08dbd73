// Small variable widening on small bodies: which local variables get a type
// of at least 4 bytes and how their accesses are rewritten.

#include "optimizer/ScalarPassTestSupport.h"
#include "optimizer/scalar/GoScalarPasses.h"

#include <gtest/gtest.h>

#include <functional>

using namespace cvmtest;

namespace {

// Each test builds a body with the helpers, runs the pass through Widen and compares the printed
// body. g_ and u_ are not automatic, so storing into them gives the narrow variable a read whose
// rewriting can be seen in the text.
class GoSmallVariableWideningTest : public ScalarPassTest {
protected:
    // Prepare builds the flow at the low class, and the class is raised to medium just before the
    // direct call of Run. The returned text is the body after widening.
    std::string Widen() {
        Prepare(GoOptimizeSettings::kLow);
        function_->Settings()->SetLevelClass(GoOptimizeSettings::kMedium);
        GoSmallVariableWidening::Run(*function_);
        return Body();
    }
    // Adds the marker statement that prints as 88(&v). A variable without one keeps its type, as
    // the case "no undefine" below shows, so a body meant to widen has to start with it.
    void Undefine(GoVar* v) {
        Statement(GoCvm::NewIndirect(GoCvm::kVarMark, v->Type(), Address(v), nullptr, nullptr, 0));
    }
    // g = (S32)v.
    void Use(GoVar* v) { Statement(Store(g_, GoCvm::NewCast(Load(v), S32(), 0))); }

    void SetUp() override {
        ScalarPassTest::SetUp();
        g_ = Variable(S32(), false, "g");
        u_ = Variable(U32(), false, "u");
    }

    GoVar* g_;
    GoVar* u_;
    TestFunction f_{"f"};
};

TEST_F(GoSmallVariableWideningTest, ANarrowLocalReadAtLeastAsOftenAsWrittenWidens) {
    GoVar* v = Variable(U8(), true, "v");
    Undefine(v);
    Statement(Store(v, Const(5, U8())));
    Use(v);
    // A read converted to the wide type is the wide read itself.
    Statement(Store(u_, GoCvm::NewCast(Load(v), U32(), 0)));
    // One store against two loads, so v qualifies. The stored 5 is converted (34) to the wide
    // type. The read for g is converted back to U8 and from there to S32, hence 34(34(v)).
    EXPECT_EQ(Widen(), "48: 88(&v)\n48: 50(&v,34(5))\n48: 50(&g,34(34(v)))\n48: 50(&u,v)\n");
    EXPECT_GE(v->Type()->Size(), 4u);
    EXPECT_NE(v->Type()->AsInteger(), nullptr);
    // The narrow reads convert back to the old type.
    const GoExprCvm* back = nullptr;
    // Finds the store to g and steps past its outer conversion to S32 to reach the inner one. The
    // stores in this body all go to named variables, so AsVarAddr is followed without a null test.
    for (GoCvmList::Iterator it = Block(0)->Begin(); it.current; Block(0)->IteratorNext(it)) {
        const GoExprCvm* e = it.current->Kind() == GoCvm::kExprStatement ? it.current->Op1() : nullptr;
        if (e && e->Kind() == GoCvm::kStore && e->Op1()->AsVarAddr()->Variable() == g_)
            back = e->Op2()->Op1();
    }
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(back->Type(), U8());
    EXPECT_EQ(back->Op1()->Type(), v->Type());
}

TEST_F(GoSmallVariableWideningTest, ACallResultGoesThroughATemporaryOfItsType) {
    GoVar* v = Variable(U8(), true, "v");
    Undefine(v);
    // The call still returns U8: its result lands in a temporary of that type, and the conversion
    // is applied to the read of the temporary.
    Statement(Store(v, Call(f_, {}, U8())));
    Use(v);
    EXPECT_EQ(Widen(), "48: 88(&v)\n48: 50(&t?,f())\n48: 50(&v,34(t?))\n48: 50(&g,34(34(v)))\n");
}

TEST_F(GoSmallVariableWideningTest, VariablesThatDoNotQualifyKeepTheirType) {
    struct Case {
        const char* name;
        PaType* (*type)();
        std::function<void(GoVar*)> body;
    } cases[] = {
        {"a partial read", [] { return U16(); },
         [this](GoVar* v) {
             // Two loads against one store, so the count would allow widening; the one-byte read
             // of the two-byte v is what rules it out.
             Undefine(v);
             Statement(Store(v, Const(1, U16())));
             Statement(Store(g_, GoCvm::NewCast(Load(v, U8()), S32(), 0)));
             Use(v);
         }},
        {"more stores than loads", [] { return U8(); },
         [this](GoVar* v) {
             // Two stores against one load. One of each would still pass, as the test with the
             // call result shows.
             Undefine(v);
             Statement(Store(v, Const(1, U8())));
             Statement(Store(v, Const(2, U8())));
             Use(v);
         }},
        {"no undefine", [] { return U8(); },
         [this](GoVar* v) {
             Statement(Store(v, Const(1, U8())));
             Use(v);
         }},
        {"a volatile read", [] { return U8(); },
         [this](GoVar* v) {
             Undefine(v);
             Statement(Store(v, Const(1, U8())));
             // The volatile qualifier sits on the pointed-to type of the address, while v and the
             // load itself have plain U8.
             Statement(Store(g_, GoCvm::NewCast(
                                     GoCvm::NewLoad(U8(), GoCvm::NewVarAddr(v, PointerTo(Volatile(U8()))),
                                                    nullptr, 0),
                                     S32(), 0)));
         }},
        {"bool", [] { return Bool(); },
         [this](GoVar* v) {
             Undefine(v);
             Statement(Store(v, Const(1, Bool())));
             Use(v);
         }},
        {"already wide", [] { return S32(); },
         [this](GoVar* v) {
             Undefine(v);
             Statement(Store(v, Const(1, S32())));
             Use(v);
         }},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.name);
        // One fixture object serves all the cases, so each ends the former setup and starts a new
        // one. The calls gtest makes around the test body keep the pairs complete.
        TearDown();
        SetUp();
        GoVar* v = Variable(test.type(), true, "v");
        test.body(v);
        Prepare(GoOptimizeSettings::kLow);
        // Taken after Prepare, so that the comparison covers the widening alone.
        std::string before = Body();
        GoSmallVariableWidening::Run(*function_);
        EXPECT_EQ(Body(), before);
        EXPECT_EQ(v->Type(), test.type());
    }
}

} // namespace
