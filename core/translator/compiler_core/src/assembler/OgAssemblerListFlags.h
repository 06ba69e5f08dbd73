#pragma once

#include <string>

// The assembler list flags of the output options: the option text and one byte
// per option letter.
struct OgAssemblerListFlags {
    std::string text;
    bool a = false; // List only assembled part
    bool d = true;  // cleared: Disable listing
    bool e = true;  // cleared: Disable macro expansion
    bool m = false; // List Macro definition
    bool o = false; // List several lines of code
    bool x = false; // With cross reference
    bool N = true;  // cleared: Don't include diagnostics
};

// The listing's own state on top of the flags.
struct AcListFlags : OgAssemblerListFlags {
    AcListFlags() = default;
    explicit AcListFlags(const OgAssemblerListFlags& flags) : OgAssemblerListFlags(flags) {}
    std::string listText;
    int columns = 80;
    bool paging = false;
    bool repeatListing = true;
    int conditional = 0;
};
