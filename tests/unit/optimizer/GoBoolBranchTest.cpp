// The boolean-branch pass on small functions: the normalized tests, the
// merged bit tests, the combined tests, the flag diamonds turned into stores
// and the threaded flag chains. Each rewritten function is also run, before
// and after, on every input, and must give the same results.

#include "optimizer/FlowTestSupport.h"
#include "optimizer/GoDataFlow.h"
#include "optimizer/scalar/GoScalarPasses.h"
#include "parser/qor_specific/PaTypeQor.h"

#include <gtest/gtest.h>

#include <functional>
#include <map>

using namespace cvmtest;

namespace {

// Builds small control-flow graphs by hand, lets the boolean-branch pass rewrite them and checks
// the outcome as text and by interpretation. The text side prints a block's test and targets, or
// its stored value, from the expression trees. The running side walks the blocks with a map of
// variable values, and a driver repeats that for each combination of inputs. Tests that compare
// results record them before the pass runs, since it changes the function in place. Tests that
// loop over cases or level classes tear down and set up the fixture each time, so each starts from
// a new function.
class GoBoolBranchTest : public FlowTest {
protected:
    // Runs the function over its blocks with the given variable values; the
    // values at the exit. A variable is a 16-bit cell; bool values are 0 or 1.
    std::map<uint32_t, int64_t> Execute(std::map<uint32_t, int64_t> memory) {
        // Memory comes in by value, so one run leaves nothing behind for the next. A block has to
        // end in a taken jump or an exit: if its statements run out with no target chosen, next
        // stays null, the walk stops and the run counts as a failure. The step limit does the same
        // for a flow that loops for ever.
        GoBasicBlock* block = function_->CtrlFlow()->FirstBlock();
        for (int steps = 0; block && steps < 1000; ++steps) {
            GoBasicBlock* next = nullptr;
            for (GoCvmList::Iterator it = block->Begin(); it.current && !next;
                 block->IteratorNext(it)) {
                GoRootCvm* root = it.current;
                switch (root->Kind()) {
                case GoCvm::kExprStatement:
                    Eval(root->AsRootExpr()->Expression(), memory);
                    break;
                case GoCvm::kJumpIfTrue:
                    // An untaken test leaves next null, so the walk goes on to the goto behind it,
                    // which gives the false target.
                    if (Eval(root->AsRootExpr()->Expression(), memory) != 0)
                        next = root->AsJump()->Target()->Block();
                    break;
                case GoCvm::kGoto:
                    next = root->AsJump()->Target()->Block();
                    break;
                case GoCvm::kExit:
                    return memory;
                default:
                    break;
                }
            }
            block = next;
        }
        ADD_FAILURE() << "the function does not reach its exit";
        return memory;
    }

    // Cuts a value to the width of its type and extends it to 64 bits again, by sign for plain
    // integers and with zeros otherwise. With 16 bits, 0x8000 becomes -32768 as a plain integer
    // and stays 32768 in another type.
    static int64_t Fit(PaType* type, int64_t value) {
        // A bool keeps bit 0 alone, which also makes its complement work: ~1 is -2, whose bit 0 is
        // clear, so the result is false.
        if (GoIsBoolType(type))
            return value & 1;
        int bits = type->SsTypeByteProperty();
        if (bits <= 0 || bits >= 64)
            return value;
        auto u = static_cast<uint64_t>(value) & ((uint64_t{1} << bits) - 1);
        if (type->IsPlainInteger() && (u >> (bits - 1)) & 1)
            u |= ~((uint64_t{1} << bits) - 1);
        return static_cast<int64_t>(u);
    }

