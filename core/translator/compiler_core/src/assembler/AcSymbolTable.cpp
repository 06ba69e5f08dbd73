#include "assembler/AcSymbolTable.h"

#include "assembler/AeExpression.h"

AcSymbolTable::AcSymbolTable() = default;
AcSymbolTable::~AcSymbolTable() = default;

AcSymbol* AcSymbolTable::Lookup(const std::string& name) {
    auto it = symbols_.find(name);
    return it == symbols_.end() ? nullptr : it->second.get();
}

AcSymbol* AcSymbolTable::Create(const std::string& name, const DiSourceRange& range) {
    auto& slot = symbols_[name];
    if (!slot) {
        slot = std::make_unique<AcSymbol>();
        slot->name = name;
        slot->range = range;
    }
    return slot.get();
}

void AcSymbolTable::SetValue(AcSymbol& symbol, int kind, const AeExpression& value,
                             int segmentPart) {
    symbol.kind = kind;
    symbol.defined = true;
    symbol.undefined = false;
    symbol.segmentPart = segmentPart;
    symbol.value = std::make_shared<AeExpression>(value);
}
