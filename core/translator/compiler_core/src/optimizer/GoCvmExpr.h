#pragma once

// The expression nodes of CVM trees: leaves (constants, addresses), operators
// with up to two operands, memory accesses (loads, stores, compound
// assignments, increments, bit fields, dependent loads and stores, calls) and
// statement expressions.

#include "optimizer/GoCvm.h"
#include "optimizer/SsValue.h"

#include <set>
#include <vector>

// An expression without operands.
class GoExprLeafCvm : public GoExprCvm {
public:
    using GoExprCvm::GoExprCvm;
    GoCvm* FirstLeaf() override { return this; }
    const GoCvm* FirstLeaf() const override { return this; }
};

// The end of an argument list (kind 2).
class GoExprLeafConcreteCvm : public GoExprLeafCvm {
public:
    explicit GoExprLeafConcreteCvm(int32_t kind);
    int Compare(const GoCvm* other) const override;
    GoExprCvm* Clone(GoMaker& maker) override;
};

// A constant (kind 41) with its own copy of the value.
class GoConstCvm : public GoExprLeafCvm {
public:
    GoConstCvm(PaType* type, const SsValue& value, GoBasicBlock* block1, GoBasicBlock* block2)
        : GoExprLeafCvm(kConst, type, block1, block2), value_(value) {}

    const SsValue& Value() const { return value_; }
    void SetValue(const SsValue& value) { value_ = value; }
    // Words 0 (low) and 1 (high) of the value as one 64-bit number.
    int64_t Value64() const;

    GO_CVM_AS(AsConst, GoConstCvm)
    GoConstCvm* AsConstValue(uint32_t low, uint32_t high) override;
    const GoConstCvm* AsConstValue(uint32_t low, uint32_t high) const override;
    int Compare(const GoCvm* other) const override;
    GoExprCvm* Clone(GoMaker& maker) override;

private:
    SsValue value_;
};

// The address of a function (kind 42).
class GoFuncAddrCvm : public GoExprLeafCvm {
public:
    GoFuncAddrCvm(PaType* type, PaSymbol* function, GoBasicBlock* block1, GoBasicBlock* block2)
        : GoExprLeafCvm(kFuncAddr, type, block1, block2), function_(function) {}

    PaSymbol* Function() const { return function_; }
    GO_CVM_AS(AsFuncAddr, GoFuncAddrCvm)
    int Compare(const GoCvm* other) const override;
    GoExprCvm* Clone(GoMaker& maker) override;

private:
    PaSymbol* function_;
};

// The address of a variable (kind 45), possibly inside a static cluster.
class GoVarAddrCvm : public GoExprLeafCvm {
public:
    GoVarAddrCvm(PaType* type, GoVar* variable, GoVar* cluster, PaSymbol* symbol, int32_t offset,
                 uint8_t local, GoBasicBlock* block1, GoBasicBlock* block2)
        : GoExprLeafCvm(kVarAddr, type, block1, block2), variable_(variable), cluster_(cluster),
          symbol_(symbol), offset_(offset), local_(local) {}

    GoVar* Variable() const { return variable_; }
    void SetVariable(GoVar* variable) { variable_ = variable; }
    GoVar* Cluster() const { return cluster_; }
    PaSymbol* Symbol() const { return symbol_; }
    int32_t Offset() const { return offset_; }
    uint8_t Local() const { return local_; }

    GO_CVM_AS(AsVarAddr, GoVarAddrCvm)
    GoVarAddrCvm* AsVarAddrWithFlag(uint8_t flag) override {
        return flag == local_ ? this : nullptr;
    }
    const GoVarAddrCvm* AsVarAddrWithFlag(uint8_t flag) const override {
        return flag == local_ ? this : nullptr;
    }
    int Compare(const GoCvm* other) const override;
    GoExprCvm* Clone(GoMaker& maker) override;

private:
    GoVar* variable_;
    GoVar* cluster_;
    PaSymbol* symbol_;
    int32_t offset_;
    uint8_t local_;
};

// An expression with up to two owned operands.
class GoBinaryExprCvm : public GoExprCvm {
public:
    GoBinaryExprCvm(int32_t kind, PaType* type, GoExprCvm* op1, GoExprCvm* op2,
                    GoBasicBlock* block1, GoBasicBlock* block2);
    ~GoBinaryExprCvm() override;

