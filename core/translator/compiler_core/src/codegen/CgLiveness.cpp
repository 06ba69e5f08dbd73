// Liveness of locations and the last references of each block.

#include "codegen/CgLiveness.h"

#include "backend/BeImmutableLocationSet.h"
#include "codegen/CgCvm.h"
#include "codegen/CgCvmForest.h"
#include "codegen/CgVariableTab.h"
#include "parser/qor_specific/PaSymbolQor.h"
#include "util/GeBitVector.h"

#include <vector>

namespace {

// Works out which locations are live at block entries and marks on the variable nodes where a
// whole variable is written (flag A) and where a value dies (flag B). WalkBlock visits nodes in
// evaluation order and reports reads and writes to a Walker, so both passes see the same
// references in the same order. ComputeLiveness first fills the sets of each block through
// UseDefinitionWalker, then shrinks the dead-out sets backwards until they settle, and derives the
// live-in sets from them. LastReferenceWalker runs last, because it needs the settled dead-out
// sets.
bool SecondEvaluatedFirst(const CgCvm* node) {
    return node->Swap() && node->Second();
}

bool IsCall(int32_t kind) {
    return kind == 1 || kind == 3 || kind == 4 || kind == 5;
}

// Memory operators that read and then partly write their locations.
bool IsReadModifyWrite(int32_t kind) {
    switch (kind) {
    case 19: case 20: case 21: case 22: case 23: case 26: case 27: case 31: case 32: case 33:
    case 41: case 42: case 50: case 51: case 52: case 53: case 55: case 56:
        return true;
    default:
        return false;
    }
}

// A variable whose value is still needed after the function returns.
bool OutlivesFunction(const CgVariableLocation* location) {
    PaSymbol* symbol = location->Symbol();
    PaDataSymbol* data = symbol ? symbol->AsDataSymbol() : nullptr;
    if (!data)
        return false;
    return data->IsStaticStorage() || !data->IsAutomatic();
}

// Bits are location indexes. An index can be in both used and definedFirst when the block writes
// the location and reads it afterwards; definedFirst then decides, as the value from before the
// block is not needed.
struct BlockSets {
    GeBitVector used;
    GeBitVector maybeDefined;
    GeBitVector definedFirst;
    GeBitVector deadOut;
};

// What a block walk does with each read and write. The use/definition walk
// fills a block's sets; the last-reference walk sets the flags.
class Walker {
public:
    virtual ~Walker() = default;
    // A read that is not through an access set (debug uses, calls).
    virtual void PlainRead(uint32_t index) = 0;
    // A read through an access set by `node`, whose address operand is
    // `address`.
    virtual void AccessRead(uint32_t index, CgCvm* address) = 0;
    // A write through an access set; d is the written variable node
    // (the first operand), whole says whether the node writes all of it.
    virtual void StoreWrite(const CgLocationSet& set, CgCvm* d, bool whole) = 0;
    // A definite write by a call.
    virtual void CallDefinition(uint32_t index) = 0;
    // A possible write by a call.
    virtual void CallPossibleWrite(uint32_t index) = 0;
    virtual void AutoInitialisation(uint32_t index, CgCvm* variable) = 0;
};

void ReadSet(const CgLocationSet* set, Walker& walker) {
    if (set)
        for (CgVariableLocation* location : *set)
            if (location)
                walker.PlainRead(location->Index());
}

void AccessReadSet(const CgLocationSet* set, CgCvm* address, Walker& walker) {
    if (set)
        for (CgVariableLocation* location : *set)
            if (location)
                walker.AccessRead(location->Index(), address);
}

// Only variable locations have a place in the index space of the sets, so other kinds of location
// are left out.
void ReadHandle(const BeImmutableLocationSet& handle, Walker& walker) {
    for (auto it = handle.Begin(); it != handle.End(); ++it) {
        BeLocation* location = *it;
        if (location && location->AsVariableLocation())
            walker.PlainRead(location->Index());
    }
}

void WalkNode(CgCvm* node, Walker& walker) {
    int32_t kind = node->Kind();
    // The reads of a call are reported before its writes. A location that the call both reads and
    // defines therefore counts as used from before the call, and not as defined first.
    if (IsCall(kind)) {
        ReadHandle(node->ArgumentHandle(), walker);
        CgLocationSet* second = node->SecondLocationSet();
        ReadSet(second, walker);
        if (second)
            for (CgVariableLocation* location : *second)
                if (location)
                    walker.CallPossibleWrite(location->Index());
        if (CgLocationSet* first = node->FirstLocationSet())
            for (CgVariableLocation* location : *first)
                if (location)
                    walker.CallDefinition(location->Index());
        return;
    }
    switch (kind) {
    case 48:
        AccessReadSet(node->FirstLocationSet(), node->First(), walker);
        break;
    case 45:
        AccessReadSet(node->SecondLocationSet(), node->Second(), walker);
        break;
    case 49:
        if (CgLocationSet* set = node->FirstLocationSet())
            walker.StoreWrite(*set, node->First(), node->WholeVariable());
        break;
    case 54:
        // The source is read before the destination is written, so a copy within one location
        // still counts as a use of the old value.
        AccessReadSet(node->SecondLocationSet(), node->Second(), walker);
        if (CgLocationSet* set = node->FirstLocationSet())
            walker.StoreWrite(*set, node->First(), node->WholeVariable());
        break;
    case 67:
        if (CgCvm* operand = node->First(); CgIsVariableAddress(operand))
            if (CgVariableLocation* location = operand->VariableLocation())
                walker.AutoInitialisation(location->Index(), operand);
        break;
    default:
        if (IsReadModifyWrite(kind)) {
            // The old value is an input here, so the write is reported as not whole, whatever the
            // node says; that keeps it from ending the earlier value.
            AccessReadSet(node->FirstLocationSet(), node->First(), walker);
            if (CgLocationSet* set = node->FirstLocationSet())
                walker.StoreWrite(*set, node->First(), false);
        }
        break;
    }
}

void WalkBlock(const CgForestBlock& block, Walker& walker) {
    for (const CgForestStatement& statement : block.statements) {
        // Debug uses come before the tree, so they refer to the values that hold at the start of
        // the statement.
        if (statement.debugUses)
            for (const BeImmutableLocationSet& uses : *statement.debugUses)
                ReadHandle(uses, walker);
        CgCvm* root = statement.tree;
        // A tree that is a single node without operands is skipped entirely.
        if (!root || !root->First())
            continue;
        // The walk ends at a node without a parent, so the root of a statement must not have one.
        for (CgCvm* node = CgLiveness::FirstEvaluated(root); node;
             node = CgLiveness::NextEvaluated(node))
            WalkNode(node, walker);
    }
}

// A store that may reach several locations hits an unknown one of them, so it cannot be taken to
// end the old value of any.
bool IsDefinite(const CgLocationSet& set, bool whole) {
    return whole && set.HasExactlyOne();
}

class UseDefinitionWalker : public Walker {
public:
    explicit UseDefinitionWalker(BlockSets& sets) : sets_(sets) {}

