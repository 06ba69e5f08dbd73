#include "target/maxq/TaSwitchType.h"

#include "backend/BeSwitchTable.h"
#include "lowlevel/graph/EbkInstruction.h"
#include "lowlevel/graph/EbkLabel.h"
#include "lowlevel/graph/EbkNode.h"
#include "optimizer/SsValue.h"
#include "target/maxq/TaCodeGenerator.h"
#include "target/maxq/TaInstr.h"
#include "target/maxq/TaLibRoutineTable.h"
#include "target/maxq/TaOperands.h"
#include "target/maxq/TaRegisters.h"
#include "target/maxq/TaRulesSupport.h"
#include "target/maxq/TaTargetConfig.h"
#include "util/GeCheck.h"

#include <memory>

// --- The views -------------------------------------------------------------------

int32_t TaSwitchStat::SignedCaseValue(uint32_t i) const {
    uint32_t value = CaseValue(i);
    switch (ValueWidth()) {
    case 8: return int8_t(value & 0xFF);
    case 16: return int16_t(value & 0xFFFF);
    default: return int32_t(value);
    }
}

void TaSwitchStat::FindNegativeStart() {
    negativeStart_ = 0;
    for (uint32_t i = 0, n = Count(); i < n; ++i)
        if (SignedCaseValue(i) < 0) {
            negativeStart_ = i;
            return;
        }
}

TaSwitchRange TaSwitchStat::UnsignedRange() const {
    uint32_t n = Count();
    if (n == 0)
        return {};
    return {CaseValue(0), CaseValue(n - 1), 0};
}

TaSwitchRange TaSwitchStat::SignedRange() const {
    uint32_t n = Count();
    if (n == 0)
        return {};
    uint32_t s = negativeStart_;
    uint32_t e = s == 0 ? n : s;
    return {uint32_t(SignedCaseValue(s)), uint32_t(SignedCaseValue(e - 1)), s};
}

TaSwitchStatBe::TaSwitchStatBe(const BeSwitchTable* table, int32_t width)
    : table_(table), width_(width) {
    FindNegativeStart();
}

uint32_t TaSwitchStatBe::Count() const {
    return table_ ? static_cast<uint32_t>(table_->CaseCount()) : 0;
}

uint32_t TaSwitchStatBe::CaseValue(uint32_t i) const {
    return table_->CaseValueRef(i).ToWord(0);
}

EbkLabel* TaSwitchStatBe::CaseLabel(uint32_t i) const {
    return table_->CaseLabel(i);
}

EbkLabel* TaSwitchStatBe::DefaultLabel() const {
    return table_ ? table_->DefaultLabel() : nullptr;
}

TaSwitchStatEbk::TaSwitchStatEbk(const EbkSwitchTable& table, int32_t width)
    : table_(table), width_(width) {
    FindNegativeStart();
}

uint32_t TaSwitchStatEbk::Count() const {
    uint32_t labels = table_.LabelCount();
    return labels ? labels - 1 : 0;
}

uint32_t TaSwitchStatEbk::CaseValue(uint32_t i) const {
    return table_.values[i].ToWord(0);
}

EbkLabel* TaSwitchStatEbk::CaseLabel(uint32_t i) const {
    return table_.labels[i];
}

EbkLabel* TaSwitchStatEbk::DefaultLabel() const {
    return table_.labels.empty() ? nullptr : table_.labels.back();
}

TaOp* SwitchValueRegister(int32_t width) {
    switch (width) {
    case 8: case 16: return GetTaOpReg(7, width);
    case 32: return NewTaOpRegPair(6);
    default: return nullptr;
    }
}

// --- The lowerings -----------------------------------------------------------------

namespace {

void Jump(TaCodeGeneratorBase& gen, int32_t code, EbkLabel* label) {
    GeCheck(label != nullptr, "switch without a target label");
    if (code == TaCond::None)
        gen.Emit(TaInstrNumber::JUMP, NewTaOpLabel(label), nullptr, TaInstr::kUnconditional);
    else
        gen.Emit(TaInstrNumber::JUMP, NewTaOpCond(code), NewTaOpLabel(label),
                 TaInstr::kConditional);
}

EbkLabel* NewRetiredLabel() {
    auto* label = new EbkLabel;
    EbkRetireLabel(label);
    return label;
}

// Restores the generator's output when the table jump is done or left.
class OutputSwap {
public:
    OutputSwap(TaCodeGeneratorBase& gen, EbkTransceiver* output)
        : gen_(gen), saved_(gen.ExchangeOutput(output)) {}
    ~OutputSwap() { gen_.ExchangeOutput(saved_); }

private:
    TaCodeGeneratorBase& gen_;
    EbkTransceiver* saved_;
};

} // namespace

