// The Pelix object module writer: sections, labels as symbols with their
// function and stack-usage records, segments, content and the end record.
#include "output/pelix/OgPelixModule.h"

#include "cfi/OgCallFrameInfo.h"
#include "console/MsConsole.h"
#include "output/OgAsmSource.h"
#include "output/OgFunctionFlags.h"
#include "output/OgModuleFunctions.h"
#include "output/OgModuleLabels.h"
#include "output/OgNameHandler.h"
#include "output/OgSegmentPart.h"
#include "output/OgSettings.h"
#include "output/OgTypeHandler.h"
#include "output/OgVariableLocation.h"
#include "output/pelix/OgPelixCallFrames.h"
#include "output/pelix/OgPelixLineTables.h"
#include "output/pelix/OgPelixNames.h"
#include "output/pelix/OgPelixRecords.h"
#include "output/pelix/OgPelixStatementInfo.h"
#include "output/pelix/OgPelixTypes.h"
#include "parser/DiBlock.h"
#include "parser/PaFrontEndHooks.h"
#include "parser/PaTypeToOther.h"
#include "parser/qor_specific/PaSymbolQor.h"
#include "parser/qor_specific/PaTypeQor.h"
#include "backend/BeStackObject.h"
#include "util/GeCheck.h"

#include <algorithm>
#include <ctime>
#include <set>
#include <unordered_map>
#include <unordered_set>
#include <vector>

namespace {

// Given as the scope of a plain name that belongs to none, and written as the name index where
// there is no name handler.
constexpr uint32_t kNoName = 0xFFFFFFFFu;

// A place in the module's content: a segment part and an offset in it.
struct ScopeStart {
    // Null until the first segment begins. LocationList compares ranges with this part and offset
    // to find those that began before the scope.
    OgSegmentPart* part = nullptr;
    uint32_t offset = 0;
};

} // namespace

// Keeps the whole module in memory while it is built. The events of the outer class append to one
// section buffer or another, and WriteFile puts the buffers out in a fixed order at the end. This
// is needed because sections that lie early in the file, such as segment declarations and names,
// are complete only after the content has been seen.
class OgPelixModule::Impl {
public:
    // How a symbol is named: as text at level 0, by a name index above.
    class OgNameSpecifier {
    public:
        explicit OgNameSpecifier(std::string text) : text_(std::move(text)) {}
        // StartSymbol asks for the text or for the index, depending on the level, and never for
        // both. A derived class that changes one must keep the other describing the same symbol.
        virtual std::string Text() const { return text_; }
        virtual uint32_t Index(OgNameHandler& names) const { return names.GetPlainName(text_, kNoName); }
        virtual ~OgNameSpecifier() = default;

    protected:
        std::string text_;
    };

    // A plain text, or a name key (whose text follows the symbol's name).
    class OgSymbolSpecifier : public OgNameSpecifier {
    public:
        explicit OgSymbolSpecifier(const std::string& text) : OgNameSpecifier(text) {}
        // The text is the symbol's name followed by the key's text. A missing symbol or a symbol
        // without a name contributes nothing, so the key's text then stands alone.
        explicit OgSymbolSpecifier(const OgNameKey& key)
            : OgNameSpecifier(std::string(key.symbol && key.symbol->Name() ? key.symbol->Name()
                                                                           : "") +
                              key.text),
              key_(key), hasKey_(true) {}
        // Keeps text and key apart: at level 0 the given text is written, while the index above
        // that level comes from the key. LabelName uses this to pair a label's own name with the
        // symbol behind it.
        OgSymbolSpecifier(const OgNameKey& key, const std::string& text)
            : OgNameSpecifier(text), key_(key), hasKey_(true) {}
        uint32_t Index(OgNameHandler& names) const override {
            return hasKey_ ? names.GetKeyName(key_) : names.GetPlainName(text_, kNoName);
        }

    private:
        OgNameKey key_;
        bool hasKey_ = false;
    };

    // An enumeration constant, named under the scope of its enumeration.
    class OgEnumSpecifier : public OgNameSpecifier {
    public:
        OgEnumSpecifier(std::string text, PaType* enumeration)
            : OgNameSpecifier(std::move(text)), enumeration_(enumeration) {}
        uint32_t Index(OgNameHandler& names) const override {
            return names.GetPlainName(text_, names.GetTypeScopeName(enumeration_));
        }

    private:
        PaType* enumeration_;
    };

    // Labels, settings, functions, types, the runtime model and the stream are held by reference,
    // and the debug collector and name handler by pointer. They are used up to the end of
    // WriteFile and must live that long.
    Impl(DiDebugStuff* debug, OgModuleLabels& labels, const OgVariableLocationTable& labelUses,
         const OgModuleFunctionsQuery& functions, OgTypeHandler& types, OgNameHandler* names,
         const OgSettingsConcrete& settings,
         const std::map<std::string, std::string>& runtimeModel, std::ostream& stream)
        : debug_(debug), labels_(labels), labelUses_(labelUses), functions_(functions),
          types_(types), names_(names), settings_(settings), runtimeModel_(runtimeModel),
          stream_(stream), records_(settings.pelixLevel3 != 0),
          assemblerModeFlag_(settings.assemblerMode == 0) {
        // The flag is true when the assemblerMode setting is zero. The sizes of the basic types
        // are then recorded at once, and WriteFile adds the pointer and memory attributes under
        // the same condition.
        if (assemblerModeFlag_) {
            OgPelixTypeSizeHandler sizes(records_, basicTypeSizes_, Level1());
            PaForEachBasicScalarType(sizes);
        }
    }

    bool Level1() const { return settings_.pelixLevel1 != 0; }
    bool Level2() const { return settings_.pelixLevel2 != 0; }
    bool Level3() const { return settings_.pelixLevel3 != 0; }
    bool Debug() const { return settings_.debugInfo != 0; }
    // Source ranges name line-sequence numbers, which only the line table
    // turns into files and lines: without it no record refers to them.
    bool SourceRecords() const { return lines_ != nullptr; }

    // Every place in the module is written as its segment's index and an
    // offset from the start of the module's contribution to that segment:
    // the parts of one segment lie one after the other in it.
    static uint32_t SegmentIndex(const OgSegmentPart* part) {
        // The part must not be null here, since one that is not concrete is asked for its own
        // number. SegmentStart, by contrast, takes null and returns 0.
        const auto* concrete = dynamic_cast<const OgSegmentPartConcrete*>(part);
        return static_cast<uint32_t>(concrete ? concrete->SegmentIndex() : part->Number());
    }
    static uint32_t SegmentStart(const OgSegmentPart* part) {
        const auto* concrete = dynamic_cast<const OgSegmentPartConcrete*>(part);
        return part && concrete ? concrete->SegmentStart() : 0;
    }
    // The offset in the segment of a place given in a part.
    static uint32_t InSegment(const OgSegmentPart* part, uint32_t offset) {
        // A null part marks an absolute value, which passes through unchanged. For a part that
        // starts at 0x40 in its segment, offset 8 becomes 0x48.
        return part ? SegmentStart(part) + offset : offset;
    }

    // --- Symbols ------------------------------------------------------------

    // A symbol being written: its block (level 1 and above) or the section.
    struct OpenSymbol {
        // At level 1 and above the symbol gathers in its own block and reaches the section only
        // through CloseSymbol; below that its pieces go straight into the section. Code that adds
        // to an open symbol must therefore write to Body(), and must do so before the symbol is
        // closed.
        PelixBuffer* section;
        PelixBuffer block;
        bool inBlock;
        PelixBuffer& Body() { return inBlock ? block : *section; }
    };