    // Fits the result of each arithmetic node to that node's own type, so wrap-around and sign
    // come out as the typed expression has them. Stores change memory as a side effect.
    int64_t Eval(GoExprCvm* e, std::map<uint32_t, int64_t>& memory) {
        PaType* type = e->Type();
        switch (e->Kind()) {
        case GoCvm::kConst:
            return Fit(type, e->AsConst()->Value64());
        case GoCvm::kLoad:
            // The load's type decides how much of the cell is seen: an 8-bit load of 0x0104 gives
            // 4. The address has to be a variable's own. A variable without a value reads as 0,
            // because the map creates its entry.
            return Fit(type, memory[e->Op1()->AsVarAddr()->Variable()->Number()]);
        case GoCvm::kStore: {
            int64_t value = Fit(type, Eval(e->Op2(), memory));
            memory[e->Op1()->AsVarAddr()->Variable()->Number()] = value;
            return value;
        }
        case GoCvm::kCast: {
            int64_t value = Eval(e->Op1(), memory);
            // Non-zero is tested on the whole operand: x & 8 can give 8, which must become 1 as
            // bool, while keeping bit 0 would make it 0.
            return GoIsBoolType(type) ? value != 0 : Fit(type, value);
        }
        case GoCvm::kCompl:
            return Fit(type, ~Eval(e->Op1(), memory));
        case GoCvm::kBitLoadSigned: {
            // The field is taken from bit 0 up and its top bit is spread: with width 4, the bits
            // 1101 (13) become -3.
            int width = e->AsBit()->BitWidth();
            auto u = static_cast<uint64_t>(Eval(e->Op1(), memory)) & ((uint64_t{1} << width) - 1);
            if ((u >> (width - 1)) & 1)
                u |= ~((uint64_t{1} << width) - 1);
            return Fit(type, static_cast<int64_t>(u));
        }
        default:
            break;
        }
        // Both operands are evaluated, with no short circuit. Kinds with one operand have to
        // return from the switch above, since Op2 is read here too.
        int64_t a = Eval(e->Op1(), memory);
        int64_t b = Eval(e->Op2(), memory);
        switch (e->Kind()) {
        case GoCvm::kAdd:
            return Fit(type, a + b);
        case GoCvm::kMul:
            return Fit(type, a * b);
        case GoCvm::kShr:
            // The operand is already extended by its type, so one shift serves both signs: 0x8030
            // >> 4 is 2051 for an unsigned 16-bit x and -2045 for a signed one.
            return Fit(type, a >> b);
        case GoCvm::kAnd:
            return Fit(type, a & b);
        case GoCvm::kOr:
            return Fit(type, a | b);
        case GoCvm::kXor:
            return Fit(type, a ^ b);
        case GoCvm::kEq:
            return a == b;
        case GoCvm::kNe:
            return a != b;
        default:
            // An unknown kind fails the test at once; a silent 0 could make the runs before and
            // after agree by accident.
            ADD_FAILURE() << "node of kind " << e->Kind();
            return 0;
        }
    }

    // The condition as text: loads by variable name.
    static std::string Text(const GoExprCvm* e) {
        // Comparisons are printed bare and other two-operand nodes in parentheses, so the expected
        // strings also show how the tree is nested.
        switch (e->Kind()) {
        case GoCvm::kConst:
            return std::to_string(e->AsConst()->Value64());
        case GoCvm::kLoad: {
            const GoVarAddrCvm* address = e->Op1()->AsVarAddr();
            return address ? address->Variable()->Symbol()->Name() : "*(" + Text(e->Op1()) + ")";
        }
        case GoCvm::kCast:
            // Only bool is told apart: a cast to another type prints as int(...) whatever its
            // width or sign, so a test that cares about such a type has to check it on the node.
            return (GoIsBoolType(e->Type()) ? "bool(" : "int(") + Text(e->Op1()) + ")";
        case GoCvm::kCompl:
            return "~" + Text(e->Op1());
        default:
            break;
        }
        const char* op = "?";
        switch (e->Kind()) {
        case GoCvm::kAdd: op = " + "; break;
        case GoCvm::kMul: op = " * "; break;
        case GoCvm::kShr: op = " >> "; break;
        case GoCvm::kAnd: op = " & "; break;
        case GoCvm::kOr: op = " | "; break;
        case GoCvm::kXor: op = " ^ "; break;
        case GoCvm::kEq: return Text(e->Op1()) + " == " + Text(e->Op2());
        case GoCvm::kNe: return Text(e->Op1()) + " != " + Text(e->Op2());
        default: break;
        }
        return "(" + Text(e->Op1()) + op + Text(e->Op2()) + ")";
    }

    // The block's test and its two targets as "cond ? B<n> : B<m>", or the
    // goto alone as "-> B<n>".
    std::string Branch(int number) {
        GoBasicBlock* b = Block(number);
        if (!b)
            return "no block";
        // The goto has to be the block's last root and the test the one just before it. A block
        // that ends otherwise, such as the exit block, gives "no goto".
        GoJumpCvm* jump = b->Last()->AsJump(GoCvm::kGoto);
        if (!jump)
            return "no goto";
        GoRootCvm* before = jump->PrevIn(b->First());
        GoJumpCvm* test = before ? before->AsJump(GoCvm::kJumpIfTrue) : nullptr;
        if (!test)
            return "-> " + BlockName(jump->Target());
        return Text(test->Expression()) + " ? " + BlockName(test->Target()) + " : " +
               BlockName(jump->Target());
    }

    // The value a block's only store puts.
    std::string Stored(int number) {
        // Takes the first expression statement and reads its second operand as the value, so the
        // block must exist and that statement must be a store.
        GoBasicBlock* b = Block(number);
        for (GoCvmList::Iterator it = b->Begin(); it.current; b->IteratorNext(it)) {
            if (it.current->Kind() == GoCvm::kExprStatement)
                return Text(it.current->AsRootExpr()->Expression()->Op2());
        }
        return "no store";
    }

