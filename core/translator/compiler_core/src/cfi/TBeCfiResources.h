#pragma once
// The MAXQ resources and CFAs in which the compiler describes the frames of
// the code it generates: one names table per run on the configured core, and
// the map from MAXQ register numbers (and the pseudo-register numbers 77 to
// 84) to its resources.

#include "cfi/CfiNameTable.h"

#include <cstdint>
#include <map>

class BtValueTable;
class TaTargetConfig;

class TBeCfiResources {
public:
    // Pseudo-register numbers, following the MAXQ register numbers.
    enum : int32_t {
        kDp1 = 77,
        kRet1 = 78,
        kRet16 = 80,
        kDp17 = 81,
        kRet17 = 82,
        kSp1 = 83,
        kSp17 = 84,
    };

    TBeCfiResources(bool maxq68, int accumulatorCount, BtValueTable* valueTable);
    TBeCfiResources(const TBeCfiResources&) = delete;
    TBeCfiResources& operator=(const TBeCfiResources&) = delete;

    // The set of the configured core, built on first use (the back-end
    // factory asks first, handing the module driver's value table). A
    // process that switches cores gets one set per core and accumulator
    // count.
    static TBeCfiResources& Get(const TaTargetConfig& config, BtValueTable* valueTable = nullptr);
    // The set of TaTargetConfig::Instance; null without a configuration.
    static TBeCfiResources* ForTarget();

    // The resource entered under a register number; empty when none is.
    CfiNameRef Lookup(int32_t number) const;
    // The hardware stack CFA on MAXQ20, the stack CFA on MAXQ68.
    CfiNameRef GetCoreResource() const { return hardwareStackCfa_.IsEmpty() ? stackCfa_ : hardwareStackCfa_; }
    CfiNameRef GetHardwareStackCfa() const { return hardwareStackCfa_; }
    CfiNameRef GetStackCfa() const { return stackCfa_; }
    const CfiNameTableRef& GetTable() const { return table_; }
    BtValueTable* GetValueTable() const { return valueTable_; }

private:
    CfiNameRef Add(const char* name, uint8_t bits, int32_t number, bool isVirtual = false);

    CfiNameTableRef table_;
    std::map<int32_t, CfiNameRef> byNumber_;
    CfiNameRef hardwareStackCfa_;
    CfiNameRef stackCfa_;
    BtValueTable* valueTable_;
};
