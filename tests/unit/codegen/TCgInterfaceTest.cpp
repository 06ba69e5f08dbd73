// The MAXQ code-generator interface: terminals of tree nodes, the register
// table's numbering, excluded registers, loop weights, tree costs and the
// choice of a switch lowering.

#include "codegen/codegen_support.h"

#include "backend/TBeCallingConvention.h"
#include "codegen/TCgInterface.h"
#include "target/maxq/TaOperands.h"
#include "target/maxq/TaSwitchType.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

class TCgInterfaceTest : public CgTest {
protected:
    SsValue Int(int32_t v) { return SsValue::FromInt(MaxqScalarType(3), v); }
    // Takes ownership of the node and deletes it on return, or when TerminalOf leaves by an
    // exception. Callers pass a fresh node and must not use it afterwards.
    int32_t Terminal(TCgInterface& target, CgCvm* node) {
        std::unique_ptr<CgCvm> owned(node);
        return target.TerminalOf(*node, DiSourceRange());
    }
};

TEST_F(TCgInterfaceTest, ConversionTerminals) {
    TCgInterface maxq20(MaxqConfig({}));
    TCgInterface maxq68(MaxqConfig({"--core=MAXQ68"}));
    struct Case {
        int32_t source, destination, t20;
    };
    // The columns are source, destination and MAXQ20 terminal. Within a family the operand size
    // picks the number: a conversion to the two-byte type 4 lies one above the first of its
    // family, so 3 to 4 gives 74 + 1 = 75 and 20 to 4 gives 71 + 1 = 72.
    const Case cases[] = {
        {3, 1, 77},  // 2 bytes to 1: narrowing
        {2, 4, 64},  // unsigned 1 byte to unsigned 2: zero extension
        {1, 5, 67},  // signed 1 byte to signed 4: sign extension
        {2, 6, 65},  // unsigned 1 byte to 4 bytes
        {6, 3, 78},  // 4 bytes to 2
        {3, 4, 75},  // same size: the family 74
        {9, 9, 73},  // float to float
        {5, 9, 202}, {6, 9, 203}, {9, 5, 204}, {9, 6, 205},
        {2, 26, 79}, {28, 27, 85 + 1}, {26, 26, 71}, {27, 28, 82},
        {20, 4, 72}, // a pointer outside the groups: the family 71 by size
    };
    for (const Case& c : cases) {
        // The constructor takes the destination first, the reverse of the table's columns.
        EXPECT_EQ(Terminal(maxq20, new CgCastCvm(c.destination, c.source, nullptr)), c.t20)
            << c.source << " -> " << c.destination;
        // On MAXQ68 these terminals lie two higher, so a number means nothing without its core: 79
        // is the cast 3 to 1 there, but 2 to 26 on MAXQ20. The float rows, 73 and 202 to 205, are
        // left out of this check.
        if (c.t20 < 200 && c.t20 != 73) {
            EXPECT_EQ(Terminal(maxq68, new CgCastCvm(c.destination, c.source, nullptr)), c.t20 + 2)
                << c.source << " -> " << c.destination;
        }
    }
    // A pointer converts to and from integers, not floats. The message depends on the side at
    // fault: here the source is the pointer 27 and the destination the float type 9.
    EXPECT_EQ(Errors([&] { Terminal(maxq20, new CgCastCvm(9, 27, nullptr)); }),
              "[CoreUtil/General]: Expected integer type.");
    EXPECT_EQ(Errors([&] { Terminal(maxq20, new CgCastCvm(27, 11, nullptr)); }),
              "[CoreUtil/General]: Expected pointer or int.");
}

