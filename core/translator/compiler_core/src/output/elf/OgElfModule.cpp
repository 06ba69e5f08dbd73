// The ELF object module writer: turns the module's events into sections,
// symbols and relocations, and with debug information into DWARF entries,
// line tables and frame tables.
#include "output/elf/OgElfModule.h"

#include "backend/BeStackObject.h"
#include "cfi/OgCallFrameInfo.h"
#include "console/MsConsole.h"
#include "output/OgAsmSource.h"
#include "output/OgModuleLabels.h"
#include "output/OgSegmentPart.h"
#include "output/OgSettings.h"
#include "output/OgModuleFunctions.h"
#include "output/OgSourceRangeMap.h"
#include "output/OgVariableLocation.h"
#include "output/elf/ElfDebugInfo.h"
#include "output/elf/ElfOutput.h"
#include "output/elf/ElfOutputImpl.h"
#include "output/pelix/OgPelixFields.h"
#include "parser/DiBlock.h"
#include "parser/qor_specific/PaSymbolQor.h"
#include "parser/qor_specific/PaTypeQor.h"
#include "util/GeCheck.h"

#include <algorithm>
#include <set>
#include <unordered_map>

namespace {

// Where the parts of one segment lie in it, to find the part of a place.
struct PartSpan {
    // This start is an offset in the whole segment, so FindPart subtracts it to turn a segment
    // offset into an offset in the part that number names.
    uint32_t start;
    uint32_t size;
    uint32_t number;
};

// The two lists run in parallel and the loop stops at the shorter one, so a name without a value
// is never read past its end. The first match wins, and a module without the option gets an empty
// string.
std::string CommandLineOf(const OgSettingsConcrete& settings) {
    for (size_t i = 0; i < settings.optionNames.size() && i < settings.optionValues.size(); ++i)
        if (settings.optionNames[i] == "Command line")
            return settings.optionValues[i];
    return std::string();
}

// File number 1 of the line sequence gives its name to the units and to the output. With no
// sequence or no such file the name is empty.
std::string PrimarySourceName(const DiSourceLineSequence* lines) {
    if (lines)
        if (DiFile* file = lines->File(1))
            return file->Name();
    return std::string();
}

} // namespace

class OgElfModule::Impl {
public:
    // Member order matters here. Debug() reads settings_ while output_ is being built, and output_
    // also takes sourceName_ and producer_, so these must be declared before it. The builder's
    // callback reads spans_, which is constructed after builder_, so it may run only once
    // construction is over.
    Impl(const OgSettingsConcrete& settings, OgModuleLabels& labels,
         const OgModuleFunctionsQuery* functions, const OgVariableLocationTable& labelUses,
         DiDebugStuff* debug, const DiSourceLineSequence* lines, std::ostream& stream)
        : settings_(settings), labels_(labels), functions_(functions), labelUses_(labelUses),
          debug_(debug),
          stream_(stream), language_(LanguageCode(debug)), sourceName_(PrimarySourceName(lines)),
          producer_(settings.titleLines.empty() ? std::string() : settings.titleLines[0]),
          output_(sourceName_, producer_, CommandLineOf(settings), settings.littleEndian != 0, 4, 2,
                  Debug() ? lines : nullptr, Debug() ? debug : nullptr),
          builder_(settings.pelixLevel3 != 0, settings.littleEndian != 0,
                   [this](uint32_t segment, uint32_t offset, uint32_t& part, uint32_t& inPart) {
                       return FindPart(segment, offset, part, inPart);
                   }) {}

    bool Debug() const { return settings_.debugInfo != 0; }

