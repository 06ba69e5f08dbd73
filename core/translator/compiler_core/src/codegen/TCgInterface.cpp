/*
 * Ties the generic code generator to the MAXQ target by translating between register table
 * indices, MAXQ register numbers and operands, and by passing spills, restores and positions on to
 * the target generator. The constructor fills the width and index lookup tables once from the
 * matcher descriptor, and the register queries then read them. Emission depends on the generator
 * set for the current function; without one, the forwarding methods do nothing and the spill and
 * restore paths raise a check and return. Switch nodes are costed on first request and the choice
 * is kept until the next generator is set.
 */
#include "codegen/TCgInterface.h"

#include "backend/BeParst.h"
#include "codegen/CgCvm.h"
#include "codegen/CgRegisterAllocator.h"
#include "console/MsConsole.h"
#include "parser/DiRangeList.h"
#include "target/maxq/TaCodeGenerator.h"
#include "target/maxq/TaOperands.h"
#include "target/maxq/TaSwitchType.h"
#include "target/maxq/TaTargetConfig.h"
#include "util/GeCheck.h"

#include <algorithm>

namespace {

// The special registers of the register table, after the 64 byte units.
constexpr int32_t kSpecials20[] = {TaReg::LC0, TaReg::LC1, TaReg::DP0,
                                   TaReg::BP,  TaReg::GR,  TaReg::OFFS};
// Position matters in both lists: entry i describes table index 64 + i. BP is therefore index 67
// on MAXQ20 but 68 here, because DP1 comes before it.
constexpr int32_t kSpecials68[] = {TaReg::LC0, TaReg::LC1, TaReg::DP0, TaReg::DP1,
                                   TaReg::BP,  TaReg::CP,  TaReg::GR,  TaReg::OFFS};
// Two byte units for each of the 32 word registers, so units 2n and 2n + 1 both belong to register
// n.
constexpr int32_t kUnits = 64;

} // namespace

TCgInterface::TCgInterface(const TaTargetConfig& config)
    : CgInterface(config.IsMaxq68() ? TaMatcherDescriptor68 : TaMatcherDescriptor20),
      TtCgTable(config.IsMaxq68() ? TaMatcherDescriptor68 : TaMatcherDescriptor20),
      config_(config), maxq68_(config.IsMaxq68()), accumulators_(config.GetAccumulatorCount()) {
    // Four consecutive switch terminals start here: 188 to 191 on MAXQ20, 191 to 194 on MAXQ68.
    int32_t first = maxq68_ ? 191 : 188;
    auto add = [&](TaSwitchType* type, int32_t terminal) {
        // switchTypes_ owns the object; switchTerminals_ borrows the same pointer, so the two
        // lists must be kept together.
        switchTypes_.emplace_back(type);
        switchTerminals_.emplace_back(type, terminal);
    };
    add(new TaSwitchTypeTrivial, first);
    add(new TaSwitchTypeIf, first + 1);
    add(new TaSwitchTypeIndexedTable(8, false), first + 2);
    // Shares its terminal with the line before. The terminal alone does not tell the two variants
    // apart; SwitchTypeOf does.
    add(new TaSwitchTypeIndexedTable(8, true), first + 2);
    add(new TaSwitchTypeIndexedTable(16, false), first + 3);
    add(new TaSwitchTypeIndexedTable(16, true), first + 3);
    const CgMatcherTables& t = registerTable_;
    widths_.assign(static_cast<size_t>(std::max<int32_t>(t.registerCount, 0)), 0);
    // The lowest matching class decides the width: class 0 gives 8 << 0 = 8, class 1 gives 16,
    // class 2 gives 32. A register in none of them keeps width 0, which other methods take as
    // having no plain width.
    for (int32_t index = 0; index < t.registerCount; ++index)
        for (int32_t registerClass = 0; registerClass < std::min(3, t.classCount); ++registerClass)
            if (IsInClass(index, registerClass)) {
                widths_[static_cast<size_t>(index)] = static_cast<int8_t>(8 << registerClass);
                break;
            }
    for (int32_t registerClass = 0; registerClass < 2; ++registerClass) {
        std::vector<int32_t>& table = indexOf_[registerClass];
        // Walking the members backwards lets earlier ones overwrite later ones, so the first
        // member wins. In the byte class two units can map to one register, and this settles which
        // index is returned.
        table.assign(32, -1);
        // The first member of the class for the register, as a search in
        // member order finds it.
        for (int32_t i = t.classSizes[registerClass] - 1; i >= 0; --i) {
            int32_t index = static_cast<int32_t>(t.classMembers[registerClass][i] - t.registers);
            int32_t reg = RegisterOfIndex(index);
            // Special registers are numbered from 32 up and stay out of this table;
            // IndexOfRegister searches the special list for them.
            if (reg >= 0 && reg < 32)
                table[static_cast<size_t>(reg)] = index;
        }
    }
}

