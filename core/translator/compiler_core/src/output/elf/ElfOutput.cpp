// The ELF output mapping: placement of segment parts in sections, labels as
// symbols, data and mapping symbols, and relocations resolved at the end.
#include "output/elf/ElfOutput.h"

#include "console/MsConsole.h"
#include "output/elf/ElfOutputImpl.h"
#include "util/GeCheck.h"

namespace {

uint8_t SymbolType(int kind) { return kind == 1 ? 2 : kind == 2 ? 1 : 0; }

} // namespace

ElfOutput::ElfOutput(const std::string& sourceName, const std::string& producer,
                     const std::string& commandLine, bool littleEndian, uint16_t alignment,
                     uint8_t relocationType, const DiSourceLineSequence* lines,
                     DiDebugStuff* debug)
    : file_(sourceName, producer, commandLine, littleEndian, alignment),
      relocationType_(relocationType), impl_(std::make_unique<Impl>(*this, lines, debug)) {}

ElfOutput::~ElfOutput() = default;

void ElfOutput::PlaceSegmentPart(uint32_t number, const std::string& segmentName, uint32_t size,
                                 uint32_t alignment, bool root, bool weak, bool appendable,
                                 bool writable, bool code) {
    std::string name = segmentName == "CODE" ? ".text" : segmentName;
    SectionUse& use = sectionMap_[name];
    ElfPlacement placement;
    if (!use.section || weak) {
        ElfSection* section = file_.AddSection(name, 1, weak, 0, 0);
        placement = ElfPlacement{section, 0};
        use.section = appendable && !weak ? section : nullptr;
        use.used = 0;
    } else {
        uint32_t align = alignment ? alignment : 1;
        uint32_t at = (use.used + align - 1) / align * align;
        placement = ElfPlacement{use.section, at};
        use.used = at;
    }
    if (placements_.size() <= number)
        placements_.resize(number + 1);
    placements_[number] = placement;
    use.used += size;
    ElfSection* section = placement.section;
    if (alignment > section->addressAlign)
        section->addressAlign = alignment;
    section->flags |= code ? 0x6 : 0x2;
    if (writable)
        section->flags |= 0x1;
    if (root)
        section->flags |= 0x10000000;
}

ElfPlacement ElfOutput::Placement(uint32_t number) {
    if (placements_.size() <= number)
        placements_.resize(number + 1);
    return placements_[number];
}

bool ElfOutput::IsValidPlacement(uint32_t number) const {
    return number < placements_.size() && placements_[number].offset != 0;
}

void ElfOutput::BeginSegmentPart(uint32_t number) {
    ElfPlacement placement = Placement(number);
    currentSection_ = placement.section;
    ElfSection* section = placement.section;
    if (!section)
        return;
    if (!section->contents.Empty())
        while (section->contents.Size() < placement.offset)
            section->contents.Byte(0);
    section->size = placement.offset;
    if (labels_.count(ElfValuePair{number * 16 + 1, 0}))
        return;
    if (placement.offset == 0) {
        file_.SectionSymbol(section);
    } else {
        std::string name = section->name + "_" + std::to_string(number);
        DefineLabel(name, ElfValuePair{number * 16 + 1, 0}, 0, 3, false, false);
    }
}

void ElfOutput::DefineLabel(const std::string& name, ElfValuePair pair, uint32_t size, int kind,
                            bool isPublic, bool groupSignature) {
    uint8_t type = kind == 3 ? 3 : SymbolType(kind);
    uint8_t binding = isPublic ? 1 : 0;
    LabelEntry entry;
    entry.pair = pair;
    if (pair.Kind() == 1) {
        entry.placement = Placement(pair.Index());
        if (!entry.placement.section)
            return;
        entry.symbol = file_.AddSectionRelative(name, entry.placement.section,
                                                entry.placement.offset + pair.value, size, binding,
                                                type);
        if (isPublic && groupSignature)
            file_.SetGroupSignature(entry.placement.section, entry.symbol);
    } else if (pair.Kind() == 3) {
        entry.symbol = file_.AddAbsolute(name, pair.value, size, binding, type);
    } else {
        MsInternalError("ElfOutput: Illegal label kind");
        return;
    }
    labels_[pair] = entry;
}

void ElfOutput::AddExternal(const std::string& name, uint32_t index, int kind) {
    if (externals_.size() <= index)
        externals_.resize(index + 1, nullptr);
    externals_[index] = file_.AddUndefinedGlobal(name, SymbolType(kind));
}

void ElfOutput::DoModeSymbol(const std::string& name, int kind) {
    GeCheck(currentSection_ != nullptr, "ElfOutput::DoModeSymbol - No segment part active");
    pendingMapping_ = name;
    pendingMappingType_ = SymbolType(kind);
}

void ElfOutput::DoData(const ElfInstrData& data) {
    GeCheck(currentSection_ != nullptr, "ElfOutput::DoData - No segment part active");
    ElfSection* section = currentSection_;
    if (!section)
        return;
    uint32_t size = data.byteSize ? data.byteSize : data.reservedSize;
    if (size == 0)
        return;
    if (!pendingMapping_.empty())
        file_.AddMappingSymbol(section, pendingMapping_, pendingMappingType_);
    uint32_t before = section->size;
    if (data.byteSize) {
        // Space reserved earlier in the section is zero bytes before these.
        while (section->contents.Size() < before)
            section->contents.Byte(0);
        data.ForEachValue([&](unsigned bytes, uint64_t value) {
            for (unsigned i = 0; i < bytes; ++i) {
                unsigned shift = file_.LittleEndian() ? 8 * i : 8 * (bytes - 1 - i);
                section->contents.Byte(static_cast<uint8_t>(value >> shift));
            }
        });
    }
    section->size += size;
    for (const ElfInstrRelocation& r : data.relocations)
        pending_.push_back(Pending{section, before + r.offset, r.type, r.value});
}

ElfSymbolSpec* ElfOutput::PartSymbol(uint32_t number, uint32_t value) {
    auto found = labels_.find(ElfValuePair{number * 16 + 1, value});
    if (found != labels_.end())
        return found->second.symbol;
    ElfPlacement placement = Placement(number);
    if (placement.section && placement.offset == 0 && placement.section->sectionSymbol)
        return placement.section->sectionSymbol;
    MsInternalError("ElfOutput - missing symbol for relocatable value");
    return nullptr;
}

ElfSymbolSpec* ElfOutput::ResolveValue(ElfValuePair pair) {
    switch (pair.Kind()) {
    case 1: return PartSymbol(pair.Index(), pair.value);
    case 2: return pair.Index() < externals_.size() ? externals_[pair.Index()] : nullptr;
    case 4:
    case 5: {
        ElfPlacement placement = Placement(pair.Index());
        if (!placement.section)
            return nullptr;
        std::string name = placement.section->name + (pair.Kind() == 4 ? "$$Base" : "$$Limit");
        ElfSymbolSpec*& symbol = boundaries_[name];
        if (!symbol)
            symbol = file_.AddExternalReference(name);
        return symbol;
    }
    default: return nullptr;
    }
}

void ElfOutput::Finish(std::ostream& stream) {
    impl_->FinishLineTables();
    for (const Pending& p : pending_)
        file_.AddRelocation(p.section, p.offset, p.type, ResolveValue(p.value));
    file_.Write(stream);
}