TEST_F(TCgInterfaceTest, OperatorLeafAndStatementTerminals) {
    TCgInterface t(MaxqConfig({}));
    TCgInterface t68(MaxqConfig({"--core=MAXQ68"}));
    EXPECT_EQ(Terminal(t, new CgCvm(14, 3, nullptr, nullptr)), 32); // ADD16
    EXPECT_EQ(Terminal(t, new CgCvm(14, 9, nullptr, nullptr)), 193); // FADD
    // The distance between the cores is not uniform: this float addition moves by three, from 193
    // to 196, as intrinsic 8 does below, while the label moves by two, from 97 to 99.
    EXPECT_EQ(Terminal(t68, new CgCvm(14, 9, nullptr, nullptr)), 196);
    // A 64-bit integer operation has no terminal, so its tree cannot be
    // reduced.
    EXPECT_EQ(Terminal(t, new CgCvm(14, 7, nullptr, nullptr)), -1);
    // Zero has a terminal of its own. The three constants after it hold the same value 7, built
    // with scalar type 3, and still differ, so the type of the node decides and not the type of
    // the value.
    EXPECT_EQ(Terminal(t, new CgConstCvm(3, Int(0), nullptr)), 1);
    EXPECT_EQ(Terminal(t, new CgConstCvm(5, Int(7), nullptr)), 5);
    EXPECT_EQ(Terminal(t, new CgConstCvm(30, Int(7), nullptr)), 6);
    EXPECT_EQ(Terminal(t, new CgConstCvm(18, Int(7), nullptr)), 123);
    EXPECT_EQ(Terminal(t, new CgLabelCvm(15)), 97);
    EXPECT_EQ(Terminal(t68, new CgLabelCvm(15)), 99);
    EXPECT_EQ(Terminal(t, new CgFunctionCvm(20, nullptr)), 10);
    EXPECT_EQ(Terminal(t68, new CgFunctionCvm(29, nullptr)), 9);
    // An operation that is not known at all raises an error, unlike the quiet -1 for a known
    // operation in an unsupported width.
    EXPECT_EQ(Errors([&] { Terminal(t, new CgCvm(62, 3, nullptr, nullptr)); }),
              "[CoreUtil/General]: Unexpected flag.");
    EXPECT_EQ(t.IntrinsicTerminal(8), 211);
    EXPECT_EQ(t68.IntrinsicTerminal(8), 214);
    EXPECT_EQ(Errors([&] { t.IntrinsicTerminal(13); }),
              "[CoreUtil/General]: Intrinsic 13 not yet implemented");
    // Calls by result size, and with 8 accumulators.
    TCgInterface small(MaxqConfig({"--accumulators=8"}));
    EXPECT_EQ(Terminal(t, new CgCvm(3, 15, nullptr, nullptr)), 136);
    EXPECT_EQ(Terminal(t, new CgCvm(3, 1, nullptr, nullptr)), 135);
    EXPECT_EQ(Terminal(small, new CgCvm(3, 5, nullptr, nullptr)), 140);
    EXPECT_EQ(t.RegvarTerminal(3, nullptr, false), 220);
    EXPECT_EQ(t68.RegvarTerminal(9, nullptr, true), 225);
    // For type 15 the answer is 0, not the -1 that TerminalOf gives for a missing terminal.
    EXPECT_EQ(t.RegvarTerminal(15, nullptr, false), 0);
}

