#include "parser/DiBlock.h"

#include "parser/DiStatementClone.h"
#include "parser/qor_specific/PaBlockScopes.h"

DiBlock::~DiBlock() = default;

void DiBlock::AddStatement(DiStatement* statement) {
    statements_.push_back(statement);
    if (!statement->Block())
        statement->SetBlock(this);
}

void DiBlock::AddStatements(DiStatementList& statements, const DiStatementList& unplaced) {
    statements_.AppendShared(statements);
    for (DiStatement* statement : unplaced)
        if (!statement->Block())
            statement->SetBlock(this);
}

void DiBlock::AddSymbol(PaSymbol* symbol) {
    symbols_.push_back(symbol);
    PaBlockScopes::SetScopeBlock(symbol, this);
}

void DiBlock::AddType(PaType* type) {
    types_.push_back(type);
    PaBlockScopes::SetEntityBlock(type, this);
}

void DiDebugStuffConcrete::AddMacroDefinition(const std::string& name,
                                              const std::string& parameters,
                                              const std::string& body, const DiSourceRange& range) {
    macros_.push_back(MacroRecord{1, name, parameters, body, range});
}

void DiDebugStuffConcrete::AddMacroUndef(const std::string& name, const DiSourceRange& range) {
    macros_.push_back(MacroRecord{2, name, std::string(), std::string(), range});
}

void DiDebugStuffConcrete::Enumerate(DiDebugStuffEnumerator& enumerator) const {
    for (PaSymbol* symbol : symbols_)
        enumerator.AddSymbol(symbol);
    for (const MacroRecord& macro : macros_) {
        if (macro.kind == 1)
            enumerator.AddMacroDefinition(macro.name, macro.parameters, macro.body, macro.range);
        else
            enumerator.AddMacroUndef(macro.name, macro.range);
    }
}

void DiDebugStuffConcrete::AddRuntimeModel(const std::vector<KeyValue>& pairs) {
    runtimeModel_.insert(runtimeModel_.end(), pairs.begin(), pairs.end());
}

void DiDebugStuffConcrete::AddPublicEquates(const std::vector<PublicEquate>& equates) {
    publicEquates_.insert(publicEquates_.end(), equates.begin(), equates.end());
}

DiBlock* DiDebugStuffConcrete::BlockOfStatement(const DiStatement* statement) const {
    // Reduce to the statement that the copies and inlined calls stand for.
    for (;;) {
        const DiStatement* next = statement->Original();
        if (next == statement) {
            DiCallPoint* call = statement->InlinedCallPoint();
            if (call && statement->Kind() == DiStatement::kInlinedCall && call->Statement())
                next = call->Statement();
        }
        if (next == statement)
            break;
        statement = next;
    }
    auto it = blocks_.find(statement);
    return it == blocks_.end() ? nullptr : it->second;
}

DiFunctionBlock* DiDebugStuffConcrete::FunctionBlockOfStep(const DiSourceStep* step) const {
    DiStatement* statement = step->AsStatement();
    if (!statement) {
        DiCallPoint* call = step->AsCallPoint();
        statement = call ? call->Statement() : nullptr;
    }
    if (!statement)
        return nullptr;
    DiBlock* block = statement->Block();
    if (!block)
        block = BlockOfStatement(statement);
    return block ? block->EnclosingFunction() : nullptr;
}