bool TaSwitchTypeBase::IsApplicable(const TaSwitchStat& stat) {
    return stat.Count() > 0;
}

uint32_t TaSwitchTypeBase::SizeCost(const TaSwitchStat& stat) {
    EbkByteCountingCodeTransceiver counter;
    Generate(&counter, stat);
    EmitTable(&counter, stat);
    return counter.ByteTotal();
}

uint32_t TaSwitchTypeBase::TimeCost(const TaSwitchStat& stat) {
    EbkByteCountingCodeTransceiver counter;
    Generate(&counter, stat);
    return counter.InstructionCount();
}

void TaSwitchTypeBase::EmitTable(EbkTransceiver*, const TaSwitchStat&) {}

void TaSwitchTypeBase::Generate(EbkTransceiver*, const TaSwitchStat&) {
    GeCheck(false, "Unoverriden function called.");
}

void TaSwitchTypeTrivial::Generate(EbkTransceiver* output, const TaSwitchStat& stat) {
    TaCodeGeneratorBase gen(output);
    Jump(gen, TaCond::None, stat.DefaultLabel());
}

uint32_t TaSwitchTypeIf::TimeCost(const TaSwitchStat& stat) {
    return TaSwitchTypeBase::TimeCost(stat) >> 1;
}

void TaSwitchTypeIf::Generate(EbkTransceiver* output, const TaSwitchStat& stat) {
    GenerateCompareChain(output, stat, SwitchValueRegister(stat.ValueWidth()));
}

void TaSwitchTypeIf::GenerateCompareChain(EbkTransceiver* output, const TaSwitchStat& stat,
                                          TaOp* value) {
    TaCodeGeneratorBase gen(output);
    uint32_t n = stat.Count();
    if (stat.ValueWidth() == 32) {
        TaOp* low = value->SelectLow();
        TaOp* high = value->SelectHigh();
        for (uint32_t i = 0; i < n; ++i) {
            uint32_t c = stat.CaseValue(i);
            EbkLabel* next = NewRetiredLabel();
            gen.SelectAccumulator(low);
            gen.Emit(TaInstrNumber::CMP, low, NewTaOpImmediate16(int32_t(c & 0xFFFF)));
            Jump(gen, TaCond::NE, next);
            gen.SelectAccumulator(high);
            gen.Emit(TaInstrNumber::CMP, high, NewTaOpImmediate16(int32_t(c >> 16)));
            Jump(gen, TaCond::E, stat.CaseLabel(i));
            gen.PlaceLabel(next);
        }
    } else {
        gen.SelectAccumulator(value);
        for (uint32_t i = 0; i < n; ++i) {
            gen.Emit(TaInstrNumber::CMP, value, NewTaOpImmediate16(int32_t(stat.CaseValue(i))));
            Jump(gen, TaCond::E, stat.CaseLabel(i));
        }
    }
    Jump(gen, TaCond::None, stat.DefaultLabel());
}

TaSwitchRange TaSwitchTypeIndexedTable::Range(const TaSwitchStat& stat) const {
    return IsSigned() ? stat.SignedRange() : stat.UnsignedRange();
}

uint32_t TaSwitchTypeIndexedTable::Base(const TaSwitchRange& range) {
    return range.minimum > 3 ? range.minimum : 0;
}

bool TaSwitchTypeIndexedTable::IsApplicable(const TaSwitchStat& stat) {
    uint32_t n = stat.Count();
    if (n == 0 || width_ != stat.ValueWidth())
        return false;
    TaSwitchRange range = Range(stat);
    uint32_t holes = range.maximum - range.minimum + 1 - n;
    return holes < n;
}

void TaSwitchTypeIndexedTable::Generate(EbkTransceiver* output, const TaSwitchStat& stat) {
    GenerateTableJump(output, stat, SwitchValueRegister(stat.ValueWidth()));
}

void TaSwitchTypeIndexedTable::EmitTable(EbkTransceiver* output, const TaSwitchStat& stat) {
    TaCodeGeneratorBase gen(output);
    uint32_t n = stat.Count();
    if (n == 0)
        return;
    TaSwitchRange range = Range(stat);
    uint32_t j = range.start;
    auto entry = [&](EbkLabel* label) {
        GeCheck(label != nullptr, "switch without a target label");
        gen.Emit(TaInstrNumber::DC16, NewTaOpLabel(label)->SelectHalf(), nullptr);
    };
    // x runs over the 32-bit words from the base to the maximum; a signed
    // range may start below zero.
    for (uint32_t x = Base(range);; ++x) {
        uint32_t c = IsSigned() ? uint32_t(stat.SignedCaseValue(j)) : stat.CaseValue(j);
        if (x == c) {
            entry(stat.CaseLabel(j));
            j = (j + 1) % n;
        } else {
            entry(stat.DefaultLabel());
        }
        if (x == range.maximum)
            break;
    }
}