    OpenSymbol StartSymbol(PelixBuffer& section, const OgNameSpecifier& name, PaType* type,
                           const PelixSymbolInfo& info) {
        // The prefix goes into the section itself, ahead of the symbol, even when the symbol is
        // being gathered in a block.
        if (settings_.symbolPrefixSet)
            records_.SymbolPrefix(settings_.symbolPrefixA, settings_.symbolPrefixValue,
                                  settings_.symbolPrefixB, section);
        // Index 0 stands for no type. It is used when the symbol has none and also when the
        // settings leave types out, in which case the type handler is not asked.
        uint32_t typeIndex = settings_.includeTypes && type ? types_.GetTypeIndex(type) : 0;
        OpenSymbol open{&section, {}, Level1()};
        if (Level1()) {
            GeCheck(names_ != nullptr, "OgPelixModule -- no name handler at this level");
            records_.SymbolBlockFields(info, names_ ? name.Index(*names_) : kNoName, typeIndex,
                                       open.block);
        } else {
            records_.Symbol(info, name.Text(), typeIndex, section);
        }
        return open;
    }

    // A symbol ends with its location list, and a 16-bit count of zero is the empty list. A caller
    // that has already written a list through LocationList passes false, or a second list would
    // follow the first. Below level 1 a zero byte then closes the symbol.
    void CloseSymbol(OpenSymbol& open, bool emptyLocationList = true) {
        if (emptyLocationList)
            PelixPutWord16(0, open.Body());
        if (Level1())
            records_.CloseSymbolBlock(open.block, *open.section);
        else
            PelixPutByte(0, *open.section);
    }

    void LabelledSymbol(PelixBuffer& section, const OgNameSpecifier& name, PaType* type,
                        const PelixSymbolInfo& info, PaSymbol* debugSymbol) {
        OpenSymbol open = StartSymbol(section, name, type, info);
        CloseSymbol(open);
        // The source range follows the closed symbol in the section and is not part of its block,
        // so it must be written after CloseSymbol.
        if (Level2() && Debug() && debugSymbol && SourceRecords())
            records_.SourceRangeLeb(debugSymbol->Position(), section);
    }

    // The symbol kind of a label by the public flag and its part.
    uint8_t LabelKind(const OgSegmentPart* part, bool isPublic) {
        // A null part means that the label is an absolute value. For public labels in a part,
        // multiple weak is tested before weak, so a part with both properties counts as multiply
        // weak.
        if (!isPublic)
            return part ? PelixSymbolKind::Local : PelixSymbolKind::LocalAbsolute;
        if (!part)
            return PelixSymbolKind::PublicAbsolute;
        const auto* concrete = dynamic_cast<const OgSegmentPartConcrete*>(part);
        if (concrete && concrete->IsMultipleWeak()) {
            GeCheck(Level3(), "Cannot use Multweak symbols in PELIX before 10.0.1");
            return PelixSymbolKind::MultiplyWeak;
        }
        if (concrete && concrete->IsWeak())
            return PelixSymbolKind::PublicWeak;
        return PelixSymbolKind::Public;
    }

    // Where a location is, with the default kind for what is not a place.
    PelixSymbolInfo Descriptor(const OgVariableLocation& location, uint8_t defaultKind) {
        // The kind given here survives only until a case below replaces it. For a constant, and
        // for a variable without a location, it moves into the number field, so that the default
        // is still recorded.
        PelixSymbolInfo info{defaultKind, 0, 0};
        switch (location.Kind()) {
        case OgVariableLocation::kStatic: {
            // The value is the start of the part in its segment, plus the part's origin, plus the
            // label's offset: 0x100, 0x10 and 4 give 0x114. Without a part the offset stands alone
            // as an absolute value. Bit 2 of the flags decides between the public and the local
            // kinds.
            OgLabelDefinition entry = labels_.FindLabel(location.GetStaticLabel());
            info.kind = LabelKind(entry.part, (entry.flags & 2) != 0);
            info.number = entry.part ? SegmentIndex(entry.part) : 0;
            info.value = InSegment(entry.part, entry.offset + (entry.part ? OgPartOrigin(entry.part) : 0));
            break;
        }
        case OgVariableLocation::kFrame: {
            const OgFrameKind* stack = location.GetFrameStack();
            if (stack && stack->Owner()) {
                // Relative to the frame of the function whose code holds it.
                info.kind = PelixSymbolKind::StackFrame;
                // The stack's index goes into the high half and the frame value into the low one:
                // stack 2 with value 8 gives 0x20008.
                info.value = location.GetFrameValue() + stack->Index() * 65536u;
                if (codeFunction_) {
                    info.number =
                        static_cast<uint32_t>(functions_.GetFunctionNumber(codeFunction_));
                    // Moves the value by the difference between the function's maximum local usage
                    // of this stack and its usage on entry. With value 4, maximum 24 and entry 8,
                    // the result is 4 + 24 - 8 = 20. This relies on ScopeBegin having set
                    // codeFunction_ for the scope being written; without it neither the number nor
                    // this shift is applied.
                    info.value += functions_.GetLocMax(codeFunction_).Get(*stack) -
                                  functions_.GetEnter(codeFunction_).Get(*stack);
                }
            } else {
                info.kind = PelixSymbolKind::Frame;
                CfiNameRef base = location.GetFrameBase();
                info.number = base.IsEmpty() ? 0 : base.GetIndex();
                info.value = location.GetFrameValue();
            }
            break;
        }
        case OgVariableLocation::kRegister:
            info.kind = PelixSymbolKind::Register;
            info.number = 6;
            // The value comes from the call frame writer and stays 0 when the location names no
            // registers.
            if (OgRegisterRef registers = location.GetRegister())
                info.value = cfi_.RegisterLocation(*registers);
            break;
        case OgVariableLocation::kConstant:
            info.kind = PelixSymbolKind::Constant;
            info.number = defaultKind;
            break;
        default:
            info.kind = PelixSymbolKind::NoLocation;
            info.number = defaultKind;
            break;
        }
        return info;
    }

    // The location list of a variable under a key (Part of the symbol).
    void LocationList(PelixBuffer& body, const OgVariableLocationTable::Key& key,
                      const OgVariableLocation& primary, const ScopeStart* start, bool skip) {
        // A count of zero is still written, so the symbol has its list in every case and
        // VariableSymbol can close it without adding another.
        if (!Debug() || skip) {
            PelixPutWord16(0, body);
            return;
        }
        struct Range {
            OgVariableLocation location;
            OgSegmentPart* part;
            uint32_t offset;
        };
        std::vector<Range> ranges;
        // The entries are copied because the code below moves their offsets; the table itself must
        // stay as it is for the other symbols that use it.
        for (const OgVariableLocationTable::Entry* entry : labelUses_.Ranges(key))
            ranges.push_back(Range{*entry->location, entry->part, entry->offset});
        // Ranges that began before the scope are raised to its start, and a range without a
        // location is put in front of them. With a start of 0x20 and ranges at 0x10, 0x18 and
        // 0x30, this gives no location, then the first two, all at 0x20, then 0x30. The filter
        // below keeps the last one at 0x20. If nothing begins at the start, the inserted range
        // says that the variable has no location until its first one.
        if (start) {
            for (Range& range : ranges) {
                // Stops at the first range in another part or not before the start, which relies
                // on the table listing the ranges in order of place.
                if (range.part != start->part || range.offset >= start->offset)
                    break;
                range.offset = start->offset;
            }
            if (!ranges.empty())
                ranges.insert(ranges.begin(), Range{OgVariableLocation(), start->part, start->offset});
        }
        // Holds pointers into ranges, so that vector must not change from here on.
        std::vector<const Range*> kept;
        OgVariableLocation current = primary;
        for (size_t i = 0; i < ranges.size(); ++i) {
            const Range& range = ranges[i];
            // Of several ranges at one place only the last takes effect, so the earlier ones are
            // dropped.
            if (i + 1 < ranges.size() && ranges[i + 1].part == range.part &&
                ranges[i + 1].offset == range.offset)
                continue;
            // A range that repeats the location already in force says nothing new. The comparison
            // begins with the primary location, which the head of the symbol has already given.
            if (range.location.Equals(current))
                continue;
            kept.push_back(&range);
            current = range.location;
        }
        PelixPutWord16(kept.size(), body);
        for (const Range* range : kept) {
            PelixSymbolInfo where = Descriptor(range->location, 0);
            records_.Index(range->part ? SegmentIndex(range->part) : 0, body);
            PelixPutWord32(InSegment(range->part, range->offset), body);
            // A place in a list is written as local even if its label is public; other kinds keep
            // their own value.
            PelixPutByte(where.kind == PelixSymbolKind::Public ? uint8_t{PelixSymbolKind::Local} : where.kind,
                         body);
            records_.Index(where.number, body);
            PelixPutWord32(where.value, body);
        }
    }

