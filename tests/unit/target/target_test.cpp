#include "console/KvConsoleAgent.h"
#include "output/OgSettings.h"
#include "setup/TSuTargetSetupSystem.h"
#include "target/maxq/TaCommandLine.h"
#include "target/maxq/TaTargetConfig.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

TEST(MapperArgTest, DescriptionSyntaxAndLookup) {
    TtClMapperArg<TaCodeModel::Id, 1> model("code_model", 0, TaCodeModel::Large, "The code model");
    model.AddValue("s", TaCodeModel::Small, "Small model").AddValue("l", TaCodeModel::Large, "Large model");
    EXPECT_EQ(model.ParameterSyntax(), "{s|l}");
    EXPECT_EQ(model.Description(), "The code model\n   s     Small model\n   l     Large model (default)");
    EXPECT_EQ(model.Lookup("s"), TaCodeModel::Small);
    try {
        model.Lookup("S");
        FAIL() << "words are matched exactly";
    } catch (const std::invalid_argument& e) {
        EXPECT_STREQ(e.what(), "illegal argument: S");
    }

    TtClMapperArg<TaAccumulators::Id, 1> acc("accumulators", 0, TaAccumulators::Acc16, "n");
    acc.AddValue("8", TaAccumulators::Acc8, "").AddValue("16", TaAccumulators::Acc16, "");
    EXPECT_EQ(acc.Description(), "n\n   8      \n   16      (default)");
}

// Records the calls the target setup makes on the output settings.
struct RecordingOutput : OgSettingsConcrete {
    std::vector<std::string> calls;
    void SetTargetNumber(uint8_t n) override { calls.push_back("number " + std::to_string(n)); }
    void SetObjectExtension(const std::string& e) override { calls.push_back("object " + e); }
    void SetAssemblerExtension(const std::string& e) override { calls.push_back("asm " + e); }
    void SetSpaceDirective(const std::string& n) override { calls.push_back("space " + n); }
    void SetVersionText(const std::string& v) override { calls.push_back("version " + v); }
    void SetModuleComment(const std::string& s) override { calls.push_back("comment " + s); }
    void AddOptionLine(const std::string& k, const std::string& v) override {
        calls.push_back(k + "=" + v);
    }
};

TEST(TargetSetupTest, RuntimeModelAttributes) {
    // A configuration from the command line: MAXQ68, 32 accumulators, constants
    // in code, large data and small code model.
    const SuSubSystemFactory* none = nullptr;
    std::vector<const char*> args = {"yemmaxq", "--core=MAXQ68", "--accumulators=32",
                                     "--place_const_in_code", "--data_model=l",
                                     "--code_model=s", "a.c"};
    ASSERT_TRUE(RunSetup(static_cast<int>(args.size()), const_cast<char**>(args.data()),
                         CreateMaxqTargetSetup, none, 0));
    RecordingOutput output;
    SetRuntimeModelAndAssembler(*TaTargetConfig::Instance, output);
    std::vector<std::string> attributes;
    for (const std::string& call : output.calls)
        if (call.rfind("__", 0) == 0)
            attributes.push_back(call);
    EXPECT_EQ(attributes, (std::vector<std::string>{"__rt_version=3", "__accumulators=16+",
                                                    "__uses_32_accs=yes", "__const_in_code=1",
                                                    "__data_model=l", "__code_model=s",
                                                    "__cpu_core=MAXQ68"}));
    EXPECT_EQ(output.calls.front(), "version 2.30.1.40002");
    EXPECT_EQ(output.calls[1], "comment ?CLmaxq_N");

    std::vector<const char*> small = {"yemmaxq", "--accumulators=8", "a.c"};
    ASSERT_TRUE(RunSetup(static_cast<int>(small.size()), const_cast<char**>(small.data()),
                         CreateMaxqTargetSetup, none, 0));
    RecordingOutput output2;
    SetRuntimeModelAndAssembler(*TaTargetConfig::Instance, output2);
    EXPECT_NE(std::find(output2.calls.begin(), output2.calls.end(), "__accumulators=8"),
              output2.calls.end());
    for (const std::string& call : output2.calls)
        EXPECT_EQ(call.find("__uses_32_accs"), std::string::npos);

    RecordingOutput objects;
    SetObjectAndAssemblerSettings(objects);
    EXPECT_EQ(objects.calls, (std::vector<std::string>{"number 66", "object r66", "asm s66",
                                                       "space DS8"}));
}

TEST(TargetFactsTest, SegmentsVersionAndPreinclude) {
    EXPECT_EQ(TaSegmentGroup(0).SegmentAC(), 12);
    EXPECT_EQ(TaSegmentGroup(2).SegmentAN(), 22);
    EXPECT_EQ(TaSegmentGroup(1).SegmentZ(), 13);
    EXPECT_EQ(TaSegmentGroup(1).Name(), "DATA8");
    EXPECT_EQ(TaVersionText(), "2.30.1.40002");
    const std::string& pre = TaPreincludeText();
    EXPECT_EQ(pre.rfind("#ifndef __PREINC_H", 0), 0u);
    EXPECT_TRUE(pre.ends_with("#endif\n"));
    EXPECT_NE(pre.find("unsigned long _Mul32u(unsigned long, unsigned long);\n"), std::string::npos);
    EXPECT_NE(pre.find("signed long _Mod32s(signed long, signed long);\n"), std::string::npos);
    EXPECT_EQ(FixedPointStorageType(25), 1);
    EXPECT_EQ(FixedPointStorageType(7), 3);
}

TEST(IdeRecordTest, Quoting) {
    EXPECT_EQ(KvConsoleAgentExe::Quote("a\"b\\c\nd\te\r\f\b"), "\"a\\\"b\\\\c\\nd\te\\r\\f\\b\"");
    EXPECT_EQ(KvConsoleAgentExe::Quote(nullptr), "\" \"");
}

} // namespace