TCgInterface::~TCgInterface() = default;

// Removes the accumulators the configured core lacks: with 8 accumulators, the word registers
// numbered 8 to 31 are returned, as table indices. Numbers without a table entry are skipped.
std::vector<int32_t> TCgInterface::ExcludedRegisters() {
    std::vector<int32_t> excluded;
    for (int32_t n = accumulators_; n < 32; ++n) {
        int32_t index = IndexOfRegister(n, 16);
        if (index >= 0)
            excluded.push_back(index);
    }
    return excluded;
}

// Picks the terminal by size alone, so a 4-byte float and a 4-byte integer share one: 225 on
// MAXQ68, 221 on MAXQ20. The result 0 means there is no terminal for this type.
int32_t TCgInterface::RegvarTerminal(int32_t parst, PaSymbol*, bool) {
    if (!ParstIsInteger(parst) && !ParstIsFloat(parst) && !ParstIsPointer(parst))
        return 0;
    int32_t first = maxq68_ ? 223 : 219;
    switch (ParstSize(parst)) {
    case 1: return first;
    case 2: return first + 1;
    case 4: return first + 2;
    default: return 0;
    }
}

// A value the code generator must keep while the operands of a node are
// evaluated: moved into the copy register, or pushed when there is none.
bool TCgInterface::MoveOperand(int32_t, int32_t saved, int32_t copy, int32_t, uintptr_t*) {
    TaOp* from = RegisterOperand(saved);
    GeCheck(codeGenerator_ != nullptr, "TCgInterface::MoveOperand: no code generator");
    if (!codeGenerator_ || !from)
        return false;
    // With no copy register the value goes on the stack, a pair as low word then high word.
    // RestoreOperand pops in the opposite order, so the two must change together. The result is
    // true only when the value was moved to a copy register.
    if (copy == -1) {
        if (RegisterWidth(saved) == 32) {
            EmitPush(from->SelectLow(), 2);
            EmitPush(from->SelectHigh(), 2);
        } else {
            EmitPush(from, 2);
        }
        return false;
    }
    codeGenerator_->EmitMove(RegisterOperand(copy), from, OperandWidth(saved));
    return true;
}

void TCgInterface::RestoreOperand(int32_t, int32_t mode, int32_t saved, int32_t copy,
                                  int32_t newRegister, uintptr_t* operand) {
    TaOp* to = RegisterOperand(newRegister);
    GeCheck(codeGenerator_ != nullptr, "TCgInterface::RestoreOperand: no code generator");
    if (!codeGenerator_ || !to)
        return;
    // An operand already built for the old register is redirected to the new one; an empty slot is
    // left alone.
    if (operand && *operand && saved != newRegister)
        *operand = reinterpret_cast<uintptr_t>(to);
    // Mode 1 takes the value back from the copy register, mode 0 from the stack. Other modes emit
    // no code, though the operand may already have been redirected.
    if (mode == 1) {
        if (TaOp* from = RegisterOperand(copy))
            codeGenerator_->EmitMove(to, from, OperandWidth(saved));
    } else if (mode == 0) {
        // The high word was pushed last, so it comes off first.
        if (RegisterWidth(newRegister) == 32) {
            EmitPop(to->SelectHigh(), 2);
            EmitPop(to->SelectLow(), 2);
        } else {
            EmitPop(to, 2);
        }
    }
}

