// The ELF32 relocatable file: sections, symbols (locals first), relocations,
// groups and string tables, and the layout of the whole file.
#include "output/elf/ElfObjectFile.h"

#include "console/MsConsole.h"
#include "output/pelix/OgPelixFields.h"

namespace {

enum : uint32_t {
    kShtProgbits = 1,
    kShtSymtab = 2,
    kShtStrtab = 3,
    kShtNobits = 8,
    kShtRel = 9,
    kShtGroup = 17,
    kShtSymtabShndx = 18,
    kShfGroup = 0x200,
    kShnAbs = 0xFFF1,
    kShnXindex = 0xFFFF,
    kShnLoreserve = 0xFF00,
};

constexpr uint32_t kHeaderSize = 52;

} // namespace

// --- Byte stream ----------------------------------------------------------------

void ElfByteStream::Word16(uint32_t value) {
    uint8_t low = static_cast<uint8_t>(value), high = static_cast<uint8_t>(value >> 8);
    Byte(littleEndian_ ? low : high);
    Byte(littleEndian_ ? high : low);
}

void ElfByteStream::Word32(uint32_t value) {
    Word16(littleEndian_ ? (value & 0xFFFF) : (value >> 16));
    Word16(littleEndian_ ? (value >> 16) : (value & 0xFFFF));
}

void ElfByteStream::Uleb(uint64_t value) { PelixPutLeb(value, bytes_); }

void ElfByteStream::Sleb(int64_t value) { PelixPutSignedLeb(value, bytes_); }

void ElfByteStream::String(const std::string& text, bool terminate) {
    bytes_.insert(bytes_.end(), text.begin(), text.end());
    if (terminate)
        Byte(0);
}

void ElfByteStream::Put32At(size_t position, uint32_t value) {
    ElfByteStream word(littleEndian_);
    word.Word32(value);
    for (size_t i = 0; i < 4 && position + i < bytes_.size(); ++i)
        bytes_[position + i] = word.bytes_[i];
}

void ElfByteStream::PadTo(size_t alignment, uint8_t byte) {
    if (alignment == 0)
        return;
    while (bytes_.size() % alignment != 0)
        Byte(byte);
}

// --- The file -------------------------------------------------------------------

ElfObjectFile::ElfObjectFile(const std::string& sourceName, const std::string& comment,
                             const std::string& commandLine, bool littleEndian,
                             uint16_t alignment)
    : comment_(comment), littleEndian_(littleEndian), alignment_(alignment) {
    AddSection("", 0, false, 0, 0);
    shstrtab_ = AddSection(".shstrtab", kShtStrtab, false, 0, 0);
    shstrtab_->contents.Byte(0);
    symtab_ = AddSection(".symtab", kShtSymtab, false, shstrtab_->index + 2, 16);
    strtab_ = AddSection(".strtab", kShtStrtab, false, 0, 0);
    strtab_->contents.Byte(0);
    ElfSymbolSpec* null = AddSymbol("", 0, 0, 0, 0, 2, 0);
    WriteSymbol(*null);
    ElfSection* commentSection = AddSection(".comment", kShtProgbits, false, 0, 0);
    commentSection->contents.String(comment);
    commentSection->contents.String(commandLine);
    AddSymbol(sourceName, 0, 0, 0, 4, 0, 0);
}

ElfSection* ElfObjectFile::AddSection(const std::string& name, uint32_t type, bool inGroup,
                                      uint32_t link, uint32_t entrySize) {
    ElfSection* group = nullptr;
    if (inGroup) {
        group = AddSection(".group", kShtGroup, false, 0, 0);
        group->contents.Word32(1);
    }
    sections_.push_back(std::make_unique<ElfSection>(
        name, type, static_cast<uint32_t>(sections_.size()), littleEndian_));
    ElfSection* section = sections_.back().get();
    section->link = link;
    section->entrySize = entrySize;
    if (group) {
        section->flags |= kShfGroup;
        section->group = group;
        group->contents.Word32(section->index);
    }
    return section;
}

