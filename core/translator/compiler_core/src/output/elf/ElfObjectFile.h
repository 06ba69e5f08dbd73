#pragma once
// The container of one relocatable ELF32 object: sections with their bytes,
// symbols, relocations, section groups and the two string tables, written as
// one file at the end of the module.

#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

// A growable byte sink in a fixed byte order.
class ElfByteStream {
public:
    explicit ElfByteStream(bool littleEndian) : littleEndian_(littleEndian) {}

    void Byte(uint8_t value) { bytes_.push_back(value); }
    void Bytes(const uint8_t* data, size_t count) { bytes_.insert(bytes_.end(), data, data + count); }
    void Bytes(const std::vector<uint8_t>& data) { bytes_.insert(bytes_.end(), data.begin(), data.end()); }
    void Word16(uint32_t value);
    void Word32(uint32_t value);
    void Uleb(uint64_t value);
    void Sleb(int64_t value);
    void String(const std::string& text, bool terminate = true);
    // Overwrites four bytes at the position with the value.
    void Put32At(size_t position, uint32_t value);
    // Appends the byte until the size is a multiple of the alignment.
    void PadTo(size_t alignment, uint8_t byte = 0);

    size_t Size() const { return bytes_.size(); }
    bool Empty() const { return bytes_.empty(); }
    bool LittleEndian() const { return littleEndian_; }
    const std::vector<uint8_t>& Data() const { return bytes_; }

private:
    bool littleEndian_;
    std::vector<uint8_t> bytes_;
};

class ElfObjectFile;
class ElfSection;

// One symbol. attribute: 0 absolute, 1 section-relative, 2 undefined.
struct ElfSymbolSpec {
    uint8_t attribute = 0;
    std::string name;
    uint8_t binding = 0;
    uint8_t type = 0;
    uint32_t section = 0;
    uint32_t value = 0;
    uint32_t size = 0;
    int64_t index = -1;
};

struct ElfRelocationSpec {
    uint32_t offset = 0;
    uint8_t type = 0;
    ElfSymbolSpec* symbol = nullptr;
};

class ElfSection {
public:
    ElfSection(const std::string& name, uint32_t type, uint32_t index, bool littleEndian)
        : name(name), type(type), contents(littleEndian), index(index) {}

    std::string name;
    uint32_t shName = 0;
    uint32_t type = 0;
    uint32_t flags = 0;
    uint32_t address = 0;
    uint32_t offset = 0;
    // The size of a section without bytes; the ELF output keeps its running
    // size here.
    uint32_t size = 0;
    uint32_t link = 0;
    uint32_t info = 0;
    uint32_t addressAlign = 0;
    uint32_t entrySize = 0;
    ElfByteStream contents;
    uint32_t index;
    ElfSection* relocations = nullptr;
    ElfSymbolSpec* sectionSymbol = nullptr;
    ElfSection* group = nullptr;
    std::string lastMapping;
    std::vector<ElfRelocationSpec> pending;
    ElfSymbolSpec* signature = nullptr;
};

class ElfObjectFile {
public:
    ElfObjectFile(const std::string& sourceName, const std::string& comment,
                  const std::string& commandLine, bool littleEndian, uint16_t alignment);
    ElfObjectFile(const ElfObjectFile&) = delete;
    ElfObjectFile& operator=(const ElfObjectFile&) = delete;

    // inGroup: the section gets a COMDAT group of its own, made just before it.
    ElfSection* AddSection(const std::string& name, uint32_t type, bool inGroup, uint32_t link,
                           uint32_t entrySize);
    // base$$$name#index, in the section's group when it has one.
    ElfSection* AddAssociatedSection(const std::string& baseName, ElfSection* section);

    ElfSymbolSpec* AddSymbol(const std::string& name, uint32_t value, uint32_t size,
                             uint8_t binding, uint8_t type, uint8_t attribute, uint32_t section);
    ElfSymbolSpec* AddUndefinedGlobal(const std::string& name, uint8_t type);
    ElfSymbolSpec* AddSectionRelative(const std::string& name, ElfSection* section, uint32_t value,
                                      uint32_t size, uint8_t binding, uint8_t type);
    ElfSymbolSpec* AddAbsolute(const std::string& name, uint32_t value, uint32_t size,
                               uint8_t binding, uint8_t type);
    ElfSymbolSpec* AddExternalReference(const std::string& name);
    ElfSymbolSpec* SectionSymbol(ElfSection* section);
    // A mapping symbol at the section's current size; none when the name is
    // the section's last one.
    void AddMappingSymbol(ElfSection* section, const std::string& name, uint8_t type);

    void SetGroupSignature(ElfSection* section, ElfSymbolSpec* symbol);
    ElfSection* RelocationSection(ElfSection* section);
    void AddRelocation(ElfSection* section, uint32_t offset, uint8_t type, ElfSymbolSpec* symbol);
    uint32_t AddString(ElfSection* table, const std::string& name);

    void Write(std::ostream& stream);

    bool LittleEndian() const { return littleEndian_; }
    uint16_t Alignment() const { return alignment_; }
    size_t SectionCount() const { return sections_.size(); }
    ElfSection* Section(size_t index) const { return sections_[index].get(); }
    ElfSection* SymbolTable() const { return symtab_; }

private:
    void WriteSymbol(ElfSymbolSpec& symbol);
    std::map<std::string, uint32_t>& StringMap(ElfSection* table);

    std::string comment_;
    bool littleEndian_;
    uint16_t alignment_;
    ElfSection* shstrtab_ = nullptr;
    ElfSection* strtab_ = nullptr;
    ElfSection* symtab_ = nullptr;
    ElfSection* symtabShndx_ = nullptr;
    std::map<std::string, uint32_t> strtabNames_;
    std::map<std::string, uint32_t> shstrtabNames_;
    std::deque<std::unique_ptr<ElfSection>> sections_;
    std::deque<std::unique_ptr<ElfSymbolSpec>> symbols_;
};
