// The boolean-branch pass: blocks that only set a flag variable to 0 or 1,
// conditional jumps on such flags and chains of single-bit or boolean tests
// become straight-line flag stores and fewer, wider tests.
//
// One object per run. Collect finds the flag blocks and the blocks that end
// in a conditional jump on a comparison and a goto (branch records); flag
// threading, the merging of bit tests, the combination of tests and the
// materialization of flags then rewrite them (GoBoolBranchMerge.cpp).

#pragma once

#include <cstdint>
#include <map>
#include <set>
#include <vector>

class GoBasicBlock;
class GoCmpCvm;
class GoCtrlFlow;
class GoExprCvm;
class GoFunction;
class GoIndExprCvm;
class GoJumpCvm;
class GoSimpleMaker;
class GoVar;
class PaType;

// A block of labels, gotos, debug statements (late levels only) and at most
// one store of the constant 0 or 1 into a variable; without such a store the
// variable is null and the value -1.
struct GoFlagBlock {
    GoBasicBlock* block = nullptr;
    GoVar* variable = nullptr;
    int value = -1;
    // The store, or null.
    GoIndExprCvm* store = nullptr;
};

// A block that ends in a conditional jump on a comparison and a goto.
struct GoBranchRecord {
    GoBasicBlock* block = nullptr;
    GoJumpCvm* test = nullptr;
    GoJumpCvm* jump = nullptr; // the goto after the test
    GoBasicBlock* taken = nullptr;
    GoBasicBlock* fall = nullptr;
    // Nothing but labels, the entry and debug statements before the test.
    bool pure = false;
    bool singleBit = false;
    bool nonConstant = false;
};

class GoBoolBranchPass {
public:
    // One run over the function; true when another run is wanted.
    static bool RunOnce(GoFunction& function);

    explicit GoBoolBranchPass(GoFunction& function);
    GoBoolBranchPass(const GoBoolBranchPass&) = delete;
    GoBoolBranchPass& operator=(const GoBoolBranchPass&) = delete;

    bool Run(GoCtrlFlow& flow);

private:
    friend class GoFlagChain;

    // The bits a test compares: taken when (x & mask) != value.
    struct TestedBitsResult {
        bool valid = false;
        uint64_t mask = 0;
        uint64_t value = 0;
    };

    void Collect(GoCtrlFlow& flow);
    bool IsFlagBlock(GoBasicBlock* block, GoFlagBlock& out) const;
    void BuildRecord(GoBasicBlock* block);
    bool IsSingleBitTest(const GoCmpCvm* comparison) const;
    bool IsPure(GoBasicBlock* block, const GoJumpCvm* test) const;

    // The boolean value of the test x != 0 (its complement when negate), as
    // a new expression; null when there is none.
    GoExprCvm* BoolCondition(GoJumpCvm* test, bool negate);
    GoExprCvm* ToBool(GoExprCvm* e, bool arithmetic, int depth);
    bool IsBoolLeaf(GoExprCvm* e);
    // A copy of e as a bool.
    GoExprCvm* BoolCopy(GoExprCvm* e);

    bool ThreadFlagChains();
    void DropNonConstant();

    void MergeBitTests();
    bool MergeTwoTests(GoBranchRecord& r, GoBranchRecord& s, bool negateR, bool negateS);
    TestedBitsResult TestedBits(GoIndExprCvm* load, GoCmpCvm* comparison, bool negate) const;
    static GoIndExprCvm* FindTestedLoad(GoCmpCvm* comparison);

    bool MaterializeTwoSided();
    // The block whose record is looked at next; null when nothing changed.
    GoBasicBlock* CombineTests(GoBranchRecord& r, GoBranchRecord& s, int32_t op, bool negate);
    static bool NoNewLoads(const GoExprCvm* first, const GoExprCvm* second);
    void MaterializeOneSided();

    // The two flag blocks after a record's test, or false.
    bool FlagPair(const GoBranchRecord& r, GoFlagBlock*& f1, GoFlagBlock*& f0);
    // Puts the value into the flag store, converted to its type.
    void SetStoredValue(GoFlagBlock& flag, GoExprCvm* value);
    GoBranchRecord* RecordOf(const GoBasicBlock* block);
    GoBranchRecord* RecordAt(int number);
    // The numbers of the records now, for walks that remove records.
    std::vector<int> RecordNumbers() const;
    GoFlagBlock* FlagOf(const GoBasicBlock* block);
    void Redirect(GoJumpCvm* jump, GoBasicBlock* target);
    void MarkChanged();

    // Helpers shared by the two halves of the pass.
    static int TypeBits(const PaType* type);
    static uint64_t LowOnes(int width);
    // The constant's value in its type's width; false when it is no integer
    // constant.
    static bool ConstValue(const GoExprCvm* e, uint64_t& value);
    static GoExprCvm* NewConst(PaType* type, uint64_t value);
    static void Delete(GoExprCvm* e);

    GoFunction& function_;
    GoSimpleMaker& maker_;
    PaType* boolType_;
    bool late_;
    bool changed_ = false;
    // Variable numbers of the temporaries met as boolean leaves and of the
    // flags rewritten in this run.
    std::set<uint32_t> temporaries_;
    std::set<uint32_t> rewritten_;
    // Keyed by block number.
    std::map<int, GoFlagBlock> flags_;
    std::map<int, GoBranchRecord> records_;
};
