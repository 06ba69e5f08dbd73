// Global common-subexpression elimination: expressions of one value number
// are computed once into a compiler temporary, at a place before their other
// occurrences, which then read the temporary. GoGcseImpl collects the classes
// and wraps their occurrences (GoGcse.cpp), the optional pointer-range stage
// and the merging of constant classes are in GoGcseRanges.cpp, and
// GoGcseConnector places the definitions of one class and ties the uses to
// them (GoGcseConnector.cpp). The target's GoCseController decides which
// classes and definitions pay off.

#pragma once

#include "optimizer/GoCvmAdapter.h"

#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <set>
#include <unordered_set>
#include <vector>

class GeBitVector;
class GoBasicBlock;
class GoConstEval;
class GoCseController;
class GoCtrlFlow;
class GoDataFlow;
class GoDependentCvm;
class GoDependentLoadCvm;
class GoDependentStoreCvm;
class GoExprCvm;
class GoFunctionImpl;
class GoGcseConnector;
class GoGcseImpl;
class GoOptimizeSettings;
class GoRootCvm;
class GoSimpleMaker;
class GoTargetControlAdvanced;
class GoTargetSettingsImpl;
class GoVarAddrCvm;
class GoVarTab;
class PaSymbol;

// The occurrence wrappers of a class in creation order.
struct GoGcseWrapperLess {
    bool operator()(const GoDependentLoadCvm* a, const GoDependentLoadCvm* b) const;
};

// One class: the expressions of one value number.
class GoGcseRecord {
public:
    GoGcseRecord() = default;
    GoGcseRecord(const GoGcseRecord&) = delete;
    GoGcseRecord& operator=(const GoGcseRecord&) = delete;
    ~GoGcseRecord();

    // The sum of the occurrences' complexities.
    int TotalComplexity() const;

    // State values.
    enum : int32_t { kUndecided = 0, kRejected = 1, kEvaluating = 3, kAccepted = 4, kAcceptedAll = 5 };

    uint32_t valueNumber = 0;
    uint32_t classValue = 0;
    uint32_t level = 0;
    int32_t state = kUndecided;
    // The address of the class's temporary (owned).
    GoVarAddrCvm* temporary = nullptr;
    std::set<GoDependentLoadCvm*, GoGcseWrapperLess> occurrences;
    // Other class -> how many of this class's occurrences stand directly
    // under one of its occurrences, and the reverse.
    std::map<uint32_t, int> containedIn;
    std::map<uint32_t, int> contains;
};

// The records of a run by value number.
class GoGcseRecords : public std::map<uint32_t, GoGcseRecord> {};

// The common-subexpression form of the query: which values are the bases of
// pointer ranges.
class GoCvmAdapterQueryImpl : public GoCvmAdapterQuery {
public:
    GoCvmAdapterQueryImpl(GoFunctionImpl* function, GoGcseImpl* gcse)
        : GoCvmAdapterQuery(function), gcse_(gcse) {}

    bool IsPointerRangeBase(GoCvmAdapter expression) override;
    bool PointerRangesEnabled() override;

private:
    GoGcseImpl* gcse_;
};

// The hoist block of an expression: the block before a loop to which
// closed-form loop elimination found it may move (its second block
// reference); null when none. A class whose one occurrence has a hoist block
// is kept: its definition moves out of the loop, and when the function is
// optimized for speed that one use is enough to keep it there.
GoBasicBlock* GoGcseHoistBlock(const GoExprCvm* expression);

// The hook of every dependent load's destructor.
void GoGcseWrapperDestroyed(GoDependentLoadCvm* wrapper);
// The hook of a definition that is detached from its uses.
void GoGcseStoreReleased(GoDependentStoreCvm* store);

// One run over one function.
class GoGcseImpl {
public:
    explicit GoGcseImpl(GoFunctionImpl& function);
    ~GoGcseImpl();
    GoGcseImpl(const GoGcseImpl&) = delete;
    GoGcseImpl& operator=(const GoGcseImpl&) = delete;

    // The run in progress; null between runs.
    static GoGcseImpl* Current();

    // The steps of a run, in order.
    void Prepare(GoBasicBlock* blocks);
    void CreateRecords();
    void ComputeSafety();
    void Decide();
    void UnwrapDropped();
    void Transform(GoBasicBlock* blocks);

    GoGcseRecord& Record(uint32_t valueNumber);
    uint32_t Level(GoGcseRecord& record);
    void ForgetWrapper(GoDependentLoadCvm* wrapper);
    GoDependentStoreCvm* MakeDefinition(GoDependentLoadCvm* wrapper, GoVarAddrCvm* temporary);

    // A class found by the candidate search: its occurrences in the order
    // found.
    struct Candidate {
        uint32_t valueNumber = 0;
        std::vector<GoExprCvm*> occurrences;
    };

    std::map<uint32_t, Candidate>& Candidates() { return candidates_; }
    GoGcseRecords& Records() { return records_; }
    std::map<uint32_t, std::vector<GoExprCvm*>>& ConstantClasses() { return constantClasses_; }
    std::set<uint32_t>& RangeBases() { return rangeBases_; }
    GoCseController& Controller() { return *controller_; }
    bool HasController() const { return controller_ != nullptr; }
    GoGcseConnector* ActiveConnector() const { return connector_; }
    bool PointerRangesEnabled() const;