// The statement's range goes to the code generator, whose rule actions
// report target diagnostics at it; its debug record becomes a statement sync
// node before the statement's code.
void TCgInterface::SetPosition(DiRangeList* record) {
    // Stored even when null or between functions, so Position() reflects the latest call.
    position_ = record;
    if (codeGenerator_ && record)
        codeGenerator_->SetCurrentSourceRange(record->Extent(), record);
}

void TCgInterface::WatchRegisters(DiRangeList* record, const std::vector<int32_t>& registers) {
    if (codeGenerator_ && record)
        codeGenerator_->WatchRegisters(*record, registers);
}

void TCgInterface::FlushWatchedNotes() {
    if (codeGenerator_)
        codeGenerator_->FlushWatchedRecords();
}

// A register's call-frame resources are its MAXQ register numbers (both
// words of a pair) until the resource table is built.
std::vector<int32_t> TCgInterface::CfiResourcesOf(int32_t registerIndex) {
    return RegistersOfIndex(registerIndex);
}

// Returns the type to convert to next, which may be an intermediate one. Adding 2 to an integer
// parst moves one size up and keeps the signedness: parst 1 becomes 3, and 3 becomes 5.
int32_t TCgInterface::ConversionStep(int32_t sourceParst, int32_t stepParst,
                                     int32_t destinationParst, bool& needed) {
    // The flag is only raised here, never cleared, so the caller must initialise it.
    if (ParstIsIntPointer(sourceParst) || ParstIsIntPointer(destinationParst))
        needed = true;
    // The floating-point routines convert 32-bit integers only: a narrower
    // integer is widened first (keeping its signedness), and a float becomes
    // a signed 32-bit integer that is then narrowed.
    if (ParstIsFloat(stepParst) && ParstIsInteger(sourceParst) && ParstSize(sourceParst) < 4)
        return sourceParst + 2;
    if (ParstIsFloat(sourceParst) && ParstIsInteger(stepParst) && ParstSize(stepParst) < 4)
        return 5;
    return stepParst;
}

// The table is laid out as units, specials, words, then 16 pairs. On MAXQ20 these start at 0, 64,
// 70 and 102; on MAXQ68 at 0, 64, 72 and 104. Index 5 is thus register 2, and MAXQ20 index 104 is
// the pair starting at register 2 * (104 - 102) = 4.
int32_t TCgInterface::RegisterOfIndex(int32_t index) const {
    int32_t specials = maxq68_ ? 8 : 6;
    int32_t words = kUnits + specials;
    int32_t pairs = words + 32;
    if (index >= 0 && index < kUnits)
        return index / 2;
    if (index >= kUnits && index < words)
        return (maxq68_ ? kSpecials68 : kSpecials20)[index - kUnits];
    if (index >= words && index < pairs)
        return index - words;
    if (index >= pairs && index < pairs + 16)
        return 2 * (index - pairs);
    return TaReg::None;
}

std::vector<int32_t> TCgInterface::RegistersOfIndex(int32_t index) const {
    // A width of 32 also proves the index is within the table, which makes the direct access below
    // valid.
    if (RegisterWidth(index) == 32) {
        const CgRegisterEntry& pair = registerTable_.registers[index];
        auto part = [&](const CgRegisterEntry* r) {
            return RegisterOfIndex(static_cast<int32_t>(r - registerTable_.registers));
        };
        return {part(pair.left), part(pair.right)};
    }
    int32_t reg = RegisterOfIndex(index);
    return reg == TaReg::None ? std::vector<int32_t>{} : std::vector<int32_t>{reg};
}

