#pragma once

#include <string>
#include <vector>

// The words of the MAXQ assembler's operand vocabulary that a plain symbol name
// cannot be: operator words, condition codes, registers and size keywords.
class AbReservedWords {
public:
    AbReservedWords();
    // True when the name, compared without regard to case, is reserved.
    bool Contains(const std::string& name) const;

private:
    std::vector<std::string> words_; // upper-cased, sorted
};

bool AbIsReservedWord(const char* name);
void AbToUpper(std::string& text);