TEST_F(TCgInterfaceTest, LoadStoreAndArgumentTerminals) {
    TCgInterface t(MaxqConfig({}));
    TCgInterface code(MaxqConfig({"--place_const_in_code"}));
    // The address is a bare node that contributes its pointer type. Value type 3 therefore gives
    // 14 through pointer type 28 but 17 through 27.
    auto load = [&](TCgInterface& target, int32_t value, int32_t pointer) {
        return Terminal(target, new CgIndCvm(48, false, nullptr, value, nullptr,
                                             new CgCvm(48, pointer, nullptr, nullptr), nullptr));
    };
    EXPECT_EQ(load(t, 1, 27), 13);   // LOAD8
    EXPECT_EQ(load(t, 3, 28), 14);   // LOADW16 through a word pointer
    EXPECT_EQ(load(t, 3, 27), 17);   // LOADB16 through a byte pointer
    // Pointer types 29 and 30 select the loads from code: value type 3 through 29 gives 23, where
    // the byte pointer 27 gave 17.
    EXPECT_EQ(load(code, 3, 29), 23); // CLOADB16
    EXPECT_EQ(load(code, 5, 30), 21); // CLOADW32
    EXPECT_EQ(load(code, 1, 29), 19); // CLOAD8
    // The stored value is null, so the result rests on the value type and the pointer type alone.
    auto store = [&](int32_t value, int32_t pointer) {
        return Terminal(t, new CgStoreIndCvm(value, false, nullptr, false, nullptr,
                                             new CgCvm(48, pointer, nullptr, nullptr), nullptr));
    };
    EXPECT_EQ(store(1, 27), 25);
    EXPECT_EQ(store(5, 28), 27);
    EXPECT_EQ(store(3, 27), 29);
    // Arguments: on the stack by size; in a register by its register set.
    auto* onStack = new CgParaCvm(44, 3, 0, nullptr, nullptr, false);
    // The placement must be set before Terminal is called, since the terminal is derived from it
    // and the node is gone afterwards.
    onStack->FunctionArgument()->SetStackPlacement(2, 0);
    EXPECT_EQ(Terminal(t, onStack), 143);
    auto* inPair = new CgParaCvm(44, 5, 0, nullptr, nullptr, false);
    // SetRegister takes the number of a register set, not of an accumulator: 16 means the pair
    // A[2]:A[3], and 21 the low byte of A[4].
    inPair->FunctionArgument()->SetRegister(16); // A[2]:A[3]
    EXPECT_EQ(Terminal(t, inPair), 178);
    auto* inA4 = new CgParaCvm(44, 1, 0, nullptr, nullptr, false);
    inA4->FunctionArgument()->SetRegister(21); // A[4] as 8 bits
    EXPECT_EQ(Terminal(t, inA4), 149);
}

TEST_F(TCgInterfaceTest, RegisterTableNumbering) {
    TCgInterface t(MaxqConfig({}));
    TCgInterface t68(MaxqConfig({"--core=MAXQ68"}));
    // Byte indices come in pairs per accumulator, low byte first: A[3] has 6 and 7, A[5] has 10
    // and 11. Both halves map back to the accumulator.
    EXPECT_EQ(t.RegisterOfIndex(7), 3);
    EXPECT_EQ(t.RegisterOfIndex(65), TaReg::LC1);
    EXPECT_EQ(t.RegisterOfIndex(68), TaReg::GR);
    EXPECT_EQ(t68.RegisterOfIndex(69), TaReg::CP);
    // The 16-bit accumulators start at 70 on MAXQ20 and at 72 on MAXQ68, so A[5] is 75 or 77.
    EXPECT_EQ(t.RegisterOfIndex(75), 5);
    EXPECT_EQ(t68.RegisterOfIndex(77), 5);
    // Register pairs follow from 102, so 103 is the second pair, A[2] and A[3]. RegisterOfIndex
    // gives the lower register of the pair. With 32 accumulators the last pair is 117, which makes
    // 118 an index without a register.
    EXPECT_EQ(t.RegisterOfIndex(103), 2);
    EXPECT_EQ(t.RegistersOfIndex(103), (std::vector<int32_t>{2, 3}));
    EXPECT_EQ(t.RegisterOfIndex(118), TaReg::None);
    EXPECT_EQ(t.IndexOfRegister(5, 16), 75);
    EXPECT_EQ(t.IndexOfRegister(5, 8), 10);
    // A register that exists but not in the requested width, or not on this core, gives -1. A
    // number that is no register, such as 60 below, is an error.
    EXPECT_EQ(t.IndexOfRegister(5, 32), -1);
    EXPECT_EQ(t.IndexOfRegister(TaReg::DP1, 16), -1);
    EXPECT_EQ(t68.IndexOfRegister(TaReg::DP1, 16), 67);
    EXPECT_EQ(Errors([&] { t.IndexOfRegister(60, 16); }), "[CoreUtil/General]: Illegal register");
    EXPECT_EQ(t.RegisterWidth(10), 8);
    EXPECT_EQ(t.RegisterWidth(11), 0); // a high byte is no 8-bit register
    EXPECT_EQ(t.RegisterWidth(103), 32);
    EXPECT_EQ(t.RegisterWidth(64), 0);
    EXPECT_EQ(Errors([&] { t.IsInClass(3, 60); }), "[CoreUtil/General]: Register class not found.");
    EXPECT_EQ(t.OperandlessClass(), 50);
    EXPECT_EQ(TCgInterface(MaxqConfig({"--core=MAXQ68", "--accumulators=8"})).OperandlessClass(),
              53);
}

