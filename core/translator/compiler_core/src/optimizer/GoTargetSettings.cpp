#include "optimizer/GoTargetSettings.h"

#include "optimizer/GoCvm.h"
#include "optimizer/GoFunction.h"
#include "optimizer/GoTargetControl.h"
#include "parser/qor_specific/PaTypeQor.h"
#include "util/GeCheck.h"

namespace {

constexpr int32_t kBitFieldStore = GoCvmConstants::kBitStore;
constexpr int32_t kBitFieldLoad = GoCvmConstants::kBitLoad;

// The memory attribute of the memory an address type points into; 255 for
// none.
uint32_t PointeeMemory(PaType* addressType) {
    PaType* pointee = addressType->ReferencedType();
    if (!pointee || !pointee->HasMemoryAttribute())
        return 255;
    return pointee->MemoryAttribute();
}

bool SpeedGoal(GoFunction* function) {
    return function && !function->Settings()->NoGoal();
}

} // namespace

bool GoTargetSettings::IsPragmaWord(const std::string& text) const {
    for (const std::string& word : pragmaWords_) {
        if (word == text)
            return true;
    }
    return false;
}

GoTargetSettingsImpl::GoTargetSettingsImpl()
    : targetControl_(std::make_unique<GoTargetControl>()) {}

GoTargetSettingsImpl::~GoTargetSettingsImpl() = default;

bool GoTargetSettingsImpl::FindLoopIdiom(const GoLoopIdiomQuery& query, GoLoopIdiomBinding& out) {
    if (query.kind < 0 || query.kind >= GoLoopIdiomDescriptor::kKindCount)
        return false;
    for (const GoLoopIdiomDescriptor& descriptor : loopIdioms_[query.kind]) {
        if (descriptor.Match(query, out))
            return true;
    }
    return false;
}

bool GoTargetSettingsImpl::Supports(int32_t kind, PaType* valueType, PaType* addressType) {
    auto classes = operandTable_.find(kind);
    auto memories = memoryTable_.find(kind);
    if (classes == operandTable_.end() || memories == memoryTable_.end())
        return false;
    if (!valueType || !valueType->AsData() || !classes->second.Test(valueType->Parst()))
        return false;
    if (!addressType || !addressType->AsPointer())
        return false;
    return memories->second.Test(PointeeMemory(addressType));
}

const GoLoopIdiomDescriptor*
GoTargetSettingsImpl::AddLoopIdiom(const GoLoopIdiomDescriptor& descriptor) {
    int32_t kind = descriptor.Kind();
    GeCheck(kind >= 0 && kind < GoLoopIdiomDescriptor::kKindCount,
            "GoTargetSettings::AddLoopIdiom: idiom kind %d out of range", kind);
    if (kind < 0 || kind >= GoLoopIdiomDescriptor::kKindCount)
        return nullptr;
    hasLoopIdioms_ = 1;
    loopIdioms_[kind].push_back(descriptor);
    return &loopIdioms_[kind].back();
}

void GoTargetSettingsImpl::NoteOperatorKind(int32_t kind) {
    if (kind != kBitFieldLoad)
        hasMemoryOperators_ = 1;
    if (kind == kBitFieldLoad || kind == kBitFieldStore)
        hasBitFieldOperators_ = 1;
}

void GoTargetSettingsImpl::SetOperator(int32_t kind, const GeBitVector& classes,
                                       const GeBitVector& memories) {
    operandTable_[kind] = classes;
    memoryTable_[kind] = memories;
    NoteOperatorKind(kind);
}

void GoTargetSettingsImpl::SetOperatorMemories(int32_t kind, const GeBitVector& memories) {
    memoryTable_[kind] = memories;
}

void GoTargetSettingsImpl::SetOperatorClasses(int32_t kind, const GeBitVector& classes) {
    operandTable_[kind] = classes;
    NoteOperatorKind(kind);
}

void GoTargetSettingsImpl::AddOperatorClass(int32_t kind, uint32_t typeClass) {
    operandTable_[kind].Set(typeClass);
    NoteOperatorKind(kind);
}

void GoTargetSettingsImpl::EnableFeature(int n) {
    if (n == 4) {
        speedSwitch_ = 1;
        sizeSwitch_ = 1;
    } else if (n == 7) {
        flipFloatJumps_ = 1;
    }
}

void GoTargetSettingsImpl::EnableSizeFeature(int n) {
    if (n == 4)
        sizeSwitch_ = 1;
}

int32_t GoTargetSettingsImpl::TargetQuery(int32_t kind, int32_t word) {
    return targetControl_->MisalignedMethod(GoCvm::MapKind(kind), word);
}

bool GoTargetSettingsImpl::FindRoutine(uint32_t key, int32_t& kind) {
    auto it = routines_.find(key);
    if (it == routines_.end())
        return false;
    kind = it->second;
    return true;
}

void GoTargetSettingsImpl::SetTargetControl(GoTargetControl* control) {
    targetControl_.reset(control);
}

int32_t GoTargetSettingsImpl::UnrollBudget(GoFunction* function) {
    return SpeedGoal(function) ? unrollBudget_ : 35;
}

int32_t GoTargetSettingsImpl::UnrollFactorLimit(GoFunction* function) {
    return SpeedGoal(function) ? unrollFactorLimit_ : 1;
}

int32_t GoTargetSettingsImpl::InlineBudget(GoFunction* function) {
    return SpeedGoal(function) ? inlineBudget_ : 16;
}