    void VariableSymbol(PelixBuffer& section, const OgNameSpecifier& name, PaSymbol* variable,
                        const OgVariableLocationTable::Key& key, uint8_t defaultKind,
                        const OgVariableLocation& primary, const ScopeStart* start, bool skip) {
        // The head carries the primary location and the list only the departures from it, so both
        // must be given the same primary.
        OpenSymbol open = StartSymbol(section, name, variable->Type(), Descriptor(primary, defaultKind));
        LocationList(open.Body(), key, primary, start, skip);
        CloseSymbol(open, false);
        if (Level2() && Debug() && SourceRecords())
            records_.SourceRangeLeb(variable->Position(), section);
    }

    void StackUsage(const OgIdVector& usage, bool argumentFrame, PelixBuffer& b) {
        std::vector<uint32_t> stacks;
        // GetStack returns null past the last stack, which ends the loop. Only stacks in use are
        // gathered, in a pass of their own, because the count has to precede the entries.
        for (uint32_t i = 0; functions_.GetStack(i); ++i)
            if (usage.Get(*functions_.GetStack(i)) != 0)
                stacks.push_back(i);
        records_.Count(stacks.size(), b);
        for (uint32_t i : stacks) {
            const OgFrameKind& stack = *functions_.GetStack(i);
            // Bit 0 marks the usage of an argument frame, bit 1 a stack whose kind is not zero.
            uint16_t flags = (stack.Kind() != 0 ? 0x02 : 0) | (argumentFrame ? 0x01 : 0);
            records_.StackUsage(i, usage.Get(stack) & 0xFFFF, flags, b);
        }
    }

    // The attribute record of a debug symbol, when it says anything.
    void SymbolAttributes(PaSymbol* symbol, PelixBuffer& section) {
        std::vector<bool> bits;
        uint32_t flags = SymbolFlags(symbol, Level1());
        if (PaVariableSymbol* variable = symbol->AsVariableSymbol()) {
            // The bound is inclusive, so the bit string has one bit more than the attribute count,
            // and a bit's position is the attribute's number.
            for (unsigned i = 0; i <= variable->AttributeCount(); ++i)
                bits.push_back(variable->HasAttribute(i));
        } else if (PaFunctionSymbol* function = symbol->AsFunctionSymbol()) {
            for (unsigned i = 0; i <= function->AttributeCount(); ++i)
                bits.push_back(function->HasAttribute(i));
        }
        bool any = false;
        for (bool bit : bits)
            any = any || bit;
        // A symbol with no flag and no attribute set gets no record at all, which spares most of
        // the section for plain symbols.
        if (flags != 0 || any)
            records_.SymbolAttributes(flags, bits, section);
    }

    // The flag word of a symbol's attribute record: below level 1 only its
    // first flag. Only members of a class carry their access and the
    // member-function flags.
    static uint32_t SymbolFlags(PaSymbol* symbol, bool level1) {
        PaSymbolExpanded* expanded = symbol->AsExpanded();
        // Access is read only for a member of a class; for other symbols it stays 0 and sets no
        // bit.
        bool present = expanded && expanded->MemberClass() != nullptr;
        int access = present ? expanded->Access() : 0;
        uint32_t flags = 0;
        if (PaVariableSymbol* variable = symbol->AsVariableSymbol()) {
            if (variable->HasFlagC1())
                flags |= 0x01;
            if (!level1)
                return flags;
            if (present) {
                flags |= 0x02;
                flags |= access == 1 ? 0x10 : access == 2 ? 0x20 : 0;
            }
            if (variable->HasFlagA5())
                flags |= 0x40;
            return flags;
        }
        PaFunctionSymbol* function = symbol->AsFunctionSymbol();
        if (!function)
            return 0;
        PaFunctionSymbolExpanded* more = function->AsFunctionExpanded();
        if (more && more->HasFlagS2())
            flags |= 0x01;
        // Below level 1, or for a function without the expanded data, the flag word ends with its
        // first bit.
        if (!level1 || !more)
            return flags;
        bool member = more->IsMemberFunction();
        bool flagged = member && more->IsFlaggedMember();
        bool marked = member && more->HasFlagF6();
        if (member)
            flags |= 0x02;
        // For kind 1 the flagged property selects 0x08 instead of 0x04; the other kinds have one
        // value each. A member function of kind 1 in a class, neither flagged nor marked and with
        // access 2, adds up to 0x02 + 0x04 + 0x40 + 0x400 = 0x446.
        switch (more->SpecialKind()) {
        case 1: flags |= flagged ? 0x08 : 0x04; break;
        case 2: flags |= 0x0C; break;
        case 3: flags |= 0x10; break;
        case 4: flags |= 0x14; break;
        default: break;
        }
        if (present) {
            // Flagged is tested before marked, so a function with both properties gets 0xC0.
            flags |= flagged ? 0xC0 : marked ? 0x80 : 0x40;
            flags |= access == 1 ? 0x200 : access == 2 ? 0x400 : 0;
        }
        return flags;
    }

    std::unique_ptr<OgNameSpecifier> LabelName(OgAsmLabelConcrete* label, PaSymbol* keySymbol,
                                               const std::string& keyText) {
        // The key text matters only together with a symbol. Without one the label's own name
        // serves both as the text and for the index.
        if (keySymbol)
            return std::make_unique<OgSymbolSpecifier>(OgNameKey{keyText, keySymbol}, label->Name());
        return std::make_unique<OgSymbolSpecifier>(label->Name());
    }

    // --- Sources --------------------------------------------------------------

    // Registers the module's files: the line table's numbering at level 2
    // and above, else each file in the order the sequence first enters it.
    void RegisterFiles() {
        if (!lines_)
            return;
        if (Level2()) {
            // The record numbers the files in sorted order and hands that numbering to fileIndex_.
            // Later calls of FileIndex thus find the same numbers that the line table uses.
            OgPelixSourceLineSequenceA::Write(*lines_, sourceFiles_, &fileIndex_);
            return;
        }
        OgPelixSourceLineSequenceA::FileCollector files;
        lines_->ForEachFile(files);
        // Called only for its effect: the first request for a file gives it the next number and
        // writes its record.
        for (DiFile* file : files.Files())
            FileIndex(file);
    }

    int32_t FileIndex(DiFile* file) {
        if (!file)
            return -1;
        auto it = fileIndex_.find(file);
        if (it != fileIndex_.end())
            return static_cast<int32_t>(it->second);
        // At level 2 the file list has already been written and cannot grow, so a file missing
        // from it fails the check instead of getting a new number.
        GeCheck(!Level2(), "Unregistered file");
        // Taken before the insertion, so below level 2 the files are numbered 0, 1, 2 without
        // gaps.
        uint32_t index = static_cast<uint32_t>(fileIndex_.size());
        fileIndex_.emplace(file, index);
        records_.SourceFile(static_cast<uint16_t>(index), file->Name(),
                            static_cast<std::time_t>(file->ModificationTime()), sourceFiles_);
        return static_cast<int32_t>(index);
    }

    // The file of a position in the module's line numbering; -1 for none.
    int32_t FileIndex(const DiSourcePosition& position) {
        // These tests come first because File() is to be asked only about a number that belongs to
        // a line of some file.
        if (!Debug() || !lines_ || position.IsNone() || position.IsEnd() ||
            lines_->IsEndOfSource(position.Number()))
            return -1;
        return FileIndex(lines_->File(position.Number()));
    }

