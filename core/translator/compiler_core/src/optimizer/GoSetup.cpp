#include "optimizer/GoSetup.h"

#include "cmdline/ClParser.h"
#include "console/MsConsole.h"
#include "optimizer/GoCvm.h"
#include "optimizer/GoMain.h"
#include "optimizer/GoSetupAccessor.h"
#include "optimizer/GoTargetControl.h"
#include "util/GeBitVector.h"

#include <cctype>
#include <initializer_list>
#include <stdexcept>

namespace {

GeBitVector BitsOf(const std::vector<int>& numbers) {
    GeBitVector bits;
    for (int n : numbers) {
        if (n >= 0)
            bits.Set(static_cast<uint32_t>(n));
    }
    return bits;
}

// Unroll budget, unroll factor limit, largest inlined body, inline budget.
struct ChipRow {
    int32_t unrollBudget;
    int32_t unrollFactorLimit;
    int32_t limit3;
    int32_t inlineBudget;
};
constexpr ChipRow kChipRows[4] = {
    {35, 1, 25, 16},
    {50, 1, 25, 32},
    {100, 3, 50, 64},
    {200, 7, 100, 128},
};

const char* const kSizeHelp = "Optimize for size:\n"
                              "   0-2   Debug\n"
                              "   3     Low (default)\n"
                              "   4-6   Medium\n"
                              "   7-9   High";
const char* const kSpeedHelp = "Optimize for speed:\n"
                               "   0-2   Debug\n"
                               "   3     Low\n"
                               "   4-6   Medium\n"
                               "   7-9   High";

} // namespace

int GoParseLevel(const std::string& text) {
    if (text == "Disable")
        return 0;
    if (text.empty() || text == "Low")
        return 3;
    if (text == "Medium")
        return 6;
    if (text == "High")
        return 9;
    // A decimal number up to 9, white space before it allowed.
    std::string::size_type i = 0;
    while (i < text.size() && std::isspace(static_cast<unsigned char>(text[i])))
        ++i;
    int level = 0;
    bool digits = i < text.size();
    for (; digits && i < text.size(); ++i) {
        digits = std::isdigit(static_cast<unsigned char>(text[i])) != 0;
        level = digits && level <= 9 ? level * 10 + (text[i] - '0') : level;
    }
    if (digits && level <= 9)
        return level;
    throw std::invalid_argument("Invalid optimization level: " + text);
}

GoSetupAccessorConcrete::GoSetupAccessorConcrete(GoTargetSettingsImpl& settings)
    : settings_(settings) {
    for (int n : {12, 14, 13, 17, 19, 22, 24, 26, 27, 28})
        settings_.ClearDefaultSwitch(n);
}

void GoSetupAccessorConcrete::AddLoopIdiom(int32_t kind, uint32_t routine, uint16_t elementClass,
                                           uint16_t resultClass, uint16_t countClass,
                                           uint16_t first, uint16_t second, uint16_t third) {
    settings_.AddLoopIdiom(GoLoopIdiomDescriptor(kind, routine, elementClass, resultClass,
                                                 countClass, first, second, third));
}

void GoSetupAccessorConcrete::AddLoopIdiom(int32_t kind, uint32_t routine, uint16_t elementClass,
                                           uint16_t resultClass, uint16_t countClass,
                                           uint16_t first, uint16_t second) {
    settings_.AddLoopIdiom(
        GoLoopIdiomDescriptor(kind, routine, elementClass, resultClass, countClass, first, second));
}

void GoSetupAccessorConcrete::AddLoopIdiom(int32_t kind, uint32_t routine, uint16_t elementClass,
                                           uint16_t resultClass, uint16_t countClass,
                                           uint16_t first) {
    settings_.AddLoopIdiom(
        GoLoopIdiomDescriptor(kind, routine, elementClass, resultClass, countClass, first));
}

void GoSetupAccessorConcrete::EnableSwitch(int n) {
    settings_.SetDefaultSwitch(n);
}

void GoSetupAccessorConcrete::SetKindSupport(int kind, const std::vector<int>& classes,
                                             const std::vector<int>& memories) {
    settings_.SetOperator(GoCvm::UnmapKind(kind), BitsOf(classes), BitsOf(memories));
}

void GoSetupAccessorConcrete::SetKindMemories(int kind, const std::vector<int>& memories) {
    settings_.SetOperatorMemories(GoCvm::UnmapKind(kind), BitsOf(memories));
}

void GoSetupAccessorConcrete::SetKindClasses(int kind, const std::vector<int>& classes) {
    settings_.SetOperatorClasses(GoCvm::UnmapKind(kind), BitsOf(classes));
}

void GoSetupAccessorConcrete::AddKindClass(int kind, int typeClass) {
    if (typeClass >= 0)
        settings_.AddOperatorClass(GoCvm::UnmapKind(kind), static_cast<uint32_t>(typeClass));
}

