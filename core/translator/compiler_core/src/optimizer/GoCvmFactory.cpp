// The node factories: every node outside the CVM classes and the makers is
// made here, with block references null, flags 0 and types derived from the
// operands; and the walks that find the variable an address is based on.

#include "optimizer/GoCvm.h"

#include "optimizer/GoCvmExpr.h"
#include "optimizer/GoCvmRoot.h"
#include "optimizer/GoFunction.h"
#include "optimizer/GoMaker.h"
#include "optimizer/GoVar.h"
#include "parser/qor_specific/PaQorViews.h"

namespace {

PaType* TypeOf(const GoExprCvm* node) {
    return node ? node->Type() : nullptr;
}

// The walk down an address to the variable address it is based on.
const GoVarAddrCvm* AddressWalk(const GoCvm* address, bool* known, uint32_t* offset) {
    const GoCvm* node = address;
    while (node) {
        if (node->AsDependentLoad()) {
            node = node->Op2();
        } else if (node->Kind() == GoCvm::kCast) {
            node = node->Op1();
        } else if (node->Kind() == GoCvm::kPtrAdd) {
            const GoExprCvm* step = node->Op2();
            if (offset) {
                if (step && step->AsConst())
                    *offset += static_cast<uint32_t>(step->AsConst()->Value64());
                else if (known)
                    *known = false;
            }
            node = node->Op1();
        } else {
            break;
        }
    }
    return node ? node->AsVarAddr() : nullptr;
}

} // namespace

GoVar* GoCvm::AddressBase(const GoCvm* address) {
    const GoVarAddrCvm* base = AddressWalk(address, nullptr, nullptr);
    if (!base)
        return nullptr;
    return base->Cluster() ? base->Cluster() : base->Variable();
}

GoVar* GoCvm::AddressInfo(const GoCvm* address, bool* offsetKnown, int32_t* offset) {
    bool known = true;
    uint32_t sum = 0;
    const GoVarAddrCvm* base = AddressWalk(address, &known, &sum);
    if (offsetKnown)
        *offsetKnown = known;
    if (!base) {
        if (offset)
            *offset = 0;
        return nullptr;
    }
    GoVar* variable = base->Variable();
    if (base->Cluster()) {
        variable = base->Cluster();
        sum -= static_cast<uint32_t>(base->Offset());
    }
    if (offset)
        *offset = static_cast<int32_t>(sum);
    return variable;
}

GoRootExprConcreteCvm* GoCvm::NewExprStatement(GoExprCvm* expression) {
    return new GoRootExprConcreteCvm(kExprStatement, expression);
}

GoRootExprConcreteCvm* GoCvm::NewReturnValue(GoExprCvm* value) {
    return new GoRootExprConcreteCvm(kReturnValue, value);
}

GoJumpCvm* GoCvm::NewCondJump(int32_t kind, GoLabelCvm* label, GoExprCvm* condition) {
    return new GoJumpCvm(kind, label, condition);
}

GoJumpCvm* GoCvm::NewGoto(GoLabelCvm* label) {
    return new GoJumpCvm(kGoto, label, nullptr);
}

GoSwitchCvm* GoCvm::NewSwitch(GoLabelCvm* defaultLabel, GoExprCvm* value) {
    return new GoSwitchCvm(kSwitch, defaultLabel, value);
}

GoLabelCvm* GoCvm::NewLabel() {
    return new GoLabelCvm(kLabel);
}

GoRootConcreteCvm* GoCvm::NewPlainRoot() {
    return new GoRootConcreteCvm(kExit);
}

GoSyncConcreteCvm* GoCvm::NewSync(DiStatement* statement) {
    return new GoSyncConcreteCvm(kSync, statement, nullptr);
}

GoSyncConcreteCvm* GoCvm::NewSyncIn(DiStatement* statement, GoSyncInlineCallCvm* record) {
    return new GoSyncConcreteCvm(kSync, statement, record);
}

GoSyncInlineCallCvm* GoCvm::NewInlineCallStart(DiStatement* statement,
                                               GoSyncInlineCallCvm* record) {
    return new GoSyncInlineCallCvm(kSync, statement, record);
}

GoEnterCvm* GoCvm::NewEnter(GoMaker& maker, PaSymbol*, GoSyncConcreteCvm* sync) {
    return new GoEnterCvm(kEnter, maker.Function(), sync);
}

GoPhiCvm* GoCvm::NewPhi(GoVar* variable, GoBasicBlock* block) {
    return NewPhi(variable, block, variable->Type() ? variable->Type()->Unqualified() : nullptr);
}

