/*
 * Each module owns a record, and the symbol table, the segment handler and the auto-solve lists
 * hold their own data for it under the same index. CreateModule makes these entries together and
 * SetModule selects them together, so the index has to stay in step across them; a null
 * collaborator is skipped. The constructor opens module 0 for statements outside a module
 * directive. Assembly then runs per module: BeginModuleAssembly selects the module and repeats
 * layout and solving until the size settles, and FinishModuleAssembly checks the entry label. Both
 * move the phase word of the shared state forward.
 */
#include "assembler/AcModuleHandler.h"

#include "assembler/AcSegmentHandler.h"
#include "assembler/AcSourcePos.h"
#include "assembler/AcState.h"
#include "assembler/AcSymbolTable.h"
#include "assembler/AeExpression.h"
#include "assembler/AeExpressionImpl.h"
#include "assembler/AsMessages.h"
#include "output/OgAsmLabel.h"
#include "output/OgOutput.h"
#include "output/OgOutputFilter.h"

AcModuleInfo::AcModuleInfo() = default;
AcModuleInfo::~AcModuleInfo() = default;

// The members take their defaults first and the assignment then fills them, so a new field needs a
// line only in operator=. As no move is declared, growth of the modules_ vector copies the records
// through here.
AcModuleInfo::AcModuleInfo(const AcModuleInfo& other) { *this = other; }

AcModuleInfo& AcModuleInfo::operator=(const AcModuleInfo& other) {
    if (this == &other)
        return *this;
    name = other.name;
    number = other.number;
    kind = other.kind;
    ranges = other.ranges;
    hasEnd = other.hasEnd;
    entryLabel = other.entryLabel;
    // The record owns its entry expression, so a copy gets its own one. The item pointers below
    // are copied as they are and both records then point at the same items.
    entryExpression =
        other.entryExpression ? std::make_unique<AeExpression>(*other.entryExpression) : nullptr;
    directivePos = other.directivePos;
    range = other.range;
    index = other.index;
    reserved = other.reserved;
    moduleItem = other.moduleItem;
    endItem = other.endItem;
    items = other.items;
    entryRange = other.entryRange;
    return *this;
}

AcModuleHandler::AcModuleHandler(AcSymbolTable* symbolTable, AeAutoSolveLists* lists,
                                 AcSegmentHandler* segments)
    : symbolTable_(symbolTable), lists_(lists), segments_(segments) {
    // Gets index 0, as modules_ is still empty. SetModule records no range, so the first one is
    // added by hand for SwitchModule to close later.
    implicitModule_ = CreateModule(std::string(), -2, 0);
    SetModule(implicitModule_);
    DiSourcePosition first(1, 0, AcLineSequence());
    modules_[static_cast<size_t>(current_)].ranges.push_back(DiSourceRange(first, first));
}

AcModuleHandler::~AcModuleHandler() = default;

void AcModuleHandler::Check(int module, const char* category) const {
    // With three modules 0 to 2 pass, and 3 is reported as out of range 0 - 2.
    if (module < 0 || module >= ModuleCount())
        AsReportFailure(category,
                        "Module number " + std::to_string(module) + " out of range 0 - " +
                            std::to_string(ModuleCount() - 1),
                        DiSourceRange());
}

int AcModuleHandler::CreateModule(const std::string& name, int32_t number, int32_t kind) {
    int index = ModuleCount();
    // May move the records, so a reference from Info or the info pointer of an assembly must not
    // be kept across this call.
    modules_.emplace_back();
    AcModuleInfo& info = modules_.back();
    info.name = name;
    info.number = number;
    info.kind = kind;
    info.index = index;
    if (lists_)
        lists_->CreateList(index);
    if (segments_)
        segments_->CreateModule(index);
    if (symbolTable_)
        symbolTable_->CreateModule(index);
    return index;
}

void AcModuleHandler::SetModule(int module) {
    Check(module, "AcModuleHandler::SetModule");
    current_ = module;
    if (symbolTable_)
        symbolTable_->SelectModule(module);
    if (segments_)
        segments_->SelectModule(module);
    if (lists_)
        lists_->Select(module);
}

void AcModuleHandler::SwitchModule(int module, const DiSourcePosition& position) {
    Check(module, "AcModuleHandler::SwitchModule");
    // The range being left must be closed before SetModule changes current_. Leaving module 0 at p
    // ends its last range at p and opens the new module's range as p to p; a module entered twice
    // thus has two ranges.
    if (!position.IsNone() && current_ >= 0) {
        std::list<DiSourceRange>& ranges = modules_[static_cast<size_t>(current_)].ranges;
        if (!ranges.empty())
            ranges.back() = DiSourceRange(ranges.back().Start(), position);
    }
    SetModule(module);
    modules_[static_cast<size_t>(module)].ranges.push_back(DiSourceRange(position, position));
}