    uint32_t LineOf(const DiSourcePosition& position) const {
        if (position.IsNone() || position.IsEnd())
            return 0;
        // Without a line sequence the position's own line is used.
        return lines_ ? lines_->Line(position.Number()) : position.Line();
    }

    PelixLineRange Lines(const DiSourceRange& range) const {
        if (range.IsEmpty())
            return PelixLineRange{};
        return PelixLineRange{LineOf(range.Start()), range.Start().Column(), LineOf(range.End()),
                              range.End().Column()};
    }

    // A scope's range: by file, lines and columns below level 2.
    void ScopeRange(const DiSourceRange& range, PelixBuffer& b) {
        if (Level2()) {
            if (SourceRecords())
                records_.SourceRangeLeb(range, b);
            return;
        }
        // The -1 of a range without a file becomes 0xFFFF in 16 bits, the same value that
        // WriteLabel writes for a function without a file.
        int32_t file = range.IsEmpty() ? -1 : FileIndex(range.Start());
        records_.SourceRange(static_cast<uint16_t>(file), Lines(range), b);
    }

    // --- Scopes ---------------------------------------------------------------

    void AddFunctionSymbol(PaSymbol* symbol) {
        // The set tells whether a symbol is new and the vector keeps the order, because the order
        // of an unordered set of pointers could change the output from run to run. Null is
        // ignored.
        if (symbol && functionSymbolSet_.insert(symbol).second)
            functionSymbols_.push_back(symbol);
    }

    // Among the locations of a variable: a frame without a stack, a frame
    // with one, a register; else none.
    OgVariableLocation PrimaryLocation(const OgVariableLocationTable::Key& key) const {
        const OgVariableLocation* found[3] = {nullptr, nullptr, nullptr};
        for (const OgVariableLocationTable::Entry* entry : labelUses_.Ranges(key)) {
            const OgVariableLocation& location = *entry->location;
            int rank = -1;
            if (location.Kind() == OgVariableLocation::kFrame) {
                const OgFrameKind* stack = location.GetFrameStack();
                rank = stack && stack->Owner() ? 1 : 0;
            } else if (location.Kind() == OgVariableLocation::kRegister) {
                rank = 2;
            }
            // The first entry of each rank is remembered, and the lowest rank wins at the end. A
            // variable that is first in a register and later in a frame with a stack is thus given
            // the frame as its primary location.
            if (rank >= 0 && !found[rank])
                found[rank] = &location;
        }
        for (const OgVariableLocation* location : found)
            if (location)
                return *location;
        return OgVariableLocation();
    }

    // A label that a symbol stands for, when it is in the module.
    OgAsmLabelConcrete* SymbolLabel(PaSymbol* symbol) const {
        return labels_.LookupSymbolLabel(OgSymbolKey{std::string(), symbol});
    }

    // Symbols the debug information leaves out: those the compiler made
    // for itself (a block's declaration of an external is the user's),
    // unnamed ones, and what is neither data nor a typedef.
    static bool LeftOut(PaSymbol* symbol) {
        return symbol->IsCompilerSpecial() && (symbol->IsDefined() || !symbol->IsExternal());
    }
    static bool Excluded(PaSymbol* symbol) {
        if (symbol->HasNoEntity())
            return true;
        if (symbol->AsFunctionSymbol()) // a block's declaration of an external function
            return !symbol->IsExternal() || symbol->IsDefined();
        return !symbol->AsDataSymbol() && !symbol->AsTypedefSymbol();
    }

    // One parameter or local of a scope; false when it is left out.
    bool ScopeSymbol(PelixBuffer& b, PaSymbol* symbol, intptr_t blockContext,
                     uint32_t inlineCallSite, const ScopeStart& start) {
        // The result says whether the symbol counts. ScopeBegin writes that count ahead of the
        // symbols, so a path that writes a symbol here has to return true, and one that writes
        // none has to return false.
        if (LeftOut(symbol) || Excluded(symbol))
            return false;
        OgSymbolSpecifier name(OgNameKey{std::string(), symbol});
        if (symbol->AsTypedefSymbol()) {
            LabelledSymbol(b, name, symbol->Type(), PelixSymbolInfo{PelixSymbolKind::Typedef, 0, 0},
                           symbol);
            return true;
        }
        if (!symbol->IsExternal() || symbol->IsDefined()) {
            PaDataSymbol* data = symbol->AsDataSymbol();
            if (data && data->IsStaticStorage()) {
                OgAsmLabelConcrete* label = SymbolLabel(symbol);
                // Bit 1 of the label's flags says that it is defined. Only then does the symbol
                // get the label as its location; otherwise it has no location and its list is
                // skipped.
                bool defined = label && (labels_.FindLabel(label).flags & 1) != 0;
                VariableSymbol(b, name, symbol, OgVariableLocationTable::Key{symbol, 0, 0},
                               PelixSymbolKind::Local,
                               defined ? OgVariableLocation::MakeStatic(label) : OgVariableLocation(),
                               &start, !defined);
            } else {
                // The key includes the call site and the block context, so each inlined copy of a
                // function finds the ranges of its own variables. Static data, which exists once,
                // uses zeros for both.
                OgVariableLocationTable::Key key{symbol, inlineCallSite, blockContext};
                VariableSymbol(b, name, symbol, key, 7, PrimaryLocation(key), &start, false);
            }
        } else {
            // An external the module never refers to has no number.
            OgAsmLabelConcrete* label = SymbolLabel(symbol);
            if (!label)
                return false;
            PelixSymbolInfo info{PelixSymbolKind::External,
                                 static_cast<uint32_t>(labels_.GetLabelNumber(label)), 0};
            // The external carries the label's name as its text, but is indexed by its symbol.
            OgSymbolSpecifier external(OgNameKey{std::string(), symbol}, label->Name());
            LabelledSymbol(b, external, symbol->Type(), info, symbol);
        }
        SymbolAttributes(symbol, b);
        return true;
    }

    void ScopeBegin(DiBlock* block, intptr_t blockContext, uint32_t inlineCallSite) {
        DiFunctionBlock* function = block->AsFunctionBlock();
        PaSymbol* functionSymbol = function ? function->FunctionSymbol() : nullptr;
        OgAsmLabelConcrete* functionLabel = functionSymbol ? SymbolLabel(functionSymbol) : nullptr;
        // An inlined function's block leaves codeFunction_ alone, because its variables lie in the
        // frame of the function it was expanded into. The value stays until the next function
        // block that is not inlined.
        if (function && inlineCallSite == 0)
            codeFunction_ = functionLabel;
        const ScopeStart start{currentPart_, currentOffset_};
        // The symbols go into a buffer of their own because their count and the head of the scope
        // come first in the content.
        PelixBuffer symbols;
        uint32_t count = 0;
        if (function) {
            // These symbols precede the parameters and do not add to count. The offsets are
            // cleared afterwards, so the next function starts without them.
            for (const auto& [number, value] : frameOffsets_) {
                OpenSymbol open = StartSymbol(
                    symbols, OgSymbolSpecifier(" frame ptr offset"), nullptr,
                    PelixSymbolInfo{PelixSymbolKind::FramePointerOffset, number, value});
                CloseSymbol(open);
            }
            frameOffsets_.clear();
        }
        for (PaType* type : block->Types()) {
            PaIntegerType* integer = type ? type->AsInteger() : nullptr;
            if (!integer || !integer->AsEnum())
                continue;
            for (PaEnumeratorIterator it = type->EnumeratorsBegin(); !it.AtEnd(); it.Next()) {
                OgEnumSpecifier name(it.Name() ? it.Name() : "", type);
                // Each constant is a local absolute symbol whose value is the first word of the
                // constant.
                OpenSymbol open = StartSymbol(
                    symbols, name, type,
                    PelixSymbolInfo{PelixSymbolKind::LocalAbsolute, 0, it.Value().ToWord(0)});
                CloseSymbol(open);
                ++count;
            }
        }
        if (function)
            for (PaSymbol* parameter : function->Parameters())
                count += ScopeSymbol(symbols, parameter, blockContext, inlineCallSite, start) ? 1 : 0;
        for (PaSymbol* local : block->Symbols())
            count += ScopeSymbol(symbols, local, blockContext, inlineCallSite, start) ? 1 : 0;

        DiBlockStatement* opening = block->OpeningStatement();
        DiSourceRange range = opening ? opening->Extent() : DiSourceRange();
        records_.Count(count, content_);
        if (Level1()) {
            records_.ScopeName(names_ ? names_->GetBlockName(block) : kNoName, content_);
            // At level 1 a range is written for functions only; plain blocks get one from level 2
            // on.
            if (function || Level2())
                ScopeRange(range, content_);
            // Remembers the function so that ScopeOnlyFunctions can give it a symbol at the end if
            // it turns out to have no code.
            if (function && Level2())
                AddFunctionSymbol(functionSymbol);
        } else if (function) {
            // Prefers the label's name, then the name of the symbol, and writes an empty name when
            // neither is there.
            std::string name = functionLabel       ? functionLabel->Name()
                               : functionSymbol && functionSymbol->Name() ? functionSymbol->Name()
                                                                          : "";
            records_.FunctionScope(name, Lines(range), content_);
        } else {
            records_.BlockScope(content_);
        }
        content_.insert(content_.end(), symbols.begin(), symbols.end());
    }

