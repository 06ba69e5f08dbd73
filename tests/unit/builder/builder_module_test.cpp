// The module collector: data objects, then functions, reach the optimizer's
// input sorted by source position; after errors only the module start and
// end do.

#include "builder/builder_support.h"

#include <gtest/gtest.h>

namespace {

// Drives a module collector by hand and reads what it passed on from the recording input behind
// it. Convert builds a minimal function and leaves it with the collector, while the tests add data
// objects, symbols and macros directly. Nothing but the module start reaches the input until
// HandOver, so the tests compare the call log before and after that step. The fixture's Module()
// creates input and collector on first use, and both then serve the rest of the test.
class BuilderModuleTest : public BuilderTest {
protected:
    // Builds and finishes the function of the routine, and gives it to the
    // module collector.
    void Convert(const char* routine, uint32_t placement) {
        GoBuilder& b = Builder(routine);
        // Every routine gets the same ranges here, so these cannot decide the order in which
        // functions are handed over.
        GoBuilderStatements block = b.FunctionBlock(Range(2), nullptr, Function(routine));
        GoBuilder::AppendInBlock(block, b.Return(Range(3)));
        // Block and scope are read out first, because the next call moves from the sequence that
        // holds them.
        DiBlock* debugBlock = block.block;
        GoScope* scope = block.scope;
        b.Finish(std::move(block), debugBlock, scope);
        Module().AddFunction(b, placement, {Variable("d1")}, 1);
        // The function has to outlive its builder: from here on the collector holds it.
        builder_.reset();
    }
};

TEST_F(BuilderModuleTest, DataObjectsThenFunctionsInSourceOrder) {
    // A failed assertion inside Unit only leaves Unit; the wrapper ends the test as well, before
    // symbols are looked up in a unit that did not parse.
    ASSERT_NO_FATAL_FAILURE(Unit("int d1;\n"
                                 "int f(void) { return 2; }\n"
                                 "int g(void) { return 1; }\n"
                                 "int d2;\n"));
    GoBuilderModule& module = Module();
    EXPECT_EQ(input_->Calls(), "start");
    EXPECT_EQ(input_->debugStuff, &module.DebugStuff());

    // Converted g before f, the data objects last.
    Convert("g", 7);
    Convert("f", 8);
    BeSegmentSnapshot pragmas[2];
    module.AddDataObject(Variable("d1"), &pragmas[0], {Function("g")});
    module.AddDataObject(Variable("d2"), &pragmas[1], {});
    EXPECT_EQ(input_->Calls(), "start");
    module.HandOver();
    EXPECT_EQ(input_->Calls(), "start, data d1, data d2, function f, function g, end");
    EXPECT_EQ(input_->snapshots,
              (std::vector<const BeSegmentSnapshot*>{&pragmas[0], &pragmas[1]}));
    EXPECT_EQ(input_->values, (std::vector<uint32_t>{8, 7}));
    // In call order: d1 refers to g, d2 to nothing, and f and g each to the d1 that Convert
    // passes.
    EXPECT_EQ(input_->referenceCounts, (std::vector<size_t>{1, 0, 1, 1}));
    // The recorder stores forwarding * 10 + companion, so 1 means forwarding 0 and companion 1.
    EXPECT_EQ(input_->flags, (std::vector<int>{1, 1})) << "no forwarding, the companion flag";
    ASSERT_EQ(input_->entries.size(), 2u);
    EXPECT_EQ(input_->entries[0]->Function()->Symbol(), static_cast<PaSymbol*>(Function("f")));
    // The entry, the return's sync root, the return's own exit, and the exit that ends each
    // function.
    EXPECT_EQ(Ring(input_->entries[0]), "10 89 11 11");
}

TEST_F(BuilderModuleTest, EqualPositionsKeepTheOrderOfConversion) {
    ASSERT_NO_FATAL_FAILURE(Unit("int f(void) { return 2; }\nint g(void) { return 1; }\n"));
    GoBuilderModule& module = Module();
    // Enough records that an unstable sort would reorder equal ones; the
    // routines' symbols stand for objects at two positions.
    BeSegmentSnapshot marks[60];
    std::vector<const BeSegmentSnapshot*> first, second;
    for (uint32_t n = 0; n < 60; ++n) {
        bool early = n % 3 != 0;
        module.AddDataObject(Function(early ? "f" : "g"), &marks[n], {});
        (early ? first : second).push_back(&marks[n]);
    }
    module.HandOver();
    // Expected are marks 1, 2, 4, 5 up to 59, then 0, 3, 6 up to 57.
    std::vector<const BeSegmentSnapshot*> expected = first;
    expected.insert(expected.end(), second.begin(), second.end());
    EXPECT_EQ(input_->snapshots, expected);
}

TEST_F(BuilderModuleTest, SymbolsAndMacrosReachTheDebugCollector) {
    ASSERT_NO_FATAL_FAILURE(Unit("int d1;\n"));
    GoBuilderModule& module = Module();
    module.AddSymbol(Variable("d1"));
    module.AddMacroDefinition("F", "(a)", "a+1", Range(1));
    module.AddMacroUndef("F", Range(2));

    // Writes each callback into one string, so the comparison covers the order across symbols and
    // macros as well as their contents.
    class Replay : public DiDebugStuffEnumerator {
    public:
        std::string text;
        void AddSymbol(PaSymbol* symbol) override { text += std::string("sym ") + symbol->Name(); }
        void AddMacroDefinition(const std::string& name, const std::string& parameters,
                                const std::string& body, const DiSourceRange&) override {
            text += " def " + name + parameters + "=" + body;
        }
        void AddMacroUndef(const std::string& name, const DiSourceRange&) override {
            text += " undef " + name;
        }
    } replay;
    module.DebugStuff().Enumerate(replay);
    EXPECT_EQ(replay.text, "sym d1 def F(a)=a+1 undef F");
    module.HandOver();
    // Symbols and macros travel through the debug collector alone and cause no call on the input.
    EXPECT_EQ(input_->Calls(), "start, end");
}

TEST_F(BuilderModuleTest, RecordsLeftAtTheEndAreFreed) {
    // A conversion that stopped before the hand-over: the collector frees the
    // function it holds (LeakSanitizer checks).
    ASSERT_NO_FATAL_FAILURE(Unit("int d1;\nint f(void) { return 0; }\n"));
    Convert("f", 0);
    // The input stays alive for the check below. It frees only functions it was handed, and
    // destroying the collector hands over none.
    module_.reset();
    EXPECT_EQ(input_->Calls(), "start");
}

using BuilderModuleDeathTest = BuilderModuleTest;

// The undeclared y gives the error, and exit code 2 tells a missing error count apart from a
// failed check, which gives 1. The collector is first created inside Convert, after the error, and
// still reports the module start.
TEST_F(BuilderModuleDeathTest, AfterErrorsOnlyTheModuleStartAndEndAreCalled) {
    // In a process of its own: the console's error count stays with it.
    EXPECT_EXIT(
        {
            Unit("int d1;\nint f(void) { return y; }\n", false);
            if (MsConsole::Instance().ErrorCount() == 0)
                std::_Exit(2);
            Convert("f", 0);
            Module().AddDataObject(Variable("d1"), 0, {});
            module_->AddSymbol(Variable("d1"));
            module_->AddMacroUndef("F", Range(1));
            module_->HandOver();
            bool nothingKept = module_->DebugStuff().StatementBlockMap().size() == 1;
            class Count : public DiDebugStuffEnumerator {
            public:
                // One counter serves all callbacks, since a single record of whatever kind already
                // fails the check.
                int n = 0;
                void AddSymbol(PaSymbol*) override { ++n; }
                void AddMacroDefinition(const std::string&, const std::string&, const std::string&,
                                        const DiSourceRange&) override {
                    ++n;
                }
                void AddMacroUndef(const std::string&, const DiSourceRange&) override { ++n; }
            } count;
            module_->DebugStuff().Enumerate(count);
            std::_Exit(input_->Calls() == "start, end" && count.n == 0 && nothingKept ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
}

} // namespace
