/*
 * Collects the contents of one segment part as a growing list of assembler items, and replays them
 * at module end. Labels, statement markers, calls, functions and variable locations are stored
 * beside the items with the index of the item they stand before, so they need no offset until the
 * item list is complete. Resolve then turns indexes into offsets and enters them in the module's
 * label, function and location tables, RunAssembler assembles the items and checks their sizes,
 * and Write sends everything to an output filter as ordered events. Write first has
 * BuildStatementInfo derive the source maps, which also fills the tables that TrackScopes needs
 * for debug scopes. The state is shared through OgSegmentPartImpl, and the filling methods must be
 * called in code order, because the replay walks most lists with a single forward cursor.
 */
#include "output/OgSegmentPart.h"

#include "assembler/AsMessages.h"
#include "cfi/OgCallFrameInfo.h"
#include "console/MsConsole.h"
#include "output/OgAsmSource.h"
#include "output/OgAssemblerInterface.h"
#include "output/OgModuleLabels.h"
#include "output/OgOutput.h"
#include "output/OgOutputFilter.h"
#include "output/OgSettings.h"
#include "output/OgVariableLocation.h"
#include "output/OgSourceRangeMap.h"
#include "parser/DiBlock.h"
#include "parser/DiStatement.h"
#include "parser/DiStatementClone.h"
#include "parser/qor_specific/PaQorViews.h"
#include "util/GeCheck.h"
#include "util/GeTracer.h"

#include <algorithm>
#include <cctype>
#include <deque>
#include <map>
#include <numeric>
#include <ostream>
#include <set>
#include <tuple>
#include <utility>

namespace {

// Indexed by the segment type number, so the order of the names is part of the contract. The 17
// entries match the range 0 to 16 that AsmName accepts; a new type needs both changed.
const char* const kSegmentTypeNames[17] = {
    "UNTYPED",  "CODE",    "CONST",    "DATA",    "NEARCODE", "NEARCONST",
    "NEARDATA", "FARCODE", "FARCONST", "FARDATA", "HUGECODE", "HUGECONST",
    "HUGEDATA", "XDATA",   "IDATA",    "BIT",     "REGISTER"};

// True for a letter or underscore followed by letters, digits or underscores. Empty text and text
// such as "1x" are refused. The casts to unsigned char matter because the character functions are
// undefined for negative values.
bool IsIdentifier(const std::string& text) {
    if (text.empty() || !(text[0] == '_' || std::isalpha(static_cast<unsigned char>(text[0]))))
        return false;
    for (char c : text) {
        if (!(c == '_' || std::isalnum(static_cast<unsigned char>(c))))
            return false;
    }
    return true;
}

uint32_t InstanceOf(const DiSourceStep* step) {
    return StepInstanceNumber(step);
}

// Widens range to include more; an empty range takes it.
void Widen(DiSourceRange& range, const DiSourceRange& more) {
    if (more.IsEmpty())
        return;
    if (range.IsEmpty()) {
        range = more;
        return;
    }
    DiSourcePosition start = range.Start(), end = range.End();
    if (more.Start().Less(start))
        start = more.Start();
    if (end.Less(more.End()))
        end = more.End();
    range.SetRange(start, end);
}

} // namespace

std::string OgSegmentConstants::AsmName(int32_t type) {
    // A type outside the table is reported as an internal error and gives an empty name instead of
    // an index past the end.
    if (type < 0 || type > 16) {
        MsInternalError(
            ("OgSegmentConstants::AsmName - Unknown segment type: " + std::to_string(type))
                .c_str());
        return std::string();
    }
    return kSegmentTypeNames[type];
}

void OgSegmentConstants::AsmNameTo(std::ostream& os, int32_t type) {
    os << AsmName(type);
}

std::string OgNormalizeText(const std::string& text) {
    if (text.empty())
        return text;
    // One pass where find_first_of would look each character up in the set.
    size_t q = text.size();
    // q becomes the index of the first quote, backslash or slash, or the text's length if there is
    // none. A slash used for division stops the tab expansion as well, since the character after
    // it is not looked at.
    for (size_t i = 0; i < text.size(); ++i) {
        char c = text[i];
        if (c == '\'' || c == '"' || c == '`' || c == '\\' || c == '/') {
            q = i;
            break;
        }
    }
    std::string result;
    size_t start = 0;
    // Any other indentation is brought to exactly 8 blanks, so "\tNOP" and "  NOP" both give "
    // NOP". At most 8 characters of the old indentation are skipped; blanks beyond that stay in
    // the text.
    if (std::isspace(static_cast<unsigned char>(text[0])) && text.compare(0, 8, "        ") != 0) {
        result = std::string(8, ' ');
        size_t first = text.find_first_not_of(" \t");
        start =
            std::min({first == std::string::npos ? text.size() : first, size_t(8), text.size()});
    }
    size_t tab = text.find('\t', start);
    if (tab != std::string::npos && tab < q) {
        // Tabs up to the first quote or comment become blanks to the next
        // multiple of 8, counted from `start`.
        size_t base = result.size();
        // Leaves room for about four tabs; a text with more only makes the string grow again.
        result.reserve(base + (q - start) + 8 * 4 + (text.size() - q));
        for (size_t i = start; i < q;) {
            size_t t = text.find('\t', i);
            if (t == std::string::npos || t > q)
                t = q;
            result.append(text, i, t - i);
            if (t == q)
                break;
            // Columns are counted without the indentation in `base`. For "\tLD\tA,B" the result
            // holds 8 + 2 characters here, so 8 - 2 % 8 = 6 blanks follow "LD". At an exact
            // multiple of 8 a tab still gives 8 blanks.
            result.append(8 - (result.size() - base) % 8, ' ');
            i = t + 1;
        }
        // From the first quote or comment on, the text is copied unchanged, so tabs inside a
        // string literal keep their value.
        result.append(text, q, std::string::npos);
    } else {
        result.append(text, start, std::string::npos);
    }
    return result.empty() ? text : result;
}

// --- The part's record --------------------------------------------------------

// The debug scopes of a part and the markers their events are attached to.
struct OgPartScopes {
    // A scope is identified by block, block value and instance together; the same source block can
    // therefore appear several times when its function is inlined more than once. firstMarker is
    // the marker at which it opens.
    struct Scope {
        DiBlock* block;
        int32_t blockValue;
        uint32_t instance;
        size_t firstMarker;
    };
    // The lists below hold indexes into this vector.
    std::vector<Scope> scopes;
    // Per marker: scopes that begin there (outermost first) and that end
    // there (innermost first); and those that end with the part.
    std::vector<std::vector<size_t>> beginsAt, endsAt;
    std::vector<size_t> endsAtEnd;
};

// The data behind a part. `items` and `sizes` run in parallel, and the `index` in the other
// records is the number of items present when the record was made: the record belongs before that
// item, or at the end of the part if no item followed.
class OgSegmentPartImpl {
public:
    // Statement edges ordered by the creation of their steps.
    struct EdgeLess {
        // Compares the first steps, then the second ones, through DiStepLess instead of by
        // address, so that the edges are walked in the same order in each run.
        bool operator()(const std::pair<DiStep*, DiStep*>& a,
                        const std::pair<DiStep*, DiStep*>& b) const {
            DiStepLess less;
            if (a.first != b.first)
                return less(a.first, b.first);
            return a.second != b.second && less(a.second, b.second);
        }
    };

    // A label waiting for its offset. Resolve adds `adjustment`, which may be negative, to the
    // offset of item `index`.
    struct Placement {
        OgAsmLabelConcrete* label;
        int32_t adjustment;
        size_t index;
    };
    // `block` is the caller's block value. Together with the step's instance number it tells a
    // function's own code from the bodies inlined into it.
    struct Marker {
        DiStep* step;
        size_t index;
        int32_t block;
    };
    // Owns a clone of the location, so the caller's object need not outlive the call that added
    // it.
    struct VariableRecord {
        PaSymbol* variable;
        intptr_t blockContext;
        std::unique_ptr<OgVariableLocation> location;
        size_t index;
        uint32_t inlineCallSite;
    };
    struct FunctionEntry {
        OgFunctionRecord record;
        size_t index;
    };
    struct CallEntry {
        OgCallRecord record;
        size_t index;
    };
    struct FrameInfo {
        std::vector<OgLabelSource> labelSources;
        OgCallFrameInfo info;
    };

    OgSegmentPartImpl(OgSegmentPartConcrete& owner, const std::string& name, int32_t type,
                      int weakKind, int rootFlag, const OgSegmentPartServices& services)
        : owner(owner), segmentType(type), weakKind(weakKind), rootFlag(rootFlag), name(name),
          services(services) {}