    void StatementMarker(DiStatement* statement) {
        int kind = PelixStmtKind(statement->Kind());
        if (kind < 0)
            return;
        DiSourceRange range = statement->Extent();
        if (!range.IsEmpty()) {
            int32_t file = FileIndex(range.Start());
            // The file is written only when it differs from that of the last statement, so runs of
            // statements in one file cost a single record. The initial -1 equals the result for no
            // file, so a leading statement without one writes no file record.
            if (file != currentFile_) {
                records_.CurrentFile(static_cast<uint16_t>(file), content_);
                currentFile_ = file;
            }
        }
        records_.Statement(Lines(range), static_cast<uint8_t>(kind), content_);
    }

    // Functions met only in scopes (inlined everywhere, left without code)
    // as symbols without a location.
    void ScopeOnlyFunctions() {
        for (PaSymbol* symbol : functionSymbols_) {
            OgAsmLabelConcrete* label = SymbolLabel(symbol);
            // A function whose label is external or lies in a part is passed over, since its
            // symbol comes from WriteExternal or WriteLabel.
            if (label && (label->IsExternal() || labels_.FindLabel(label).part))
                continue;
            LabelledSymbol(symbols_, OgSymbolSpecifier(OgNameKey{std::string(), symbol}),
                           symbol->Type(), PelixSymbolInfo{PelixSymbolKind::NoLocation, 0, 0},
                           symbol);
            SymbolAttributes(symbol, symbols_);
        }
    }

    void WriteLabel(OgAsmLabelConcrete* label, OgSegmentPart* part, uint32_t value,
                    const std::string& nameText, bool isPublic);
    void WriteExternal(OgAsmLabelConcrete* label, int32_t number, const std::string& nameText);
    void SegmentBegin(OgSegmentPart* part, bool absolute, uint8_t flags, uint8_t typeBits,
                      uint32_t address, uint32_t offset);
    void WriteFile(bool lastModule, uint8_t hasStart, OgAsmLabel* startLabel,
                   uint32_t startOffset);
    void MemoryAttributes();

    DiDebugStuff* debug_;
    const DiSourceLineSequence* lines_ = nullptr;
    OgModuleLabels& labels_;
    const OgVariableLocationTable& labelUses_;
    const OgModuleFunctionsQuery& functions_;
    OgTypeHandler& types_;
    OgNameHandler* names_;
    const OgSettingsConcrete& settings_;
    const std::map<std::string, std::string>& runtimeModel_;
    std::ostream& stream_;
    OgPelixRecords records_;
    bool assemblerModeFlag_;

    // Which buffer an event appends to decides where its record lies in the file, as WriteFile
    // puts them out one after the other whatever order they were filled in.
    PelixBuffer header_, attributes_, sourceFiles_, macros_, memoryAttributes_, basicTypeSizes_,
        segments_, callFrames_, callFrameResources_, symbols_, content_;
    // The segments in the order of their first part, declared when the
    // module ends.
    struct Declaration {
        std::string name;
        uint8_t type = 0;
        uint8_t flags = 0;
        bool absolute = false;
        uint32_t address = 0;
    };
    // The map finds the declaration when a later part of the segment arrives, and the vector keeps
    // the order of first appearance for the output. An index enters both at the same time, in
    // SegmentBegin.
    std::map<uint32_t, Declaration> declaredSegments_;
    std::vector<uint32_t> declarationOrder_;
    // The place where content is being added. SegmentBegin sets it, Origin and InstructionLine
    // move it, and ScopeBegin reads it as the start of a scope. The offset counts from the part,
    // not from its segment.
    OgSegmentPart* currentPart_ = nullptr;
    uint32_t currentOffset_ = 0;
    uint16_t checksum_ = 0;
    // Source files by their index (lookup only), and the file of the last
    // statement record.
    std::unordered_map<DiFile*, uint32_t> fileIndex_;
    int32_t currentFile_ = -1;
    // Frame pointer offsets by the frame object's number, for the next
    // function scope.
    std::map<uint32_t, uint32_t> frameOffsets_;
    // Functions of scopes, in the order they were met (the set for lookup).
    std::vector<PaSymbol*> functionSymbols_;
    std::unordered_set<PaSymbol*> functionSymbolSet_;
    // The function whose code the scopes being written describe.
    OgAsmLabelConcrete* codeFunction_ = nullptr;
    // Names and common blocks go to the call frame section, register
    // locations to the call frame resources.
    OgPelixCfiWriter cfi_{callFrames_, callFrameResources_};

    // Symbols by their name index, types by their type index; a function
    // named so joins the module's function symbols.
    class Indices : public PqToIndex {
    public:
        explicit Indices(Impl& module) : module_(module) {}
        uint32_t SymbolIndex(PaSymbol* symbol) override {
            module_.AddFunctionSymbol(symbol);
            return module_.names_ ? module_.names_->GetKeyName(OgNameKey{std::string(), symbol})
                                  : 0;
        }
        uint32_t TypeIndex(PaType* type) override { return module_.types_.GetTypeIndex(type); }

    private:
        Impl& module_;
    };
    // Declared ahead of statements_, which is constructed from it: members are initialised in the
    // order of their declaration.
    Indices indices_{*this};
    OgPelixStatementInfoWriter statements_{indices_};

    // The location pair of a label: its segment and the offset in it, its
    // external number, or its absolute value.
    std::pair<uint32_t, uint32_t> LabelLocation(OgAsmLabelConcrete* label) {
        // The low four bits of the first number tell the form and the rest is the segment or label
        // number. Segment 5 gives 5 * 16 + 1 = 0x51 and external 3 gives 0x32, while an absolute
        // value has 0x13 and stores the value as the second number. A null label gives two zeros.
        if (!label)
            return {0, 0};
        OgLabelDefinition entry = labels_.FindLabel(label);
        if (entry.part)
            return {SegmentIndex(entry.part) * 16 + 1,
                    InSegment(entry.part, entry.offset + OgPartOrigin(entry.part))};
        if (label->IsExternal())
            return {static_cast<uint32_t>(labels_.GetLabelNumber(label)) * 16 + 2, 0};
        return {1 * 16 + 3, entry.offset};
    }
};

