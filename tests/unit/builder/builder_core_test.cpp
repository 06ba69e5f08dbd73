// The builder's core: call points riding in value records until a statement
// claims them, statement sequences, the operator tables as the operations use
// them, the internal errors of unknown codes, and the block allocator.

#include "builder/builder_support.h"
#include "parser/GoBuilderBlockAllocator.h"

#include <gtest/gtest.h>

namespace {

// Builds small expression and statement trees with GoBuilder over a parsed C unit and checks the
// node kinds, the ring of roots and the statement each call point ends up with. The unit is parsed
// before the builder is made, and the names handed to Load, Address and CallOf are the ones that
// unit declares. Builder operations take their operands by move and hand back new records, so the
// tests save raw pointers first and compare or delete through them later. The block allocator test
// needs neither unit nor builder and works on a chain of its own.
class BuilderCoreTest : public BuilderTest {
protected:
    void SetUp() override {
        BuilderTest::SetUp();
        // A fatal failure while the unit is parsed returns from SetUp here, so Builder() is not
        // reached without a unit, and gtest then skips the test body.
        ASSERT_NO_FATAL_FAILURE(Unit("int g(void); int h(void); int i, j;\n"
                                     "long *pl; char *pc;\n"
                                     "int f(void) { return g() + h(); }\n"));
        Builder();
    }
};

TEST_F(BuilderCoreTest, AStatementClaimsTheCallPointsOfItsValue) {
    GoBuilder& b = *builder_;
    GoBuilderValue first = CallOf("g", 2);
    GoBuilderValue second = CallOf("h", 3);
    ASSERT_EQ(first.callPoints.size(), 1u);
    ASSERT_EQ(second.callPoints.size(), 1u);
    // The pointers are taken before the records are moved into the sum; afterwards they are the
    // way to tell which call point is which.
    DiCallPoint* g = first.callPoints[0];
    DiCallPoint* h = second.callPoints[0];

    GoBuilderValue sum = b.BinaryOperation(1, Int(), std::move(first), std::move(second), nullptr);
    ASSERT_EQ(sum.callPoints.size(), 2u);
    EXPECT_EQ(sum.callPoints[0], g) << "the first operand's call point comes first";
    EXPECT_EQ(sum.callPoints[1], h);
    EXPECT_EQ(g->Statement(), nullptr);

    GoBuilderStatements sequence = b.ExpressionStatement(std::move(sum), Range(4));
    ASSERT_EQ(sequence.statements.size(), 1u);
    DiStatement* statement = sequence.statements[0];
    EXPECT_EQ(statement->Kind(), DiStatement::kExpression);
    EXPECT_EQ(g->Statement(), statement);
    EXPECT_EQ(h->Statement(), statement);
    EXPECT_TRUE(sequence.callPoints.empty());
    // The statement's sync root stands before its root.
    EXPECT_EQ(Ring(sequence.firstRoot), "89 48");
    EXPECT_EQ(sequence.firstRoot->AsSync()->Statement(), statement);

    // A later statement of a record without call points claims none.
    GoBuilder::Append(sequence, b.ExpressionStatement(Load("i"), Range(5)));
    // Appending joins the two statement lists, but g and h already belong to the first statement
    // and must not move to the newer one.
    ASSERT_EQ(sequence.statements.size(), 2u);
    EXPECT_EQ(g->Statement(), statement);
    EXPECT_EQ(h->Statement(), statement);
    Discard(sequence);
}

TEST_F(BuilderCoreTest, PendingCallPointsGoToTheLastStatementOfTheCombinedSequence) {
    GoBuilder& b = *builder_;
    // Without a range no statement is made: the call point stays pending.
    GoBuilderValue call = CallOf("g", 2);
    DiCallPoint* g = call.callPoints[0];
    GoBuilderStatements loose = b.ExpressionStatement(std::move(call), Range(0));
    EXPECT_TRUE(loose.statements.empty());
    EXPECT_EQ(Ring(loose.firstRoot), "48") << "no sync root without a statement";
    ASSERT_EQ(loose.callPoints.size(), 1u);

    // Appended to a sequence without statements, it stays pending there.
    GoBuilderStatements outer = b.Label();
    // The label's sequence has a root but no statement, so there is nothing to claim the call
    // point and it passes on to the outer pending list.
    GoBuilder::Append(outer, std::move(loose));
    EXPECT_EQ(outer.callPoints.size(), 1u);
    EXPECT_EQ(g->Statement(), nullptr);

    // Appended to one with statements, it goes to the last statement of the
    // combined sequence.
    GoBuilderStatements withStatements = b.ExpressionStatement(Load("i"), Range(3));
    GoBuilder::Append(withStatements, b.ExpressionStatement(Load("j"), Range(4)));
    GoBuilder::Append(withStatements, std::move(outer));
    ASSERT_EQ(withStatements.statements.size(), 2u);
    // The sequence appended last brings no statement of its own, so the last one is the statement
    // of j, at index 1, although the call's root stands after it in the ring.
    EXPECT_EQ(g->Statement(), withStatements.statements[1]);
    // Each statement contributes a sync root 89 and its root 48, then come the label's 0 and the
    // call's bare 48, which kept its place without a sync root.
    EXPECT_EQ(Ring(withStatements.firstRoot), "89 48 89 48 0 48");
    Discard(withStatements);
}

TEST_F(BuilderCoreTest, OperatorCodesMakeTheirNodeKinds) {
    GoBuilder& b = *builder_;
    struct Case {
        int32_t code;
        int32_t kind;
    };
    // Arithmetic, bitwise, shifts and comma; logical and, or.
    for (Case c : {Case{1, 14},
                   {2, 15},
                   {3, 16},
                   {4, 17},
                   {5, 18},
                   {6, 30},
                   {7, 28},
                   {8, 29},
                   {21, 25},
                   {22, 24},
                   {31, 73},
                   {29, 78},
                   {30, 79},
                   {25, 39},
                   {26, 40},
                   {11, 36},
                   {12, 35},
                   {27, 38},
                   {28, 37}}) {
        // Operands are loaded values here, in contrast to the assignments below, which need an
        // address on the left.
        GoBuilderValue v = b.BinaryOperation(c.code, Int(), Load("i"), Load("j"), nullptr);
        EXPECT_EQ(v.value->Kind(), c.kind) << "binary code " << c.code;
        delete v.value;
    }
    // Assignments through an address.
    for (Case c : {Case{9, 50},
                   {10, 50},
                   {13, 19},
                   {14, 20},
                   {15, 21},
                   {16, 22},
                   {17, 23},
                   {18, 33},
                   {19, 31},
                   {20, 32},
                   {23, 27},
                   {24, 26}}) {
        // The left operand is the address of i, not its value, because the node writes through it.
        // Codes 9 and 10 both give kind 50.
        GoBuilderValue v = b.BinaryOperation(c.code, Int(), Address("i"), Load("j"), nullptr);
        EXPECT_EQ(v.value->Kind(), c.kind) << "binary code " << c.code;
        EXPECT_NE(v.value->AsIndExpr(), nullptr) << "binary code " << c.code;
        delete v.value;
    }
    // Codes 6 to 9 are left out here: they take an address and carry a step, so they are checked
    // with the increments in the expression tests.
    for (Case c : {Case{2, 12}, {4, 13}, {5, 80}, {3, 49}}) {
        GoBuilderValue v = b.UnaryOperation(c.code, Int(), Load("i"), nullptr);
        EXPECT_EQ(v.value->Kind(), c.kind) << "unary code " << c.code;
        delete v.value;
    }
    // The node is remembered before the move, since code 1 must return that very node and not a
    // copy or a wrapper.
    GoBuilderValue same = Load("i");
    GoExprCvm* node = same.value;
    EXPECT_EQ(b.UnaryOperation(1, Int(), std::move(same), nullptr).value, node)
        << "code 1 returns the operand";
    delete node;
}

TEST_F(BuilderCoreTest, CodesWithoutANodeAreInternalErrors) {
    GoBuilder& b = *builder_;
    // 0 and 10 lie just outside the unary codes 1 to 9 that these tests build nodes with.
    for (int32_t code : {0, 10}) {
        GoBuilderValue operand = Load("i");
        GoExprCvm* node = operand.value;
        EXPECT_EQ(
            InternalErrors([&] { b.UnaryOperation(code, Int(), std::move(operand), nullptr); }),
            "[GoBuilder]: Unknown unary op")
            << "code " << code;
        // The failed operation leaves the operand tree alive, so it is deleted through the pointer
        // saved before the move.
        delete node;
    }
    // 0 and 38 lie just below and just above 1 and 37, the lowest and highest binary codes these
    // tests build.
    for (int32_t code : {0, 38}) {
        GoBuilderValue left = Load("i");
        GoBuilderValue right = Load("j");
        GoExprCvm* nodes[2] = {left.value, right.value};
        EXPECT_EQ(InternalErrors([&] {
                      b.BinaryOperation(code, Int(), std::move(left), std::move(right), nullptr);
                  }),
                  "[GoBuilder]: Unknown binary op")
            << "code " << code;
        delete nodes[0];
        delete nodes[1];
    }
    EXPECT_EQ(InternalErrors([] { GoBuilder::BitUnaryKind(5); }),
              "[GoBuilder]: No bit operator for this unary operator");
    // Code 21 is valid for ordinary operands, where it makes kind 25, but it has no counterpart
    // for bit fields.
    EXPECT_EQ(InternalErrors([] { GoBuilder::BitBinaryKind(21); }),
              "[GoBuilder]: No bit operator for this binary operator");
}

TEST(BlockAllocatorTest, BlocksHoldAlignedRequestsUpToTheirSpace) {
    SeenMessages seen;
    CaptureConsoleMessages(&seen);
    GoBuilderBlockAllocator::Chain chain = nullptr;

    // A whole block from an empty chain.
    void* whole = GoBuilderBlockAllocator::Allocate(chain, 32680);
    ASSERT_NE(whole, nullptr);
    // Writing the whole request lets a memory checker notice a block shorter than promised.
    std::memset(whole, 0xA5, 32680);
    GoBuilderBlockAllocator::Chain full = chain;

    // Every request starts aligned for any object, also after odd sizes.
    void* odd = GoBuilderBlockAllocator::Allocate(chain, 3);
    // After 3 bytes the next free address is odd for any aligned start, so the following request
    // has to skip ahead. With an alignment of 16, it starts at least 16 bytes after the first.
    void* next = GoBuilderBlockAllocator::Allocate(chain, 8);
    EXPECT_NE(chain, full) << "a full block gives way to a new one";
    EXPECT_EQ(reinterpret_cast<uintptr_t>(odd) % alignof(std::max_align_t), 0u);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(next) % alignof(std::max_align_t), 0u);
    EXPECT_GE(static_cast<char*>(next) - static_cast<char*>(odd), 3);
    *static_cast<double*>(next) = 1.5;

    // One byte more than a block holds is refused.
    try {
        // The refusal may show as a null result or as a console exception; both are accepted, and
        // the message checked below is what must be there.
        EXPECT_EQ(GoBuilderBlockAllocator::Allocate(chain, 32681), nullptr);
    } catch (const MsConsoleException&) {
    }
    MsConsole::Instance().Start();
    ASSERT_EQ(seen.seen.size(), 1u);
    EXPECT_NE(seen.seen[0].text.find("Too large request (32681)"), std::string::npos)
        << seen.seen[0].text;

    // The chain holds the full block and the one that replaced it; freeing takes the chain by
    // reference and leaves it null.
    GoBuilderBlockAllocator::FreeAll(chain);
    EXPECT_EQ(chain, nullptr);
}

} // namespace