ElfSection* ElfObjectFile::AddAssociatedSection(const std::string& baseName, ElfSection* section) {
    ElfSection* associated = AddSection(baseName + "$$$" + section->name + "#" +
                                            std::to_string(section->index),
                                        kShtProgbits, false, 0, 0);
    if (ElfSection* group = section->group) {
        associated->flags |= kShfGroup;
        associated->group = group;
        group->contents.Word32(associated->index);
    }
    return associated;
}

ElfSymbolSpec* ElfObjectFile::AddSymbol(const std::string& name, uint32_t value, uint32_t size,
                                        uint8_t binding, uint8_t type, uint8_t attribute,
                                        uint32_t section) {
    auto symbol = std::make_unique<ElfSymbolSpec>();
    symbol->attribute = attribute;
    symbol->name = name;
    symbol->binding = binding;
    symbol->type = type;
    symbol->section = section;
    symbol->value = value;
    symbol->size = size;
    symbols_.push_back(std::move(symbol));
    return symbols_.back().get();
}

ElfSymbolSpec* ElfObjectFile::AddUndefinedGlobal(const std::string& name, uint8_t type) {
    return AddSymbol(name, 0, 0, 1, type, 1, 0);
}

ElfSymbolSpec* ElfObjectFile::AddSectionRelative(const std::string& name, ElfSection* section,
                                                 uint32_t value, uint32_t size, uint8_t binding,
                                                 uint8_t type) {
    return AddSymbol(name, value, size, binding, type, 1, section->index);
}

ElfSymbolSpec* ElfObjectFile::AddAbsolute(const std::string& name, uint32_t value, uint32_t size,
                                          uint8_t binding, uint8_t type) {
    return AddSymbol(name, value, size, binding, type, 0, 0);
}

ElfSymbolSpec* ElfObjectFile::AddExternalReference(const std::string& name) {
    return AddSymbol(name, 0, 0, 1, 0, 2, 0);
}

ElfSymbolSpec* ElfObjectFile::SectionSymbol(ElfSection* section) {
    if (!section->sectionSymbol)
        section->sectionSymbol = AddSymbol(section->name, 0, 0, 0, 3, 1, section->index);
    return section->sectionSymbol;
}

void ElfObjectFile::AddMappingSymbol(ElfSection* section, const std::string& name, uint8_t type) {
    if (name == section->lastMapping)
        return;
    section->lastMapping = name;
    AddSymbol(name, section->size, 0, 0, type, 1, section->index);
}

void ElfObjectFile::SetGroupSignature(ElfSection* section, ElfSymbolSpec* symbol) {
    if (section->group)
        section->group->signature = symbol;
}

ElfSection* ElfObjectFile::RelocationSection(ElfSection* section) {
    if (!section->relocations) {
        ElfSection* rel = AddSection(".rel" + section->name, kShtRel, false, symtab_->index, 8);
        rel->info = section->index;
        section->relocations = rel;
    }
    return section->relocations;
}

void ElfObjectFile::AddRelocation(ElfSection* section, uint32_t offset, uint8_t type,
                                  ElfSymbolSpec* symbol) {
    section->pending.push_back(ElfRelocationSpec{offset, type, symbol});
    RelocationSection(section);
}

std::map<std::string, uint32_t>& ElfObjectFile::StringMap(ElfSection* table) {
    return table == shstrtab_ ? shstrtabNames_ : strtabNames_;
}

uint32_t ElfObjectFile::AddString(ElfSection* table, const std::string& name) {
    if (name.empty())
        return 0;
    auto [at, added] = StringMap(table).try_emplace(name, 0);
    if (added) {
        at->second = static_cast<uint32_t>(table->contents.Size());
        table->contents.String(name);
    }
    return at->second;
}

