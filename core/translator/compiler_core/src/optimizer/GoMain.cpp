#include "optimizer/GoMain.h"

#include "backend/BeInput.h"
#include "console/MsConsole.h"
#include "optimizer/GoCallGraphObjects.h"
#include "optimizer/GoCvmRoot.h"
#include "optimizer/GoFunction.h"
#include "optimizer/GoScope.h"
#include "output/OgOutput.h"
#include "parser/qor_specific/PaSymbolQor.h"
#include "util/GeCheck.h"

#include <cctype>
#include <cstring>
#include <sstream>

namespace {

// Indexed by message number; all are warnings.
const char* const kGoTexts[11] = {
    nullptr,
    "Unknown token %sq encountered in #pragma optimize, discarded",
    "Unknown syntax in #pragma optimize, discarded",
    "Optimization can only be lowered from the default, not raised",
    "Could not inline %n",
    "Too low level of optimization to inline %n",
    "Undefined behavior: %n modified more than once between two sequence points",
    "Undefined behavior: destination modified more than once between two sequence points",
    "Order of evaluation for read and modification of %n is undefined",
    "Order of evaluation for read and modification is undefined",
    "Order of evaluation for volatile accesses is undefined",
};

// Built before the main function, so that the "Go" family is known before
// the console starts and the options name its messages.
[[maybe_unused]] GoMain& gStartupInstance = GoMain::Instance();

class PragmaReader {
public:
    PragmaReader(GoOptimizeSettings& settings, bool report, std::list<std::string>* targetTokens,
                 const GoTargetSettings& target, const DiSourceRange& at)
        : settings_(settings), report_(report), targetTokens_(targetTokens), target_(target),
          at_(at) {}

    // Words are compared exactly, case included. Without reporting, a word that is not in the list
    // is dropped before the target is asked, so target words are collected in the reporting pass
    // only.
    void Apply(const std::string& word) {
        if (word == "s" || word == "speed")
            settings_.SetGoal(GoOptimizeSettings::kSpeed);
        else if (word == "z" || word == "size")
            settings_.SetGoal(GoOptimizeSettings::kSize);
        else if (word.size() == 1 && std::isdigit(static_cast<unsigned char>(word[0])))
            LowerLevelTo(word[0] - '0');
        else if (word == "none")
            LowerLevelTo(2);
        else if (word == "low")
            LowerLevelTo(3);
        else if (word == "medium")
            LowerLevelTo(6);
        else if (word == "high")
            LowerLevelTo(9);
        else if (word == "no_cse") {
            settings_.Disable(1);
            settings_.Disable(26);
        } else if (word == "no_unroll")
            settings_.Disable(3);
        else if (word == "no_inline") {
            // The one word that also turns a switch on.
            settings_.Disable(4);
            settings_.Enable(19);
        } else if (word == "no_code_motion")
            settings_.Disable(5);
        else if (word == "no_loop_opt")
            settings_.Disable(9);
        else if (word == "no_tbaa")
            settings_.Disable(23);
        else if (word == "no_static_to_auto_conversion")
            settings_.Disable(24);
        else if (word == "no_variable_shattering")
            settings_.Disable(22);
        else if (!report_)
            return;
        else if (target_.IsPragmaWord(word)) {
            // A target word is accepted without a warning even when there is no list to collect
            // it.
            if (targetTokens_)
                targetTokens_->push_back(word);
        } else {
            MsConsole::Instance().ReportText(MsConsole::Warning, GoMessage(1), at_, word, nullptr);
        }
    }

private:
    // A pragma may only lower the class the command line gave.
    void LowerLevelTo(int level) {
        // Compares classes and not levels, so a level of the current class changes nothing and
        // gives no warning. The current class may already have been lowered by an earlier word,
        // and a later word cannot raise it again.
        int32_t levelClass = GoOptimizeSettings::LevelClassOf(level);
        if (levelClass < settings_.LevelClass())
            settings_.SetLevelClass(levelClass);
        else if (levelClass > settings_.LevelClass() && report_)
            MsConsole::Instance().ReportSymbols(MsConsole::Warning, GoMessage(3), at_, nullptr,
                                                nullptr);
    }

    GoOptimizeSettings& settings_;
    bool report_;
    std::list<std::string>* targetTokens_;
    const GoTargetSettings& target_;
    DiSourceRange at_;
};

} // namespace

MsMessageId GoMessage(uint16_t number) {
    return MsMessageId('G', 'o', number);
}

GoMain& GoMain::Instance() {
    // Built at the first call, so code that runs during static initialization can use it whatever
    // the order of the files.
    static GoMain instance;
    return instance;
}

GoMain::GoMain()
    : targetSettings_(std::make_unique<GoTargetSettingsImpl>()),
      codeObjects_(std::make_unique<GoCallGraphObjects>()) {
    MsConsole::Instance().InsertSubSystem("Go", kGoTexts, 1, 10, "Go", nullptr);
}

// Defined here because the header only declares GoCallGraphObjects, and the unique_ptr needs the
// complete type to delete it.
GoMain::~GoMain() = default;