    // The result is the DWARF language code passed to the units. Several front-end kinds share one
    // code: 1, 2 and 3 all give 4. Missing debug information and an unlisted kind both give 0.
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
        // A key with text names something derived from the symbol rather than the symbol's own
        // label, so it gets no kind. LabelDeclaration then also leaves its size at 0.
        if (!key.symbol || !key.text.empty())
            return 0;
        if (key.symbol->AsFunctionSymbol())
            return 1;
        if (key.symbol->AsDataSymbol())
            return 2;
        return 0;
    }

    // Turns a segment offset into a part number and an offset in that part. It fails only for a
    // segment with no placed part. An offset before the first start gives the first part at 0, and
    // one past the last end stays with the part that starts last before it.
    bool FindPart(uint32_t segment, uint32_t offset, uint32_t& part, uint32_t& inPart) const {
        auto found = spans_.find(segment);
        if (found == spans_.end() || found->second.empty())
            return false;
        const std::vector<PartSpan>& spans = found->second;
        // This value is no real offset: it asks for the start of the segment's first placed part.
        if (offset == 0xFFFFFFFFu) {
            part = spans.front().number;
            inPart = 0;
            return true;
        }
        const PartSpan* best = nullptr;
        for (const PartSpan& span : spans) {
            if (span.start > offset)
                continue;
            // The nearest start at or below the offset wins. On equal starts a part with contents
            // replaces an empty one. With parts 0 to 8, an empty one at 8 and 8 to 24, offset 10
            // first picks the empty part, then the third, and gives offset 2 in it.
            if (!best || span.start > best->start ||
                (span.start == best->start && best->size == 0 && span.size != 0))
                best = &span;
            if (offset < span.start + span.size)
                break;
        }
        if (!best)
            best = &spans.front();
        part = best->number;
        // The subtraction is clamped because the fallback part can start after the offset. The
        // result is then 0 instead of an unsigned wrap.
        inPart = offset - std::min(offset, best->start);
        return true;
    }

    // Whether the symbol is declared in a block of a function.
    static bool InBlock(PaSymbol* symbol) {
        PaSymbolExpanded* expanded = symbol->AsExpanded();
        return expanded && expanded->BlockScope();
    }

    // Packs an index and a kind into one word, with the kind in the low four bits: 1 for a place
    // in a segment part, 3 for an absolute value, and 2 for an external in ExternalLabel. Part 5
    // gives 5 * 16 + 1 = 81. An absolute part carries its segment type as the index, and its
    // address is added to the value.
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
    const OgModuleFunctionsQuery* functions_;
    const OgVariableLocationTable& labelUses_;
    DiDebugStuff* debug_;
    std::ostream& stream_;
    uint8_t language_;
    std::string sourceName_;
    std::string producer_;
    ElfOutput output_;
    ElfInstrDataBuilder builder_;
    std::map<uint32_t, std::vector<PartSpan>> spans_;
    // The segment type of each segment a part is placed in, by name.
    std::map<std::string, int32_t> segmentTypes_;
    // Filled by ExternalLabel and LabelDeclaration as the events arrive. A label that is missing
    // here has no known place yet, which sends its function to the abstract units and leaves a
    // static variable with an empty location.
    std::map<const OgAsmLabelConcrete*, ElfValuePair> labelLocations_;

    // The current segment part.
    OgSegmentPartConcrete* currentPart_ = nullptr;
    // Counts from the start of the current part, not of its section. BlockInfo ranges and
    // frameStart_ use the same base, and the part's offset in its record is added when a section
    // offset is needed.
    uint32_t currentOffset_ = 0;

    // --- Debug information -------------------------------------------------

    using Entry = ElfDebugInfoWriter::Entry;
    using Unit = ElfDebugInfoWriter::CompilationUnit;

    // The code of one or more segment parts of a section, described by one
    // compilation unit.
    struct SectionUnit {
        std::unique_ptr<Unit> unit;
        // The first part of the record, at offset 0. Finish receives it together with the size,
        // which by then covers the later parts and the padding between them.
        ElfValuePair start;
        uint32_t size = 0;
    };
    struct PartInRecord {
        size_t record;
        uint32_t offset;
    };
    // A block of the function being written.
    struct BlockInfo {
        const DiBlock* block = nullptr;
        uint32_t start = 0;
        uint32_t end = 0;
        // Together with inlineCallSite and the symbol this forms the key for a variable's
        // locations, so two inlined copies of one function keep their variables apart.
        intptr_t blockContext = 0;
        uint32_t inlineCallSite = 0;
        std::vector<std::unique_ptr<BlockInfo>> children;
    };

    void StartDebug();
    // Files every block on the way from this one up to its function under its
    // parent, also the blocks that hold no statement of their own.
    void NoteInnerBlocks(const DiBlock* block);
    void PlaceDebug(OgSegmentPartConcrete* part);
    Unit* SectionUnitOf(uint32_t partNumber, bool codeRange);
    Unit& AbstractUnit(PaSymbol* function);
    size_t InlineRecordOf(const DiFunctionBlock* block);
    void FunctionAttributes(Unit& unit, Entry& e, PaSymbol* function);
    void WriteAbstractInstances();
    // block: the block whose context and code range the variable's
    // locations are looked up in; none for a variable of the module.
    void VariableEntry(Unit& unit, PaSymbol* symbol, const BlockInfo* block, bool isParameter,
                       const std::string& publicName);
    std::vector<uint8_t> LocationExpression(const OgVariableLocation& location) const;
    ElfValuePair StaticLocation(PaSymbol* symbol) const;
    uint32_t FrameBaseCfa(const OgCallFrameInfo& info) const;
    void WriteFunction(BlockInfo& root);
    void WriteBlocks(Unit& unit, BlockInfo& root, ElfValuePair start);
    void BlockVariables(Unit& unit, const DiBlock* block, const BlockInfo* info);
    void CloseFunction();

    std::unique_ptr<ElfDebugInfoWriter> writer_;
    std::unique_ptr<Unit> moduleUnit_;
    std::unique_ptr<OgElfTypeHandler> types_;
    std::vector<SectionUnit> records_;
    std::map<std::string, size_t> recordOfSegment_;
    std::map<uint32_t, PartInRecord> recordOfPart_;
    std::map<const PaSymbol*, const DiFunctionBlock*> functionBlocks_;
    std::map<const DiBlock*, std::vector<const DiBlock*>> innerBlocks_;
    std::map<const PaSymbol*, uint32_t> variableIdentities_;
    // What a subprogram or an inlined call names of a function: the entry's
    // identity and, while the function's last use was an inlined call, the
    // record of the function it was inlined into (an abstract instance is
    // then written at the end). An out-of-line body keeps the identity.
    struct InlineRecord {
        const DiFunctionBlock* block;
        uint32_t identity;
        Unit* unit;
        // Set while an abstract instance is still owed. It is cleared when the body is written
        // under this identity, or when WriteAbstractInstances opens the entry.
        bool marked = false;
        // Once the body has been written under this identity, later inlined copies refer to it and
        // no longer mark the record.
        bool concrete = false;
        // An index and not a pointer, because inlineRecords_ grows while functions are being
        // written.
        size_t caller = 0;
    };
    std::vector<InlineRecord> inlineRecords_;
    std::unordered_map<const DiBlock*, size_t> inlineRecordOf_;
    // The units of abstract instances, by the file that owns the function.
    std::map<std::string, std::unique_ptr<Unit>> abstractUnits_;
    // The functions already described by a subprogram entry.
    std::set<const PaSymbol*> writtenFunctions_;
    // The first function whose label a part defines.
    std::map<uint32_t, PaSymbol*> partFunctions_;
    // The function whose root block is open, its block and its frame.
    std::unique_ptr<BlockInfo> root_;
    // The blocks open by block events; the root came from them.
    std::vector<BlockInfo*> open_;
    // True when block events opened the root, so that its end comes from ScopeEnd. When false, the
    // root was opened by statement information and CloseFunction sets its end.
    bool rootScoped_ = false;
    PaSymbol* rootFunction_ = nullptr;
    const OgCallFrameInfo* frame_ = nullptr;
    uint32_t frameStart_ = 0;
};

