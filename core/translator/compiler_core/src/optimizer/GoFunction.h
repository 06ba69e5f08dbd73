// The optimizer's per-function object: symbol, parameters, variable table,
// statement list, settings, maker, per-function target control and the
// stale marks of the flow information.
//
// Stand-in in part: the control flow, the data flow and the pass sequences
// come with the optimizer main's phases.

#pragma once

#include "optimizer/GoCvmRoot.h"
#include "optimizer/GoOptimizeSettings.h"
#include "optimizer/GoVarTab.h"

#include <list>
#include <memory>
#include <string>
#include <vector>

class GoSimpleMaker;
class GoTargetControlAdvanced;
class GoTargetSettingsImpl;

class GoFunction {
public:
    virtual ~GoFunction() = default;
    virtual PaSymbol* Symbol() const = 0;
    virtual const std::vector<PaSymbol*>& Parameters() const = 0;
    virtual GoVarTab& VarTab() = 0;
    // Null until the function's input arrived.
    virtual GoTargetControlAdvanced* TargetControl() = 0;
    virtual GoTargetSettingsImpl& TargetSettings() = 0;
    virtual GoOptimizeSettings* Settings() = 0;
    virtual const std::list<std::string>& TargetTokens() const = 0;
    virtual GoCvmList& Statements() = 0;
    // The function's input: its entry root and parameters, its settings,
    // the back end's value word, the target's #pragma optimize words and
    // the back end's flag.
    virtual void SetInput(GoEnterCvm* entry, const std::vector<PaSymbol*>& parameters,
                          const GoOptimizeSettings& settings, uint32_t value,
                          const std::list<std::string>& targetTokens, uint8_t flag) = 0;
    virtual uint32_t Value() const = 0;
    virtual bool MarkControlFlowStale() = 0;
    virtual GoSimpleMaker& Maker() = 0;
    virtual uint8_t InputFlag() const = 0;
};

class GoFunctionImpl : public GoFunction {
public:
    // Takes the optimizer main's target settings.
    explicit GoFunctionImpl(PaSymbol* symbol);
    ~GoFunctionImpl() override;

    PaSymbol* Symbol() const override { return symbol_; }
    const std::vector<PaSymbol*>& Parameters() const override { return parameters_; }
    GoVarTab& VarTab() override { return varTab_; }
    GoTargetControlAdvanced* TargetControl() override { return targetControl_.get(); }
    GoTargetSettingsImpl& TargetSettings() override { return targetSettings_; }
    GoOptimizeSettings* Settings() override { return &settings_; }
    const std::list<std::string>& TargetTokens() const override { return targetTokens_; }
    GoCvmList& Statements() override { return statements_; }
    void SetInput(GoEnterCvm* entry, const std::vector<PaSymbol*>& parameters,
                  const GoOptimizeSettings& settings, uint32_t value,
                  const std::list<std::string>& targetTokens, uint8_t flag) override;
    uint32_t Value() const override { return value_; }
    bool MarkControlFlowStale() override {
        dataFlowStale_ = true;
        controlFlowStale_ = true;
        return true;
    }
    GoSimpleMaker& Maker() override { return *maker_; }
    uint8_t InputFlag() const override { return inputFlag_; }

    bool ControlFlowStale() const { return controlFlowStale_; }

private:
    PaSymbol* symbol_;
    GoVarTab varTab_;
    GoCvmList statements_;
    std::vector<PaSymbol*> parameters_;
    std::unique_ptr<GoTargetControlAdvanced> targetControl_;
    GoTargetSettingsImpl& targetSettings_;
    uint32_t value_ = 0;
    GoOptimizeSettings settings_;
    bool dataFlowStale_ = true;
    bool controlFlowStale_ = true;
    std::unique_ptr<GoSimpleMaker> maker_;
    std::list<std::string> targetTokens_;
    uint8_t inputFlag_ = 0;
};
