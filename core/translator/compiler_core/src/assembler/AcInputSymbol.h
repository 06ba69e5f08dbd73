#pragma once
// Stand-in: the input-symbol table keeps macro names and the last scanned word;
// the macro objects themselves are not built yet.

#include <map>
#include <string>

class AcInputSymbol {
public:
    // The entry's object (null when it has none), or null when the name is not
    // in the table; kind is written only when the name is found.
    void* FindSymbol(const std::string& name, int* kind, bool* found = nullptr) const;
    void InsertSymbol(const std::string& name, int kind, void* object);
    void SetLastWord(const std::string& word) { lastWord_ = word; }
    const std::string& LastWord() const { return lastWord_; }

private:
    std::string Key(const std::string& name) const;

    struct Entry {
        int kind;
        void* object;
    };
    std::map<std::string, Entry> entries_;
    std::string lastWord_;
};
