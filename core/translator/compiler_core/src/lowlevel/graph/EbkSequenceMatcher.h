#pragma once

// Sequence matching for cross jump: given two end nodes, the longest run of
// equal nodes that ends at both. The walk goes backwards from the two ends
// in step and pairs equal nodes; the pairing is then cut until every jump
// and every label inside the two runs behaves the same in both. A matcher
// does all its work when it is made; the caller reads the result.

#include <cstdint>
#include <memory>
#include <unordered_map>
#include <utility>
#include <vector>

class EbkCodeNode;
class EbkCrossCallHandler;
class EbkNode;

// The pairs of a walk in the order found (0 is the pair of end nodes), and
// per side the pair index of each node.
class EbkSequencePairList {
public:
    void Add(EbkNode* a, EbkNode* b);
    size_t Size() const { return pairs_.size(); }
    const std::pair<EbkNode*, EbkNode*>& At(size_t i) const { return pairs_[i]; }
    // The pair index of the node on its side; -1 when it has none.
    int64_t IndexA(const EbkNode* node) const;
    int64_t IndexB(const EbkNode* node) const;

private:
    std::vector<std::pair<EbkNode*, EbkNode*>> pairs_;
    // Lookups only; never walked.
    std::unordered_map<const EbkNode*, size_t> indexA_;
    std::unordered_map<const EbkNode*, size_t> indexB_;
};

// Two runs that cross jump may share, with the size of run B.
struct EbkMatchedSequences {
    EbkNode* startA = nullptr;
    EbkNode* endA = nullptr;
    EbkNode* startB = nullptr;
    EbkNode* endB = nullptr;
    uint32_t byteSize = 0;
    uint32_t codeCount = 0;
};

class EbkSequenceMatcher {
public:
    virtual ~EbkSequenceMatcher();
    EbkSequenceMatcher(const EbkSequenceMatcher&) = delete;
    EbkSequenceMatcher& operator=(const EbkSequenceMatcher&) = delete;

    virtual bool NodesEqual(EbkCodeNode& a, EbkCodeNode& b) = 0;
    // The walk pairs code, label and pad nodes only: a matcher with an end
    // of another kind (a switch's jump table) finds nothing.
    static bool MayEndRun(const EbkNode* end);
    // The result as the record the cross jump works with.
    EbkMatchedSequences Result() const;

    bool found = false;
    EbkNode* startA = nullptr;
    EbkNode* endA = nullptr;
    EbkNode* startB = nullptr;
    EbkNode* endB = nullptr;
    uint32_t byteSize = 0;
    uint32_t codeCount = 0;
    bool intra = false;
    std::unique_ptr<EbkSequencePairList> pairs;

protected:
    EbkSequenceMatcher(EbkNode* a, EbkNode* b, bool intra);
    // The walk, the cut and the count; the concrete matchers run it once
    // they are complete.
    void Run();

private:
    void Walk();
    // The number of leading pairs every rule admits.
    size_t Trim() const;
    bool PairPasses(size_t i, size_t n) const;
    void Count();
};

// Compares instructions through the cross-call handler.
class SequenceMatcher : public EbkSequenceMatcher {
public:
    bool NodesEqual(EbkCodeNode& a, EbkCodeNode& b) override;

    EbkCrossCallHandler* handler;

protected:
    SequenceMatcher(EbkNode* a, EbkNode* b, EbkCrossCallHandler* handler, bool intra)
        : EbkSequenceMatcher(a, b, intra), handler(handler) {}
};

// Two runs in different places of the module: no jump of one may share its
// target label with the other.
class InterSequenceMatcher : public SequenceMatcher {
public:
    InterSequenceMatcher(EbkNode* endA, EbkNode* endB, EbkCrossCallHandler* handler);
};

// Two runs of one function; the backtrace notes of paired instructions must
// be equal too. When B ends in a jump and A does not, B's run ends before
// its jump (jumpSkipped).
class IntraSequenceMatcher : public SequenceMatcher {
public:
    IntraSequenceMatcher(EbkNode* endA, EbkNode* endB, EbkCrossCallHandler* handler);
    bool NodesEqual(EbkCodeNode& a, EbkCodeNode& b) override;
    // No run A ends in a conditional jump of the function (the cut drops the
    // pair of end nodes whatever B is): a matcher with such an end finds
    // nothing, so callers need not make it.
    static bool EndsNoRunA(const EbkNode* endA);

    bool jumpSkipped = false;
};