int32_t TCgInterface::IndexOfRegister(int32_t reg, int32_t width) const {
    if (reg >= 32) {
        // A number above CP is an internal error, while a special register the core lacks, such as
        // CP on MAXQ20, quietly gives -1.
        if (reg > TaReg::CP) {
            GeCheck(false, "Illegal register");
            return -1;
        }
        const int32_t* specials = maxq68_ ? kSpecials68 : kSpecials20;
        int32_t count = maxq68_ ? 8 : 6;
        for (int32_t i = 0; i < count; ++i)
            if (specials[i] == reg)
                return kUnits + i;
        return -1;
    }
    // Only widths 8 and 16 can be looked up; a pair has no reverse mapping and gives -1.
    int32_t registerClass = width == 8 ? 0 : width == 16 ? 1 : -1;
    if (reg < 0 || registerClass < 0)
        return -1;
    return indexOf_[registerClass][static_cast<size_t>(reg)];
}

// Scans the class members and does not use widths_, which lets the constructor call it while
// filling that table.
bool TCgInterface::IsInClass(int32_t index, int32_t registerClass) const {
    const CgMatcherTables& t = registerTable_;
    if (registerClass < 0 || registerClass >= t.classCount) {
        GeCheck(false, "Register class not found.");
        return false;
    }
    for (int32_t i = 0; i < t.classSizes[registerClass]; ++i)
        if (t.classMembers[registerClass][i] - t.registers == index)
            return true;
    return false;
}

int32_t TCgInterface::RegisterWidth(int32_t index) const {
    if (index < 0 || index >= registerTable_.registerCount)
        return 0;
    return widths_[static_cast<size_t>(index)];
}

TaRegisterMask TCgInterface::RegisterSetOfClass(int32_t registerClass) const {
    TaRegisterMask set;
    const CgMatcherTables& t = registerTable_;
    if (registerClass < 0 || registerClass >= t.classCount) {
        GeCheck(false, "Register set not found.");
        return set;
    }
    for (int32_t i = 0; i < t.classSizes[registerClass]; ++i) {
        int32_t index = static_cast<int32_t>(t.classMembers[registerClass][i] - t.registers);
        if (RegisterWidth(index) == 0) {
            GeCheck(false, "Unexpexted register type.");
            continue;
        }
        // A pair contributes both of its words to the set.
        for (int32_t reg : RegistersOfIndex(index))
            set.Add(reg);
    }
    return set;
}

std::vector<uint32_t> TCgInterface::ResourceMaskOfClass(int32_t registerClass) const {
    const CgMatcherTables& t = registerTable_;
    // Sized before the class check, so a bad class still yields a full-length mask of zeros.
    std::vector<uint32_t> mask(static_cast<size_t>(t.resourceWords), 0);
    if (registerClass < 0 || registerClass >= t.classCount) {
        GeCheck(false, "Register set not found.");
        return mask;
    }
    for (int32_t i = 0; i < t.classSizes[registerClass]; ++i)
        for (int32_t w = 0; w < t.resourceWords; ++w)
            mask[static_cast<size_t>(w)] |= t.classMembers[registerClass][i]->resources[w];
    return mask;
}

int32_t TCgInterface::OperandlessClass() const {
    if (maxq68_)
        return accumulators_ == 8 ? 53 : 52;
    return accumulators_ == 8 ? 51 : 50;
}

bool TCgInterface::IsRegisterUsed(int32_t reg) const {
    int32_t index = IndexOfRegister(reg, 16);
    // The index test must come first, so that a register missing from the table never reaches the
    // resource lookup.
    return index >= 0 && is_register_used_C01(index) != 0;
}