// Without debug information the writer, the module unit and the type handler stay null, so the
// code that uses them must be reached only when Debug() holds. They are built in this order
// because each one takes a reference to the one before.
void OgElfModule::Impl::StartDebug() {
    if (!Debug())
        return;
    writer_ = std::make_unique<ElfDebugInfoWriter>(output_.File(), 2, settings_.littleEndian != 0);
    moduleUnit_ = std::make_unique<Unit>(*writer_, output_, sourceName_, producer_, language_,
                                         false, output_.ModuleLineTable());
    types_ = std::make_unique<OgElfTypeHandler>(*moduleUnit_, false);
    if (auto* stuff = debug_) {
        // Indexes the blocks before any code arrives: function blocks by their symbol, where the
        // first one found is kept, and inner blocks under their parents. StatementInfo needs the
        // first index, WriteFunction the second.
        for (const auto& [statement, block] : stuff->StatementBlockMap()) {
            if (!block)
                continue;
            if (const DiFunctionBlock* f = block->AsFunctionBlock()) {
                if (f->FunctionSymbol())
                    functionBlocks_.try_emplace(f->FunctionSymbol(), f);
            } else {
                NoteInnerBlocks(block);
            }
        }
    }
}

void OgElfModule::Impl::NoteInnerBlocks(const DiBlock* block) {
    for (const DiInnerBlock* inner = block ? block->AsInnerBlock() : nullptr;
         inner && inner->Parent(); inner = inner->Parent()->AsInnerBlock()) {
        std::vector<const DiBlock*>& list = innerBlocks_[inner->Parent()];
        // A block that is already filed had its ancestors filed by the same earlier walk, so the
        // climb can stop here. The test also keeps a block from being listed twice, which would
        // write its variables twice.
        if (std::find(list.begin(), list.end(), inner) != list.end())
            break;
        list.push_back(inner);
    }
}

// Works out where the part lies in its record. The part must already be placed in the output,
// because its placement decides whether a record starts here.
void OgElfModule::Impl::PlaceDebug(OgSegmentPartConcrete* part) {
    uint32_t number = static_cast<uint32_t>(part->Number());
    ElfPlacement placement = output_.Placement(number);
    auto found = recordOfSegment_.find(part->Name());
    size_t record;
    // A placement at offset 0 means that the part begins a new output section, even if the name
    // was seen before. The name then points to the new record, and later parts of that name join
    // it.
    if (found == recordOfSegment_.end() || placement.offset == 0) {
        record = records_.size();
        records_.push_back(SectionUnit{nullptr, ElfValuePair{number * 16 + 1, 0}, 0});
        recordOfSegment_[part->Name()] = record;
    } else {
        record = found->second;
    }
    SectionUnit& r = records_[record];
    uint32_t align = part->Alignment() ? part->Alignment() : 1;
    // Rounds the end of the record up to the part's alignment. With a size of 10 and an alignment
    // of 4 the part goes to 12, and a part of 6 bytes brings the record to 18.
    uint32_t offset = (r.size + align - 1) / align * align;
    r.size = offset + part->Size();
    recordOfPart_[number] = PartInRecord{record, offset};
}

// Creates the unit on first use, so a record that nobody describes gets none. The first request
// also settles whether the unit has a code range and which line table it uses; codeRange is
// ignored after that. A part that was never placed for debugging gives null.
OgElfModule::Impl::Unit* OgElfModule::Impl::SectionUnitOf(uint32_t partNumber, bool codeRange) {
    auto found = recordOfPart_.find(partNumber);
    if (found == recordOfPart_.end())
        return nullptr;
    SectionUnit& r = records_[found->second.record];
    if (!r.unit) {
        ElfSection* code = codeRange ? output_.Placement(partNumber).section : nullptr;
        r.unit = std::make_unique<Unit>(
            *writer_, output_, sourceName_, producer_, language_, codeRange,
            !codeRange ? output_.ModuleLineTable()
            : code     ? output_.SectionLineTable(code)
                       : output_.SectionLineTable());
    }
    return r.unit.get();
}

// Functions owned by the same file share one unit. It has no code range and uses the module's line
// table. The reference stays valid as the map grows.
OgElfModule::Impl::Unit& OgElfModule::Impl::AbstractUnit(PaSymbol* function) {
    std::unique_ptr<Unit>& unit = abstractUnits_[PaSymbolOwnerFileName(function)];
    if (!unit)
        unit = std::make_unique<Unit>(*writer_, output_, sourceName_, producer_, language_, false,
                                      output_.ModuleLineTable());
    return *unit;
}

// A function's record lives in the unit of the section that holds its
// label, or with the abstract instances when its label has no place.
size_t OgElfModule::Impl::InlineRecordOf(const DiFunctionBlock* block) {
    auto found = inlineRecordOf_.find(block);
    if (found != inlineRecordOf_.end())
        return found->second;
    PaSymbol* function = block->FunctionSymbol();
    OgAsmLabelConcrete* label =
        function ? labels_.LookupSymbolLabel(OgSymbolKey{std::string(), function}) : nullptr;
    auto location = label ? labelLocations_.find(label) : labelLocations_.end();
    Unit* unit = nullptr;
    // Only a label inside a segment part, kind 1, has a section to live in. An external or
    // absolute one falls through to the abstract unit.
    if (location != labelLocations_.end() && location->second.Kind() == 1)
        unit = SectionUnitOf(location->second.Index(), true);
    if (!unit)
        unit = &AbstractUnit(function);
    size_t index = inlineRecords_.size();
    inlineRecords_.push_back(InlineRecord{block, writer_->NewIdentity(*unit), unit});
    inlineRecordOf_.emplace(block, index);
    return index;
}

