// Stand-in: the alias flags and the pointer-compatibility flag, no splitting.

#include "optimizer/loop/GoAggregateSplitter.h"

#include "optimizer/GoConstEval.h"
#include "optimizer/GoCtrlFlow.h"
#include "optimizer/GoCvmExpr.h"
#include "optimizer/GoVar.h"
#include "optimizer/GoVarTab.h"
#include "parser/qor_specific/PaQorViews.h"

namespace {

// A cast between pointers whose targets may not be accessed through each
// other.
bool IsIncompatiblePointerCast(const GoCvm* node) {
    const GoExprCvm* cast = node->AsExpr();
    const GoExprCvm* operand = cast ? cast->Op1() : nullptr;
    if (node->Kind() != GoCvm::kCast || !operand || cast->Mark())
        return false;
    PaType* to = cast->Type();
    PaType* from = operand->Type();
    if (!to->AsPointer() || !from->AsPointer())
        return false;
    PaType* target = to->ReferencedType();
    PaType* source = from->ReferencedType();
    if (!target || !source || GoPointerTargetMatches(to, source))
        return false;
    target = target->Unqualified();
    source = source->Unqualified();
    if (target->AsInteger() && target->SsTypeByteProperty() == 8 && !GoIsBoolType(target))
        return false;
    if ((target->AsFunction() && source->AsFunction()) || target->IsIdentical(source) ||
        target->AsVoid() || source->AsVoid())
        return false;
    return !(target->AsInteger() && GoTypesEquivalent(target, source));
}

// Whether the address leaves the access it is used for: its first user
// other than conversions and pointer additions is not a load, an undefine,
// an expression statement, or a memory access that uses it as its address.
bool TakesAddress(const GoVarAddrCvm* address) {
    const GoCvm* node = address;
    const GoCvm* parent = node->Parent();
    while (parent && (parent->Kind() == GoCvm::kCast ||
                      (parent->Kind() == GoCvm::kPtrAdd && parent->Op1() == node))) {
        node = parent;
        parent = node->Parent();
    }
    if (!parent)
        return true;
    if (parent->AsRoot())
        return parent->Kind() != GoCvm::kExprStatement;
    const GoIndExprCvm* access = parent->AsIndExpr();
    return !access || access->AsCall() || access->Op1() != node;
}

} // namespace

GoAggregateSplitter::GoAggregateSplitter(GoVarTab& varTab, bool scan, uint8_t* pointerCompatible)
    : varTab_(varTab), scan_(scan), pointerCompatible_(pointerCompatible) {}

void GoAggregateSplitter::Scan(GoCtrlFlow& flow, GoVarTab&, bool) {
    for (GoBasicBlock* block = flow.FirstBlock(); block; block = block->Next()) {
        for (GoCvmList::Iterator it = block->Begin(); it.current; block->IteratorNext(it)) {
            for (GoCvm* node = it.current->FirstLeaf(); node; node = node->NextPostOrder()) {
                if (pointerCompatible_ && IsIncompatiblePointerCast(node))
                    *pointerCompatible_ = 0;
                const GoVarAddrCvm* address = node->AsVarAddr();
                if (!address || !TakesAddress(address))
                    continue;
                if (address->Variable())
                    addressTaken_.insert(address->Variable());
                if (address->Cluster())
                    addressTaken_.insert(address->Cluster());
            }
        }
    }
}

bool GoAggregateSplitter::SummarizeVariable(GoVar* variable, GoVarTab&, std::vector<GoVar*>&,
                                            bool) {
    PaSymbol* symbol = variable->Symbol();
    PaDataSymbol* data = symbol ? symbol->AsDataSymbol() : nullptr;
    bool fileScopeStatic = data && data->IsStaticStorage() && !data->IsLocal();
    uint8_t aliased = (fileScopeStatic || addressTaken_.count(variable)) ? 1 : 0;
    variable->SetAliasFlags(aliased, aliased);
    return false;
}
