#pragma once
// The assembler's symbol table: the symbols of every module of a text, with
// their kinds, flags, values and positions; lookups by name, definitions,
// the end-of-module check, the export to the compiler's output and the symbol
// list of the listing.

#include "parser/DiSourcePosition.h"

#include <cstdint>
#include <memory>
#include <ostream>
#include <string>
#include <unordered_map>
#include <vector>

class AeExpression;
class OgAsmLabel;
class OgLabelFinder;
class OgOutput;

// A call made from a function (FUNCALL and FUNCTION records).
struct AcCallRecord {
    int32_t kind = 0;
    std::string name;
    DiSourceRange range;
    std::shared_ptr<AeExpression> expression;
    int32_t number = 0;
    uint32_t trailing = 0;
};

// One instance of a symbol; owned by its module, so its address is stable.
struct AcSymbol {
    enum Kind { Undefined = 0, Label = 1, Extern = 2, Equ = 3, Set = 4, Define = 5 };

    AcSymbol();
    ~AcSymbol();
    AcSymbol(const AcSymbol&) = delete;
    AcSymbol& operator=(const AcSymbol&) = delete;

    std::string name;
    int32_t kind = Undefined;
    bool referenced = false;
    // Exists only because it was referenced (or declared local).
    bool placeholder = false;
    bool isPublic = false;
    bool pubweak = false;
    // Not yet through the end-of-module check.
    bool unresolved = true;
    bool local = false;
    bool function = false;
    int32_t segment = -1;
    int32_t externalNumber = -1;
    int32_t functionInfo = -1;
    std::unique_ptr<AeExpression> value;
    int32_t order = -1;
    OgAsmLabel* outputLabel = nullptr;
    DiSourcePosition definitionPos;
    DiSourcePosition referencePos;
    // What the directives fill: the import text of EXTERN and the calls.
    std::string importText;
    std::vector<AcCallRecord> callRecords;
};

// Appends a copy of the record to the symbol's calls.
void AddCallRecord(AcSymbol& symbol, const AcCallRecord& record);

class AcSymbolTableInterface {
public:
    virtual ~AcSymbolTableInterface() = default;
    virtual bool Define(const std::string& name, const DiSourcePosition& position,
                        int32_t segment, const AeExpression* value, int32_t kind) = 0;
    virtual bool Reference(const std::string& name, const DiSourcePosition& position) = 0;
    virtual bool ReferenceOrDeclare(const std::string& name, const DiSourcePosition& position,
                                    bool local) = 0;
    virtual void RemoveLocalSymbol(const std::string& name, int32_t order) = 0;
    // The number of instances of the name; the visible one goes to symbol.
    virtual int Lookup(const std::string& name, AcSymbol*& symbol) = 0;
    virtual void CreateModule(int module) = 0;
    virtual void SelectModule(int module) = 0;
    virtual void CheckModule() = 0;
    virtual void ExportSymbols(OgOutput& output) = 0;
    virtual void ListSymbols(std::ostream& out) = 0;
    virtual void UpdateInfo(const std::string& name, AcSymbol& symbol,
                            const DiSourcePosition& position);
};

class AcSymbolTable : public AcSymbolTableInterface {
public:
    AcSymbolTable();
    ~AcSymbolTable() override;
    AcSymbolTable(const AcSymbolTable&) = delete;
    AcSymbolTable& operator=(const AcSymbolTable&) = delete;

    bool Define(const std::string& name, const DiSourcePosition& position, int32_t segment,
                const AeExpression* value, int32_t kind) override;
    bool Reference(const std::string& name, const DiSourcePosition& position) override;
    bool ReferenceOrDeclare(const std::string& name, const DiSourcePosition& position,
                            bool local) override;
    void RemoveLocalSymbol(const std::string& name, int32_t order) override;
    int Lookup(const std::string& name, AcSymbol*& symbol) override;
    void CreateModule(int module) override;
    void SelectModule(int module) override;
    void CheckModule() override;
    void ExportSymbols(OgOutput& output) override;
    void ListSymbols(std::ostream& out) override;

    int CurrentModule() const { return current_; }
    // The symbols of the current module that lookups can find, in name order.
    std::vector<AcSymbol*> SymbolsInNameOrder() const;

private:
    struct Module {
        std::unordered_map<std::string, std::vector<AcSymbol*>> index;
        std::vector<std::unique_ptr<AcSymbol>> symbols;
        bool exists = false;
    };
    Module& Current() { return modules_[static_cast<size_t>(current_)]; }
    AcSymbol& NewSymbol(const std::string& name);

    std::vector<Module> modules_;
    int current_ = -1;
    std::unordered_map<std::string, int> defines_;
    int32_t order_ = 0;
};

// The table of the compiler's assembler runs: it also asks the compiler's
// labels about the names it finds.
class AcSymbolTableBuiltin : public AcSymbolTable {
public:
    explicit AcSymbolTableBuiltin(OgLabelFinder* labels);
    ~AcSymbolTableBuiltin() override;
    int Lookup(const std::string& name, AcSymbol*& symbol) override;
    void UpdateInfo(const std::string& name, AcSymbol& symbol,
                    const DiSourcePosition& position) override;

private:
    OgLabelFinder* labels_;
};
