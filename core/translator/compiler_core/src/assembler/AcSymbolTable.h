#pragma once
// Stand-in: the symbol table of one assembler call, a map from name to symbol;
// modules, the label interface to the output generator, local symbols and the
// end-of-module checks are not built yet.

#include "parser/DiSourcePosition.h"

#include <map>
#include <memory>
#include <string>

class AeExpression;

struct AcSymbol {
    enum Kind { Undefined = 0, Label = 1, External = 2, Equ = 3, Set = 4, Define = 5 };
    std::string name;
    int kind = Undefined;
    bool defined = false;
    // Neither defined nor declared external.
    bool undefined = true;
    bool isPublic = false;
    bool weak = false;
    std::string importText;
    int segmentPart = -1;
    DiSourceRange range;
    std::shared_ptr<AeExpression> value;
};

class AcSymbolTable {
public:
    AcSymbolTable();
    ~AcSymbolTable();
    AcSymbolTable(const AcSymbolTable&) = delete;
    AcSymbolTable& operator=(const AcSymbolTable&) = delete;

    AcSymbol* Lookup(const std::string& name);
    // Enters a new, undefined symbol.
    AcSymbol* Create(const std::string& name, const DiSourceRange& range);
    // Gives the symbol a kind and a value; it is then defined.
    void SetValue(AcSymbol& symbol, int kind, const AeExpression& value, int segmentPart);

private:
    std::map<std::string, std::unique_ptr<AcSymbol>> symbols_;
};
