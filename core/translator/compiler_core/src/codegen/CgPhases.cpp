// The rewriter phases of a function.

#include "codegen/CgPhases.h"

#include "cfi/CfiResourceList.h"
#include "cfi/TBeCfiResources.h"
#include "codegen/CgCvm.h"
#include "codegen/CgCvmForest.h"
#include "codegen/CgInterface.h"
#include "codegen/CgMatcherTables.h"
#include "codegen/CgRegisterAllocator.h"
#include "codegen/CgVariableTab.h"
#include "parser/DiRangeList.h"
#include "parser/qor_specific/PaSymbolQor.h"
#include "util/GeCheck.h"

#include <algorithm>
#include <string>

namespace {

bool IsNoteCall(int32_t kind) {
    return kind == 1 || kind == 3 || kind == 4;
}

bool IsCall(int32_t kind) {
    return IsNoteCall(kind) || kind == 5;
}

CgVariableLocation* VariableOf(CgCvm& node) {
    CgLocation* location = node.Location();
    return location ? location->AsVariableLocation() : nullptr;
}

uint32_t HighestBit(uint32_t code) {
    uint32_t k = 0;
    while (code >> (k + 1))
        ++k;
    return k;
}

std::vector<spill_node_C01*> OldestFirst(spill_node_C01* chain) {
    std::vector<spill_node_C01*> spills;
    for (; chain; chain = chain->next)
        spills.push_back(chain);
    return {spills.rbegin(), spills.rend()};
}

} // namespace

void CgWalkOperandResults(CgRewriteNode* first,
                          std::vector<std::pair<CgRewriteNode*, uint32_t>>& out) {
    out.clear();
    if (!first)
        return;
    std::vector<std::pair<CgRewriteNode*, uint32_t>> pending{{first, 1}};
    while (!pending.empty()) {
        auto [node, code] = pending.back();
        pending.pop_back();
        out.emplace_back(node, code);
        if (!node->first && !node->second)
            continue;
        uint32_t k = HighestBit(code);
        if (k + 1 >= 31) {
            CgDriverError("alloc_spill_regs (C03)", "Illegal arg-path");
            return;
        }
        uint32_t step = 1u << (k + 1);
        // The first link's subtree comes after the second link's.
        if (node->first)
            pending.emplace_back(node->first, (code & ~(1u << k)) | step);
        if (node->second)
            pending.emplace_back(node->second, code | step);
    }
}

CgRewriteNode* CgLocateOperandResult(CgRewriteNode* first, uint32_t code) {
    if (!code)
        return nullptr;
    CgRewriteNode* node = first;
    uint32_t k = HighestBit(code);
    for (uint32_t i = 0; node && i < k; ++i)
        node = (code >> i & 1u) ? node->second : node->first;
    return node;
}

// --- Common to the phases -----------------------------------------------------------

CgPhaseBase::CgPhaseBase(CgCvmForest& forest)
    : CgTreeRewriter(forest.Interface()), forest_(forest), table_(forest.VariableTable()) {}

void CgPhaseBase::SetResultValue(CgCvm& node, CgRewriteNode& result) {
    if (reg_node_C01* reg = node.AllocatedRegister())
        result.value = reinterpret_cast<uintptr_t>(reg);
    else
        result.value = reinterpret_cast<uintptr_t>(&node);
}

// --- Live ranges ------------------------------------------------------------------------

CgLiverangePhase::CgLiverangePhase(CgCvmForest& forest)
    : CgPhaseBase(forest), live_(&forest.LocationLookup()) {}

void CgLiverangePhase::StartFunction() {
    table_.ResetRanges();
}

void CgLiverangePhase::ExtendAll(const GeBitVector& bits, uint32_t point) {
    const CgLocationSetLookup* lookup = live_.Lookup();
    for (uint32_t index : bits)
        if (CgVariableLocation* location = lookup->LocationAt(index))
            location->ExtendRange(point);
}

// A range is its lowest and highest point, so only the members that enter or
// leave the live set are extended at once; those that stay owe the block's
// point (see owed_), which saves a walk over every live variable per block.
void CgLiverangePhase::StartBlock(const CgLocationSet& set, int32_t) {
    ++counter_;
    if (set.Lookup() != live_.Lookup()) {
        ExtendAll(owed_, owedPoint_);
        owed_.Reset();
        table_.ExtendLive(set, live_, counter_);
        live_ = set;
        return;
    }
    const GeBitVector& now = set.Bits();
    const GeBitVector& before = live_.Bits();
    ExtendAll(now.Difference(before), counter_);
    ExtendAll(before.Difference(now), counter_ - 1);
    owed_ = now.Intersection(before);
    owedPoint_ = counter_;
    live_ = set;
}