    GoExprCvm* Op1() override { return op1_; }
    const GoExprCvm* Op1() const override { return op1_; }
    GoExprCvm* Op2() override { return op2_; }
    const GoExprCvm* Op2() const override { return op2_; }
    void PasteChild(GoCvm* child, int position) override;
    int CutChild(GoCvm* child) override;
    GO_CVM_AS_KIND(AsBinaryExpr, GoBinaryExprCvm)
    int Compare(const GoCvm* other) const override;

protected:
    // Fills an empty operand slot; false when the position is not 1 or 2 or
    // the slot is taken.
    bool FillSlot(GoCvm* child, int position);
    // The operand comparison and the type order shared by the subclasses.
    int CompareBinary(const GoBinaryExprCvm* other) const;

private:
    GoExprCvm* op1_;
    GoExprCvm* op2_;
};

// The plain operators.
class GoExprConcreteCvm : public GoBinaryExprCvm {
public:
    GoExprConcreteCvm(int32_t kind, PaType* type, GoExprCvm* op1, GoExprCvm* op2, uint8_t mark,
                      GoBasicBlock* block1, GoBasicBlock* block2)
        : GoBinaryExprCvm(kind, type, op1, op2, block1, block2), mark_(mark) {}

    bool HasMarkByte() const override { return mark_ != 0; }
    uint8_t MarkByte() const { return mark_; }
    GoExprCvm* Clone(GoMaker& maker) override;

private:
    uint8_t mark_;
};

// A comparison (kinds 35 to 40) with the flag that records odd negations.
class GoCmpCvm : public GoBinaryExprCvm {
public:
    GoCmpCvm(int32_t kind, PaType* type, GoExprCvm* op1, GoExprCvm* op2, uint8_t negated,
             GoBasicBlock* block1, GoBasicBlock* block2)
        : GoBinaryExprCvm(kind, type, op1, op2, block1, block2), negated_(negated) {}

    bool IsNegated() const { return negated_ != 0; }
    uint8_t NegatedByte() const { return negated_; }
    void ToggleNegatedFlag() { negated_ = negated_ ? 0 : 1; }

    GO_CVM_AS_KIND(AsCmp, GoCmpCvm)
    int Compare(const GoCvm* other) const override;
    GoExprCvm* Clone(GoMaker& maker) override;

private:
    uint8_t negated_;
};

// A conditional expression (kind 77): Op1 the condition, Op2 the alternatives.
class GoQMarkCvm : public GoBinaryExprCvm {
public:
    GoQMarkCvm(PaType* type, GoExprCvm* condition, GoExprCvm* alternatives, void* attached,
               GoBasicBlock* block1, GoBasicBlock* block2)
        : GoBinaryExprCvm(kQMark, type, condition, alternatives, block1, block2),
          attached_(attached) {}

    void* Attached() const { return attached_; }
    void SetAttached(void* attached) { attached_ = attached; }

    GO_CVM_AS(AsQMark, GoQMarkCvm)
    int Compare(const GoCvm* other) const override;
    GoExprCvm* Clone(GoMaker& maker) override;

private:
    void* attached_;
};

// Statements used as an expression (kind 90). Deleting it deletes neither the
// statements nor the result.
class GoStmtExprCvm : public GoExprCvm {
public:
    GoStmtExprCvm(PaType* type, GoRootCvm* statements, GoExprCvm* result, GoBasicBlock* block1,
                  GoBasicBlock* block2);

    GoRootCvm* Statements() const { return statements_; }
    GoExprCvm* Result() const { return result_; }
    GoExprCvm* Op1() override { return result_; }
    const GoExprCvm* Op1() const override { return result_; }

    GO_CVM_AS(AsStmtExpr, GoStmtExprCvm)
    int Compare(const GoCvm* other) const override;
    GoExprCvm* Clone(GoMaker& maker) override;

private:
    GoRootCvm* statements_;
    GoExprCvm* result_;
};

// A memory access: Op1 the address, Op2 the stored value (null for loads).
class GoIndExprCvm : public GoBinaryExprCvm {
public:
    GoIndExprCvm(int32_t kind, PaType* type, GoExprCvm* op1, GoExprCvm* op2, GoScope* scope,
                 GoBasicBlock* block1, GoBasicBlock* block2, GoVar* variable, uint8_t offsetKnown,
                 int32_t offset, uint8_t oneBit);

    GO_CVM_AS_KIND(AsIndExpr, GoIndExprCvm)
    void PasteChild(GoCvm* child, int position) override;
    int Compare(const GoCvm* other) const override;

