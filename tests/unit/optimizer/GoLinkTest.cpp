// Links from jumps and switch tables to labels, and the case table of a
// switch: its order, narrowing and clean-up.

#include "optimizer/CvmTestSupport.h"

#include <gtest/gtest.h>

using namespace cvmtest;

namespace {

// Builds gotos, conditional jumps and switches by hand, outside a function body, and checks the
// links that tie them to labels and the case table of a switch. A table keeps its cases in two
// orders at once, by value and by addition, and the fixture flattens both into vectors for
// comparison. Links work in both directions: a jump or case knows its target, and a label can be
// walked, emptied or deleted with its links following. GoCheckTree, which answers an empty string
// when it finds nothing wrong, backs up most tests.
class GoLinkTest : public CvmTest {
protected:
    // The table itself is asked for the next case and answers null after the last, which ends the
    // walk; in the order of addition a case knows its own successor.
    std::vector<int64_t> RingValues(const GoSwitchTable& table) {
        std::vector<int64_t> values;
        for (const GoCaseLabel* c = table.FirstCase(); c; c = table.NextCase(c))
            values.push_back(Int(c->Value()));
        return values;
    }
    std::vector<int64_t> AddedValues(const GoSwitchTable& table) {
        std::vector<int64_t> values;
        for (const GoCaseLabel* c = table.FirstAdded(); c; c = c->NextAdded())
            values.push_back(Int(c->Value()));
        return values;
    }
    // The high word is widened before the shift, since shifting a 32-bit word by 32 is undefined.
    // For -1 both words are 0xFFFFFFFF and the result is -1 again.
    static int64_t Int(const SsValue& value) {
        return static_cast<int64_t>(uint64_t{value.ToWord(1)} << 32 | value.ToWord(0));
    }
    SsValue Value(int64_t v, PaType* type) {
        auto bits = static_cast<uint64_t>(v);
        return SsValue::FromInt64(type->SsType(), static_cast<uint32_t>(bits),
                                  static_cast<uint32_t>(bits >> 32));
    }
};

// Counts the times it is told that its control flow changed.
class CountingFunction : public GoFunctionImpl {
public:
    explicit CountingFunction(PaSymbol* symbol) : GoFunctionImpl(symbol) {}
    // Counts calls, not dropped cases, and still does the base class's work, so the function
    // behaves as it would uncounted.
    bool MarkControlFlowStale() override {
        ++told;
        return GoFunctionImpl::MarkControlFlowStale();
    }
    int told = 0;
};

TEST_F(GoLinkTest, CasesKeepDescendingOrderAndTheOrderOfAddition) {
    // Locals are destroyed in reverse order, so the switch goes before the two labels it was built
    // with.
    std::unique_ptr<GoLabelCvm> fallback(GoCvm::NewLabel());
    std::unique_ptr<GoLabelCvm> target(GoCvm::NewLabel());
    std::unique_ptr<GoSwitchCvm> sw(GoCvm::NewSwitch(fallback.get(), Load(Variable(S16()))));
    for (int v : {2, 9, 5})
        sw->AddCase(Value(v, S16()), target.get());
    EXPECT_EQ(RingValues(sw->Table()), (std::vector<int64_t>{9, 5, 2}));
    EXPECT_EQ(AddedValues(sw->Table()), (std::vector<int64_t>{2, 9, 5}));
    EXPECT_EQ(sw->Table().CaseCount(), 3);

    // An equal value goes before the case already there.
    std::unique_ptr<GoLabelCvm> other(GoCvm::NewLabel());
    sw->AddCase(Value(5, S16()), other.get());
    // The values now run 9, 5, 5, 2; the target tells the new 5 from the old one.
    const GoCaseLabel* second = sw->Table().NextCase(sw->Table().FirstCase());
    EXPECT_EQ(second->Target(), other.get());
    EXPECT_EQ(Int(second->Value()), 5);
    EXPECT_EQ(GoCheckTree(sw.get()), "");

    // A case value takes the switch's value type.
    sw->AddCase(Value(70000, S32()), target.get());
    // Cut to 16 bits, 70000 is 70000 - 65536 = 4464, still above 9, so the first case is the one
    // just added.
    EXPECT_EQ(sw->Table().FirstCase()->Value().Type(), S16()->SsType());
}

TEST_F(GoLinkTest, NarrowingDropsTheCasesThatCanNoLongerMatch) {
    CountingFunction function(&functionSymbol_);
    std::unique_ptr<GoLabelCvm> fallback(GoCvm::NewLabel());
    std::unique_ptr<GoLabelCvm> target(GoCvm::NewLabel());
    std::unique_ptr<GoSwitchCvm> sw(GoCvm::NewSwitch(fallback.get(), Load(Variable(U16()))));
    sw->AddCase(Value(1, U16()), target.get());
    sw->AddCase(Value(300, U16()), target.get());
    // 300 is above 255 and goes, 1 stays. A dropped case takes a way out of the switch with it,
    // hence the function passed along to be told.
    sw->Table().NarrowType(U8(), &function);
    EXPECT_EQ(AddedValues(sw->Table()), (std::vector<int64_t>{1}));
    EXPECT_EQ(function.told, 1);
    EXPECT_EQ(sw->Table().ValueType(), U8());
    EXPECT_EQ(sw->Table().FirstCase()->Value().Type(), U8()->SsType());
    EXPECT_EQ(GoCheckTree(sw.get()), "");
}

TEST_F(GoLinkTest, NarrowingKeepsASignExtendedCase) {
    CountingFunction function(&functionSymbol_);
    std::unique_ptr<GoLabelCvm> fallback(GoCvm::NewLabel());
    std::unique_ptr<GoLabelCvm> target(GoCvm::NewLabel());
    std::unique_ptr<GoSwitchCvm> sw(GoCvm::NewSwitch(fallback.get(), Load(Variable(S16()))));
    sw->AddCase(Value(-1, S16()), target.get());
    sw->AddCase(Value(-200, S16()), target.get());
    sw->AddCase(Value(127, S16()), target.get());
    // What counts is whether the value survives the round trip through 8 bits: -1 becomes 0xFF and
    // extends back to -1, while -200 is 0xFF38, whose low byte 0x38 reads as 56. 127 is the upper
    // limit of the range.
    sw->Table().NarrowType(S8(), &function);
    EXPECT_EQ(AddedValues(sw->Table()), (std::vector<int64_t>{-1, 127}));
    EXPECT_EQ(function.told, 1) << "-200 does not fit";
}

TEST_F(GoLinkTest, RemovingTheCasesThatGoToTheDefault) {
    std::unique_ptr<GoLabelCvm> fallback(GoCvm::NewLabel());
    std::unique_ptr<GoLabelCvm> target(GoCvm::NewLabel());
    std::unique_ptr<GoSwitchCvm> sw(GoCvm::NewSwitch(fallback.get(), Load(Variable(S16()))));
    sw->AddCase(Value(1, S16()), fallback.get());
    sw->AddCase(Value(2, S16()), target.get());
    sw->AddCase(Value(3, S16()), fallback.get());
    EXPECT_TRUE(sw->Table().RemoveDefaultCases());
    EXPECT_EQ(AddedValues(sw->Table()), (std::vector<int64_t>{2}));
    // The result says whether a case was removed, so a second call with nothing left to do answers
    // false.
    EXPECT_FALSE(sw->Table().RemoveDefaultCases());
    // Retargeting the link of the last case, 2, turns it into a default case, so the next call
    // empties the table in both orders.
    sw->Table().FirstCase()->TargetLink().LinkTo(fallback.get());
    EXPECT_TRUE(sw->Table().RemoveDefaultCases());
    EXPECT_EQ(sw->Table().CaseCount(), 0);
    EXPECT_EQ(sw->Table().FirstAdded(), nullptr);
    EXPECT_EQ(GoCheckTree(sw.get()), "");
}

TEST_F(GoLinkTest, DeletingALabelLeavesItsJumpsWithoutTarget) {
    // A plain pointer, because the label is deleted halfway through while two jumps and a case
    // still link to it.
    GoLabelCvm* label = GoCvm::NewLabel();
    std::unique_ptr<GoLabelCvm> fallback(GoCvm::NewLabel());
    std::unique_ptr<GoJumpCvm> a(GoCvm::NewGoto(label));
    std::unique_ptr<GoJumpCvm> b(GoCvm::NewCondJump(GoCvm::kJumpIfFalse, label, Const(1, S16())));
    std::unique_ptr<GoSwitchCvm> sw(GoCvm::NewSwitch(fallback.get(), Load(Variable(S16()))));
    sw->AddCase(Value(4, S16()), label);
    delete label;
    EXPECT_EQ(a->Target(), nullptr);
    EXPECT_EQ(b->Target(), nullptr);
    EXPECT_EQ(sw->Table().FirstCase()->Target(), nullptr);
    // The links are still usable.
    a->SetTarget(fallback.get());
    EXPECT_EQ(a->Target(), fallback.get());
    EXPECT_EQ(GoCheckTree(a.get()) + GoCheckTree(fallback.get()), "");
}

TEST_F(GoLinkTest, WalkingAndRetargetingTheLinksOfALabel) {
    std::unique_ptr<GoLabelCvm> from(GoCvm::NewLabel());
    std::unique_ptr<GoLabelCvm> to(GoCvm::NewLabel());
    std::unique_ptr<GoJumpCvm> old(GoCvm::NewGoto(to.get()));
    std::unique_ptr<GoJumpCvm> a(GoCvm::NewGoto(from.get()));
    std::unique_ptr<GoJumpCvm> b(GoCvm::NewGoto(from.get()));

    GoLabelCvm::LinkIterator it = from->LinksBegin();
    ASSERT_NE(it.current, nullptr);
    EXPECT_FALSE(from->LinksOwnerDiffers(it, a.get()));
    EXPECT_EQ(from->LinksNext(it), b.get());
    EXPECT_EQ(from->LinksNext(it), nullptr);
    // Past the last link the iterator's owner counts as null, so it differs from a but not from
    // nullptr.
    EXPECT_TRUE(from->LinksOwnerDiffers(it, a.get()));
    EXPECT_FALSE(from->LinksOwnerDiffers(it, nullptr));

    from->LinkHead()->RetargetAll(to.get());
    EXPECT_EQ(a->Target(), to.get());
    EXPECT_EQ(b->Target(), to.get());
    EXPECT_TRUE(from->LinkHead()->IsAlone());
    // Appended after the links the label had.
    std::vector<GoCvm*> owners;
    it = to->LinksBegin();
    // LinksBegin already stands on the first link, so its owner is read from the iterator;
    // LinksNext would step over it.
    for (GoCvm* owner = static_cast<GoUseDef*>(it.current)->Owner(); owner;
         owner = to->LinksNext(it))
        owners.push_back(owner);
    EXPECT_EQ(owners, (std::vector<GoCvm*>{old.get(), a.get(), b.get()}));

    b->SetTarget(nullptr);
    EXPECT_EQ(b->Target(), nullptr);
    EXPECT_TRUE(b->Link().IsAlone());
    EXPECT_EQ(GoCheckTree(to.get()) + GoCheckTree(from.get()), "");
}

} // namespace