// The attributes every description of a function carries.
void OgElfModule::Impl::FunctionAttributes(Unit& unit, Entry& e, PaSymbol* function) {
    e.AddString(ElfDw::AtName, function->Name() ? function->Name() : "");
    writer_->AddDeclPosition(unit, e, function->Position().Start());
    e.AddByte(ElfDw::AtExternal, function->IsExternal() ? 1 : 0);
    PaType* type = function->Type();
    PaType* result = type ? type->ResultType() : nullptr;
    // A function that returns void carries no type attribute, which is how DWARF expresses it.
    if (result && !result->AsVoid())
        e.AddReference(ElfDw::AtType, types_->TypeReference(result));
}

// The functions inlined without an out-of-line body to name: one abstract
// subprogram each, holding those of the functions inlined into it, each
// written once. Walked with a stack of its own.
void OgElfModule::Impl::WriteAbstractInstances() {
    const size_t none = inlineRecords_.size();
    std::vector<std::vector<size_t>> inlinedInto(inlineRecords_.size());
    std::vector<bool> nested(inlineRecords_.size(), false);
    for (size_t i = 0; i < inlineRecords_.size(); ++i) {
        const InlineRecord& r = inlineRecords_[i];
        // Nesting is possible only when both entries belong to the same unit and the caller is
        // itself still to be written. Otherwise the function gets an entry at the top level of its
        // own unit.
        if (r.marked && r.caller < none && inlineRecords_[r.caller].marked &&
            inlineRecords_[r.caller].unit == r.unit) {
            inlinedInto[r.caller].push_back(i);
            nested[i] = true;
        }
    }
    std::vector<std::pair<size_t, size_t>> stack;
    auto open = [&](size_t i) {
        InlineRecord& r = inlineRecords_[i];
        // Clearing the mark before the children are visited lets each record be written once, and
        // it also ends cycles. If A and B are inlined into each other, opening A writes B inside
        // it, and B then finds A unmarked.
        r.marked = false;
        PaSymbol* function = r.block->FunctionSymbol();
        Entry e(r.identity, ElfDw::TagSubprogram, true);
        FunctionAttributes(*r.unit, e, function);
        // The value 3 is DWARF's code for a function that was declared inline and was inlined. The
        // entry has no addresses, since it describes no code.
        e.AddByte(ElfDw::AtInline, 3);
        r.unit->Insert(e);
        stack.emplace_back(i, 0);
    };
    // Those inlined into no other abstract instance first; then what is
    // left of functions inlined into each other.
    std::vector<size_t> order;
    for (size_t i = 0; i < inlineRecords_.size(); ++i)
        if (inlineRecords_[i].marked && !nested[i])
            order.push_back(i);
    // Records in a cycle are all nested, so none of them is reached from the first pass. This pass
    // gives them a starting point, and those already written are skipped by their cleared mark.
    for (size_t i = 0; i < inlineRecords_.size(); ++i)
        if (inlineRecords_[i].marked && nested[i])
            order.push_back(i);
    for (size_t i : order) {
        if (!inlineRecords_[i].marked)
            continue;
        open(i);
        while (!stack.empty()) {
            auto& [record, next] = stack.back();
            const std::vector<size_t>& inner = inlinedInto[record];
            if (next == inner.size()) {
                // Balances the Insert made by open, so that the next entry becomes a sibling and
                // not a child of this one.
                inlineRecords_[record].unit->EndChildren();
                stack.pop_back();
                continue;
            }
            // The position is advanced before open pushes to the stack, because the push may move
            // the pair that next refers to. Neither reference is read again in this round.
            size_t child = inner[next++];
            if (inlineRecords_[child].marked)
                open(child);
        }
    }
}

// DW_OP_fbreg offsets are those of the module's first stack (see
// LocationExpression): the frame base follows the CFA of that stack's frame,
// found by the memory its segment lives in.
uint32_t OgElfModule::Impl::FrameBaseCfa(const OgCallFrameInfo& info) const {
    const OgCallFrameInfo::CommonRef& common = info.GetCommon();
    const OgFrameKind* stack = functions_ ? functions_->GetStack(0) : nullptr;
    // The result is 0 when the frame has no common part or the first stack has no owner. A stack
    // whose segment has no placed part is passed on as type -1.
    if (!common || !stack || !stack->Owner())
        return 0;
    auto type = segmentTypes_.find(stack->Owner()->Name());
    return ElfFrameBaseCfa(common->GetNames(), type == segmentTypes_.end() ? -1 : type->second);
}

// An empty pair means that the symbol has no label or that the label has not been located yet. An
// external label is a valid result too, and gives its kind 2 pair.
ElfValuePair OgElfModule::Impl::StaticLocation(PaSymbol* symbol) const {
    OgAsmLabelConcrete* label = labels_.LookupSymbolLabel(OgSymbolKey{std::string(), symbol});
    if (!label)
        return ElfValuePair{};
    auto found = labelLocations_.find(label);
    if (found == labelLocations_.end())
        return ElfValuePair{};
    return found->second;
}

