#pragma once

// CVM trees: the form in which the optimizer and the back end see a function.
// A function is a ring of statement roots; a root may hold one expression tree.
// This header holds the node kinds, the base classes with their checked
// downcasts, the helpers that walk trees, the editing operations and the node
// factories. The concrete expression classes are in GoCvmExpr.h, the roots and
// statement lists in GoCvmRoot.h.
//
// Trees are owned top-down and never shared: an expression owns its operands,
// a root its expression, a list its roots. A subtree needed twice is cloned
// through a maker (GoMaker.h).

#include "optimizer/SsValue.h"

#include <cstdint>
#include <unordered_map>
#include <vector>

class GeBitVector;
class PaSymbol;
class PaType;
class DiCallPoint;
class DiStatement;
class GoBasicBlock;
class GoDataFlow;
class GoMaker;
class GoScope;
class GoVar;
class PaInlineAsmStatementInfoConcrete;

class GoCvm;
class GoExprCvm;
class GoRootCvm;
class GoRootExprCvm;
class GoAsmCvm;
class GoEnterCvm;
class GoLabelCvm;
class GoPhiCvm;
class GoJumpCvm;
class GoSwitchCvm;
class GoSyncCvm;
class GoSyncConcreteCvm;
class GoSyncInlineCallCvm;
class GoRootConcreteCvm;
class GoRootExprConcreteCvm;
class GoConstCvm;
class GoFCallCvm;
class GoICallCvm;
class GoVCallCvm;
class GoThunkCallCvm;
class GoQMarkCvm;
class GoFuncAddrCvm;
class GoVarAddrCvm;
class GoBitCvm;
class GoBitConcreteCvm;
class GoBitIncDecCvm;
class GoCallCvm;
class GoDependentCvm;
class GoDependentLoadCvm;
class GoDependentStoreCvm;
class GoBinaryExprCvm;
class GoIndExprCvm;
class GoIndExprConcreteCvm;
class GoIncDecCvm;
class GoCmpCvm;
class GoStmtExprCvm;
class GoExprConcreteCvm;
class GoExprLeafConcreteCvm;