    virtual void SetScope(GoScope* scope) { scope_ = scope; }
    virtual GoScope* Scope() const { return scope_; }
    virtual bool HasVariable() const { return variable_ != nullptr; }
    virtual void SetVariable(GoVar* variable, int32_t offset);
    // Derives variable and offset again from the address.
    virtual void UpdateAddressInfo();
    virtual GoVar* Variable() const { return variable_; }
    virtual uint32_t VariableNumber() const;
    virtual bool OffsetKnown() const { return offsetKnown_ != 0; }
    virtual int32_t Offset() const { return offset_; }
    virtual bool AccessesWholeVariable() const;
    // The variable numbers an access to the variable may touch.
    virtual void OverlapSet(GeBitVector& out, GoVar* variable, GoDataFlow& flow) const;
    // The variable numbers this node may touch.
    virtual void TouchedSet(GeBitVector& out, GoDataFlow& flow) const;

    uint8_t OneBit() const { return oneBit_; }
    void SetOneBit(uint8_t oneBit) { oneBit_ = oneBit; }

protected:
    // The comparison of the accessed variables and offsets, then the operands.
    int CompareAccess(const GoIndExprCvm* other) const;
    void ClearAccess() {
        variable_ = nullptr;
        offset_ = 0;
        offsetKnown_ = 0;
        oneBit_ = 0;
    }

private:
    GoScope* scope_;
    GoVar* variable_;
    int32_t offset_;
    uint8_t offsetKnown_;
    uint8_t oneBit_;
};

// Loads, stores, compound assignments, pointer assignments, phi accesses and
// variable marks.
class GoIndExprConcreteCvm : public GoIndExprCvm {
public:
    using GoIndExprCvm::GoIndExprCvm;
    GoExprCvm* Clone(GoMaker& maker) override;
};

// Increments and decrements of memory (kinds 51 to 54) by a signed step.
class GoIncDecCvm : public GoIndExprCvm {
public:
    GoIncDecCvm(int32_t kind, PaType* type, int32_t step, GoExprCvm* op1, GoScope* scope,
                GoBasicBlock* block1, GoBasicBlock* block2, GoVar* variable, uint8_t offsetKnown,
                int32_t offset)
        : GoIndExprCvm(kind, type, op1, nullptr, scope, block1, block2, variable, offsetKnown,
                       offset, 0),
          step_(step) {}

    int32_t Step() const { return step_; }
    GO_CVM_AS_KIND(AsIncDec, GoIncDecCvm)
    int Compare(const GoCvm* other) const override;
    GoExprCvm* Clone(GoMaker& maker) override;

private:
    int32_t step_;
};

// A bit-field access.
class GoBitCvm : public GoIndExprCvm {
public:
    GoBitCvm(int32_t kind, PaType* type, uint16_t bitOffset, uint16_t bitWidth, GoExprCvm* op1,
             GoExprCvm* op2, GoScope* scope, GoBasicBlock* block1, GoBasicBlock* block2,
             GoVar* variable, uint8_t offsetKnown, int32_t offset)
        : GoIndExprCvm(kind, type, op1, op2, scope, block1, block2, variable, offsetKnown, offset,
                       bitWidth == 1 ? 1 : 0),
          bitOffset_(bitOffset), bitWidth_(bitWidth) {}

    uint16_t BitOffset() const { return bitOffset_; }
    uint16_t BitWidth() const { return bitWidth_; }
    // +1 for the bit-field increments, -1 for the decrements.
    int32_t Increment() const;

    int Compare(const GoCvm* other) const override;

private:
    uint16_t bitOffset_;
    uint16_t bitWidth_;
};

class GoBitConcreteCvm : public GoBitCvm {
public:
    using GoBitCvm::GoBitCvm;
    GO_CVM_AS_KIND(AsBit, GoBitCvm)
    GoExprCvm* Clone(GoMaker& maker) override;
};

class GoBitIncDecCvm : public GoBitCvm {
public:
    using GoBitCvm::GoBitCvm;
    GO_CVM_AS_KIND(AsBit, GoBitCvm)
    GO_CVM_AS_KIND(AsBitIncDec, GoBitIncDecCvm)
    GoExprCvm* Clone(GoMaker& maker) override;
};

