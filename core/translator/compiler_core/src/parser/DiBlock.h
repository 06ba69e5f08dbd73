#pragma once

// Debug blocks (the function's outermost block and the blocks nested in it)
// and the module's debug collector, through which module-level facts (file
// symbols, macros, module settings) reach the object and debug writers.

#include "parser/DiSourcePosition.h"
#include "parser/DiStatement.h"
#include "parser/DiStatementList.h"

#include <cstdint>
#include <map>
#include <string>
#include <unordered_set>
#include <utility>
#include <vector>

class DiBlockStatement;
class DiFunctionBlock;
class DiInnerBlock;
class PaSymbol;
class PaType;
struct a_scope;

using DiStatementBlockMap = std::map<const DiStatement*, DiBlock*, DiStepLess>;

class DiBlock {
public:
    DiBlock(DiBlockStatement* opening, a_scope* scope, DiStatementBlockMap* map)
        : opening_(opening), scope_(scope), map_(map) {}
    DiBlock(const DiBlock&) = delete;
    DiBlock& operator=(const DiBlock&) = delete;
    virtual ~DiBlock() = 0;

    virtual DiFunctionBlock* AsFunctionBlock() { return nullptr; }
    virtual const DiFunctionBlock* AsFunctionBlock() const { return nullptr; }
    virtual DiInnerBlock* AsInnerBlock() { return nullptr; }
    virtual const DiInnerBlock* AsInnerBlock() const { return nullptr; }
    // The function block at the top of the block's chain of parents; none
    // when the chain ends in no function block.
    DiFunctionBlock* EnclosingFunction() const { return enclosing_; }

    // Appends the statement; a statement without a block joins this one.
    void AddStatement(DiStatement* statement);
    // Appends a sequence's statements, shared with the sequence; those of
    // the unplaced ones (the statements no block has had yet) without a
    // block join this one. Same as AddStatement for each statement.
    void AddStatements(DiStatementList& statements, const DiStatementList& unplaced);
    void AddSymbol(PaSymbol* symbol);
    // A symbol the block declares that belongs to another scope (an
    // external): listed with the block's symbols, its scope unchanged.
    void AddDeclaration(PaSymbol* symbol) {
        symbols_.push_back(symbol);
        declarations_.insert(symbol);
    }
    bool Declares(const PaSymbol* symbol) const { return declarations_.count(symbol) != 0; }
    void AddType(PaType* type);

    const std::vector<DiStatement*>& Statements() const { return statements_.Flat(); }
    DiBlockStatement* OpeningStatement() const { return opening_; }
    const std::vector<PaSymbol*>& Symbols() const { return symbols_; }
    const std::vector<PaType*>& Types() const { return types_; }
    a_scope* Scope() const { return scope_; }
    DiStatementBlockMap* StatementBlockMap() const { return map_; }

private:
    DiStatementList statements_;
    DiBlockStatement* opening_;
    std::vector<PaSymbol*> symbols_;
    std::unordered_set<const PaSymbol*> declarations_;
    std::vector<PaType*> types_;
    a_scope* scope_;
    DiStatementBlockMap* map_;

protected:
    // Known when the block is made: its parent never changes.
    DiFunctionBlock* enclosing_ = nullptr;
};

class DiInnerBlock : public DiBlock {
public:
    DiInnerBlock(DiBlockStatement* opening, a_scope* scope, DiStatementBlockMap* map,
                 DiBlock* parent)
        : DiBlock(opening, scope, map), parent_(parent) {
        enclosing_ = parent ? parent->EnclosingFunction() : nullptr;
    }
    ~DiInnerBlock() override = default;

    DiInnerBlock* AsInnerBlock() override { return this; }
    const DiInnerBlock* AsInnerBlock() const override { return this; }
    DiBlock* Parent() const { return parent_; }

private:
    DiBlock* parent_;
};

class DiFunctionBlock : public DiBlock {
public:
    DiFunctionBlock(DiBlockStatement* opening, a_scope* scope, PaSymbol* function,
                    DiStatementBlockMap* map, uintptr_t word)
        : DiBlock(opening, scope, map), function_(function), word_(word) {
        enclosing_ = this;
    }
    ~DiFunctionBlock() override = default;

    DiFunctionBlock* AsFunctionBlock() override { return this; }
    const DiFunctionBlock* AsFunctionBlock() const override { return this; }

    void AddParameter(PaSymbol* symbol) { parameters_.push_back(symbol); }
    const std::vector<PaSymbol*>& Parameters() const { return parameters_; }
    PaSymbol* FunctionSymbol() const { return function_; }
    uintptr_t Word() const { return word_; }

private:
    std::vector<PaSymbol*> parameters_;
    PaSymbol* function_;
    uintptr_t word_;
};

// What a debug writer receives of the module's symbols and macros.
class DiDebugStuffEnumerator {
public:
    virtual ~DiDebugStuffEnumerator() = default;
    virtual void AddSymbol(PaSymbol* symbol) = 0;
    virtual void AddMacroDefinition(const std::string& name, const std::string& parameters,
                                    const std::string& body, const DiSourceRange& range) = 0;
    virtual void AddMacroUndef(const std::string& name, const DiSourceRange& range) = 0;
};