    // The candidate search over one root expression; the clean answer.
    bool CollectAllCandidates(GoExprCvm* node);
    void MergeConstantClasses();
    void PruneClasses();

    // The pointer-range stage.
    void CollectPointerRanges(GoExprCvm* expression);
    void RewriteAddPtrExpressions();
    struct AddressDescriptor {
        uint32_t base = 0;
        int32_t offset = 0;
        int32_t range = 0;
        int32_t alignment = 0;
        bool operator<(const AddressDescriptor& other) const;
    };
    bool DescribeAddress(GoExprCvm* node, AddressDescriptor& out);

private:
    bool AddressBaseAllows(const GoExprCvm* node) const;
    bool ArgumentIsSearched(const GoExprCvm* cell) const;
    bool IsCandidateKind(const GoExprCvm* node, bool& clean, bool& searchOp1, bool& searchOp2) const;
    GoDependentLoadCvm* WrapOccurrence(GoExprCvm* node, GoVarAddrCvm* temporary);
    void MarkSafeOccurrences(GoGcseRecord& record);
    void AdoptNestedWrappers(GoExprCvm* clone);
    GoExprCvm* FoldConstant(GoExprCvm* node);
    GoExprCvm* ConvertConstant(GoExprCvm* node, PaType* type);
    void OfferConstantPairs(std::vector<uint32_t>& classes);
    bool TryMergeConstantClasses(uint32_t first, uint32_t second);

    GoSimpleMaker& maker_;
    std::unique_ptr<GoConstEval> constEval_;
    GoTargetSettingsImpl& targetSettings_;
    GoOptimizeSettings* settings_;
    GoFunctionImpl& function_;
    PaSymbol* symbol_;
    GoTargetControlAdvanced* targetControl_;
    std::map<uint32_t, std::vector<GoExprCvm*>> pointerClasses_;
    std::map<int32_t, std::multimap<int32_t, GoVarAddrCvm*>> clusterMembers_;
    std::set<uint32_t> rangeBases_;
    std::set<GoExprCvm*> rangeNodes_;
    // What the range stage cut out; other entries may still name its nodes.
    std::vector<std::unique_ptr<GoExprCvm>> replaced_;
    std::map<uint32_t, Candidate> candidates_;
    GoGcseRecords records_;
    std::map<uint32_t, std::vector<GoExprCvm*>> constantClasses_;
    GoCvmAdapterQueryImpl query_;
    std::unique_ptr<GoCseController> controller_;
    GoGcseConnector* connector_ = nullptr;
    // Classes whose safety marks are set.
    std::set<uint32_t> safetyDone_;
};

// The definitions and uses of one class: which definitions stay, where they
// move, and which uses each one serves.
class GoGcseConnector {
public:
    GoGcseConnector(GoFunctionImpl& function, GoCseController& controller);
    ~GoGcseConnector();
    GoGcseConnector(const GoGcseConnector&) = delete;
    GoGcseConnector& operator=(const GoGcseConnector&) = delete;

    void AddLoad(GoDependentLoadCvm* load) { loads_.push_back(load); }
    void AddStore(GoDependentStoreCvm* store) { stores_.push_back(store); }
    void ClearSpeculationSafe() { speculationSafe_ = 0; }

    void ConnectNodes(GoBasicBlock* blocks);
    // listed: the numbers of the blocks of the list, the only ones that take part
    // (built once by a caller that connects many classes over one list).
    void ConnectNodes(GoBasicBlock* blocks, const std::unordered_set<int>& listed);
    bool TryHoistingToLCD();
    // True when the definition is to be given up.
    bool TryHoistingInvariant(GoDependentStoreCvm* definition);
    bool CanHoistTo(GoBasicBlock* from, GoBasicBlock* to, GoDependentStoreCvm* definition);
    bool IsUnchangedBefore(GoDependentStoreCvm* definition, const GeBitVector& read,
                           bool readsMemory);
    void ForgetStore(GoDependentStoreCvm* store);
    void ForgetLoad(GoDependentLoadCvm* load);

private:
    void MoveToEnd(GoDependentStoreCvm* definition, GoBasicBlock* block, const char* location);
    void DeleteDefinition(GoDependentStoreCvm* definition);
    void Settle(GoDependentStoreCvm* definition);
    void TieByReachingDefinitions(GoBasicBlock* blocks, const std::unordered_set<int>& listed);
    // The uses whose value is computed: those inside an occurrence of an
    // enclosing class that reads its own temporary do not count.
    static std::vector<GoDependentCvm*> ComputedUses(GoDependentStoreCvm* definition);

    std::deque<GoDependentLoadCvm*> loads_;
    std::deque<GoDependentStoreCvm*> stores_;
    GoDataFlow* dataFlow_;
    GoCtrlFlow* ctrlFlow_;
    GoVarTab& varTab_;
    GoOptimizeSettings* settings_;
    GoCseController& controller_;
    uint8_t speculationSafe_ = 1;
};
