#pragma once
// DWARF 2 debugging information entries: entries built attribute by
// attribute, encoded at once into their compilation unit, with references,
// sibling links, relocations and public names completed when the unit is
// finished; the shared abbreviation table; and the type entries.

#include "output/elf/ElfInstrData.h"
#include "output/elf/ElfObjectFile.h"

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <tuple>
#include <vector>

class DiFile;
class DiSourcePosition;
class ElfOutput;
class PaType;

// A line table as the entries see it: file numbers and its section.
class ElfOutputLineInfoHolder {
public:
    virtual ~ElfOutputLineInfoHolder() = default;
    // 0 for a file the table does not hold.
    virtual uint32_t FileNumber(const DiFile* file) = 0;
    virtual ElfSection* LineSection() = 0;
};

class ElfDebugInfoWriter {
public:
    class CompilationUnit;

    class Entry {
    public:
        Entry(uint32_t identity, uint32_t tag, bool children)
            : identity_(identity), tag_(tag), children_(children) {}

        void AddByte(uint32_t attribute, uint8_t value);
        void AddUnsigned(uint32_t attribute, uint64_t value);
        void AddSigned(uint32_t attribute, int64_t value);
        void AddString(uint32_t attribute, const std::string& value);
        void AddExpression(uint32_t attribute, const std::vector<uint8_t>& bytes);
        // DW_OP_addr relocated against the pair; {0, 0} gives an empty block.
        void AddAddressExpression(uint32_t attribute, ElfValuePair pair);
        void AddLocationList(uint32_t attribute, const std::vector<uint8_t>& bytes);
        void AddLineTableReference(uint32_t attribute);
        void AddMacroTableReference(uint32_t attribute);
        void AddAddress(uint32_t attribute, ElfValuePair pair, uint32_t addend);
        void AddSibling();
        void AddReference(uint32_t attribute, uint32_t identity);

        uint32_t Identity() const { return identity_; }

    private:
        friend class CompilationUnit;
        enum class Kind { Byte, Unsigned, Signed, String, Block, AddressExpr, LocList, LineRef,
                          MacroRef, Address, Sibling, Reference };
        struct Value {
            Kind kind;
            uint64_t number = 0;
            std::string text;
            std::vector<uint8_t> bytes;
            ElfValuePair pair;
        };
        void Add(uint32_t attribute, uint32_t form, Value value);

        uint32_t identity_;
        uint32_t tag_;
        bool children_;
        std::vector<std::pair<uint32_t, uint32_t>> pairs_;
        std::vector<Value> values_;
    };

    ElfDebugInfoWriter(ElfObjectFile& file, uint8_t relocationType, bool littleEndian);
    ~ElfDebugInfoWriter();
    ElfDebugInfoWriter(const ElfDebugInfoWriter&) = delete;
    ElfDebugInfoWriter& operator=(const ElfDebugInfoWriter&) = delete;

    uint32_t NewIdentity(CompilationUnit& unit);
    void AddDeclPosition(CompilationUnit& unit, Entry& entry, const DiSourcePosition& position);
    void WriteAbbreviations();

    ElfObjectFile& File() { return file_; }

private:
    friend class CompilationUnit;
    struct Identity {
        bool defined = false;
        uint32_t offset = 0;
        CompilationUnit* unit = nullptr;
    };
    using Key = std::tuple<uint32_t, bool, std::vector<std::pair<uint32_t, uint32_t>>>;
    uint32_t AbbreviationCode(const Key& key);
    ElfSection* AbbrevSection();

    ElfObjectFile& file_;
    uint8_t relocationType_;
    bool littleEndian_;
    std::map<Key, uint32_t> abbreviations_;
    std::vector<Identity> identities_;
    ElfSection* abbrev_ = nullptr;
};

class ElfDebugInfoWriter::CompilationUnit {
public:
    CompilationUnit(ElfDebugInfoWriter& writer, ElfOutput& output, const std::string& name,
                    const std::string& producer, uint8_t language, bool hasCodeRange,
                    ElfOutputLineInfoHolder& lines);
    ~CompilationUnit();
    CompilationUnit(const CompilationUnit&) = delete;
    CompilationUnit& operator=(const CompilationUnit&) = delete;

