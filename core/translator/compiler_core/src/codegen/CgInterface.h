#pragma once

// What the target-independent code generator asks of a target: the matcher
// descriptor of the core, the terminal of each tree node, register sets,
// costs, parameter conversions, operand moves and the debug resources of
// registers. Costs are two 16-bit counts in one word, the first in the low
// half.

#include "codegen/CgMatcherTables.h"

#include <cstdint>
#include <map>
#include <vector>

class BeCallingConvention;
class CgCvm;
class CgVariableLocation;
class DiRangeList;
class DiSourceRange;
class PaFunctionSymbol;
class PaSymbol;
class PaType;

class CgInterface {
public:
    // Thrown by a target's TerminalOf for a tree it cannot label; the
    // labelling then treats the tree as unlabelled.
    class Failure {};

    explicit CgInterface(const CgMatcherTables& tables);
    CgInterface(const CgInterface&) = delete;
    CgInterface& operator=(const CgInterface&) = delete;
    virtual ~CgInterface() = default;

    const CgMatcherTables& Tables() const { return tables_; }

    virtual BeCallingConvention* GetCallingConvention(PaType* functionType);
    virtual bool AcceptsFunction(PaFunctionSymbol* function);
    // Register table indexes that the configuration lacks.
    virtual std::vector<int32_t> ExcludedRegisters();
    virtual std::vector<int32_t> ExcludedRegistersFor(PaFunctionSymbol* function);
    virtual std::vector<int32_t> GetDynamicRegisters(PaFunctionSymbol* function);
    virtual void* DynamicRegisterSet(PaFunctionSymbol* function, int32_t first, int32_t second);
    virtual int32_t TerminalOf(CgCvm& node, const DiSourceRange& position) = 0;
    // The regvar terminal of a value of the parst, or 0.
    virtual int32_t RegvarTerminal(int32_t parst, PaSymbol* symbol);
    virtual int32_t RegvarTerminal(int32_t parst, PaSymbol* symbol, bool valueDies);
    virtual int32_t RegvarTerminal(int32_t parst, PaSymbol* symbol, bool valueDies,
                                   CgVariableLocation* location);
    virtual int32_t ZeroQuery(int32_t, int32_t, int32_t, int32_t) { return 0; }
    // Whether a node may stay a register operand of its parent.
    virtual bool OperandTest(CgCvm& node);
    // Saves register `saved` around the evaluation of operands: a move into
    // `copy`, or a push when copy is -1 (then false).
    virtual bool MoveOperand(int32_t registerClass, int32_t saved, int32_t copy, int32_t newRegister,
                             uintptr_t* operand) = 0;
    virtual void RestoreOperand(int32_t registerClass, int32_t mode, int32_t saved, int32_t copy,
                                int32_t newRegister, uintptr_t* operand) = 0;
    virtual void SetPosition(DiRangeList* record) = 0;
    // A record of variable notes that takes effect after the first instruction
    // from here on that writes one of the registers (MAXQ register numbers)
    // or calls; FlushWatchedNotes, at the end of the statement, drops the
    // records that no instruction took. The statement's range stays.
    virtual void WatchRegisters(DiRangeList*, const std::vector<int32_t>&) {}
    virtual void FlushWatchedNotes() {}
    // The call-frame resources of a register.
    virtual std::vector<int32_t> CfiResourcesOf(int32_t registerIndex);
    virtual uint16_t UnspillCost(int32_t registerClass);
    virtual int8_t SwapOperands(int32_t terminal, CgCvm& node);
    virtual int32_t ConversionStep(int32_t sourceParst, int32_t stepParst,
                                   int32_t destinationParst, bool& needed);
    virtual bool ConvertsParameter(int32_t parst);
    virtual int32_t ParameterAdjustment(uint32_t parameterSize, uint32_t argumentSize);
    virtual bool ConvertsParameterInRegister(int32_t parst);
    virtual bool KeysLocationsByOwner();
    virtual bool OverlaysFrameVariables();
    virtual bool FunctionTypeQueryDefault();
    virtual bool FunctionTypeQuery(PaFunctionSymbol* function, PaType* type);
    virtual bool AllowsEmptyClass();
    virtual bool AllowsSharedRegisterVariables();
    virtual bool AllowsParameterCopyPropagation();
    virtual bool UsesLoopWeights();
    // 8 to the power of the depth, at most 2^24.
    virtual uint32_t LoopWeight(uint32_t depth);
    virtual void BeforeAlternatives(CgCvm& node);
    virtual void BetweenAlternatives(CgCvm& node);
    // Whether a common subexpression's tree may be kept; the location is the
    // value's, or null.
    virtual bool AcceptsTree(CgCvm& tree, uint32_t flags, CgVariableLocation* location);
    virtual uint32_t TreeCost(CgCvm& node);
    virtual uint32_t LoadCost();
    virtual uint32_t StoreCost(CgCvm& node);
    virtual uint32_t MoveCost();
    virtual uintptr_t Identity1(uintptr_t a) { return a; }
    virtual uintptr_t Identity2(uintptr_t a, uintptr_t) { return a; }
    virtual uintptr_t Identity3(uintptr_t a, uintptr_t, uintptr_t) { return a; }

protected:
    // Physical registers with their call-frame resources; empty unless a
    // target fills it.
    std::map<int32_t, std::vector<int32_t>> physicalRegisters_;

private:
    const CgMatcherTables& tables_;
};