    // The one place where items and sizes grow, which keeps them parallel. `size` is a high-water
    // mark, not a sum: after an origin of 256 and 16 bytes of code it is 272, and going back to
    // origin 0 for 4 bytes leaves offset at 4 and size at 272.
    void AddItem(OgAsmSource item, uint32_t size) {
        if (item.inlineFlag && currentFunction)
            inlineFunctions.insert(currentFunction);
        items.push_back(std::move(item));
        sizes.push_back(size);
        offset += size;
        this->size = std::max(this->size, offset);
    }

    // The index that the next item will get. Callers must take it before they add the item that
    // the record belongs to.
    size_t NextIndex() const { return items.size(); }

    // The source position of the last statement marker that has a source step.
    DiSourcePosition LastStatementPosition() const {
        // Searches backwards and passes over steps that are not source steps. Without any source
        // step the result is sNone, so messages and call records then carry no position.
        for (auto it = markers.rbegin(); it != markers.rend(); ++it) {
            if (DiSourceStep* step = it->step->AsSourceStep())
                return step->Extent().Start();
        }
        return DiSourcePosition::sNone;
    }

    // Quiet: every measured text is assembled later, which reports its
    // errors once.
    uint32_t Measure(OgAsmSource& item) {
        if (!services.assembler)
            return 0;
        AsQuietScope quiet(true);
        return services.assembler->MeasureSize(item, services.labelFinder, LastStatementPosition());
    }

    // Gives the offset of each item plus one more entry for the position after the last item,
    // which records made at the very end refer to. An origin of 100 followed by items of 2 and 3
    // bytes gives 100, 100, 102, 105.
    std::vector<uint32_t> Offsets() const {
        std::vector<uint32_t> result;
        result.reserve(items.size() + 1);
        uint32_t running = 0;
        size_t nextOrigin = 0;
        for (size_t i = 0; i < items.size(); ++i) {
            // An origin owns an item of its own, so at most one can match an index and a single
            // test is enough.
            if (nextOrigin < origins.size() && origins[nextOrigin].second == i)
                running = origins[nextOrigin++].first;
            result.push_back(running);
            running += sizes[i];
        }
        result.push_back(running);
        return result;
    }

    // Drops the cached source range. It must be called whenever markers or placements change,
    // because SourceRange is computed from those two lists.
    void Invalidate() { rangeValid = false; }

    OgSegmentPartConcrete& owner;
    int32_t number = -1;
    // The segment's index and the part's start in it; -1: not placed.
    int32_t segmentIndex = -1;
    // Meaningful only once segmentIndex is set; SegmentStart returns 0 before that.
    uint32_t segmentStart = 0;
    uint8_t special = 0;
    // The mode of the last directive. It starts at 0, so asking for mode 0 in a fresh part adds no
    // directive.
    int mode = 0;
    // The offset at which the next item will be placed. An origin can move it backwards, unlike
    // `size`.
    uint32_t offset = 0;
    uint32_t size = 0;
    int32_t segmentType;
    int weakKind;
    int rootFlag;
    std::string name;
    // The function defined last, or null before the first one. Variable locations are ignored
    // while it is null, and AddCall requires it to be set.
    OgAsmLabelConcrete* currentFunction = nullptr;
    // A deque: a big function's records are never moved as the list grows.
    std::deque<OgAsmSource> items;
    std::vector<uint32_t> sizes;
    // {offset, index of the ORG item}, in item order.
    std::vector<std::pair<uint32_t, size_t>> origins;
    // {mode, index of the directive's item}, in item order.
    std::vector<std::pair<int, size_t>> modes;
    std::vector<Placement> placements;
    // The adjustment of the label placed last, reused for labels found inside inline assembler
    // text.
    int32_t lastAdjustment = 0;
    std::vector<Marker> markers;
    std::set<std::pair<DiStep*, DiStep*>, EdgeLess> statementEdges;
    // Steps at which control leaves the code; BuildStatementInfo turns them into exits.
    std::set<DiStep*, DiStepLess> markedSteps;
    // {block value, item index}. These explicit ends replace the ones worked out from the markers.
    std::vector<std::pair<int32_t, size_t>> blockEnds;
    int32_t mainBlock = -1;
    std::vector<VariableRecord> variables;
    std::vector<FunctionEntry> functions;
    std::vector<CallEntry> calls;
    bool assembledFunction = false;
    // The item that RunAssembler is working on, which lets calls found during assembly be attached
    // to the right place.
    size_t assembling = 0;
    std::set<OgAsmLabelConcrete*> inlineFunctions;
    // Several blocks may start at one offset (the picker and the
    // conditional blocks of one entry of shared code), in the order given.
    std::multimap<uint32_t, FrameInfo> frameInfos;
    // In the order the stacks were first given a value.
    std::vector<std::pair<BeStackObject*, uint32_t>> stackValues;
    // Labels that already have a REQUIRE line, so that repeated requests add nothing.
    std::set<OgAsmLabelConcrete*> required;
    // Statement information by the offset its block starts at.
    std::map<uint32_t, std::vector<OgSourceRangeMap>> statementInfo;
    // Per statement marker: the marker at which its statement's code ends
    // (the number of markers: the end of the part).
    std::vector<size_t> blockEndTable;
    // {block value, instance} of an inlined body -> {block value of the
    // call's marker, the call statement}.
    std::map<std::pair<int32_t, uint32_t>, std::pair<int32_t, DiStatement*>> inlineCalls;
    // Set once the maps exist. Markers, edges or block ends added after that no longer reach the
    // outputs.
    bool statementInfoBuilt = false;

    void BuildStatementInfo(const OgModuleLabels& labels);
    OgPartScopes TrackScopes() const;
    // The cached result of SourceRange, with sourceName; both hold only while rangeValid is set.
    DiSourceRange range;
    std::string sourceName;
    bool rangeValid = false;
    OgSegmentPartServices services;
};

// --- Filling ----------------------------------------------------------------

OgSegmentPartConcrete::OgSegmentPartConcrete(const std::string& segmentName, int32_t segmentType,
                                             int weakKind, int rootFlag,
                                             const OgSegmentPartServices& services)
    : impl_(std::make_unique<OgSegmentPartImpl>(*this, segmentName, segmentType, weakKind, rootFlag,
                                                services)) {}

// Defaulted here because OgSegmentPartImpl is complete at this point, which its owning pointer
// needs in order to destroy it.
OgSegmentPartConcrete::~OgSegmentPartConcrete() = default;

void OgSegmentPartConcrete::SetSpecialFlag() {
    impl_->special = 1;
}

void OgSegmentPartConcrete::Org(uint32_t offset) {
    OgSegmentPartImpl& p = *impl_;
    // The origin is recorded before its item is added, so the index is that of the ORG item
    // itself. RunAssembler and Write recognise the item by this index and handle the origin
    // instead of the text.
    p.origins.emplace_back(offset, p.NextIndex());
    p.AddItem(OgAsmSource("\t" + p.services.settings->directiveWords[OgDirective::ORG] + " " +
                          std::to_string(offset)),
              0);
    // Moves the offset after the item was added. An origin counts towards the size even when no
    // code follows: an origin of 64 in an empty part gives a size of 64.
    p.offset = offset;
    p.size = std::max(p.size, offset);
}

void OgSegmentPartConcrete::PlaceLabel(OgAsmLabelConcrete* label, int32_t adjustment) {
    // Only the position in the item list is kept, since the label's value is computed in Resolve.
    // A label placed after the last item gets the end offset.
    impl_->placements.push_back({label, adjustment, impl_->NextIndex()});
    impl_->lastAdjustment = adjustment;
    impl_->Invalidate();
}

void OgSegmentPartConcrete::SetModeDirective(int mode) {
    OgSegmentPartImpl& p = *impl_;
    // A directive is added only when the mode changes. Like an origin, it is recorded with the
    // index of its own item and is not passed to the assembler.
    if (mode == p.mode)
        return;
    const std::string& text = p.services.settings->ModeDirectiveText(mode);
    p.modes.emplace_back(mode, p.NextIndex());
    p.AddItem(OgAsmSource(text), 0);
    p.mode = mode;
}

void OgSegmentPartConcrete::AddPrepared(AcInstruction* dataObject, uint32_t size) {
    // The given size is taken on trust here and compared with the assembled size in RunAssembler,
    // where a difference fails a check.
    impl_->AddItem(OgAsmSource(dataObject), size);
}

void OgSegmentPartConcrete::AddText(const std::string& text, uint32_t size) {
    impl_->AddItem(OgAsmSource(OgNormalizeText(text)), size);
}

