// The optimizer's per-function object: symbol, parameters, variable table,
// control flow, data flow, statement list, settings, maker and per-function
// target control; and the pass sequences that the optimizer main runs on it
// in each phase, with the flow information rebuilt between the passes.

#pragma once

#include "optimizer/GoCallEffects.h"
#include "optimizer/GoCvmRoot.h"
#include "optimizer/GoOptimizeSettings.h"
#include "optimizer/GoVarTab.h"
#include "util/GeRcObject.h"

#include <list>
#include <memory>
#include <set>
#include <string>
#include <vector>

class GoCallCvm;
class GoCtrlFlow;
class GoDataFlow;
class GoDataFlowImpl;
class GoSimpleMaker;
class GoTargetControlAdvanced;
class GoTargetSettingsImpl;

// Data symbols in creation order.
struct GoSymbolLess {
    bool operator()(const PaSymbol* a, const PaSymbol* b) const;
};
class GoSymbolSet : public std::set<PaSymbol*, GoSymbolLess> {};

// The statics of a module as the optimizer main classified them for one
// function.
struct GoStaticLists {
    std::vector<PaSymbol*> writeOnly;
    std::vector<PaSymbol*> readOnly;
    std::vector<PaSymbol*> local;
};

// The first call through a thunk of a function.
struct GoOutputThunkInfo {
    // 1 when the function does other work before the call.
    uint8_t notPlainForward = 0;
    // 1 when the call's result is used otherwise than returned.
    uint8_t resultUsed = 0;
    GoRootCvm* statement = nullptr;
    GoCallCvm* call = nullptr;
};

class GoFunction {
public:
    virtual ~GoFunction() = default;
    virtual PaSymbol* Symbol() const = 0;
    virtual const std::vector<PaSymbol*>& Parameters() const = 0;
    virtual GoVarTab& VarTab() = 0;
    virtual const GoVarTab& VarTab() const = 0;
    // Null until built.
    virtual GoCtrlFlow* CtrlFlow() = 0;
    virtual const GoCtrlFlow* CtrlFlow() const = 0;
    virtual GoDataFlow* DataFlow() = 0;
    // Null until the function's input arrived.
    virtual GoTargetControlAdvanced* TargetControl() = 0;
    virtual GoTargetSettingsImpl& TargetSettings() = 0;
    virtual GoOptimizeSettings* Settings() = 0;
    virtual const std::list<std::string>& TargetTokens() const = 0;
    // The first of n + 1 new serial numbers.
    virtual uint32_t ReserveSerials(uint32_t n) = 0;
    virtual uint32_t SerialCount() const = 0;

    // The pass sequences.
    virtual void Canonicalize() = 0;
    virtual void RewriteMisaligned() = 0;
    virtual void BuildControlFlow() = 0;
    virtual void ScalarPasses() = 0;
    virtual bool StaticScan(const GoStaticLists& lists, GoSymbolSet& converted) = 0;
    virtual void Phase2() = 0;
    virtual void Phase3() = 0;
    virtual void GcseAndAdapters() = 0;

    // The statement list: empty while the body lies in the control flow's
    // blocks.
    virtual GoCvmList& Statements() = 0;
    virtual const GoCvmList& Statements() const = 0;
    // The function's input: its entry root and parameters, its settings,
    // the back end's value word, the target's #pragma optimize words and
    // the back end's flag.
    virtual void SetInput(GoEnterCvm* entry, const std::vector<PaSymbol*>& parameters,
                          const GoOptimizeSettings& settings, uint32_t value,
                          const std::list<std::string>& targetTokens, uint8_t flag) = 0;
    virtual uint32_t Value() const = 0;
    virtual void MarkDataFlowStale() = 0;
    // Marks both flows stale; true.
    virtual bool MarkControlFlowStale() = 0;
    virtual GeRcRef<GoSimpleMaker>& MakerHolder() = 0;
    virtual GoSimpleMaker& Maker() = 0;
    virtual uint8_t InputFlag() const = 0;
    virtual void FindThunkCall(GoOutputThunkInfo& info) = 0;
    virtual void SetFallThrough(bool flag) = 0;
    virtual bool FallsThrough() const = 0;
};