// A memory access whose value is known: the dependent loads and stores of the
// global common-subexpression pass.
class GoDependentCvm : public GoIndExprCvm {
public:
    GoDependentCvm(int32_t kind, PaType* type, GoExprCvm* op1, GoExprCvm* op2, GoBasicBlock* block1,
                   GoBasicBlock* block2, GoVar* variable);

    // One counter for the whole run, starting at 1.
    uint32_t DependentSerial() const { return dependentSerial_; }
    void SetSharedMark();
    virtual bool SharedMark() = 0;
    const std::vector<GoDependentCvm*>& Partners() const { return partners_; }

    GO_CVM_AS_KIND(AsDependent, GoDependentCvm)
    int Compare(const GoCvm* other) const override;

protected:
    friend class GoDependentLoadCvm;
    friend class GoDependentStoreCvm;
    bool RemovePartner(GoDependentCvm* partner);
    // How many times a shared mark was set, over the whole run: marks are
    // never cleared, so a store that looked at its loads need not look
    // again while no mark was set and no load joined it.
    static uint64_t marks_set;
    uint8_t sharedMark_ = 0;
    uint32_t dependentSerial_;
    std::vector<GoDependentCvm*> partners_;
};

class GoDependentStoreCvm;

// A load that stands for the value of Op2 (kinds 81 and 86); Op1 addresses
// the temporary that holds the value.
class GoDependentLoadCvm : public GoDependentCvm {
public:
    GoDependentLoadCvm(int32_t kind, PaType* type, GoExprCvm* op1, GoExprCvm* op2,
                       GoBasicBlock* block1, GoBasicBlock* block2, GoVar* variable, int32_t weight)
        : GoDependentCvm(kind, type, op1, op2, block1, block2, variable), weight_(weight) {}
    ~GoDependentLoadCvm() override;

    // The flag word of the common-subexpression pass (its use limit and
    // marks).
    int32_t Weight() const { return weight_; }
    void SetWeight(int32_t weight) { weight_ = weight; }
    bool SharedMark() override { return sharedMark_ != 0; }
    bool UpdateSharedMark();
    // Adds a store, keeping the stores in creation order.
    void AddStore(GoDependentStoreCvm* store);
    // Makes this load's stores the new load's stores too.
    void CopyStoresTo(GoDependentLoadCvm* load);
    // Drops the store; the load falls back to its value and is deleted.
    static void RemoveDependentLoad(GoDependentLoadCvm* load, GoDependentStoreCvm* store,
                                    std::set<GoCvm*>* collector);

    GO_CVM_AS_KIND(AsDependentLoad, GoDependentLoadCvm)
    GoExprCvm* Clone(GoMaker& maker) override;

private:
    int32_t weight_;
};

// A store that loads depend on (kind 82).
class GoDependentStoreCvm : public GoDependentCvm {
public:
    GoDependentStoreCvm(int32_t kind, PaType* type, GoExprCvm* op1, GoExprCvm* op2,
                        GoBasicBlock* block1, GoBasicBlock* block2, GoVar* variable)
        : GoDependentCvm(kind, type, op1, op2, block1, block2, variable) {}
    ~GoDependentStoreCvm() override;

    bool SharedMark() override;
    void AddDependentLoad(GoDependentLoadCvm* load) {
        partners_.push_back(load);
        ++loadsAdded_;
    }
    // Drops the load; answers whether the store stays. A store left without a
    // reason to stay is released with its root.
    bool RemoveDependentLoad(GoDependentLoadCvm* load, std::set<GoCvm*>* collector);
    // Dissolves the store: every load falls back to its value.
    static void Release(GoDependentStoreCvm* store, bool deleteRoot, std::set<GoCvm*>* collector);

    GO_CVM_AS_KIND(AsDependentStore, GoDependentStoreCvm)
    GoExprCvm* Clone(GoMaker& maker) override;

private:
    // What SharedMark saw last: the loads added and the marks set by then,
    // unmarked; and the loads added when it last marked them all.
    uint64_t loadsAdded_ = 0;
    bool looked_ = false;
    uint64_t lookedLoads_ = 0;
    uint64_t lookedMarks_ = 0;
    bool spread_ = false;
    uint64_t spreadLoads_ = 0;
};

// The collecting switch of the global passes: released stores go into the
// collector their caller passes only while it is on.
extern bool GoCollectReleasedStores;

