#include "lowlevel/graph/EbkSequenceMatcher.h"

#include "lowlevel/graph/EbkGraph.h"
#include "lowlevel/graph/EbkHandler.h"
#include "util/GeCheck.h"

namespace {

// The label's predecessor that falls into it: the object node right before
// it, when that one flows into it.
EbkNode* FallThroughPredecessor(const EbkLabelNode& label) {
    EbkObjectNode* previous = EbkNode::PreviousObjectNode(&label);
    return previous && label.Predecessors().Contains(previous) ? previous : nullptr;
}

bool IsUnmarkedUnconditionalBranch(const EbkObjectNode* node) {
    const EbkCodeNode* code = node ? node->AsCodeNode() : nullptr;
    return code && !code->mark && code->Instruction()->IsUnconditionalBranch();
}

// The flags that tell how control leaves a code node.
constexpr uint32_t kFlowFlags = EbkCodeNode::kInterprocedural | EbkCodeNode::kNoReturn |
                                EbkCodeNode::kPathEnd | EbkCodeNode::kCrossCall;

} // namespace

// --- Pair list -------------------------------------------------------------------

void EbkSequencePairList::Add(EbkNode* a, EbkNode* b) {
    pairs_.emplace_back(a, b);
    indexA_[a] = pairs_.size() - 1;
    indexB_[b] = pairs_.size() - 1;
}

int64_t EbkSequencePairList::IndexA(const EbkNode* node) const {
    auto found = indexA_.find(node);
    return found == indexA_.end() ? -1 : int64_t(found->second);
}

int64_t EbkSequencePairList::IndexB(const EbkNode* node) const {
    auto found = indexB_.find(node);
    return found == indexB_.end() ? -1 : int64_t(found->second);
}

// --- Engine ----------------------------------------------------------------------

EbkSequenceMatcher::EbkSequenceMatcher(EbkNode* a, EbkNode* b, bool intra)
    : endA(a), endB(b), intra(intra), pairs(std::make_unique<EbkSequencePairList>()) {}

EbkSequenceMatcher::~EbkSequenceMatcher() = default;

bool EbkSequenceMatcher::MayEndRun(const EbkNode* end) {
    return end && (end->AsCodeNode() || end->AsLabelNode() || end->AsPadNode());
}

EbkMatchedSequences EbkSequenceMatcher::Result() const {
    EbkMatchedSequences result;
    if (!found)
        return result;
    result.startA = startA;
    result.endA = endA;
    result.startB = startB;
    result.endB = endB;
    result.byteSize = byteSize;
    result.codeCount = codeCount;
    return result;
}

void EbkSequenceMatcher::Run() {
    if (!endA || !endB)
        return;
    Walk();
    if (!found)
        return;
    size_t n = Trim();
    if (n == 0) {
        found = false;
        startA = startB = nullptr;
        return;
    }
    startA = pairs->At(n - 1).first;
    startB = pairs->At(n - 1).second;
    Count();
}

void EbkSequenceMatcher::Walk() {
    EbkNode* a = endA;
    EbkNode* b = endB;
    while (a && b && a != b) {
        // The two runs never overlap, and a node is never paired twice.
        if (pairs->IndexA(a) >= 0 || pairs->IndexB(b) >= 0 || pairs->IndexB(a) >= 0 ||
            pairs->IndexA(b) >= 0)
            break;
        EbkCodeNode* codeA = a->AsCodeNode();
        EbkCodeNode* codeB = b->AsCodeNode();
        EbkLabelNode* labelA = a->AsLabelNode();
        EbkLabelNode* labelB = b->AsLabelNode();
        EbkPadNode* padA = a->AsPadNode();
        EbkPadNode* padB = b->AsPadNode();
        if (codeA || codeB) {
            if (!codeA || !codeB)
                break;
            if ((codeA->flags & kFlowFlags) != (codeB->flags & kFlowFlags))
                break;
            // Jumps of one kind pair whatever their targets; the cut checks
            // the targets.
            bool jumps = EbkCrossCallHandler::IsJump(codeA) &&
                         EbkCrossCallHandler::IsJump(codeB) &&
                         codeA->Instruction()->IsSameKindOfBranch(*codeB->Instruction());
            if (!jumps && !NodesEqual(*codeA, *codeB))
                break;
        } else if (labelA && labelB) {
            if ((labelA->Label()->flags & EbkLabel::kOutsideReference) ||
                (labelB->Label()->flags & EbkLabel::kOutsideReference))
                break;
            if (labelA->PredecessorCount() != labelB->PredecessorCount())
                break;
        } else if (padA && padB) {
            if (padA->Size() != padB->Size())
                break;
        } else {
            break;
        }
        found = true;
        startA = a;
        startB = b;
        pairs->Add(a, b);

        if (!labelA) {
            if (a->PredecessorCount() == 0 || b->PredecessorCount() == 0)
                break;
            a = a->Predecessor(0);
            b = b->Predecessor(0);
            continue;
        }
        EbkNode* fallA = FallThroughPredecessor(*labelA);
        EbkNode* fallB = FallThroughPredecessor(*labelB);
        if (fallA && fallB) {
            a = fallA;
            b = fallB;
        } else if (fallA || fallB) {
            break;
        } else {
            // Entered by jumps only: the code before each label must end in
            // a jump.
            EbkObjectNode* previousA = EbkNode::PreviousObjectNode(a);
            EbkObjectNode* previousB = EbkNode::PreviousObjectNode(b);
            if (!IsUnmarkedUnconditionalBranch(previousA) ||
                !IsUnmarkedUnconditionalBranch(previousB))
                break;
            a = previousA;
            b = previousB;
        }
    }
}