// The node kinds.
class GoCvmConstants {
public:
    static constexpr int32_t kLabel = 0;
    static constexpr int32_t kICall = 1; // call of a runtime routine
    static constexpr int32_t kArgListEnd = 2;
    static constexpr int32_t kFCall = 3;
    static constexpr int32_t kVCall = 4;
    static constexpr int32_t kThunkCall = 5;
    static constexpr int32_t kGoto = 6;
    static constexpr int32_t kJumpIfFalse = 7;
    static constexpr int32_t kJumpIfTrue = 8;
    static constexpr int32_t kSwitch = 9;
    static constexpr int32_t kEnter = 10;
    static constexpr int32_t kExit = 11;
    static constexpr int32_t kNeg = 12;
    static constexpr int32_t kCompl = 13;
    static constexpr int32_t kAdd = 14;
    static constexpr int32_t kSub = 15;
    static constexpr int32_t kMul = 16;
    static constexpr int32_t kDiv = 17;
    static constexpr int32_t kRem = 18;
    static constexpr int32_t kAddAssign = 19; // 19 to 23: the five above assigned to memory
    static constexpr int32_t kSubAssign = 20;
    static constexpr int32_t kMulAssign = 21;
    static constexpr int32_t kDivAssign = 22;
    static constexpr int32_t kRemAssign = 23;
    static constexpr int32_t kShr = 24;
    static constexpr int32_t kShl = 25;
    static constexpr int32_t kShrAssign = 26;
    static constexpr int32_t kShlAssign = 27;
    static constexpr int32_t kAnd = 28;
    static constexpr int32_t kOr = 29;
    static constexpr int32_t kXor = 30;
    static constexpr int32_t kAndAssign = 31;
    static constexpr int32_t kOrAssign = 32;
    static constexpr int32_t kXorAssign = 33;
    static constexpr int32_t kCast = 34;
    static constexpr int32_t kGt = 35;
    static constexpr int32_t kLt = 36;
    static constexpr int32_t kGe = 37;
    static constexpr int32_t kLe = 38;
    static constexpr int32_t kEq = 39;
    static constexpr int32_t kNe = 40;
    static constexpr int32_t kConst = 41;
    static constexpr int32_t kFuncAddr = 42;
    static constexpr int32_t kBitStore = 43;
    static constexpr int32_t kBitLoad = 44;
    static constexpr int32_t kVarAddr = 45;
    static constexpr int32_t kArg = 46;
    static constexpr int32_t kReturnValue = 47;
    static constexpr int32_t kExprStatement = 48;
    static constexpr int32_t kLoad = 49;
    static constexpr int32_t kStore = 50;
    static constexpr int32_t kPostInc = 51;
    static constexpr int32_t kPostDec = 52;
    static constexpr int32_t kPreInc = 53;
    static constexpr int32_t kPreDec = 54;
    static constexpr int32_t kPtrAddAssign = 55;
    static constexpr int32_t kPtrSubAssign = 56;
    static constexpr int32_t kPtrAdd = 57;
    static constexpr int32_t kPtrSub = 58;
    static constexpr int32_t kBitPostInc = 59;
    static constexpr int32_t kBitPostDec = 60;
    static constexpr int32_t kBitPreInc = 61;
    static constexpr int32_t kBitPreDec = 62;
    static constexpr int32_t kBitAddAssign = 63; // 63 to 72: assigned to a bit field
    static constexpr int32_t kBitSubAssign = 64;
    static constexpr int32_t kBitMulAssign = 65;
    static constexpr int32_t kBitDivAssign = 66;
    static constexpr int32_t kBitRemAssign = 67;
    static constexpr int32_t kBitShrAssign = 68;
    static constexpr int32_t kBitShlAssign = 69;
    static constexpr int32_t kBitAndAssign = 70;
    static constexpr int32_t kBitOrAssign = 71;
    static constexpr int32_t kBitXorAssign = 72;
    static constexpr int32_t kComma = 73;
    static constexpr int32_t kBitLoadSigned = 74;
    static constexpr int32_t kAsm = 75;
    static constexpr int32_t kAlternatives = 76;
    static constexpr int32_t kQMark = 77;
    static constexpr int32_t kLogAnd = 78;
    static constexpr int32_t kLogOr = 79;
    static constexpr int32_t kLogNot = 80;
    static constexpr int32_t kDependentLoad = 81;
    static constexpr int32_t kDependentStore = 82;
    static constexpr int32_t kPhi = 83;
    static constexpr int32_t kMemberAddr = 84;
    static constexpr int32_t kBitOfValue = 85;
    static constexpr int32_t kDependentLoadMoved = 86;
    static constexpr int32_t kDependentStoreMoved = 87;
    static constexpr int32_t kVarMark = 88;
    static constexpr int32_t kSync = 89;
    static constexpr int32_t kStmtExpr = 90;
    static constexpr int32_t kAnyKind = 91; // matches every kind in the downcasts
};

// A one-word reference to a node.
struct GoCvmRef {
    GoCvm* node = nullptr;
};

// Checked downcasts: the class answers itself.
#define GO_CVM_AS(Name, Class)                                                                     \
    Class* Name() override {                                                                       \
        return this;                                                                               \
    }                                                                                              \
    const Class* Name() const override {                                                           \
        return this;                                                                               \
    }

// Checked downcasts with a kind: itself when the kind is 91 or its own.
#define GO_CVM_AS_KIND(Name, Class)                                                                \
    Class* Name(int32_t kind = kAnyKind) override {                                                \
        return MatchesKind(kind) ? this : nullptr;                                                 \
    }                                                                                              \
    const Class* Name(int32_t kind = kAnyKind) const override {                                    \
        return MatchesKind(kind) ? this : nullptr;                                                 \
    }

#define GO_CVM_CAST_DEFAULT(Name, Class)                                                           \
    virtual Class* Name() {                                                                        \
        return nullptr;                                                                            \
    }                                                                                              \
    virtual const Class* Name() const {                                                            \
        return nullptr;                                                                            \
    }

