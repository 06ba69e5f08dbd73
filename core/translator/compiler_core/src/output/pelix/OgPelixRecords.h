#pragma once
// The records of a Pelix object module: one writer per record, each
// appending the record's tag and fields to a byte buffer. Indices follow the
// index mode the writer was made with.

#include "output/pelix/OgPelixFields.h"

#include <bitset>
#include <cstdint>
#include <ctime>
#include <string>
#include <vector>

class DiSourceRange;

// Symbol kinds of symbol records and location lists.
namespace PelixSymbolKind {
enum : uint8_t {
    PublicAbsolute = 1,
    Public = 2,
    Local = 4,
    External = 5,
    Typedef = 6,
    Register = 8,
    LocalAbsolute = 9,
    Constant = 22,
    NoLocation = 23,
    PublicWeak = 24,
    StackFrame = 25,
    FramePointerOffset = 26,
    Frame = 27,
    MultiplyWeak = 29,
};
}

// Kind, number and value: the first fields of a symbol, and a location.
struct PelixSymbolInfo {
    uint8_t kind = 0;
    uint32_t number = 0;
    uint32_t value = 0;
};

// A source range as lines and columns, for the records below level 2.
struct PelixLineRange {
    uint32_t startLine = 0;
    uint32_t startColumn = 0;
    uint32_t endLine = 0;
    uint32_t endColumn = 0;
};

// The statement kind a statement record carries below level 2; -1 for a
// statement that gets no record.
int PelixStmtKind(int32_t kind);

class OgPelixRecords {
public:
    explicit OgPelixRecords(bool indexMode) : indexMode_(indexMode) {}
    bool IndexMode() const { return indexMode_; }
    void Index(uint64_t value, PelixBuffer& b) const { PelixPutIndex(value, indexMode_, b); }

    void ModuleHeader(bool program, uint8_t processor, uint8_t language, std::time_t date,
                      const std::string& name, PelixBuffer& b) const;
    void FormatVersion(PelixBuffer& b) const;
    void ModuleFlags(uint16_t flags, PelixBuffer& b) const;
    void Processor(uint16_t word, const std::string& version, PelixBuffer& b) const;
    void RuntimeModel(const std::string& key, const std::string& value, PelixBuffer& b) const;
    void ModuleComment(const std::string& comment, PelixBuffer& b) const;
    void DebugKind(uint8_t kind, PelixBuffer& b) const;
    void SourceFile(uint16_t index, const std::string& name, std::time_t modified,
                    PelixBuffer& b) const;
    void MacroDefinition(const std::string& name, const std::string& text, PelixBuffer& b) const;
    void MemoryAttribute(uint8_t number, uint8_t pointerSize, uint8_t pointerCode,
                         uint32_t flags, const std::string& name, PelixBuffer& b) const;
    void AttributeName(uint8_t table, uint8_t entry, const std::string& name,
                       PelixBuffer& b) const;
    // 0xCD, the length of the entry's payload, then the payload.
    void NameEntry(const PelixBuffer& payload, PelixBuffer& b) const;
    void BasicTypeSize(uint8_t code, uint8_t size, PelixBuffer& b) const;
    void PointerAttributes(uint8_t dataMemory, uint8_t functionMemory, PelixBuffer& b) const;
    // 0x4A, the index and the kind; the payload follows.
    void TypeRecord(uint32_t index, uint8_t kind, PelixBuffer& b) const;

    void SegmentDeclaration(uint8_t flags, uint32_t index, uint8_t type, const std::string& name,
                            PelixBuffer& b) const;
    void AbsoluteSegmentDeclaration(uint32_t index, uint8_t type, uint32_t address,
                                    const std::string& name, PelixBuffer& b) const;
    // Level 0: the whole symbol record; the sub-records and a 0x00 follow.
    void Symbol(const PelixSymbolInfo& info, const std::string& name, uint32_t type,
                PelixBuffer& b) const;
    // Level 1 and above: the fields of a symbol block into its private buffer.
    void SymbolBlockFields(const PelixSymbolInfo& info, uint32_t name, uint32_t type,
                           PelixBuffer& block) const;
    // 0xCE, the length, the block's bytes and 0x00.
    void CloseSymbolBlock(const PelixBuffer& block, PelixBuffer& b) const;
    void SymbolPrefix(uint8_t a, uint16_t value, uint8_t c, PelixBuffer& b) const;
    void PublicFunction(uint16_t function, uint16_t file, uint32_t line, uint32_t flags,
                        PelixBuffer& b) const;
    void ExternalFunction(uint16_t function, uint32_t flags, PelixBuffer& b) const;
    void CallSite(uint16_t caller, uint16_t callee, bool indirect, PelixBuffer& b) const;
    void Count(uint32_t count, PelixBuffer& b) const;
    void StackUsage(uint32_t stack, uint32_t usage, uint16_t flags, PelixBuffer& b) const;
    void SymbolAttributes(uint32_t flags, const std::vector<bool>& bits, PelixBuffer& b) const;
    void SetLocation(uint32_t segment, uint32_t offset, PelixBuffer& b) const;
    void AssemblerMode(int mode, PelixBuffer& b) const;
    void ScopeName(uint32_t name, PelixBuffer& b) const;
    // Level 0 scopes: a function's (its label's name and its range's lines
    // and columns) and an inner block's.
    void FunctionScope(const std::string& name, const PelixLineRange& range,
                       PelixBuffer& b) const;
    void BlockScope(PelixBuffer& b) const;
    void ScopeEnd(PelixBuffer& b) const;
    void CurrentFile(uint16_t file, PelixBuffer& b) const;
    void Statement(const PelixLineRange& range, uint8_t kind, PelixBuffer& b) const;
    // Below level 2: a range as a file index with lines and columns.
    void SourceRange(uint16_t file, const PelixLineRange& range, PelixBuffer& b) const;
    void SourceRangeLeb(const DiSourceRange& range, PelixBuffer& b) const;
    void ModuleEnd(PelixBuffer& b) const;
    void ModuleEndAddress(uint32_t address, PelixBuffer& b) const;
    void ModuleEndRelative(uint32_t segment, uint32_t offset, PelixBuffer& b) const;

    // Flags of a segment declaration: the alignment's logarithm, sorted,
    // reordered, not root.
    static uint8_t SegmentFlags(uint32_t alignment, bool sorted, bool reordered, bool notRoot);

private:
    bool indexMode_;
};
