/*
 * Runs subsystems through RunSetup and compares a journal of strings with the order in which their
 * code is expected to execute. The recording subsystems and actions append to the journal, RunWith
 * clears it and starts a run, and each test supplies the factories. A Recorder writes once before
 * next.Run() and once after it, so the journal shows both the way into the chain and the way out.
 * The last test passes CreateMaxqTargetSetup instead of the recording target and reads the options
 * back from TaTargetConfig::Instance.
 */
#include "setup/SuConcreteSetup.h"
#include "setup/SuSetup.h"
#include "setup/TSuTargetSetupSystem.h"
#include "target/maxq/TaTargetConfig.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Cleared at the start of every RunWith, so a test with two runs must compare the first journal
// before it starts the second.
std::vector<std::string> journal;

template <int N> class Recorder : public SuSubSystem {
public:
    void Setup(SuSetup&, SuContinuation& next) override {
        journal.push_back("enter " + std::to_string(N));
        // Runs the rest of the chain nested inside this call. Recorder<1> therefore gets to its
        // read line after the later recorders and the target have finished, which gives the
        // reverse order on the way out.
        next.Run();
        journal.push_back("read " + std::to_string(N));
    }
};

template <int N> SuSubSystem* RecorderFactory() {
    // One object per N that lives until the program ends, so callers must not delete it.
    static Recorder<N> subsystem;
    return &subsystem;
}

class RecordingTarget : public SuTargetSetupSystem {
public:
    void Setup(SuTargetSetup&, SuContinuation& next) override {
        journal.push_back("enter target");
        next.Run();
        journal.push_back("read target");
    }
};
SuTargetSetupSystem* RecordingTargetFactory() { return new RecordingTarget; }

class Stopper : public SuSubSystem {
public:
    void Setup(SuSetup&, SuContinuation&) override {
        journal.push_back("stop");
        // Leaves the chain by exception, so the code after next.Run() in an outer subsystem is
        // skipped and RunSetup returns false.
        throw SuTerminate();
    }
};
SuSubSystem* StopperFactory() {
    static Stopper subsystem;
    return &subsystem;
}

struct CountingAction : SuSetup::Action {
    explicit CountingAction(std::string n) : name(std::move(n)) {}
    bool Do() override {
        journal.push_back("action " + name);
        return true;
    }
    std::string name;
};

template <bool Disable> class ActionAdder : public SuSubSystem {
public:
    void Setup(SuSetup& setup, SuContinuation& next) override {
        // AddAction queues the action without running it: it is added before next.Run(), yet its
        // line in the journal follows "read".
        setup.AddAction(std::make_unique<CountingAction>("first"));
        setup.AddAction(std::make_unique<CountingAction>("second"));
        next.Run();
        journal.push_back("read");
        // Called after the rest of the chain has returned, which is still early enough to keep
        // both queued actions from running.
        if (Disable)
            setup.DisableActions();
    }
};
template <bool Disable> SuSubSystem* ActionAdderFactory() {
    static ActionAdder<Disable> subsystem;
    return &subsystem;
}

// count must equal the number of elements in factories, since the pointer carries no length. args
// comes by value so that the program name can be put in front: {"a.c"} reaches RunSetup as two
// arguments, with a.c at index 1.
bool RunWith(std::vector<const char*> args, const SuSubSystemFactory* factories, int count,
         SuTargetSetupFactory target = RecordingTargetFactory) {
    journal.clear();
    args.insert(args.begin(), "yemmaxq");
    return RunSetup(static_cast<int>(args.size()), const_cast<char**>(args.data()), target,
                    factories, count);
}

TEST(SetupChainTest, DeclaresInFactoryOrderAndReadsInReverse) {
    const SuSubSystemFactory factories[] = {RecorderFactory<1>, RecorderFactory<2>,
                                            RecorderFactory<3>, RecorderFactory<4>,
                                            RecorderFactory<5>};
    EXPECT_TRUE(RunWith({"a.c"}, factories, 5));
    EXPECT_EQ(journal, (std::vector<std::string>{"enter 1", "enter 2", "enter 3", "enter 4",
                                                 "enter 5", "enter target", "read target",
                                                 "read 5", "read 4", "read 3", "read 2",
                                                 "read 1"}));
}