void GoMain::StartModule(const OgModuleRecord& module) {
    module_ = module.debugStuff;
    // A symbol of an earlier module may have the address of a new one.
    cachedSymbol_ = nullptr;
    cachedSettings_.reset();
    codeObjects_->Clear();
    if (backEnd_)
        backEnd_->StartModule(module);
}

void GoMain::DataObject(PaSymbol* symbol, const BeSegmentSnapshot* snapshot,
                        const std::vector<PaSymbol*>& references) {
    codeObjects_->AddDataObject(symbol, snapshot, references);
}

void GoMain::Function(PaSymbol* symbol, GoEnterCvm* entry, const std::vector<PaSymbol*>& parameters,
                      uint32_t value, const std::vector<PaSymbol*>& references, uint8_t,
                      uint8_t flag) {
    MsConsole::Instance().CheckStopRequest();
    std::list<std::string> targetTokens;
    // The one reading with reports on, so that questions through SettingsFor do not repeat the
    // warnings.
    GoOptimizeSettings settings = ReadPragmaOptimize(symbol, true, &targetTokens);
    GoFunctionImpl* function = entry ? entry->Function() : nullptr;
    GeCheck(function != nullptr, "GoMain::Function: the entry carries no function");
    // Keeps a missing function from being used below if the check returns.
    if (!function)
        return;
    // The function gets its settings and its scope's variables before it joins the call graph.
    function->SetInput(entry, parameters, settings, value, targetTokens, flag);
    if (GoScope* scope = entry->Scope())
        scope->AssignVariables(function->VarTab());
    codeObjects_->AddFunction(function, references);
}

// Runs the high-level optimizer over the module's objects, which hands
// them to the back end, and then ends the back end's module. A module with
// errors hands nothing over (the optimizer checks the error count).
void GoMain::EndModule() {
    if (!backEnd_) {
        // The objects are dropped here too, so that they do not stay for the next module.
        codeObjects_->Clear();
        MsConsole::Instance().ReportInternalError("GoMain::EndModule", "no back end");
        return;
    }
    codeObjects_->RunHighLevel(backEnd_);
    codeObjects_->Clear();
    backEnd_->EndModule();
}

bool GoMain::IsLowOptimization(PaSymbol* symbol) {
    return SettingsFor(symbol).LevelClass() <= GoOptimizeSettings::kLow;
}

uint8_t GoMain::GoalSwitch(PaSymbol* symbol) {
    // Passes true when the settings do have a goal.
    return targetSettings_->GoalSwitch(!SettingsFor(symbol).NoGoal());
}

void GoMain::SetDefaultSettings(int level, uint32_t goal, const GoOptimizeFlags& switches) {
    // The old defaults are destroyed here, so a pointer got earlier from DefaultSettings must not
    // be used afterwards.
    defaults_ = std::make_unique<GoOptimizeSettings>(GoOptimizeSettings::LevelClassOf(level), goal,
                                                     switches);
}

const GoOptimizeSettings& GoMain::SettingsFor(PaSymbol* symbol) {
    // The settings pointer is tested as well, because a null symbol would otherwise match the null
    // symbol of an empty cache.
    if (cachedSettings_ && symbol == cachedSymbol_)
        return *cachedSettings_;
    cachedSettings_ =
        std::make_unique<GoOptimizeSettings>(ReadPragmaOptimize(symbol, false, nullptr));
    cachedSymbol_ = symbol;
    return *cachedSettings_;
}

GoOptimizeSettings GoMain::ReadPragmaOptimize(PaSymbol* symbol, bool report,
                                              std::list<std::string>* targetTokens) {
    GoOptimizeSettings settings = defaults_ ? *defaults_ : GoOptimizeSettings();
    if (!symbol || !symbol->HasAssociatedPragmas())
        return settings;
    for (PaSymbolPragmaIterator it = symbol->PragmasBegin(); !it.AtEnd(); it.Next()) {
        const char* name = it.Name();
        if (!name || std::strcmp(name, "optimize") != 0)
            continue;
        const char* fullText = it.FullText();
        std::string text = fullText ? fullText : "";
        GeCheck(text.find("optimize") != std::string::npos,
                "pragma optimize not starting with optimize");
        DiSourceRange at = it.Range();
        std::string::size_type equals = text.find('=');
        if (equals == std::string::npos) {
            if (report)
                MsConsole::Instance().ReportSymbols(MsConsole::Warning, GoMessage(2), at, nullptr,
                                                    nullptr);
            return settings;
        }
        PragmaReader reader(settings, report, targetTokens, *targetSettings_, at);
        // Words are split at white space. "optimize=s no_cse" gives "s" and "no_cse", which set
        // the speed goal and turn off switches 1 and 26.
        std::istringstream words(text.substr(equals + 1));
        for (std::string word; words >> word;)
            reader.Apply(word);
    }
    return settings;
}

const char* GoMain::BackEndSegmentName(PaSymbol* variable, const BeSegmentSnapshot* snapshot,
                                      bool noInit) {
    // No back end gives the same null as a back end without a name for the variable.
    if (!backEnd_)
        return nullptr;
    return noInit ? backEnd_->PragmaSegmentForVariable(variable, snapshot)
                  : backEnd_->PragmaSegmentForConstant(variable, snapshot);
}
