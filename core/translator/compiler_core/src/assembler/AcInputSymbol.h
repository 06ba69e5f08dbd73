#pragma once
// The input symbols: names the scanner must know (macro names) with their
// token values, numbers and objects, and the last scanned word.

#include <string>
#include <unordered_map>

class AcInputSymbol {
public:
    // The entry's object (null when it has none), or null when the name is not
    // in the table; kind is written only when the name is found.
    void* FindSymbol(const std::string& name, int* kind, bool* found = nullptr) const;
    // Enters a new name; its number, counted from 1. A name already there is
    // an internal error.
    int InsertSymbol(const std::string& name, int kind, void* object);
    // The name's number, 0 when it is not there.
    int Number(const std::string& name) const;
    void SetLastWord(const std::string& word) { lastWord_ = word; }
    // Forgets every name.
    void Clear() { entries_.clear(); }
    const std::string& LastWord() const { return lastWord_; }

private:
    // The name as stored: upper case unless names are case sensitive.
    std::string Key(const std::string& name) const;

    struct Entry {
        int kind;
        void* object;
        int number;
    };
    std::unordered_map<std::string, Entry> entries_;
    std::string lastWord_;
};
