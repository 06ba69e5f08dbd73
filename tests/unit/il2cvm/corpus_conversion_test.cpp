// Every program of the whole-compiler corpus through the real setup, compile
// step and IL-to-CVM conversion, into an input that checks the consistency
// of each function's trees: each converts whole.

#include "frontend/corpus_support.h"
#include "optimizer/GoCvmCheck.h"
#include "optimizer/GoCvmRoot.h"
#include "optimizer/GoInput.h"
#include "parser/GoBuilderModule.h"
#include "parser/Il2cvm.h"
#include "parser/qor_specific/PaSymbolQor.h"

#include <unistd.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

namespace {

// Checks every function it gets and frees it; at the module end notes that
// the module arrived with functions.
class CheckingInput : public GoInput {
public:
    std::string report;
    unsigned functions = 0;

    void StartModule(const OgModuleRecord&) override {}
    void DataObject(PaSymbol*, const BeSegmentSnapshot*, const std::vector<PaSymbol*>&) override {}
    void Function(PaSymbol* symbol, GoEnterCvm* entry, const std::vector<PaSymbol*>&, uint32_t,
                  const std::vector<PaSymbol*>&, uint8_t, uint8_t) override {
        ++functions;
        std::string problems = GoCheckList(GoCvmList(entry));
        if (!problems.empty())
            report += std::string(symbol->Name()) + ": " + problems + "\n";
        GoBuilderDeleteFunction(entry);
    }
    void EndModule() override {
        if (functions > 0)
            report += "converted\n";
    }
    bool IsLowOptimization(PaSymbol*) override { return false; }
    uint8_t GoalSwitch(PaSymbol*) override { return 0; }
};

CheckingInput& Input() {
    static CheckingInput input;
    return input;
}

void ConvertUnit() {
    PaOptimizerInput = &Input();
    Il2cvm::Run();
}

std::string Report(const corpus_support::Program& p) {
    std::string errors = corpus_support::Compile(p.options, p.file, ConvertUnit);
    return errors + Input().report;
}

TEST(CorpusConversion, EveryProgramConvertsToConsistentTrees) {
    const std::string dir = (std::filesystem::path(::testing::TempDir()) /
                             ("il2cvm-" + std::to_string(::getpid()))).string();
    for (const corpus_support::Program& p : corpus_support::CorpusPrograms(dir)) {
        SCOPED_TRACE(p.file);
        std::string report = corpus_support::InChild([&] { return Report(p); });
        EXPECT_EQ(report, "converted\n");
    }
    std::filesystem::remove_all(dir);
}

} // namespace
