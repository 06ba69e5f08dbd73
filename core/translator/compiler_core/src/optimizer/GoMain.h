// The optimizer main: the one implementation of GoInput, a process-wide
// object. It keeps the module's default optimization settings, the target
// settings, the back end's input and the module's code objects, reads each
// function's #pragma optimize into that function's settings, and owns the
// optimizer's message family "Go".

#pragma once

#include "optimizer/GoInput.h"
#include "optimizer/GoOptimizeSettings.h"
#include "optimizer/GoTargetSettings.h"

#include <list>
#include <memory>
#include <string>

class BeInput;
class DiDebugStuff;
class GoCallGraphObjects;
struct MsMessageId;

class GoMain : public GoInput {
public:
    static GoMain& Instance();

    GoMain();
    ~GoMain() override;
    GoMain(const GoMain&) = delete;
    GoMain& operator=(const GoMain&) = delete;

    void StartModule(const OgModuleRecord& module) override;
    void DataObject(PaSymbol* symbol, const BeSegmentSnapshot* snapshot,
                    const std::vector<PaSymbol*>& references) override;
    void Function(PaSymbol* symbol, GoEnterCvm* entry, const std::vector<PaSymbol*>& parameters,
                  uint32_t value, const std::vector<PaSymbol*>& references, uint8_t unused,
                  uint8_t flag) override;
    void EndModule() override;
    // Whether the symbol's settings are at most of the low class.
    bool IsLowOptimization(PaSymbol* symbol) override;
    uint8_t GoalSwitch(PaSymbol* symbol) override;

    // The defaults of every function: the class of the level (0 to 9), the
    // goal and the switches, with the level table applied.
    void SetDefaultSettings(int level, uint32_t goal, const GoOptimizeFlags& switches);
    void SetBackEnd(BeInput* beInput) { backEnd_ = beInput; }
    BeInput* BackEnd() const { return backEnd_; }
    // Null until setup made them.
    const GoOptimizeSettings* DefaultSettings() const { return defaults_.get(); }
    GoTargetSettingsImpl& TargetSettings() { return *targetSettings_; }
    GoCallGraphObjects& CodeObjects() { return *codeObjects_; }

    // The settings of the symbol's function, its pragmas read silently; kept
    // until another symbol is asked about or the next module starts.
    const GoOptimizeSettings& SettingsFor(PaSymbol* symbol);
    // The defaults with the symbol's #pragma optimize applied. With report,
    // malformed pragmas are warned about and the target's own words are
    // collected into targetTokens (when given).
    GoOptimizeSettings ReadPragmaOptimize(PaSymbol* symbol, bool report,
                                          std::list<std::string>* targetTokens);

    // The back end's segment name for a read-only or a no-init variable;
    // null for none.
    const char* BackEndSegmentName(PaSymbol* variable, const BeSegmentSnapshot* snapshot,
                                   bool noInit);

private:
    BeInput* backEnd_ = nullptr;
    std::unique_ptr<GoOptimizeSettings> defaults_;
    std::unique_ptr<GoTargetSettingsImpl> targetSettings_;
    std::unique_ptr<GoCallGraphObjects> codeObjects_;
    DiDebugStuff* module_ = nullptr;
    PaSymbol* cachedSymbol_ = nullptr;
    std::unique_ptr<GoOptimizeSettings> cachedSettings_;
};

// The message of the "Go" family with the number.
MsMessageId GoMessage(uint16_t number);
