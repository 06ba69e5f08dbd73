#include "output/pelix/OgPelixRecords.h"

#include "console/MsConsole.h"
#include "parser/DiSourcePosition.h"

#include <bit>

void OgPelixRecords::ModuleHeader(bool program, uint8_t processor, uint8_t language,
                                  std::time_t date, const std::string& name,
                                  PelixBuffer& b) const {
    PelixPutByte(program ? 0x01 : 0x00, b);
    PelixPutByte(10, b);
    PelixPutByte(processor, b);
    PelixPutByte(language, b);
    PelixPutDate(date, b);
    PelixPutString8(name, b);
}

void OgPelixRecords::FormatVersion(PelixBuffer& b) const {
    b << PelixByte{0xBD} << PelixByte{10} << PelixByte{0} << PelixByte{1} << PelixByte{0};
}

void OgPelixRecords::ModuleFlags(uint16_t flags, PelixBuffer& b) const {
    b << PelixByte{0x53} << PelixWord16{flags};
}

void OgPelixRecords::Processor(uint16_t word, const std::string& version, PelixBuffer& b) const {
    b << PelixByte{0x54} << PelixWord16{word};
    PelixPutString8(version, b);
}

void OgPelixRecords::RuntimeModel(const std::string& key, const std::string& value,
                                  PelixBuffer& b) const {
    b << PelixByte{0xC9} << PelixWord32{key.size() + value.size() + 8};
    PelixPutString32(key, b);
    PelixPutString32(value, b);
}

void OgPelixRecords::ModuleComment(const std::string& comment, PelixBuffer& b) const {
    b << PelixByte{0xBB};
    PelixPutString8(comment, b);
}

void OgPelixRecords::DebugKind(uint8_t kind, PelixBuffer& b) const {
    b << PelixByte{0x52} << PelixByte{kind};
}

void OgPelixRecords::SourceFile(uint16_t index, const std::string& name, std::time_t modified,
                                PelixBuffer& b) const {
    b << PelixByte{0xB9} << PelixWord16{index};
    PelixPutString16(name, b);
    PelixPutTimestamp(modified, b);
}

void OgPelixRecords::MacroDefinition(const std::string& name, const std::string& text,
                                     PelixBuffer& b) const {
    b << PelixByte{0x4E};
    PelixPutString8(name, b);
    PelixPutString16(text, b);
}

void OgPelixRecords::MemoryAttribute(uint8_t number, uint8_t pointerSize, uint8_t pointerCode,
                                     uint32_t flags, const std::string& name,
                                     PelixBuffer& b) const {
    b << PelixByte{0xC6} << PelixWord16{name.size() + 8} << PelixByte{number}
      << PelixByte{pointerSize} << PelixByte{pointerCode} << PelixWord32{flags};
    PelixPutString8(name, b);
}

void OgPelixRecords::AttributeName(uint8_t table, uint8_t entry, const std::string& name,
                                   PelixBuffer& b) const {
    b << PelixByte{0xD3} << PelixWord16{name.size() + 3} << PelixByte{table} << PelixByte{entry};
    PelixPutString8(name, b);
}

void OgPelixRecords::NameEntry(const PelixBuffer& payload, PelixBuffer& b) const {
    b << PelixByte{0xCD} << PelixWord32{payload.size()};
    b.insert(b.end(), payload.begin(), payload.end());
}

void OgPelixRecords::BasicTypeSize(uint8_t code, uint8_t size, PelixBuffer& b) const {
    b << PelixByte{0x4F} << PelixByte{code} << PelixByte{size};
}

void OgPelixRecords::PointerAttributes(uint8_t dataMemory, uint8_t functionMemory,
                                       PelixBuffer& b) const {
    b << PelixByte{0xC1};
    for (int i = 0; i < 4; ++i)
        b << PelixByte{dataMemory};
    b << PelixByte{functionMemory};
}

void OgPelixRecords::TypeRecord(uint32_t index, uint8_t kind, PelixBuffer& b) const {
    b << PelixByte{0x4A};
    Index(index, b);
    b << PelixByte{kind};
}

uint8_t OgPelixRecords::SegmentFlags(uint32_t alignment, bool sorted, bool reordered,
                                     bool notRoot) {
    uint8_t flags = static_cast<uint8_t>(alignment ? std::countr_zero(alignment) & 0x1F : 0);
    if (sorted)
        flags |= 0x40;
    if (reordered)
        flags |= 0x20;
    if (notRoot)
        flags |= 0x80;
    return flags;
}

void OgPelixRecords::SegmentDeclaration(uint8_t flags, uint32_t index, uint8_t type,
                                        const std::string& name, PelixBuffer& b) const {
    b << PelixByte{0x4B} << PelixByte{flags};
    Index(index, b);
    b << PelixByte{type};
    PelixPutString8(name, b);
}

void OgPelixRecords::AbsoluteSegmentDeclaration(uint32_t index, uint8_t type, uint32_t address,
                                                const std::string& name, PelixBuffer& b) const {
    b << PelixByte{0xC5};
    Index(index, b);
    b << PelixByte{type} << PelixWord32{address};
    PelixPutString8(name, b);
}

void OgPelixRecords::Symbol(const PelixSymbolInfo& info, const std::string& name, uint32_t type,
                            PelixBuffer& b) const {
    b << PelixByte{0xA6} << PelixByte{info.kind};
    Index(info.number, b);
    b << PelixWord32{info.value};
    PelixPutString8(name, b);
    Index(type, b);
}

void OgPelixRecords::SymbolBlockFields(const PelixSymbolInfo& info, uint32_t name, uint32_t type,
                                       PelixBuffer& block) const {
    block << PelixByte{info.kind};
    Index(info.number, block);
    block << PelixWord32{info.value} << PelixWord32{name};
    Index(type, block);
}

