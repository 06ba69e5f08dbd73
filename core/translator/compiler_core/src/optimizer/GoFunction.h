// Stand-in: the optimizer's per-function object as far as the trees and the
// makers use it: symbol, variable table, statement list, settings, maker and
// the stale mark of the control flow. The pass sequences, analyses and input
// come with the optimizer main.

#pragma once

#include "optimizer/GoCvmRoot.h"
#include "optimizer/GoOptimizeSettings.h"
#include "optimizer/GoVarTab.h"

#include <memory>

class GoSimpleMaker;

class GoFunction {
public:
    virtual ~GoFunction() = default;
    virtual PaSymbol* Symbol() const = 0;
    virtual GoVarTab& VarTab() = 0;
    virtual GoOptimizeSettings* Settings() = 0;
    virtual GoCvmList& Statements() = 0;
    virtual bool MarkControlFlowStale() = 0;
    virtual GoSimpleMaker& Maker() = 0;
};

class GoFunctionImpl : public GoFunction {
public:
    explicit GoFunctionImpl(PaSymbol* symbol);
    ~GoFunctionImpl() override;

    PaSymbol* Symbol() const override { return symbol_; }
    GoVarTab& VarTab() override { return varTab_; }
    GoOptimizeSettings* Settings() override { return &settings_; }
    GoCvmList& Statements() override { return statements_; }
    bool MarkControlFlowStale() override {
        dataFlowStale_ = true;
        controlFlowStale_ = true;
        return true;
    }
    GoSimpleMaker& Maker() override { return *maker_; }

    bool ControlFlowStale() const { return controlFlowStale_; }

private:
    PaSymbol* symbol_;
    GoVarTab varTab_;
    GoCvmList statements_;
    GoOptimizeSettings settings_;
    bool dataFlowStale_ = true;
    bool controlFlowStale_ = true;
    std::unique_ptr<GoSimpleMaker> maker_;
};