void ElfObjectFile::WriteSymbol(ElfSymbolSpec& symbol) {
    uint32_t index = static_cast<uint32_t>(symtab_->contents.Size() / 16);
    uint32_t shndx = 0, extended = 0;
    switch (symbol.attribute) {
    case 0: shndx = kShnAbs; break;
    case 1:
        if (symbol.section < kShnLoreserve) {
            shndx = symbol.section;
        } else {
            shndx = kShnXindex;
            extended = symbol.section;
        }
        break;
    case 2: shndx = 0; break;
    default:
        MsInternalError("ElfOutput::Impl::MkSymbol: Unknown symbol relocation attribute");
        break;
    }
    if (shndx == kShnXindex && !symtabShndx_) {
        symtabShndx_ = AddSection(".symtab_shndx", kShtSymtabShndx, false, symtab_->index, 4);
        for (uint32_t i = 0; i < index; ++i)
            symtabShndx_->contents.Word32(0);
    }
    if (symtabShndx_)
        symtabShndx_->contents.Word32(extended);
    ElfByteStream& out = symtab_->contents;
    out.Word32(AddString(strtab_, symbol.name));
    out.Word32(symbol.value);
    out.Word32(symbol.size);
    out.Byte(static_cast<uint8_t>((symbol.binding << 4) | (symbol.type & 0xF)));
    out.Byte(0);
    out.Word16(shndx);
    if (symbol.binding == 0)
        symtab_->info = index + 1;
    symbol.index = index;
}

void ElfObjectFile::Write(std::ostream& stream) {
    // Symbol 0 was written when the file was made.
    for (size_t i = 1; i < symbols_.size(); ++i)
        if (symbols_[i]->binding == 0)
            WriteSymbol(*symbols_[i]);
    for (size_t i = 1; i < symbols_.size(); ++i)
        if (symbols_[i]->binding != 0)
            WriteSymbol(*symbols_[i]);

    for (const auto& section : sections_) {
        for (const ElfRelocationSpec& r : section->pending) {
            uint32_t symbol = r.symbol && r.symbol->index > 0 ? static_cast<uint32_t>(r.symbol->index) : 0;
            section->relocations->contents.Word32(r.offset);
            section->relocations->contents.Word32((symbol << 8) | r.type);
        }
    }

    for (const auto& section : sections_)
        section->shName = AddString(shstrtab_, section->name);
    shstrtab_->contents.Byte(0);
    strtab_->contents.Byte(0);

    uint32_t running = kHeaderSize;
    for (const auto& section : sections_) {
        section->offset = running;
        size_t size = section->contents.Size();
        if (alignment_ > 1 && size % alignment_)
            size += alignment_ - size % alignment_;
        running += static_cast<uint32_t>(size);
        if (section->type == kShtProgbits && section->contents.Empty() && section->size != 0)
            section->type = kShtNobits;
    }
    uint32_t sectionHeaders = running;
    uint32_t count = static_cast<uint32_t>(sections_.size());
    uint32_t headerCount = count;
    if (count >= kShnLoreserve) {
        sections_[0]->size = count;
        headerCount = 0;
    }

    ElfByteStream file(littleEndian_);
    const uint8_t ident[16] = {0x7F, 'E', 'L', 'F', 1, static_cast<uint8_t>(littleEndian_ ? 1 : 2), 1};
    file.Bytes(ident, sizeof ident);
    file.Word16(1);
    file.Word16(40);
    file.Word32(1);
    file.Word32(0);
    file.Word32(0);
    file.Word32(sectionHeaders);
    file.Word32(0x04000000);
    file.Word16(kHeaderSize);
    file.Word16(32);
    file.Word16(0);
    file.Word16(40);
    file.Word16(headerCount);
    file.Word16(1);
    for (const auto& section : sections_) {
        file.Bytes(section->contents.Data());
        file.PadTo(alignment_);
    }
    for (const auto& section : sections_) {
        uint32_t link = section->link, info = section->info;
        if (section->type == kShtGroup) {
            if (section->signature) {
                link = symtab_->index;
                info = static_cast<uint32_t>(section->signature->index);
            } else {
                MsInternalError("ElfOutput::Write: No group signature symbol set.");
            }
        }
        file.Word32(section->shName);
        file.Word32(section->type);
        file.Word32(section->flags);
        file.Word32(section->address);
        file.Word32(section->offset);
        file.Word32(section->contents.Empty() ? section->size
                                              : static_cast<uint32_t>(section->contents.Size()));
        file.Word32(link);
        file.Word32(info);
        file.Word32(section->addressAlign);
        file.Word32(section->entrySize);
    }
    stream.write(reinterpret_cast<const char*>(file.Data().data()),
                 static_cast<std::streamsize>(file.Size()));
}
