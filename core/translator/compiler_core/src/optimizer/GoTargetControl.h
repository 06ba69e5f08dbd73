// The optimizer's interface to the target. GoTargetControl is a complete
// default; a target derives from it and overrides what it needs. The hooks
// named Query and Pass with their position keep the default answers given
// here until a pass asks them. GoTargetControlAdvanced is the per-function
// view that the passes of one function ask; it forwards to the target
// control, adding the function's symbol where the control wants it.
//
// Nodes reach the target as GoCvmAdapter values; every kind number the
// target sees is in the back end's numbering.

#pragma once

#include "optimizer/GoCvmAdapter.h"

#include <cstdint>
#include <utility>

class GoCseController;
class GoGcseRecords;
class GoFunction;
class GoInductionController;
class GoTargetControlAdvanced;
class GoUnrollController;
class PaSymbol;
struct BeSegmentSnapshot;
class PaType;

// A test of part of a memory value that may use a narrower access: the
// tested node, a back-end kind, a size or mask, and an offset.
struct GoFieldTest {
    GoCvmAdapter adapter;
    int32_t kind = 0;
    int32_t sizeOrMask = 0;
    int32_t offset = 0;
};

class GoTargetControl {
public:
    virtual ~GoTargetControl() = default;

    // A new per-function view; the caller owns it.
    virtual GoTargetControlAdvanced* CreateAdvanced(PaSymbol* function, bool sizeGoal, int level);
    // How a misaligned access of the back-end kind to a value of the storage
    // class is done: method 0 to 4.
    virtual int32_t MisalignedMethod(int32_t kind, int32_t typeClass);
    virtual int32_t IndirectOffsetRangeOf(GoCvmAdapter access, PaSymbol* function);
    // The largest offset from a pointer that one base may cover.
    virtual int32_t IndirectOffsetRange(PaType* type, PaSymbol* function);
    // The key that groups static data for clustering: equal keys may share a
    // cluster; -3 never clustered, -1 and -2 no-init and constant data
    // without a segment name, else the number of the segment name.
    virtual int32_t ClusterKey(PaSymbol* symbol, const BeSegmentSnapshot* snapshot);
    virtual uintptr_t Query6(uintptr_t a, uintptr_t b);
    virtual uintptr_t Pass7(uintptr_t a, uintptr_t b, uintptr_t c);
    virtual GoCseController* CreateCseController(GoGcseRecords* records, GoCvmAdapterQuery* query,
                                                 GoTargetControlAdvanced* control);
    // Whether the target singles the function out; the out value describes
    // it to SearchesArgument.
    virtual bool IsSpecialCallee(PaSymbol* function, uintptr_t& out);
    // Whether common subexpressions are looked for in the argument of the
    // index (from 0) of a call of the callee.
    virtual bool SearchesArgument(uintptr_t callee, int32_t index);
    // Whether the variables of one static cluster are addressed from one
    // base.
    virtual bool UsesStaticClustering();
    virtual uint8_t HasMemoryOperators();
    virtual uint8_t HasBitFieldOperators();
    // Whether the target generates the node of the back-end kind directly.
    virtual bool AcceptsExpression(int32_t kind, GoCvmAdapter node);
    virtual bool AcceptsOperation(int32_t kind, PaType* valueType, PaType* addressType);
    // Whether the target generates the node of the back-end kind with the
    // result type from an operand of the operand type.
    virtual bool AcceptsTypedOperation(int32_t kind, GoCvmAdapter node, PaType* resultType,
                                       PaType* operandType);
    // Whether stores that read and combine their own location become
    // operate-and-assign accesses: the module's flag, which no target sets.
    virtual bool AllowsCompoundAssignment();
    // Whether a call result may move into an argument of the enclosing call,
    // the given number of argument cells down.
    virtual bool OptionFlag6(GoCvmAdapter enclosingCall, GoCvmAdapter movedCall, int32_t cells);
    // Whether operators may become calls of runtime routines.
    virtual bool RewritesOperators();
    virtual uint32_t MemoryForConstants();
    // Whether the node becomes a call, with the routine and passing styles.
    virtual bool RewriteQuery(GoCvmAdapter node, PaSymbol*& routine, PaType*& resultType,
                              int& resultStyle, int& op1Style, int& op2Style, uint8_t& swap);
    virtual bool FunctionAccepts(PaSymbol* function, int number);
    virtual bool Query17(uintptr_t a, uintptr_t b);
    virtual uintptr_t Query18();
    virtual uintptr_t Pass19(uintptr_t a, uintptr_t b);
    // Whether call results are not moved into temporaries early.
    virtual bool NoEarlyCallTemporaries(uintptr_t a, uintptr_t b);
    // Whether shifts may replace the multiplication or division.
    virtual bool IsCheapMulDiv(GoCvmAdapter node);
    virtual bool SupportsAutoModify();
    // Whether the target addresses memory through the read pointer while
    // changing it: a post-increment or post-decrement (back-end kind) or an
    // add-assign (kinds 19 and 55) by the step, after the displacement
    // already applied. No target answers yes by default.
    virtual bool AcceptsAutoModify(GoCvmAdapter read, int32_t kind, int32_t step,
                                   int32_t displacement);
    virtual bool AcceptsFieldTest(const GoFieldTest& test, PaSymbol* function);
    virtual uintptr_t Pass24(uintptr_t a);
    virtual bool KeepsOffsetInAddress(GoCvmAdapter pointerPlusOffset);
    // Whether the node may be computed in the type.
    virtual bool AcceptsNarrowType(GoCvmAdapter node, PaType* type);
    virtual bool Query27(uintptr_t a, PaType* type);
    virtual bool Query28(uintptr_t a, uintptr_t b);
    virtual bool Query29();
    // Whether the branch becomes a conditional expression of the out type.
    virtual bool AcceptsQMark(GoCvmAdapter condition, GoCvmAdapter ifTrue, GoCvmAdapter ifFalse,
                              PaType*& type, GoCvmAdapterQuery* query);
    // Whether two values may be selected in a conversion's type.
    virtual bool IsConstantInRange(GoCvmAdapter a, GoCvmAdapter b, PaType* type);
    virtual bool SplitsBooleanTest(GoCvmAdapter comparison, GoCvmAdapterQuery* query);
    virtual bool BranchesBooleanValue(GoCvmAdapter value, GoCvmAdapterQuery* query);
    virtual GoInductionController* CreateInductionController();
    // The loop nest depth below which an exit test may get a new
    // down-counter while the old counter stays in use; 0: never.
    virtual uint32_t CounterNestLimit() { return 0; }
    // The type of a new counter variable that steps the candidate value of
    // a loop; null: no new counter. By default the candidate's own type.
    virtual PaType* NewCounterType(GoCvmAdapter candidate);
    // Whether a down-counter is better kept in the wider (narrower) type.
    virtual bool PrefersWiderCounter(PaType*) { return true; }
    virtual bool PrefersNarrowerCounter(PaType*) { return true; }
    virtual bool AcceptsType(PaType* type);
    virtual bool AcceptsSymbolType(PaSymbol* symbol);
    virtual uintptr_t Pass37(uintptr_t a, uintptr_t b, uintptr_t c, uintptr_t d);
    virtual uintptr_t Pass38(uintptr_t a, uintptr_t b);
    virtual uintptr_t Pass39(uintptr_t a, uintptr_t b);
};