std::vector<uint8_t> OgElfModule::Impl::LocationExpression(const OgVariableLocation& location) const {
    std::vector<uint8_t> out;
    switch (location.Kind()) {
    case OgVariableLocation::kFrame: {
        const OgFrameKind* stack = location.GetFrameStack();
        // Offsets in another stack cannot be stated against this frame base, so such a variable
        // gets an empty expression rather than a wrong place. A missing stack counts as the first
        // one.
        if (stack && stack->Index() != 0)
            break;
        out.push_back(0x91);
        PelixPutSignedLeb(static_cast<int32_t>(location.GetFrameValue()), out);
        break;
    }
    case OgVariableLocation::kRegister: {
        OgRegisterRef registers = location.GetRegister();
        if (!registers)
            break;
        size_t count = registers->Count();
        for (size_t i = 0; i < count; ++i) {
            CfiNameRef part = registers->Resource(i);
            uint32_t n = ElfRegisterNumber(part);
            // DWARF has one-byte operations for registers 0 to 31 and a longer form for the rest.
            // Register 4 becomes 0x54, and register 33 becomes 0x90 followed by 33 in LEB128.
            if (n <= 31) {
                out.push_back(static_cast<uint8_t>(0x50 + n));
            } else {
                out.push_back(0x90);
                PelixPutLeb(n, out);
            }
            // A value spread over several registers needs a piece operation after each, giving the
            // bytes that register holds. Sizes are rounded up, so 12 gives (12 + 7) / 8 = 2. A
            // single register must stand without one.
            if (count > 1) {
                out.push_back(0x93);
                PelixPutLeb((part.GetSize() + 7) / 8, out);
            }
        }
        break;
    }
    default: break;
    }
    return out;
}

// Writes one variable or parameter in one of three ways: a fixed address for static storage, a
// single expression when one range is known, and a location list for several. With no range the
// entry still names the variable but has no location.
void OgElfModule::Impl::VariableEntry(Unit& unit, PaSymbol* symbol, const BlockInfo* block,
                                      bool isParameter, const std::string& publicName) {
    PaDataSymbol* data = symbol->AsDataSymbol();
    bool isStatic = data && data->IsStaticStorage();
    Entry e(writer_->NewIdentity(unit),
            isParameter ? ElfDw::TagFormalParameter : ElfDw::TagVariable, false);
    e.AddString(ElfDw::AtName, symbol->Name() ? symbol->Name() : "");
    if (PaType* type = symbol->Type())
        e.AddReference(ElfDw::AtType, types_->TypeReference(type));
    writer_->AddDeclPosition(unit, e, symbol->Position().Start());
    if (isStatic && !isParameter) {
        e.AddByte(ElfDw::AtExternal, symbol->IsExternal() ? 1 : 0);
        e.AddAddressExpression(ElfDw::AtLocation, StaticLocation(symbol));
        // The name passed to Insert is the label's own name for a public variable, as
        // LabelDeclaration supplies it. Otherwise the source name is used.
        unit.Insert(e, publicName.empty() ? std::string(symbol->Name() ? symbol->Name() : "")
                                          : publicName);
        return;
    }
    std::vector<const OgVariableLocationTable::Entry*> ranges =
        block ? labelUses_.Ranges(OgVariableLocationTable::Key{symbol, block->inlineCallSite,
                                                               block->blockContext})
              : std::vector<const OgVariableLocationTable::Entry*>();
    // A single location is written without limits, as if it held for the whole block.
    if (ranges.size() == 1) {
        std::vector<uint8_t> expression = LocationExpression(*ranges.front()->location);
        if (!expression.empty())
            e.AddExpression(ElfDw::AtLocation, expression);
    } else if (ranges.size() > 1 && currentPart_) {
        // Offsets count from the start of the section's unit.
        auto inRecord = recordOfPart_.find(static_cast<uint32_t>(currentPart_->Number()));
        uint32_t partOffset = inRecord == recordOfPart_.end() ? 0 : inRecord->second.offset;
        std::vector<const OgVariableLocationTable::Entry*> kept;
        // The key does not tie a range to this block's code, so those from other parts or outside
        // the block are dropped. The end is exclusive. If nothing is left, the list holds just its
        // terminator.
        for (const auto* r : ranges)
            if (r->part == currentPart_ && r->offset >= block->start && r->offset < block->end)
                kept.push_back(r);
        ElfByteStream list(settings_.littleEndian != 0);
        for (size_t i = 0; i < kept.size(); ++i) {
            std::vector<uint8_t> expression = LocationExpression(*kept[i]->location);
            // Each range lasts until the next kept one begins, which requires them in ascending
            // order. With the part at 32, a block from 4 to 20 and ranges at 4 and 12, the entries
            // cover 36 to 44 and 44 to 52.
            uint32_t end = i + 1 < kept.size() ? kept[i + 1]->offset : block->end;
            list.Word32(partOffset + kept[i]->offset);
            list.Word32(partOffset + end);
            list.Word16(static_cast<uint32_t>(expression.size()));
            list.Bytes(expression);
        }
        // A pair of zero words ends a DWARF 2 location list.
        list.Word32(0);
        list.Word32(0);
        e.AddLocationList(ElfDw::AtLocation, list.Data());
    }
    unit.Insert(e);
}