GoPhiCvm* GoCvm::NewPhi(GoVar* variable, GoBasicBlock* block, PaType* type) {
    GoIndExprConcreteCvm* access = new GoIndExprConcreteCvm(kPhi, type, nullptr, nullptr, nullptr,
                                                            nullptr, nullptr, variable, 1, 0, 0);
    return new GoPhiCvm(access, block);
}

GoExprConcreteCvm* GoCvm::NewBinary(int32_t kind, GoExprCvm* a, GoExprCvm* b) {
    return NewBinaryTyped(kind, kind == kComma ? TypeOf(b) : TypeOf(a), a, b);
}

GoExprConcreteCvm* GoCvm::NewBinaryTyped(int32_t kind, PaType* type, GoExprCvm* a, GoExprCvm* b) {
    return new GoExprConcreteCvm(kind, type, a, b, 0, nullptr, nullptr);
}

GoExprConcreteCvm* GoCvm::NewNegate(GoExprCvm* a) {
    return NewBinary(kNeg, a, nullptr);
}

GoExprConcreteCvm* GoCvm::NewComplement(GoExprCvm* a) {
    return NewBinary(kCompl, a, nullptr);
}

GoExprConcreteCvm* GoCvm::NewAdd(GoExprCvm* a, GoExprCvm* b) {
    return NewBinary(kAdd, a, b);
}

GoExprConcreteCvm* GoCvm::NewSub(GoExprCvm* a, GoExprCvm* b) {
    return NewBinary(kSub, a, b);
}

GoExprConcreteCvm* GoCvm::NewMul(GoExprCvm* a, GoExprCvm* b) {
    return NewBinary(kMul, a, b);
}

GoExprConcreteCvm* GoCvm::NewAnd(GoExprCvm* a, GoExprCvm* b) {
    return NewBinary(kAnd, a, b);
}

GoExprConcreteCvm* GoCvm::NewOr(GoExprCvm* a, GoExprCvm* b) {
    return NewBinary(kOr, a, b);
}

GoExprConcreteCvm* GoCvm::NewXor(GoExprCvm* a, GoExprCvm* b) {
    return NewBinary(kXor, a, b);
}

GoExprConcreteCvm* GoCvm::NewShl(GoExprCvm* a, GoExprCvm* b) {
    return NewBinary(kShl, a, b);
}

GoExprConcreteCvm* GoCvm::NewShr(GoExprCvm* a, GoExprCvm* b) {
    return NewBinary(kShr, a, b);
}

GoExprConcreteCvm* GoCvm::NewPointerAdd(GoExprCvm* pointer, GoExprCvm* offset) {
    return NewBinary(kPtrAdd, pointer, offset);
}

GoExprConcreteCvm* GoCvm::NewPointerAddTyped(PaType* type, GoExprCvm* pointer, GoExprCvm* offset) {
    return NewBinaryTyped(kPtrAdd, type, pointer, offset);
}

GoExprConcreteCvm* GoCvm::NewCast(GoExprCvm* operand, PaType* type, uint8_t mark) {
    return new GoExprConcreteCvm(kCast, type, operand, nullptr, mark, nullptr, nullptr);
}

GoCmpCvm* GoCvm::NewCompare(int32_t kind, uint8_t negated, GoExprCvm* a, GoExprCvm* b) {
    return new GoCmpCvm(kind, TypeOf(a), a, b, negated, nullptr, nullptr);
}

GoCmpCvm* GoCvm::NewCompareTyped(int32_t kind, PaType* type, GoExprCvm* a, GoExprCvm* b) {
    return new GoCmpCvm(kind, type, a, b, 0, nullptr, nullptr);
}

GoQMarkCvm* GoCvm::NewQMark(void* attached, GoExprCvm* condition, GoExprCvm* alternatives) {
    return new GoQMarkCvm(TypeOf(alternatives), condition, alternatives, attached, nullptr,
                          nullptr);
}

GoStmtExprCvm* GoCvm::NewStmtExpr(PaType* type, GoRootCvm* statements, GoExprCvm* result) {
    return new GoStmtExprCvm(type, statements, result, nullptr, nullptr);
}

GoConstCvm* GoCvm::NewConst(const SsValue& value, PaType* type) {
    return new GoConstCvm(type, value, nullptr, nullptr);
}

GoConstCvm* GoCvm::NewConstInt64(uint32_t low, uint32_t high, PaType* type) {
    SsValue value(type->SsType());
    value.SetInt64(low, high);
    return NewConst(value, type);
}

GoFuncAddrCvm* GoCvm::NewFuncAddr(PaSymbol* function, PaType* type) {
    return new GoFuncAddrCvm(type, function, nullptr, nullptr);
}

GoVarAddrCvm* GoCvm::NewVarAddr(GoVar* variable, PaType* type) {
    return new GoVarAddrCvm(type, variable, nullptr, variable->Symbol(), 0,
                            variable->IsLocal() ? 1 : 0, nullptr, nullptr);
}