// The key of a segment name: its position in the process-wide list of
// names in first-seen order.
int32_t GoClusterKeyOfSegment(const char* name);

class GoTargetControlAdvanced {
public:
    GoTargetControlAdvanced(GoTargetControl& control, PaSymbol* function, bool sizeGoal, int level)
        : control_(control), function_(function), sizeGoal_(sizeGoal), level_(level) {}
    virtual ~GoTargetControlAdvanced() = default;

    virtual int32_t MisalignedMethod(int32_t kind, int32_t typeClass) {
        return control_.MisalignedMethod(kind, typeClass);
    }
    // The routine that performs an unaligned access.
    virtual PaSymbol* GetUnalignedAccessIntrinsic(GoCvmAdapter access, PaType* accessType,
                                                  PaType* addressType);
    virtual int32_t IndirectOffsetRangeOf(GoCvmAdapter access) {
        return control_.IndirectOffsetRangeOf(access, function_);
    }
    // The same range as the interval from 0.
    virtual std::pair<int32_t, int32_t> IndirectOffsetInterval(GoCvmAdapter access) {
        return {0, control_.IndirectOffsetRangeOf(access, function_)};
    }
    virtual GoCseController* CreateCseController(GoGcseRecords* records, GoCvmAdapterQuery* query) {
        return control_.CreateCseController(records, query, this);
    }
    virtual uint8_t HasMemoryOperators() { return control_.HasMemoryOperators(); }
    virtual uint8_t HasBitFieldOperators() { return control_.HasBitFieldOperators(); }
    virtual bool AcceptsExpression(int32_t kind, GoCvmAdapter node) {
        return control_.AcceptsExpression(kind, node);
    }
    virtual bool AcceptsOperation(int32_t kind, PaType* valueType, PaType* addressType) {
        return control_.AcceptsOperation(kind, valueType, addressType);
    }
    virtual bool AcceptsTypedOperation(int32_t kind, GoCvmAdapter node, PaType* resultType,
                                       PaType* operandType) {
        return control_.AcceptsTypedOperation(kind, node, resultType, operandType);
    }
    virtual bool AllowsCompoundAssignment() { return control_.AllowsCompoundAssignment(); }
    virtual bool OptionFlag6(GoCvmAdapter enclosingCall, GoCvmAdapter movedCall, int32_t cells) {
        return control_.OptionFlag6(enclosingCall, movedCall, cells);
    }
    virtual bool RewritesOperators() { return control_.RewritesOperators(); }
    virtual uint32_t MemoryForConstants() { return control_.MemoryForConstants(); }
    virtual bool RewriteQuery(GoCvmAdapter node, PaSymbol*& routine, PaType*& resultType,
                              int& resultStyle, int& op1Style, int& op2Style, uint8_t& swap) {
        return control_.RewriteQuery(node, routine, resultType, resultStyle, op1Style, op2Style,
                                     swap);
    }
    virtual bool FunctionAccepts(PaSymbol* function, int number) {
        return control_.FunctionAccepts(function, number);
    }
    virtual bool Query17(uintptr_t a, uintptr_t b) { return control_.Query17(a, b); }
    virtual uintptr_t Query18() { return control_.Query18(); }
    virtual bool NoEarlyCallTemporaries(uintptr_t a, uintptr_t b) {
        return control_.NoEarlyCallTemporaries(a, b);
    }
    virtual bool IsCheapMulDiv(GoCvmAdapter node) { return control_.IsCheapMulDiv(node); }
    virtual bool SupportsAutoModify() { return control_.SupportsAutoModify(); }
    virtual bool AcceptsAutoModify(GoCvmAdapter read, int32_t kind, int32_t step,
                                   int32_t displacement) {
        return control_.AcceptsAutoModify(read, kind, step, displacement);
    }
    virtual bool AcceptsFieldTest(const GoFieldTest& test) {
        return control_.AcceptsFieldTest(test, function_);
    }
    virtual bool KeepsOffsetInAddress(GoCvmAdapter pointerPlusOffset) {
        return control_.KeepsOffsetInAddress(pointerPlusOffset);
    }
    virtual bool AcceptsNarrowType(GoCvmAdapter node, PaType* type) {
        return control_.AcceptsNarrowType(node, type);
    }
    virtual bool Query27(uintptr_t a, PaType* type) { return control_.Query27(a, type); }
    virtual bool Query28(uintptr_t a, uintptr_t b) { return control_.Query28(a, b); }
    virtual bool Query29() { return control_.Query29(); }
    virtual bool AcceptsQMark(GoCvmAdapter condition, GoCvmAdapter ifTrue, GoCvmAdapter ifFalse,
                              PaType*& type, GoCvmAdapterQuery* query) {
        return control_.AcceptsQMark(condition, ifTrue, ifFalse, type, query);
    }
    // Whether the bound tests of a load become a call of the routine the
    // target names.
    virtual bool ClampRoutine(PaSymbol*& routine, GoCvmAdapter load, GoCvmAdapter store,
                              int64_t low, int64_t high);
    virtual bool IsConstantInRange(GoCvmAdapter a, GoCvmAdapter b, PaType* type) {
        return control_.IsConstantInRange(a, b, type);
    }
    virtual bool SplitsBooleanTest(GoCvmAdapter comparison, GoCvmAdapterQuery* query) {
        return control_.SplitsBooleanTest(comparison, query);
    }
    virtual bool BranchesBooleanValue(GoCvmAdapter value, GoCvmAdapterQuery* query) {
        return control_.BranchesBooleanValue(value, query);
    }
    virtual GoInductionController* CreateInductionController() {
        return control_.CreateInductionController();
    }
    virtual bool AcceptsSymbolType(PaSymbol* symbol) { return control_.AcceptsSymbolType(symbol); }
    virtual uint32_t CounterNestLimit() { return control_.CounterNestLimit(); }
    virtual PaType* NewCounterType(GoCvmAdapter candidate) {
        return control_.NewCounterType(candidate);
    }
    virtual bool PrefersWiderCounter(PaType* type) { return control_.PrefersWiderCounter(type); }
    virtual bool PrefersNarrowerCounter(PaType* type) {
        return control_.PrefersNarrowerCounter(type);
    }
    // The controller of one loop's unrolling; the caller owns it.
    virtual GoUnrollController* CreateUnrollController(int32_t factor, GoFunction* function,
                                                       uint8_t flag);
    // Whether a conversion of a conditional expression with the two values
    // may become the conditional expression in the conversion's type.
    virtual bool AcceptsQMarkValue(GoCvmAdapter first, GoCvmAdapter second, PaType* type);
    // A visitor over expressions; none by default.
    virtual void* CreateExpressionVisitor() { return nullptr; }
    virtual bool AllowsIncrementSinking() { return true; }
    virtual bool AllowsShiftChaining() { return true; }
    virtual bool AcceptsConstant(GoCvmAdapter) { return true; }
    virtual uintptr_t Pass37(uintptr_t a, uintptr_t) { return a; }

    GoTargetControl& Control() const { return control_; }
    PaSymbol* FunctionSymbol() const { return function_; }
    bool SizeGoal() const { return sizeGoal_; }
    int Level() const { return level_; }

private:
    GoTargetControl& control_;
    PaSymbol* function_;
    bool sizeGoal_;
    int level_;
};
