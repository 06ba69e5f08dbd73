// Bit-field recognition with the MAXQ target control, which accepts bit-field
// loads of 8- and 16-bit values in __io memory: the demanded-bits and
// origin analyses, one-bit tests, field reads and volatile locations.

#include "optimizer/ScalarPassTestSupport.h"
#include "optimizer/scalar/GoScalarPasses.h"
#include "parser/PaTypeToOther.h"

#include <gtest/gtest.h>

#include <functional>

using namespace cvmtest;

namespace {

// Builds small trees over port_, plain_ and vport_, lets Prepare run the early passes, runs
// GoBitFieldPass and compares the printed body with an expected string; two tests query the pass's
// analysis functions directly instead. In those strings 44<5,3> is a load of the field of 3 bits
// starting at bit 5 and 43<5,3> the matching store; 28 is and, 29 or, 24 a right shift, 25 a left
// shift, and masks are printed in decimal. Tests with several cases call TearDown and SetUp
// between them, which replaces the variables held here, so trees must be built after that point.
class BitFieldTest : public ScalarPassTest {
protected:
    void SetUp() override {
        ScalarPassTest::SetUp();
        // __io data pointers, as the MAXQ description registers them.
        PaTypeToOther::Instance().RegisterPointer(2, 18, MaxqPointerType(18), 2, 2, true, false);
        port_ = Variable(InIo(U16()), false, "port");
        plain_ = Variable(U16(), false, "plain");
        vport_ = Variable(Volatile(InIo(U16())), false, "vport");
        y_ = Variable(U16(), false, "y");
    }

    // Combines the tq_memory_attribute flag with memory attribute 2, which is stored in the
    // qualifier set from bit 8 upwards.
    static PaType* InIo(PaType* type) {
        return pa_type_for_il_type(f_make_qualified_type(
            type->IlType(), tq_memory_attribute | (a_type_qualifier_set(2) << 8)));
    }
    GoExprCvm* C(int64_t value) { return Const(value, U16()); }
    // The jump skips the store when the condition holds, so y_ becomes 1 only on the false path.
    // The compare under test is thus in the first statement, the one Recognize returns.
    void If(GoExprCvm* condition) {
        GoLabelCvm* end = GoCvm::NewLabel();
        Jump(GoCvm::kJumpIfTrue, condition, end);
        Statement(Store(y_, C(1)));
        AddLabel(end);
    }
    // The pass over the body at Low, with module switches 11 and 29 as given;
    // the first statement.
    std::string Recognize(bool multiBit = false, bool volatileToo = false) {
        std::string body = RecognizeAll(multiBit, volatileToo);
        // Without a line break find gives npos, and substr then returns the whole body.
        return body.substr(0, body.find('\n'));
    }
    std::string RecognizeAll(bool multiBit, bool volatileToo = false) {
        // Both switch objects live until the function returns, so the settings cover Prepare, the
        // pass and the printing alike.
        ModuleSwitch eleven(11, multiBit);
        ModuleSwitch twentyNine(29, volatileToo);
        Prepare(GoOptimizeSettings::kLow);
        GoBitFieldPass pass(*function_);
        pass.Run(*function_->CtrlFlow());
        return Body();
    }

