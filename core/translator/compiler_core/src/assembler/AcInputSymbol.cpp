#include "assembler/AcInputSymbol.h"

#include "assembler/AcSourcePos.h"
#include "assembler/AcState.h"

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

void AcInputSymbol::InsertSymbol(const std::string& name, int kind, void* object) {
    entries_[Key(name)] = Entry{kind, object};
}