#define GO_CVM_CAST_KIND_DEFAULT(Name, Class)                                                      \
    virtual Class* Name(int32_t kind = kAnyKind) {                                                 \
        (void)kind;                                                                                \
        return nullptr;                                                                            \
    }                                                                                              \
    virtual const Class* Name(int32_t kind = kAnyKind) const {                                     \
        (void)kind;                                                                                \
        return nullptr;                                                                            \
    }

class GoCvm : public GoCvmConstants {
public:
    explicit GoCvm(int32_t kind);
    GoCvm(const GoCvm&) = delete;
    GoCvm& operator=(const GoCvm&) = delete;
    virtual ~GoCvm();

    int32_t Kind() const { return kind_; }
    void SetKind(int32_t kind) { kind_ = kind; }
    // Creation order of the node; distinct unique nodes are ordered by it.
    uint32_t Serial() const { return serial_; }
    bool MatchesKind(int32_t kind) const { return kind == kAnyKind || kind == kind_; }

    virtual bool IsAttached() const = 0;
    virtual void PasteChild(GoCvm* child, int position);
    virtual int CutChild(GoCvm* child);
    virtual GoRootCvm* RootCvm();
    virtual GoBasicBlock* Block() const;
    virtual int BlockNumber() const;
    virtual GoExprCvm* Op1() { return nullptr; }
    virtual const GoExprCvm* Op1() const { return nullptr; }
    virtual GoExprCvm* Op2() { return nullptr; }
    virtual const GoExprCvm* Op2() const { return nullptr; }
    // A total order of nodes and trees: negative, 0 or positive.
    virtual int Compare(const GoCvm* other) const = 0;
    // A cost count of the tree.
    virtual int Complexity() const;
    virtual GoCvm* FirstLeaf() { return nullptr; }
    virtual const GoCvm* FirstLeaf() const { return nullptr; }

    GO_CVM_CAST_DEFAULT(AsAsm, GoAsmCvm)
    GO_CVM_CAST_DEFAULT(AsEnter, GoEnterCvm)
    GO_CVM_CAST_DEFAULT(AsLabel, GoLabelCvm)
    GO_CVM_CAST_DEFAULT(AsPhi, GoPhiCvm)
    GO_CVM_CAST_KIND_DEFAULT(AsJump, GoJumpCvm)
    GO_CVM_CAST_KIND_DEFAULT(AsRoot, GoRootCvm)
    GO_CVM_CAST_KIND_DEFAULT(AsRootExpr, GoRootExprCvm)
    GO_CVM_CAST_DEFAULT(AsSwitch, GoSwitchCvm)
    GO_CVM_CAST_DEFAULT(AsSync, GoSyncCvm)
    GO_CVM_CAST_DEFAULT(AsSyncInlineCall, GoSyncInlineCallCvm)
    // The constant when both words are 0 and it is zero, or when it has an
    // integer type and its 64-bit value is the given one.
    virtual GoConstCvm* AsConstValue(uint32_t low, uint32_t high) {
        (void)low;
        (void)high;
        return nullptr;
    }
    virtual const GoConstCvm* AsConstValue(uint32_t low, uint32_t high) const {
        (void)low;
        (void)high;
        return nullptr;
    }
    GO_CVM_CAST_DEFAULT(AsConst, GoConstCvm)
    GO_CVM_CAST_DEFAULT(AsFCall, GoFCallCvm)
    GO_CVM_CAST_DEFAULT(AsICall, GoICallCvm)
    GO_CVM_CAST_DEFAULT(AsQMark, GoQMarkCvm)
    GO_CVM_CAST_DEFAULT(AsFuncAddr, GoFuncAddrCvm)
    GO_CVM_CAST_DEFAULT(AsVCall, GoVCallCvm)
    GO_CVM_CAST_KIND_DEFAULT(AsBit, GoBitCvm)
    GO_CVM_CAST_KIND_DEFAULT(AsBitIncDec, GoBitIncDecCvm)
    GO_CVM_CAST_KIND_DEFAULT(AsCall, GoCallCvm)
    GO_CVM_CAST_KIND_DEFAULT(AsDependent, GoDependentCvm)
    GO_CVM_CAST_KIND_DEFAULT(AsDependentLoad, GoDependentLoadCvm)
    GO_CVM_CAST_KIND_DEFAULT(AsDependentStore, GoDependentStoreCvm)
    GO_CVM_CAST_KIND_DEFAULT(AsExpr, GoExprCvm)
    GO_CVM_CAST_KIND_DEFAULT(AsBinaryExpr, GoBinaryExprCvm)
    GO_CVM_CAST_KIND_DEFAULT(AsIndExpr, GoIndExprCvm)
    GO_CVM_CAST_KIND_DEFAULT(AsIncDec, GoIncDecCvm)
    GO_CVM_CAST_KIND_DEFAULT(AsCmp, GoCmpCvm)
    // The variable address when its local flag equals the byte.
    virtual GoVarAddrCvm* AsVarAddrWithFlag(uint8_t flag) {
        (void)flag;
        return nullptr;
    }
    virtual const GoVarAddrCvm* AsVarAddrWithFlag(uint8_t flag) const {
        (void)flag;
        return nullptr;
    }
    GO_CVM_CAST_DEFAULT(AsVarAddr, GoVarAddrCvm)
    GO_CVM_CAST_DEFAULT(AsStmtExpr, GoStmtExprCvm)