// Adds the text line by line and returns the number of bytes measured. For "loop: NOP\nRET" the
// label loop is placed, " NOP" is added behind it, and "RET" becomes a second item. A colon counts
// as a label's only when everything before it is an identifier, so a label must begin in the first
// column.
uint32_t OgSegmentPartConcrete::AddInlineAssembler(const std::string& text) {
    OgSegmentPartImpl& p = *impl_;
    uint32_t total = 0;
    size_t start = 0;
    // The limit is inclusive so that empty text or text ending in a line break gives one last
    // empty piece, which adds no item.
    while (start <= text.size()) {
        size_t end = text.find('\n', start);
        std::string piece =
            text.substr(start, end == std::string::npos ? std::string::npos : end - start);
        size_t colon = piece.find(':');
        if (colon != std::string::npos && IsIdentifier(piece.substr(0, colon))) {
            OgAsmLabelConcrete* label = p.services.output->ModuleLabel(piece.substr(0, colon));
            label->AsmName();
            // The label is placed before the rest of the line is added, so it marks that
            // instruction. It takes over the adjustment of the label placed before it.
            PlaceLabel(label, p.lastAdjustment);
            piece.erase(0, colon + 1);
        }
        if (!piece.empty()) {
            // An instruction in the first column gets a blank in front, which OgNormalizeText
            // widens to the usual 8.
            if (!std::isspace(static_cast<unsigned char>(piece[0])))
                piece.insert(0, " ");
            // The flag marks the item as inline assembler. It decides how a size mismatch is
            // reported and makes the current function count as one with inline assembler.
            OgAsmSource item(OgNormalizeText(piece), true);
            uint32_t size = p.Measure(item);
            p.AddItem(std::move(item), size);
            total += size;
        }
        if (end == std::string::npos)
            break;
        start = end + 1;
    }
    return total;
}

// Puts the operands into the text from last to first, so that a replacement of another length does
// not shift the positions still to be used. This needs the operands in ascending order of
// position: in "MOV %0,%1" the one at 7 is replaced first and the one at 4 stays valid.
std::string OgInlineStatementText(const OgInlineAssemblerStatement& statement, OgOutput& output) {
    std::string text = statement.text;
    for (auto it = statement.operands.rbegin(); it != statement.operands.rend(); ++it) {
        std::string replacement;
        if (it->symbol) {
            replacement = output.SymbolLabel(it->symbol)->AsmName();
            // The sign is part of the number, so an addend of -2 is written as "x + -2".
            if (it->addend != 0)
                replacement += " + " + std::to_string(it->addend);
        } else {
            replacement = std::to_string(it->addend);
        }
        // A position past the end of the text is skipped, because string::replace would throw.
        if (it->position <= text.size())
            text.replace(it->position, it->length, replacement);
    }
    return text;
}

uint32_t
OgSegmentPartConcrete::AddInlineAssemblerStatement(const OgInlineAssemblerStatement& statement) {
    return AddInlineAssembler(OgInlineStatementText(statement, *impl_->services.output));
}

uint32_t OgSegmentPartConcrete::MeasureText(const std::string& text) {
    // Normalizes the text as AddText does, so both see the same line, but adds nothing to the
    // part.
    OgAsmSource item(OgNormalizeText(text));
    return impl_->Measure(item);
}

void OgSegmentPartConcrete::AddStatement(DiStep* step, int32_t blockValue) {
    // Several markers may share an index when no item was added between them; their order in the
    // list is then the order of the events.
    impl_->markers.push_back({step, impl_->NextIndex(), blockValue});
    impl_->Invalidate();
}

void OgSegmentPartConcrete::AddStatementEdge(DiStep* from, DiStep* to) {
    impl_->statementEdges.insert({from, to});
}

void OgSegmentPartConcrete::MarkStatement(DiStep* step) {
    impl_->markedSteps.insert(step);
}

void OgSegmentPartConcrete::PlaceBlockEnd(int32_t blockValue) {
    // Records the end as the current position, so it must be called after the last item of the
    // block.
    impl_->blockEnds.emplace_back(blockValue, impl_->NextIndex());
}

void OgSegmentPartConcrete::SetMainBlock(int32_t blockValue) {
    impl_->mainBlock = blockValue;
}

void OgSegmentPartConcrete::Require(OgAsmLabelConcrete* label) {
    // A label is required once per part. The line is added as an item of size 0 and, unlike an
    // origin, goes through the assembler.
    if (!impl_->required.insert(label).second)
        return;
    impl_->AddItem(OgAsmSource("\tREQUIRE " + label->AsmName()), 0);
}

void OgSegmentPartConcrete::AddVariableLocation(PaSymbol* variable, intptr_t blockContext,
                                                const OgVariableLocation& location,
                                                uint32_t inlineCallSite) {
    // A location belongs to a function's code, so what arrives before the first function is
    // dropped silently.
    if (!impl_->currentFunction)
        return;
    impl_->variables.push_back(
        {variable, blockContext, location.Clone(), impl_->NextIndex(), inlineCallSite});
}

void OgSegmentPartConcrete::SetStackValue(BeStackObject* stack, uint32_t value) {
    if (!stack)
        return;
    // A stack given a second value keeps its place in the list and only its value changes, which
    // keeps the order of the FrameValue events.
    for (auto& entry : impl_->stackValues) {
        if (entry.first == stack) {
            entry.second = value;
            return;
        }
    }
    impl_->stackValues.emplace_back(stack, value);
}

void OgSegmentPartConcrete::DefineFunction(OgAsmLabelConcrete* label, uint32_t value,
                                           const OgIdVector& argumentFrame, const OgIdVector& enter,
                                           const OgIdVector& localMaximum, bool attribute0,
                                           bool attribute1, bool attribute2, int32_t adjustment) {
    OgFunctionRecord record;
    record.label = label;
    record.value = value;
    record.argumentFrame = argumentFrame;
    record.enter = enter;
    record.localMaximum = localMaximum;
    // Packs the attributes into bits 0 to 2: attribute0 and attribute2 set give 1 | 4 = 5.
    record.attributes =
        static_cast<uint8_t>((attribute0 ? 1 : 0) | (attribute1 ? 2 : 0) | (attribute2 ? 4 : 0));
    // The record and the label get the same index, because no item is added between them.
    // currentFunction changes here, so later calls and variables belong to the new function.
    impl_->functions.push_back({record, impl_->NextIndex()});
    impl_->currentFunction = label;
    PlaceLabel(label, adjustment);
}

void OgSegmentPartConcrete::DefineFunctionOfSymbol(PaSymbol* symbol, uint32_t value,
                                                   const OgIdVector& argumentFrame,
                                                   const OgIdVector& enter,
                                                   const OgIdVector& localMaximum, bool attribute0,
                                                   bool attribute1, bool attribute2,
                                                   int32_t adjustment) {
    DefineFunction(impl_->services.labelFinder->SymbolLabel(symbol), value, argumentFrame, enter,
                   localMaximum, attribute0, attribute1, attribute2, adjustment);
}

void OgSegmentPartConcrete::AddCall(const OgIdVector& callerFrame, OgAsmLabelConcrete* callee,
                                    const OgIdVector& calleeArgumentFrame) {
    OgSegmentPartImpl& p = *impl_;
    // A call without a function has no caller to record, so DefineFunction must come first. A null
    // callee is allowed and stands for an indirect call.
    GeCheck(p.currentFunction != nullptr, "OgSegmentPart::AddCall -- no function defined");
    OgCallRecord call;
    call.caller = p.currentFunction;
    call.callerFrame = callerFrame;
    call.callee = callee;
    call.calleeArgumentFrame = calleeArgumentFrame;
    call.position = p.LastStatementPosition();
    p.calls.push_back({call, p.NextIndex()});
}

void OgSegmentPartConcrete::AddCallOfSymbol(const OgIdVector& callerFrame, PaSymbol* callee,
                                            const OgIdVector& calleeArgumentFrame) {
    AddCall(callerFrame, impl_->services.labelFinder->SymbolLabel(callee), calleeArgumentFrame);
}

void OgSegmentPartConcrete::AddIndirectCall(const OgIdVector& callerFrame,
                                            const OgIdVector& calleeArgumentFrame) {
    AddCall(callerFrame, nullptr, calleeArgumentFrame);
}

void OgSegmentPartConcrete::AddCallFrameInfo(uint32_t offset, const OgCallFrameInfo& info) {
    // Frame information is keyed by the offset in the part and not by item index. Write sends it
    // when the running offset equals the key, so an offset inside an item would not be reached.
    impl_->frameInfos.emplace(offset, OgSegmentPartImpl::FrameInfo{{}, info});
}

void OgSegmentPartConcrete::AddMarkedCallFrameInfo(uint32_t offset, const OgCallFrameInfo& info) {
    // The picker mark is set on a copy, which leaves the caller's object as it was.
    OgCallFrameInfo copy(info);
    copy.SetPicker();
    impl_->frameInfos.emplace(offset, OgSegmentPartImpl::FrameInfo{{}, copy});
}