    GoCmpCvm* Ne(GoExprCvm* a, int64_t c) { return Cmp(GoCvm::kNe, a, c); }
    GoCmpCvm* Cmp(int32_t kind, GoExprCvm* a, int64_t c) {
        return GoCvm::NewCompare(kind, 0, a, Const(c, a->Type()));
    }
    GoExprCvm* Bits(GoVar* x, int64_t mask) { return GoCvm::NewAnd(Load(x), Const(mask, x->Type())); }
    void Set(GoVar* v, int64_t value) { Statement(Store(v, Const(value, v->Type()))); }

    // if (test) goto T; goto F; T: y = 1; goto E; F: y = 2; goto E; E: exit.
    // Blocks B0, B1 = T, B2 = F.
    void TwoWay(GoExprCvm* test, GoVar* y) {
        GoLabelCvm* t = GoCvm::NewLabel();
        GoLabelCvm* f = GoCvm::NewLabel();
        GoLabelCvm* end = GoCvm::NewLabel();
        Jump(GoCvm::kJumpIfTrue, test, t);
        Goto(f);
        AddLabel(t);
        // 1 and 2 both differ from the 0 that an unwritten variable reads as, so a swapped target
        // and a skipped store each show up in Results.
        Set(y, 1);
        Goto(end);
        AddLabel(f);
        Set(y, 2);
        Goto(end);
        AddLabel(end);
        Exit();
    }

    // The result variable after running on every value of the inputs.
    std::vector<int64_t> Results(const std::vector<GoVar*>& inputs,
                                 const std::vector<std::vector<int64_t>>& values, GoVar* y) {
        std::vector<int64_t> out;
        // Holds one position per input and counts like an odometer, the first input fastest: {0,
        // 3} and {0, 5} run as (0,0), (3,0), (0,5), (3,5). Each list needs at least one value,
        // since its first is read unchecked.
        std::vector<size_t> at(inputs.size(), 0);
        for (;;) {
            std::map<uint32_t, int64_t> memory;
            for (size_t i = 0; i < inputs.size(); ++i)
                memory[inputs[i]->Number()] = values[i][at[i]];
            out.push_back(Execute(memory)[y->Number()]);
            size_t i = 0;
            // A position that reaches its end goes back to 0 and carries into the next input; a
            // carry out of the last one means that all combinations are done.
            while (i < inputs.size() && ++at[i] == values[i].size())
                at[i++] = 0;
            if (i == inputs.size())
                return out;
        }
    }

    // True means that the pass asks to be run again. The tests expect that after a merge or a
    // folded flag diamond, but not after a plain normalization.
    bool RunPass() { return GoBoolBranchPass::RunOnce(*function_); }

