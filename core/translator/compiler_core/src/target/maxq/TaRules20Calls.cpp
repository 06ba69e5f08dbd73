// Rule actions of the MAXQ20 calls (grammar/maxq20_calls.rules): argument
// lists, calls, returned values, and the function's entry and exit. The
// allocation action of a rule asks for its registers in a fixed order; the
// emission action takes them back in the same order.
#include "codegen/CgCvm.h"
#include "codegen/CgMatcherTables.h"
#include "codegen/CgRegisterAllocator.h"
#include "codegen/TCgInterface.h"
#include "target/maxq/TaCodeGenerator.h"
#include "target/maxq/TaOperands.h"
#include "target/maxq/TaRulesSupport.h"
#include "util/GeCheck.h"

namespace TaRules20 {
namespace {

// The call and the entry-exit generator of the function being generated (or
// of the test's own generator).
TaCallGenerator& Gen() {
    auto* calls = dynamic_cast<TaCallGenerator*>(&Generator());
    GeCheck(calls != nullptr, "no call generator");
    return *calls;
}

TaEnterLeaveGenerator& EnterLeave() {
    auto* enterLeave = dynamic_cast<TaEnterLeaveGenerator*>(&Generator());
    GeCheck(enterLeave != nullptr, "no entry and exit generator");
    return *enterLeave;
}

reg_node_C01* Value(const CgRewriteNode* node) {
    return node ? as_reg_node_C01(node->value) : nullptr;
}

// A call: the pseudo register of what the call destroys and the result
// register, both requested before the inputs die.
void AllocateCall(CgRewriteNode* in, CgRewriteNode* out, int32_t callsClass,
                  int32_t resultClass) {
    reg_node_C01* destroyed = NewTemp(callsClass, 0);
    reg_node_C01* result = NewTemp(resultClass, 0);
    release_C01(Value(in->second));
    release_C01(Value(in->first));
    defines_C01(destroyed, nullptr, 0);
    release_C01(destroyed);
    defines_C01(result, nullptr, 0);
    out->value = Word(result);
}

void Push(CgRewriteNode* in, int32_t bits) {
    Gen().PushParameter(OperandOf(in->second), bits);
}

void EmitBlock(CgRewriteNode* in, bool staticSource) {
    TaOp* counter = NextRegister();
    TaOp* scratch = staticSource ? NextRegister() : OperandOf(in->second);
    TaOp* pointer = NextRegister();
    NextRegister(); // GR, which the byte fetches use
    Gen().EmitBlockMove(TreeNode(in), OperandOf(in->second), pointer, scratch, counter);
}

} // namespace

// LC[1], the scratch register of a static source, the data pointer (a class
// of the core's own numbering) and GR, all released after the copy; the list
// of register arguments goes on.
void AllocateBlockArgument(CgRewriteNode* in, CgRewriteNode* out, bool staticSource,
                           int32_t pointerClass) {
    reg_node_C01* counter = NewTemp(kClassLc1, 1);
    reg_node_C01* scratch = staticSource ? NewTemp(kClassAcc16, 1) : nullptr;
    reg_node_C01* pointer = new_temp_C01(pointerClass, 1);
    reg_node_C01* gr = NewTemp(kClassGr, 1);
    if (!staticSource)
        use_value_C01(Value(in->second));
    for (reg_node_C01* v : {counter, scratch, pointer, gr})
        if (v)
            release_C01(v);
    release_C01(Value(in->second));
    out->value = in->first ? in->first->value : 0;
}

// --- Entry and exit ----------------------------------------------------------------

int GenerateEnterAction(CgRewriteNode*, CgRewriteNode*) {
    EnterLeave().GenerateEnter();
    return 0;
}

int GenerateLeaveAction(CgRewriteNode*, CgRewriteNode*) {
    EnterLeave().GenerateLeave();
    return 0;
}

// --- Returned values -------------------------------------------------------------

int ReturnByteRegisters(CgRewriteNode* in, CgRewriteNode*) {
    reg_node_C01* gr = NewTemp(kClassGr, 1);
    release_C01(gr);
    release_C01(Value(in->first));
    return 0;
}

int EmitReturnByte(CgRewriteNode* in, CgRewriteNode*) {
    NextRegister();
    Gen().ExtendByte(OperandOf(in->first), 0, TreeNode(in)->Parst());
    return 0;
}

// --- Arguments -------------------------------------------------------------------

int EmitArgumentStart(CgRewriteNode* in, CgRewriteNode*) {
    Gen().BeginCall(TreeNode(in));
    return 0;
}

// The pushed value dies here; the register arguments below stay alive until
// the call.
int PushedArgument(CgRewriteNode* in, CgRewriteNode* out) {
    release_C01(Value(in->second));
    out->value = in->first ? in->first->value : 0;
    return 0;
}

int EmitPush8(CgRewriteNode* in, CgRewriteNode*) {
    Push(in, 8);
    return 0;
}

int EmitPush16(CgRewriteNode* in, CgRewriteNode*) {
    Push(in, 16);
    return 0;
}

int EmitPush32(CgRewriteNode* in, CgRewriteNode*) {
    Push(in, 32);
    return 0;
}

// The argument's register joins the list that lives until the call.
int RegisterArgument(CgRewriteNode* in, CgRewriteNode* out) {
    reg_node_C01* argument = Value(in->second);
    defines_C01(argument, nullptr, 0);
    out->value = Word(append_path_C01(Value(in->first), argument));
    return 0;
}

int StaticBlockArgument(CgRewriteNode* in, CgRewriteNode* out) {
    AllocateBlockArgument(in, out, true, CoreClass(kClassDp0));
    return 0;
}

int RegisterBlockArgument(CgRewriteNode* in, CgRewriteNode* out) {
    AllocateBlockArgument(in, out, false, CoreClass(kClassDp0));
    return 0;
}

int EmitStaticBlockArgument(CgRewriteNode* in, CgRewriteNode*) {
    EmitBlock(in, true);
    return 0;
}

int EmitRegisterBlockArgument(CgRewriteNode* in, CgRewriteNode*) {
    EmitBlock(in, false);
    return 0;
}

// --- Calls -----------------------------------------------------------------------

int Call8(CgRewriteNode* in, CgRewriteNode* out) {
    AllocateCall(in, out, kClassCalls16, kClassA0Byte);
    return 0;
}

int Call16(CgRewriteNode* in, CgRewriteNode* out) {
    AllocateCall(in, out, kClassCalls16, kClassA0);
    return 0;
}

int Call32(CgRewriteNode* in, CgRewriteNode* out) {
    AllocateCall(in, out, kClassCalls16, kClassA0A1);
    return 0;
}

int Call8Small(CgRewriteNode* in, CgRewriteNode* out) {
    AllocateCall(in, out, kClassCalls8, kClassA0Byte);
    return 0;
}

int Call16Small(CgRewriteNode* in, CgRewriteNode* out) {
    AllocateCall(in, out, kClassCalls8, kClassA0);
    return 0;
}

int Call32Small(CgRewriteNode* in, CgRewriteNode* out) {
    AllocateCall(in, out, kClassCalls8, kClassA0A1);
    return 0;
}

int EmitCall(CgRewriteNode* in, CgRewriteNode* out) {
    NextRegister(); // the pseudo register: no operand
    out->value = Word(NextRegister());
    Gen().GenerateCall(TreeNode(in), OperandOf(in->first));
    return 0;
}

} // namespace TaRules20