// Writes the subprogram entry with its parameters, variables and inner blocks. It needs root.end,
// the current part and the frame as they were for this function, so CloseFunction calls it before
// any of them is replaced.
void OgElfModule::Impl::WriteFunction(BlockInfo& root) {
    const DiFunctionBlock* block = root.block ? root.block->AsFunctionBlock() : nullptr;
    PaSymbol* function = rootFunction_;
    OgAsmLabelConcrete* label =
        function ? labels_.LookupSymbolLabel(OgSymbolKey{std::string(), function}) : nullptr;
    auto location = label ? labelLocations_.find(label) : labelLocations_.end();
    if (!function || location == labelLocations_.end() || location->second.Kind() != 1)
        return;
    ElfValuePair start = location->second;
    // Code that cross jumping shares between functions lies in a part of its
    // own and still names the function it came from: it gets no entry, and
    // no function is described twice.
    if (!currentPart_ || start.Index() != static_cast<uint32_t>(currentPart_->Number()))
        return;
    // This must follow the part check. If shared code in another part entered the function first,
    // the real body would be refused here.
    if (!writtenFunctions_.insert(function).second)
        return;
    Unit* unit = SectionUnitOf(start.Index(), true);
    if (!unit)
        return;
    uint32_t functionOffset = start.value;
    uint32_t identity = 0;
    InlineRecord* record = block && block->FunctionSymbol() == function
                               ? &inlineRecords_[InlineRecordOf(block)]
                               : nullptr;
    // The units differ when the record was made before the label had a place. The body then takes
    // a fresh identity, and the record stays as it was, so inlined copies that name it still get
    // their abstract instance.
    if (record && record->unit == unit) {
        // Inlined copies name this body; no abstract instance is needed.
        record->marked = false;
        record->concrete = true;
        identity = record->identity;
    } else {
        identity = writer_->NewIdentity(*unit);
    }
    Entry e(identity, ElfDw::TagSubprogram, true);
    e.AddSibling();
    const char* name = function->Name() ? function->Name() : "";
    FunctionAttributes(*unit, e, function);
    // The frame base list is written only if the frame description reaches the end of the
    // function. Otherwise part of the body would have no frame base.
    if (frame_ && frameStart_ + frame_->GetSize() >= root.end) {
        uint32_t partOffset = recordOfPart_[start.Index()].offset;
        e.AddLocationList(ElfDw::AtFrameBase,
                          ElfFrameBaseList(*frame_, partOffset + frameStart_, partOffset + root.end,
                                           settings_.littleEndian != 0, FrameBaseCfa(*frame_)));
    }
    e.AddAddress(ElfDw::AtLowPc, start, 0);
    // Both addresses are expressed from the function's label. With the label at 4 and the end at
    // 40 the upper one is the label plus 36, the first address after the code. The clamp prevents
    // a wrap when the end lies before the label.
    e.AddAddress(ElfDw::AtHighPc, start, root.end - std::min(root.end, functionOffset));
    unit->Insert(e, name);
    if (block)
        for (PaSymbol* parameter : block->Parameters())
            if (parameter)
                VariableEntry(*unit, parameter, &root, true, std::string());
    if (rootScoped_) {
        BlockVariables(*unit, root.block, &root);
        WriteBlocks(*unit, root, start);
    } else if (block) {
        // Without block events the blocks inside the function have no code
        // ranges: their variables are written with the function's own. The
        // blocks are found through the function's statements.
        for (DiStatement* statement : block->Statements())
            NoteInnerBlocks(statement ? statement->Block() : nullptr);
        std::vector<const DiBlock*> pending{block};
        // Indexed rather than iterated, because the vector grows inside the loop. All the blocks
        // found this way use the root's range and context for their variables.
        for (size_t i = 0; i < pending.size(); ++i) {
            BlockVariables(*unit, pending[i], &root);
            auto inner = innerBlocks_.find(pending[i]);
            if (inner != innerBlocks_.end())
                pending.insert(pending.end(), inner->second.begin(), inner->second.end());
        }
    }
    unit->EndChildren();
}

void OgElfModule::Impl::BlockVariables(Unit& unit, const DiBlock* block, const BlockInfo* info) {
    if (!block)
        return;
    const DiFunctionBlock* function = block->AsFunctionBlock();
    for (PaSymbol* symbol : block->Symbols()) {
        // An external the block declares is described where it is defined.
        if (!symbol || !symbol->AsVariableSymbol() || block->Declares(symbol))
            continue;
        if (function) {
            const auto& parameters = function->Parameters();
            // Parameters can also appear among the block's symbols. The callers write them as
            // formal parameters, so repeating them here would describe them twice.
            if (std::find(parameters.begin(), parameters.end(), symbol) != parameters.end())
                continue;
        }
        VariableEntry(unit, symbol, info, false, std::string());
    }
}

// The blocks inside the root, each with its code range relative to the
// function's label, its variables and its own blocks; walked with a stack of
// its own, as deep as the blocks nest.
void OgElfModule::Impl::WriteBlocks(Unit& unit, BlockInfo& root, ElfValuePair start) {
    uint32_t functionOffset = start.value;
    std::vector<std::pair<BlockInfo*, size_t>> stack{{&root, 0}};
    while (!stack.empty()) {
        auto& [block, next] = stack.back();
        if (next == block->children.size()) {
            // The root's children are closed by WriteFunction, which opened that entry. Only
            // entries inserted in this loop are closed here.
            if (stack.size() > 1)
                unit.EndChildren();
            stack.pop_back();
            continue;
        }
        BlockInfo* child = block->children[next++].get();
        // A function block counts as an inlined copy only with a call site and a known symbol.
        // Anything else becomes a plain lexical block.
        const DiFunctionBlock* callee =
            child->inlineCallSite != 0 && child->block ? child->block->AsFunctionBlock() : nullptr;
        if (callee && !callee->FunctionSymbol())
            callee = nullptr;
        Entry e(writer_->NewIdentity(unit),
                callee ? ElfDw::TagInlinedSubroutine : ElfDw::TagLexicalBlock, true);
        e.AddSibling();
        if (callee) {
            // The copy names the function's own description; without an
            // out-of-line body that is an abstract instance, nested in the
            // one of the function the call was inlined into.
            size_t index = InlineRecordOf(callee);
            InlineRecord& record = inlineRecords_[index];
            e.AddReference(ElfDw::AtAbstractOrigin, record.identity);
            if (!record.concrete) {
                record.marked = true;
                record.caller = inlineRecords_.size();
                // Walks outward over lexical blocks to the nearest enclosing function, which may
                // itself be an inlined copy. A later inlined use overwrites the caller, so the
                // instance is nested where the last use was.
                for (auto it = stack.rbegin(); it != stack.rend(); ++it) {
                    const DiBlock* outer = it->first->block;
                    const DiFunctionBlock* caller = outer ? outer->AsFunctionBlock() : nullptr;
                    if (caller && caller->FunctionSymbol()) {
                        record.caller = InlineRecordOf(caller);
                        break;
                    }
                }
            }
        }
        e.AddAddress(ElfDw::AtLowPc, start, child->start - std::min(child->start, functionOffset));
        e.AddAddress(ElfDw::AtHighPc, start, child->end - std::min(child->end, functionOffset));
        unit.Insert(e);
        // An inlined copy has its own parameters, whose locations are looked up with the copy's
        // call site and context.
        if (callee)
            for (PaSymbol* parameter : callee->Parameters())
                if (parameter)
                    VariableEntry(unit, parameter, child, true, std::string());
        BlockVariables(unit, child->block, child);
        stack.emplace_back(child, 0);
    }
}

