#include "cfi/TBeCfiResources.h"

#include "target/maxq/TaTargetConfig.h"

#include <memory>
#include <string>
#include <utility>

namespace {
// Segment type numbers of the memory the stacks live in.
constexpr int32_t kData = 3;
constexpr int32_t kIdata = 14;
} // namespace

TBeCfiResources::TBeCfiResources(bool maxq68, int accumulatorCount, BtValueTable* valueTable)
    : table_(CfiNameTableRef::Create()), valueTable_(valueTable) {
    CfiNameRef sp1 = Add("?SP1", 1, kSp1);
    CfiNameRef sp17 = Add("?SP17", maxq68 ? 17 : 9, kSp17);
    CfiNameRef dp1, dp17;
    if (!maxq68) {
        dp1 = Add("?DP1", 1, kDp1);
        dp17 = Add("?DP17", 17, kDp17);
    }
    CfiNameRef ret1 = Add("?Ret1", 1, kRet1, true);
    CfiNameRef ret16 = Add("?Ret16", 16, kRet16, true);
    CfiNameRef ret17 = Add("?Ret17", 17, kRet17, true);
    CfiNameRef sp = Add("SP", maxq68 ? 16 : 8, 39);

    table_->AddResourcePart(sp17, sp);
    table_->AddResourcePart(sp17, sp1);
    CfiNameRef dp = Add("DP[1]", 16, 36);
    if (!maxq68) {
        table_->AddResourcePart(dp17, dp);
        table_->AddResourcePart(dp17, dp1);
    }
    table_->AddResourcePart(ret17, ret16);
    table_->AddResourcePart(ret17, ret1);

    if (!maxq68)
        hardwareStackCfa_ = table_->AddStackFrameCfa(sp17, kIdata);
    stackCfa_ = table_->AddStackFrameCfa(maxq68 ? sp17 : dp17, kData);

    if (accumulatorCount == 8 || accumulatorCount == 16 || accumulatorCount == 32)
        for (int i = 0; i < accumulatorCount; ++i)
            Add(("A[" + std::to_string(i) + "]").c_str(), 16, i);
    Add("LC[0]", 16, 32);
    Add("LC[1]", 16, 33);
    Add("DP[0]", 16, 35);
    Add("DPC", 8, 46);
    Add("GR", 16, 34);
    Add("OFFS", 8, 40);
    Add("BP", 16, 37);
    Add("AP", 8, 41);
    Add("IC", 8, 42);
    if (maxq68)
        Add("CP", 16, 48);
}

CfiNameRef TBeCfiResources::Add(const char* name, uint8_t bits, int32_t number, bool isVirtual) {
    CfiNameRef r =
        isVirtual ? table_->AddVirtualResource(name, bits) : table_->AddResource(name, bits);
    byNumber_[number] = r;
    return r;
}

CfiNameRef TBeCfiResources::Lookup(int32_t number) const {
    auto found = byNumber_.find(number);
    return found == byNumber_.end() ? CfiNameRef() : found->second;
}

TBeCfiResources& TBeCfiResources::Get(const TaTargetConfig& config, BtValueTable* valueTable) {
    static std::map<std::pair<bool, int>, std::unique_ptr<TBeCfiResources>> sets;
    std::unique_ptr<TBeCfiResources>& set =
        sets[{config.IsMaxq68(), config.GetAccumulatorCount()}];
    if (!set)
        set = std::make_unique<TBeCfiResources>(config.IsMaxq68(), config.GetAccumulatorCount(),
                                                valueTable);
    else if (!set->valueTable_)
        set->valueTable_ = valueTable;
    return *set;
}

TBeCfiResources* TBeCfiResources::ForTarget() {
    return TaTargetConfig::Instance ? &Get(*TaTargetConfig::Instance) : nullptr;
}