GoVarAddrCvm* GoCvm::NewVarAddrTyped(GoMaker& maker, PaSymbol* symbol, PaType* type,
                                     uint8_t local) {
    GoVar* variable = maker.Function()->VarTab().FindOrCreate(symbol, 0);
    return new GoVarAddrCvm(type, variable, nullptr, symbol, 0, local, nullptr, nullptr);
}

GoVarAddrCvm* GoCvm::NewClusteredVarAddr(GoMaker& maker, PaSymbol* symbol, PaType* type,
                                         GoVar* cluster, int32_t offset) {
    if (!symbol || !symbol->AsVariableSymbol())
        return nullptr;
    GoVar* variable = maker.Function()->VarTab().FindOrCreate(symbol, 0);
    return new GoVarAddrCvm(type, variable, cluster, symbol, offset, 0, nullptr, nullptr);
}

GoExprConcreteCvm* GoCvm::NewArg(GoExprCvm* list, GoExprCvm* argument) {
    return NewBinaryTyped(kArg, TypeOf(argument), list, argument);
}

GoExprLeafConcreteCvm* GoCvm::NewArgListEnd() {
    return new GoExprLeafConcreteCvm(kArgListEnd);
}

GoFCallCvm* GoCvm::NewFCall(PaType* functionType, PaType* typeSource, GoExprCvm* address,
                            GoExprCvm* arguments, DiCallPoint* callPoint, GoScope* scope,
                            GoSyncInlineCallCvm* record) {
    return new GoFCallCvm(kFCall, functionType, PaSingleMemberEquivalentType(typeSource), address,
                          arguments, callPoint, scope, nullptr, nullptr, record);
}

GoFCallCvm* GoCvm::NewFCallPlain(PaType* functionType, PaType* typeSource, GoExprCvm* address,
                                 GoExprCvm* arguments) {
    return NewFCall(functionType, typeSource, address, arguments, nullptr, nullptr, nullptr);
}

GoVCallCvm* GoCvm::NewVCall(int32_t tableOffset, PaType* tablePointerType, int32_t slot,
                            PaType* functionType, PaType* typeSource, GoExprCvm* arguments,
                            DiCallPoint* callPoint, GoScope* scope, GoSyncInlineCallCvm* record) {
    return new GoVCallCvm(functionType, PaSingleMemberEquivalentType(typeSource), arguments,
                          tableOffset, tablePointerType, slot, callPoint, scope, nullptr, nullptr,
                          record);
}

GoThunkCallCvm* GoCvm::NewThunkCall(PaType* functionType, PaType* typeSource, GoExprCvm* address,
                                    GoExprCvm* arguments, GoScope* scope) {
    return new GoThunkCallCvm(functionType, PaSingleMemberEquivalentType(typeSource), address,
                              arguments, scope);
}

GoICallCvm* GoCvm::NewICall(PaType* type, GoExprCvm* arguments, void* routine, GoScope* scope) {
    return new GoICallCvm(type, arguments, routine, scope, nullptr, nullptr);
}

GoIndExprConcreteCvm* GoCvm::NewIndirect(int32_t kind, PaType* type, GoExprCvm* address,
                                         GoExprCvm* value, GoScope* scope, uint8_t oneBit) {
    bool known = true;
    int32_t offset = 0;
    GoVar* variable = AddressInfo(address, &known, &offset);
    return new GoIndExprConcreteCvm(kind, type, address, value, scope, nullptr, nullptr, variable,
                                    known ? 1 : 0, offset, oneBit);
}

GoIndExprConcreteCvm* GoCvm::NewIndirectLike(int32_t kind, PaType* type, GoExprCvm* address,
                                             GoExprCvm* value, const GoIndExprCvm* model) {
    return new GoIndExprConcreteCvm(kind, type, address, value, model->Scope(), nullptr, nullptr,
                                    model->Variable(), model->OffsetKnown() ? 1 : 0,
                                    model->Offset(), model->OneBit());
}

GoIndExprConcreteCvm* GoCvm::NewLoad(PaType* typeSource, GoExprCvm* address, GoScope* scope,
                                     uint8_t oneBit) {
    return NewIndirect(kLoad, PaSingleMemberEquivalentType(typeSource), address, nullptr, scope,
                       oneBit);
}

GoIndExprConcreteCvm* GoCvm::NewLoadLike(PaType* typeSource, GoExprCvm* address,
                                         const GoIndExprCvm* model) {
    return NewIndirectLike(kLoad, PaSingleMemberEquivalentType(typeSource), address, nullptr,
                           model);
}

