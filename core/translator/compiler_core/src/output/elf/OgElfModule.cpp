// The ELF object module writer: turns the module's events into sections,
// symbols and relocations, and with debug information into DWARF entries,
// line tables and frame tables.
#include "output/elf/OgElfModule.h"

#include "cfi/OgCallFrameInfo.h"
#include "console/MsConsole.h"
#include "output/OgAsmSource.h"
#include "output/OgModuleLabels.h"
#include "output/OgSegmentPart.h"
#include "output/OgSettings.h"
#include "output/elf/ElfOutput.h"
#include "parser/DiBlock.h"
#include "parser/qor_specific/PaSymbolQor.h"
#include "parser/qor_specific/PaTypeQor.h"
#include "util/GeCheck.h"

#include <algorithm>

namespace {

// Where the parts of one segment lie in it, to find the part of a place.
struct PartSpan {
    uint32_t start;
    uint32_t size;
    uint32_t number;
};

std::string CommandLineOf(const OgSettingsConcrete& settings) {
    for (size_t i = 0; i < settings.optionNames.size() && i < settings.optionValues.size(); ++i)
        if (settings.optionNames[i] == "Command line")
            return settings.optionValues[i];
    return std::string();
}

std::string PrimarySourceName(const DiSourceLineSequence* lines) {
    if (lines)
        if (DiFile* file = lines->File(1))
            return file->Name();
    return std::string();
}

} // namespace

class OgElfModule::Impl {
public:
    Impl(const OgSettingsConcrete& settings, OgModuleLabels& labels,
         const OgVariableLocationTable& labelUses, DiDebugStuff* debug,
         const DiSourceLineSequence* lines, std::ostream& stream)
        : settings_(settings), labels_(labels), labelUses_(labelUses), debug_(debug),
          lines_(lines), stream_(stream), language_(LanguageCode(debug)),
          sourceName_(PrimarySourceName(lines)),
          output_(sourceName_, settings.titleLines.empty() ? std::string() : settings.titleLines[0],
                  CommandLineOf(settings), settings.littleEndian != 0, 4, 2,
                  Debug() ? lines : nullptr, Debug() ? debug : nullptr),
          builder_(settings.pelixLevel3 != 0, settings.littleEndian != 0,
                   [this](uint32_t segment, uint32_t offset, uint32_t& part, uint32_t& inPart) {
                       return FindPart(segment, offset, part, inPart);
                   }) {}

    bool Debug() const { return settings_.debugInfo != 0; }

    static uint8_t LanguageCode(DiDebugStuff* debug) {
        if (!debug)
            return 0;
        switch (debug->LanguageKind()) {
        case 0: return 1;
        case 1:
        case 2:
        case 3: return 4;
        default: return 0;
        }
    }

    // The symbol kind of a label's name key: 1 function, 2 data object.
    int SymbolKind(const OgSymbolKey& key) const {
        if (!key.symbol || !key.text.empty())
            return 0;
        if (key.symbol->AsFunctionSymbol())
            return 1;
        if (key.symbol->AsDataSymbol())
            return 2;
        return 0;
    }

    bool FindPart(uint32_t segment, uint32_t offset, uint32_t& part, uint32_t& inPart) const {
        auto found = spans_.find(segment);
        if (found == spans_.end() || found->second.empty())
            return false;
        const std::vector<PartSpan>& spans = found->second;
        if (offset == 0xFFFFFFFFu) {
            part = spans.front().number;
            inPart = 0;
            return true;
        }
        const PartSpan* best = nullptr;
        for (const PartSpan& span : spans) {
            if (span.start > offset)
                continue;
            if (!best || span.start > best->start ||
                (span.start == best->start && best->size == 0 && span.size != 0))
                best = &span;
            if (offset < span.start + span.size)
                break;
        }
        if (!best)
            best = &spans.front();
        part = best->number;
        inPart = offset - std::min(offset, best->start);
        return true;
    }

    ElfValuePair LabelPair(OgSegmentPart* part, uint32_t value) const {
        if (!part)
            return ElfValuePair{1 * 16 + 3, value};
        const auto* concrete = dynamic_cast<const OgSegmentPartConcrete*>(part);
        if (concrete && concrete->IsAbsolute())
            return ElfValuePair{static_cast<uint32_t>(part->SegmentType()) * 16 + 3,
                                concrete->Address() + value};
        return ElfValuePair{static_cast<uint32_t>(part->Number()) * 16 + 1, value};
    }

    const OgSettingsConcrete& settings_;
    OgModuleLabels& labels_;
    const OgVariableLocationTable& labelUses_;
    DiDebugStuff* debug_;
    const DiSourceLineSequence* lines_;
    std::ostream& stream_;
    uint8_t language_;
    std::string sourceName_;
    ElfOutput output_;
    ElfInstrDataBuilder builder_;
    std::map<uint32_t, std::vector<PartSpan>> spans_;
    std::map<const OgAsmLabelConcrete*, ElfValuePair> labelLocations_;

    // The current segment part.
    OgSegmentPartConcrete* currentPart_ = nullptr;
    uint32_t currentOffset_ = 0;
    bool hasCallFrameInfo_ = false;
};