void OgSegmentPartConcrete::AddCallFrameInfoWithLabels(
    uint32_t offset, const std::vector<OgLabelSource>& labelSources, const OgCallFrameInfo& info) {
    impl_->frameInfos.emplace(offset, OgSegmentPartImpl::FrameInfo{labelSources, info});
    for (const OgLabelSource& source : labelSources)
        impl_->services.labelFinder->UseLabelByName(source.name);
}

uint32_t OgSegmentPartConcrete::Size() const {
    // The highest offset reached, which can exceed the sum of the item sizes when there are
    // origins.
    return impl_->size;
}
const std::string& OgSegmentPartConcrete::Name() const {
    return impl_->name;
}
int32_t OgSegmentPartConcrete::SegmentType() const {
    return impl_->segmentType;
}
int32_t OgSegmentPartConcrete::Number() const {
    return impl_->number;
}
void OgSegmentPartConcrete::SetNumber(int32_t number) {
    impl_->number = number;
}
void OgSegmentPartConcrete::SetPlacement(int32_t segmentIndex, uint32_t start) {
    impl_->segmentIndex = segmentIndex;
    impl_->segmentStart = start;
}
int32_t OgSegmentPartConcrete::SegmentIndex() const {
    // Until SetPlacement is called the part's own number serves as the index, and SegmentStart
    // gives 0 to match.
    return impl_->segmentIndex >= 0 ? impl_->segmentIndex : impl_->number;
}
uint32_t OgSegmentPartConcrete::SegmentStart() const {
    return impl_->segmentIndex >= 0 ? impl_->segmentStart : 0;
}
int OgSegmentPartConcrete::WeakKind() const {
    return impl_->weakKind;
}
int OgSegmentPartConcrete::RootFlag() const {
    return impl_->rootFlag;
}
uint8_t OgSegmentPartConcrete::SpecialFlag() const {
    return impl_->special;
}
bool OgSegmentPartConcrete::HasFunction() const {
    // Covers functions defined through DefineFunction. Those found while assembling text are
    // reported by HoldsAssembledFunction instead.
    return impl_->currentFunction != nullptr;
}
void OgSegmentPartConcrete::MarkAssembledFunction() { impl_->assembledFunction = true; }
bool OgSegmentPartConcrete::HoldsAssembledFunction() const { return impl_->assembledFunction; }

void OgSegmentPartConcrete::AddAssembledCall(const OgCallRecord& call, size_t index) {
    std::vector<OgSegmentPartImpl::CallEntry>& calls = impl_->calls;
    // Keeps the calls sorted by item, with a new call behind those of the same item: index 5 goes
    // between the last 5 and the 9 in 2, 5, 5, 9. Write depends on this order, since its cursor
    // waits at the first call it has not reached and would miss a smaller index behind it.
    auto at = std::upper_bound(calls.begin(), calls.end(), index,
                               [](size_t i, const OgSegmentPartImpl::CallEntry& e) { return i < e.index; });
    calls.insert(at, {call, index});
}

// Changes while RunAssembler runs; afterwards it stays at the last item that was assembled.
size_t OgSegmentPartConcrete::AssemblingIndex() const { return impl_->assembling; }

bool OgSegmentPartConcrete::HasStatementMarkers() const {
    return !impl_->markers.empty();
}

std::vector<std::string> OgSegmentPartConcrete::ItemTexts() const {
    std::vector<std::string> texts;
    for (const OgAsmSource& item : impl_->items)
        texts.push_back(item.text);
    return texts;
}

std::vector<uint32_t> OgSegmentPartConcrete::ItemOffsets() const {
    return impl_->Offsets();
}

// --- Module end -----------------------------------------------------------------

void OgSegmentPartConcrete::Resolve(OgModuleLabels& labels, OgVariableLocationTable* locations,
                                    OgModuleFunctionsConcrete& functions) {
    OgSegmentPartImpl& p = *impl_;
    // Computed once for the whole item list, so the part must be complete before it is resolved.
    // Any later item or origin would leave the label values out of date.
    std::vector<uint32_t> offsets = p.Offsets();
    // A negative adjustment works through unsigned wraparound: offset 100 with -4 gives 96.
    for (const auto& placement : p.placements)
        labels.Define(placement.label, this,
                      offsets[placement.index] + static_cast<uint32_t>(placement.adjustment));
    // Without a location table the variable records are simply not used.
    if (locations) {
        for (const auto& record : p.variables) {
            OgVariableLocationTable::Key key{record.variable, record.inlineCallSite,
                                             record.blockContext};
            locations->Add(key, *record.location, this, offsets[record.index]);
        }
    }
    // The part's functions are entered before its calls.
    for (const auto& function : p.functions)
        functions.DefineFunction(function.record, this, offsets[function.index]);
    for (const auto& call : p.calls) {
        functions.AddCall(call.record, this, offsets[call.index]);
        // An indirect call has no label to mark as used.
        if (call.record.callee)
            labels.UseLabel(call.record.callee->Name());
    }
    for (OgAsmLabelConcrete* label : p.inlineFunctions)
        functions.SetHasInlineAsm(label);
}

void OgSegmentPartConcrete::RunAssembler() {
    GeTracerScope scope("RunAssembler", false);
    OgSegmentPartImpl& p = *impl_;
    // Offsets as the object code gives them: from the start of the segment.
    const uint32_t start = SegmentStart();
    uint32_t running = start + Origin();
    DiSourcePosition position = DiSourcePosition::sNone;
    size_t nextOrigin = 0, nextMode = 0, nextMarker = 0;
    // Clears the assembler's output part on every way out of the method, an exception included, so
    // the assembler does not keep pointing at this part.
    struct OutputPartScope {
        OgAssemblerInterface* assembler;
        ~OutputPartScope() {
            if (assembler)
                assembler->SetOutputPart(nullptr);
        }
    } outputPart{p.services.assembler};
    if (p.services.assembler)
        p.services.assembler->SetOutputPart(this);
    for (size_t i = 0; i < p.items.size(); ++i) {
        // Advances to the last source position before the item, for use in messages. It runs ahead
        // of the tests for origins and modes, so markers standing at those items are not lost.
        for (; nextMarker < p.markers.size() && p.markers[nextMarker].index == i; ++nextMarker) {
            if (DiSourceStep* step = p.markers[nextMarker].step->AsSourceStep())
                position = step->Extent().Start();
        }
        // An ORG item only sets the address. The offset given to Org counts from the start of the
        // part, hence the part's start in the segment is added.
        if (nextOrigin < p.origins.size() && p.origins[nextOrigin].second == i) {
            running = start + p.origins[nextOrigin++].first;
            continue;
        }
        if (nextMode < p.modes.size() && p.modes[nextMode].second == i) {
            ++nextMode;
            continue;
        }
        OgAsmSource& item = p.items[i];
        // Must be set before Assemble, which may lead to AssemblingIndex being asked for.
        p.assembling = i;
        uint32_t assembled = p.services.assembler->Assemble(SegmentIndex(), running, item,
                                                            p.services.labelFinder, position);
        // Advances by what was really assembled, so that after a mismatch the following items
        // still get the address at which their code lies.
        running += assembled;
        if (assembled == p.sizes[i])
            continue;
        // A wrong size in inline assembler is reported as an error at the source position. For
        // generated items it breaks a promise of the code generator and fails an internal check.
        if (item.inlineFlag) {
            MsConsole::Instance().ReportText(MsConsole::Error, MsMessageId('O', 'g', 10),
                                             DiSourceRange(position, position), item.text, nullptr);
        } else {
            GeCheck(false,
                    "Size mismatch for \"%s\", inserted as %lu bytes, assembled as %lu bytes",
                    item.text.c_str(), static_cast<unsigned long>(p.sizes[i]),
                    static_cast<unsigned long>(assembled));
        }
    }
}

DiSourceRange OgSegmentPartConcrete::SourceRange(const OgModuleLabels& labels) {
    OgSegmentPartImpl& p = *impl_;
    // The cached result is returned whatever label table is passed, until a marker or a label is
    // added.
    if (p.rangeValid)
        return p.range;
    p.range = DiSourceRange();
    p.sourceName.clear();
    for (const auto& marker : p.markers) {
        DiSourceStep* step = marker.step->AsSourceStep();
        // Steps with an instance number other than 0 come from inlined bodies. Their source lies
        // in another function and would stretch the range far beyond this part's own text.
        if (!step || InstanceOf(step) != 0)
            continue;
        Widen(p.range, step->Extent());
    }
    for (const auto& placement : p.placements) {
        PaSymbol* symbol = labels.LabelOrigin(placement.label);
        if (!symbol)
            continue;
        Widen(p.range, symbol->Position());
        const char* name = symbol->Name();
        // The name is that of the first placed label whose symbol has a non-empty name; later
        // labels only widen the range.
        if (p.sourceName.empty() && name && *name)
            p.sourceName = name;
    }
    p.rangeValid = true;
    return p.range;
}