void CgLiverangePhase::EndFunction() {
    ++counter_;
    ExtendAll(owed_, owedPoint_);
    owed_.Reset();
    CgLocationSet none(&forest_.LocationLookup());
    table_.ExtendLive(none, live_, counter_);
    live_ = none;
}

void CgLiverangePhase::VariableSet(CgCvm& node) {
    CgVariableLocation* location = node.VariableLocation();
    if (!location)
        return;
    ++counter_;
    location->ExtendRange(counter_);
    if (!live_.Contains(location))
        live_.Insert(location);
}

void CgLiverangePhase::VariableDies(CgCvm& node) {
    CgVariableLocation* location = node.VariableLocation();
    if (!location)
        return;
    dying_.push_back(location);
    if (live_.Contains(location))
        live_.Remove(location);
    uint32_t index = location->Index();
    if (index < owed_.BitCapacity() && owed_.Clear(index))
        location->ExtendRange(owedPoint_);
}

void CgLiverangePhase::EndStatement(CgCvm&) {
    while (!dying_.empty()) {
        dying_.back()->ExtendRange(counter_);
        dying_.pop_back();
    }
}

// --- Register allocation -----------------------------------------------------------------

CgRegalPhase::CgRegalPhase(CgCvmForest& forest) : CgPhaseBase(forest) {}

void CgRegalPhase::StartFunction() {
    forest_.SpillChains().clear();
}

void CgRegalPhase::StartBlock(const CgLocationSet& set, int32_t weight) {
    uint32_t loopWeight = 1;
    if (Interface().UsesLoopWeights())
        loopWeight = Interface().LoopWeight(static_cast<uint32_t>(weight));
    set_loop_weight_C01(loopWeight);
    table_.UpdateRegisterVariables(set);
}

void CgRegalPhase::EndFunction() {
    table_.UpdateRegisterVariables(CgLocationSet(&forest_.LocationLookup()));
}

void CgRegalPhase::BeforeReduce(CgCvm& node, CgRewriteNode& result) {
    SetResultValue(node, result);
    reg_node_C01* reg = node.AllocatedRegister();
    if (!reg || !is_regvar_C01(reg))
        return;
    if (!node.FlagA())
        increment_count_C01(reg);
    if (node.FlagB())
        delayed_kill_C01(reg);
}

void CgRegalPhase::AfterReduce(CgCvm& node, CgRewriteNode&) {
    if (node.Kind() != 10)
        return;
    // A register parameter that the prologue pushes into its frame copy no
    // longer needs its register after the entry.
    for (uint32_t i = 0; i < table_.ArgumentCount(); ++i) {
        CgVariableLocation* parameter = table_.ParameterAt(i);
        if (!parameter || !parameter->IsParameter())
            break;
        if (table_.FrameCopyAt(i))
            if (reg_node_C01* reg = parameter->AllocatedRegister())
                release_C01(reg);
    }
}

void CgRegalPhase::VariableSet(CgCvm& node) {
    reg_node_C01* reg = node.AllocatedRegister();
    if (reg && is_regvar_C01(reg))
        unkill_regvar_C01(reg);
}

void CgRegalPhase::BetweenOperands(CgCvm& node, CgRewriteNode* first) {
    std::vector<std::pair<CgRewriteNode*, uint32_t>> results;
    CgWalkOperandResults(first, results);
    if (node.Kind() == 61) {
        for (auto [result, code] : results)
            kill_values_C01(as_reg_node_C01(result->value));
        return;
    }
    spill_node_C01* chain = nullptr;
    for (auto [result, code] : results)
        chain = spill_C01(&result->value, code, chain);
    if (chain)
        forest_.SpillChains()[node.Serial()] = chain;
    else
        forest_.SpillChains().erase(node.Serial());
}

void CgRegalPhase::AfterOperands(CgCvm& node, CgRewriteNode* first) {
    if (node.Kind() == 61) {
        std::vector<std::pair<CgRewriteNode*, uint32_t>> results;
        CgWalkOperandResults(first, results);
        for (auto [result, code] : results)
            revive_values_C01(as_reg_node_C01(result->value));
        return;
    }
    auto found = forest_.SpillChains().find(node.Serial());
    if (found == forest_.SpillChains().end())
        return;
    for (spill_node_C01* spill = found->second; spill; spill = spill->next) {
        unspill_C01(spill, Interface().UnspillCost(spill->registerClass));
        spill->operandField = nullptr;
    }
}

void CgRegalPhase::Action(int action, CgRewriteNode* in, CgRewriteNode* out) {
    Tables().RunRegalAction(action, in, out);
}

// --- Code generation -----------------------------------------------------------------------

