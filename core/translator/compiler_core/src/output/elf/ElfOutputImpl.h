#pragma once
// The debug tables that the ELF output keeps: the line table of each code
// section, the module line table, the macro table and the frame table of
// each code section.

#include "cfi/OgCallFrameInfo.h"
#include "output/elf/ElfLineInfo.h"
#include "output/elf/ElfOutput.h"

#include <map>
#include <memory>

class ElfOutput::Impl {
public:
    Impl(ElfOutput& output, const DiSourceLineSequence* lines, DiDebugStuff* debug)
        : output_(output), lines_(lines), debug_(debug) {}

    ElfSpecificLineInfo& SectionTable(ElfSection* code);
    ElfGenericLineInfo& ModuleTable();
    ElfSection* MacInfo();
    void FrameDescription(ElfSection* code, const OgCallFrameInfo& info);
    void FinishLineTables();

private:
    struct CommonLess {
        bool operator()(const OgCallFrameInfo::CommonRef& a,
                        const OgCallFrameInfo::CommonRef& b) const {
            return a->Less(*b);
        }
    };
    struct FrameTable {
        ElfSection* section = nullptr;
        std::map<OgCallFrameInfo::CommonRef, uint32_t, CommonLess> commons;
    };

    ElfOutput& output_;
    const DiSourceLineSequence* lines_;
    DiDebugStuff* debug_;
    // By section index: the order of the sections.
    std::map<uint32_t, std::unique_ptr<ElfSpecificLineInfo>> sectionTables_;
    std::unique_ptr<ElfGenericLineInfo> moduleTable_;
    ElfSection* macInfo_ = nullptr;
    std::map<uint32_t, FrameTable> frameTables_;
};

// The DWARF register number of a call frame resource: its index in the
// names table, as the frame tables number it.
uint32_t ElfRegisterNumber(const CfiNameRef& resource);

// The CFA that a function's frame offsets count from: the first stack-frame
// CFA of the names table that lives in memory of the stack's segment type;
// the first CFA when none does (or the type is unknown, -1).
uint32_t ElfFrameBaseCfa(const CfiNameTableRef& names, int32_t stackSegmentType);

// The location list of a function's frame base over [start, end) of its
// section unit: one entry per range of rows with the same defined rule for
// the CFA of that index, then the two-zero end.
std::vector<uint8_t> ElfFrameBaseList(const OgCallFrameInfo& info, uint32_t start,
                                      uint32_t end, bool littleEndian, uint32_t cfa = 0);