    // The whole first sequence, which repeats the pass while it asks for it.
    void RunScalarPasses() { function_->ScalarPasses(); }
};

TEST_F(GoBoolBranchTest, TestsAreNormalizedToInequalities) {
    struct Case {
        const char* name;
        std::function<GoExprCvm*(GoVar* x, GoVar* b)> test;
        const char* branch;
    };
    // An equality turns into its complement and the targets change places: x == 5 ? B1 : B2 is x
    // != 5 ? B2 : B1. For a single bit, (x & 4) != 4 means (x & 4) == 0, so it inverts too. With
    // two bits it does not: for x = 2, x & 6 is neither 6 nor 0, so that test has to stay.
    Case cases[] = {
        {"equality", [&](GoVar* x, GoVar*) { return Cmp(GoCvm::kEq, Load(x), 5); },
         "x != 5 ? B2 : B1"},
        {"bool against 1", [&](GoVar*, GoVar* b) { return Ne(Load(b), 1); }, "b != 0 ? B2 : B1"},
        {"bit against itself", [&](GoVar* x, GoVar*) { return Ne(Bits(x, 4), 4); },
         "(x & 4) != 0 ? B2 : B1"},
        {"bit 0 against itself", [&](GoVar* x, GoVar*) { return Ne(Bits(x, 1), 1); },
         "(x & 1) != 0 ? B2 : B1"},
        {"inequality stays", [&](GoVar* x, GoVar*) { return Ne(Load(x), 5); }, "x != 5 ? B1 : B2"},
        {"two bits stay", [&](GoVar* x, GoVar*) { return Ne(Bits(x, 6), 6); },
         "(x & 6) != 6 ? B1 : B2"},
        {"sum of truth values", [&](GoVar* x, GoVar* b) {
             // The sum of two truth values is 0 only if both are 0, so an or decides the same way:
             // 1 + 1 = 2 and 1 | 1 = 1 are both non-zero.
             return Ne(GoCvm::NewAdd(Bits(x, 1), GoCvm::NewCast(Load(b), U16(), 0)), 0);
         },
         "(bool((x & 1)) | b) != 0 ? B1 : B2"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TearDown();
        SetUp();
        GoVar* x = Variable(U16(), true, "x");
        GoVar* b = Variable(Bool(), true, "b");
        GoVar* y = Variable(S16(), true, "y");
        TwoWay(c.test(x, b), y);
        Flow(GoOptimizeSettings::kLow);
        // The values reach both sides of each case: x = 5 for the equality, 4 and 6 for one and
        // both bits of mask 6.
        std::vector<std::vector<int64_t>> values = {{0, 1, 4, 5, 6, 7}, {0, 1}};
        std::vector<int64_t> before = Results({x, b}, values, y);
        EXPECT_FALSE(RunPass()) << "a normalization alone asks for no second run";
        EXPECT_EQ(Branch(0), c.branch);
        EXPECT_EQ(Results({x, b}, values, y), before);
    }
}

// if (x & m1) goto T; goto B; B: if (x & m2) goto T; goto F.
TEST_F(GoBoolBranchTest, BitTestsOfOneLocationMerge) {
    struct Case {
        const char* name;
        int64_t m1;
        int64_t m2;
        bool sameVariable;
        bool narrowSecond; // the second test reads the location as 8 bits
        const char* branch;
    };
    // B1 holds the second test, B2 is T and B3 is F. One test of 2 | 4 = 6 replaces both, so its
    // false target moves on to B3. Masks 6 and 4 share bit 2; there the first test still leads to
    // B1, so the two stay apart.
    Case cases[] = {
        {"disjoint bits", 2, 4, true, false, "(x & 6) != 0 ? B2 : B3"},
        {"overlapping masks", 6, 4, true, false, "(x & 6) != 0 ? B2 : B1"},
        // Not one location: the two tests are or-ed as truth values instead.
        {"other variable", 2, 4, false, false,
         "(bool(((x & 2) >> 1)) | bool(((z & 4) >> 2))) != 0 ? B2 : B3"},
        {"other width", 2, 4, true, true,
         "(bool(((x & 2) >> 1)) | bool(((x & 4) >> 2))) != 0 ? B2 : B3"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TearDown();
        SetUp();
        GoVar* x = Variable(U16(), true, "x");
        GoVar* z = Variable(U16(), true, "z");
        GoVar* y = Variable(S16(), true, "y");
        GoLabelCvm* second = GoCvm::NewLabel();
        GoLabelCvm* t = GoCvm::NewLabel();
        GoLabelCvm* f = GoCvm::NewLabel();
        GoLabelCvm* end = GoCvm::NewLabel();
        Jump(GoCvm::kJumpIfTrue, Ne(Bits(x, c.m1), 0), t);
        Goto(second);
        AddLabel(second);
        GoExprCvm* load2 = c.narrowSecond ? Load(x, U8()) : Load(c.sameVariable ? x : z);
        Jump(GoCvm::kJumpIfTrue, Ne(GoCvm::NewAnd(load2, Const(c.m2, load2->Type())), 0), t);
        Goto(f);
        AddLabel(t);
        Set(y, 1);
        Goto(end);
        AddLabel(f);
        Set(y, 2);
        Goto(end);
        AddLabel(end);
        Exit();
        Flow(GoOptimizeSettings::kLow);
        std::vector<std::vector<int64_t>> values = {{0, 1, 2, 4, 6, 8}, {0, 4}};
        std::vector<int64_t> before = Results({x, z}, values, y);
        RunPass();
        EXPECT_EQ(Branch(0), c.branch);
        EXPECT_EQ(Results({x, z}, values, y), before);
    }
}

// if (first) goto T; goto B; B: if (second) goto T; goto F, on tests of bits
// reached through shifts, masks and conversions: merged into one mask test
// only where that test means the same for every value.
TEST_F(GoBoolBranchTest, BitsReachedThroughShiftsAndConversionsMergeWhereExact) {
    struct Case {
        const char* name;
        std::function<GoExprCvm*(GoVar* x)> first;
        std::function<GoExprCvm*(GoVar* x)> second;
        bool signedLoad;
        const char* branch;
    };
    auto shr = [&](GoExprCvm* a, int64_t k) { return GoCvm::NewShr(a, Const(k, a->Type())); };
    auto mask = [&](GoExprCvm* a, int64_t m) { return GoCvm::NewAnd(a, Const(m, a->Type())); };
    auto cast = [&](GoExprCvm* a, PaType* t) { return GoCvm::NewCast(a, t, 0); };
    auto bit0 = [&](GoVar* x) { return Ne(Bits(x, 1), 0); };
    // Where both tests come down to (x & m) != c with disjoint masks, they join as (x & (m1 | m2))
    // != (c1 | c2). High part: (x >> 4) != 3 is (x & 0xFFF0) != 0x30, and bit 0 makes that mask
    // 0xFFF1 = 65521 against 48. An unsigned 16-bit x >> 4 is at most 0xFFF, so 0x1000 has no such
    // form and the test stays, as does the shift of a signed x.
    Case cases[] = {
        {"shifted bit", [&](GoVar* x) { return Ne(mask(shr(Load(x), 1), 1), 0); },
         [&](GoVar* x) { return Ne(Bits(x, 4), 0); }, false, "(x & 6) != 0 ? B2 : B3"},
        {"bit as bool", [&](GoVar* x) { return Ne(cast(Bits(x, 8), Bool()), 0); }, bit0, false,
         "(x & 9) != 0 ? B2 : B3"},
        {"high part", [&](GoVar* x) { return Ne(shr(Load(x), 4), 3); }, bit0, false,
         "(x & 65521) != 48 ? B2 : B3"},
        {"masked then shifted", [&](GoVar* x) { return Ne(shr(Bits(x, 0x30), 4), 2); }, bit0,
         false, "(x & 49) != 32 ? B2 : B3"},
        {"low byte", [&](GoVar* x) { return Ne(cast(Load(x), U8()), 5); },
         [&](GoVar* x) { return Ne(Bits(x, 0x100), 0); }, false, "(x & 511) != 5 ? B2 : B3"},
        {"value the shift never gives", [&](GoVar* x) { return Ne(shr(Load(x), 4), 0x1000); },
         bit0, false, "(x >> 4) != 4096 ? B2 : B1"},
        {"arithmetic shift", [&](GoVar* x) { return Ne(shr(Load(x), 4), 3); }, bit0, true,
         "(x >> 4) != 3 ? B2 : B1"},
        {"two bits as bool", [&](GoVar* x) { return Ne(cast(Bits(x, 6), Bool()), 0); }, bit0,
         false, "(bool((x & 6)) | bool((x & 1))) != 0 ? B2 : B3"},
        {"sign-extended field", [&](GoVar* x) {
             // A signed 4-bit field differs from -3 exactly when its bits differ from 13, as 13 -
             // 16 = -3. Bit 4 from the second test widens the mask to 15 | 16 = 31, and the value
             // stays 13.
             return Ne(GoCvm::CreateBit(GoCvm::kBitLoadSigned, S16(), 0, 4, Bits(x, 0xF), nullptr,
                                        nullptr),
                       -3);
         },
         [&](GoVar* x) { return Ne(Bits(x, 0x10), 0); }, true, "(x & 31) != 13 ? B2 : B3"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TearDown();
        SetUp();
        GoVar* x = Variable(c.signedLoad ? S16() : U16(), true, "x");
        GoVar* y = Variable(S16(), true, "y");
        GoLabelCvm* second = GoCvm::NewLabel();
        GoLabelCvm* t = GoCvm::NewLabel();
        GoLabelCvm* f = GoCvm::NewLabel();
        GoLabelCvm* end = GoCvm::NewLabel();
        Jump(GoCvm::kJumpIfTrue, c.first(x), t);
        Goto(second);
        AddLabel(second);
        Jump(GoCvm::kJumpIfTrue, c.second(x), t);
        Goto(f);
        AddLabel(t);
        Set(y, 1);
        Goto(end);
        AddLabel(f);
        Set(y, 2);
        Goto(end);
        AddLabel(end);
        Exit();
        Flow(GoOptimizeSettings::kLow);
        std::vector<int64_t> xs;
        // Runs through all combinations of the low nine bits, which the mask 511 of the low-byte
        // case needs.
        for (int64_t v = 0; v < 0x240; ++v)
            xs.push_back(v);
        // These add the high bits. 0x8030 has 3 in bits 4 to 7 but gives 0x803 after the shift, so
        // a merged mask that lost the upper bits would change the result. For a signed x, 0x8000
        // is passed as -32768.
        for (int64_t v : {0x7FFF, 0x8000, 0x8030, 0xFFF0, 0xFFFF, 0x1230})
            xs.push_back(c.signedLoad ? v - (v >= 0x8000 ? 0x10000 : 0) : v);
        std::vector<int64_t> before = Results({x}, {xs}, y);
        RunPass();
        EXPECT_EQ(Branch(0), c.branch);
        EXPECT_EQ(Results({x}, {xs}, y), before);
    }
}

// if ((x & 2) != 0) goto B; goto F; B: if ((x & 4) != 0) goto F; goto T:
// the first test is negated into the merged one.
TEST_F(GoBoolBranchTest, ANegatedSingleBitTestMerges) {
    // T is reached only with bit 1 set and bit 2 clear, that is (x & 6) == 2, so the complement
    // goes to F. Turning (x & 2) == 0 into (x & 2) != 2 is exact only because the mask is one bit.
    GoVar* x = Variable(U16(), true, "x");
    GoVar* y = Variable(S16(), true, "y");
    GoLabelCvm* second = GoCvm::NewLabel();
    GoLabelCvm* t = GoCvm::NewLabel();
    GoLabelCvm* f = GoCvm::NewLabel();
    GoLabelCvm* end = GoCvm::NewLabel();
    Jump(GoCvm::kJumpIfTrue, Ne(Bits(x, 2), 0), second);
    Goto(f);
    AddLabel(second);
    Jump(GoCvm::kJumpIfTrue, Ne(Bits(x, 4), 0), f);
    Goto(t);
    AddLabel(t);
    Set(y, 1);
    Goto(end);
    AddLabel(f);
    Set(y, 2);
    Goto(end);
    AddLabel(end);
    Exit();
    Flow(GoOptimizeSettings::kLow);
    std::vector<std::vector<int64_t>> values = {{0, 2, 4, 6, 7}};
    std::vector<int64_t> before = Results({x}, values, y);
    EXPECT_TRUE(RunPass());
    EXPECT_EQ(Branch(0), "(x & 6) != 2 ? B3 : B2");
    EXPECT_EQ(Results({x}, values, y), before);
}

// if (a) goto X; goto F; X: if (c2) goto Y; goto F  becomes one test of a & c2
// when c2 reads no memory that a does not.
TEST_F(GoBoolBranchTest, TestsInARowCombineUnlessTheSecondLoadsThroughANewPointer) {
    struct Case {
        const char* name;
        bool pointer;      // the second test reads *p
        bool firstReadsP;  // the first test reads *p too
        const char* branch;
    };
    // The combined test reads its second operand even when the first is false. That changes
    // nothing for a variable, but p may not point anywhere valid when a is false, so a new load
    // through p has to stay behind its test. If the first test reads *p already, the combined one
    // adds no new access.
    Case cases[] = {
        {"variables", false, false, "(a & b) != 0 ? B2 : B3"},
        {"new pointer load", true, false, "a != 0 ? B1 : B3"},
        {"pointer loaded before", true, true, "((a & *(p)) & *(p)) != 0 ? B2 : B3"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TearDown();
        SetUp();
        GoVar* a = Variable(Bool(), true, "a");
        GoVar* b = Variable(Bool(), true, "b");
        GoVar* p = Variable(PointerTo(Bool()), true, "p");
        GoVar* y = Variable(S16(), true, "y");
        auto deref = [&] { return GoCvm::NewLoad(Bool(), Load(p), nullptr, 0); };
        GoLabelCvm* x = GoCvm::NewLabel();
        GoLabelCvm* yes = GoCvm::NewLabel();
        GoLabelCvm* f = GoCvm::NewLabel();
        GoLabelCvm* end = GoCvm::NewLabel();
        GoExprCvm* first = c.firstReadsP ? static_cast<GoExprCvm*>(GoCvm::NewAnd(Load(a), deref()))
                                          : Load(a);
        Jump(GoCvm::kJumpIfTrue, Ne(first, 0), x);
        Goto(f);
        AddLabel(x);
        Jump(GoCvm::kJumpIfTrue, Ne(c.pointer ? deref() : Load(b), 0), yes);
        Goto(f);
        AddLabel(yes);
        Set(y, 1);
        Goto(end);
        AddLabel(f);
        Set(y, 2);
        Goto(end);
        AddLabel(end);
        Exit();
        Flow(GoOptimizeSettings::kLow);
        // Only the text is checked here: Eval reads cells by variable and has no memory behind p.
        RunPass();
        EXPECT_EQ(Branch(0), c.branch);
        if (!c.pointer) {
            EXPECT_EQ(Branch(1), "-> B1") << "the second test's block is left";
        }
    }
}

// if (c) goto T; goto E; T: v = 1; goto J; E: v = 0; goto J: v = (bool) c.
TEST_F(GoBoolBranchTest, FlagDiamondsBecomeStores) {
    struct Case {
        const char* name;
        int64_t takenValue;
        bool sharedJoin;
        const char* branch;
        const char* stored;
    };
    // The store lands in B2, the former else block, and B0 goes there without a test. With 1 on
    // the taken side, x = 3 stores bool(3 & 1) = 1; with 0 there, the complement stores 0.
    // Different joins are two paths that must stay apart, so B2 keeps its plain 0.
    Case cases[] = {
        {"one on the taken side", 1, true, "-> B2", "int(bool((x & 1)))"},
        {"zero on the taken side", 0, true, "-> B2", "int(~bool((x & 1)))"},
        {"different joins", 1, false, "(x & 1) != 0 ? B1 : B2", "0"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TearDown();
        SetUp();
        GoVar* x = Variable(U16(), true, "x");
        GoVar* v = Variable(S16(), true, "v");
        GoVar* y = Variable(S16(), true, "y");
        GoLabelCvm* t = GoCvm::NewLabel();
        GoLabelCvm* e = GoCvm::NewLabel();
        GoLabelCvm* join = GoCvm::NewLabel();
        GoLabelCvm* other = GoCvm::NewLabel();
        GoLabelCvm* end = GoCvm::NewLabel();
        Jump(GoCvm::kJumpIfTrue, Ne(Bits(x, 1), 0), t);
        Goto(e);
        AddLabel(t);
        Set(v, c.takenValue);
        // With other as the target the two sides do not meet; y = 7 marks that path, since v can
        // give only 0 or 1.
        Goto(c.sharedJoin ? join : other);
        AddLabel(e);
        Set(v, 1 - c.takenValue);
        Goto(join);
        AddLabel(join);
        Statement(Store(y, Load(v)));
        Goto(end);
        AddLabel(other);
        Set(y, 7);
        Goto(end);
        AddLabel(end);
        Exit();
        Flow(GoOptimizeSettings::kLow);
        std::vector<std::vector<int64_t>> values = {{0, 1, 2, 3}};
        std::vector<int64_t> before = Results({x}, values, y);
        EXPECT_EQ(RunPass(), c.sharedJoin);
        EXPECT_EQ(Branch(0), c.branch);
        EXPECT_EQ(Stored(2), c.stored);
        EXPECT_EQ(Results({x}, values, y), before);
    }
}

// if ((x & 2^k) != 0) goto T; goto E; T: v = 0; ... E: v = 1: the truth value
// of the bit is ((x & 2^k) >> k), whose count has the shift-count type
// whatever the width of x, as the code generator's shift rules require.
TEST_F(GoBoolBranchTest, BitTruthValuesShiftByACountOfTheShiftCountType) {
    struct Case {
        const char* name;
        PaType* (*type)();
        int64_t mask;
        const char* stored;
    };
    // The bool around the shift matters for bit 15 of a signed x: -32768 >> 15 is -1, not 1. As
    // bool it is 1 and its complement 0, which is what the taken side stores.
    Case cases[] = {
        {"char bit 7", U8, 0x80, "int(~bool(((x & 128) >> 7)))"},
        {"int bit 3", U16, 8, "int(~bool(((x & 8) >> 3)))"},
        {"int bit 15", S16, 0x8000, "int(~bool(((x & -32768) >> 15)))"},
        {"long bit 20", S32, 0x100000, "int(~bool(((x & 1048576) >> 20)))"},
    };
    // Clears the global count type when the test ends, also when the ASSERT below returns early,
    // so that later tests do not see it.
    struct CountType {
        ~CountType() { PaGlobalType() = nullptr; }
    } reset;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TearDown();
        SetUp();
        // The 8-bit count type differs from the type of x in each case but the char one, so a
        // count built with x's type would be noticed.
        PaIntegerType* countType = U8()->AsInteger();
        PaGlobalType() = countType;
        GoVar* x = Variable(c.type(), true, "x");
        GoVar* v = Variable(S16(), true, "v");
        GoLabelCvm* t = GoCvm::NewLabel();
        GoLabelCvm* e = GoCvm::NewLabel();
        GoLabelCvm* join = GoCvm::NewLabel();
        Jump(GoCvm::kJumpIfTrue, Ne(Bits(x, c.mask), 0), t);
        Goto(e);
        AddLabel(t);
        Set(v, 0);
        Goto(join);
        AddLabel(e);
        Set(v, 1);
        Goto(join);
        AddLabel(join);
        Exit();
        Flow(GoOptimizeSettings::kLow);
        std::vector<std::vector<int64_t>> values = {{0, 1, c.mask, c.mask | 1}};
        std::vector<int64_t> before = Results({x}, values, v);
        RunPass();
        EXPECT_EQ(Stored(2), c.stored);
        EXPECT_EQ(Results({x}, values, v), before);
        GoBasicBlock* b = Block(2);
        const GoExprCvm* shift = nullptr;
        for (GoCvmList::Iterator it = b->Begin(); it.current; b->IteratorNext(it)) {
            if (it.current->Kind() != GoCvm::kExprStatement)
                continue;
            // Follows first operands down from the stored value, through the casts and the
            // complement, until the shift is met; running out of operands leaves shift null.
            for (const GoExprCvm* n = it.current->AsRootExpr()->Expression()->Op2(); n;
                 n = n->Op1()) {
                if (n->Kind() == GoCvm::kShr) {
                    shift = n;
                    break;
                }
            }
        }
        ASSERT_NE(shift, nullptr);
        EXPECT_EQ(shift->Op1()->Type(), x->Type());
        EXPECT_EQ(shift->Op2()->Type(), static_cast<PaType*>(countType));
    }
}

// v = c1 ? 1 : 0; w = c2 ? 1 : 0; if (v & w) ...: with v and w dead after the
// test, the diamonds' jumps to the blocks that store 0 go to the false target.
TEST_F(GoBoolBranchTest, FlagChainsAreThreadedFromClassLowOn) {
    // y is 1 only with both flags at 1, so one flag at 0 already decides the last test: c1 = 3
    // gives v = 0 and y = 2 whatever c2 is, and that path can skip the rest.
    for (int32_t levelClass : {GoOptimizeSettings::kDebug, GoOptimizeSettings::kLow}) {
        SCOPED_TRACE(levelClass);
        TearDown();
        SetUp();
        GoVar* c1 = Variable(U16(), true, "c1");
        GoVar* c2 = Variable(U16(), true, "c2");
        GoVar* v = Variable(Bool(), true, "v");
        GoVar* w = Variable(Bool(), true, "w");
        GoVar* y = Variable(S16(), true, "y");
        GoLabelCvm* v1 = GoCvm::NewLabel();
        GoLabelCvm* v0 = GoCvm::NewLabel();
        GoLabelCvm* h2 = GoCvm::NewLabel();
        GoLabelCvm* w1 = GoCvm::NewLabel();
        GoLabelCvm* w0 = GoCvm::NewLabel();
        GoLabelCvm* r = GoCvm::NewLabel();
        GoLabelCvm* t = GoCvm::NewLabel();
        GoLabelCvm* f = GoCvm::NewLabel();
        GoLabelCvm* end = GoCvm::NewLabel();
        Jump(GoCvm::kJumpIfTrue, Ne(Load(c1), 3), v1); // B0
        Goto(v0);
        AddLabel(v1); // B1
        Set(v, 1);
        Goto(h2);
        AddLabel(v0); // B2
        Set(v, 0);
        Goto(h2);
        AddLabel(h2); // B3
        Jump(GoCvm::kJumpIfTrue, Ne(Load(c2), 5), w1);
        Goto(w0);
        AddLabel(w1); // B4
        Set(w, 1);
        Goto(r);
        AddLabel(w0); // B5
        Set(w, 0);
        Goto(r);
        AddLabel(r); // B6
        Jump(GoCvm::kJumpIfTrue, Ne(GoCvm::NewAnd(Load(v), Load(w)), 0), t);
        Goto(f);
        AddLabel(t); // B7
        Set(y, 1);
        Goto(end);
        AddLabel(f); // B8
        Set(y, 2);
        Goto(end);
        AddLabel(end);
        Exit();
        Input(levelClass);
        function_->BuildControlFlow();
        std::vector<std::vector<int64_t>> values = {{0, 3}, {0, 5}};
        std::vector<int64_t> before = Results({c1, c2}, values, y);
        RunScalarPasses();
        EXPECT_EQ(Results({c1, c2}, values, y), before);
        // Counts the blocks that end in a test. Both classes give 3, because threading moves the
        // false targets while the last test stays on the path where both flags are 1.
        int tests = 0;
        for (GoBasicBlock* b = function_->CtrlFlow()->FirstBlock(); b; b = b->Next())
            tests += Branch(b->Number()).find('?') != std::string::npos;
        EXPECT_EQ(tests, 3) << Blocks();
        if (levelClass == GoOptimizeSettings::kDebug) {
            EXPECT_EQ(Blocks(), "B0[10 8>B1 6>B2] B1[0 48 6>B3] B2[0 48 6>B3] B3[0 8>B4 6>B5] "
                                "B4[0 48 6>B6] B5[0 48 6>B6] B6[0 8>B7 6>B8] B7[0 48 6>B9] "
                                "B8[0 48 6>B9] B9[0 11]")
                << "both diamonds stay at class Debug";
        } else {
            // The paths through v = 0 and w = 0 go straight to y = 2 (B4).
            EXPECT_EQ(Blocks(), "B0[10 8>B1 6>B4] B1[0 48 8>B2 6>B4] B2[0 48 8>B3 6>B4] "
                                "B3[0 48 6>B5] B4[0 48 6>B5] B5[0 11]");
        }
    }
}

TEST_F(GoBoolBranchTest, FlagBlocksMayHoldDebugStatementsOnlyAboveClassLow) {
    for (int32_t levelClass : {GoOptimizeSettings::kLow, GoOptimizeSettings::kMedium}) {
        SCOPED_TRACE(levelClass);
        TearDown();
        SetUp();
        GoVar* x = Variable(U16(), true, "x");
        GoVar* v = Variable(S16(), true, "v");
        GoLabelCvm* t = GoCvm::NewLabel();
        GoLabelCvm* e = GoCvm::NewLabel();
        GoLabelCvm* join = GoCvm::NewLabel();
        Jump(GoCvm::kJumpIfTrue, Ne(Bits(x, 1), 0), t);
        Goto(e);
        AddLabel(t);
        // One statement besides the store and the goto keeps the diamond from folding at class
        // Low; at class Medium the same diamond becomes a store in B2.
        Add(GoCvm::NewSync(nullptr));
        Set(v, 1);
        Goto(join);
        AddLabel(e);
        Set(v, 0);
        Goto(join);
        AddLabel(join);
        Exit();
        Flow(levelClass);
        bool late = levelClass > GoOptimizeSettings::kLow;
        EXPECT_EQ(RunPass(), late);
        EXPECT_EQ(Branch(0), late ? "-> B2" : "(x & 1) != 0 ? B1 : B2");
    }
}

} // namespace
