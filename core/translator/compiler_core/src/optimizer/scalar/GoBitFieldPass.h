// Bit-field recognition: mask-and-shift idioms on ordinary integers become
// the bit-field loads of the CVM where the target accepts them. Two
// analyses carry it: the bits of each value that matter, flowing down a
// statement's tree, and where the bits of each value come from (the load,
// and how far they moved), flowing up.

#pragma once

#include <cstdint>
#include <map>
#include <unordered_map>
#include <unordered_set>
#include <vector>

class GoCtrlFlow;
class GoCvm;
class GoExprCvm;
class GoFunction;
class GoIndExprCvm;
class GoRootCvm;
class GoTargetControlAdvanced;
class GoVar;
class PaType;

// Where the bits of one integer value of the current statement come from.
struct GoBitOrigin {
    // The bits that may be set and matter.
    uint64_t bits = ~uint64_t{0};
    // The load whose bits flow into the value, or null.
    GoIndExprCvm* source = nullptr;
    // How far the source's bits moved: right shifts add, left shifts subtract.
    int32_t shift = 0;
    uint8_t fromLoad = 0;
    uint8_t allDemanded = 0;
};

class GoBitFieldPass {
public:
    // Reads module switches 11 (fields wider than one bit) and 29 (volatile
    // locations too).
    explicit GoBitFieldPass(GoFunction& function);
    GoBitFieldPass(const GoBitFieldPass&) = delete;
    GoBitFieldPass& operator=(const GoBitFieldPass&) = delete;

    void Run(GoCtrlFlow& flow);

    // A temporary read twice by the statement after its definition, with the
    // defining statement and the value it stores.
    void RecordKnownValue(GoVar* variable, GoRootCvm* statement, GoExprCvm* value);
    bool HasKnownValue(const GoVar* variable) const;

    // The analyses over the tree of one statement.
    void DemandRoot(GoExprCvm* expression);
    void Demand(GoExprCvm* node, uint64_t demanded);
    void RecordOrigin(GoExprCvm* node, uint64_t demanded);
    // Null when none was recorded.
    const GoBitOrigin* OriginOf(const GoExprCvm* node) const;

    // 0 for equivalent types; integer to integer 1 (same width), 2 (from
    // narrower signed), 3 (from narrower unsigned), 4 (from wider); integer
    // to floating 5 (signed) or 6; to pointer 7 (signed) or 8; pointer to
    // pointer 9; 10 otherwise.
    static int32_t ConversionClass(PaType* from, PaType* to);

private:
    struct KnownValue {
        GoRootCvm* statement;
        GoExprCvm* value;
    };

    // Where a temporary's known value is a load of the address.
    struct TemporaryLoad {
        GoRootCvm* statement = nullptr;
        GoExprCvm* value = nullptr;
    };

    void VisitStatement(GoRootCvm* statement);
    void DistributeRecordedShifts(GoRootCvm* statement);
    // The store rewrites (GoBitFieldStores.cpp); each answers the new store
    // or null. Covered: the bits of the location that pending stores set.
    GoExprCvm* RewriteStoredValue(GoExprCvm* value, uint64_t covered);
    GoExprCvm* OrConstant(GoExprCvm* x, GoExprCvm* c, uint64_t covered);
    GoExprCvm* OrValue(GoExprCvm* x, GoExprCvm* y, uint64_t covered);
    GoExprCvm* AndConstant(GoExprCvm* x, GoExprCvm* c);
    GoExprCvm* SplitField(GoExprCvm* x, GoExprCvm* y, uint64_t covered);
    GoExprCvm* BuildBitStore(GoExprCvm* x, GoExprCvm* y, uint64_t covered,
                             const GoBitOrigin& origin, int k, int o, TemporaryLoad temporary);
    GoExprCvm* FinishStore(GoExprCvm* store, uint64_t bits);
    bool AliasConflict(const GoExprCvm* store, const GoExprCvm* expression);
    TemporaryLoad KnownValueLoad(const GoIndExprCvm* load, const GoExprCvm* address);
    void ReplaceTemporaryReads(GoExprCvm* store, const GoIndExprCvm* temporaryLoad,
                               const GoExprCvm* value);
    // Whether the target accepts a bit-field store for the store.
    bool AcceptsBitStore(GoExprCvm* store);
    // A pending store of the value to the current location.
    void AddPending(GoExprCvm* value);
    void DropPending();
    GoExprCvm* LoadOfLocation();
    void RewriteWalk(GoRootCvm* statement);
    // Replaces the node by a bit-field load of the bits it isolates.
    void Extract(GoExprCvm* node, bool shiftContext);
    // A test of one bit becomes a test of a one-bit load.
    void BitTest(GoExprCvm* node, bool shiftContext);
    bool IsMaskedBelow(const GoExprCvm* node) const;
    // Whether the access may be rewritten for its volatility.
    bool MayRewrite(const GoIndExprCvm* access) const;
    // Puts the new node in the old one's place. The old tree is kept until
    // the statement is done, so that what the analyses recorded about it
    // never points to freed nodes; its sources no longer count.
    void Replace(GoExprCvm* old, GoExprCvm* replacement);
    void Retire(GoExprCvm* tree);
    void Analyse(GoExprCvm* top, uint64_t demanded, bool root);
    uint64_t DemandOfOperand(const GoExprCvm* node, const GoExprCvm* operand, int position,
                             uint64_t demanded) const;

    GoFunction& function_;
    GoTargetControlAdvanced* control_;
    bool multiBit_;
    bool volatileToo_;
    bool changed_ = false;
    // Looked up only, never walked: the order of the keys does not matter.
    mutable std::unordered_map<const GoExprCvm*, GoBitOrigin> origins_;
    std::unordered_set<const GoCvm*> dead_;
    std::vector<GoExprCvm*> graveyard_;
    std::vector<GoExprCvm*> castsToStrip_;
    // The left shifts that extractions put above fields they moved down.
    std::vector<GoExprCvm*> shifts_;
    // The statement and the store being rewritten, with the stores to insert
    // after the statement.
    GoRootCvm* statement_ = nullptr;
    GoIndExprCvm* store_ = nullptr;
    std::vector<GoExprCvm*> pending_;
    // By variable number.
    std::map<uint32_t, KnownValue> knownValues_;
};
