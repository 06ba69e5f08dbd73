#pragma once

// The code generator's trees: one tree per statement of a function, built by
// the tree factory from the optimizer's trees, then labelled and rewritten by
// the tree rewriter. Every node carries the optimizer's kind number, its parst
// (machine type), up to two owned operands, its parent, and the terminal and
// state that the labelling gives it.
//
// Walks over a tree (copying, destruction, unregistering the variables) use
// explicit stacks, so a tree as deep as the front end accepts is handled
// without deep recursion.

#include "backend/BeImmutableLocationSet.h"
#include "codegen/CgFunctionInfo.h"
#include "codegen/CgLocation.h"
#include "optimizer/SsValue.h"
#include "util/GeRcObject.h"

#include <cstdint>

class BeArgLayoutConcrete;
class BeSwitchTable;
class CgCvm;
class CgFunctionInfo;
class CgLocationSet;
class DiCallPoint;
class DiRangeList;
class EbkLabel;
class PaInlineAsmStatementInfo;
class PaSymbol;
class PaType;
struct reg_node_C01;

// The debug record of a call's return point, filled by the code-generation
// phase; shared by a call and its copies.
class CgReturnPoint : public GeRcObjectShare {
public:
    DiRangeList* record = nullptr;
    // The debug record of the return-point sync node, made when the call's
    // code is generated and filled when the record is set.
    DiRangeList* syncInfo = nullptr;
};

// A memory access: volatile flag and accessed type.
struct CgAccess {
    uint8_t isVolatile = 1;
    PaType* type = nullptr;
};

class CgLabelLocation : public CgLocation {
public:
    // Makes its label object, zeroed.
    CgLabelLocation();
    ~CgLabelLocation() override;

    bool LabelOf(EbkLabel*& label) const override;
    PaType* Type() const override { return nullptr; }
    bool AddressMarker() const override { return false; }
    void Address(CgAddress& out) const override;
    EbkLabel* Label() const { return label_; }

private:
    EbkLabel* label_;
};

class CgFunctionLocation : public CgLocation {
public:
    explicit CgFunctionLocation(PaSymbol* function) : function_(function) {}

    bool IsStatic() const override { return true; }
    PaType* Type() const override;
    bool AddressMarker() const override;
    // The address of the function, or the null address without a symbol.
    void Address(CgAddress& out) const override;
    PaSymbol* Symbol() const override { return function_; }

private:
    PaSymbol* function_;
};

class BeCvmConstants {};

// The back end's abstract node: the first operations of CgCvm.
class BeCvm {
public:
    virtual ~BeCvm() = default;
    virtual CgCvm* ParentCvm() const = 0;
    virtual CgCvm* Parent() const = 0;
    virtual PaInlineAsmStatementInfo* AsmStatement() const = 0;
    virtual const char* AsmText() const = 0;
    virtual int32_t IntValue(int32_t parst) const = 0;
    virtual const SsValue* Value() const = 0;
    virtual EbkLabel* Label() const = 0;
    virtual CgLocation* Location() const = 0;
    virtual int32_t SourceParst() const = 0;
    virtual CgAccess Access() const = 0;
    virtual uint32_t SizeRounded() const = 0;
    virtual uint32_t Alignment() const = 0;
    virtual uint32_t SizeEven() const = 0;
    virtual uint32_t Unit() const = 0;
    virtual uint32_t BitOffset() const = 0;
    virtual uint32_t BitWidth() const = 0;
    virtual int32_t Amount() const = 0;
    virtual CgFunctionArgument* FunctionArgument() = 0;
    virtual PaType* CalleeType() const = 0;
    virtual DiRangeList* CallPoint() = 0;
    virtual CgReturnPoint* ReturnPoint() = 0;
    virtual void* IntrinsicDescriptor() const = 0;
    virtual CgFunctionInfo* FunctionInfo() const = 0;
    virtual BeSwitchTable* SwitchTable() const = 0;
    virtual int32_t ReturnParst() const = 0;
    virtual BeArgLayoutConcrete* ArgumentLayout() const = 0;
    virtual uintptr_t VCallWord1() const = 0;
    virtual uintptr_t VCallWord3() const = 0;
    virtual uintptr_t VCallWord2() const = 0;
    virtual void* ThirdOperand() const = 0;
    virtual uint32_t CseNumber() const = 0;
    virtual bool CallFlag() const = 0;
};

