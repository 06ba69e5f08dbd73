#pragma once
// The attribute flags of a function as the object writer and the assembler
// source give them: the back end's definition flags, what the debug
// function's type says, and the function's calls and inline assembler.

#include <cstdint>

class OgAsmLabel;
class OgModuleFunctionsQuery;
class OgSettingsConcrete;
class PaSymbol;

class OgFunctionFlags {
public:
    // debugFunction: the function's symbol, or none.
    static uint32_t Compute(const OgAsmLabel* label, PaSymbol* debugFunction,
                            const OgModuleFunctionsQuery& functions,
                            const OgSettingsConcrete& settings);
};