TEST_F(TCgInterfaceTest, RegisterOperands) {
    TCgInterface t(MaxqConfig({}));
    auto text = [&](int32_t index) {
        TaOp* op = t.RegisterOperand(index);
        return op ? op->ToText(TaOpPrintOptions()) : std::string("none");
    };
    // These comparisons are between pointers: asking twice for the same register and width must
    // yield the same operand object.
    EXPECT_EQ(t.RegisterOperand(10), GetTaOpReg(5, 8));
    EXPECT_EQ(t.RegisterOperand(75), GetTaOpReg(5, 16));
    EXPECT_EQ(t.RegisterOperand(68), GetTaOpReg(TaReg::GR, 16));
    EXPECT_EQ(t.RegisterOperand(69), GetTaOpReg(TaReg::OFFS, 8));
    // The text puts the high register first, while RegistersOfIndex lists the same pair low
    // register first.
    EXPECT_EQ(text(103), "(A[3],A[2])");
    EXPECT_EQ(text(-1), "none");
    EXPECT_EQ(text(118), "none");
    CollectAllGarbage();
}

TEST_F(TCgInterfaceTest, ExcludedRegistersAndLoopWeights) {
    // The lambda returns the list by value, so it outlives the interface that is destroyed here.
    auto excluded = [](std::vector<const char*> options) {
        TCgInterface t(MaxqConfig(options));
        return t.ExcludedRegisters();
    };
    // With 16 accumulators, A[16] to A[31] are excluded through their 16-bit indices: 70 + 16 = 86
    // up to 70 + 31 = 101.
    std::vector<int32_t> high;
    for (int32_t i = 86; i <= 101; ++i)
        high.push_back(i);
    EXPECT_EQ(excluded({"--accumulators=16"}), high);
    EXPECT_TRUE(excluded({"--accumulators=32"}).empty());
    // Eight accumulators leave 32 - 8 = 24 to exclude, beginning with A[8] at 70 + 8 = 78. On
    // MAXQ68 without an option the list starts at 72 + 16 = 88, so 16 accumulators are the default
    // there.
    EXPECT_EQ(excluded({"--accumulators=8"}).size(), 24u);
    EXPECT_EQ(excluded({"--accumulators=8"}).front(), 78);
    EXPECT_EQ(excluded({"--core=MAXQ68"}).front(), 88);

    TCgInterface t(MaxqConfig({}));
    EXPECT_EQ(t.LoopWeight(0), 1u);
    EXPECT_EQ(t.LoopWeight(1), 8u);
    // The weight is 8 to the power of the depth, and depth 8 gives 2 to the 24th. Deeper loops
    // keep that value, because further multiplication would soon overflow 32 bits.
    EXPECT_EQ(t.LoopWeight(8), 1u << 24);
    EXPECT_EQ(t.LoopWeight(9), 1u << 24);
    EXPECT_EQ(t.LoopWeight(40), 1u << 24);
    EXPECT_FALSE(t.UsesLoopWeights());
    EXPECT_TRUE(t.AllowsEmptyClass());
    EXPECT_EQ(t.UnspillCost(2), 4);
    // Starts as false so that the check below proves that ConversionStep set it.
    bool needed = false;
    EXPECT_EQ(t.ConversionStep(3, 4, 28, needed), 4);
    EXPECT_TRUE(needed);
}

// A variable location held in a register.
class RegisterLocation : public CgVariableLocation {
public:
    RegisterLocation() : CgVariableLocation(CgLocationConstants::kRegister, nullptr, nullptr, nullptr, 0) {}
    // Answers as if registers were already allocated, so the cost can be tested without running an
    // allocator.
    bool InRegister(int32_t& reg) const override {
        reg = 70;
        return true;
    }
};

