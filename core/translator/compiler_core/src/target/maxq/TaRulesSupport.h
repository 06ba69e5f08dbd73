#pragma once

// What the rule actions share: the generator they emit through, the register
// classes of the two cores and the conversions between the words of the rewriter's result nodes and the
// allocator values, tree nodes and operands they hold.

#include "codegen/CgMatcherTables.h"
#include "codegen/CgRegisterAllocator.h"

#include <cstdint>

class CgCvm;
class TaFunctionCodeGeneratorBase;
class TaOp;

namespace TaRules20 {

// The register classes of the MAXQ20 tables.
inline constexpr int32_t kClassAcc8 = 0;
inline constexpr int32_t kClassAcc16 = 1;
inline constexpr int32_t kClassAcc32 = 2;
inline constexpr int32_t kClassGr = 3;
inline constexpr int32_t kClassOffs = 4;
inline constexpr int32_t kClassBp = 5;
inline constexpr int32_t kClassDp0 = 6;
inline constexpr int32_t kClassLc = 7;
inline constexpr int32_t kClassLc0 = 8;
inline constexpr int32_t kClassA0Byte = 9;
inline constexpr int32_t kClassA0 = 12;
inline constexpr int32_t kClassA0A1 = 15;
inline constexpr int32_t kClassA2A3 = 16;
inline constexpr int32_t kClassA4A5 = 17;
inline constexpr int32_t kClassA6A7 = 20;
inline constexpr int32_t kClassLc1 = 49;
inline constexpr int32_t kClassCalls16 = 50;
inline constexpr int32_t kClassCalls8 = 51;

// Register classes are written with their MAXQ20 numbers. MAXQ68 gives DP[1]
// and CP the classes 7 and 8, so every MAXQ20 class from 7 up is two higher
// there; the core is that of the target configuration.
int32_t CoreClass(int32_t maxq20Class);

// A register of a class given by its MAXQ20 number, on the configured core.
inline reg_node_C01* NewTemp(int32_t maxq20Class, int active) {
    return new_temp_C01(CoreClass(maxq20Class), active);
}
inline reg_node_C01* NewCostedValue(int32_t maxq20Class, int active, int32_t cost) {
    return new_costed_value_C01(CoreClass(maxq20Class), active, cost);
}

// The data pointer of a load or store of the width: DP[0], but on MAXQ68,
// where the allocator hands out DP[1] as well, DP[1] for 16 and 32 bits, so
// that data accesses never switch DPC between byte and word mode.
reg_node_C01* NewDataPointer(int32_t bits);

// The MAXQ68 classes that MAXQ20 has no counterpart of.
inline constexpr int32_t kClass68Dp1 = 7;
inline constexpr int32_t kClass68Cp = 8;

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
// The instruction flags of a memory access through the tree node: volatile
// when the node's access is.
uint32_t AccessFlags(const CgRewriteNode* in);

// Shared with the MAXQ68 actions. The registers of a block argument;
// pointerClass is a class of the core's own numbering (DP[0] 6, MAXQ68
// DP[1] 7).
void AllocateBlockArgument(CgRewriteNode* in, CgRewriteNode* out, bool staticSource,
                           int32_t pointerClass);
// The word address of a frame object from the stack pointer.
void AutoWordAddress(CgRewriteNode* in, CgRewriteNode* out, int32_t stackPointer);
// The MAXQ20 switch lowerings.
int EmitSwitchTrivial(CgRewriteNode* in, CgRewriteNode* out);
int EmitSwitchCompare8(CgRewriteNode* in, CgRewriteNode* out);
int EmitSwitchCompare16(CgRewriteNode* in, CgRewriteNode* out);
int EmitSwitchCompare32(CgRewriteNode* in, CgRewriteNode* out);
int EmitSwitchTable8(CgRewriteNode* in, CgRewriteNode* out);
int EmitSwitchTable16(CgRewriteNode* in, CgRewriteNode* out);

} // namespace TaRules20
