#pragma once
// The debug tables that the ELF output keeps per section: line programs and
// frame tables.

#include "output/elf/ElfOutput.h"

class ElfOutput::Impl {
public:
    Impl(ElfOutput& output, const DiSourceLineSequence* lines, DiDebugStuff* debug)
        : output_(output), lines_(lines), debug_(debug) {}

    void FinishLineTables() {}

private:
    ElfOutput& output_;
    const DiSourceLineSequence* lines_;
    DiDebugStuff* debug_;
};