// Safe to call with no function open. The description is written first, because it reads the root,
// the function and the frame that are cleared afterwards. The open blocks point into the root's
// tree, so they are dropped with it.
void OgElfModule::Impl::CloseFunction() {
    if (!root_)
        return;
    if (!rootScoped_)
        root_->end = currentOffset_;
    WriteFunction(*root_);
    root_.reset();
    open_.clear();
    rootScoped_ = false;
    rootFunction_ = nullptr;
    frame_ = nullptr;
}

OgElfModule::OgElfModule(const OgSettingsConcrete& settings, OgModuleLabels& labels,
                         const OgModuleFunctionsQuery* functions,
                         const OgVariableLocationTable& labelUses, DiDebugStuff* debug,
                         const DiSourceLineSequence* lines, std::ostream& stream)
    : impl_(std::make_unique<Impl>(settings, labels, functions, labelUses, debug, lines,
                                   stream)) {
    // Runs after Impl is complete, since the debug writers take references to its output_ member.
    impl_->StartDebug();
}

OgElfModule::~OgElfModule() = default;

// Places the part in the output first, then records its span for FindPart and its segment type,
// and finally its debug record, which asks the output for the placement. The multiple-weak parts
// skipped here are also refused by LabelDeclaration and RelocatableSegmentBegin.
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
    // Keeps the type of the first part placed under a name; later parts of that name do not change
    // it.
    m.segmentTypes_.emplace(part->Name(), part->SegmentType());
    if (m.Debug())
        m.PlaceDebug(concrete);
}

void OgElfModule::ExternalLabel(OgAsmLabelConcrete* label, int32_t number, const std::string&) {
    Impl& m = *impl_;
    OgSymbolKey key = m.labels_.LabelKey(label);
    m.output_.AddExternal(label->Name(), static_cast<uint32_t>(std::max(number, 0)),
                          m.SymbolKind(key));
    // Kind 2 marks an external, so number 3 gives 3 * 16 + 2 = 50. A negative number is treated as
    // 0, here and in the symbol itself.
    m.labelLocations_[label] = ElfValuePair{static_cast<uint32_t>(std::max(number, 0)) * 16 + 2, 0};
}

void OgElfModule::LabelDeclaration(OgAsmLabelConcrete* label, OgSegmentPart* part, uint32_t value,
                                   const std::string&, bool isPublic) {
    Impl& m = *impl_;
    auto* concrete = dynamic_cast<OgSegmentPartConcrete*>(part);
    if (concrete && concrete->IsMultipleWeak())
        return;
    ElfValuePair pair = m.LabelPair(part, value);
    // Stored before the variable is described further down, because StaticLocation looks the
    // address up in this map.
    m.labelLocations_[label] = pair;
    OgSymbolKey key = m.labels_.LabelKey(label);
    int kind = m.SymbolKind(key);
    uint32_t size = 0;
    if (kind != 0) {
        PaType* type = key.symbol->Type();
        // A function or data symbol takes the size of its type. Without a type the size of the
        // whole part stands in, or 0 when there is no part either.
        size = type ? static_cast<uint32_t>(type->Size()) : (part ? part->Size() : 0);
    }
    m.output_.DefineLabel(label->Name(), pair, size, kind, isPublic,
                          concrete && concrete->IsWeak());
    // The first function label stays the part's owner. ScopeBegin and StatementInfo fall back on
    // it when an event names no function.
    if (kind == 1 && part)
        m.partFunctions_.try_emplace(static_cast<uint32_t>(part->Number()), key.symbol);
    // A public variable, and a file-scope static one, is described in the
    // unit of its section; a block-scope static is described in its block.
    if (m.Debug() && concrete && !concrete->IsAbsolute() && key.symbol && key.text.empty() &&
        key.symbol->Name() && key.symbol->Type() && key.symbol->AsVariableSymbol() &&
        (isPublic || !Impl::InBlock(key.symbol))) {
        if (Impl::Unit* unit = m.SectionUnitOf(static_cast<uint32_t>(part->Number()), false))
            m.VariableEntry(*unit, key.symbol, nullptr, false,
                            isPublic ? label->Name() : std::string());
    }
}