void OgPelixRecords::CloseSymbolBlock(const PelixBuffer& block, PelixBuffer& b) const {
    b << PelixByte{0xCE} << PelixWord32{block.size() + 1};
    b.insert(b.end(), block.begin(), block.end());
    b << PelixByte{0x00};
}

void OgPelixRecords::SymbolPrefix(uint8_t a, uint16_t value, uint8_t c, PelixBuffer& b) const {
    b << PelixByte{0xBC} << PelixByte{a} << PelixWord16{value} << PelixByte{c};
}

void OgPelixRecords::PublicFunction(uint16_t function, uint16_t file, uint32_t line,
                                    uint32_t flags, PelixBuffer& b) const {
    if (line > 0xFFFF) {
        file = 0xFFFF;
        line = 0;
    }
    b << PelixByte{0xB0} << PelixWord16{function} << PelixWord16{file} << PelixWord16{line}
      << PelixWord32{flags} << PelixByte{0} << PelixByte{0};
}

void OgPelixRecords::ExternalFunction(uint16_t function, uint32_t flags, PelixBuffer& b) const {
    b << PelixByte{0xB1} << PelixWord16{function} << PelixWord32{flags};
}

void OgPelixRecords::CallSite(uint16_t caller, uint16_t callee, bool indirect,
                              PelixBuffer& b) const {
    b << PelixByte{0xCB} << PelixWord16{caller} << PelixWord16{indirect ? 0u : callee}
      << PelixWord16{indirect ? 1u : 0u};
}

void OgPelixRecords::Count(uint32_t count, PelixBuffer& b) const {
    b << PelixByte{0xC4} << PelixWord32{count};
}

void OgPelixRecords::StackUsage(uint32_t stack, uint32_t usage, uint16_t flags,
                                PelixBuffer& b) const {
    b << PelixByte{0xCA};
    Index(stack, b);
    b << PelixWord32{usage} << PelixWord16{flags};
}

void OgPelixRecords::SymbolAttributes(uint32_t flags, const std::vector<bool>& bits,
                                      PelixBuffer& b) const {
    b << PelixByte{0xC3} << PelixWord16{(bits.size() + 7) / 8 + 5} << PelixWord32{flags};
    PelixPutBitVector(bits, b);
}

void OgPelixRecords::SetLocation(uint32_t segment, uint32_t offset, PelixBuffer& b) const {
    b << PelixByte{0xC7};
    Index(segment, b);
    b << PelixWord32{offset};
}

void OgPelixRecords::AssemblerMode(int mode, PelixBuffer& b) const {
    uint8_t code = mode >= 1 && mode <= 4   ? static_cast<uint8_t>(mode)
                   : mode >= 5 && mode <= 8 ? static_cast<uint8_t>(mode + 1)
                   : mode == 9              ? 5
                                            : 0;
    b << PelixByte{0xDE} << PelixByte{code};
}

void OgPelixRecords::ScopeName(uint32_t name, PelixBuffer& b) const {
    b << PelixByte{0xD0} << PelixWord32{name};
}

void OgPelixRecords::FunctionScope(const std::string& name, const PelixLineRange& range,
                                   PelixBuffer& b) const {
    b << PelixByte{0x50};
    PelixPutString8(name, b);
    b << PelixWord16{range.startLine} << PelixWord16{range.startColumn}
      << PelixWord16{range.endLine} << PelixWord16{range.endColumn} << PelixWord16{0};
}

void OgPelixRecords::BlockScope(PelixBuffer& b) const { b << PelixByte{0x48} << PelixWord16{0}; }

void OgPelixRecords::ScopeEnd(PelixBuffer& b) const { b << PelixByte{0x49}; }

void OgPelixRecords::CurrentFile(uint16_t file, PelixBuffer& b) const {
    b << PelixByte{0xBA} << PelixWord16{file};
}

void OgPelixRecords::Statement(const PelixLineRange& range, uint8_t kind, PelixBuffer& b) const {
    b << PelixByte{0x47} << PelixWord16{range.startLine} << PelixWord16{range.startColumn}
      << PelixWord16{range.endLine} << PelixWord16{range.endColumn} << PelixByte{kind};
}

void OgPelixRecords::SourceRange(uint16_t file, const PelixLineRange& range,
                                 PelixBuffer& b) const {
    b << PelixByte{0xCF} << PelixWord16{file} << PelixWord32{range.startLine}
      << PelixWord16{range.startColumn} << PelixWord32{range.endLine}
      << PelixWord16{range.endColumn};
}

int PelixStmtKind(int32_t kind) {
    if (kind >= 0 && kind <= 15)
        return kind;
    if (kind == 17)
        return 12;
    if (kind == 16 || (kind >= 18 && kind <= 20))
        return -1;
    MsInternalError("PelixStmtKind: Unexpected statement kind");
    return -1;
}

void OgPelixRecords::SourceRangeLeb(const DiSourceRange& range, PelixBuffer& b) const {
    PelixBuffer body;
    PelixPutSourceRange(range, body);
    b << PelixByte{0xD7} << PelixLeb{body.size()};
    b.insert(b.end(), body.begin(), body.end());
}

void OgPelixRecords::ModuleEnd(PelixBuffer& b) const { b << PelixByte{0x3F}; }

void OgPelixRecords::ModuleEndAddress(uint32_t address, PelixBuffer& b) const {
    b << PelixByte{0x3D} << PelixWord16{0} << PelixWord32{address};
}

void OgPelixRecords::ModuleEndRelative(uint32_t segment, uint32_t offset, PelixBuffer& b) const {
    b << PelixByte{0xC8};
    Index(segment, b);
    b << PelixWord32{offset};
}