    // A copy of the tree made through the maker; null when the maker refuses.
    virtual GoCvm* Clone(GoMaker& maker) = 0;

    // The node whose operand this is (null for a root and a detached node).
    GoCvm* Parent() const;
    GoCvmRef& MakeRef(GoCvmRef& out);
    // Size in bytes of the node's type; 0 without a type.
    uint64_t TypeSize() const;
    // The root of an attached tree.
    GoRootCvm* FindRoot();
    const GoRootCvm* FindRoot() const;
    // Down through conversions between equivalent types and additions of a
    // constant zero.
    GoCvm* SkipTrivialOps();
    const GoCvm* SkipTrivialOpsConst() const;
    // Up through the same nodes.
    GoCvm* SkipNoOpParents();
    // Up through such nodes only between equivalent pointer types.
    GoCvm* SkipTrivialParents();
    // The next node in evaluation order; null after the root's expression.
    GoCvm* NextPostOrder();
    const GoCvm* NextPostOrderConst() const;
    // Whether the memory reached through Op1 is volatile.
    bool OperandPointeeInfo() const;
    // False when the node's first operand points to a volatile type.
    static bool IsNonVolatileAccess(const GoCvm* node);
    void ApplyDataFlow(GoDataFlow& flow, GeBitVector& uses, GeBitVector& defs, bool& unknown) const;
    bool Equals(const GoCvm* other) const { return Compare(other) == 0; }

    // Editing. Failures are internal errors; a failed edit leaves both trees as
    // they were.
    void AttachToParent(GoCvm* parent);
    void PasteUnder(GoCvm* parent, int position);
    GoCvm* Cut(int* position);
    GoCvm* CutSelf();
    // Puts other in this node's place; the caller owns the node cut out.
    GoCvm* ReplaceWith(GoCvm* other);
    void SwapWith(GoCvm* other);

    // Operator numbering of the target interfaces.
    static int32_t MapKind(int32_t kind);
    static int32_t UnmapKind(int32_t number);
    static int32_t MapNodeKind(const GoCvm* node);
    // Turns a comparison into its negation and toggles its negation flag.
    static void NegateComparisonKind(GoCvm* node);
    // The comparison that holds when the kind's does not; -1 for a kind that
    // is no comparison.
    static int32_t NegatedComparisonKind(int32_t kind);
    void ToggleNegated();

    // The variable an address is based on: through dependent loads,
    // conversions and pointer additions to a variable address.
    static GoVar* AddressBase(const GoCvm* address);
    // The same walk, summing the constant offsets on the way.
    static GoVar* AddressInfo(const GoCvm* address, bool* offsetKnown, int32_t* offset);

