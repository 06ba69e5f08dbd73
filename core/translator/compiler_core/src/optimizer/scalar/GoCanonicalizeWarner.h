// The evaluation-order checker that runs before canonicalization: it reports
// statements whose result depends on the order in which their operands are
// evaluated (an object modified twice, or read and modified, without a
// sequence point between; volatile accesses in no fixed order). It changes
// no tree.

#pragma once

#include "optimizer/GoCvm.h"

#include <deque>
#include <map>
#include <unordered_map>
#include <vector>

class DiSourceRange;

class GoCanonicalizeWarner {
public:
    using Nodes = std::vector<GoCvm*>;
    // The memory accesses of a statement by address, addresses compared by
    // structure.
    using Groups = std::map<const GoCvm*, Nodes, GoCvmLess>;
    // Per sequencing node: the nodes evaluated after its first operand; per
    // volatile access: the volatile loads evaluated after it.
    using Ordering = std::unordered_map<const GoCvm*, Nodes>;

    // Checks every statement of the function, each at the source range of
    // the entry or statement boundary that precedes it.
    void Function(GoEnterCvm* entry);
    // Checks one statement and reports what it finds at the range.
    void Statement(GoRootCvm* root, const DiSourceRange& range);
    // Frees the lists kept across statements.
    void Release();

    static void CollectInds(GoRootCvm* root, Groups& groups);
    // The nearest node above start that orders its operands, or (with the
    // flag) the store of start's value to the address, or the volatile
    // modification that start feeds; null at the statement's top. Records
    // other in the ordering lists of the sequencing nodes passed on the way.
    static GoCvm* SequenceParent(GoCvm* start, GoCvm* other, const GoCvm* address, bool flag,
                                 Ordering& ordering);
    // Whether the members of a bucket are evaluated in a fixed order.
    static bool CheckGroup(const Nodes& bucket, Ordering& ordering, bool flag);
    // Two bit-field accesses whose bit ranges do not overlap.
    static bool BitsDisjoint(const GoCvm* a, const GoCvm* b);

private:
    void SortInds(const Nodes& group);
    bool CheckWrites(const GoCvm* address);
    bool ReadIsOrdered(GoCvm* x);
    bool SettledAbove(GoCvm* p);
    void CheckVolatiles(const DiSourceRange& range);

    std::deque<GoCvm*> volatiles_;
    std::deque<GoCvm*> reads_;
    std::deque<GoCvm*> writes_;
    // The buckets of the address group being checked, with their parents in
    // the order first met.
    struct Buckets {
        std::unordered_map<const GoCvm*, Nodes> members;
        Nodes worklist;
        void Add(GoCvm* parent, GoCvm* member);
        const Nodes& Of(const GoCvm* parent) const;
    };
    Buckets buckets_;
    // Per bucket parent: the next parent up, and whether every bucket a read
    // checks above it holds only the parent below it.
    std::unordered_map<const GoCvm*, GoCvm*> next_;
    std::unordered_map<const GoCvm*, bool> settled_;
    Ordering ordering_;
};