    void PlainRead(uint32_t index) override { sets_.used.Set(index); }
    void AccessRead(uint32_t index, CgCvm*) override { sets_.used.Set(index); }
    void StoreWrite(const CgLocationSet& set, CgCvm*, bool whole) override {
        bool definite = IsDefinite(set, whole);
        for (CgVariableLocation* location : set) {
            if (!location)
                continue;
            if (definite) {
                Define(location->Index());
            } else {
                // A partial write leaves some of the old bytes in place, so the value from before
                // is still needed. A whole write to one of several candidates adds no use, but
                // does not define them either.
                if (!whole)
                    sets_.used.Set(location->Index());
                sets_.maybeDefined.Set(location->Index());
            }
        }
    }
    void CallDefinition(uint32_t index) override { Define(index); }
    void CallPossibleWrite(uint32_t index) override { sets_.maybeDefined.Set(index); }
    void AutoInitialisation(uint32_t index, CgCvm*) override { Define(index); }

private:
    void Define(uint32_t index) {
        // A read earlier in the block needs the value from entry, so a later write no longer makes
        // the location defined first. For x = x + 1 the read is reported first and x stays used
        // only.
        if (!sets_.used.Test(index))
            sets_.definedFirst.Set(index);
        sets_.maybeDefined.Set(index);
    }
    BlockSets& sets_;
};

// The address operand of an access, past conversions and pointer-plus-offset
// nodes, when it is a variable node.
CgCvm* AccessedVariable(CgCvm* address) {
    while (address && (address->Kind() == 34 || address->Kind() == 57))
        address = address->First();
    return CgIsVariableAddress(address) ? address : nullptr;
}

// Keeps, for each location, the variable node that referred to it last in the block so far. That
// node gets flag B when a new definition arrives, or at the block's end if the location is dead
// there. A null entry means the last reference has no node that could carry the flag.
class LastReferenceWalker : public Walker {
public:
    explicit LastReferenceWalker(uint32_t count) : last_(count, nullptr), seen_(count, false) {}