    // The name goes to the public names when the entry is a child of the unit.
    void Insert(Entry& entry, const std::string& name = std::string());
    void EndChildren();
    void Finish(ElfValuePair codeStart, uint32_t codeSize);

    ElfDebugInfoWriter& Writer() { return writer_; }
    ElfOutputLineInfoHolder& Lines() { return lines_; }
    uint32_t UnitIdentity() const { return unitIdentity_; }
    bool HasCodeRange() const { return hasCodeRange_; }
    ElfSection* InfoSection();

private:
    struct Open {
        size_t position;
        std::string name;
        size_t sibling; // position + 1, or 0
    };
    Entry UnitEntry(ElfValuePair start, uint32_t size) const;
    void Encode(Entry& entry, ElfByteStream& out, size_t base, bool relocate);
    void Close();

    ElfDebugInfoWriter& writer_;
    ElfOutput& output_;
    std::string name_;
    std::string producer_;
    uint8_t language_;
    bool hasCodeRange_;
    ElfOutputLineInfoHolder& lines_;
    ElfByteStream body_;
    uint32_t unitIdentity_ = 0;
    size_t placeholderSize_ = 0;
    ElfSection* info_ = nullptr;
    ElfSection* loc_ = nullptr;
    std::vector<std::pair<size_t, uint32_t>> fixups_;
    std::vector<std::pair<size_t, ElfValuePair>> pairRelocations_;
    std::vector<std::pair<size_t, ElfSection*>> sectionRelocations_;
    std::vector<Open> open_;
    ElfByteStream publicNames_;
    bool finished_ = false;
    bool placeholder_ = false;
    size_t siblingAt_ = 0;
};

// DWARF attribute and tag numbers this writer uses.
namespace ElfDw {
enum : uint32_t {
    TagArrayType = 0x01, TagEnumerationType = 0x04, TagFormalParameter = 0x05,
    TagLexicalBlock = 0x0b, TagMember = 0x0d, TagPointerType = 0x0f, TagCompileUnit = 0x11,
    TagStructureType = 0x13, TagSubroutineType = 0x15, TagTypedef = 0x16, TagUnionType = 0x17,
    TagInlinedSubroutine = 0x1d, TagSubrangeType = 0x21, TagBaseType = 0x24, TagConstType = 0x26,
    TagEnumerator = 0x28, TagSubprogram = 0x2e, TagVariable = 0x34, TagVolatileType = 0x35,

    AtSibling = 0x01, AtLocation = 0x02, AtName = 0x03, AtByteSize = 0x0b, AtBitOffset = 0x0c,
    AtBitSize = 0x0d, AtStmtList = 0x10, AtLowPc = 0x11, AtHighPc = 0x12, AtLanguage = 0x13,
    AtProducer = 0x25, AtConstValue = 0x1c, AtInline = 0x20, AtUpperBound = 0x2f,
    AtAbstractOrigin = 0x31, AtDataMemberLocation = 0x38, AtDeclColumn = 0x39,
    AtDeclFile = 0x3a, AtDeclLine = 0x3b, AtEncoding = 0x3e, AtExternal = 0x3f,
    AtFrameBase = 0x40, AtMacroInfo = 0x43, AtType = 0x49,
};
}

// Describes front-end types as entries of one compilation unit.
class OgElfTypeHandler {
public:
    OgElfTypeHandler(ElfDebugInfoWriter::CompilationUnit& unit, bool plainCharSigned)
        : unit_(unit), plainCharSigned_(plainCharSigned) {}
    // The identity of the type's entry, made on first use.
    uint32_t TypeReference(PaType* type);

private:
    uint32_t Describe(PaType* type);

    ElfDebugInfoWriter::CompilationUnit& unit_;
    bool plainCharSigned_;
    std::map<const PaType*, uint32_t> byType_;
    std::vector<std::pair<PaType*, uint32_t>> known_;
    int32_t depth_ = 0;
};