class DiDebugStuffBasic : public DiDebugStuffEnumerator {
public:
    virtual void Enumerate(DiDebugStuffEnumerator& enumerator) const = 0;
    virtual int32_t LanguageKind() const = 0;
    virtual uint8_t LanguageOverride() const = 0;
    virtual void SetLanguageOverride(uint8_t flag) = 0;
    virtual bool HasOverrideValue() const = 0;
    virtual uint16_t OverrideValue() const = 0;
    virtual void ClearOverrideValue() = 0;
    virtual void SetOverrideValue(uint16_t value) = 0;
};

class DiDebugStuff : public DiDebugStuffBasic {
public:
    using KeyValue = std::pair<std::string, std::string>;
    using PublicEquate = std::pair<std::string, uint32_t>;

    virtual DiStatementBlockMap& StatementBlockMap() = 0;
    virtual const DiStatementBlockMap& StatementBlockMap() const = 0;
    virtual void AddRuntimeModel(const std::vector<KeyValue>& pairs) = 0;
    virtual const std::vector<KeyValue>& RuntimeModel() const = 0;
    virtual void SetDebuggerSupport() = 0;
    virtual uint8_t DebuggerSupport() const = 0;
    virtual void AddPublicEquates(const std::vector<PublicEquate>& equates) = 0;
    virtual const std::vector<PublicEquate>& PublicEquates() const = 0;
    virtual const std::string& ModuleName() const = 0;
    virtual void SetModuleName(int32_t mode, const std::string& name) = 0;
    virtual int32_t ModuleNameMode() const = 0;
};

// The module's debug collector. Language kinds: 0 C, 1 Embedded C++ and
// Extended Embedded C++, 3 C++.
class DiDebugStuffConcrete : public DiDebugStuff {
public:
    explicit DiDebugStuffConcrete(int32_t languageKind) : languageKind_(languageKind) {}
    ~DiDebugStuffConcrete() override = default;

    void AddSymbol(PaSymbol* symbol) override { symbols_.push_back(symbol); }
    void AddMacroDefinition(const std::string& name, const std::string& parameters,
                            const std::string& body, const DiSourceRange& range) override;
    void AddMacroUndef(const std::string& name, const DiSourceRange& range) override;
    // Replays the symbols, then the macro records, each in the order added.
    void Enumerate(DiDebugStuffEnumerator& enumerator) const override;

    int32_t LanguageKind() const override { return languageKind_; }
    uint8_t LanguageOverride() const override { return languageOverride_; }
    void SetLanguageOverride(uint8_t flag) override { languageOverride_ = flag; }
    bool HasOverrideValue() const override { return hasOverrideValue_ != 0; }
    uint16_t OverrideValue() const override { return overrideValue_; }
    void ClearOverrideValue() override { hasOverrideValue_ = 0; }
    void SetOverrideValue(uint16_t value) override {
        hasOverrideValue_ = 1;
        overrideValue_ = value;
    }

    DiStatementBlockMap& StatementBlockMap() override { return blocks_; }
    const DiStatementBlockMap& StatementBlockMap() const override { return blocks_; }
    void AddRuntimeModel(const std::vector<KeyValue>& pairs) override;
    const std::vector<KeyValue>& RuntimeModel() const override { return runtimeModel_; }
    void SetDebuggerSupport() override { debuggerSupport_ = 1; }
    uint8_t DebuggerSupport() const override { return debuggerSupport_; }
    void AddPublicEquates(const std::vector<PublicEquate>& equates) override;
    const std::vector<PublicEquate>& PublicEquates() const override { return publicEquates_; }
    const std::string& ModuleName() const override { return moduleName_; }
    void SetModuleName(int32_t mode, const std::string& name) override {
        moduleNameMode_ = mode;
        moduleName_ = name;
    }
    int32_t ModuleNameMode() const override { return moduleNameMode_; }

    // The block of the statement that a statement stands for, or null.
    DiBlock* BlockOfStatement(const DiStatement* statement) const;
    // The function block of the step's statement, or null.
    DiFunctionBlock* FunctionBlockOfStep(const DiSourceStep* step) const;

private:
    struct MacroRecord {
        int32_t kind; // 1 definition, 2 undefinition
        std::string name;
        std::string parameters;
        std::string body;
        DiSourceRange range;
    };

    std::vector<PaSymbol*> symbols_;
    std::vector<MacroRecord> macros_;
    int32_t languageKind_;
    DiStatementBlockMap blocks_;
    uint8_t languageOverride_ = 0;
    uint8_t hasOverrideValue_ = 0;
    uint16_t overrideValue_ = 0;
    std::vector<KeyValue> runtimeModel_;
    uint8_t debuggerSupport_ = 0;
    std::vector<PublicEquate> publicEquates_;
    int32_t moduleNameMode_ = 0;
    std::string moduleName_;
};
