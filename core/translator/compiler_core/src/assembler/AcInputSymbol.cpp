#include "assembler/AcInputSymbol.h"

#include "assembler/AcSourcePos.h"
#include "assembler/AcState.h"
#include "assembler/AsMessages.h"

std::string AcInputSymbol::Key(const std::string& name) const {
    std::string key = name;
    AcState* state = AcGetState();
    if (state && !state->settings.caseSensitive)
        AcToUpper(key);
    return key;
}

void* AcInputSymbol::FindSymbol(const std::string& name, int* kind, bool* found) const {
    auto it = entries_.find(Key(name));
    if (found)
        *found = it != entries_.end();
    if (it == entries_.end())
        return nullptr;
    if (kind)
        *kind = it->second.kind;
    return it->second.object;
}

int AcInputSymbol::InsertSymbol(const std::string& name, int kind, void* object) {
    std::string key = Key(name);
    if (entries_.count(key)) {
        AsReportFailure("AcInputSymbol::InsertSymbol", "Input symbol " + name + " already inserted",
                        DiSourceRange());
        return entries_[key].number;
    }
    int number = static_cast<int>(entries_.size()) + 1;
    entries_.emplace(key, Entry{kind, object, number});
    return number;
}

int AcInputSymbol::Number(const std::string& name) const {
    auto it = entries_.find(Key(name));
    return it == entries_.end() ? 0 : it->second.number;
}
