#pragma once

#include "assembler/ApAction.h"

#include <cstdint>
#include <string>

// A mnemonic's code in a class table; a token of -1 ends a table.
struct AbCodeEntry {
    int token;
    int32_t code;
};

// A condition name and its jump code; code 0 ends the table.
struct AbCondEntry {
    const char* name;
    int32_t code;
};

// The operand codes of MAXQ instructions: register codes, prefix choice and
// opcode lookup.
class AbUtil {
public:
    // The register's code; index receives the register index of the indexed
    // forms (and of destinations whose index is 8 or more).
    static int SourceRegisterCode(ApAction& operand, int& index);
    static int DestinationRegisterCode(ApAction& operand, int& index);
    static bool NeedsPrefix(int dstIndex, int srcIndex);
    // The prefix register PFX[n] for the indexes, or -1.
    static int PrefixRegister(int dstIndex, int srcIndex);
    static int32_t LookupCode(const AbCodeEntry* table, int token, const DiSourceRange& range);
};

class AbBranchLit {
public:
    static const AbCondEntry kConditions[];
    // The condition code of a conditional jump from the mnemonic's text.
    static int32_t FindCondCode(std::string text, const AbCondEntry* table,
                                const DiSourceRange& range);
};