OgElfModule::OgElfModule(const OgSettingsConcrete& settings, OgModuleLabels& labels,
                         const OgVariableLocationTable& labelUses, DiDebugStuff* debug,
                         const DiSourceLineSequence* lines, std::ostream& stream)
    : impl_(std::make_unique<Impl>(settings, labels, labelUses, debug, lines, stream)) {}

OgElfModule::~OgElfModule() = default;

void OgElfModule::PlaceSegmentPart(OgSegmentPart* part) {
    Impl& m = *impl_;
    auto* concrete = dynamic_cast<OgSegmentPartConcrete*>(part);
    if (!concrete || concrete->IsMultipleWeak())
        return;
    m.output_.PlaceSegmentPart(static_cast<uint32_t>(part->Number()), part->Name(), part->Size(),
                               concrete->Alignment(), concrete->RootFlag() == 1,
                               concrete->IsWeak(), !concrete->ReorderFlag(),
                               part->SegmentType() == 3, part->SegmentType() == 1);
    m.spans_[static_cast<uint32_t>(concrete->SegmentIndex())].push_back(
        PartSpan{concrete->SegmentStart(), part->Size(), static_cast<uint32_t>(part->Number())});
}

void OgElfModule::ExternalLabel(OgAsmLabelConcrete* label, int32_t number, const std::string&) {
    Impl& m = *impl_;
    OgSymbolKey key = m.labels_.LabelKey(label);
    m.output_.AddExternal(label->Name(), static_cast<uint32_t>(std::max(number, 0)),
                          m.SymbolKind(key));
    m.labelLocations_[label] = ElfValuePair{static_cast<uint32_t>(std::max(number, 0)) * 16 + 2, 0};
}

void OgElfModule::LabelDeclaration(OgAsmLabelConcrete* label, OgSegmentPart* part, uint32_t value,
                                   const std::string&, bool isPublic) {
    Impl& m = *impl_;
    auto* concrete = dynamic_cast<OgSegmentPartConcrete*>(part);
    if (concrete && concrete->IsMultipleWeak())
        return;
    ElfValuePair pair = m.LabelPair(part, value);
    m.labelLocations_[label] = pair;
    OgSymbolKey key = m.labels_.LabelKey(label);
    int kind = m.SymbolKind(key);
    uint32_t size = 0;
    if (kind != 0) {
        PaType* type = key.symbol->Type();
        size = type ? static_cast<uint32_t>(type->Size()) : (part ? part->Size() : 0);
    }
    m.output_.DefineLabel(label->Name(), pair, size, kind, isPublic,
                          concrete && concrete->IsWeak());
}

bool OgElfModule::RelocatableSegmentBegin(OgSegmentPart* part, uint32_t, int origin, int, int,
                                          uint8_t) {
    Impl& m = *impl_;
    m.hasCallFrameInfo_ = false;
    auto* concrete = dynamic_cast<OgSegmentPartConcrete*>(part);
    if (!concrete || concrete->IsMultipleWeak())
        return false;
    m.currentPart_ = concrete;
    m.currentOffset_ = static_cast<uint32_t>(origin);
    m.output_.BeginSegmentPart(static_cast<uint32_t>(part->Number()));
    return true;
}

bool OgElfModule::CommonSegmentBegin(OgSegmentPart*, uint32_t, uint32_t, int, uint8_t) {
    MsInternalError("OgElfModule: Common segments not supported.");
    return false;
}

void OgElfModule::ScopeBegin(const void*, intptr_t, uint32_t) {}

void OgElfModule::ScopeEnd(const void*, intptr_t, uint32_t) {}

void OgElfModule::StatementInfo(const OgSourceRangeMap&) {}

void OgElfModule::ModeDirective(int mode) {
    Impl& m = *impl_;
    if (mode == 1)
        m.output_.DoModeSymbol("$a", 1);
    else if (mode == 2)
        m.output_.DoModeSymbol("$t", 1);
    else if (mode == 9)
        m.output_.DoModeSymbol("$d", 2);
}

void OgElfModule::InstructionLine(const OgAsmSource& item, uint32_t size) {
    Impl& m = *impl_;
    std::vector<uint8_t> code = item.Bytes();
    for (const std::vector<uint8_t>& later : item.LaterBytes())
        code.insert(code.end(), later.begin(), later.end());
    if (code.empty() || !m.currentPart_) {
        m.output_.DoData(ElfInstrData::Empty());
    } else {
        ElfInstrData data =
            m.builder_.Build(code, size, static_cast<uint32_t>(m.currentPart_->SegmentIndex()),
                             m.currentPart_->SegmentStart() + m.currentOffset_);
        m.output_.DoData(data);
    }
    m.currentOffset_ += size;
}

void OgElfModule::DoCallFrameInfo(const OgCallFrameInfo&,
                                  const std::vector<OgLabelSource>& labelSources) {
    GeCheck(labelSources.empty(),
            "OgElfModule::DoCallFrameInfo: Cannot handle cross-call routines when doing ELF output.");
    impl_->hasCallFrameInfo_ = true;
}

void OgElfModule::ModuleEnd(bool, uint8_t, OgAsmLabel*, uint32_t) {
    Impl& m = *impl_;
    m.output_.Finish(m.stream_);
}
