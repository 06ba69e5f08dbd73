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
#include "parser/DiStatement.h"
#include "parser/qor_specific/PaQorViews.h"
#include "util/GeCheck.h"
#include "util/GeTracer.h"

#include <cctype>
#include <deque>
#include <map>
#include <ostream>
#include <set>
#include <utility>

namespace {

const char* const kSegmentTypeNames[17] = {
    "UNTYPED",  "CODE",    "CONST",    "DATA",    "NEARCODE", "NEARCONST",
    "NEARDATA", "FARCODE", "FARCONST", "FARDATA", "HUGECODE", "HUGECONST",
    "HUGEDATA", "XDATA",   "IDATA",    "BIT",     "REGISTER"};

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
    DiStatement* statement = step->AsStatement();
    return statement ? statement->InstanceNumber() : 0;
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
    size_t q = text.find_first_of("'\"`\\/");
    if (q == std::string::npos)
        q = text.size();
    std::string result;
    size_t start = 0;
    if (std::isspace(static_cast<unsigned char>(text[0])) && text.compare(0, 8, "        ") != 0) {
        result = std::string(8, ' ');
        size_t first = text.find_first_not_of(" \t");
        start =
            std::min({first == std::string::npos ? text.size() : first, size_t(8), text.size()});
    }
    size_t tab = text.find('\t', start);
    if (tab != std::string::npos && tab < q) {
        std::string piece;
        for (size_t i = start; i < q; ++i) {
            if (text[i] == '\t')
                piece.append(8 - piece.size() % 8, ' ');
            else
                piece += text[i];
        }
        result += piece + text.substr(q);
    } else {
        result += text.substr(start);
    }
    return result.empty() ? text : result;
}

// --- The part's record --------------------------------------------------------

class OgSegmentPartImpl {
public:
    // Statement edges ordered by the creation of their steps.
    struct EdgeLess {
        bool operator()(const std::pair<DiStep*, DiStep*>& a,
                        const std::pair<DiStep*, DiStep*>& b) const {
            DiStepLess less;
            if (a.first != b.first)
                return less(a.first, b.first);
            return a.second != b.second && less(a.second, b.second);
        }
    };

    struct Placement {
        OgAsmLabelConcrete* label;
        int32_t adjustment;
        size_t index;
    };
    struct Marker {
        DiStep* step;
        size_t index;
        int32_t block;
    };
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

    void AddItem(OgAsmSource item, uint32_t size) {
        if (item.inlineFlag && currentFunction)
            inlineFunctions.insert(currentFunction);
        items.push_back(std::move(item));
        sizes.push_back(size);
        offset += size;
        this->size = std::max(this->size, offset);
    }

    size_t NextIndex() const { return items.size(); }

