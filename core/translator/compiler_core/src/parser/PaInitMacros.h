#pragma once

// The predefined macros a target description gives, in the order they are
// defined.

#include <string>
#include <vector>

struct PaInitImpl;

struct PaMacro {
    std::string name;
    std::string value;
    // -1 for an object-like macro, else the number of parameters (named _P1,
    // _P2 ... in the value).
    int parameters;
};

std::vector<PaMacro> PaTargetMacroList(const PaInitImpl& description);