class GoFunctionImpl : public GoFunction {
public:
    // Takes the optimizer main's target settings.
    explicit GoFunctionImpl(PaSymbol* symbol);
    ~GoFunctionImpl() override;

    PaSymbol* Symbol() const override { return symbol_; }
    const std::vector<PaSymbol*>& Parameters() const override { return parameters_; }
    GoVarTab& VarTab() override { return varTab_; }
    const GoVarTab& VarTab() const override { return varTab_; }
    GoCtrlFlow* CtrlFlow() override { return ctrlFlow_.get(); }
    const GoCtrlFlow* CtrlFlow() const override { return ctrlFlow_.get(); }
    GoDataFlow* DataFlow() override;
    GoTargetControlAdvanced* TargetControl() override { return targetControl_.get(); }
    GoTargetSettingsImpl& TargetSettings() override { return targetSettings_; }
    GoOptimizeSettings* Settings() override { return &settings_; }
    const std::list<std::string>& TargetTokens() const override { return targetTokens_; }
    uint32_t ReserveSerials(uint32_t n) override;
    uint32_t SerialCount() const override { return serials_; }

    void Canonicalize() override;
    void RewriteMisaligned() override;
    void BuildControlFlow() override;
    void ScalarPasses() override;
    bool StaticScan(const GoStaticLists& lists, GoSymbolSet& converted) override;
    void Phase2() override;
    void Phase3() override;
    void GcseAndAdapters() override;

    GoCvmList& Statements() override { return statements_; }
    const GoCvmList& Statements() const override { return statements_; }
    void SetInput(GoEnterCvm* entry, const std::vector<PaSymbol*>& parameters,
                  const GoOptimizeSettings& settings, uint32_t value,
                  const std::list<std::string>& targetTokens, uint8_t flag) override;
    uint32_t Value() const override { return value_; }
    void MarkDataFlowStale() override { dataFlowStale_ = true; }
    bool MarkControlFlowStale() override {
        dataFlowStale_ = true;
        controlFlowStale_ = true;
        return true;
    }
    GeRcRef<GoSimpleMaker>& MakerHolder() override { return makerHolder_; }
    GoSimpleMaker& Maker() override { return *maker_; }
    uint8_t InputFlag() const override { return inputFlag_; }
    void FindThunkCall(GoOutputThunkInfo& info) override;
    void SetFallThrough(bool flag) override { fallThrough_ = flag ? 1 : 0; }
    bool FallsThrough() const override { return fallThrough_ != 0; }

    bool ControlFlowStale() const { return controlFlowStale_; }
    bool DataFlowStale() const { return dataFlowStale_; }
    // The entry root, in the statement list or in the first block.
    GoEnterCvm* Entry() const;
    // The process-wide summaries of the functions' side effects.
    static GoSideEffectSummaryMap& SideEffectSummaries();

private:
    // Jump clean-ups until no block becomes unreachable, then new trees.
    void JumpCleanUp(bool keepBlockMarks, bool keepJoinMarks);
    // The same; the control flow is then current and the data flow stale.
    void CleanJumps(bool keepBlockMarks, bool keepJoinMarks);
    void CleanJumpsIfStale(bool keepBlockMarks);
    void RefreshControlFlow();
    void RefreshDataFlow();
    void Refresh();
    void HighSequence();
    void ValueNumberingLoop(int32_t mode);
    int32_t Class() const { return settings_.LevelClass(); }
    bool Switch(int n) const { return settings_.IsEnabled(n); }

    PaSymbol* symbol_;
    GoVarTab varTab_;
    std::unique_ptr<GoCtrlFlow> ctrlFlow_;
    std::unique_ptr<GoDataFlowImpl> dataFlow_;
    GoCvmList statements_;
    std::vector<PaSymbol*> parameters_;
    std::unique_ptr<GoTargetControlAdvanced> targetControl_;
    GoTargetSettingsImpl& targetSettings_;
    uint32_t value_ = 0;
    GoOptimizeSettings settings_;
    uint32_t serials_ = 0;
    bool dataFlowStale_ = true;
    bool controlFlowStale_ = true;
    GoSimpleMaker* maker_;
    GeRcRef<GoSimpleMaker> makerHolder_;
    std::list<std::string> targetTokens_;
    uint8_t inputFlag_ = 0;
    uint8_t fallThrough_ = 0;
};