void GoSetupAccessorConcrete::EnableFeature(int n) {
    settings_.EnableFeature(GoCvm::UnmapKind(n));
}

void GoSetupAccessorConcrete::EnableSizeFeature(int n) {
    settings_.EnableSizeFeature(GoCvm::UnmapKind(n));
}

void GoSetupAccessorConcrete::DisableSwitch(int n) {
    settings_.ClearDefaultSwitch(n);
}

void GoSetupAccessorConcrete::SetRoutine(uint32_t key, int kind) {
    settings_.SetRoutine(key, GoCvm::UnmapKind(kind));
}

void GoSetupAccessorConcrete::SetChipSize(int chip) {
    if (chip < 0 || chip > 3) {
        MsConsole::Instance().ReportInternalError("GoSetupAccessor::SetChipSize",
                                                  "Unknown chip type");
        return;
    }
    const ChipRow& row = kChipRows[chip];
    settings_.SetUnrollBudget(row.unrollBudget);
    settings_.SetUnrollFactorLimit(row.unrollFactorLimit);
    settings_.SetLimit3(row.limit3);
    settings_.SetInlineBudget(row.inlineBudget);
}

void GoSetupAccessorConcrete::SetUnrollBudget(int32_t n) {
    settings_.SetUnrollBudget(n);
}

void GoSetupAccessorConcrete::SetUnrollFactorLimit(int32_t n) {
    settings_.SetUnrollFactorLimit(n);
}

void GoSetupAccessorConcrete::SetLimit3(int32_t n) {
    settings_.SetLimit3(n);
}

void GoSetupAccessorConcrete::SetInlineBudget(int32_t n) {
    settings_.SetInlineBudget(n);
}

void GoSetupAccessorConcrete::SetLimit5(int32_t n) {
    settings_.SetLimit5(n);
}

void GoSetupAccessorConcrete::SetTargetControl(GoTargetControl* control) {
    settings_.SetTargetControl(control);
}

void GoSetupAccessorConcrete::AddPragmaTokens(const std::string& word) {
    settings_.AddPragmaWord(word);
}

void GoSetupAccessorConcrete::SetByte6(uint8_t value) {
    settings_.SetByte6(value);
}

void GoSetupAccessorConcrete::SetLittleEndian(bool little) {
    settings_.SetLittleEndian(little);
}

void GoSetup::Setup(SuSetup& setup, SuContinuation& next) {
    GoMain& main = GoMain::Instance();
    GoSetupAccessorConcrete accessor(main.TargetSettings());
    setup.SetOptimizerSettings(&accessor);

    int level = 3;
    auto parseLevel = [&level](const std::string& text) { level = GoParseLevel(text); };
    ClFuncArg size(nullptr, 'z', false, "{0-9}", kSizeHelp, parseLevel);
    ClFuncArg speed(nullptr, 's', false, "{0-9}", kSpeedHelp, parseLevel);
    ClFlagArg noCse("no_cse", 0, "Disable common sub-expression elimination");
    ClFlagArg noUnroll("no_unroll", 0, "Disable loop unrolling");
    ClFlagArg noInline("no_inline", 0, "Disable function inlining");
    ClFlagArg noCodeMotion("no_code_motion", 0, "Disable code motion");
    ClFlagArg noTbaa("no_tbaa", 0, "Disable type based alias analysis");

    ClAny levelGroup;
    levelGroup.AddArg(&size, false);
    levelGroup.AddArg(&speed, false);
    ClAny group;
    group.Add(&levelGroup);
    group.AddArg(&noCse, false);
    group.AddArg(&noUnroll, false);
    group.AddArg(&noInline, false);
    group.AddArg(&noCodeMotion, false);
    group.AddArg(&noTbaa, false);
    ClParser* previousRoot = setup.RootParser();
    group.Add(previousRoot);
    setup.SetRootParser(&group);

    next.Run();
    setup.SetRootParser(previousRoot);
    // The accessor ends with this call.
    setup.SetOptimizerSettings(nullptr);

    GoOptimizeFlags switches = main.TargetSettings().DefaultSwitches();
    if (noCse.Value()) {
        switches.Clear(1);
        switches.Clear(26);
    }
    if (noUnroll.Value())
        switches.Clear(3);
    if (noInline.Value())
        switches.Clear(4);
    if (noCodeMotion.Value())
        switches.Clear(5);
    if (noTbaa.Value())
        switches.Clear(23);
    uint32_t goal = speed.IsGiven() ? GoOptimizeSettings::kSpeed : GoOptimizeSettings::kSize;
    main.SetDefaultSettings(level, goal, switches);
    main.SetBackEnd(setup.BackEndInput());
    setup.SetOptimizerInput(&main);
}

SuSubSystem* GoSetupFactory() {
    static GoSetup subsystem;
    return &subsystem;
}