bool OgElfModule::RelocatableSegmentBegin(OgSegmentPart* part, uint32_t, int origin, int, int,
                                          uint8_t) {
    Impl& m = *impl_;
    // The previous function must be closed while currentPart_ and currentOffset_ still describe
    // it: they give its end and decide whether its label lies in this part.
    m.CloseFunction();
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

void OgElfModule::ScopeBegin(const void* scopeValue, intptr_t blockContext,
                             uint32_t inlineCallSite) {
    Impl& m = *impl_;
    if (!m.Debug())
        return;
    auto block = std::make_unique<Impl::BlockInfo>();
    block->block = static_cast<const DiBlock*>(scopeValue);
    block->start = m.currentOffset_;
    block->blockContext = blockContext;
    block->inlineCallSite = inlineCallSite;
    // Taken before the block moves into the root or its parent. The address stays valid because
    // the object itself does not move.
    Impl::BlockInfo* raw = block.get();
    if (m.open_.empty() && (!m.root_ || !m.rootScoped_)) {
        // A function's root block.
        const DiFunctionBlock* function = block->block ? block->block->AsFunctionBlock() : nullptr;
        PaSymbol* symbol = function ? function->FunctionSymbol() : nullptr;
        if (!symbol && m.currentPart_) {
            auto owner = m.partFunctions_.find(static_cast<uint32_t>(m.currentPart_->Number()));
            symbol = owner == m.partFunctions_.end() ? nullptr : owner->second;
        }
        // The statement information has begun this function without a
        // scope, at its entry: the scope takes its place from there, so that
        // the function is written once.
        if (m.root_ && symbol && m.rootFunction_ == symbol)
            block->start = m.root_->start;
        else
            m.CloseFunction();
        m.rootFunction_ = symbol;
        m.root_ = std::move(block);
        m.rootScoped_ = true;
    } else {
        Impl::BlockInfo* parent = m.open_.empty() ? m.root_.get() : m.open_.back();
        parent->children.push_back(std::move(block));
    }
    m.open_.push_back(raw);
}

// Ends the innermost open block without looking at the arguments, so the events must be properly
// nested. Ending the last one also writes the function.
void OgElfModule::ScopeEnd(const void*, intptr_t, uint32_t) {
    Impl& m = *impl_;
    if (!m.Debug() || m.open_.empty())
        return;
    m.open_.back()->end = m.currentOffset_;
    m.open_.pop_back();
    if (m.open_.empty() && m.rootScoped_)
        m.CloseFunction();
}

void OgElfModule::StatementInfo(const OgSourceRangeMap& info) {
    Impl& m = *impl_;
    if (!m.Debug() || !m.currentPart_ || !m.output_.CurrentSection())
        return;
    // Called for its effect: a unit first requested here is a code unit with its section's line
    // table.
    m.SectionUnitOf(static_cast<uint32_t>(m.currentPart_->Number()), true);
    m.output_.AddStatementRows(info, m.output_.CurrentSection()->size);
    // The function's own code: its root block runs to the end of the part.
    PaSymbol* function = info.Function();
    if (!function) {
        auto owner = m.partFunctions_.find(static_cast<uint32_t>(m.currentPart_->Number()));
        function = owner == m.partFunctions_.end() ? nullptr : owner->second;
    }
    // Only a main statement outside inlined code opens a root, and only when none is open. This
    // covers functions without block events; a scope that follows for the same function replaces
    // this root.
    if (info.Main() && !info.Inlined() && function && !m.root_) {
        auto block = m.functionBlocks_.find(function);
        m.root_ = std::make_unique<Impl::BlockInfo>();
        m.root_->block = block == m.functionBlocks_.end() ? nullptr : block->second;
        m.root_->start = m.currentOffset_;
        m.rootFunction_ = function;
    }
}

// These are the mapping symbols of the ARM ELF ABI: $a starts ARM code, $t Thumb code and $d data.
// Other modes add no symbol.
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
        // The builder works with segment offsets, so the part's start is added. In a part that
        // starts at 64, offset 12 is passed as 76.
        ElfInstrData data =
            m.builder_.Build(code, size, static_cast<uint32_t>(m.currentPart_->SegmentIndex()),
                             m.currentPart_->SegmentStart() + m.currentOffset_);
        m.output_.DoData(data);
    }
    // Advances by the stated size even when the line had no bytes, because block ranges and frame
    // positions depend on this count.
    m.currentOffset_ += size;
}

void OgElfModule::DoCallFrameInfo(const OgCallFrameInfo& info,
                                  const std::vector<OgLabelSource>& labelSources) {
    GeCheck(labelSources.empty(),
            "OgElfModule::DoCallFrameInfo: Cannot handle cross-call routines when doing ELF output.");
    Impl& m = *impl_;
    // Only the address is kept, so the object must live until CloseFunction has written the
    // function. The start is noted because WriteFunction needs to know how far the frame reaches.
    m.frame_ = &info;
    m.frameStart_ = m.currentOffset_;
    if (m.Debug())
        m.output_.FrameDescription(info);
}

// The order is essential. Closing the last function can still add inline records, the abstract
// instances must be inserted before their units are finished, and the module's unit comes after
// the others. The abbreviations follow when all entries exist, and the output is written to the
// stream last.
void OgElfModule::ModuleEnd(bool, uint8_t, OgAsmLabel*, uint32_t) {
    Impl& m = *impl_;
    m.CloseFunction();
    if (m.Debug()) {
        m.WriteAbstractInstances();
        for (Impl::SectionUnit& record : m.records_) {
            // A section whose code and data were never described has no unit to finish.
            if (!record.unit)
                continue;
            record.unit->Finish(record.start, record.size);
        }
        for (auto& [owner, unit] : m.abstractUnits_)
            unit->Finish(ElfValuePair{}, 0);
        m.moduleUnit_->Finish(ElfValuePair{}, 0);
        m.writer_->WriteAbbreviations();
    }
    m.output_.Finish(m.stream_);
}
