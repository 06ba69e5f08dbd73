#pragma once
// Stand-in: the assembler's input reads only the text handed to one call; the
// expansion stack of macros and repeat blocks is not built yet.

#include <string>

class AcInput {
public:
    int ExpansionCount() const { return 0; }
    // The text of the active expansion's current line (none is ever active).
    const std::string& ExpansionLineText() const { return empty_; }
    // END: nothing after it is read.
    void StopReading();
    void SetScanMode(int mode);

private:
    std::string empty_;
};
