#pragma once
// The switch lowerings of the MAXQ target: a jump to the default, a chain of
// compares and branches, and indexed jump tables for 8-bit and 16-bit values,
// each unsigned or signed. The code-generator interface keeps the cheapest
// applicable lowering for each switch; its cost is measured by generating the
// code into a byte counter. A table jump leaves a switch node in the graph
// whose creator is the lowering (a TaSwitchType pointer), which writes the
// table words when the function is assembled.

#include <cstdint>

class BeSwitchTable;
class EbkLabel;
class EbkSwitchTable;
class EbkTransceiver;
class TaOp;

// A value range of the cases: minimum, maximum and the index of the minimum.
struct TaSwitchRange {
    uint32_t minimum = 0;
    uint32_t maximum = 0;
    uint32_t start = 0;
};

// The view of a switch that the lowerings read. The cases ascend as unsigned
// numbers of the value width, without duplicates; read as signed numbers they
// ascend from the negative-start index to the end and go on from index 0.
class TaSwitchStat {
public:
    virtual ~TaSwitchStat() = default;
    // The number of cases (the default not counted).
    virtual uint32_t Count() const = 0;
    // Case i's value as a 32-bit word.
    virtual uint32_t CaseValue(uint32_t i) const = 0;
    virtual EbkLabel* CaseLabel(uint32_t i) const = 0;
    virtual EbkLabel* DefaultLabel() const = 0;
    // The width of the switch value in bits.
    virtual int32_t ValueWidth() const = 0;
    // The back end's table of the switch; none for a view of a graph node.
    virtual const BeSwitchTable* BackendTable() const { return nullptr; }

    // Case i's value sign-extended from the value width.
    int32_t SignedCaseValue(uint32_t i) const;
    // The first index whose signed value is negative; 0 when there is none.
    void FindNegativeStart();
    uint32_t NegativeStart() const { return negativeStart_; }
    TaSwitchRange UnsignedRange() const;
    TaSwitchRange SignedRange() const;

private:
    uint32_t negativeStart_ = 0;
};

// The view over the back end's switch table, during code generation.
class TaSwitchStatBe : public TaSwitchStat {
public:
    TaSwitchStatBe(const BeSwitchTable* table, int32_t width);
    uint32_t Count() const override;
    uint32_t CaseValue(uint32_t i) const override;
    EbkLabel* CaseLabel(uint32_t i) const override;
    EbkLabel* DefaultLabel() const override;
    int32_t ValueWidth() const override { return width_; }
    const BeSwitchTable* BackendTable() const override { return table_; }

private:
    const BeSwitchTable* table_;
    int32_t width_;
};

// The view over a graph switch node's table (the case labels with the
// default last, and the case values), when the table is assembled. The width
// is that of the table lowering that made the node.
class TaSwitchStatEbk : public TaSwitchStat {
public:
    TaSwitchStatEbk(const EbkSwitchTable& table, int32_t width);
    uint32_t Count() const override;
    uint32_t CaseValue(uint32_t i) const override;
    EbkLabel* CaseLabel(uint32_t i) const override;
    EbkLabel* DefaultLabel() const override;
    int32_t ValueWidth() const override { return width_; }

private:
    const EbkSwitchTable& table_;
    int32_t width_;
};

class TaSwitchTypeIndexedTable;
class TaSwitchTypeIf;
class TaSwitchTypeTrivial;

class TaSwitchTypeBase {
public:
    virtual ~TaSwitchTypeBase() = default;
    // Base: the switch has at least one case.
    virtual bool IsApplicable(const TaSwitchStat& stat);
    // Bytes of the code and the table.
    virtual uint32_t SizeCost(const TaSwitchStat& stat);
    // Instructions of the code.
    virtual uint32_t TimeCost(const TaSwitchStat& stat);
    // Base: no table.
    virtual void EmitTable(EbkTransceiver* output, const TaSwitchStat& stat);
    // Base: "Unoverriden function called.".
    virtual void Generate(EbkTransceiver* output, const TaSwitchStat& stat);
};

class TaSwitchType : public TaSwitchTypeBase {
public:
    // The object itself when it is of that kind, else null.
    virtual TaSwitchTypeTrivial* AsTrivial() { return nullptr; }
    virtual TaSwitchTypeIf* AsIf() { return nullptr; }
    virtual TaSwitchType* AsReservedKind() { return nullptr; }
    virtual TaSwitchTypeIndexedTable* AsIndexedTable() { return nullptr; }
};

// A jump to the default label, for a switch without cases.
class TaSwitchTypeTrivial : public TaSwitchType {
public:
    bool IsApplicable(const TaSwitchStat& stat) override { return stat.Count() == 0; }
    void Generate(EbkTransceiver* output, const TaSwitchStat& stat) override;
    TaSwitchTypeTrivial* AsTrivial() override { return this; }
};

// CMP and JUMP E for each case, then a jump to the default.
class TaSwitchTypeIf : public TaSwitchType {
public:
    uint32_t TimeCost(const TaSwitchStat& stat) override;
    void Generate(EbkTransceiver* output, const TaSwitchStat& stat) override;
    TaSwitchTypeIf* AsIf() override { return this; }
    // The chain over the value in the register (a pair for 32 bits).
    static void GenerateCompareChain(EbkTransceiver* output, const TaSwitchStat& stat,
                                     TaOp* value);
};

// A bounds check, then a jump through a table of code word addresses indexed
// by the value less the base.
class TaSwitchTypeIndexedTable : public TaSwitchType {
public:
    TaSwitchTypeIndexedTable(int32_t width, bool isSigned) : width_(width), signed_(isSigned) {}
    // When the table would have fewer holes than cases.
    bool IsApplicable(const TaSwitchStat& stat) override;
    uint32_t TimeCost(const TaSwitchStat&) override { return 15; }
    void EmitTable(EbkTransceiver* output, const TaSwitchStat& stat) override;
    void Generate(EbkTransceiver* output, const TaSwitchStat& stat) override;
    TaSwitchTypeIndexedTable* AsIndexedTable() override { return this; }

    // The table jump over the value in the register, which it changes. The
    // function's generator makes the library call, its output set to the
    // given one meanwhile. Makes the graph's switch node.
    void GenerateTableJump(EbkTransceiver* output, const TaSwitchStat& stat, TaOp* value);

    int32_t Width() const { return width_; }
    bool IsSigned() const { return signed_ != 0; }

private:
    TaSwitchRange Range(const TaSwitchStat& stat) const;
    // The first table value: the minimum, or 0 when the minimum is below 4.
    static uint32_t Base(const TaSwitchRange& range);

    int32_t width_;
    uint8_t signed_;
};

// The register that a lowering's own Generate works on: A[7] for 8 and 16
// bits, A[6]:A[7] for 32; none for other widths.
TaOp* SwitchValueRegister(int32_t width);
