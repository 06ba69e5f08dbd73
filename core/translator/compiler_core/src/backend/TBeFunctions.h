#pragma once

// MAXQ per-function generation: per function the stack-usage record, the
// MAXQ function information, the instruction graph and the code generator,
// then the low-level optimizer, and the graph joins the module's order; at
// module end the module low-level driver lays out and emits every graph.

#include "backend/BeFunctions.h"

#include <memory>
#include <vector>

class BeStackUsage;
class EbkGraph;
class EbkHandler;
class OgFrameKind;
class TBeAllSegments;
class TBeCfiResources;
class TBtCallingConvention;
class TCgInterface;
class TaTargetConfig;
class TEbkFunctionInfo;

class TBeFunctions : public BeFunctions {
public:
    TBeFunctions(const TaTargetConfig& configuration, TBeAllSegments& segments,
                 TBeCfiResources* resources, EbkHandler& handler, TCgInterface& cgInterface);
    ~TBeFunctions() override;

    void StartModule() override;
    void EndModule() override;
    void GenerateFunction(BeFunctionInfo* info, BeSegment* segment,
                          const std::vector<PaSymbol*>& extra) override;
    void GenerateDynamicInitEntry(PaSymbol* symbol) override;
    // LCODE in the large code model; else FARCODE for a __far_func
    // function, CODE for the others.
    BeSegment* GetFunctionSegment(PaSymbol* symbol, uintptr_t selection) override;

    BeStackUsage* ModuleStackUsage() const { return moduleStackUsage_.get(); }

private:
    // A new backtrace calling convention of a kind: 0 the function being
    // generated (with its function information), 1 the cross-call
    // subroutines. The functions object keeps every one it made.
    TBtCallingConvention* BacktraceConvention(int kind);

    EbkHandler& handler_;
    const TaTargetConfig& configuration_;
    TBeAllSegments& segments_;
    TBeCfiResources* resources_;
    EbkGraph* currentGraph_ = nullptr;
    TCgInterface& cgInterface_;
    const OgFrameKind* stackFrameKind_ = nullptr;
    std::unique_ptr<BeStackUsage> moduleStackUsage_;
    TEbkFunctionInfo* functionInfo_ = nullptr;
    std::vector<std::unique_ptr<TBtCallingConvention>> conventions_;
};