// A variable node: the address of a variable or of a function (kinds 43, 40).
bool CgIsVariableAddress(const CgCvm* node);
// What an address operand names past its conversions, pointer additions and
// common-subexpression wrappers.
CgCvm* CgSkipAddressWrappers(CgCvm* node);

class CgCvm : public BeCvm, public BeCvmConstants {
public:
    CgCvm(int32_t kind, int32_t parst, CgCvm* first, CgCvm* second);
    CgCvm(const CgCvm&) = delete;
    CgCvm& operator=(const CgCvm&) = delete;
    // Destroys the first and then the second operand (and theirs).
    ~CgCvm() override;

    int32_t Kind() const { return kind_; }
    int32_t Parst() const { return parst_; }
    CgCvm* First() const { return first_; }
    CgCvm* Second() const { return second_; }
    int32_t Terminal() const { return terminal_; }
    int32_t State() const { return state_; }
    bool Swap() const { return swap_ != 0; }
    void SetTerminal(int32_t terminal) { terminal_ = terminal; }
    void SetState(int32_t state) { state_ = state; }
    void SetSwap(bool swap) { swap_ = swap; }
    // Creation order: orders nodes without looking at addresses.
    uint32_t Serial() const { return serial_; }

    // Tree links. The old operand loses its parent link, the new one gets
    // this node as parent.
    void SetFirst(CgCvm* node);
    void SetSecond(CgCvm* node);
    // Makes the node operand 1 or 2 of the parent; "Already has parent." when
    // it has one. Answers the operand it replaced.
    static CgCvm* Attach(CgCvm* parent, int which, CgCvm* node);
    // Takes the node from its parent; answers which operand it was (1 or 2),
    // 0 with "Cvm not member of parent" when the parent holds it in neither.
    int Detach();
    // Every node with operands becomes their parent; the root gets none.
    static void SetParentLinks(CgCvm* root);

    // BeCvm; the base answers "Illegal CVM %d" and a neutral value.
    CgCvm* ParentCvm() const override { return parent_; }
    CgCvm* Parent() const override { return parent_; }
    PaInlineAsmStatementInfo* AsmStatement() const override;
    const char* AsmText() const override;
    int32_t IntValue(int32_t parst) const override;
    const SsValue* Value() const override;
    EbkLabel* Label() const override;
    CgLocation* Location() const override;
    int32_t SourceParst() const override;
    CgAccess Access() const override;
    uint32_t SizeRounded() const override;
    uint32_t Alignment() const override;
    uint32_t SizeEven() const override { return SizeRounded(); }
    uint32_t Unit() const override { return Alignment(); }
    uint32_t BitOffset() const override;
    uint32_t BitWidth() const override;
    int32_t Amount() const override;
    CgFunctionArgument* FunctionArgument() override;
    PaType* CalleeType() const override;
    DiRangeList* CallPoint() override;
    CgReturnPoint* ReturnPoint() override;
    void* IntrinsicDescriptor() const override;
    CgFunctionInfo* FunctionInfo() const override;
    BeSwitchTable* SwitchTable() const override;
    int32_t ReturnParst() const override;
    BeArgLayoutConcrete* ArgumentLayout() const override;
    uintptr_t VCallWord1() const override;
    uintptr_t VCallWord3() const override;
    uintptr_t VCallWord2() const override;
    void* ThirdOperand() const override;
    uint32_t CseNumber() const override;
    bool CallFlag() const override;

