#pragma once
// Maps the module onto ELF: segment parts onto sections and offsets, labels
// onto symbols, relocatable values onto the symbols of relocations, assembled
// items onto section bytes, and mode changes onto mapping symbols. Owns the
// object file and the per-section line and frame tables.

#include "output/elf/ElfInstrData.h"
#include "output/elf/ElfObjectFile.h"

#include <cstdint>
#include <map>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

class DiDebugStuff;
class DiSourceLineSequence;
class ElfLineInfoWriter;
class ElfOutputLineInfoHolder;
class OgCallFrameInfo;
class OgSourceRangeMap;

struct ElfPlacement {
    ElfSection* section = nullptr;
    uint32_t offset = 0;
};

class ElfOutput {
public:
    ElfOutput(const std::string& sourceName, const std::string& producer,
              const std::string& commandLine, bool littleEndian, uint16_t alignment,
              uint8_t relocationType, const DiSourceLineSequence* lines, DiDebugStuff* debug);
    ~ElfOutput();
    ElfOutput(const ElfOutput&) = delete;
    ElfOutput& operator=(const ElfOutput&) = delete;

    void PlaceSegmentPart(uint32_t number, const std::string& segmentName, uint32_t size,
                          uint32_t alignment, bool root, bool weak, bool appendable,
                          bool writable, bool code);
    void BeginSegmentPart(uint32_t number);
    // kind: 1 function, 2 data object, 0 other.
    void DefineLabel(const std::string& name, ElfValuePair pair, uint32_t size, int kind,
                     bool isPublic, bool groupSignature);
    void AddExternal(const std::string& name, uint32_t index, int kind);
    void DoModeSymbol(const std::string& name, int kind);
    void DoData(const ElfInstrData& data);
    ElfSymbolSpec* ResolveValue(ElfValuePair pair);

    ElfPlacement Placement(uint32_t number);
    bool IsValidPlacement(uint32_t number) const;
    // The section of the current segment part; none when no part is active.
    ElfSection* CurrentSection() const { return currentSection_; }

    // Line tables: the table of the current part's section, and the module
    // table (made and written on first request).
    ElfOutputLineInfoHolder& SectionLineTable();
    // The table of a code section, whichever part is active.
    ElfOutputLineInfoHolder& SectionLineTable(ElfSection* code);
    ElfOutputLineInfoHolder& ModuleLineTable();
    void AddStatementRows(const OgSourceRangeMap& info, uint32_t baseOffset);
    ElfSection* MacInfoSection();

    // The frame description of a function whose code starts at the current
    // size of the current section.
    void FrameDescription(const OgCallFrameInfo& info);

    void Finish(std::ostream& stream);

    ElfObjectFile& File() { return file_; }
    uint8_t RelocationType() const { return relocationType_; }

    class Impl;

private:
    struct LabelEntry {
        ElfPlacement placement;
        ElfValuePair pair;
        ElfSymbolSpec* symbol = nullptr;
    };
    struct SectionUse {
        ElfSection* section = nullptr;
        uint32_t used = 0;
    };
    struct Pending {
        ElfSection* section;
        uint32_t offset;
        uint8_t type;
        ElfValuePair value;
    };

    ElfSymbolSpec* PartSymbol(uint32_t number, uint32_t value);

    ElfObjectFile file_;
    std::vector<ElfSymbolSpec*> externals_;
    std::map<ElfValuePair, LabelEntry> labels_;
    ElfSection* currentSection_ = nullptr;
    std::string pendingMapping_;
    uint8_t pendingMappingType_ = 0;
    std::map<std::string, SectionUse> sectionMap_;
    std::vector<Pending> pending_;
    std::map<std::string, ElfSymbolSpec*> boundaries_;
    std::vector<ElfPlacement> placements_;
    uint8_t relocationType_;
    std::unique_ptr<Impl> impl_;
};