std::string OgSegmentPartConcrete::SourceName(const OgModuleLabels& labels) {
    // Called for its side effect: it fills sourceName unless the cache is still valid.
    SourceRange(labels);
    return impl_->sourceName;
}

void OgSegmentPartConcrete::Write(OgOutputFilter& filter, const OgModuleLabels& labels) {
    OgSegmentPartImpl& p = *impl_;
    // Built by the first output and reused by the others. TrackScopes reads blockEndTable and
    // inlineCalls, which are filled here, so this has to come first.
    if (!p.statementInfoBuilt)
        p.BuildStatementInfo(labels);

    std::vector<const OgSegmentPartImpl::Marker*> debugMarkers;
    for (const auto& marker : p.markers) {
        // In a part with a function all markers are wanted. Elsewhere only assembler statements
        // outside any block are, as data parts have no statements worth showing in a debugger.
        bool wanted = HasFunction();
        if (!wanted) {
            DiSourceStep* step = marker.step->AsSourceStep();
            DiStatement* statement = step ? step->AsStatement() : nullptr;
            wanted = statement && statement->Kind() == DiStatement::kAssembly &&
                     statement->Block() == nullptr;
        }
        // The pointers lead into p.markers, whose address arithmetic is used further down, so the
        // markers must not change while the part is being written.
        if (wanted)
            debugMarkers.push_back(&marker);
    }

    // Sends the position one line before the part's first source line, ahead of the segment's
    // begin event. A special part sends none.
    if (!p.special) {
        DiSourceRange range = SourceRange(labels);
        if (!range.IsEmpty())
            filter.SourcePosition(range.Start().PreviousLine());
    }
    // A filter that refuses the segment gets none of its contents.
    if (!Accept(filter))
        return;
    for (const auto& [stack, value] : p.stackValues)
        filter.FrameValue(stack, value);

    // Markers are sent all together or not at all. One statement with a source extent that is not
    // a function's begin, or one call point, is enough to send them.
    bool sendMarkers = false;
    for (const auto* marker : debugMarkers) {
        DiSourceStep* step = marker->step->AsSourceStep();
        if (!step)
            continue;
        DiStatement* statement = step->AsStatement();
        if ((statement && !step->Extent().Equals(DiSourceRange()) &&
             statement->Kind() != DiStatement::kFuncBegin) ||
            step->AsCallPoint())
            sendMarkers = true;
    }

    // Placements and calls are recorded in item order: one cursor each.
    size_t nextPlacement = 0, nextCall = 0;
    // Sends the labels placed up to and including the index. The cursor only moves forward, so a
    // label goes out once even where the method is called twice for an item.
    auto sendLabels = [&](size_t index) {
        for (; nextPlacement < p.placements.size() && p.placements[nextPlacement].index <= index;
             ++nextPlacement) {
            OgAsmLabelConcrete* label = p.placements[nextPlacement].label;
            OgLabelDefinition entry = labels.FindLabel(label);
            // Labels that nothing uses are left out unless bit 4 of their flags is set.
            if (!label->IsUsed() && !(entry.flags & 4))
                continue;
            // A listing shows the source up to the symbol's declaration first.
            if (entry.symbol && entry.text.empty()) {
                DiSourceRange declared = entry.symbol->Position();
                if (!declared.IsEmpty())
                    filter.SourcePosition(declared.Start());
            }
            filter.LabelDefinition(label);
        }
    };
    // 64 bits wide, so that -1 differs from every offset. Items of size 0 leave the offset
    // unchanged, and this test keeps them from sending the same information again.
    int64_t lastInfoOffset = -1;
    auto sendFrameAndStatementInfo = [&](uint32_t offset) {
        if (lastInfoOffset == offset)
            return;
        lastInfoOffset = offset;
        auto [from, to] = p.frameInfos.equal_range(offset);
        for (auto frame = from; frame != to; ++frame)
            filter.DoCallFrameInfo(frame->second.info, frame->second.labelSources);
        auto info = p.statementInfo.find(offset);
        if (info != p.statementInfo.end())
            for (const OgSourceRangeMap& map : info->second)
                filter.StatementInfo(map);
    };
    OgPartScopes scopes;
    // Otherwise `scopes` stays empty, and the size test in sendMarkersAt and the empty endsAtEnd
    // list make sure that no scope events are sent.
    if (sendMarkers && HasFunction())
        scopes = p.TrackScopes();
    auto sendScopes = [&](const std::vector<size_t>& attached, bool ends) {
        for (size_t s : attached) {
            const OgPartScopes::Scope& scope = scopes.scopes[s];
            if (ends)
                filter.ScopeEnd(scope.block, scope.blockValue, scope.instance);
            else
                filter.ScopeBegin(scope.block, scope.blockValue, scope.instance);
        }
    };
    size_t nextMarker = 0;
    auto sendMarkersAt = [&](size_t index) {
        for (; nextMarker < debugMarkers.size() && debugMarkers[nextMarker]->index <= index;
             ++nextMarker) {
            if (!sendMarkers || debugMarkers[nextMarker]->index != index)
                continue;
            // debugMarkers can be a subset, while the scope lists are numbered by position in
            // p.markers; the pointer difference gives that position.
            size_t k = static_cast<size_t>(debugMarkers[nextMarker] - p.markers.data());
            if (k < scopes.endsAt.size()) {
                // Scopes that end here are closed before new ones open, so that neighbouring
                // blocks do not appear nested.
                sendScopes(scopes.endsAt[k], true);
                sendScopes(scopes.beginsAt[k], false);
            }
            DiSourceStep* step = debugMarkers[nextMarker]->step->AsSourceStep();
            if (DiStatement* statement = step ? step->AsStatement() : nullptr)
                filter.StatementMarker(statement);
        }
    };

    uint32_t running = 0;
    size_t nextOrigin = 0, nextMode = 0;
    for (size_t i = 0; i < p.items.size(); ++i) {
        // Labels of the first item go out before the frame information and the markers. For later
        // items they come after them.
        if (i == 0)
            sendLabels(0);
        sendFrameAndStatementInfo(running);
        sendMarkersAt(i);
        sendLabels(i);
        for (; nextCall < p.calls.size() && p.calls[nextCall].index == i; ++nextCall) {
            const OgCallRecord& call = p.calls[nextCall].record;
            filter.CallSiteInfo(call.caller, call.callerFrame, call.callee,
                                call.calleeArgumentFrame);
        }
        // An item is an origin, a mode directive or an instruction. The first two become events of
        // their own, and their text is not sent as an instruction line.
        if (nextOrigin < p.origins.size() && p.origins[nextOrigin].second == i) {
            running = p.origins[nextOrigin++].first;
            filter.Origin(running);
        } else if (nextMode < p.modes.size() && p.modes[nextMode].second == i) {
            filter.ModeDirective(p.modes[nextMode++].first);
        } else {
            filter.InstructionLine(p.items[i], p.sizes[i]);
            running += p.sizes[i];
        }
    }
    // Whatever stands behind the last item follows here, and it also covers a part without items:
    // last markers, scopes still open, information at the end offset, then the end labels.
    sendMarkersAt(p.items.size());
    sendScopes(scopes.endsAtEnd, true);
    sendFrameAndStatementInfo(running);
    sendLabels(p.items.size());
}

// --- Debug scopes -----------------------------------------------------------------