    // The value is needed here, later than at the node remembered so far, so that node must not be
    // marked as the place where it dies.
    void PlainRead(uint32_t index) override { Entry(index) = nullptr; }
    void AccessRead(uint32_t index, CgCvm* address) override { Read(index, address); }
    void StoreWrite(const CgLocationSet& set, CgCvm* address, bool whole) override {
        bool definite = IsDefinite(set, whole);
        // The variable written, found as the store's whole flag was: past the
        // address's wrappers.
        CgCvm* d = CgSkipAddressWrappers(address);
        for (CgVariableLocation* location : set) {
            if (!location)
                continue;
            uint32_t index = location->Index();
            // The old value may survive this store, so no earlier reference is marked as dying. A
            // partial write also counts as a read of the variable.
            if (!definite) {
                if (CgIsVariableAddress(d))
                    d->SetFlagA(false);
                if (!whole)
                    Read(index, d);
            } else {
                Definition(index, d);
            }
        }
    }
    // The call ends the old value, but offers no variable node to remember for the new one.
    void CallDefinition(uint32_t index) override {
        Dies(index);
        Entry(index) = nullptr;
    }
    // The old value may still be there after the call, so the remembered reference stays as it is.
    void CallPossibleWrite(uint32_t) override {}
    void AutoInitialisation(uint32_t index, CgCvm* variable) override {
        Definition(index, variable);
    }

    // At the block's end: the last references of the locations dead at its
    // exit are where their values die.
    void Finish(const GeBitVector& deadOut) {
        for (uint32_t i : touched_)
            if (last_[i] && deadOut.Test(i))
                last_[i]->SetFlagB(true);
    }
    // Ready for the next block: only the locations the block referenced
    // are cleared, so a walk costs what its block holds.
    void Reset() {
        for (uint32_t i : touched_) {
            last_[i] = nullptr;
            seen_[i] = false;
        }
        touched_.clear();
    }

private:
    CgCvm*& Entry(uint32_t index) {
        if (index < last_.size()) {
            // Noted on first contact only, so touched_ lists each index once and Reset has no more
            // to do than needed.
            if (!seen_[index]) {
                seen_[index] = true;
                touched_.push_back(index);
            }
            return last_[index];
        }
        // Cleared on each request, so that a node stored for one such location is never taken for
        // the last reference of another.
        outside_ = nullptr;
        return outside_;
    }
    void Dies(uint32_t index) {
        if (CgCvm* node = Entry(index))
            node->SetFlagB(true);
    }
    void Read(uint32_t index, CgCvm* address) {
        CgCvm* variable = AccessedVariable(address);
        // The flag is cleared until a later definition or Finish proves that the value ends here.
        if (variable)
            variable->SetFlagB(false);
        Entry(index) = variable;
    }
    // The earlier reference is settled before the new node replaces it. In x = 1; y = x; x = 2 the
    // read of x gets flag B at the second store. If nothing reads that store and x is dead at the
    // block's end, Finish marks the store itself.
    void Definition(uint32_t index, CgCvm* d) {
        Dies(index);
        if (CgIsVariableAddress(d)) {
            d->SetFlagA(true);
            d->SetFlagB(false);
            Entry(index) = d;
        } else {
            Entry(index) = nullptr;
        }
    }

    std::vector<CgCvm*> last_;
    std::vector<bool> seen_;
    // The locations referenced since the last reset, each once.
    std::vector<uint32_t> touched_;
    // Stands for a location the table did not have when the walk started.
    CgCvm* outside_ = nullptr;
};

} // namespace