    // A deep copy with fresh terminals and states and no parent; null with
    // "Cannot clone CVM" for label, jump, switch and entry nodes.
    CgCvm* Clone() const;
    // The weight of the statement that holds the node; 0 without a root.
    virtual uint32_t StatementWeight() const;
    virtual void SetStatementWeight(uint32_t) {}
    virtual bool FlagA() const { return false; }
    virtual void SetFlagA(bool);
    virtual bool FlagB() const { return false; }
    virtual void SetFlagB(bool);
    // The variable node that this node writes, or null.
    virtual CgCvm* AssignedVariable();
    virtual bool WholeVariable() const;
    virtual reg_node_C01* AllocatedRegister() const { return nullptr; }
    virtual void SetLocation(CgVariableLocation*);
    virtual CgVariableLocation* VariableLocation() const;
    // Takes every variable node of the subtree out of its location's
    // reference sets.
    void UnregisterVariables();
    // Call nodes: reports call and return points that were never fetched.
    virtual void Verify() {}
    virtual DiCallPoint* CallPointRequest() const;
    virtual DiCallPoint* ReturnPointRequest() const;
    virtual void SetCallPoint(DiRangeList*);
    virtual void SetReturnPoint(const CgReturnPoint&);
    virtual CgLocationSet* FirstLocationSet() const;
    virtual CgLocationSet* SecondLocationSet() const;
    virtual void SetFirstLocationSet(CgLocationSet*);
    virtual void SetSecondLocationSet(CgLocationSet*);
    virtual BeImmutableLocationSet ArgumentHandle() const;
    // The value of the hidden result-address argument of a call, or null.
    virtual CgCvm* ResultArgument();
    virtual CgFunctionArgument* ArgumentInfo() { return FunctionArgument(); }
    virtual bool IsResultAddress() const { return false; }

protected:
    // The statement a failed operation reports about.
    void Illegal() const;
    // A copy of this node alone (operands are copied by Clone); null when the
    // node cannot be copied.
    virtual CgCvm* CopyNode() const;
    // Finishes a copy once its operands are in place.
    virtual void AfterCopy(const CgCvm&) {}
    // Removes this node alone from its location's reference sets.
    virtual void UnregisterSelf() {}

private:
    int32_t kind_;
    int32_t parst_;
    CgCvm* first_;
    CgCvm* second_;
    CgCvm* parent_ = nullptr;
    int32_t terminal_ = -1;
    int32_t state_ = -1;
    uint8_t swap_ = 0;
    uint32_t serial_;
};

// The root of an expression statement.
class CgQuitExprCvm : public CgCvm {
public:
    CgQuitExprCvm(int32_t parst, CgCvm* expression) : CgCvm(47, parst, expression, nullptr) {}
    uint32_t StatementWeight() const override { return weight_; }
    void SetStatementWeight(uint32_t weight) override { weight_ = weight; }

protected:
    CgCvm* CopyNode() const override;

private:
    uint32_t weight_ = 0;
};

class CgAsmCvm : public CgCvm {
public:
    CgAsmCvm(int32_t parst, PaInlineAsmStatementInfo* statement)
        : CgCvm(60, parst, nullptr, nullptr), statement_(statement) {}
    PaInlineAsmStatementInfo* AsmStatement() const override { return statement_; }
    const char* AsmText() const override;
    uint32_t StatementWeight() const override { return weight_; }
    void SetStatementWeight(uint32_t weight) override { weight_ = weight; }

protected:
    CgCvm* CopyNode() const override;

private:
    PaInlineAsmStatementInfo* statement_;
    uint32_t weight_ = 0;
};

class CgConstCvm : public CgCvm {
public:
    CgConstCvm(int32_t parst, const SsValue& value, CgVariableLocation* origin)
        : CgCvm(39, parst, nullptr, nullptr), value_(value), origin_(origin) {}
    int32_t IntValue(int32_t parst) const override;
    const SsValue* Value() const override { return &value_; }
    CgLocation* Location() const override { return origin_; }

protected:
    CgCvm* CopyNode() const override;

private:
    SsValue value_;
    CgVariableLocation* origin_;
};

