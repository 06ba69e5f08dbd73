#pragma once

// What the code generator knows about the function being generated: its
// symbol, its arguments and their layout, its variable table and the
// per-function settings; the arguments of a function or a call; and the
// switch tables that the tree factory's caller fills.

#include "backend/BeCallingConvention.h"
#include "backend/BeFunctionInfo.h"
#include "backend/BeSwitchTable.h"
#include "optimizer/SsValue.h"

#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

class CgLabelCvm;
class CgVariableTab;
class PaType;

// One argument: on the stack (size and padding) or in a code-generator
// register set. A new argument is on the stack with size 0, offset 0 and
// class -1.
class CgFunctionArgument : public BeFunctionArgument {
public:
    explicit CgFunctionArgument(uint32_t index = 0, PaType* type = nullptr)
        : index_(index), type_(type) {}

    bool GetRegister(int32_t& registerSet) const override {
        if (!inRegister_)
            return false;
        registerSet = registerClass_;
        return true;
    }
    bool GetStackPlacement(uint32_t& size, uint32_t& padding) const override {
        if (inRegister_)
            return false;
        size = stackSize_;
        padding = stackOffset_;
        return true;
    }
    void SetRegister(int32_t registerSet) override {
        inRegister_ = true;
        registerClass_ = registerSet;
        stackSize_ = 0;
        stackOffset_ = 0;
    }
    void SetStackPlacement(uint32_t size, uint32_t padding) override {
        inRegister_ = false;
        registerClass_ = -1;
        stackSize_ = size;
        stackOffset_ = padding;
    }
    PaType* Type() const override { return type_; }
    void SetType(PaType* type) { type_ = type; }
    // The argument's position among the function's or call's arguments.
    uint32_t Index() const { return index_; }
    void SetIndex(uint32_t index) { index_ = index; }

private:
    uint32_t index_;
    PaType* type_;
    bool inRegister_ = false;
    uint32_t stackSize_ = 0;
    uint32_t stackOffset_ = 0;
    int32_t registerClass_ = -1;
};

// The settings a function information is made from.
struct CgFunctionInfoSettings {
    PaSymbol* function = nullptr;
    // Asked during construction, not kept.
    BeCallingConvention* convention = nullptr;
    uint8_t optimizationLevel = 0;
    uint8_t cfiSettingB = 0;
    uint8_t flagSettingA = 0;
    uint8_t flagSettingB = 0;
    bool pushesParameters = false;
    // The interface's answer: frame variables may share bytes.
    bool overlaySwitch = false;
    // The interface's answer: locations of one symbol differ by owner.
    bool keyByOwner = false;
    // Register temporaries with a symbol are register candidates.
    bool markRegisterCandidates = false;
    std::vector<std::string> names;
    int32_t intSettingA = 0;
    int32_t intSettingB = 0;
    uint8_t flagSettingC = 0;
    uint8_t flagSettingD = 0;
    // The function a wrapper made around a forwarded call's result calls on
    // entry (mode 3); null otherwise.
    PaSymbol* thunkTarget = nullptr;
};

class CgFunctionInfo : public BeFunctionInfo {
public:
    // Makes the arguments (with a hidden result argument when the convention
    // returns the result through one), their layout and the variable table.
    explicit CgFunctionInfo(const CgFunctionInfoSettings& settings);
    ~CgFunctionInfo() override;
    CgFunctionInfo(const CgFunctionInfo&) = delete;
    CgFunctionInfo& operator=(const CgFunctionInfo&) = delete;

    PaSymbol* FunctionSymbol() const override { return functionSymbol_; }
    PaType* FunctionType() const override;
    int32_t IntSettingA() const override { return intSettingA_; }
    int32_t IntSettingB() const override { return intSettingB_; }
    uint8_t FlagSettingC() const override { return flagSettingC_; }
    uint8_t FlagSettingD() const override { return flagSettingD_; }
    PaSymbol* ThunkTarget() const { return thunkTarget_; }
    BeArgLayoutConcrete* ArgumentLayout() const override { return argumentLayout_.get(); }
    BeFrameLayout* CreateFrameLayout(bool growsUp) override;
    int32_t WorkSegmentSize(const void* key) const override;
    bool NextPushedParameter(PushedParameter& walk) const override;
    uint8_t OptimizationLevel() const override { return optimizationLevel_; }
    uint8_t FlagSettingB() const override { return flagSettingB_; }
    uint8_t FlagSettingA() const override { return flagSettingA_; }
    uint8_t CfiSettingB() const override { return cfiSettingB_; }
    bool HasNoSymbolFlag() const override { return hasNoSymbolFlag_ != 0; }
    bool HasName(const char* text) const override;

    CgVariableTab& VariableTable() const { return *variableTable_; }
    uint32_t ArgumentCount() const { return argumentCount_; }
    CgFunctionArgument* Argument(uint32_t index) const;
    bool HasHiddenArgument() const { return hasHiddenArgument_; }
    uint32_t HiddenArgumentIndex() const { return hiddenArgumentIndex_; }
    bool PushesParameters() const { return pushesParameters_ != 0; }
    bool OverlaySwitch() const { return overlaySwitch_ != 0; }

private:
    PaSymbol* functionSymbol_;
    std::unique_ptr<BeArgLayoutConcrete> argumentLayout_;
    std::unique_ptr<CgVariableTab> variableTable_;
    std::vector<std::unique_ptr<CgFunctionArgument>> arguments_;
    uint32_t argumentCount_ = 0;
    uint8_t optimizationLevel_;
    uint8_t cfiSettingB_;
    uint8_t flagSettingA_;
    uint8_t flagSettingB_;
    uint8_t pushesParameters_;
    uint8_t overlaySwitch_;
    uint8_t hasNoSymbolFlag_;
    std::vector<std::string> names_;
    int32_t intSettingA_;
    int32_t intSettingB_;
    uint8_t flagSettingC_;
    uint8_t flagSettingD_;
    PaSymbol* thunkTarget_;
    bool hasHiddenArgument_ = false;
    uint32_t hiddenArgumentIndex_ = 0;
};

// The code generator's switch table: the cases in insertion order with their
// target label nodes, and the default's.
class CgSwitchTable : public BeSwitchTable {
public:
    uint64_t CaseCount() const override { return cases_.size(); }
    // "index out of range" for an index at or beyond the count; then null,
    // the zero value.
    CgCvm* CaseTarget(uint64_t index) const override;
    CgCvm* DefaultTarget() const override;
    void CaseValue(uint64_t index, SsValue& value) const override;
    const SsValue& CaseValueRef(uint64_t index) const override;

protected:
    bool InRange(uint64_t index) const;

    CgCvm* defaultTarget_ = nullptr;
    std::vector<std::pair<CgCvm*, SsValue>> cases_;
};

class CgSwitchTableInsert : public CgSwitchTable, public BeSwitchTableInsert {
public:
    // Room for the given number of cases.
    explicit CgSwitchTableInsert(uint64_t cases);
    uint64_t InsertCase(CgCvm* target, const SsValue& value) override;
    // "Default label already inserted" for a second default, which replaces
    // the first.
    void InsertDefault(CgCvm* target) override;
};