// A scope is a block of the source as code of this part carries it: the
// block, the block value of its markers and the inlined body it lies in.
// Each statement's block opens the chain of its enclosing blocks; the
// outermost block of an inlined body continues with the block of its call.
// A scope opens at the first marker that reaches it and closes where the
// code of the last marker that reaches it ends.
OgPartScopes OgSegmentPartImpl::TrackScopes() const {
    OgPartScopes result;
    const size_t markerCount = markers.size();
    // The size test makes sure that BuildStatementInfo has run for exactly these markers.
    if (markerCount == 0 || blockEndTable.size() != markerCount)
        return result;
    using Scope = OgPartScopes::Scope;
    std::vector<Scope>& scopes = result.scopes;
    // Lookup only; events follow the scopes' creation order.
    std::map<std::tuple<const DiBlock*, int32_t, uint32_t>, size_t> known;
    std::vector<int64_t> parent;
    std::vector<size_t> lastReach;
    // Finds a scope or creates it. scopes, parent and lastReach grow together, so one index serves
    // for all three; `added` tells the caller whether the chain above it is still to be followed.
    auto scopeOf = [&](DiBlock* block, int32_t value, uint32_t instance, size_t marker,
                       bool& added) {
        auto [it, inserted] = known.emplace(std::make_tuple(block, value, instance), scopes.size());
        added = inserted;
        if (inserted) {
            scopes.push_back(Scope{block, value, instance, marker});
            parent.push_back(-1);
            lastReach.push_back(marker);
        }
        return it->second;
    };
    // The scope after one on its chain.
    auto outer = [&](const Scope& scope, DiBlock*& block, int32_t& value, uint32_t& instance) {
        // An inner block leads to its parent in the same body, so the block value and instance
        // stay the same.
        if (const DiInnerBlock* inner = scope.block->AsInnerBlock()) {
            if (inner->Parent()) {
                block = inner->Parent();
                value = scope.blockValue;
                instance = scope.instance;
                return true;
            }
            return false;
        }
        // At a body's outermost block the chain goes on at the place of the call. It stops for
        // instance 0, which is code that was not inlined, and where no call or no block of the
        // call is known.
        auto call = inlineCalls.find({scope.blockValue, scope.instance});
        if (scope.instance == 0 || call == inlineCalls.end() || !call->second.second->Block())
            return false;
        block = call->second.second->Block();
        value = call->second.first;
        instance = InstanceOf(call->second.second);
        return true;
    };
    for (size_t k = 0; k < markerCount; ++k) {
        DiSourceStep* step = markers[k].step->AsSourceStep();
        DiStatement* statement = step ? step->AsStatement() : nullptr;
        DiBlock* block = statement ? statement->Block() : nullptr;
        if (!block)
            continue;
        bool added = false;
        size_t s = scopeOf(block, markers[k].block, InstanceOf(step), k, added);
        // Only the innermost scope is updated here. The enclosing ones are brought up to date
        // after the loop, from the inside out.
        lastReach[s] = k;
        // Only new scopes lead to scopes not seen yet: the chain above a
        // known scope is known.
        while (added) {
            DiBlock* next = nullptr;
            int32_t value = 0;
            uint32_t instance = 0;
            if (!outer(scopes[s], next, value, instance))
                break;
            size_t up = scopeOf(next, value, instance, k, added);
            // Keeps a scope from becoming its own parent.
            if (up == s)
                break;
            parent[s] = static_cast<int64_t>(up);
            s = up;
        }
    }
    // Depths, then the last marker that reaches each scope (through any
    // scope inside it), without recursion.
    const size_t count = scopes.size();
    std::vector<int64_t> depth(count, -1);
    std::vector<size_t> path;
    for (size_t s = 0; s < count; ++s) {
        size_t t = s;
        // Walks up until a scope of known depth or one without a parent, then numbers the path on
        // the way back. For a inside b inside c the path is a, b; c gets 0, b gets 1 and a gets 2.
        // The limit on the path's length ends the walk even if parents formed a ring.
        while (depth[t] < 0 && parent[t] >= 0 && path.size() <= count) {
            path.push_back(t);
            t = static_cast<size_t>(parent[t]);
        }
        if (depth[t] < 0)
            depth[t] = 0;
        for (auto it = path.rbegin(); it != path.rend(); ++it) {
            depth[*it] = depth[t] + 1;
            t = *it;
        }
        path.clear();
    }
    std::vector<size_t> byDepth(count);
    std::iota(byDepth.begin(), byDepth.end(), size_t{0});
    // Outermost first; the stable sort keeps the creation order among scopes of equal depth.
    std::stable_sort(byDepth.begin(), byDepth.end(),
                     [&](size_t a, size_t b) { return depth[a] < depth[b]; });
    // Runs from the innermost scope outwards, so a scope has taken in everything below it before
    // its own value is passed to its parent.
    for (auto it = byDepth.rbegin(); it != byDepth.rend(); ++it)
        if (parent[*it] >= 0)
            lastReach[static_cast<size_t>(parent[*it])] =
                std::max(lastReach[static_cast<size_t>(parent[*it])], lastReach[*it]);

    // A scope whose code is empty is not sent.
    std::vector<uint64_t> filled(sizes.size() + 1, 0);
    // Counts the items with code before each index, so two entries tell whether a stretch has any.
    // Sizes 0, 2, 0, 3 give 0, 0, 1, 1, 2: a scope over the third item alone has equal counts at
    // both ends and is dropped.
    for (size_t i = 0; i < sizes.size(); ++i)
        filled[i + 1] = filled[i] + (sizes[i] != 0 ? 1 : 0);
    result.beginsAt.assign(markerCount, {});
    result.endsAt.assign(markerCount, {});
    // Going by depth puts the beginnings at a marker in order from outermost to innermost. The
    // ends are collected the same way and reversed below.
    for (size_t s : byDepth) {
        const Scope& scope = scopes[s];
        size_t endMarker = blockEndTable[lastReach[s]];
        size_t from = markers[scope.firstMarker].index;
        // An end marker equal to markerCount means that the code runs to the end of the part,
        // which has no marker to attach the event to.
        size_t to = endMarker < markerCount ? markers[endMarker].index : items.size();
        if (to <= from || filled[to] == filled[from])
            continue;
        result.beginsAt[scope.firstMarker].push_back(s);
        if (endMarker < markerCount)
            result.endsAt[endMarker].push_back(s);
        else
            result.endsAtEnd.push_back(s);
    }
    // Ends innermost first.
    for (auto& ends : result.endsAt)
        std::reverse(ends.begin(), ends.end());
    std::reverse(result.endsAtEnd.begin(), result.endsAtEnd.end());
    return result;
}

// --- Statement information -------------------------------------------------------