// The address of a variable (kinds 40 and 43); enters its location's
// references.
class CgVariableCvm : public CgCvm {
public:
    CgVariableCvm(int32_t kind, int32_t parst, CgVariableLocation* location);
    CgLocation* Location() const override { return location_; }
    bool FlagA() const override { return flagA_ != 0; }
    void SetFlagA(bool value) override { flagA_ = value; }
    bool FlagB() const override { return flagB_ != 0; }
    void SetFlagB(bool value) override { flagB_ = value; }
    reg_node_C01* AllocatedRegister() const override;
    void SetLocation(CgVariableLocation* location) override;
    CgVariableLocation* VariableLocation() const override { return location_; }

protected:
    CgCvm* CopyNode() const override;
    void UnregisterSelf() override;

private:
    CgVariableLocation* location_;
    uint8_t flagA_ = 0; // the reference writes the whole variable
    uint8_t flagB_ = 0; // the variable's value dies here
};

// A memory access.
class CgIndCvm : public CgCvm {
public:
    CgIndCvm(int32_t kind, bool isVolatile, PaType* type, int32_t parst, CgLocationSet* access,
             CgCvm* first, CgCvm* second)
        : CgCvm(kind, parst, first, second), volatile_(isVolatile), type_(type), access_(access) {}
    CgAccess Access() const override { return {volatile_, type_}; }
    CgLocationSet* FirstLocationSet() const override { return access_; }
    void SetFirstLocationSet(CgLocationSet* set) override { access_ = set; }

protected:
    CgCvm* CopyNode() const override;
    void CopyAccess(const CgIndCvm& other) {
        volatile_ = other.volatile_;
        type_ = other.type_;
        access_ = other.access_;
    }

private:
    uint8_t volatile_;
    PaType* type_;
    CgLocationSet* access_;
};

class CgCseCvm : public CgIndCvm {
public:
    CgCseCvm(int32_t kind, bool isVolatile, PaType* type, int32_t parst, CgLocationSet* access,
             CgCvm* first, CgCvm* second, uint32_t number)
        : CgIndCvm(kind, isVolatile, type, parst, access, first, second), number_(number) {}
    uint32_t CseNumber() const override { return number_; }

protected:
    CgCvm* CopyNode() const override;

private:
    uint32_t number_;
};

class CgInitAutoCvm : public CgIndCvm {
public:
    CgInitAutoCvm(int32_t parst, CgCvm* variable)
        : CgIndCvm(67, false, nullptr, parst, nullptr, variable, nullptr) {}
    CgCvm* AssignedVariable() override { return First(); }

protected:
    CgCvm* CopyNode() const override;
};

class CgStoreIndCvm : public CgIndCvm {
public:
    CgStoreIndCvm(int32_t parst, bool isVolatile, PaType* type, bool wholeVariable,
                  CgLocationSet* access, CgCvm* address, CgCvm* value)
        : CgIndCvm(49, isVolatile, type, parst, access, address, value), whole_(wholeVariable) {}
    bool WholeVariable() const override { return whole_ != 0; }
    CgCvm* AssignedVariable() override;

protected:
    CgCvm* CopyNode() const override;

private:
    uint8_t whole_;
};

class CgIncDecCvm : public CgIndCvm {
public:
    CgIncDecCvm(int32_t kind, bool isVolatile, PaType* type, int32_t parst, CgLocationSet* access,
                int32_t amount, CgCvm* address)
        : CgIndCvm(kind, isVolatile, type, parst, access, address, nullptr), amount_(amount) {}
    int32_t Amount() const override { return amount_; }

protected:
    CgCvm* CopyNode() const override;

private:
    int32_t amount_;
};

class CgBitCvm : public CgIndCvm {
public:
    CgBitCvm(int32_t kind, bool isVolatile, PaType* type, int32_t parst, CgLocationSet* access,
             uint32_t bitOffset, uint32_t bitWidth, CgCvm* address, CgCvm* value)
        : CgIndCvm(kind, isVolatile, type, parst, access, address, value), offset_(bitOffset),
          width_(bitWidth) {}
    uint32_t BitOffset() const override { return offset_; }
    uint32_t BitWidth() const override { return width_; }

protected:
    CgCvm* CopyNode() const override;

private:
    uint32_t offset_;
    uint32_t width_;
};

