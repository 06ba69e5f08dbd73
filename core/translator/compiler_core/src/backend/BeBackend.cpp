/*
 * Routes the calls for a module, its data objects and its functions to the parts given to the
 * constructor. Setup connects the output generator and the settings; then StartModule, any number
 * of data and function calls, and EndModule follow in that order. Module start and end skip parts
 * that are null, while calls that must return a result need theirs. The output generator starts
 * first and ends last, so the other parts can still write to it while they finish.
 */
#include "backend/BeBackend.h"

#include "backend/BeCvmFactory.h"
#include "backend/BeCvmForest.h"
#include "backend/BeFunctions.h"
#include "backend/BeMessages.h"
#include "backend/BeSegments.h"
#include "backend/BeSettings.h"
#include "backend/BeVariables.h"
#include "console/MsConsole.h"
#include "lowlevel/flow/EctValueNumber.h"
#include "output/OgOutput.h"
#include "parser/qor_specific/PaSymbolQor.h"
#include "util/GeTracer.h"

BeBackend::BeBackend(BeVariables* variables, BeFunctions* functions, BeCvmFactory* cvmFactory,
                     BeAllSegments* segments)
    : functions_(functions), variables_(variables), cvmFactory_(cvmFactory), segments_(segments) {
    RegisterBeMessages();
}

// The settings copy is a member and is freed after this body, so it is still valid while the data
// generator that received its address is destroyed. The output generator is not owned and is left
// alone.
BeBackend::~BeBackend() {
    delete variables_;
    delete functions_;
    delete cvmFactory_;
    delete segments_;
}

void BeBackend::SetOutputGenerator(OgOutput* output) {
    outputGenerator_ = output;
    if (variables_)
        variables_->SetOutputGenerator(output);
    if (functions_)
        functions_->SetOutputGenerator(output);
}

void BeBackend::SetSettings(const BeSettings& settings) {
    // A repeated call frees the previous copy, so a pointer obtained earlier from Settings() must
    // not be kept across it.
    settings_ = std::make_unique<BeSettings>(settings);
    if (variables_)
        variables_->SetSettings(settings_.get());
}

void BeBackend::StartModule(const OgModuleRecord& module) {
    if (outputGenerator_)
        outputGenerator_->StartModule(module);
    if (functions_)
        functions_->StartModule();
    if (variables_)
        variables_->StartModule();
    if (cvmFactory_)
        cvmFactory_->StartModule();
}

void BeBackend::DataObject(PaSymbol* symbol, const BeSegmentSnapshot* snapshot,
                           const std::vector<PaSymbol*>& required) {
    if (!symbol || !symbol->AsDataSymbol())
        MsConsole::Instance().ReportInternalError("BeInputConcrete - DataObject",
                                                  "Not data object");
    if (variables_)
        variables_->Generate(symbol, snapshot, required);
}

OgSegmentPart* BeBackend::GenerateNamedData(const char* name, const SsValue& value,
                                            uint16_t memoryAttribute, PaType* valueType,
                                            const std::vector<PaSymbol*>& required) {
    return variables_->GenerateNamedData(name, value, memoryAttribute, valueType, required);
}

BeVariablesClusterGenerator* BeBackend::CreateClusterGenerator() {
    return variables_->CreateClusterGenerator();
}

BeCvmFactory* BeBackend::CvmFactory() {
    if (!cvmFactory_)
        MsConsole::Instance().ReportInternalError("BeBackend - CvmFactory",
                                                  "the code-generator tree factory is not "
                                                  "available yet");
    return cvmFactory_;
}

void BeBackend::Function(BeCvmForest* forest, uintptr_t value,
                         const std::vector<PaSymbol*>& required) {
    if (!functions_) {
        // This call owns the forest on the path without a generator, and frees it before reporting
        // so that it is released even if the report does not return.
        delete forest;
        MsConsole::Instance().ReportInternalError(
            "BeBackend - Function", "the per-function generator is not available yet");
        return;
    }
    // Locations in instruction operands print as the output's labels.
    EctValueNumber::SetPrintContext(outputGenerator_);
    functions_->Generate(forest, value, required);
}

void BeBackend::EndModule() {
    // The factory and the data generator finish before the functions' module-wide optimizations
    // run, and the output is completed only after those.
    if (cvmFactory_)
        cvmFactory_->EndModule();
    if (variables_)
        variables_->EndModule();
    {
        // The inner block ends this trace scope before the output generator's scope starts, so the
        // two are not nested.
        GeTracerScope scope("Module Lowlevel Optimizations", false);
        if (functions_)
            functions_->EndModule();
    }
    GeTracerScope scope("Output Generator", false);
    if (outputGenerator_)
        outputGenerator_->EndModule(true, true);
    // The print context is shared state outside this object; clearing it keeps later printing from
    // using this module's output generator.
    EctValueNumber::SetPrintContext(nullptr);
}

const char* BeBackend::PragmaSegmentForConstant(PaSymbol* symbol,
                                                const BeSegmentSnapshot* snapshot) {
    return variables_->PragmaSegmentForConstant(symbol, snapshot);
}

const char* BeBackend::PragmaSegmentForVariable(PaSymbol* symbol,
                                                const BeSegmentSnapshot* snapshot) {
    return variables_->PragmaSegmentForVariable(symbol, snapshot);
}