TaOp* TCgInterface::RegisterOperand(int32_t index) const {
    int32_t reg = index < 0 ? TaReg::None : RegisterOfIndex(index);
    if (reg == TaReg::None)
        return nullptr;
    // For a pair, reg is the number of its low word. Widths 16 and 0 share the default case, where
    // the operand width follows from the register itself.
    switch (RegisterWidth(index)) {
    case 8:
        return GetTaOpReg(reg, 8);
    case 32:
        return NewTaOpRegPair(reg);
    default:
        return GetTaOpReg(reg, TaRegisterOperandWidth(reg));
    }
}

// The model keeps the pushed word as an element of its own, so that frame
// offsets stay right while it is on the stack.
void TCgInterface::EmitPush(TaOp* operand, int32_t count) {
    GeCheck(codeGenerator_ != nullptr, "TCgInterface::EmitPush: no code generator");
    if (!codeGenerator_)
        return;
    // The generator is told to leave the stack model alone because the next line records the push;
    // otherwise the word would be counted twice.
    codeGenerator_->EmitPush(operand, TaFunctionCodeGeneratorBase::kNoModelChange);
    codeGenerator_->Stack().Push(TaFunctionCodeGeneratorBase::kInterfacePush,
                                 static_cast<uint32_t>(count));
    codeGenerator_->NoteStackAdjust(count, 0);
}

void TCgInterface::EmitPop(TaOp* operand, int32_t count) {
    GeCheck(codeGenerator_ != nullptr, "TCgInterface::EmitPop: no code generator");
    if (!codeGenerator_)
        return;
    // Argument space given up above the pushed word goes first.
    codeGenerator_->FlushStackAll();
    codeGenerator_->EmitPop(operand, TaFunctionCodeGeneratorBase::kNoModelChange);
    // Removes the top element of the model, so pushes and pops made through this interface must
    // nest strictly.
    codeGenerator_->Stack().Pop();
    codeGenerator_->NoteStackAdjust(-count, 0);
}

int32_t TCgInterface::OperandWidth(int32_t index) const {
    int32_t width = RegisterWidth(index);
    return width ? width : 16;
}

TaSwitchType* TCgInterface::ChooseSwitchType(const std::vector<TaSwitchType*>& types,
                                             const TaSwitchStat& stat, bool timeMeasure) {
    TaSwitchType* best = nullptr;
    uint32_t bestCost = 0;
    for (TaSwitchType* type : types) {
        if (!type->IsApplicable(stat))
            continue;
        uint32_t cost = timeMeasure ? type->TimeCost(stat) : type->SizeCost(stat);
        // Testing best first lets the first applicable type in whatever its cost. With costs 12, 9
        // and 9 the second type wins, since a tie does not replace it.
        if (!best || cost < bestCost) {
            best = type;
            bestCost = cost;
        }
    }
    return best;
}

TaSwitchType* TCgInterface::SwitchTypeOf(CgCvm& node) {
    // The key is the node's address, which holds only within one function; SetCodeGenerator clears
    // the map.
    auto known = switchChoices_.find(&node);
    if (known != switchChoices_.end())
        return known->second;
    int32_t width = ParstIsScalar(node.Parst()) ? ParstSizeInBits(node.Parst()) : 0;
    TaSwitchStatBe stat(node.SwitchTable(), width);
    std::vector<TaSwitchType*> types;
    for (const auto& [type, terminal] : switchTerminals_)
        types.push_back(type);
    TaSwitchType* chosen = ChooseSwitchType(types, stat, timeMeasure_ != 0);
    // A null choice is stored too, so a switch with no applicable lowering is not measured again.
    switchChoices_.emplace(&node, chosen);
    return chosen;
}

// A null choice matches no entry and falls through to -1.
int32_t TCgInterface::LowerSwitch(CgCvm& node) {
    TaSwitchType* chosen = SwitchTypeOf(node);
    for (const auto& [type, terminal] : switchTerminals_)
        if (type == chosen)
            return terminal;
    return -1;
}