TEST(SetupChainTest, TerminateBeforeParsingFailsTheSetup) {
    const SuSubSystemFactory factories[] = {RecorderFactory<1>, StopperFactory,
                                            RecorderFactory<3>};
    EXPECT_FALSE(RunWith({"a.c"}, factories, 3));
    EXPECT_EQ(journal, (std::vector<std::string>{"enter 1", "stop"}));
}

TEST(SetupChainTest, ActionsRunAfterParsingUnlessDisabled) {
    const SuSubSystemFactory run[] = {ActionAdderFactory<false>};
    EXPECT_TRUE(RunWith({"a.c"}, run, 1));
    EXPECT_EQ(journal, (std::vector<std::string>{"enter target", "read target", "read",
                                                 "action first", "action second"}));
    const SuSubSystemFactory disabled[] = {ActionAdderFactory<true>};
    EXPECT_TRUE(RunWith({"a.c"}, disabled, 1));
    EXPECT_EQ(journal, (std::vector<std::string>{"enter target", "read target", "read"}));
}

TEST(SetupChainTest, FurtherSourceFilesWithMfc) {
    struct Reader : SuSubSystem {
        std::vector<std::string> names;
        void Setup(SuSetup& setup, SuContinuation& next) override {
            next.Run();
            names.push_back(setup.SourceFileName());
            // Index 0 is the second source file: SourceFileName gives a.c, indexes 0 and 1 give
            // b.c and c.c, and the null at index 2 ends the loop.
            for (unsigned i = 0; setup.FurtherSourceFileName(i); ++i)
                names.push_back(setup.FurtherSourceFileName(i));
        }
    };
    static Reader reader;
    const SuSubSystemFactory factories[] = {[]() -> SuSubSystem* { return &reader; }};
    EXPECT_TRUE(RunWith({"--mfc", "a.c", "b.c", "c.c"}, factories, 1));
    EXPECT_EQ(reader.names, (std::vector<std::string>{"a.c", "b.c", "c.c"}));
}

TEST(TargetSetupTest, ConfigurationFromOptions) {
    const SuSubSystemFactory none[] = {RecorderFactory<1>};
    ASSERT_TRUE(RunWith({"a.c"}, none, 1, CreateMaxqTargetSetup));
    TaTargetConfig* config = TaTargetConfig::Instance;
    ASSERT_NE(config, nullptr);
    EXPECT_FALSE(config->IsMaxq68());
    EXPECT_EQ(config->GetAccumulatorCount(), 16);
    EXPECT_TRUE(config->IsLargeDataModel());
    EXPECT_FALSE(config->IsSmallDataModel());
    EXPECT_TRUE(config->IsLargeCodeModel());
    EXPECT_FALSE(config->IsFastcallDefault() || config->IsFastcallDisabled() ||
                 config->IsConstInCode() || config->IsCmpSetsC() ||
                 config->IsCrossCallDisabled() || config->HasDouble64());

    // --fastcall and --no_fastcall are two separate settings, so giving both leaves both true. The
    // stack depth and --no_ebk only have to be accepted here; nothing below reads them back.
    ASSERT_TRUE(RunWith({"--core", "maxq68", "--accumulators=32", "--data_model=s", "--fastcall",
                     "--no_fastcall", "--stack_depth=256", "--no_ebk", "a.c"},
                    none, 1, CreateMaxqTargetSetup));
    config = TaTargetConfig::Instance;
    EXPECT_TRUE(config->IsMaxq68());
    EXPECT_EQ(config->GetAccumulatorCount(), 32);
    EXPECT_TRUE(config->IsSmallDataModel());
    EXPECT_FALSE(config->IsLargeDataModel());
    EXPECT_TRUE(config->IsFastcallDefault());
    EXPECT_TRUE(config->IsFastcallDisabled());
}

} // namespace