void OgPelixModule::Impl::WriteExternal(OgAsmLabelConcrete* label, int32_t number,
                                        const std::string& nameText) {
    // The symbol behind the label is used only when no name text is given; with a text the
    // external is written without type, source range or attributes.
    PaSymbol* debugSymbol = nameText.empty() ? labels_.LabelOrigin(label) : nullptr;
    PelixSymbolInfo info{PelixSymbolKind::External, static_cast<uint32_t>(number), 0};
    auto name = LabelName(label, debugSymbol, nameText);
    LabelledSymbol(symbols_, *name, debugSymbol ? debugSymbol->Type() : nullptr, info, debugSymbol);
    // The function record and the argument usage come directly after the symbol they belong to, so
    // nothing else may be appended to symbols_ in between.
    if (functions_.IsKnownFunction(label)) {
        records_.ExternalFunction(
            static_cast<uint16_t>(functions_.GetFunctionNumber(label)),
            OgFunctionFlags::Compute(label, debugSymbol, functions_, settings_), symbols_);
        StackUsage(functions_.GetArgFrame(label), true, symbols_);
    }
    if (debugSymbol)
        SymbolAttributes(debugSymbol, symbols_);
}

void OgPelixModule::Impl::WriteLabel(OgAsmLabelConcrete* label, OgSegmentPart* part,
                                     uint32_t value, const std::string& nameText,
                                     bool isPublic) {
    OgLabelDefinition entry = labels_.FindLabel(label);
    PaSymbol* debugSymbol = nameText.empty() ? entry.symbol : nullptr;
    bool function = functions_.IsKnownFunction(label);
    // A private label that is no function is written only with debug information, and even then
    // not if its symbol is one that the compiler made for itself.
    if (!isPublic && !function && !(Debug() && (!debugSymbol || !LeftOut(debugSymbol))))
        return;
    // Used for functions and plain labels. A variable is described through Descriptor instead,
    // which looks its label up again.
    PelixSymbolInfo info{LabelKind(part, isPublic), part ? SegmentIndex(part) : 0,
                         InSegment(part, value)};
    auto name = LabelName(label, entry.symbol, entry.text);
    PaVariableSymbol* variable = debugSymbol ? debugSymbol->AsVariableSymbol() : nullptr;
    if (variable) {
        // A variable that is not defined here has no location as its primary one.
        bool defined = (entry.flags & 1) != 0;
        OgVariableLocation primary =
            defined ? OgVariableLocation::MakeStatic(label) : OgVariableLocation();
        VariableSymbol(symbols_, *name, debugSymbol, OgVariableLocationTable::Key{debugSymbol, 0, 0},
                       PelixSymbolKind::Local, primary, nullptr, false);
    } else if (function) {
        LabelledSymbol(symbols_, *name, debugSymbol ? debugSymbol->Type() : nullptr, info,
                       debugSymbol);
        uint16_t file = 0xFFFF;
        uint32_t line = 0;
        if (debugSymbol && !debugSymbol->Position().IsEmpty()) {
            DiSourcePosition declared = debugSymbol->Position().Start();
            int32_t index = FileIndex(declared);
            if (index >= 0) {
                file = static_cast<uint16_t>(index);
                line = LineOf(declared);
            }
        }
        records_.PublicFunction(static_cast<uint16_t>(functions_.GetFunctionNumber(label)), file,
                                line, OgFunctionFlags::Compute(label, debugSymbol, functions_, settings_),
                                symbols_);
        // The order of the two usages matters as much as the flag: arguments first, then the
        // maximum of the locals.
        StackUsage(functions_.GetArgFrame(label), true, symbols_);
        StackUsage(functions_.GetLocMax(label), false, symbols_);
    } else if (isPublic || !(entry.flags & 8)) {
        // Bit 8 of the flags keeps a private label without a variable or function out of the
        // symbols; a public one is written regardless.
        LabelledSymbol(symbols_, *name, nullptr, info, nullptr);
    } else {
        return;
    }
    if (debugSymbol)
        SymbolAttributes(debugSymbol, symbols_);
}

void OgPelixModule::Impl::SegmentBegin(OgSegmentPart* part, bool absolute, uint8_t flags,
                                       uint8_t typeBits, uint32_t address, uint32_t offset) {
    uint32_t index = SegmentIndex(part);
    uint32_t start = SegmentStart(part);
    // Finds the declaration made by an earlier part of the same segment, or creates one. Nothing
    // is written yet, since later parts can still change the flags.
    auto [declared, first] = declaredSegments_.try_emplace(index);
    if (first) {
        declarationOrder_.push_back(index);
        Declaration& d = declared->second;
        d.name = part->Name();
        d.type = PelixSegmentTypeCode(part->SegmentType()) | typeBits;
        d.flags = flags;
        d.absolute = absolute;
        // The segment begins where its lowest part lies.
        d.address = address - start;
    } else if (!absolute) {
        // The segment is as aligned as its most aligned part, and kept when
        // any of its parts is a root.
        Declaration& d = declared->second;
        // The low five bits hold the alignment, and the larger one wins. Bit 7 survives only as
        // long as each part sets it, and bits 5 and 6 stay as the first part set them. First 0x82
        // and then 0x04 gives 0x04: the alignment rises to 4 and bit 7 is cleared.
        uint8_t alignment = std::max<uint8_t>(d.flags & 0x1F, flags & 0x1F);
        d.flags = static_cast<uint8_t>((d.flags & 0xE0 & (flags | 0x7F)) | alignment);
    }
    currentPart_ = part;
    currentOffset_ = offset;
    // Written for every part, also when the segment is already declared, because the content that
    // follows now belongs to a different place.
    records_.SetLocation(index, start + offset, content_);
}

void OgPelixModule::Impl::MemoryAttributes() {
    for (int n = 0; n < 256; ++n) {
        const char* name = vyr_memory_attribute_name(n);
        if (!name)
            continue;
        uint32_t flags = 0;
        // The bits do not follow the order of the sets: the third set gives 0x08 and the fourth
        // 0x04. An attribute in the first and third sets has the flags 0x09.
        static const uint32_t kFlagBits[4] = {0x01, 0x02, 0x08, 0x04};
        for (int set = 0; set < 4; ++set)
            if (settings_.attributeFlagSets[set][static_cast<size_t>(n)])
                flags |= kFlagBits[set];
        // Both stay 0 when void cannot take the attribute or has no pointer type under it. The
        // code alone stays 0 when the pointer has no index type.
        uint8_t size = 0, code = 0;
        if (PaType* memory = PaType::VoidType()->WithMemoryAttribute(static_cast<unsigned>(n))) {
            if (PaPointerType* pointer = memory->PointerTo()) {
                size = static_cast<uint8_t>(pointer->Size());
                if (PaIntegerType* index = pointer->PointerIndexType())
                    code = static_cast<uint8_t>(OgTypeHandler::PrimitiveTypeCode(index, !Level1()));
            }
        }
        records_.MemoryAttribute(static_cast<uint8_t>(n), size, code, flags, name,
                                 memoryAttributes_);
    }
    if (!Level1())
        return;
    for (int n = 0; n < 256; ++n) {
        const char* tables[4] = {PaAttributeName(static_cast<unsigned>(n)),
                                 PaExtendedAttributeName(static_cast<unsigned>(n)), nullptr,
                                 nullptr};
        // The position in the array is written as the number of the table, so the null entries
        // hold their places and are passed over.
        for (int t = 0; t < 4; ++t)
            if (tables[t])
                records_.AttributeName(static_cast<uint8_t>(t), static_cast<uint8_t>(n), tables[t],
                                       memoryAttributes_);
    }
}

