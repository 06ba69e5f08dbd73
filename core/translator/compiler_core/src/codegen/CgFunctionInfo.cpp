// The function information, and the code generator's switch tables.

#include "codegen/CgFunctionInfo.h"

#include "codegen/CgCvm.h"
#include "codegen/CgFrameLayout.h"
#include "codegen/CgVariableTab.h"
#include "optimizer/SsIntegralType.h"
#include "parser/qor_specific/PaSymbolQor.h"
#include "parser/qor_specific/PaTypeQor.h"
#include "util/GeCheck.h"

#include <algorithm>

CgFunctionInfo::CgFunctionInfo(const CgFunctionInfoSettings& settings)
    : functionSymbol_(settings.function), optimizationLevel_(settings.optimizationLevel),
      cfiSettingB_(settings.cfiSettingB), flagSettingA_(settings.flagSettingA),
      flagSettingB_(settings.flagSettingB), pushesParameters_(settings.pushesParameters),
      overlaySwitch_(settings.overlaySwitch), names_(settings.names),
      intSettingA_(settings.intSettingA), intSettingB_(settings.intSettingB),
      flagSettingC_(settings.flagSettingC), flagSettingD_(settings.flagSettingD),
      thunkTarget_(settings.thunkTarget) {
    PaFunctionSymbol* function = functionSymbol_ ? functionSymbol_->AsFunctionSymbol() : nullptr;
    hasNoSymbolFlag_ = !(function && function->IsAddressTaken());

    PaType* functionType = FunctionType();
    PaType* returnType = BeFunctionResultType(functionType);
    BeCallingConvention* convention = settings.convention;
    PaType* hiddenType = nullptr;
    bool hiddenLast = false;
    if (convention && returnType && !returnType->AsVoid()) {
        hiddenType = convention->ResultPointerTypeOf(functionType, returnType);
        hiddenLast = hiddenType && convention->ResultPointerLast(functionType);
    }
    uint32_t parameters = functionType ? functionType->DeclaredParamCount() : 0;
    arguments_.reserve(parameters + 1);
    auto append = [this](PaType* type) {
        arguments_.push_back(
            std::make_unique<CgFunctionArgument>(static_cast<uint32_t>(arguments_.size()), type));
    };
    if (hiddenType && !hiddenLast) {
        hasHiddenArgument_ = true;
        hiddenArgumentIndex_ = 0;
        append(hiddenType);
    }
    // Arguments of scalar parameters of an inline function arrive promoted.
    bool promoted = PaFunctionSymbolIsInline(functionSymbol_);
    for (uint32_t i = 0; i < parameters; ++i) {
        PaType* type = functionType->ParamType(i);
        if (promoted && type && type->AsScalar())
            type = type->PromotedType();
        append(type);
    }
    if (hiddenType && hiddenLast) {
        hasHiddenArgument_ = true;
        hiddenArgumentIndex_ = static_cast<uint32_t>(arguments_.size());
        append(hiddenType);
    }
    argumentCount_ = static_cast<uint32_t>(arguments_.size());
    if (convention) {
        std::vector<BeFunctionArgument*> list;
        for (const auto& argument : arguments_)
            list.push_back(argument.get());
        argumentLayout_ = convention->CreateArgumentLayout(
            functionType, list, hasHiddenArgument_, static_cast<int32_t>(hiddenArgumentIndex_));
    }
    variableTable_ = std::make_unique<CgVariableTab>(argumentCount_, settings.keyByOwner,
                                                     settings.markRegisterCandidates);
}

CgFunctionInfo::~CgFunctionInfo() {
    variableTable_.reset();
    argumentLayout_.reset();
}

PaType* CgFunctionInfo::FunctionType() const {
    PaType* type = functionSymbol_ ? functionSymbol_->Type() : nullptr;
    return type ? type->AsFunction() : nullptr;
}

CgFunctionArgument* CgFunctionInfo::Argument(uint32_t index) const {
    return index < arguments_.size() ? arguments_[index].get() : nullptr;
}

BeFrameLayout* CgFunctionInfo::CreateFrameLayout(bool growsUp) {
    return new CgFrameLayout(*variableTable_, argumentLayout_.get(), growsUp,
                             pushesParameters_ != 0, optimizationLevel_, overlaySwitch_);
}

int32_t CgFunctionInfo::WorkSegmentSize(const void* key) const {
    return variableTable_->WorkSegmentSize(key);
}

bool CgFunctionInfo::NextPushedParameter(PushedParameter& walk) const {
    if (!pushesParameters_)
        return false;
    for (uint32_t index = walk.index; index < argumentCount_; ++index) {
        CgVariableLocation* copy = variableTable_->FrameCopyAt(index);
        if (!copy)
            continue;
        walk.index = index + 1;
        walk.parameter = variableTable_->ParameterAt(index);
        walk.frameCopy = copy;
        return true;
    }
    return false;
}

bool CgFunctionInfo::HasName(const char* text) const {
    for (const std::string& name : names_)
        if (text && name == text)
            return true;
    return false;
}

// --- Switch tables ----------------------------------------------------------------

bool CgSwitchTable::InRange(uint64_t index) const {
    bool in = (index >> 32) == 0 && index < cases_.size();
    GeCheck(in, "index out of range");
    return in;
}

CgCvm* CgSwitchTable::CaseTarget(uint64_t index) const {
    return InRange(index) ? cases_[index].first : nullptr;
}

CgCvm* CgSwitchTable::DefaultTarget() const {
    return defaultTarget_;
}

void CgSwitchTable::CaseValue(uint64_t index, SsValue& value) const {
    if (InRange(index))
        value = cases_[index].second;
}

const SsValue& CgSwitchTable::CaseValueRef(uint64_t index) const {
    static const SsIntegralType zeroType(32, false);
    static const SsValue zero(&zeroType);
    return InRange(index) ? cases_[index].second : zero;
}

CgSwitchTableInsert::CgSwitchTableInsert(uint64_t cases) {
    cases_.reserve(static_cast<size_t>(std::min<uint64_t>(cases, 1u << 20)));
}

uint64_t CgSwitchTableInsert::InsertCase(CgCvm* target, const SsValue& value) {
    cases_.emplace_back(target, value);
    return cases_.size();
}

void CgSwitchTableInsert::InsertDefault(CgCvm* target) {
    bool first = defaultTarget_ == nullptr;
    defaultTarget_ = target;
    GeCheck(first, "Default label already inserted");
}