    GoVar* port_;
    GoVar* plain_;
    GoVar* vport_;
    GoVar* y_;
};

TEST_F(BitFieldTest, DemandedBitsFlowDownAndOriginsUp) {
    GoVar* s = Variable(S32(), true, "s");
    struct Case {
        const char* name;
        GoExprCvm* load;
        GoExprCvm* tree;
        // Bits of the load that the tree's result depends on. In the first case the mask asks for
        // 0xF of the shift's result, which is 0xF0 of x. In the second, carries let bit 4 of the
        // sum depend on bits 0 to 4, hence 0x1F.
        uint64_t bits;
        // Where the masked value's bits come from: null after an addition.
        GoExprCvm* topSource;
        int32_t shift;
    };
    GoExprCvm* x1 = Load(port_);
    GoExprCvm* x2 = Load(port_);
    GoExprCvm* s1 = Load(s);
    Case cases[] = {
        {"(x >> 4) & 0xF", x1, Bin(GoCvm::kAnd, Bin(GoCvm::kShr, x1, C(4)), C(0xF)), 0xF0, x1, 4},
        {"(x + 1) & 0x10", x2, Bin(GoCvm::kAnd, Bin(GoCvm::kAdd, x2, C(1)), C(0x10)), 0x1F, nullptr, 0},
        {"(s >> 3) & sign bit: the operand's sign bit", s1,
         Bin(GoCvm::kAnd, Bin(GoCvm::kShr, s1, Const(3, S32())), Const(INT32_MIN, S32())),
         0x80000000u, s1, 3},
    };
    Input(GoOptimizeSettings::kLow);
    GoBitFieldPass pass(*function_);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The walk from the root has to come first: the OriginOf queries below ask about nodes of
        // this tree.
        pass.DemandRoot(c.tree);
        const GoBitOrigin* load = pass.OriginOf(c.load);
        ASSERT_NE(load, nullptr);
        EXPECT_EQ(load->bits, c.bits);
        EXPECT_EQ(load->source, c.load);
        const GoBitOrigin* top = pass.OriginOf(c.tree);
        // An origin record is expected even for the addition; only the source inside it is null
        // there.
        ASSERT_NE(top, nullptr);
        EXPECT_EQ(top->source, c.topSource);
        EXPECT_EQ(top->shift, c.shift);
        // These trees were never added as statements, so the test deletes them itself.
        GoDeleteTrees(nullptr, c.tree);
    }
}

// The order of the two types matters: S16 with Float gives 5, Float with S16 gives 10. Equal types
// give 0, and types that differ only in sign give 1.
TEST_F(BitFieldTest, ConversionClasses) {
    EXPECT_EQ(GoBitFieldPass::ConversionClass(S16(), S16()), 0);
    EXPECT_EQ(GoBitFieldPass::ConversionClass(S16(), U16()), 1);
    EXPECT_EQ(GoBitFieldPass::ConversionClass(S8(), S16()), 2);
    EXPECT_EQ(GoBitFieldPass::ConversionClass(U8(), S16()), 3);
    EXPECT_EQ(GoBitFieldPass::ConversionClass(S32(), U16()), 4);
    EXPECT_EQ(GoBitFieldPass::ConversionClass(S16(), Float()), 5);
    EXPECT_EQ(GoBitFieldPass::ConversionClass(U16(), PointerTo(S16())), 8);
    EXPECT_EQ(GoBitFieldPass::ConversionClass(Float(), S16()), 10);
}