namespace {

// The function whose code a step's statement lies in, from its block.
PaSymbol* FunctionOf(const DiSourceStep* step) {
    // A call point has no block of its own, so the statement it belongs to is used. Null is
    // returned when any link up to the function is absent.
    DiStatement* statement = step->AsStatement();
    if (!statement)
        if (DiCallPoint* call = step->AsCallPoint())
            statement = call->Statement();
    DiBlock* block = statement ? statement->Block() : nullptr;
    DiFunctionBlock* function = block ? block->EnclosingFunction() : nullptr;
    return function ? function->FunctionSymbol() : nullptr;
}

bool StandsForInlinedCall(const DiStatement* statement) {
    return statement && statement->InlinedCallPoint() != nullptr;
}

// Maps the kinds of statements and call points to the kinds used in the source maps. Call kinds 1
// to 6 are shifted to 5 to 10, so a call of kind 3 gives 7, the same as statement kind 19. What
// has no counterpart gives 0.
int32_t EntryKind(const DiSourceStep* step) {
    if (DiStatement* statement = step->AsStatement()) {
        int32_t type = statement->Kind();
        if ((type >= 1 && type <= 13) || type == 17)
            return 1;
        switch (type) {
        case 14: return 3;
        case 15: return 11;
        case 19: return 7;
        case 20: return 4;
        default: return 0;
        }
    }
    if (DiCallPoint* call = step->AsCallPoint()) {
        int32_t kind = call->Kind();
        return kind >= 1 && kind <= 6 ? kind + 4 : 0;
    }
    return 0;
}

// Where a source overlay gate enters the overlaid text: the place of its
// label, {defining part's number * 16 + 1, origin + offset}, and its number.
OgOverlayGateRecord GateRecord(const DiSourceOverlayGate& gate, const OgModuleLabels& labels) {
    OgOverlayGateRecord record;
    record.index = static_cast<int32_t>(gate.Number());
    const auto* label =
        dynamic_cast<const OgAsmLabelConcrete*>(static_cast<const OgAsmLabel*>(gate.Identity()));
    OgLabelDefinition entry = label ? labels.FindLabel(label) : OgLabelDefinition{};
    // Without a known label or a defining part the record keeps its default place. Otherwise a
    // label in part 3 gives 3 * 16 + 1 = 49 as the packed value.
    if (entry.part) {
        record.packed = static_cast<uint32_t>(entry.part->Number()) * 16 + 1;
        record.second = OgPartOrigin(entry.part) + entry.offset;
    }
    return record;
}

OgSourceRangeEntry MakeEntry(const DiSourceStep* step, bool entryPoint) {
    OgSourceRangeEntry entry;
    // An entry point takes the ranges of the step but kind 4 and no callee.
    entry.kind = entryPoint ? 4 : EntryKind(step);
    for (int i = 0; i < step->RangeCount(); ++i)
        entry.AddRange(step->Range(i));
    if (entryPoint)
        return entry;
    DiCallPoint* call = step->AsCallPoint();
    // For a statement the callee comes from the call that was inlined in its place, if there is
    // one. For a call point it is the call itself.
    if (DiStatement* statement = step->AsStatement())
        call = statement->InlinedCallPoint();
    if (call) {
        entry.symbol = static_cast<PaSymbol*>(const_cast<void*>(call->DirectCallee()));
        // The type is filled in only for calls without a direct callee, so an entry has a symbol
        // or a type but not both.
        if (!entry.symbol)
            entry.type = static_cast<PaType*>(const_cast<void*>(call->IndirectCallee()));
    }
    return entry;
}

// Drops the entry points that repeat what a statement says, the inlined
// calls whose body starts at once and the statements that no code of the
// range follows; what control did after a dropped statement it now does
// after the statements that led to it.
OgSourceRangeMap Compact(const OgSourceRangeMap& map) {
    uint32_t count = map.StatementCount();
    std::vector<bool> dropped(count, false);
    // The last kept statement of kind 1 or 4, against which entry points are compared. An entry of
    // kind 12 clears it, so a following entry point is not judged by what came before.
    int64_t reference = -1;
    for (uint32_t x = 0; x < count; ++x) {
        const OgSourceRangeEntry& entry = map.Statement(x);
        // At or past the end of the range no code follows the statement.
        if (map.CodeOffset(x) >= map.Size()) {
            dropped[x] = true;
            continue;
        }
        bool nextAtSameOffset = x + 1 < count && map.CodeOffset(x + 1) == map.CodeOffset(x);
        // An entry point is redundant when it repeats the ranges of the reference, or when a
        // statement of kind 1 follows at the same offset and says the same by itself.
        if (entry.kind == 4)
            dropped[x] = (reference >= 0 && entry.SameRanges(map.Statement(
                                                static_cast<uint32_t>(reference)))) ||
                         (nextAtSameOffset && map.Statement(x + 1).kind == 1);
        else if (entry.kind == 7)
            dropped[x] = nextAtSameOffset;
        if (dropped[x])
            continue;
        if (entry.kind == 1 || entry.kind == 4)
            reference = x;
        else if (entry.kind == 12)
            reference = -1;
    }

    OgSourceRangeMap result = OgSourceRangeMap::Create(
        map.Size(), map.AddressUnit(), map.Function(), map.Inlined(), map.Main(), map.BlockValue());
    std::vector<uint32_t> renumbered(count, 0);
    // Kept statements get new numbers from the result map. The 0 left for dropped ones is not
    // read, since the edges below lead to kept statements only.
    for (uint32_t x = 0; x < count; ++x)
        if (!dropped[x])
            renumbered[x] = result.Insert(map.Statement(x), map.CodeOffset(x));

    // Where control goes after each dropped statement, as kept statements
    // (and count for leaving the range), found without recursion.
    const uint32_t kLeave = count;
    std::vector<std::vector<uint32_t>> targets(count);
    std::vector<uint8_t> state(count, 0); // 0 new, 1 on the stack, 2 done
    // Depth-first walk with its own stack, so a long run of dropped statements cannot exhaust the
    // call stack. A statement is finished after the dropped statements it leads to.
    auto resolve = [&](uint32_t start) {
        std::vector<std::pair<uint32_t, size_t>> stack{{start, 0}};
        state[start] = 1;
        while (!stack.empty()) {
            auto& [d, next] = stack.back();
            std::vector<uint32_t> successors = map.Successors(d);
            if (next < successors.size()) {
                // `next` is advanced before push_back, which may move the stack and leave d and
                // next dangling; `continue` then binds them again.
                uint32_t y = successors[next++];
                if (y < count && dropped[y] && state[y] == 0) {
                    state[y] = 1;
                    stack.push_back({y, 0});
                }
                continue;
            }
            // Kept successors are taken as they are, and dropped ones contribute their own
            // targets. With 0 and 3 kept and 0 -> 1 -> 2 -> 3, statement 2 gets {3}, then 1 gets
            // {3}, and the result has the edge 0 -> 3. The set removes duplicates.
            std::set<uint32_t> found;
            for (uint32_t y : successors) {
                if (y >= count)
                    found.insert(kLeave);
                else if (!dropped[y])
                    found.insert(y);
                else
                    found.insert(targets[y].begin(), targets[y].end());
            }
            if (map.IsExit(d))
                found.insert(kLeave);
            targets[d].assign(found.begin(), found.end());
            state[d] = 2;
            stack.pop_back();
        }
    };
    for (uint32_t x = 0; x < count; ++x)
        if (dropped[x] && state[x] == 0)
            resolve(x);

    for (uint32_t x = 0; x < count; ++x) {
        if (dropped[x])
            continue;
        if (map.IsExit(x))
            result.AddExit(renumbered[x]);
        for (uint32_t y : map.Successors(x)) {
            std::vector<uint32_t> to;
            // A successor number outside the map stands for leaving the range and becomes an exit.
            if (y >= count)
                to.push_back(kLeave);
            else if (dropped[y])
                to = targets[y];
            else
                to.push_back(y);
            for (uint32_t t : to) {
                if (t == kLeave)
                    result.AddExit(renumbered[x]);
                else
                    result.AddSuccessor(renumbered[x], renumbered[t]);
            }
        }
    }
    return result;
}

} // namespace