AcModuleInfo& AcModuleHandler::Info(int module) {
    Check(module, "AcModuleHandler::Info");
    return modules_[static_cast<size_t>(module)];
}

void AcModuleHandler::SetEntry(const std::string& label, const AeExpression* expression,
                               const DiSourceRange& range) {
    AcModuleInfo& info = Info(current_);
    info.hasEnd = true;
    info.entryLabel = label;
    info.entryExpression = expression ? std::make_unique<AeExpression>(*expression) : nullptr;
    info.entryRange = range;
}

void AcModuleHandler::AddItem(AcAsmListItem* item) {
    if (current_ >= 0)
        modules_[static_cast<size_t>(current_)].items.push_back(item);
}

int64_t AcModuleHandler::ResolveModule() {
    int64_t previous = -1, measure = 0;
    bool first = true, stable = false;
    // A round lays out the segments, then solves the expressions against that layout. Two equal
    // measures in a row end the loop: 40, 36, 36 stops in the third round and returns 36. After
    // 100 rounds without such a pair the module counts as unsolved.
    for (int rounds = 100; rounds > 0; --rounds) {
        measure = segments_ ? segments_->Layout(first, false) : 0;
        if (lists_) {
            lists_->ForgetWork();
            lists_->SolveAll(true);
        }
        // Left out in the first round; it comes before the comparison, so the round that proves
        // stable is ended as well.
        if (!first && segments_)
            segments_->EndRound();
        if (measure == previous) {
            stable = true;
            break;
        }
        previous = measure;
        first = false;
    }
    // The closing layout, with its second argument true, also runs when no stable measure was
    // found, before the error is raised.
    if (segments_)
        segments_->Layout(first, true);
    if (stable)
        return measure;
    // Modules can be added after an earlier failure, so the flags grow on demand and keep their
    // values.
    if (reportedUnsolved_.size() < modules_.size())
        reportedUnsolved_.resize(modules_.size());
    // The message appears once per module, while the exception is thrown at each failure.
    if (!reportedUnsolved_[static_cast<size_t>(current_)]) {
        reportedUnsolved_[static_cast<size_t>(current_)] = true;
        const AcModuleInfo& info = modules_[static_cast<size_t>(current_)];
        AsReportAt(AsError, 64, DiSourceRange(info.directivePos, info.directivePos),
                   info.name.c_str());
    }
    throw ResolveError("Unable to solve module");
}

std::unique_ptr<AcModuleAssembly> AcModuleHandler::BeginModuleAssembly(int module,
                                                                       AoPelix* writer) {
    SetModule(module);
    AcState* state = AcGetState();
    state->phase = 3;
    auto assembly = std::make_unique<AcModuleAssembly>();
    assembly->module = module;
    assembly->moduleCount = ModuleCount();
    assembly->writer = writer;
    assembly->handler = this;
    assembly->info = &modules_[static_cast<size_t>(module)];
    if (symbolTable_)
        symbolTable_->CheckModule();
    try {
        ResolveModule();
        if (lists_)
            lists_->ValidateAll();
        state->phase = 4;
        // In the compiler the label finder is the output driver, to which
        // the module's symbols are exported.
        auto* segments = dynamic_cast<AcSegmentHandlerBuiltin*>(segments_);
        // Stays null without a handler, with another kind of handler or with another label
        // interface; the export is then skipped.
        auto* output = segments ? dynamic_cast<OgOutput*>(segments->LabelInterface()) : nullptr;
        if (output && symbolTable_)
            symbolTable_->ExportSymbols(*output);
    } catch (const ResolveError&) {
        // The failure ends here: the caller still gets an assembly, IsResolved answers false for
        // it, and the phase stays at 3.
        assembly->info = nullptr;
    }
    return assembly;
}

void AcModuleHandler::FinishModuleAssembly(AcModuleAssembly& assembly) {
    AcModuleInfo* info = assembly.info;
    // After a failed resolution info is null and the entry is not checked, but the phase still
    // becomes 5.
    if (info && info->hasEnd && !info->entryLabel.empty() && symbolTable_) {
        AcSymbol* symbol = nullptr;
        if (!symbolTable_->Lookup(info->entryLabel, symbol))
            AsReportAt(AsError, 12, info->entryRange, info->entryLabel.c_str());
        else if (symbol->outputLabel && symbol->outputLabel->IsExternal())
            AsReportAt(AsError, 58, info->entryRange, info->entryLabel.c_str());
    }
    AcGetState()->phase = 5;
}