TEST_F(BitFieldTest, OneBitTestsBecomeTestsOfAOneBitLoad) {
    struct Case {
        const char* name;
        int32_t kind;
        int64_t mask;
        // Masked with 0x20, a value can only be 0 or 0x20, so comparing it with 0x20 says the same
        // as comparing it with 0 and the expected text ends in 0. Under the mask 0x30 the value
        // 0x10 is one of four, so that comparison keeps its 16.
        int64_t against;
        bool plainMemory;
        const char* expected;
    } cases[] = {
        {"(x & 0x20) != 0", GoCvm::kNe, 0x20, 0, false, "8: 40(44<5,1>(&port),0)"},
        // The early passes make the equality an inequality with the targets swapped.
        {"(x & 0x20) == 0x20", GoCvm::kEq, 0x20, 0x20, false, "8: 40(44<5,1>(&port),0)"},
        {"(x & 1) != 0", GoCvm::kNe, 1, 0, false, "8: 40(44<0,1>(&port),0)"},
        {"(x & 0x30) == 0x10: not one bit", GoCvm::kEq, 0x30, 0x10, false,
         "8: 40(28(port,48),16)"},
        {"(x & 0x30) != 0: two bits", GoCvm::kNe, 0x30, 0, false, "8: 40(28(port,48),0)"},
        {"ordinary memory: the target has no bit-field load", GoCvm::kNe, 0x20, 0, true,
         "8: 40(28(plain,32),0)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TearDown();
        SetUp();
        // Picked after SetUp, because SetUp assigns new variables to port_ and plain_.
        GoVar* x = c.plainMemory ? plain_ : port_;
        If(GoCvm::NewCompare(c.kind, 0, Bin(GoCvm::kAnd, Load(x), C(c.mask)), C(c.against)));
        EXPECT_EQ(Recognize(), c.expected);
    }
}

TEST_F(BitFieldTest, FieldReadsWiderThanOneBitNeedModuleSwitch11) {
    Statement(Store(y_, Bin(GoCvm::kAnd, Bin(GoCvm::kShr, Load(port_), C(5)), C(7))));
    EXPECT_EQ(Recognize(false), "48: 50(&y,28(24(port,5),7))");
    TearDown();
    SetUp();
    // The shift by 5 moves bit 5 to the bottom and the mask 7 keeps three bits, so the tree reads
    // bits 5 to 7, the field <5,3>.
    Statement(Store(y_, Bin(GoCvm::kAnd, Bin(GoCvm::kShr, Load(port_), C(5)), C(7))));
    EXPECT_EQ(Recognize(true), "48: 50(&y,44<5,3>(&port))");
    TearDown();
    SetUp();
    Statement(Store(y_, Bin(GoCvm::kAnd, Bin(GoCvm::kShr, Load(port_), C(5)), C(1))));
    EXPECT_EQ(Recognize(false), "48: 50(&y,44<5,1>(&port))") << "one bit needs no switch";
    TearDown();
    SetUp();
    Statement(Store(y_, Bin(GoCvm::kAnd, Load(port_), C(0xFFFF))));
    // The early passes drop the mask of the whole width.
    EXPECT_EQ(Recognize(true), "48: 50(&y,port)") << "the whole width is no field";
}

TEST_F(BitFieldTest, AVolatileLocationNeedsSwitch29OrItsSpecialFlag) {
    // The load is built by hand here because the special flag belongs to the load node, not to the
    // variable or its type.
    auto build = [this](uint8_t special) {
        GoExprCvm* load = GoCvm::NewLoad(vport_->Type(), Address(vport_), nullptr, special);
        If(GoCvm::NewCompare(GoCvm::kNe, 0, Bin(GoCvm::kAnd, load, C(0x20)), C(0)));
    };
    build(0);
    EXPECT_EQ(Recognize(), "8: 40(28(vport,32),0)");
    TearDown();
    SetUp();
    build(0);
    // Switch 11 stays off: the field is one bit wide, so switch 29 alone decides this case.
    EXPECT_EQ(Recognize(false, true), "8: 40(44<5,1>(&vport),0)");
    TearDown();
    SetUp();
    build(1);
    EXPECT_EQ(Recognize(), "8: 40(44<5,1>(&vport),0)");
}

TEST_F(BitFieldTest, StoresOfOneRunOfBitsBecomeBitFieldStores) {
    GoVar* v = Variable(U16(), true, "v");
    // Shifts v up to the field's first bit and cuts it to the field. A recognized store drops both
    // steps and takes plain v: 0x38 covers bits 3 to 5, so field(3, 0x38) ends up as
    // 43<3,3>(&port,v).
    auto field = [&](int shift, int64_t mask) {
        return Bin(GoCvm::kAnd, Bin(GoCvm::kShl, Load(v), C(shift)), C(mask));
    };
    struct Case {
        const char* name;
        // A function rather than a finished tree, so that the nodes are made only after the case's
        // own SetUp.
        std::function<GoExprCvm*()> value;
        bool multiBit;
        const char* expected;
    } cases[] = {
        {"r = (r & ~0x20) | ((v << 5) & 0x20)",
         [&] { return Bin(GoCvm::kOr, Bin(GoCvm::kAnd, Load(port_), C(~0x20)), field(5, 0x20)); },
         false, "48: 43<5,1>(&port,v)\n"},
        {"r = (r & ~0x38) | ((v << 3) & 0x38)",
         [&] { return Bin(GoCvm::kOr, Bin(GoCvm::kAnd, Load(port_), C(~0x38)), field(3, 0x38)); },
         true, "48: 43<3,3>(&port,v)\n"},
        {"the same with single-bit fields only",
         [&] { return Bin(GoCvm::kOr, Bin(GoCvm::kAnd, Load(port_), C(~0x38)), field(3, 0x38)); },
         false, "48: 50(&port,29(28(port,65479),28(25(v,3),56)))\n"},
        {"r = (r & ~0x30) | ((v << 4) & 0x30) | 0x40: the constant bit after",
         [&] {
             return Bin(GoCvm::kOr,
                        Bin(GoCvm::kOr, Bin(GoCvm::kAnd, Load(port_), C(~0x30)), field(4, 0x30)),
                        C(0x40));
         },
         true, "48: 43<4,2>(&port,v)\n48: 50(&port,29(port,64))\n"},
        {"without the field's mask the operands overlap: nothing",
         [&] {
             return Bin(GoCvm::kOr,
                        Bin(GoCvm::kOr, Bin(GoCvm::kAnd, Load(port_), C(~0x30)),
                            Bin(GoCvm::kShl, Load(v), C(4))),
                        C(0x40));
         },
         true, "48: 50(&port,29(29(28(port,65487),25(v,4)),64))\n"},
        {"r = r | 0x40 keeps its shape",
         [&] { return Bin(GoCvm::kOr, Load(port_), C(0x40)); }, true,
         "48: 50(&port,29(port,64))\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TearDown();
        SetUp();
        // The lambdas hold v by reference, so this assignment must come before c.value();
        // otherwise they would load the variable of the function just torn down.
        v = Variable(U16(), true, "v");
        Statement(Store(port_, c.value()));
        // The whole body is compared because one case yields two statements.
        EXPECT_EQ(RecognizeAll(c.multiBit), c.expected);
    }
}

// t = r; r = (t & ~0x20) | ((t >> 3) & 0x20): the temporary read twice is
// replaced by the read of r it stands for; the stored bit, bit 8 of r, is
// then read as a field of its own.
TEST_F(BitFieldTest, AKnownTemporaryValueLeadsBackToTheLocation) {
    GoVar* t = Temporary(U16(), "t");
    Statement(Store(t, Load(port_)));
    Statement(Store(port_, Bin(GoCvm::kOr, Bin(GoCvm::kAnd, Load(t), C(~0x20)),
                               Bin(GoCvm::kAnd, Bin(GoCvm::kShr, Load(t), C(3)), C(0x20)))));
    Prepare(GoOptimizeSettings::kLow);
    GoBitFieldPass pass(*function_);
    // Forwarding gets the same pass object that runs afterwards, since what it learns about
    // temporaries is kept there; this is why RecognizeAll, which makes its own pass, is not used.
    GoTemporaryForwarding::Run(*function_, pass);
    ASSERT_TRUE(pass.HasKnownValue(t));
    pass.Run(*function_->CtrlFlow());
    // Bit 5 of the stored value is bit 5 + 3 = 8 of port_, hence the load <8,1>. The store to t is
    // gone from the body.
    EXPECT_EQ(Body(), "48: 43<5,1>(&port,44<8,1>(&port))\n");
}

// t = r & 0x20; y = t << 3 (or y = (t | z) << 3): forwarded, the masked bit
// is read as a one-bit field moved back up by a shift of its own; the outer
// shift is distributed over the or and merged with it.
TEST_F(BitFieldTest, AFieldBelowAShiftMergesItsShiftWithTheOuterOne) {
    struct Case {
        bool withOr;
        const char* forwarded;
        // The field load yields 0 or 1, so it needs a shift by 5 to stand for the masked bit; with
        // the outer shift by 3 that makes 8. The operand z was never a field and is shifted by 3
        // only.
        const char* recognized;
    } cases[] = {
        {false, "48: 50(&y,25(28(port,32),3))\n", "48: 50(&y,25(44<5,1>(&port),8))\n"},
        {true, "48: 50(&y,25(29(28(port,32),z),3))\n",
         "48: 50(&y,29(25(44<5,1>(&port),8),25(z,3)))\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.withOr);
        TearDown();
        SetUp();
        GoVar* t = Temporary(U16(), "t");
        GoVar* z = Variable(U16(), true, "z");
        Statement(Store(t, Bin(GoCvm::kAnd, Load(port_), C(0x20))));
        GoExprCvm* shifted = c.withOr ? Bin(GoCvm::kOr, Load(t), Load(z)) : Load(t);
        Statement(Store(y_, Bin(GoCvm::kShl, shifted, C(3))));
        Prepare(GoOptimizeSettings::kLow);
        GoBitFieldPass pass(*function_);
        GoTemporaryForwarding::Run(*function_, pass);
        // Checked before the pass runs, to separate the two steps: t, read once here, has already
        // been replaced by its value.
        EXPECT_EQ(Body(), c.forwarded);
        pass.Run(*function_->CtrlFlow());
        EXPECT_EQ(Body(), c.recognized);
    }
}

} // namespace