CgCodegenPhase::CgCodegenPhase(CgCvmForest& forest)
    : CgPhaseBase(forest), live_(&forest.LocationLookup()) {}

DiRangeList* CgCodegenPhase::Record() {
    if (!record_)
        record_ = forest_.NewDebugRecord();
    return record_;
}

void CgCodegenPhase::Note(CgVariableLocation* location, bool available, DiRangeList* into) {
    PaSymbol* symbol = location ? location->Symbol() : nullptr;
    if (!symbol)
        return;
    if (location->RootKind() == CgLocationConstants::kRegister && location->IsParameter())
        return;
    DiRangeList* record = into ? into : Record();
    uint32_t key = symbol->Serial();
    uint32_t word = location->Owner();
    if (!available) {
        record->SetVariable(key, word, kGoneNote, 0, 0);
        return;
    }
    int32_t reg = -1;
    int32_t offset = 0;
    const void* segment = nullptr;
    if (location->InRegister(reg) && reg >= 0) {
        // The register's resources in the target's resource set; the list's
        // value is shared through a map made for this one request.
        TBeCfiResources* set = TBeCfiResources::ForTarget();
        std::vector<CfiNameRef> resources;
        for (int32_t number : Interface().CfiResourcesOf(reg))
            resources.push_back(set ? set->Lookup(number) : CfiNameRef());
        CfiResourceList::InternMap values;
        record->SetVariableLocation(
            key, word, kExpressionNote,
            OgVariableLocation::MakeRegister(CfiResourceList::Intern(values, resources)));
    } else if (location->CfaOffset(offset)) {
        int32_t fromFramePointer = 0;
        location->FrameOffset(fromFramePointer);
        record->SetVariable(key, word, kFrameNote, offset, offset - fromFramePointer);
    } else if (location->IsStatic()) {
        record->SetVariable(key, word, kStaticNote, 0, 0);
    } else if (location->WorkSegmentPlace(segment, offset)) {
        record->SetVariable(key, word, kExpressionNote, offset, 0);
    } else {
        GeCheck(false, "Unknown location");
    }
}

void CgCodegenPhase::Enter(const CgLocationSet& set) {
    // A watch does not reach into code that other paths also run.
    Interface().FlushWatchedNotes();
    const CgLocationSetLookup* lookup = live_.Lookup();
    if (set.Lookup() == lookup) {
        // The members that leave and those that come, from the set
        // differences in index order, as the walks below find them.
        GeBitVector leaving = live_.Bits().Difference(set.Bits());
        GeBitVector coming = set.Bits().Difference(live_.Bits());
        for (uint32_t index : leaving) {
            CgVariableLocation* location = lookup->LocationAt(index);
            if (location && !location->IsStatic()) {
                Note(location, false);
                live_.Remove(location);
            }
        }
        for (uint32_t index : coming) {
            CgVariableLocation* location = lookup->LocationAt(index);
            if (location && std::find(died_.begin(), died_.end(), location) == died_.end()) {
                Note(location, true);
                live_.Insert(location);
            }
        }
        return;
    }
    std::vector<CgVariableLocation*> gone;
    for (CgVariableLocation* location : live_)
        if (location && !set.Contains(location) && !location->IsStatic())
            gone.push_back(location);
    for (CgVariableLocation* location : gone) {
        Note(location, false);
        live_.Remove(location);
    }
    // A value that died in the statement being reduced does not come back at
    // a block that starts inside it.
    std::vector<CgVariableLocation*> come;
    for (CgVariableLocation* location : set)
        if (location && !live_.Contains(location) &&
            std::find(died_.begin(), died_.end(), location) == died_.end())
            come.push_back(location);
    for (CgVariableLocation* location : come) {
        Note(location, true);
        live_.Insert(location);
    }
}

bool CgCodegenPhase::StartEntryBlock(const CgLocationSet& set) {
    Enter(set);
    return true;
}

void CgCodegenPhase::StartBlock(const CgLocationSet& set, int32_t) {
    Enter(set);
}

void CgCodegenPhase::StatementPosition(DiStatement* statement) {
    if (statement)
        Record()->AddStep(statement);
}

void CgCodegenPhase::AfterStatementPosition() {
    // The ranges that no instruction of the statement's trees ended, the
    // statement's record ends here.
    Interface().FlushWatchedNotes();
    if (!record_)
        return;
    Interface().SetPosition(record_);
    record_ = nullptr;
}