    // Node factories: each returns a new detached node owning its operands.
    static GoRootExprConcreteCvm* NewExprStatement(GoExprCvm* expression);
    static GoRootExprConcreteCvm* NewReturnValue(GoExprCvm* value);
    static GoJumpCvm* NewCondJump(int32_t kind, GoLabelCvm* label, GoExprCvm* condition);
    static GoJumpCvm* NewGoto(GoLabelCvm* label);
    static GoSwitchCvm* NewSwitch(GoLabelCvm* defaultLabel, GoExprCvm* value);
    static GoLabelCvm* NewLabel();
    static GoRootConcreteCvm* NewPlainRoot();
    static GoSyncConcreteCvm* NewSync(DiStatement* statement);
    static GoSyncConcreteCvm* NewSyncIn(DiStatement* statement, GoSyncInlineCallCvm* record);
    static GoSyncInlineCallCvm* NewInlineCallStart(DiStatement* statement,
                                                   GoSyncInlineCallCvm* record);
    static GoEnterCvm* NewEnter(GoMaker& maker, PaSymbol* function, GoSyncConcreteCvm* sync);
    static GoPhiCvm* NewPhi(GoVar* variable, GoBasicBlock* block);
    // The same with the unqualified type of the variable's type given.
    static GoPhiCvm* NewPhi(GoVar* variable, GoBasicBlock* block, PaType* unqualified);

    static GoExprConcreteCvm* NewBinary(int32_t kind, GoExprCvm* a, GoExprCvm* b);
    static GoExprConcreteCvm* NewBinaryTyped(int32_t kind, PaType* type, GoExprCvm* a,
                                             GoExprCvm* b);
    static GoExprConcreteCvm* NewNegate(GoExprCvm* a);
    static GoExprConcreteCvm* NewComplement(GoExprCvm* a);
    static GoExprConcreteCvm* NewAdd(GoExprCvm* a, GoExprCvm* b);
    static GoExprConcreteCvm* NewSub(GoExprCvm* a, GoExprCvm* b);
    static GoExprConcreteCvm* NewMul(GoExprCvm* a, GoExprCvm* b);
    static GoExprConcreteCvm* NewAnd(GoExprCvm* a, GoExprCvm* b);
    static GoExprConcreteCvm* NewOr(GoExprCvm* a, GoExprCvm* b);
    static GoExprConcreteCvm* NewXor(GoExprCvm* a, GoExprCvm* b);
    static GoExprConcreteCvm* NewShl(GoExprCvm* a, GoExprCvm* b);
    static GoExprConcreteCvm* NewShr(GoExprCvm* a, GoExprCvm* b);
    static GoExprConcreteCvm* NewPointerAdd(GoExprCvm* pointer, GoExprCvm* offset);
    static GoExprConcreteCvm* NewPointerAddTyped(PaType* type, GoExprCvm* pointer,
                                                 GoExprCvm* offset);
    static GoExprConcreteCvm* NewCast(GoExprCvm* operand, PaType* type, uint8_t mark);
    static GoCmpCvm* NewCompare(int32_t kind, uint8_t negated, GoExprCvm* a, GoExprCvm* b);
    static GoCmpCvm* NewCompareTyped(int32_t kind, PaType* type, GoExprCvm* a, GoExprCvm* b);
    static GoQMarkCvm* NewQMark(void* attached, GoExprCvm* condition, GoExprCvm* alternatives);
    static GoStmtExprCvm* NewStmtExpr(PaType* type, GoRootCvm* statements, GoExprCvm* result);
    static GoConstCvm* NewConst(const SsValue& value, PaType* type);
    static GoConstCvm* NewConstInt64(uint32_t low, uint32_t high, PaType* type);
    static GoFuncAddrCvm* NewFuncAddr(PaSymbol* function, PaType* type);
    static GoVarAddrCvm* NewVarAddr(GoVar* variable, PaType* type);
    static GoVarAddrCvm* NewVarAddrTyped(GoMaker& maker, PaSymbol* symbol, PaType* type,
                                         uint8_t local);
    static GoVarAddrCvm* NewClusteredVarAddr(GoMaker& maker, PaSymbol* symbol, PaType* type,
                                             GoVar* cluster, int32_t offset);
    static GoExprConcreteCvm* NewArg(GoExprCvm* list, GoExprCvm* argument);
    static GoExprLeafConcreteCvm* NewArgListEnd();
    static GoFCallCvm* NewFCall(PaType* functionType, PaType* typeSource, GoExprCvm* address,
                                GoExprCvm* arguments, DiCallPoint* callPoint, GoScope* scope,
                                GoSyncInlineCallCvm* record);
    static GoFCallCvm* NewFCallPlain(PaType* functionType, PaType* typeSource, GoExprCvm* address,
                                     GoExprCvm* arguments);
    static GoVCallCvm* NewVCall(int32_t tableOffset, PaType* tablePointerType, int32_t slot,
                                PaType* functionType, PaType* typeSource, GoExprCvm* arguments,
                                DiCallPoint* callPoint, GoScope* scope,
                                GoSyncInlineCallCvm* record);
    static GoThunkCallCvm* NewThunkCall(PaType* functionType, PaType* typeSource,
                                        GoExprCvm* address, GoExprCvm* arguments, GoScope* scope);
    static GoICallCvm* NewICall(PaType* type, GoExprCvm* arguments, void* routine, GoScope* scope);