namespace {

// What the module's debug collector holds for the object file: typedefs to
// write as symbols, and macros without parameters.
class OgPelixDebugStuff : public DiDebugStuffEnumerator {
public:
    OgPelixDebugStuff(OgTypeHandler& types, const OgPelixRecords& records, PelixBuffer& macros)
        : types_(types), records_(records), macros_(macros) {}
    void AddSymbol(PaSymbol* symbol) override {
        PaTypedefSymbol* typedefSymbol = symbol ? symbol->AsTypedefSymbol() : nullptr;
        // The index is not used here. The call is made so that the type handler has met the type
        // before WriteFile goes through the pending ones.
        if (typedefSymbol && symbol->Type())
            types_.GetTypeIndex(symbol->Type());
    }
    void AddMacroDefinition(const std::string& name, const std::string& parameters,
                            const std::string& body, const DiSourceRange&) override {
        // A macro with parameters is left out, because the record has room for a name and a body
        // only.
        if (parameters.empty())
            records_.MacroDefinition(name, body, macros_);
    }
    void AddMacroUndef(const std::string&, const DiSourceRange&) override {}

private:
    OgTypeHandler& types_;
    const OgPelixRecords& records_;
    PelixBuffer& macros_;
};

} // namespace

void OgPelixModule::Impl::WriteFile(bool lastModule, uint8_t hasStart, OgAsmLabel* startLabel,
                                    uint32_t startOffset) {
    // The collector runs first because it adds macros and types that the steps below write out.
    if (Debug() && debug_) {
        OgPelixDebugStuff stuff(types_, records_, macros_);
        debug_->Enumerate(stuff);
    }
    // Names are complete once every symbol and type is known; the types
    // only look names up.
    if (Debug() && Level2())
        ScopeOnlyFunctions();
    PelixBuffer names, types;
    if (assemblerModeFlag_)
        records_.PointerAttributes(
            static_cast<uint8_t>(target_default_pointer_memory_attribute),
            static_cast<uint8_t>(PaTypeToOther::Instance().DefaultFunctionMemory() & 0xFF), types);
    OgPelixTypes typeRecords(records_, types, types_, names_,
                             Level3() ? 3 : Level2() ? 2 : Level1() ? 1 : 0, settings_);
    // Has to run before TypedefSymbols() is read, as the typedefs are gathered while the types are
    // being visited.
    types_.ForEachPending(typeRecords);
    if (Debug())
        for (PaSymbol* typedefSymbol : typeRecords.TypedefSymbols()) {
            OgSymbolSpecifier name(OgNameKey{std::string(), typedefSymbol});
            LabelledSymbol(symbols_, name, typedefSymbol->Type(),
                           PelixSymbolInfo{PelixSymbolKind::Typedef, 0, 0}, typedefSymbol);
        }
    // Comes after the last symbol has been written, since at these levels symbols ask the name
    // handler for their index.
    if (Level1() && names_) {
        OgPelixNames nameRecords(records_, names);
        names_->ForEachHolder(nameRecords);
    }
    if (assemblerModeFlag_)
        MemoryAttributes();
    records_.FormatVersion(header_);
    // The declarations are written only now, when the alignment and flags of each segment include
    // all of its parts.
    for (uint32_t index : declarationOrder_) {
        const Declaration& d = declaredSegments_.at(index);
        if (d.absolute)
            records_.AbsoluteSegmentDeclaration(index, d.type, d.address, d.name, segments_);
        else
            records_.SegmentDeclaration(d.flags, index, d.type, d.name, segments_);
    }

    // The checksum starts at 0 and runs on from one section to the next. The order of this list is
    // the order in the file, so moving an entry changes both. An empty section changes neither the
    // stream nor the checksum.
    uint16_t crc = 0;
    for (const PelixBuffer* section :
         {&header_, &attributes_, &sourceFiles_, &macros_, &memoryAttributes_, &names, &types,
          &basicTypeSizes_, &segments_, &callFrames_, &callFrameResources_, &symbols_, &content_})
        crc = PelixWriteWithCrc(*section, stream_, crc);

    PelixBuffer end;
    // Null both for a missing label and for one that is not concrete. In that case the start
    // offset itself is written as the address.
    auto* label = dynamic_cast<OgAsmLabelConcrete*>(startLabel);
    if (!hasStart) {
        records_.ModuleEnd(end);
    } else if (label) {
        OgLabelDefinition entry = labels_.FindLabel(label);
        uint32_t offset =
            InSegment(entry.part, entry.offset + (entry.part ? OgPartOrigin(entry.part) : 0)) +
            startOffset;
        // A label in a part gives a start relative to its segment, which can still be moved; a
        // label with an absolute value gives a plain address.
        if (entry.part)
            records_.ModuleEndRelative(SegmentIndex(entry.part), offset, end);
        else
            records_.ModuleEndAddress(offset, end);
    } else {
        records_.ModuleEndAddress(startOffset, end);
    }
    // The end record is still covered by the checksum.
    crc = PelixWriteWithCrc(end, stream_, crc);
    checksum_ = crc;
    // The checksum is stored high byte first and is not part of its own calculation, so the result
    // of the last write is dropped. The last module of a file is followed by one more byte, 0xFF.
    PelixBuffer tail = {static_cast<uint8_t>(crc >> 8), static_cast<uint8_t>(crc)};
    if (lastModule)
        tail.push_back(0xFF);
    PelixWriteWithCrc(tail, stream_, crc);
}

// --- The filter ---------------------------------------------------------------

OgPelixModule::OgPelixModule(DiDebugStuff* debug, OgModuleLabels& labels,
                             const OgVariableLocationTable& labelUses,
                             const OgModuleFunctionsQuery& functions, OgTypeHandler& types,
                             OgNameHandler* names, const OgSettingsConcrete& settings,
                             const std::map<std::string, std::string>& runtimeModel,
                             std::ostream& stream)
    : impl_(std::make_unique<Impl>(debug, labels, labelUses, functions, types, names, settings,
                                   runtimeModel, stream)) {}

// Defined here because destroying the implementation needs its complete type, which exists only in
// this source.
OgPelixModule::~OgPelixModule() = default;

void OgPelixModule::ModuleBegin(const std::string& moduleName, uint8_t programModule) {
    Impl& m = *impl_;
    const OgSettingsConcrete& s = m.settings_;
    uint8_t language = 0x10;
    uint32_t variant = s.variant;
    if (m.debug_) {
        switch (m.debug_->LanguageKind()) {
        case 0: language = 0x10; break;
        case 1: language = 0x50; break;
        case 2:
        case 3: language = 0x60; break;
        default: language = 0; break;
        }
        // An override clears the base code and may bring its own variant, so that only the low
        // four bits say what the language is.
        if (m.debug_->LanguageOverride()) {
            language = 0;
            if (m.debug_->HasOverrideValue())
                variant = m.debug_->OverrideValue();
        }
    }
    // The base code occupies the high half of the byte and the variant the low one: 0x60 with
    // variant 0x13 gives 0x63.
    language = static_cast<uint8_t>(language | (variant & 0xF));
    // Bit 0 is the byte order and the processor option lies above it, so option 0x12 with
    // little-endian order gives 0x25.
    uint8_t processor = static_cast<uint8_t>(((s.processorOption << 1) | s.littleEndian) & 0xFF);
    m.records_.ModuleHeader(programModule != 0, processor, language, std::time(nullptr),
                            moduleName, m.header_);

    uint8_t moduleFlags = m.functions_.GetModuleFlags();
    // Combines two sources in one word, and the bits are not in their order: the third target flag
    // is 0x10, while the first module flag is 0x04. These two alone give 0x14.
    uint16_t flags = (s.targetAttributeFlags[0] ? 0x01 : 0) | (s.targetAttributeFlags[1] ? 0x02 : 0) |
                     (s.targetAttributeFlags[2] ? 0x10 : 0) | ((moduleFlags & 1) ? 0x04 : 0) |
                     ((moduleFlags & 2) ? 0x08 : 0) | ((moduleFlags & 4) ? 0x20 : 0);
    m.records_.ModuleFlags(flags, m.attributes_);
    // The target number lies above two revision digits of four bits each: target 6 with revision 2
    // and 1 is 0x0621.
    m.records_.Processor(static_cast<uint16_t>(((uint32_t{s.targetNumber} << 8) |
                                                (uint32_t{s.revision[0]} << 4) | s.revision[1]) &
                                               0xFFFF),
                         s.versionText, m.attributes_);
    // The map is ordered, so the pairs come out sorted by key whatever order they were set in.
    for (const auto& [key, value] : m.runtimeModel_)
        m.records_.RuntimeModel(key, value, m.attributes_);
    if (!s.moduleComment.empty())
        m.records_.ModuleComment(s.moduleComment, m.attributes_);
    if (m.Debug()) {
        // Kinds 2, 3 and 4 become 5, 9 and 13, others 0, and a request adds 0x10. Kind 3 on
        // request gives 9 + 16 = 25.
        uint8_t kind = s.debugKind == 2 ? 5 : s.debugKind == 3 ? 9 : s.debugKind == 4 ? 13 : 0;
        m.records_.DebugKind(static_cast<uint8_t>(kind | (s.debugRequested ? 0x10 : 0)),
                             m.attributes_);
    }
    if (m.Debug())
        m.RegisterFiles();
}