void CgCodegenPhase::BeforeReduce(CgCvm& node, CgRewriteNode& result) {
    // A variable read by a leaf of the rule's own pattern (no rule of its own
    // reduces it) dies with this node's code: its register may be the one
    // that code writes. The operands were reduced before, and their
    // variables' deaths noted then.
    for (CgCvm* child : {node.First(), node.Second()}) {
        if (!child)
            continue;
        for (CgCvm* leaf : {child, child->First(), child->Second()})
            if (leaf && leaf->FlagB() && !leaf->FlagA() && VariableOf(*leaf))
                VariableDies(*leaf);
    }
    if (IsNoteCall(node.Kind())) {
        if (DiCallPoint* point = node.CallPointRequest()) {
            DiRangeList* record = Record();
            record->AddStep(point);
            node.SetCallPoint(record);
            record_ = nullptr;
        }
        BeforeCall(reinterpret_cast<uintptr_t>(&node), node);
    }
    SetResultValue(node, result);
}

void CgCodegenPhase::AfterReduce(CgCvm& node, CgRewriteNode&) {
    if (!IsCall(node.Kind()))
        return;
    if (DiCallPoint* point = node.ReturnPointRequest()) {
        DiRangeList* record = Record();
        record->AddStep(point);
        GeRcRef<CgReturnPoint> handle(new CgReturnPoint);
        handle->record = record;
        node.SetReturnPoint(*handle);
        record_ = nullptr;
    }
    AfterCall(reinterpret_cast<uintptr_t>(&node), node);
}

void CgCodegenPhase::VariableSet(CgCvm& node) {
    CgVariableLocation* location = VariableOf(node);
    if (!location || live_.Contains(location))
        return;
    Note(location, true);
    live_.Insert(location);
}

// A dead value in a register is there until the register is written: its
// range ends after the first instruction of the statement that writes the
// register (or calls), else at the next statement.
void CgCodegenPhase::VariableDies(CgCvm& node) {
    CgVariableLocation* location = VariableOf(node);
    if (!location || !live_.Contains(location))
        return;
    live_.Remove(location);
    died_.push_back(location);
    if (location->RootKind() == CgLocationConstants::kStatic)
        return;
    int32_t reg = -1;
    if (location->InRegister(reg) && reg >= 0) {
        DiRangeList* record = forest_.NewDebugRecord();
        Note(location, false, record);
        if (!record->Variables().empty())
            Interface().WatchRegisters(record, Interface().CfiResourcesOf(reg));
    }
    Note(location, false);
}

void CgCodegenPhase::EndStatement(CgCvm& root) {
    died_.clear();
    std::vector<CgCvm*> pending{&root};
    while (!pending.empty()) {
        CgCvm* node = pending.back();
        pending.pop_back();
        if (IsNoteCall(node->Kind()))
            node->Verify();
        if (node->Second())
            pending.push_back(node->Second());
        if (node->First())
            pending.push_back(node->First());
    }
}

void CgCodegenPhase::EndFunction() {
    Interface().FlushWatchedNotes();
}

void CgCodegenPhase::EnterAlternatives(CgCvm& node) {
    Interface().BeforeAlternatives(node);
}

void CgCodegenPhase::BetweenOperands(CgCvm& node, CgRewriteNode* first) {
    if (node.Kind() == 61) {
        Interface().BetweenAlternatives(node);
        return;
    }
    auto found = forest_.SpillChains().find(node.Serial());
    if (found == forest_.SpillChains().end())
        return;
    for (spill_node_C01* spill : OldestFirst(found->second)) {
        CgRewriteNode* located = CgLocateOperandResult(first, spill->pathBits);
        spill->operandField = located ? &located->value : nullptr;
        int32_t s = get_reg_or_none_C01(spill->spilled);
        int32_t c = get_next_reg_C01();
        int32_t n = get_reg_or_none_C01(spill->newTemporary);
        if (s != c || c != n)
            spill->restoreMode = Interface().MoveOperand(spill->registerClass, s, c, n,
                                                         spill->operandField)
                                     ? 1
                                     : 0;
    }
}

void CgCodegenPhase::AfterOperands(CgCvm& node, CgRewriteNode*) {
    if (node.Kind() == 61)
        return;
    auto found = forest_.SpillChains().find(node.Serial());
    if (found == forest_.SpillChains().end())
        return;
    for (spill_node_C01* spill = found->second; spill; spill = spill->next) {
        int32_t s = get_reg_or_none_C01(spill->spilled);
        int32_t c = get_reg_or_none_C01(spill->copy);
        int32_t n = get_next_reg_C01();
        if (c != n || s != c)
            Interface().RestoreOperand(spill->registerClass, spill->restoreMode, s, c, n,
                                       spill->operandField);
        spill->operandField = nullptr;
    }
}

void CgCodegenPhase::Action(int action, CgRewriteNode* in, CgRewriteNode* out) {
    Tables().RunCodegenAction(action, in, out);
}
