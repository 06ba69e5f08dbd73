#pragma once

// The MAXQ code-generator interface: the matcher descriptor of the configured
// core, the MAXQ terminal of every tree node, the conversions between the
// register table and MAXQ register numbers, and the switch lowerings.

#include "codegen/CgInterface.h"
#include "target/maxq/TaRegisters.h"

#include <memory>
#include <unordered_map>
#include <utility>
#include <vector>

class TaCodeGenerator;
class TaOp;
class TaSwitchStat;
class TaSwitchType;
class TaTargetConfig;
class TBeCallingConvention;

extern const CgMatcherTables TaMatcherDescriptor20;
extern const CgMatcherTables TaMatcherDescriptor68;

// The register-table part of the MAXQ interface.
class TtCgTable {
public:
    explicit TtCgTable(const CgMatcherTables& registerTable) : registerTable_(registerTable) {}

protected:
    const CgMatcherTables& registerTable_;
};

class TCgInterface : public CgInterface, public TtCgTable {
public:
    explicit TCgInterface(const TaTargetConfig& config);
    ~TCgInterface() override;

    // CgInterface.
    std::vector<int32_t> ExcludedRegisters() override;
    int32_t TerminalOf(CgCvm& node, const DiSourceRange& position) override;
    int32_t RegvarTerminal(int32_t parst, PaSymbol* symbol, bool valueDies) override;
    bool MoveOperand(int32_t registerClass, int32_t saved, int32_t copy, int32_t newRegister,
                     uintptr_t* operand) override;
    void RestoreOperand(int32_t registerClass, int32_t mode, int32_t saved, int32_t copy,
                        int32_t newRegister, uintptr_t* operand) override;
    void SetPosition(DiRangeList* record) override;
    void WatchRegisters(DiRangeList* record, const std::vector<int32_t>& registers) override;
    void FlushWatchedNotes() override;
    std::vector<int32_t> CfiResourcesOf(int32_t registerIndex) override;
    int32_t ConversionStep(int32_t sourceParst, int32_t stepParst, int32_t destinationParst,
                           bool& needed) override;
    bool AllowsEmptyClass() override { return true; }

    const TaTargetConfig& Config() const { return config_; }
    bool IsMaxq68() const { return maxq68_; }
    // The calling convention records itself here when it is built.
    void SetCallingConvention(TBeCallingConvention* convention) { convention_ = convention; }
    TBeCallingConvention* CallingConvention() const { return convention_; }
    // The code generator of the function being generated; none between
    // functions.
    // Set for each function and cleared after it, with the function's
    // switch choices.
    void SetCodeGenerator(TaCodeGenerator* generator) {
        codeGenerator_ = generator;
        switchChoices_.clear();
    }
    TaCodeGenerator* CodeGenerator() const { return codeGenerator_; }
    // Set: the switch lowerings are compared by time, else by size.
    void SetSelectionFlag(bool timeMeasure) { timeMeasure_ = timeMeasure ? 1 : 0; }

    // Register table index to MAXQ register number; 77 for none. A pair
    // answers the number of its low word.
    int32_t RegisterOfIndex(int32_t index) const;
    // The MAXQ register numbers a table register stands for: one, or the low
    // and high word of a pair.
    std::vector<int32_t> RegistersOfIndex(int32_t index) const;
    // MAXQ register number and width (8 or 16 for accumulators) to table
    // index; -1 when the core has no such register.
    int32_t IndexOfRegister(int32_t reg, int32_t width) const;
    // 8, 16 or 32 for the registers of classes 0, 1 and 2, else 0.
    int32_t RegisterWidth(int32_t index) const;
    // "Register class not found." for a class beyond the table.
    bool IsInClass(int32_t index, int32_t registerClass) const;
    // The MAXQ registers of a class.
    TaRegisterMask RegisterSetOfClass(int32_t registerClass) const;
    // The union of the resource masks of a class's registers.
    std::vector<uint32_t> ResourceMaskOfClass(int32_t registerClass) const;
    // The class of the registers without operands that marks what a call may
    // change.
    int32_t OperandlessClass() const;
    // Whether the 16-bit register exists and its resources are used in the
    // current function.
    bool IsRegisterUsed(int32_t reg) const;

    // The operand of a register table index: a pair operand for a 32-bit
    // pair, a register of width 8 or 16, none for the operand-less class.
    TaOp* RegisterOperand(int32_t index) const;
    // One push or pop of the register operand through the target code
    // generator, then the stack-depth adjustment by the count.
    void EmitPush(TaOp* operand, int32_t count);
    void EmitPop(TaOp* operand, int32_t count);
    // The debug record of the statement being generated.
    DiRangeList* Position() const { return position_; }

    // The terminal of the lowering chosen for a switch node, -1 for none.
    int32_t LowerSwitch(CgCvm& node);
    // The lowering chosen for a switch node; null when none applies.
    TaSwitchType* SwitchTypeOf(CgCvm& node);
    // The first applicable switch type of lowest cost in the measure (0 size,
    // else time); a later one must be strictly cheaper. Null when none
    // applies.
    static TaSwitchType* ChooseSwitchType(const std::vector<TaSwitchType*>& types,
                                          const TaSwitchStat& stat, bool timeMeasure);
    // The terminal of intrinsic number n, -1 after "Intrinsic %d not yet
    // implemented".
    int32_t IntrinsicTerminal(int32_t number) const;

private:
    // The width of a move of the register: 8, 16, 32, or 16 for the
    // special registers.
    int32_t OperandWidth(int32_t index) const;
    int32_t Family(int32_t base, int32_t size) const;
    int32_t ConversionTerminal(CgCvm& node) const;
    int32_t CompareTerminal(CgCvm& node) const;
    int32_t ArgumentTerminal(CgCvm& node) const;
    int32_t LoadStoreTerminal(CgCvm& node) const;
    int32_t AddressTerminal(CgCvm& node) const;
    int32_t PointerPlusOffsetTerminal(CgCvm& node, const DiSourceRange& position) const;
    int32_t CallTerminal(CgCvm& node) const;

    const TaTargetConfig& config_;
    bool maxq68_;
    int32_t accumulators_;
    // RegisterWidth of each register index, and the index of each register
    // below 32 in the 8-bit and 16-bit classes (-1 when it has none): the
    // code generator asks for them at every node, the tables stay the same.
    std::vector<int8_t> widths_;
    std::vector<int32_t> indexOf_[2];
    TBeCallingConvention* convention_ = nullptr;
    TaCodeGenerator* codeGenerator_ = nullptr;
    // The switch lowerings in registration order, with their terminals.
    std::vector<std::unique_ptr<TaSwitchType>> switchTypes_;
    std::vector<std::pair<TaSwitchType*, int32_t>> switchTerminals_;
    // The lowering chosen for each switch node of the function: measuring
    // the candidates generates each of them, so it is done once per node.
    std::unordered_map<const CgCvm*, TaSwitchType*> switchChoices_;
    uint8_t timeMeasure_ = 0;
    DiRangeList* position_ = nullptr;
};