class CgMoveLongCvm : public CgIndCvm {
public:
    CgMoveLongCvm(int32_t parst, bool isVolatile, PaType* type, uint32_t size, uint32_t alignment,
                  bool wholeVariable, CgLocationSet* access, CgLocationSet* second,
                  CgCvm* destination, CgCvm* source)
        : CgIndCvm(54, isVolatile, type, parst, access, destination, source), size_(size),
          alignment_(alignment), whole_(wholeVariable), secondSet_(second) {}
    uint32_t SizeRounded() const override { return size_; }
    uint32_t Alignment() const override { return alignment_; }
    bool WholeVariable() const override { return whole_ != 0; }
    CgCvm* AssignedVariable() override;
    CgLocationSet* SecondLocationSet() const override { return secondSet_; }
    void SetSecondLocationSet(CgLocationSet* set) override { secondSet_ = set; }

protected:
    CgCvm* CopyNode() const override;

private:
    uint32_t size_;
    uint32_t alignment_;
    uint8_t whole_;
    CgLocationSet* secondSet_;
};

class CgLabelCvm : public CgCvm {
public:
    explicit CgLabelCvm(int32_t parst) : CgCvm(0, parst, nullptr, nullptr) {}
    EbkLabel* Label() const override { return location_.Label(); }
    CgLocation* Location() const override { return const_cast<CgLabelLocation*>(&location_); }
    uint32_t StatementWeight() const override { return weight_; }
    void SetStatementWeight(uint32_t weight) override { weight_ = weight; }

protected:
    CgCvm* CopyNode() const override;

private:
    CgLabelLocation location_;
    uint32_t weight_ = 0;
};

class CgJumpCvm : public CgCvm {
public:
    CgJumpCvm(int32_t kind, int32_t parst, CgLabelCvm* target, CgCvm* condition)
        : CgCvm(kind, parst, condition, nullptr), target_(target) {}
    EbkLabel* Label() const override;
    CgLocation* Location() const override;
    uint32_t StatementWeight() const override { return weight_; }
    void SetStatementWeight(uint32_t weight) override { weight_ = weight; }
    CgLabelCvm* Target() const { return target_; }

protected:
    CgCvm* CopyNode() const override;

private:
    CgLabelCvm* target_;
    uint32_t weight_ = 0;
};

// An argument of a call: the next argument is the first operand, the value
// the second.
class CgParaCvm : public CgCvm {
public:
    CgParaCvm(int32_t kind, int32_t parst, uint32_t index, CgCvm* next, CgCvm* value,
              bool resultAddress)
        : CgCvm(kind, parst, next, value), argument_(index), resultAddress_(resultAddress) {}
    CgFunctionArgument* FunctionArgument() override { return &argument_; }
    bool IsResultAddress() const override { return resultAddress_ != 0; }

protected:
    CgCvm* CopyNode() const override;
    void CopyArgument(const CgParaCvm& other) {
        argument_ = other.argument_;
        resultAddress_ = other.resultAddress_;
    }

private:
    CgFunctionArgument argument_;
    uint8_t resultAddress_;
};

// An argument of an aggregate type, passed by copying.
class CgLongFargCvm : public CgParaCvm {
public:
    CgLongFargCvm(int32_t parst, uint32_t index, CgCvm* next, CgCvm* value, bool resultAddress,
                  uint32_t sizeRounded, uint32_t alignment, uint32_t sizeEven,
                  CgLocationSet* loadAccess)
        : CgParaCvm(45, parst, index, next, value, resultAddress), sizeRounded_(sizeRounded),
          alignment_(alignment), sizeEven_(sizeEven), loadAccess_(loadAccess) {}
    CgAccess Access() const override { return {0, nullptr}; }
    uint32_t SizeRounded() const override { return sizeRounded_; }
    uint32_t Alignment() const override { return alignment_; }
    uint32_t SizeEven() const override { return sizeEven_; }
    uint32_t Unit() const override { return unit_; }
    CgLocationSet* SecondLocationSet() const override { return loadAccess_; }
    void SetSecondLocationSet(CgLocationSet* set) override { loadAccess_ = set; }

protected:
    CgCvm* CopyNode() const override;

private:
    uint32_t sizeRounded_;
    uint32_t alignment_;
    uint32_t sizeEven_;
    uint32_t unit_ = 2;
    CgLocationSet* loadAccess_;
};

