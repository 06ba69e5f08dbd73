/*
 * Collects the results of one module's conversion and delivers them to the optimizer's input.
 * Symbol and macro records go straight on to the debug collector, while data objects and functions
 * wait in vectors until HandOver sorts and delivers them. Function trees change owner on the way:
 * AddFunction takes them from the builder, HandOver passes them to the input, and the destructor
 * frees those still in functions_. The constructor starts the module at the input, and HandOver
 * ends it.
 */
#include "parser/GoBuilderModule.h"

#include "console/MsConsole.h"
#include "optimizer/GoCvmRoot.h"
#include "optimizer/GoFunction.h"
#include "optimizer/GoInput.h"
#include "optimizer/GoScope.h"
#include "parser/GoBuilder.h"
#include "parser/PaInlineAsmStatementInfo.h"
#include "parser/qor_specific/PaSymbolQor.h"

#include <algorithm>
#include <utility>

void GoBuilderDeleteFunction(GoEnterCvm* entry) {
    if (!entry)
        return;
    // The function object and the scope are reachable only through the entry, so both pointers are
    // read before the trees, entry included, are deleted.
    GoFunctionImpl* function = entry->Function();
    GoScope* scope = entry->Scope();
    GoDeleteTrees(entry, nullptr);
    delete scope;
    delete function;
}

GoBuilderModule::GoBuilderModule(GoInput& input, std::unique_ptr<DiDebugStuffConcrete> debugStuff,
                                 OgModuleRecord record)
    : debugStuff_(std::move(debugStuff)), input_(input), record_(std::move(record)) {
    // The parameter is empty after the move above, so the pointer has to come from the member. It
    // must be set before StartModule sees the record.
    record_.debugStuff = debugStuff_.get();
    input_.StartModule(record_);
}

GoBuilderModule::~GoBuilderModule() {
    // This body runs before the members are destroyed, so asm records and debug blocks still exist
    // while the trees go.
    for (FunctionRecord& function : functions_)
        GoBuilderDeleteFunction(function.entry);
}

bool GoBuilderModule::NoErrors() {
    return MsConsole::Instance().ErrorCount() == 0;
}

void GoBuilderModule::AddSymbol(PaSymbol* symbol) {
    if (NoErrors())
        debugStuff_->AddSymbol(symbol);
}

void GoBuilderModule::AddMacroDefinition(const std::string& name, const std::string& parameters,
                                         const std::string& body, const DiSourceRange& range) {
    if (NoErrors())
        debugStuff_->AddMacroDefinition(name, parameters, body, range);
}

void GoBuilderModule::AddMacroUndef(const std::string& name, const DiSourceRange& range) {
    if (NoErrors())
        debugStuff_->AddMacroUndef(name, range);
}

void GoBuilderModule::AddDataObject(PaSymbol* symbol, const BeSegmentSnapshot* snapshot,
                                    const std::vector<PaSymbol*>& references) {
    // Records are kept even after an error; HandOver decides whether they are delivered.
    dataObjects_.push_back(DataObjectRecord{symbol, snapshot, references});
}

void GoBuilderModule::AddFunction(GoBuilder& builder, uint32_t placement,
                                  const std::vector<PaSymbol*>& references, uint8_t companion) {
    builder.handedOver_ = true;
    functions_.push_back(FunctionRecord{builder.Function(), builder.Enter(), builder.Parameters(),
                                        placement, references, builder.Forwarding(), companion});
}

PaInlineAsmStatementInfoConcrete*
GoBuilderModule::KeepAsmInfo(std::unique_ptr<PaInlineAsmStatementInfoConcrete> info) {
    asmInfos_.push_back(std::move(info));
    return asmInfos_.back().get();
}

namespace {

// Orders records by the start of their symbol's source range; records with
// equal positions keep the order in which they were converted.
template <class Record> void SortBySource(std::vector<Record>& records) {
    std::vector<std::pair<DiSourcePosition, size_t>> keys;
    keys.reserve(records.size());
    for (size_t i = 0; i < records.size(); ++i)
        keys.emplace_back(records[i].symbol->Position().Start(), i);
    std::stable_sort(keys.begin(), keys.end(),
                     [](const auto& a, const auto& b) { return a.first.Less(b.first); });
    std::vector<Record> sorted;
    sorted.reserve(records.size());
    for (const auto& key : keys)
        sorted.push_back(std::move(records[key.second]));
    records = std::move(sorted);
}

} // namespace

void GoBuilderModule::HandOver() {
    if (NoErrors()) {
        SortBySource(dataObjects_);
        SortBySource(functions_);
        std::vector<DataObjectRecord> dataObjects = std::move(dataObjects_);
        dataObjects_.clear();
        for (const DataObjectRecord& object : dataObjects)
            input_.DataObject(object.symbol, object.snapshot, object.references);
        // Each function belongs to the input once it has it.
        std::vector<FunctionRecord> functions = std::move(functions_);
        // From here the destructor no longer sees these functions, so it cannot free one that the
        // input already owns.
        functions_.clear();
        for (size_t i = 0; i < functions.size(); ++i) {
            const FunctionRecord& f = functions[i];
            try {
                input_.Function(f.symbol, f.entry, f.parameters, f.placement, f.references,
                                f.forwarding, f.companion);
            } catch (...) {
                // The function whose call threw counts as the input's; only the later ones return
                // to functions_ for the destructor. With three functions and a throw on the
                // second, just the third is put back.
                for (size_t j = i + 1; j < functions.size(); ++j)
                    functions_.push_back(std::move(functions[j]));
                throw;
            }
        }
    }
    // After errors the input gets an end without any objects or functions, and the functions stay
    // here until the destructor frees them.
    input_.EndModule();
}