// A call.
class GoCallCvm : public GoIndExprCvm {
public:
    GoCallCvm(int32_t kind, PaType* type, GoExprCvm* op1, GoExprCvm* op2, GoScope* scope,
              GoBasicBlock* block1, GoBasicBlock* block2, PaType* functionType,
              DiCallPoint* callPoint, GoSyncInlineCallCvm* record);
    ~GoCallCvm() override;

    PaType* FunctionType() const { return functionType_; }
    DiCallPoint* CallPoint() const { return callPoint_; }
    void SetCallPoint(DiCallPoint* callPoint) { callPoint_ = callPoint; }
    GoSyncInlineCallCvm* InlineCall() const { return record_; }
    // Leaves the record it was in (if any) and enters the new one.
    void SetInlineCall(GoSyncInlineCallCvm* record);

    GO_CVM_AS_KIND(AsCall, GoCallCvm)
    void PasteChild(GoCvm* child, int position) override;
    bool HasVariable() const override { return false; }
    void SetVariable(GoVar* variable, int32_t offset) override;
    void UpdateAddressInfo() override {}
    GoVar* Variable() const override { return nullptr; }
    bool OffsetKnown() const override { return false; }
    int32_t Offset() const override { return 0; }
    void TouchedSet(GeBitVector& out, GoDataFlow& flow) const override;

private:
    friend class GoSyncInlineCallCvm;
    PaType* functionType_;
    DiCallPoint* callPoint_;
    GoSyncInlineCallCvm* record_;
};

// A function call (kind 3): Op1 the called address, Op2 the argument list.
class GoFCallCvm : public GoCallCvm {
public:
    GoFCallCvm(int32_t kind, PaType* functionType, PaType* type, GoExprCvm* address,
               GoExprCvm* arguments, DiCallPoint* callPoint, GoScope* scope, GoBasicBlock* block1,
               GoBasicBlock* block2, GoSyncInlineCallCvm* record)
        : GoCallCvm(kind, type, address, arguments, scope, block1, block2, functionType, callPoint,
                    record) {}

    GO_CVM_AS(AsFCall, GoFCallCvm)
    GoExprCvm* Clone(GoMaker& maker) override;
};

// A call that passes the caller's own parameters on (kind 5).
class GoThunkCallCvm : public GoCallCvm {
public:
    GoThunkCallCvm(PaType* functionType, PaType* type, GoExprCvm* address, GoExprCvm* arguments,
                   GoScope* scope)
        : GoCallCvm(kThunkCall, type, address, arguments, scope, nullptr, nullptr, functionType,
                    nullptr, nullptr) {}

    GoExprCvm* Clone(GoMaker& maker) override;
};

// A virtual call (kind 4): Op1 the argument list.
class GoVCallCvm : public GoCallCvm {
public:
    GoVCallCvm(PaType* functionType, PaType* type, GoExprCvm* arguments, int32_t tableOffset,
               PaType* tablePointerType, int32_t slot, DiCallPoint* callPoint, GoScope* scope,
               GoBasicBlock* block1, GoBasicBlock* block2, GoSyncInlineCallCvm* record)
        : GoCallCvm(kVCall, type, arguments, nullptr, scope, block1, block2, functionType,
                    callPoint, record),
          tableOffset_(tableOffset), tablePointerType_(tablePointerType), slot_(slot) {}

    int32_t TableOffset() const { return tableOffset_; }
    PaType* TablePointerType() const { return tablePointerType_; }
    int32_t Slot() const { return slot_; }

    GO_CVM_AS(AsVCall, GoVCallCvm)
    int Compare(const GoCvm* other) const override;
    GoExprCvm* Clone(GoMaker& maker) override;

private:
    int32_t tableOffset_;
    PaType* tablePointerType_;
    int32_t slot_;
};

// A call of a runtime routine (kind 1): Op1 the argument list.
class GoICallCvm : public GoCallCvm {
public:
    GoICallCvm(PaType* type, GoExprCvm* arguments, void* routine, GoScope* scope,
               GoBasicBlock* block1, GoBasicBlock* block2)
        : GoCallCvm(kICall, type, arguments, nullptr, scope, block1, block2, nullptr, nullptr,
                    nullptr),
          routine_(routine) {}

    void* Routine() const { return routine_; }

    GO_CVM_AS(AsICall, GoICallCvm)
    int Compare(const GoCvm* other) const override;
    GoExprCvm* Clone(GoMaker& maker) override;

private:
    void* routine_;
};

// Orders distinct opaque objects by the order in which they were first seen.
int GoOpaqueOrder(const void* a, const void* b);