TEST_F(TCgInterfaceTest, TreeCostCountsTheComputedNodes) {
    TCgInterface t(MaxqConfig({}));
    RegisterLocation location;
    auto* store = new CgStoreIndCvm(3, false, nullptr, true, nullptr,
                                    new CgVariableCvm(43, 27, &location),
                                    new CgConstCvm(3, Int(5), nullptr));
    std::unique_ptr<CgCvm> tree(new CgQuitExprCvm(15, store));
    // Each 16-bit half of the cost holds 2 here, although the tree has four nodes: the register
    // variable and the constant are among its leaves, and not every node adds to the cost.
    EXPECT_EQ(t.TreeCost(*tree), 0x00020002u);
    CgVariableLocation memory(CgLocationConstants::kWorkSegment, nullptr, nullptr, nullptr, 0);
    auto* load = new CgIndCvm(48, false, nullptr, 3, nullptr, new CgVariableCvm(43, 27, &memory),
                              nullptr);
    std::unique_ptr<CgCvm> other(new CgQuitExprCvm(15, load));
    EXPECT_EQ(t.TreeCost(*other), 0x00020002u); // root and the address in memory
    // Variable nodes are listed in the references of their location, so they are taken out while
    // the locations on the stack still exist.
    tree->UnregisterVariables();
    other->UnregisterVariables();
}

// A switch lowering with fixed answers.
class FixedSwitchType : public TaSwitchType {
public:
    FixedSwitchType(bool applies, uint32_t size, uint32_t time)
        : applies_(applies), size_(size), time_(time) {}
    bool IsApplicable(const TaSwitchStat&) override { return applies_; }
    uint32_t SizeCost(const TaSwitchStat&) override { return size_; }
    uint32_t TimeCost(const TaSwitchStat&) override { return time_; }

private:
    bool applies_;
    uint32_t size_, time_;
};

class FixedStat : public TaSwitchStat {
public:
    uint32_t Count() const override { return 3; }
    uint32_t CaseValue(uint32_t i) const override { return i; }
    EbkLabel* CaseLabel(uint32_t) const override { return nullptr; }
    EbkLabel* DefaultLabel() const override { return nullptr; }
    int32_t ValueWidth() const override { return 16; }
};

TEST_F(TCgInterfaceTest, SwitchLoweringPicksTheFirstCheapest) {
    // The candidate a would be cheapest but does not apply; b and c tie in size and differ in
    // time; d is the smallest.
    FixedSwitchType a(false, 1, 1), b(true, 10, 5), c(true, 10, 2), d(true, 4, 2);
    FixedStat stat;
    EXPECT_EQ(TCgInterface::ChooseSwitchType({&a, &b, &c}, stat, false), &b); // a tie keeps b
    // The last argument selects the measure: true compares time, where c with 2 beats b with 5,
    // and false compares size.
    EXPECT_EQ(TCgInterface::ChooseSwitchType({&a, &b, &c}, stat, true), &c);
    EXPECT_EQ(TCgInterface::ChooseSwitchType({&a, &b, &c, &d}, stat, false), &d);
    // When no lowering applies the result is null, which a caller has to expect.
    EXPECT_EQ(TCgInterface::ChooseSwitchType({&a}, stat, false), nullptr);
    TaSwitchTypeTrivial trivial;
    EXPECT_FALSE(trivial.IsApplicable(stat));
}

TEST_F(TCgInterfaceTest, TheConventionRegistersItself) {
    TCgInterface t(MaxqConfig({}));
    // The constructor enters the convention in the interface, which then hands out this very
    // object. Declared after the interface, it is also destroyed before it.
    TBeCallingConvention convention(t);
    EXPECT_EQ(t.CallingConvention(), &convention);
    EXPECT_EQ(convention.RegistersOfClass(3), (std::vector<int32_t>{15, 16, 17, 20}));
    TCgInterface t68(MaxqConfig({"--core=MAXQ68", "--accumulators=8"}));
    TBeCallingConvention c68(t68);
    EXPECT_EQ(c68.RegistersOfClass(1), (std::vector<int32_t>{11, 12, 13, 20}));
}

} // namespace