    static GoIndExprConcreteCvm* NewIndirect(int32_t kind, PaType* type, GoExprCvm* address,
                                             GoExprCvm* value, GoScope* scope, uint8_t oneBit);
    static GoIndExprConcreteCvm* NewIndirectLike(int32_t kind, PaType* type, GoExprCvm* address,
                                                 GoExprCvm* value, const GoIndExprCvm* model);
    static GoIndExprConcreteCvm* NewLoad(PaType* typeSource, GoExprCvm* address, GoScope* scope,
                                         uint8_t oneBit);
    static GoIndExprConcreteCvm* NewLoadLike(PaType* typeSource, GoExprCvm* address,
                                             const GoIndExprCvm* model);
    static GoIndExprConcreteCvm* NewStore(PaType* typeSource, GoExprCvm* address, GoExprCvm* value,
                                          GoScope* scope, uint8_t oneBit);
    static GoIndExprConcreteCvm* NewStoreLike(PaType* typeSource, GoExprCvm* address,
                                              GoExprCvm* value, const GoIndExprCvm* model);
    static GoIncDecCvm* NewIncDec(int32_t kind, PaType* type, GoExprCvm* address, int32_t step,
                                  GoScope* scope);
    static GoIncDecCvm* NewIncDecLike(int32_t kind, PaType* type, GoExprCvm* address, int32_t step,
                                      const GoIndExprCvm* model);
    static GoDependentLoadCvm* NewDependentLoad(GoMaker& maker, int32_t kind, GoExprCvm* address,
                                                GoExprCvm* value);
    static GoDependentStoreCvm* NewDependentStore(int32_t kind, GoExprCvm* address,
                                                  GoExprCvm* value);
    // Bit-field accesses: access fields from the model, or from the address.
    static GoBitCvm* Create(int32_t kind, PaType* type, uint16_t bitOffset, uint16_t bitWidth,
                            GoExprCvm* address, GoExprCvm* value, const GoIndExprCvm* model);
    static GoBitCvm* CreateBit(int32_t kind, PaType* type, uint16_t bitOffset, uint16_t bitWidth,
                               GoExprCvm* address, GoExprCvm* value, GoScope* scope);
    static GoAsmCvm* NewAsm(const char* text, PaInlineAsmStatementInfoConcrete* info);

    // Reports an internal error for the operation named by location.
    static void Report(const char* location, const char* text);

private:
    int32_t kind_;
    uint32_t serial_;
};

// The ordering of the optimizer's sets and maps of nodes.
struct GoCvmLess {
    bool operator()(const GoCvm* a, const GoCvm* b) const { return a->Compare(b) < 0; }
};

