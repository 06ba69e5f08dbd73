#pragma once
// Stand-in: the switch lowerings of the MAXQ target. The classes stand with
// their applicability rules where they need no code generator (trivial: no
// cases; compare chain: at least one case); the costs, which are measured by
// generating the candidate's code, and the density test of the indexed tables
// come with the MAXQ code generator and report that they are not available.

#include <cstdint>

class BeSwitchTable;

// The view of a switch that the lowerings read.
class TaSwitchStat {
public:
    virtual ~TaSwitchStat() = default;
    // The number of cases (the default not counted).
    virtual uint32_t Count() const = 0;
    // The width of the switch value in bits.
    virtual int32_t ValueWidth() const = 0;
};

class TaSwitchStatBe : public TaSwitchStat {
public:
    TaSwitchStatBe(BeSwitchTable* table, int32_t width) : table_(table), width_(width) {}
    uint32_t Count() const override;
    int32_t ValueWidth() const override { return width_; }

private:
    BeSwitchTable* table_;
    int32_t width_;
};

class TaSwitchTypeBase {
public:
    virtual ~TaSwitchTypeBase() = default;
    // Base: the switch has at least one case.
    virtual bool IsApplicable(const TaSwitchStat& stat);
    virtual uint32_t SizeCost(const TaSwitchStat& stat);
    virtual uint32_t TimeCost(const TaSwitchStat& stat);
};

class TaSwitchType : public TaSwitchTypeBase {};

class TaSwitchTypeTrivial : public TaSwitchType {
public:
    bool IsApplicable(const TaSwitchStat& stat) override { return stat.Count() == 0; }
};

class TaSwitchTypeIf : public TaSwitchType {};

class TaSwitchTypeIndexedTable : public TaSwitchType {
public:
    TaSwitchTypeIndexedTable(int32_t width, bool isSigned) : width_(width), signed_(isSigned) {}
    bool IsApplicable(const TaSwitchStat& stat) override;
    int32_t Width() const { return width_; }
    bool IsSigned() const { return signed_ != 0; }

private:
    int32_t width_;
    uint8_t signed_;
};