bool EbkSequenceMatcher::PairPasses(size_t i, size_t n) const {
    const auto& [a, b] = pairs->At(i);
    auto inRunA = [&](const EbkNode* node) {
        int64_t index = node ? pairs->IndexA(node) : -1;
        return index >= 0 && size_t(index) < n;
    };
    if (a->AsLabelNode()) {
        // Every entry into the two labels comes from the same place of the
        // two runs.
        if (a->PredecessorCount() != b->PredecessorCount())
            return false;
        for (uint32_t j = 0; j < a->PredecessorCount(); ++j) {
            int64_t indexA = pairs->IndexA(a->Predecessor(j));
            int64_t indexB = pairs->IndexB(b->Predecessor(j));
            if (indexA < 0 || indexA != indexB || size_t(indexA) >= n)
                return false;
        }
        return true;
    }
    const EbkCodeNode* codeA = a->AsCodeNode();
    if (!codeA || codeA->IsInterprocedural() || !codeA->Instruction()->IsBranch())
        return true;
    const EbkCodeNode* codeB = b->AsCodeNode();
    if (!codeB)
        return false;
    EbkLabel* targetA = codeA->Instruction()->Destination();
    EbkLabel* targetB = codeB->Instruction()->Destination();
    if (targetA == targetB) {
        if (i == 0 && codeA->Instruction()->IsConditionalBranch())
            return false;
        if (!intra)
            return false;
        const EbkNode* target = targetA ? targetA->definingNode : nullptr;
        if (!inRunA(target))
            return true;
        int64_t indexB = pairs->IndexB(target);
        return indexB < 0 || size_t(indexB) < n;
    }
    if (i == 0 && !codeA->Instruction()->IsUnconditionalBranch())
        return false;
    const EbkNode* nodeA = targetA ? targetA->definingNode : nullptr;
    const EbkNode* nodeB = targetB ? targetB->definingNode : nullptr;
    if (!nodeA || !nodeB)
        return false;
    int64_t indexA = pairs->IndexA(nodeA);
    int64_t indexB = pairs->IndexB(nodeB);
    return indexA >= 0 && indexA == indexB && size_t(indexA) < n;
}

size_t EbkSequenceMatcher::Trim() const {
    size_t n = pairs->Size();
    for (size_t i = 0; i < n;) {
        if (PairPasses(i, n)) {
            ++i;
            continue;
        }
        n = i;
        i = 0;
    }
    return n;
}

void EbkSequenceMatcher::Count() {
    byteSize = 0;
    codeCount = 0;
    for (EbkNode* n = startB; n; n = n->Next()) {
        if (EbkCodeNode* code = n->AsCodeNode()) {
            ++codeCount;
            byteSize += code->Size();
        }
        if (n == endB)
            break;
    }
}

// --- Matchers --------------------------------------------------------------------

bool SequenceMatcher::NodesEqual(EbkCodeNode& a, EbkCodeNode& b) {
    if (!handler)
        return a.Instruction()->IsEqual(*b.Instruction());
    EbkGraph* graphA = ContainingGraph(&a);
    EbkGraph* graphB = ContainingGraph(&b);
    if (!graphA || !graphB)
        return false;
    return handler->InstructionsEqual(*graphA, *graphB, a, b, *a.Instruction(),
                                      *b.Instruction());
}

InterSequenceMatcher::InterSequenceMatcher(EbkNode* endA, EbkNode* endB,
                                           EbkCrossCallHandler* handler)
    : SequenceMatcher(endA, endB, handler, false) {
    Run();
}

IntraSequenceMatcher::IntraSequenceMatcher(EbkNode* a, EbkNode* b, EbkCrossCallHandler* handler)
    : SequenceMatcher(a, b, handler, true) {
    EbkCodeNode* codeA = a ? a->AsCodeNode() : nullptr;
    EbkCodeNode* codeB = b ? b->AsCodeNode() : nullptr;
    if (codeA && codeB) {
        if (codeA == codeB) {
            GeCheck(false, "SequenceMatcher::SequenceMatcher - identical nodes");
            return;
        }
        if (!codeB->IsInterprocedural() && codeB->Instruction()->IsUnconditionalBranch() &&
            !(!codeA->IsInterprocedural() && codeA->Instruction()->IsUnconditionalBranch())) {
            // B's own jump stays behind its run; the run ends before it.
            EbkCodeNode* previous =
                codeB->PredecessorCount() == 1 ? codeB->Predecessor(0)->AsCodeNode() : nullptr;
            if (!previous || previous == codeA)
                return;
            endB = previous;
            jumpSkipped = true;
        }
    }
    Run();
}

bool IntraSequenceMatcher::EndsNoRunA(const EbkNode* endA) {
    const EbkCodeNode* code = endA ? endA->AsCodeNode() : nullptr;
    if (!code || code->IsInterprocedural())
        return false;
    const EbkInstruction& instruction = *code->Instruction();
    return instruction.IsConditionalBranch() && !instruction.IsUnconditionalBranch();
}

bool IntraSequenceMatcher::NodesEqual(EbkCodeNode& a, EbkCodeNode& b) {
    return SequenceMatcher::NodesEqual(a, b) && (!handler || handler->AttachedSetsEqual(a, b));
}
