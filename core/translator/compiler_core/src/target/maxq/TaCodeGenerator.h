#pragma once
// Stand-in: the MAXQ code generator of one function, as far as per-function
// generation drives it before the MAXQ rule actions exist: it keeps the
// function's stack model and sends instructions into the function's graph.

#include "backend/BeStack.h"

#include <cstdint>

class EbkGraph;
class EbkNode;
class TaOp;
class TCgInterface;
class TEbkFunctionInfo;

class TaCodeGenerator {
public:
    TaCodeGenerator(EbkGraph& graph, BeStackUsage& functionUsage, BeStackUsage& moduleUsage,
                    TEbkFunctionInfo& functionInfo, TCgInterface& cgInterface);
    TaCodeGenerator(const TaCodeGenerator&) = delete;
    TaCodeGenerator& operator=(const TaCodeGenerator&) = delete;

    // Sends an instruction of the kind into the graph; it takes the operands.
    EbkNode* Emit(int32_t kind, TaOp* first, TaOp* second, uint32_t flags);

    EbkGraph& Graph() const { return graph_; }
    TBeStack& Stack() { return stack_; }
    BeStackUsage& ModuleUsage() const { return moduleUsage_; }
    TEbkFunctionInfo& FunctionInfo() const { return functionInfo_; }

    // The code generator of the function being generated.
    static TaCodeGenerator* Current;

private:
    EbkGraph& graph_;
    TBeStack stack_;
    BeStackUsage& moduleUsage_;
    TEbkFunctionInfo& functionInfo_;
    TCgInterface& cgInterface_;
};