void OgSegmentPartImpl::BuildStatementInfo(const OgModuleLabels& labels) {
    // Set before the early return as well, so a part without markers is not tried again for the
    // next output.
    statementInfoBuilt = true;
    if (markers.empty())
        return;
    const std::vector<uint32_t> offsets = Offsets();
    const size_t markerCount = markers.size();

    // One body of code in the part: the code of a block value, or one inlined copy of it, told
    // apart by the instance number. `end` starts as the part's size and is corrected below; a
    // block without positions gets no map in the output.
    struct Block {
        size_t firstMarker;
        uint32_t end;
        bool hasPositions;
        PaSymbol* function;
        bool inlined;
        bool main;
        int32_t blockValue;
    };
    std::vector<Block> blocks;
    std::map<std::pair<int32_t, uint32_t>, size_t> blockOf;
    // Per marker {index of its block, offset}, with -1 for steps that are not source steps, and
    // one closing entry at the part's size.
    std::vector<std::pair<int64_t, uint32_t>> markerTable;
    markerTable.reserve(markerCount + 1);
    auto findBlock = [&](int32_t value, uint32_t instance) -> int64_t {
        auto it = blockOf.find({value, instance});
        return it == blockOf.end() ? -1 : static_cast<int64_t>(it->second);
    };

    // 1. Blocks.
    for (size_t k = 0; k < markerCount; ++k) {
        const Marker& m = markers[k];
        DiSourceStep* step = m.step->AsSourceStep();
        uint32_t at = offsets[m.index];
        if (!step) {
            markerTable.emplace_back(-1, at);
            continue;
        }
        uint32_t instance = InstanceOf(step);
        // blocks.size() is the index the new block will get if the key was not there yet;
        // otherwise the existing index is returned.
        auto [it, added] = blockOf.emplace(std::make_pair(m.block, instance), blocks.size());
        if (added) {
            DiStatement* statement = step->AsStatement();
            bool bare = statement && statement->Kind() == DiStatement::kAssembly &&
                        statement->Block() == nullptr;
            blocks.push_back(Block{k, size, false, bare ? nullptr : FunctionOf(step),
                                   instance != 0, m.block == mainBlock, m.block});
        }
        Block& block = blocks[it->second];
        // One marker with a real first range is enough for the whole block.
        if (step->RangeCount() > 0 && !step->Range(0).Equals(DiSourceRange()))
            block.hasPositions = true;
        markerTable.emplace_back(static_cast<int64_t>(it->second), at);
    }
    markerTable.emplace_back(-1, size);

    blockEndTable.assign(markerCount, 0);
    {
        // Per block, the statement being followed and the last marker that still waits for its
        // end.
        std::vector<DiStatement*> current(blocks.size(), nullptr);
        std::vector<int64_t> remembered(blocks.size(), -1);
        for (size_t k = 0; k < markerCount; ++k) {
            int64_t u = markerTable[k].first;
            if (u < 0)
                continue;
            DiSourceStep* step = markers[k].step->AsSourceStep();
            // A new marker in the caller's block shows that the body inlined by the previous
            // statement is over. With the call at marker 0, its body at 1 and 2 and the caller's
            // next statement at 3, the body ends at marker 3 and the table becomes 0 -> 3, 1 -> 2,
            // 2 -> 3.
            if (StandsForInlinedCall(current[u])) {
                int64_t body = findBlock(markers[k].block, InlinedCallInstanceNumber(current[u]));
                if (body >= 0) {
                    blocks[body].end = markerTable[k].second;
                    if (remembered[body] >= 0) {
                        blockEndTable[remembered[body]] = k;
                        remembered[body] = -1;
                    }
                }
            }
            // The entry may be written several times. A marker without a statement, such as a call
            // point, does not replace the remembered one, so the end moves on to the next
            // statement of the same block.
            if (remembered[u] >= 0)
                blockEndTable[remembered[u]] = k;
            current[u] = step->AsStatement();
            if (current[u])
                remembered[u] = static_cast<int64_t>(k);
        }
        // Statements that nothing followed run to the end of the part.
        for (int64_t r : remembered)
            if (r >= 0)
                blockEndTable[r] = markerCount;
    }
    for (const auto& [value, index] : blockEnds) {
        // Instance 0 is the block's own code; ends of inlined bodies stay as found above.
        int64_t b = findBlock(value, 0);
        if (b >= 0)
            blocks[b].end = offsets[index];
    }

    // 2. Maps.
    uint32_t unit = 0;
    // The greatest common divisor of the item sizes, as gcd(0, n) is n: sizes 2, 4, 0 and 6 give
    // 2. If no item has a size the result is 0, which is then replaced by 1.
    for (uint32_t s : sizes)
        unit = std::gcd(unit, s);
    if (unit == 0)
        unit = 1;
    std::vector<OgSourceRangeMap> maps;
    std::vector<uint32_t> starts;
    for (Block& block : blocks) {
        uint32_t start = markerTable[block.firstMarker].second;
        // An inlined body without any code is not worth a map.
        if (block.inlined && start == block.end)
            block.hasPositions = false;
        starts.push_back(start);
        // An origin can put the end below the start; the test keeps the unsigned subtraction from
        // wrapping to a huge size.
        maps.push_back(OgSourceRangeMap::Create(block.end >= start ? block.end - start : 0, unit,
                                                block.function, block.inlined, block.main,
                                                block.blockValue));
    }
    using Occurrence = std::pair<size_t, uint32_t>;
    // {block, statement number in its map} for each time a step was marked. A step has several
    // when its code was emitted more than once.
    std::map<DiStep*, std::vector<Occurrence>, DiStepLess> occurrences;
    // Later markers of the same step overwrite earlier ones.
    std::map<DiStep*, size_t, DiStepLess> lastMarker;
    // The blocks of each block value, in block order.
    std::map<int32_t, std::vector<size_t>> blocksOfValue;
    for (size_t g = 0; g < blocks.size(); ++g)
        blocksOfValue[blocks[g].blockValue].push_back(g);
    // Something for the loop below to run over when no block has the gate's value.
    const std::vector<size_t> noBlocks;
    for (size_t k = 0; k < markerCount; ++k) {
        lastMarker[markers[k].step] = k;
        int64_t b = markerTable[k].first;
        if (b < 0) {
            if (DiSourceOverlayGate* gate = markers[k].step->AsSourceOverlayGate()) {
                auto sameValue = blocksOfValue.find(markers[k].block);
                for (size_t g : sameValue == blocksOfValue.end() ? noBlocks : sameValue->second) {
                    uint32_t o = markerTable[k].second;
                    // A gate goes into each block of its value whose code reaches the offset, the
                    // end included: a block from 40 with 20 bytes takes 40 to 60. One exactly at
                    // the end is dropped again by Compact.
                    if (o < starts[g] ||
                        o > starts[g] + maps[g].Size())
                        continue;
                    OgSourceRangeEntry entry;
                    entry.kind = 12;
                    entry.gate = GateRecord(*gate, labels);
                    occurrences[markers[k].step].emplace_back(
                        g, maps[g].Insert(entry, o - starts[g]));
                }
            }
            continue;
        }
        DiSourceStep* step = markers[k].step->AsSourceStep();
        OgSourceRangeMap& map = maps[b];
        uint32_t at = markerTable[k].second - starts[b];
        // A map has to start with something that marks the entry. When the first step is a call
        // point, an entry point at the same offset is put before it and linked to it, while edges
        // from elsewhere still lead to the call point itself.
        if (map.Empty() && !step->AsStatement()) {
            uint32_t entry = map.Insert(MakeEntry(step, true), at);
            uint32_t own = map.Insert(MakeEntry(step, false), at);
            map.AddSuccessor(entry, own);
            occurrences[markers[k].step].emplace_back(b, own);
        } else {
            occurrences[markers[k].step].emplace_back(b, map.Insert(MakeEntry(step, false), at));
        }
    }
    auto firstOccurrence = [&](DiStep* step) -> const Occurrence* {
        auto it = occurrences.find(step);
        return it == occurrences.end() || it->second.empty() ? nullptr : &it->second.front();
    };
    // Body block -> {block of the call statement's first occurrence, call}.
    std::map<size_t, std::pair<size_t, DiStatement*>> chain;
    for (size_t k = 0; k < markerCount; ++k) {
        DiSourceStep* step = markers[k].step->AsSourceStep();
        DiStatement* call = step ? step->AsStatement() : nullptr;
        if (!StandsForInlinedCall(call))
            continue;
        uint32_t n = InlinedCallInstanceNumber(call);
        int64_t body = findBlock(markers[k].block, n);
        const Occurrence* first = firstOccurrence(call);
        // The chain needs both a body with markers and a known call. inlineCalls is filled in
        // either case, as TrackScopes looks calls up by block value and instance.
        if (body >= 0 && first)
            chain[static_cast<size_t>(body)] = {first->first, call};
        inlineCalls[{markers[k].block, n}] = {markers[k].block, call};
    }

    // 3. Edges.
    for (const auto& [from, to] : statementEdges) {
        const Occurrence* f = firstOccurrence(from);
        auto toIt = occurrences.find(to);
        if (!f || toIt == occurrences.end())
            continue;
        for (const Occurrence& t : toIt->second) {
            // Within one block the edge can be entered directly. Maps know only their own
            // statements, so an edge between blocks has to be expressed through exits and calls.
            if (f->first == t.first) {
                maps[f->first].AddSuccessor(f->second, t.second);
                continue;
            }
            size_t k = lastMarker[to];
            uint32_t o = markerTable[k].second;
            bool added = false, ledOut = false;
            // Looks at the markers at the same offset from the target's last marker on. One in the
            // source's own block takes the edge; the first one in another block is treated as the
            // place where control leaves an inlined body.
            for (; k < markerCount && markerTable[k].second == o; ++k) {
                const Occurrence* there = firstOccurrence(markers[k].step);
                if (!there)
                    continue;
                if (!added && there->first == f->first) {
                    maps[f->first].AddSuccessor(f->second, there->second);
                    added = true;
                    continue;
                }
                if (ledOut)
                    continue;
                ledOut = true;
                std::vector<const Occurrence*> passed;
                size_t block = f->first;
                for (auto link = chain.find(block); link != chain.end();
                     link = chain.find(block)) {
                    const Occurrence* call = firstOccurrence(link->second.second);
                    if (!call)
                        break;
                    // The calling block was reached: its call statement leads to the target, and
                    // everything inside is left. If f lies in body C, inlined by c2 in B, which c1
                    // in A inlined, a jump to t in A gives c1 -> t and exits for f and c2.
                    if (link->second.first == there->first) {
                        maps[call->first].AddSuccessor(call->second, there->second);
                        maps[f->first].AddExit(f->second);
                        for (const Occurrence* p : passed)
                            maps[p->first].AddExit(p->second);
                        break;
                    }
                    passed.push_back(call);
                    block = link->second.first;
                }
            }
        }
    }

    // 4. Exits.
    for (DiStep* step : markedSteps) {
        auto it = occurrences.find(step);
        if (it == occurrences.end())
            continue;
        for (const Occurrence& o : it->second) {
            maps[o.first].AddExit(o.second);
            size_t block = o.first;
            // Leaving the code from an inlined body leaves the enclosing bodies too, so the call
            // statements up the chain are marked as exits as well.
            for (auto link = chain.find(block); link != chain.end(); link = chain.find(block)) {
                const Occurrence* call = firstOccurrence(link->second.second);
                if (!call)
                    break;
                maps[call->first].AddExit(call->second);
                block = link->second.first;
            }
        }
    }

    // 5, 6. Compaction; maps with code are kept by their start.
    for (size_t b = 0; b < blocks.size(); ++b) {
        if (!blocks[b].hasPositions)
            continue;
        // Done last, because dropping a statement redirects its edges and exits, which must all be
        // known by then. Blocks that start at the same offset share an entry, in block order.
        OgSourceRangeMap compact = Compact(maps[b]);
        if (compact.Size() != 0)
            statementInfo[starts[b]].push_back(std::move(compact));
    }
}

// --- Kinds ------------------------------------------------------------------------

bool OgNormalSegmentPart::Accept(OgOutputFilter& filter) {
    // Called by Write to open the segment in the way that suits this kind of part; the result
    // decides whether the contents are sent.
    return filter.RelocatableSegmentBegin(this, alignment_, 0, sortKind_, RootFlag(),
                                          SpecialFlag());
}

bool OgAbsoluteSegmentPart::Accept(OgOutputFilter& filter) {
    return filter.AbsoluteSegmentBegin(this, address_, RootFlag(), SpecialFlag());
}

bool OgCommonSegmentPart::Accept(OgOutputFilter& filter) {
    return filter.CommonSegmentBegin(this, alignment_, origin_, RootFlag(), SpecialFlag());
}

uint32_t OgPartOrigin(const OgSegmentPart* part) {
    // A null part or one of another class gives origin 0.
    auto concrete = dynamic_cast<const OgSegmentPartConcrete*>(part);
    return concrete ? concrete->Origin() : 0;
}
