#pragma once
// DWARF 2 line number tables (the module table with the files of the
// compilation, and one table per code section with its line program) and the
// macro table.

#include "output/elf/ElfDebugInfo.h"
#include "output/elf/ElfObjectFile.h"
#include "parser/DiBlock.h"
#include "util/GeRcObject.h"

#include <cstdint>
#include <map>
#include <string>
#include <vector>

class DiFile;
class DiSourceLineSequence;
class OgSourceRangeMap;

// Line table header parameters shared by both kinds of table.
struct ElfLineParameters {
    static constexpr uint8_t kLineBase = 0;
    static constexpr uint8_t kLineRange = 5;
    static constexpr uint8_t kOpcodeBase = 10;
};

// The files of a table, numbered from 1 in the order they were added.
class ElfLineFiles {
public:
    uint32_t Add(const DiFile* file);
    uint32_t Find(const DiFile* file) const;
    // The header body: parameters, directories and files.
    std::vector<uint8_t> HeaderBody(uint8_t minimumInstructionLength) const;

private:
    std::vector<const DiFile*> files_;
    std::map<const DiFile*, uint32_t> numbers_;
};

// The line program of one code section.
class ElfLineSectionWriter : public GeRcObjectShare {
public:
    ElfLineSectionWriter(ElfObjectFile& file, ElfSection* lineSection, ElfSection* code,
                         uint8_t relocationType)
        : file_(file), lineSection_(lineSection), code_(code), relocationType_(relocationType),
          program_(file.LittleEndian()) {}

    void AddRows(const OgSourceRangeMap& info, uint32_t baseOffset);
    // A row at an address (already in bytes) for a file and line.
    void AddRow(uint32_t address, const DiFile* file, uint32_t line, uint32_t column);
    void Finish(uint32_t endOffset);

    ElfLineFiles& Files() { return files_; }
    ElfSection* LineSection() const { return lineSection_; }
    void SetMinimumInstructionLength(uint8_t length) {
        if (!started_)
            minimumLength_ = length ? length : 1;
    }

private:
    ElfObjectFile& file_;
    ElfSection* lineSection_;
    ElfSection* code_;
    uint8_t relocationType_;
    ElfByteStream program_;
    ElfLineFiles files_;
    uint32_t address_ = 0;
    uint32_t fileNumber_ = 1;
    int64_t line_ = 1;
    uint8_t minimumLength_ = 1;
    bool started_ = false;
    bool finished_ = false;
};

// The section table as the entries see it.
class ElfSpecificLineInfo : public ElfOutputLineInfoHolder {
public:
    explicit ElfSpecificLineInfo(ElfLineSectionWriter* writer) : writer_(writer) {}
    uint32_t FileNumber(const DiFile* file) override { return writer_->Files().Find(file); }
    ElfSection* LineSection() override { return writer_->LineSection(); }
    ElfLineSectionWriter& Writer() { return *writer_; }

private:
    GeRcRef<ElfLineSectionWriter> writer_;
};

// The module table: the files of the whole line sequence, no program.
class ElfGenericLineInfo : public ElfOutputLineInfoHolder {
public:
    ElfGenericLineInfo(ElfObjectFile& file, const DiSourceLineSequence* lines);
    uint32_t FileNumber(const DiFile* file) override { return files_.Find(file); }
    ElfSection* LineSection() override { return section_; }

private:
    ElfSection* section_;
    ElfLineFiles files_;
};

// Writes the macro table of the module into the section.
void ElfWriteMacInfo(ElfSection& section, const DiSourceLineSequence* lines,
                     const DiDebugStuff* debug, ElfOutputLineInfoHolder& moduleTable);