// Goes down to the first leaf in evaluation order; a node without a first operand counts as a
// leaf.
CgCvm* CgLiveness::FirstEvaluated(CgCvm* node) {
    while (node && node->First())
        node = SecondEvaluatedFirst(node) ? node->Second() : node->First();
    return node;
}

// Operands come before their parent: a + b is visited as a, b, sum, and with the swap flag as b,
// a, sum. After the operand evaluated first, the walk descends into the other one; after that it
// goes up.
CgCvm* CgLiveness::NextEvaluated(CgCvm* node) {
    CgCvm* parent = node->Parent();
    if (!parent)
        return nullptr;
    bool secondFirst = SecondEvaluatedFirst(parent);
    CgCvm* evaluatedFirst = secondFirst ? parent->Second() : parent->First();
    CgCvm* other = secondFirst ? parent->First() : parent->Second();
    if (node == evaluatedFirst && other)
        return FirstEvaluated(other);
    return parent;
}

void CgLiveness::ComputeLiveness(CgCvmForest& forest, const CgLocationSetLookup&) {
    const auto& blocks = forest.Blocks();
    const std::vector<CgForestBlock*>& backward = forest.BackwardOrder();
    if (blocks.empty() || backward.empty())
        return;
    CgVariableTab& table = forest.VariableTable();
    uint32_t count = table.LocationCount();

    std::vector<BlockSets> sets(blocks.size());
    for (size_t i = 0; i < blocks.size(); ++i) {
        // Filled by position in the block list but read by block number further down, so the two
        // must agree.
        BlockSets& s = sets[i];
        s.used.ClearAll(count);
        s.maybeDefined.ClearAll(count);
        s.definedFirst.ClearAll(count);
        // Starting from everything dead, the iteration below can only remove bits, so it comes to
        // an end.
        s.deadOut.SetAll(count);
        UseDefinitionWalker walker(s);
        WalkBlock(*blocks[i], walker);
    }

    // The backward order has to start with the exit block. Its dead-out set is fixed here, and the
    // iteration leaves it alone by starting at index 1.
    CgForestBlock* exit = backward.front();
    GeBitVector outliving;
    outliving.ClearAll(count);
    for (uint32_t i = 0; i < count; ++i)
        if (CgVariableLocation* location = table.LocationAt(i))
            if (OutlivesFunction(location))
                outliving.Set(i);
    sets[exit->number].deadOut.AssignComplement(outliving, count);

    GeBitVector deadIn;
    for (bool changed = true; changed;) {
        changed = false;
        for (size_t i = 1; i < backward.size(); ++i) {
            CgForestBlock* block = backward[i];
            GeBitVector& deadOut = sets[block->number].deadOut;
            // A location is dead at a block's end only if it is dead at the entry of each
            // successor, hence the intersection.
            for (CgForestBlock* successor : block->successors) {
                const BlockSets& c = sets[successor->number];
                deadIn.Assign(c.deadOut);
                // The order matters: a location written and then read in the successor is in both
                // sets, and adding definedFirst last keeps it dead at entry.
                deadIn.Subtract(c.used);
                deadIn.UnionWith(c.definedFirst);
                if (deadOut.IntersectWith(deadIn))
                    changed = true;
            }
        }
    }

    GeBitVector live;
    for (const auto& block : blocks) {
        if (block.get() == exit) {
            block->liveIn.AssignBits(GeBitVector());
            continue;
        }
        // The mirror image of the dead-in formula: live at the end or used in the block, unless
        // defined first.
        const BlockSets& s = sets[block->number];
        live.AssignComplement(s.deadOut, count);
        live.UnionWith(s.used);
        live.Subtract(s.definedFirst);
        block->liveIn.AssignBits(live);
    }

    LastReferenceWalker last(count);
    for (const auto& block : blocks) {
        if (block.get() == exit)
            continue;
        WalkBlock(*block, last);
        last.Finish(sets[block->number].deadOut);
        // Nothing is carried from one block to the next; what follows a block enters only through
        // its dead-out set.
        last.Reset();
    }
}
