// Context handles, the resource and memory access pairs, and the rules'
// evaluation of the pseudo nodes, through the test machine.

#include "EctTestContext.h"

#include "console/MsConsole.h"
#include "lowlevel/flow/EctFlowGraph.h"

#include <gtest/gtest.h>

namespace {

using Ref = EctValueNumberRef;

// Bytes 0 and 1, a word 2 of the two, a 16-bit plain resource 3; memory
// spaces 11 (bytes) and 12 (words).
class PairRules : public EctRules {
public:
    PairRules() : EctRules(nullptr, nullptr) {
        SetDefaultResourceWidth(16);
        SetResourceWidth(0, 8);
        SetResourceWidth(1, 8);
        DefineVirtualResourcePair(2, 1, 0);
        SetResourceWidth(3, 16);
    }
    bool GetMemorySpaceFlag() override { return true; }
    void CreateMemorySpaces() override {
        AddMemorySpace(11, 1, 8);
        AddMemorySpace(12, 1, 16);
    }
};

Ref K(uint64_t value) {
    return EctValueNumber::MakeConstantData(value);
}

TEST(EctContextTest, VirtualResourcesComposeAndSplit) {
    PairRules rules;
    EctTestMachine machine(rules);
    machine.Set(0, 0x12);
    machine.Set(1, 0x34);
    EXPECT_EQ(machine.Value(2).ToString(), "0x3412");
    machine.Set(2, 0xABCD);
    EXPECT_EQ(machine.Value(0).ToString(), "0xCD");
    EXPECT_EQ(machine.Value(1).ToString(), "0xAB");
    // A value wider than the resource is cut to its width.
    machine.Set(3, 0x12345);
    EXPECT_EQ(machine.Value(3).ToString(), "0x2345");
    // A resource read before any value is one unknown, the same on every read.
    Ref unknown = machine.Value(3 + 1);
    EXPECT_TRUE(unknown.IsUnknown());
    EXPECT_TRUE(Ref::IsSame(unknown, machine.Value(4)));
}

TEST(EctContextTest, HandlesAndPairsWithoutContext) {
    PairRules rules;
    EctTestMachine machine(rules);
    EctUpdateContext none;
    EXPECT_FALSE(none);
    // Writes without a context are skipped; reads report.
    none[3].SetValue(K(1));
    none.Memory(12).StoreInd(K(0), K(1), 2);
    none.Memory(12).FlushMemory();
    EXPECT_THROW(none[3].GetValue(), MsConsoleException);
    EXPECT_THROW(none.Memory(12).LoadInd(K(0), 2), MsConsoleException);

    // Handles count their implementation; the last one deletes it.
    EctUpdateContext copy = machine.Output();
    EctUpdateContext other;
    other = copy;
    EXPECT_EQ(copy.Get(), machine.Output().Get());
    EXPECT_EQ(other.Get(), machine.Output().Get());

    // A query context lets go of both parts; the machine keeps its own.
    EctContext context(machine.Input().Get(), machine.Output().Get());
    EXPECT_EQ(context.Input().Get(), machine.Input().Get());
    context.Release();
    EXPECT_FALSE(context.Input());
    EXPECT_FALSE(context.Implementation());
    machine.Set(3, 7);
    EXPECT_EQ(machine.Value(3).ToString(), "0x7");
}

TEST(EctContextTest, MemoryPairsReachTheirSpace) {
    PairRules rules;
    EctTestMachine machine(rules);
    machine.Output().Memory(12).StoreInd(K(0x10), K(0x55), 2);
    machine.Output().Memory(11).FlushMemory();
    machine.Output().Memory(12).DefAliasedMemory();
    machine.Input().Memory(12).UseAliasedMemory();
    machine.Input().Memory(12).LoadIndVolatile(K(0x10), 2);
    EXPECT_EQ(machine.log.size(), 5u);
    EXPECT_EQ(machine.log[0], "store 12 [0x10] 2 = 0x55");
    EXPECT_EQ(machine.log[1], "flush 11");
    EXPECT_EQ(machine.log[2], "def 12");
    EXPECT_EQ(machine.log[3], "use 12 (input)");
    EXPECT_EQ(machine.log[4], "load volatile 12 [0x10] 2");
    EXPECT_THROW(machine.Input().Memory(99), MsConsoleException);
}

TEST(EctContextTest, PseudoNodes) {
    PairRules rules;
    EctTestMachine machine(rules);
    EctFlowNode entry(EctNodeKind::Entry, nullptr, nullptr);
    machine.Set(3, 7);
    // Every real resource starts unknown; the memory is forgotten.
    EXPECT_TRUE(machine.Evaluate(&entry));
    EXPECT_TRUE(machine.Value(0).IsUnknown());
    EXPECT_TRUE(machine.Value(3).IsUnknown());
    EXPECT_FALSE(machine.Wrote(5));
    ASSERT_EQ(machine.log.size(), 2u);
    EXPECT_EQ(machine.log[0], "flush 11");
    EXPECT_EQ(machine.log[1], "flush 12");
    machine.log.clear();

    EctFlowNode exit(EctNodeKind::Exit, nullptr, nullptr);
    EXPECT_TRUE(machine.Evaluate(&exit));
    ASSERT_EQ(machine.log.size(), 2u);
    EXPECT_EQ(machine.log[1], "use 12 (input)");

    EctFlowNode label(EctNodeKind::Label, nullptr, nullptr);
    EXPECT_TRUE(machine.Evaluate(&label));
    EctFlowNode merge(EctNodeKind::BlockMerge, nullptr, nullptr);
    EXPECT_FALSE(machine.Evaluate(&merge));
    EctFlowNode phi(EctNodeKind::Phi, nullptr, nullptr);
    EXPECT_THROW(machine.Evaluate(&phi), MsConsoleException);
}

} // namespace