GoIndExprConcreteCvm* GoCvm::NewStore(PaType* typeSource, GoExprCvm* address, GoExprCvm* value,
                                      GoScope* scope, uint8_t oneBit) {
    return NewIndirect(kStore, PaSingleMemberEquivalentType(typeSource), address, value, scope,
                       oneBit);
}

GoIndExprConcreteCvm* GoCvm::NewStoreLike(PaType* typeSource, GoExprCvm* address, GoExprCvm* value,
                                          const GoIndExprCvm* model) {
    return NewIndirectLike(kStore, PaSingleMemberEquivalentType(typeSource), address, value, model);
}

GoIncDecCvm* GoCvm::NewIncDec(int32_t kind, PaType* type, GoExprCvm* address, int32_t step,
                              GoScope* scope) {
    bool known = true;
    int32_t offset = 0;
    GoVar* variable = AddressInfo(address, &known, &offset);
    return new GoIncDecCvm(kind, type, step, address, scope, nullptr, nullptr, variable,
                           known ? 1 : 0, offset);
}

GoIncDecCvm* GoCvm::NewIncDecLike(int32_t kind, PaType* type, GoExprCvm* address, int32_t step,
                                  const GoIndExprCvm* model) {
    return new GoIncDecCvm(kind, type, step, address, model->Scope(), nullptr, nullptr,
                           model->Variable(), model->OffsetKnown() ? 1 : 0, model->Offset());
}

GoDependentLoadCvm* GoCvm::NewDependentLoad(GoMaker& maker, int32_t kind, GoExprCvm* address,
                                            GoExprCvm* value) {
    PaType* type = TypeOf(value);
    if (value && value->AsConst()) {
        PaType* pointee = address ? address->Type()->ReferencedType() : nullptr;
        type = pointee ? pointee->Unqualified() : type;
    }
    int32_t weight = 1;
    if (kind == kDependentLoad || maker.Function()->Settings()->NoGoal())
        weight = 9;
    return new GoDependentLoadCvm(kind, type, address, value, nullptr, nullptr,
                                  AddressBase(address), weight);
}

GoDependentStoreCvm* GoCvm::NewDependentStore(int32_t kind, GoExprCvm* address, GoExprCvm* value) {
    return new GoDependentStoreCvm(kind, TypeOf(value), address, value, nullptr, nullptr,
                                   AddressBase(address));
}

namespace {

bool IsBitConcreteKind(int32_t kind) {
    return kind == GoCvm::kBitStore || kind == GoCvm::kBitLoad ||
           (kind >= GoCvm::kBitAddAssign && kind <= GoCvm::kBitXorAssign) ||
           kind == GoCvm::kBitLoadSigned || kind == GoCvm::kBitOfValue;
}

bool IsBitIncDecKind(int32_t kind) {
    return kind >= GoCvm::kBitPostInc && kind <= GoCvm::kBitPreDec;
}

GoBitCvm* MakeBit(int32_t kind, PaType* type, uint16_t bitOffset, uint16_t bitWidth,
                  GoExprCvm* address, GoExprCvm* value, GoScope* scope, GoVar* variable, bool known,
                  int32_t offset) {
    if (IsBitConcreteKind(kind))
        return new GoBitConcreteCvm(kind, type, bitOffset, bitWidth, address, value, scope, nullptr,
                                    nullptr, variable, known ? 1 : 0, offset);
    if (IsBitIncDecKind(kind))
        return new GoBitIncDecCvm(kind, type, bitOffset, bitWidth, address, value, scope, nullptr,
                                  nullptr, variable, known ? 1 : 0, offset);
    GoCvm::Report("GoCvm::Create", "Illegal CVM");
    return nullptr;
}

} // namespace

GoBitCvm* GoCvm::Create(int32_t kind, PaType* type, uint16_t bitOffset, uint16_t bitWidth,
                        GoExprCvm* address, GoExprCvm* value, const GoIndExprCvm* model) {
    return MakeBit(kind, type, bitOffset, bitWidth, address, value, model->Scope(),
                   model->Variable(), model->OffsetKnown(), model->Offset());
}

GoBitCvm* GoCvm::CreateBit(int32_t kind, PaType* type, uint16_t bitOffset, uint16_t bitWidth,
                           GoExprCvm* address, GoExprCvm* value, GoScope* scope) {
    bool known = true;
    int32_t offset = 0;
    GoVar* variable = AddressInfo(address, &known, &offset);
    return MakeBit(kind, type, bitOffset, bitWidth, address, value, scope, variable, known, offset);
}

GoAsmCvm* GoCvm::NewAsm(const char* text, PaInlineAsmStatementInfoConcrete* info) {
    return new GoAsmCvm(kAsm, text, info);
}
