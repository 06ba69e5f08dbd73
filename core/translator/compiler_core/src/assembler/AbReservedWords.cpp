/*
 * Answers whether a name is reserved, ignoring case. The list is upper-cased and sorted once, and
 * each query upper-cases its own copy of the name before a binary search.
 */
#include "assembler/AbReservedWords.h"

#include <algorithm>
#include <cctype>

namespace {
const char* const kReserved[] = {
    // operator words
    "MOD", "LT", "HIGH", "OR", "BYTE1", "BYTE2", "SHL", "BYTE3", "BYTE4", "BINNOT", "GE",
    "BINAND", "SHR", "PRM", "UGT", "SIZEOF", "NOT", "LE", "LOW", "BINXOR", "NE", "AND", "ULT",
    "HWRD", "EQ", "XOR", "LWRD", "BINOR", "SFB", "GT", "SFE", "LOC", "DATE",
    // condition codes
    "C", "NC", "Z", "NZ", "S", "E",
    // registers
    "AP", "APC", "PSF", "IC", "IMR", "SC", "IIR", "CKCN", "WDCN", "Acc", "IP", "SP", "IV", "OFFS",
    "DPC", "GR", "GRL", "GRH", "GRS", "BP", "GRXL", "NUL", "CP",
    // size and prefix keywords
    "Unsized", "Imm", "NoPrefix",
};
} // namespace

void AbToUpper(std::string& text) {
    for (char& c : text)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
}

AbReservedWords::AbReservedWords() {
    for (const char* word : kReserved) {
        std::string w = word;
        AbToUpper(w);
        words_.push_back(w);
    }
    // Sorting must follow the upper-casing: mixed-case entries such as "Acc" would otherwise be
    // ordered differently from the keys searched for.
    std::sort(words_.begin(), words_.end());
}

bool AbReservedWords::Contains(const std::string& name) const {
    std::string key = name;
    AbToUpper(key);
    auto it = std::lower_bound(words_.begin(), words_.end(), key);
    // lower_bound stops at the first word not below the key, so this second test confirms
    // equality.
    return it != words_.end() && !(key < *it);
}

bool AbIsReservedWord(const char* name) {
    // Built on the first call and shared by later ones.
    static const AbReservedWords words;
    return words.Contains(name ? name : "");
}