    // The source position of the last statement marker that has a source step.
    DiSourcePosition LastStatementPosition() const {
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

    std::vector<uint32_t> Offsets() const {
        std::vector<uint32_t> result;
        result.reserve(items.size() + 1);
        uint32_t running = 0;
        size_t nextOrigin = 0;
        for (size_t i = 0; i < items.size(); ++i) {
            if (nextOrigin < origins.size() && origins[nextOrigin].second == i)
                running = origins[nextOrigin++].first;
            result.push_back(running);
            running += sizes[i];
        }
        result.push_back(running);
        return result;
    }

    void Invalidate() { rangeValid = false; }

    OgSegmentPartConcrete& owner;
    int32_t number = -1;
    // The segment's index and the part's start in it; -1: not placed.
    int32_t segmentIndex = -1;
    uint32_t segmentStart = 0;
    uint8_t special = 0;
    int mode = 0;
    uint32_t offset = 0;
    uint32_t size = 0;
    int32_t segmentType;
    int weakKind;
    int rootFlag;
    std::string name;
    OgAsmLabelConcrete* currentFunction = nullptr;
    // A deque: a big function's records are never moved as the list grows.
    std::deque<OgAsmSource> items;
    std::vector<uint32_t> sizes;
    std::vector<std::pair<uint32_t, size_t>> origins;
    std::vector<std::pair<int, size_t>> modes;
    std::vector<Placement> placements;
    int32_t lastAdjustment = 0;
    std::vector<Marker> markers;
    std::set<std::pair<DiStep*, DiStep*>, EdgeLess> statementEdges;
    std::set<DiStep*, DiStepLess> markedSteps;
    std::vector<std::pair<int32_t, size_t>> blockEnds;
    int32_t mainBlock = -1;
    std::vector<VariableRecord> variables;
    std::vector<FunctionEntry> functions;
    std::vector<CallEntry> calls;
    std::set<OgAsmLabelConcrete*> inlineFunctions;
    std::map<uint32_t, FrameInfo> frameInfos;
    // In the order the stacks were first given a value.
    std::vector<std::pair<BeStackObject*, uint32_t>> stackValues;
    std::set<OgAsmLabelConcrete*> required;
    // Statement information by offset; the statement tables are not built
    // yet, so it stays empty.
    std::map<uint32_t, OgStatementInfoMap> statementInfo;
    bool statementInfoBuilt = false;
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

OgSegmentPartConcrete::~OgSegmentPartConcrete() = default;

void OgSegmentPartConcrete::SetSpecialFlag() {
    impl_->special = 1;
}

void OgSegmentPartConcrete::Org(uint32_t offset) {
    OgSegmentPartImpl& p = *impl_;
    p.origins.emplace_back(offset, p.NextIndex());
    p.AddItem(OgAsmSource("\t" + p.services.settings->directiveWords[OgDirective::ORG] + " " +
                          std::to_string(offset)),
              0);
    p.offset = offset;
    p.size = std::max(p.size, offset);
}

void OgSegmentPartConcrete::PlaceLabel(OgAsmLabelConcrete* label, int32_t adjustment) {
    impl_->placements.push_back({label, adjustment, impl_->NextIndex()});
    impl_->lastAdjustment = adjustment;
    impl_->Invalidate();
}

void OgSegmentPartConcrete::SetModeDirective(int mode) {
    OgSegmentPartImpl& p = *impl_;
    if (mode == p.mode)
        return;
    const std::string& text = p.services.settings->ModeDirectiveText(mode);
    p.modes.emplace_back(mode, p.NextIndex());
    p.AddItem(OgAsmSource(text), 0);
    p.mode = mode;
}

void OgSegmentPartConcrete::AddPrepared(AcInstruction* dataObject, uint32_t size) {
    impl_->AddItem(OgAsmSource(dataObject), size);
}

void OgSegmentPartConcrete::AddText(const std::string& text, uint32_t size) {
    impl_->AddItem(OgAsmSource(OgNormalizeText(text)), size);
}

uint32_t OgSegmentPartConcrete::AddInlineAssembler(const std::string& text) {
    OgSegmentPartImpl& p = *impl_;
    uint32_t total = 0;
    size_t start = 0;
    while (start <= text.size()) {
        size_t end = text.find('\n', start);
        std::string piece =
            text.substr(start, end == std::string::npos ? std::string::npos : end - start);
        size_t colon = piece.find(':');
        if (colon != std::string::npos && IsIdentifier(piece.substr(0, colon))) {
            OgAsmLabelConcrete* label = p.services.output->ModuleLabel(piece.substr(0, colon));
            label->AsmName();
            PlaceLabel(label, p.lastAdjustment);
            piece.erase(0, colon + 1);
        }
        if (!piece.empty()) {
            if (!std::isspace(static_cast<unsigned char>(piece[0])))
                piece.insert(0, " ");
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

std::string OgInlineStatementText(const OgInlineAssemblerStatement& statement, OgOutput& output) {
    std::string text = statement.text;
    for (auto it = statement.operands.rbegin(); it != statement.operands.rend(); ++it) {
        std::string replacement;
        if (it->symbol) {
            replacement = output.SymbolLabel(it->symbol)->AsmName();
            if (it->addend != 0)
                replacement += " + " + std::to_string(it->addend);
        } else {
            replacement = std::to_string(it->addend);
        }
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
    OgAsmSource item(OgNormalizeText(text));
    return impl_->Measure(item);
}

void OgSegmentPartConcrete::AddStatement(DiStep* step, int32_t blockValue) {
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
    impl_->blockEnds.emplace_back(blockValue, impl_->NextIndex());
}

void OgSegmentPartConcrete::SetMainBlock(int32_t blockValue) {
    impl_->mainBlock = blockValue;
}

void OgSegmentPartConcrete::Require(OgAsmLabelConcrete* label) {
    if (!impl_->required.insert(label).second)
        return;
    impl_->AddItem(OgAsmSource("\tREQUIRE " + label->AsmName()), 0);
}

void OgSegmentPartConcrete::AddVariableLocation(PaSymbol* variable, intptr_t blockContext,
                                                const OgVariableLocation& location,
                                                uint32_t inlineCallSite) {
    if (!impl_->currentFunction)
        return;
    impl_->variables.push_back(
        {variable, blockContext, location.Clone(), impl_->NextIndex(), inlineCallSite});
}

void OgSegmentPartConcrete::SetStackValue(BeStackObject* stack, uint32_t value) {
    if (!stack)
        return;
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
    record.attributes =
        static_cast<uint8_t>((attribute0 ? 1 : 0) | (attribute1 ? 2 : 0) | (attribute2 ? 4 : 0));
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
    impl_->frameInfos.insert_or_assign(offset, OgSegmentPartImpl::FrameInfo{{}, info});
}

void OgSegmentPartConcrete::AddMarkedCallFrameInfo(uint32_t offset, const OgCallFrameInfo& info) {
    OgCallFrameInfo copy(info);
    copy.SetPicker();
    impl_->frameInfos.insert_or_assign(offset, OgSegmentPartImpl::FrameInfo{{}, copy});
}

void OgSegmentPartConcrete::AddCallFrameInfoWithLabels(
    uint32_t offset, const std::vector<OgLabelSource>& labelSources, const OgCallFrameInfo& info) {
    impl_->frameInfos.insert_or_assign(offset, OgSegmentPartImpl::FrameInfo{labelSources, info});
    for (const OgLabelSource& source : labelSources)
        impl_->services.labelFinder->UseLabelByName(source.name);
}

uint32_t OgSegmentPartConcrete::Size() const {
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
    return impl_->currentFunction != nullptr;
}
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
    std::vector<uint32_t> offsets = p.Offsets();
    for (const auto& placement : p.placements)
        labels.Define(placement.label, this,
                      offsets[placement.index] + static_cast<uint32_t>(placement.adjustment));
    if (locations) {
        for (const auto& record : p.variables) {
            OgVariableLocationTable::Key key{record.variable, record.inlineCallSite,
                                             record.blockContext};
            locations->Add(key, *record.location, this, offsets[record.index]);
        }
    }
    for (const auto& function : p.functions)
        functions.DefineFunction(function.record, this, offsets[function.index]);
    for (const auto& call : p.calls) {
        functions.AddCall(call.record, this, offsets[call.index]);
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
    for (size_t i = 0; i < p.items.size(); ++i) {
        for (; nextMarker < p.markers.size() && p.markers[nextMarker].index == i; ++nextMarker) {
            if (DiSourceStep* step = p.markers[nextMarker].step->AsSourceStep())
                position = step->Extent().Start();
        }
        if (nextOrigin < p.origins.size() && p.origins[nextOrigin].second == i) {
            running = start + p.origins[nextOrigin++].first;
            continue;
        }
        if (nextMode < p.modes.size() && p.modes[nextMode].second == i) {
            ++nextMode;
            continue;
        }
        OgAsmSource& item = p.items[i];
        uint32_t assembled = p.services.assembler->Assemble(SegmentIndex(), running, item,
                                                            p.services.labelFinder, position);
        running += assembled;
        if (assembled == p.sizes[i])
            continue;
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
    if (p.rangeValid)
        return p.range;
    p.range = DiSourceRange();
    p.sourceName.clear();
    for (const auto& marker : p.markers) {
        DiSourceStep* step = marker.step->AsSourceStep();
        if (!step || InstanceOf(step) != 0)
            continue;
        Widen(p.range, step->Extent());
    }
    for (const auto& placement : p.placements) {
        PaSymbol* symbol = labels.LabelOrigin(placement.label);
        if (!symbol)
            continue;
        const char* name = symbol->Name();
        if (p.sourceName.empty() && name && *name)
            p.sourceName = name;
    }
    p.rangeValid = true;
    return p.range;
}

std::string OgSegmentPartConcrete::SourceName(const OgModuleLabels& labels) {
    SourceRange(labels);
    return impl_->sourceName;
}

void OgSegmentPartConcrete::Write(OgOutputFilter& filter, const OgModuleLabels& labels) {
    OgSegmentPartImpl& p = *impl_;
    p.statementInfoBuilt = true;

    std::vector<const OgSegmentPartImpl::Marker*> debugMarkers;
    for (const auto& marker : p.markers) {
        bool wanted = HasFunction();
        if (!wanted) {
            DiSourceStep* step = marker.step->AsSourceStep();
            DiStatement* statement = step ? step->AsStatement() : nullptr;
            wanted = statement && statement->Kind() == DiStatement::kAssembly &&
                     statement->Block() == nullptr;
        }
        if (wanted)
            debugMarkers.push_back(&marker);
    }

    if (!p.special) {
        DiSourceRange range = SourceRange(labels);
        if (!range.IsEmpty())
            filter.SourcePosition(range.Start().PreviousLine());
    }
    if (!Accept(filter))
        return;
    for (const auto& [stack, value] : p.stackValues)
        filter.FrameValue(stack, value);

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
    auto sendLabels = [&](size_t index) {
        for (; nextPlacement < p.placements.size() && p.placements[nextPlacement].index <= index;
             ++nextPlacement) {
            OgAsmLabelConcrete* label = p.placements[nextPlacement].label;
            OgLabelDefinition entry = labels.FindLabel(label);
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
    int64_t lastInfoOffset = -1;
    auto sendFrameAndStatementInfo = [&](uint32_t offset) {
        if (lastInfoOffset == offset)
            return;
        lastInfoOffset = offset;
        auto frame = p.frameInfos.find(offset);
        if (frame != p.frameInfos.end())
            filter.DoCallFrameInfo(frame->second.info, frame->second.labelSources);
        auto info = p.statementInfo.find(offset);
        if (info != p.statementInfo.end())
            filter.StatementInfo(info->second);
    };
    size_t nextMarker = 0;
    auto sendMarkersAt = [&](size_t index) {
        for (; nextMarker < debugMarkers.size() && debugMarkers[nextMarker]->index <= index;
             ++nextMarker) {
            if (!sendMarkers || debugMarkers[nextMarker]->index != index)
                continue;
            DiSourceStep* step = debugMarkers[nextMarker]->step->AsSourceStep();
            if (DiStatement* statement = step ? step->AsStatement() : nullptr)
                filter.StatementMarker(statement);
        }
    };

    uint32_t running = 0;
    size_t nextOrigin = 0, nextMode = 0;
    for (size_t i = 0; i < p.items.size(); ++i) {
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
    sendMarkersAt(p.items.size());
    sendFrameAndStatementInfo(running);
    sendLabels(p.items.size());
}

// --- Kinds ------------------------------------------------------------------------

bool OgNormalSegmentPart::Accept(OgOutputFilter& filter) {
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
    auto concrete = dynamic_cast<const OgSegmentPartConcrete*>(part);
    return concrete ? concrete->Origin() : 0;
}