void TaSwitchTypeIndexedTable::GenerateTableJump(EbkTransceiver* output,
                                                 const TaSwitchStat& stat, TaOp* value) {
    int32_t width = stat.ValueWidth();
    if (width != 8 && width != 16) {
        GeCheck(false, "Table switch long not implemented");
        return;
    }
    TaFunctionCodeGeneratorBase* gen = &TaRules20::Generator();
    OutputSwap swap(*gen, output);
    const TaTargetConfig* config = TaTargetConfig::Instance;
    auto tableOwner = std::make_unique<EbkLabel>();
    EbkLabel* table = tableOwner.get();
    EbkLabel* skip = NewRetiredLabel();
    TaSwitchRange range = Range(stat);
    uint32_t base = Base(range);
    TaOp* v = value;
    if (TaOpReg* reg = value->AsReg())
        v = GetTaOpReg(reg->Number(), 16);

    if (width == 8 && IsSigned()) {
        gen->Emit(TaInstrNumber::MOVE, GetTaOpReg(TaReg::GR, 16), v);
        gen->Emit(TaInstrNumber::MOVE, v, GetTaOpReg(TaReg::GRXL, 16));
    } else if (width == 8) {
        gen->SelectAccumulator(v);
        gen->Emit(TaInstrNumber::AND, v, NewTaOpImmediate8(255));
    }
    gen->SelectAccumulator(v);
    if (base != 0) {
        gen->Emit(TaInstrNumber::SUB, v, NewTaOpImmediate16(int32_t(base & 0xFFFF)));
        if (IsSigned()) {
            Jump(*gen, TaCond::NC, skip);
            gen->Emit(TaInstrNumber::JUMP, NewTaOpCond(TaCond::S, v),
                      NewTaOpLabel(stat.DefaultLabel()), TaInstr::kConditional);
        } else {
            Jump(*gen, TaCond::C, stat.DefaultLabel());
        }
    }
    gen->PlaceLabel(skip);
    uint32_t entries = range.maximum - base + 1;
    gen->Emit(TaInstrNumber::SUB, v, NewTaOpImmediate16(int32_t(entries & 0xFFFF)));
    Jump(*gen, TaCond::NC, stat.DefaultLabel());

    // The accumulator holds value - base - entries: adding the table's code
    // word address plus the entries gives the address of entry value - base.
    auto constant = [](uint64_t c) { return EctValueNumber::MakeConstantData(c); };
    EctValueNumberRef address = NewTaOpLabel(table)->Value();
    EctValueNumberRef word = address.Lsr(constant(1));
    bool maxq68 = config && config->IsMaxq68();
    if (!maxq68)
        word = word.And(constant(0x3FFF)).Ior(constant(0x8000));
    gen->Emit(TaInstrNumber::ADD, v, NewTaOpImmediateFromValue(word.Add(constant(entries)), 16));
    if (maxq68) {
        gen->EmitSetDataPointerControlForCode(true);
        gen->Emit(TaInstrNumber::MOVE, GetTaOpReg(TaReg::CP, 16), v);
        gen->Emit(TaInstrNumber::MOVE, GetTaOpReg(TaReg::GR, 16), GetTaOpReg(TaReg::AtCP, 16));
    } else {
        gen->EmitSetDataPointerControl(1, -1, 0, -1, -1);
        gen->Emit(TaInstrNumber::MOVE, GetTaOpReg(TaReg::DP0, 16), v);
        gen->EmitLibraryCall(TaLibRoutineId::UtilMoveDP0);
    }
    if (!config || !config->IsConstInCode())
        gen->Emit(TaInstrNumber::MOVE, GetTaOpReg(TaReg::DP0, 16), NewTaOpImmediate16(0));
    gen->Emit(TaInstrNumber::JUMP, GetTaOpReg(TaReg::GR, 16), nullptr, 0);

    EbkByteCountingCodeTransceiver counter;
    EmitTable(&counter, stat);
    // The switch node owns the table's label; a view without the back end's
    // table (a cost estimate) or an output without switch nodes leaves it to
    // the retired labels.
    EbkNode* node = nullptr;
    if (const BeSwitchTable* description = stat.BackendTable())
        node = gen->EmitSwitchNode(description,
                                   reinterpret_cast<uintptr_t>(static_cast<TaSwitchType*>(this)),
                                   table, counter.ByteTotal());
    if (node)
        tableOwner.release();
    else
        EbkRetireLabel(tableOwner.release());
}