class CgCastCvm : public CgCvm {
public:
    CgCastCvm(int32_t parst, int32_t sourceParst, CgCvm* value)
        : CgCvm(34, parst, value, nullptr), sourceParst_(sourceParst) {}
    int32_t SourceParst() const override { return sourceParst_; }

protected:
    CgCvm* CopyNode() const override;

private:
    int32_t sourceParst_;
};

class CgQMarkCvm : public CgCvm {
public:
    CgQMarkCvm(int32_t parst, CgCvm* first, CgCvm* second, void* third)
        : CgCvm(62, parst, first, second), third_(third) {}
    void* ThirdOperand() const override { return third_; }

protected:
    CgCvm* CopyNode() const override;

private:
    void* third_;
};

class CgVSwitchCvm : public CgCvm {
public:
    CgVSwitchCvm(int32_t parst, BeSwitchTable* table, CgCvm* value)
        : CgCvm(9, parst, value, nullptr), table_(table) {}
    BeSwitchTable* SwitchTable() const override { return table_; }

protected:
    CgCvm* CopyNode() const override;

private:
    BeSwitchTable* table_;
};

class CgEnterCvm : public CgCvm {
public:
    CgEnterCvm(int32_t parst, CgFunctionInfo* info, int32_t returnParst)
        : CgCvm(10, parst, nullptr, nullptr), info_(info), returnParst_(returnParst) {}
    CgFunctionInfo* FunctionInfo() const override { return info_; }
    int32_t ReturnParst() const override { return returnParst_; }
    uint32_t StatementWeight() const override { return weight_; }
    void SetStatementWeight(uint32_t weight) override { weight_ = weight; }

protected:
    CgCvm* CopyNode() const override;

private:
    CgFunctionInfo* info_;
    int32_t returnParst_;
    uint32_t weight_ = 0;
};

// The direct address of a function.
class CgFunctionCvm : public CgCvm {
public:
    CgFunctionCvm(int32_t parst, PaSymbol* function)
        : CgCvm(40, parst, nullptr, nullptr), location_(function) {}
    CgLocation* Location() const override { return const_cast<CgFunctionLocation*>(&location_); }
    void SetFlagA(bool) override {}
    void SetFlagB(bool) override {}
    CgVariableLocation* VariableLocation() const override { return nullptr; }

protected:
    CgCvm* CopyNode() const override;

private:
    CgFunctionLocation location_;
};

// What every call node has: the debug points of the call, the location sets
// of its effects and the argument handle.
class CgCallCvmBase : public CgCvm {
public:
    CgCallCvmBase(int32_t kind, int32_t parst, PaSymbol* callee, CgCvm* first, CgCvm* second,
                  DiCallPoint* callPointRequest, DiCallPoint* returnPointRequest,
                  CgLocationSet* firstSet, CgLocationSet* secondSet,
                  BeImmutableLocationSet argumentHandle);

    CgLocation* Location() const override { return const_cast<CgFunctionLocation*>(&location_); }
    DiRangeList* CallPoint() override;
    CgReturnPoint* ReturnPoint() override;
    void Verify() override;
    DiCallPoint* CallPointRequest() const override { return callPointRequest_; }
    DiCallPoint* ReturnPointRequest() const override { return returnPointRequest_; }
    void SetCallPoint(DiRangeList* point) override { callPoint_ = point; }
    void SetReturnPoint(const CgReturnPoint& record) override;
    CgLocationSet* FirstLocationSet() const override { return firstSet_; }
    CgLocationSet* SecondLocationSet() const override { return secondSet_; }
    void SetFirstLocationSet(CgLocationSet* set) override { firstSet_ = set; }
    void SetSecondLocationSet(CgLocationSet* set) override { secondSet_ = set; }
    BeImmutableLocationSet ArgumentHandle() const override { return argumentHandle_; }

