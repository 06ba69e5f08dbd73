/*
 * Takes one function from its forest to the target's generator. Generate takes the forest over,
 * sends a static initializer through GenerateDynamicInitEntry first, then lets GenerateInSegment
 * choose the segment and call GenerateFunction. While these run, currentForest_ names the forest,
 * and CodegenFunction has something to run just then. GenerateFunction, GenerateDynamicInitEntry
 * and GetFunctionSegment do no more here than report an internal error, so a target has to
 * override them.
 */
#include "backend/BeFunctions.h"

#include "backend/BeCvmForest.h"
#include "backend/BeFunctionInfo.h"
#include "backend/BeSegments.h"
#include "console/MsConsole.h"
#include "parser/qor_specific/PaSymbolQor.h"
#include "parser/qor_specific/PaTypeQor.h"
#include "util/GeCheck.h"
#include "util/GeTracer.h"

BeFunctions::BeFunctions() = default;
BeFunctions::~BeFunctions() = default;

OgOutput* BeFunctions::GetOutputGenerator() {
    GeCheck(outputGenerator_ != nullptr, "BeFunctions - GetOutputGenerator - No Og connected yet");
    return outputGenerator_;
}

void BeFunctions::Generate(BeCvmForest* forest, uintptr_t selection,
                           const std::vector<PaSymbol*>& extra) {
    GeTracerScope scope("Function Codegeneration and Lowlevel Optimization", true);
    // Ownership is taken before the first check, so the early return for a missing symbol deletes
    // the forest as well.
    std::unique_ptr<BeCvmForest> owned(forest);
    PaSymbol* symbol = forest ? forest->FunctionSymbol() : nullptr;
    if (!symbol) {
        MsConsole::Instance().ReportInternalError("BeFunctions - Generate", "Non function symbol");
        return;
    }
    PaType* type = symbol->Type();
    if (!type || !type->AsFunction())
        MsConsole::Instance().ReportInternalError("BeFunctions - Generate", "No function type");
    currentForest_ = forest;
    PaFunctionSymbol* function = symbol->AsFunctionSymbol();
    if (function && function->IsStaticInitializer())
        GenerateDynamicInitEntry(symbol);
    GenerateInSegment(forest->FunctionInfo(), selection, extra);
    // Cleared before the forest is deleted at the end of the scope, so CodegenFunction cannot
    // reach a dead one.
    currentForest_ = nullptr;
}

void BeFunctions::GenerateFunction(BeFunctionInfo*, BeSegment*, const std::vector<PaSymbol*>&) {
    MsConsole::Instance().ReportInternalError("BeFunctions - GenerateFunction",
                                              "Must be overridden by target");
}

void BeFunctions::GenerateInSegment(BeFunctionInfo* info, uintptr_t selection,
                                    const std::vector<PaSymbol*>& extra) {
    GenerateFunction(info, FunctionSegment(info ? info->FunctionSymbol() : nullptr, selection),
                     extra);
}

bool BeFunctions::CodegenFunction() {
    GeTracerScope scope("Function Codegeneration", true);
    // Without a current forest the answer is false, the same as for a tree that cannot be
    // labelled.
    return currentForest_ ? currentForest_->Generate() : false;
}

void BeFunctions::GenerateDynamicInitEntry(PaSymbol*) {
    MsConsole::Instance().ReportInternalError(
        "BeFunctions", "BeFunctions - GenerateDynamicInitEntry - Must be implemented in TBeFunctions");
}

BeSegment* BeFunctions::FunctionSegment(PaSymbol* symbol, uintptr_t selection) {
    // Asked for even when the function names its own segment, because a new named segment copies
    // alignment, type and ordering from it.
    BeSegment* byDefault = GetFunctionSegment(symbol, selection);
    PaFunctionSymbol* function = symbol ? symbol->AsFunctionSymbol() : nullptr;
    const char* name = function ? function->SegmentName() : nullptr;
    if (!name || !byDefault)
        return byDefault;
    // Functions with the same segment name share one entry, which keeps the attributes copied on
    // first use whatever default a later function has.
    std::unique_ptr<BeSegment>& named = namedSegments_[name];
    if (!named) {
        named = std::make_unique<BeSegment>();
        named->name = name;
        named->alignment = byDefault->alignment;
        named->segmentType = byDefault->segmentType;
        named->ordering = byDefault->ordering;
        named->root = 0;
    }
    return named.get();
}

BeSegment* BeFunctions::GetFunctionSegment(PaSymbol*, uintptr_t) {
    MsConsole::Instance().ReportInternalError("BeFunctions - GetFunctionSegment",
                                              "Must be overridden by target");
    return nullptr;
}