// The roots of many nodes while no node moves to another tree: each node on
// the way up is looked at once, however many nodes below it are asked about,
// so asking about every wrapper of a deep expression stays linear.
class GoRootFinder {
public:
    // As FindRoot: null for a detached node.
    GoRootCvm* Of(GoCvm* node);

private:
    std::unordered_map<uint32_t, GoRootCvm*> known_; // by node serial
    std::vector<GoCvm*> path_;
};

// An expression node: kind, type (never null), parent and two block references.
class GoExprCvm : public GoCvm {
public:
    GoExprCvm(int32_t kind, PaType* type, GoBasicBlock* block1, GoBasicBlock* block2);

    PaType* Type() const { return type_; }
    void SetType(PaType* type);
    GoCvm* ParentNode() const { return parent_; }
    GoBasicBlock* BlockRef1() const { return block1_; }
    GoBasicBlock* BlockRef2() const { return block2_; }
    void SetBlockRef1(GoBasicBlock* block) { block1_ = block; }
    void SetBlockRef2(GoBasicBlock* block) { block2_ = block; }

    bool IsAttached() const override { return parent_ != nullptr; }
    int Complexity() const override;
    GoCvm* FirstLeaf() override;
    const GoCvm* FirstLeaf() const override;
    GO_CVM_AS_KIND(AsExpr, GoExprCvm)

    GoExprCvm* Clone(GoMaker& maker) override = 0;
    // Whether a conversion carries its mark byte.
    virtual bool HasMarkByte() const { return false; }
    // The annotation word of the running pass: value numbering keeps the
    // value number here (0: none).
    uint32_t Mark() const { return mark_; }
    void SetMark(uint32_t mark) { mark_ = mark; }

private:
    friend class GoCvm;
    friend class GoBinaryExprCvm;
    friend class GoRootExprCvm;
    PaType* type_;
    GoCvm* parent_ = nullptr;
    GoBasicBlock* block1_;
    GoBasicBlock* block2_;
    uint32_t mark_ = 0;
};

// A statement root: a member of a circular ring of roots, in a block.
class GoRootCvm : public GoCvm {
public:
    explicit GoRootCvm(int32_t kind);
    ~GoRootCvm() override;

    bool IsAttached() const override { return next_ != this; }
    GoRootCvm* RootCvm() override { return this; }
    GoBasicBlock* Block() const override { return block_; }
    void SetBlock(GoBasicBlock* block) { block_ = block; }
    GO_CVM_AS_KIND(AsRoot, GoRootCvm)
    GoRootCvm* Clone(GoMaker& maker) override = 0;

    GoRootCvm* Next() const { return next_; }
    GoRootCvm* Prev() const { return prev_; }
    // The next root, or null when it is `first`.
    GoRootCvm* NextIn(const GoRootCvm* first) const;
    // Null when this root is `first`; else the previous root.
    GoRootCvm* PrevIn(const GoRootCvm* first) const;
    // Splice this root's ring after the root of the node; answers that root.
    GoRootCvm* InsertAfterRootOf(GoCvm* node);
    // The same splice; answers this root.
    GoRootCvm* InsertAfterRootOfSelf(GoCvm* node);
    // Splice this root's ring before the root of the node; answers that root.
    GoRootCvm* InsertBeforeRootOf(GoCvm* node);
    // Splice this root's ring before the given root; answers its previous.
    GoRootCvm* InsertBefore(GoRootCvm* root);
    void Unlink();
    // Puts the other root's ring where this root was; this root is alone after.
    void ReplaceInRingBy(GoRootCvm* other);
    // The first and last variable numbers of an inlined body's start.
    void VariableRange(uint32_t out[2]) const;

private:
    friend class GoCvmList;
    // Splices the ring that starts at `first` after `after`.
    static void SpliceAfter(GoRootCvm* after, GoRootCvm* first);

    GoRootCvm* next_;
    GoRootCvm* prev_;
    GoBasicBlock* block_ = nullptr;
};
