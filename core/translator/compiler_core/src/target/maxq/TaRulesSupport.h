#pragma once

// What the MAXQ20 rule actions share: the generator they emit through and the
// conversions between the words of the rewriter's result nodes and the
// allocator values, tree nodes and operands they hold.

#include "codegen/CgMatcherTables.h"
#include "codegen/CgRegisterAllocator.h"

#include <cstdint>

class CgCvm;
class TaFunctionCodeGeneratorBase;
class TaOp;

namespace TaRules20 {

// The generator of the function being generated; a test may put a generator
// of its own here, which then takes precedence.
extern TaFunctionCodeGeneratorBase* testGenerator;
TaFunctionCodeGeneratorBase& Generator();

inline reg_node_C01* ValueOf(const CgRewriteNode* node) {
    return as_reg_node_C01(node->value);
}
inline CgCvm* TreeNode(const CgRewriteNode* node) {
    return reinterpret_cast<CgCvm*>(node->value);
}
inline TaOp* OperandOf(const CgRewriteNode* node) {
    return reinterpret_cast<TaOp*>(node->value);
}
inline uintptr_t Word(const void* p) {
    return reinterpret_cast<uintptr_t>(p);
}

// The width in bits of a register, pair or immediate operand (16 for others).
int32_t OperandBits(const TaOp* op);
// The value of a constant immediate as a signed number of the width; false
// for an operand that is no constant immediate.
bool SignedImmediate(TaOp* op, int32_t bits, int64_t& value);

// The operand of an allocated register; none for -1.
TaOp* RuleRegisterOperand(int32_t index);
// The operand of the next register in the allocation queue.
TaOp* NextRegister();

// An accumulator as its 16-bit register (an 8-bit view widened); other
// operands as they are.
TaOp* Word16(TaOp* op);
// Makes the accumulator (or the pair's first register) the active one.
void SelectAcc(TaOp* accumulator);
// One instruction through the generator.
void Apply(int32_t number, TaOp* first, TaOp* second = nullptr);

} // namespace TaRules20
