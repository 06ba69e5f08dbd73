// The MAXQ answers to the optimizer's questions. Everything not overridden
// here keeps the default of GoTargetControl.

#pragma once

#include "optimizer/GoTargetControl.h"

class TaTargetConfig;

class TGoTargetControl : public GoTargetControl {
public:
    explicit TGoTargetControl(const TaTargetConfig& config) : config_(config) {}
    const TaTargetConfig& Config() const { return config_; }

    // A bit-field store of a value whose constant part has a zero low byte
    // is refused.
    bool AcceptsExpression(int32_t kind, GoCvmAdapter node) override;
    // Every function passes the call rewriter, which changes no node.
    bool RewritesOperators() override { return true; }
    bool RewriteQuery(GoCvmAdapter node, PaSymbol*& routine, PaType*& resultType, int& resultStyle,
                      int& op1Style, int& op2Style, uint8_t& swap) override;
    // Multiplying or dividing by a constant below 9 is cheap.
    bool IsCheapMulDiv(GoCvmAdapter node) override;
    // Nothing is computed in the one- and two-byte integer classes.
    bool AcceptsNarrowType(GoCvmAdapter node, PaType* type) override;
    bool Query27(uintptr_t a, PaType* type) override;
    // Loop down-counters stay in 16 bits where they fit: wider ones cost
    // more instructions, 8-bit ones need their upper byte cleared.
    bool PrefersWiderCounter(PaType*) override { return false; }
    bool PrefersNarrowerCounter(PaType* type) override;

private:
    const TaTargetConfig& config_;
};