    // The first argument node of the call (the argument list's head).
    CgCvm* ArgumentList() const { return Kind() == 3 || Kind() == 5 ? Second() : First(); }

protected:
    // A copy's points count as taken, so a copy never reports from Verify.
    void CopyCall(const CgCallCvmBase& other);

private:
    uint8_t callPointTaken_ = 0;
    uint8_t returnPointTaken_ = 0;
    DiCallPoint* callPointRequest_;
    DiCallPoint* returnPointRequest_;
    CgLocationSet* firstSet_;
    CgLocationSet* secondSet_;
    BeImmutableLocationSet argumentHandle_;
    DiRangeList* callPoint_ = nullptr;
    GeRcRef<CgReturnPoint> returnPoint_;
    CgFunctionLocation location_;
};

class CgCallCvm : public CgCallCvmBase {
public:
    CgCallCvm(int32_t kind, int32_t parst, PaSymbol* callee, CgCvm* first, CgCvm* second,
              DiCallPoint* callPointRequest, DiCallPoint* returnPointRequest,
              CgLocationSet* firstSet, CgLocationSet* secondSet,
              BeImmutableLocationSet argumentHandle, PaType* calleeType,
              std::unique_ptr<BeArgLayoutConcrete> layout, uintptr_t word, bool flag);
    ~CgCallCvm() override;

    PaType* CalleeType() const override { return calleeType_; }
    BeArgLayoutConcrete* ArgumentLayout() const override { return layout_.get(); }
    bool CallFlag() const override { return flag_ != 0; }
    uintptr_t ConstructionWord() const { return word_; }
    CgCvm* AssignedVariable() override;
    CgCvm* ResultArgument() override;

protected:
    CgCvm* CopyNode() const override;
    void AfterCopy(const CgCvm& original) override;
    void CopyCallCvm(const CgCallCvm& other);

private:
    // The value of the argument with the given index, casts skipped.
    CgCvm* ArgumentValue(int32_t index) const;

    PaType* calleeType_;
    std::unique_ptr<BeArgLayoutConcrete> layout_;
    uintptr_t word_;
    uint8_t flag_;
};

class CgVCallCvm : public CgCallCvm {
public:
    CgVCallCvm(int32_t parst, CgCvm* first, CgCvm* second, DiCallPoint* callPointRequest,
               DiCallPoint* returnPointRequest, CgLocationSet* firstSet, CgLocationSet* secondSet,
               BeImmutableLocationSet argumentHandle, PaType* calleeType,
               std::unique_ptr<BeArgLayoutConcrete> layout, uintptr_t word, bool flag,
               uintptr_t word1, uintptr_t word2, uintptr_t word3)
        : CgCallCvm(4, parst, nullptr, first, second, callPointRequest, returnPointRequest,
                    firstSet, secondSet, std::move(argumentHandle), calleeType, std::move(layout),
                    word, flag),
          word1_(word1), word2_(word2), word3_(word3) {}
    uintptr_t VCallWord1() const override { return word1_; }
    uintptr_t VCallWord3() const override { return word3_; }
    uintptr_t VCallWord2() const override { return word2_; }

protected:
    CgCvm* CopyNode() const override;

private:
    uintptr_t word1_;
    uintptr_t word2_;
    uintptr_t word3_;
};

class CgIntrinsicCvm : public CgCallCvmBase {
public:
    CgIntrinsicCvm(int32_t parst, void* descriptor, CgCvm* first, CgCvm* second,
                   DiCallPoint* callPointRequest, DiCallPoint* returnPointRequest,
                   CgLocationSet* firstSet, CgLocationSet* secondSet,
                   BeImmutableLocationSet argumentHandle)
        : CgCallCvmBase(1, parst, nullptr, first, second, callPointRequest, returnPointRequest,
                        firstSet, secondSet, std::move(argumentHandle)),
          descriptor_(descriptor) {}
    void* IntrinsicDescriptor() const override { return descriptor_; }

protected:
    CgCvm* CopyNode() const override;

private:
    void* descriptor_;
};