// Must be called before ModuleBegin, which registers the files from the sequence. Only the pointer
// is kept, so the sequence has to live until ModuleEnd. With null, no source ranges or files are
// written.
void OgPelixModule::SetLineSequence(const DiSourceLineSequence* lines) {
    impl_->lines_ = lines;
}

void OgPelixModule::ModuleEnd(bool lastModule, uint8_t hasStart, OgAsmLabel* startLabel,
                              uint32_t startOffset) {
    impl_->WriteFile(lastModule, hasStart, startLabel, startOffset);
}

// Holds 0 until ModuleEnd has written the module.
uint32_t OgPelixModule::Checksum() { return impl_->checksum_; }

void OgPelixModule::ExternalLabel(OgAsmLabelConcrete* label, int32_t number,
                                  const std::string& nameText) {
    impl_->WriteExternal(label, number, nameText);
}

void OgPelixModule::LabelDeclaration(OgAsmLabelConcrete* label, OgSegmentPart* part,
                                     uint32_t value, const std::string& nameText, bool isPublic) {
    impl_->WriteLabel(label, part, value, nameText, isPublic);
}

bool OgPelixModule::RelocatableSegmentBegin(OgSegmentPart* part, uint32_t alignment, int zero,
                                            int sortKind, int rootFlag, uint8_t) {
    uint8_t flags = OgPelixRecords::SegmentFlags(alignment, sortKind == 1, sortKind == 2, rootFlag == 0);
    // The parameter named zero is used as the offset in the part at which the content begins.
    impl_->SegmentBegin(part, false, flags, 0x20, 0, static_cast<uint32_t>(zero));
    return true;
}

bool OgPelixModule::AbsoluteSegmentBegin(OgSegmentPart* part, uint32_t address, int rootFlag,
                                         uint8_t) {
    // An absolute segment has no alignment or sort flags. The root flag selects its type bits
    // instead, and the address goes into the declaration.
    impl_->SegmentBegin(part, true, 0, rootFlag == 0 ? 0x40 : 0x20, address, 0);
    return true;
}

bool OgPelixModule::CommonSegmentBegin(OgSegmentPart* part, uint32_t alignment, uint32_t origin,
                                       int rootFlag, uint8_t) {
    uint8_t flags = OgPelixRecords::SegmentFlags(alignment, false, false, rootFlag == 0);
    impl_->SegmentBegin(part, false, flags, 0x60, 0, origin);
    return true;
}

void OgPelixModule::ScopeBegin(const void* scopeValue, intptr_t blockContext,
                               uint32_t inlineCallSite) {
    Impl& m = *impl_;
    if (m.Debug() && scopeValue)
        m.ScopeBegin(static_cast<DiBlock*>(const_cast<void*>(scopeValue)), blockContext,
                     inlineCallSite);
}
void OgPelixModule::ScopeEnd(const void*, intptr_t, uint32_t) {
    Impl& m = *impl_;
    if (m.Debug())
        m.records_.ScopeEnd(m.content_);
}
// From level 2 on the statement programs say where statements are.
void OgPelixModule::StatementMarker(DiStatement* statement) {
    Impl& m = *impl_;
    if (m.Debug() && !m.Level2() && statement)
        m.StatementMarker(statement);
}
void OgPelixModule::StatementInfo(const OgSourceRangeMap& info) {
    // The counterpart of StatementMarker: the level decides which of the two writes, so statements
    // are not described twice.
    Impl& m = *impl_;
    if (m.Debug() && m.Level2())
        m.statements_.Write(info, m.content_);
}
// A run-time stack's frame pointer offset, for the next function scope.
void OgPelixModule::FrameValue(BeStackObject* object, uint32_t value) {
    // A later value for the same object replaces the earlier one, and static objects are ignored.
    if (object && !object->IsStatic())
        impl_->frameOffsets_[object->Identity()] = value;
}

// A data block goes into the content where its code is: a block without
// function has no other place.
void OgPelixModule::DoCallFrameInfo(const OgCallFrameInfo& info,
                                    const std::vector<OgLabelSource>& labelSources) {
    Impl& m = *impl_;
    if (!m.Level2() || !info.GetCommon())
        return;
    // The name index is stored plus one, so that 0 can mean that there is no function.
    uint64_t function = 0;
    if (const PaFunctionSymbol* symbol = info.GetFunction(); symbol && m.names_)
        function = uint64_t{m.names_->GetKeyName(OgNameKey{
                       std::string(), const_cast<PaSymbol*>(static_cast<const PaSymbol*>(symbol))})} +
                   1;
    std::vector<std::pair<uint32_t, uint32_t>> conditions;
    for (const OgLabelSource& source : labelSources)
        conditions.push_back(m.LabelLocation(m.labels_.UseLabel(source.name)));
    // Each condition becomes a pair from LabelLocation, in the order of the label sources.
    m.cfi_.DataBlock(info, function, conditions, m.content_);
}
void OgPelixModule::Origin(uint32_t offset) {
    Impl& m = *impl_;
    // The offset counts from the part, so the record gets the start of the part added: start 0x40
    // and offset 0x10 give 0x50. Before the first segment the offset is only remembered.
    m.currentOffset_ = offset;
    if (m.currentPart_)
        m.records_.SetLocation(m.SegmentIndex(m.currentPart_),
                               m.SegmentStart(m.currentPart_) + offset, m.content_);
}

void OgPelixModule::ModeDirective(int mode) { impl_->records_.AssemblerMode(mode, impl_->content_); }

void OgPelixModule::InstructionLine(const OgAsmSource& item, uint32_t size) {
    PelixBuffer& content = impl_->content_;
    std::span<const uint8_t> code = item.Code();
    content.insert(content.end(), code.begin(), code.end());
    for (const std::vector<uint8_t>& later : item.LaterBytes())
        content.insert(content.end(), later.begin(), later.end());
    // Advances by the size given, not by the number of bytes appended. A wrong size would shift
    // the start of the scopes that follow.
    impl_->currentOffset_ += size;
}

void OgPelixModule::CallSiteInfo(OgAsmLabel* caller, const OgIdVector& callerFrame,
                                 OgAsmLabel* callee, const OgIdVector& calleeArgumentFrame) {
    Impl& m = *impl_;
    uint16_t callerNumber = static_cast<uint16_t>(m.functions_.GetFunctionNumber(caller));
    uint16_t calleeNumber = callee ? static_cast<uint16_t>(m.functions_.GetFunctionNumber(callee)) : 0;
    // A call without a known callee has the number 0, and the flag tells it from a call to the
    // function numbered 0. The usage of the caller's frame must come before that of the callee's
    // arguments.
    m.records_.CallSite(callerNumber, calleeNumber, callee == nullptr, m.content_);
    m.StackUsage(callerFrame, false, m.content_);
    m.StackUsage(calleeArgumentFrame, true, m.content_);
}
