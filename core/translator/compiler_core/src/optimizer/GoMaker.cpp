// Makers and cloning: the double dispatch of every node class into its
// maker, the shared cloning machinery, and the plain, loop and exchange
// makers.

#include "optimizer/GoMaker.h"

#include "console/MsConsole.h"
#include "optimizer/GoFunction.h"
#include "optimizer/GoVar.h"
#include "optimizer/loop/GoLoopScan.h"
#include "parser/DiStatementClone.h"
#include "parser/qor_specific/PaQorViews.h"

// Each node class hands itself to the maker's clone operation for its class.
GoExprCvm* GoExprLeafConcreteCvm::Clone(GoMaker& maker) {
    // The body is repeated in every class because the overload is chosen by the static type of
    // this. A class that only inherited it would be copied as its base class.
    return maker.Clone(this);
}
GoExprCvm* GoConstCvm::Clone(GoMaker& maker) {
    return maker.Clone(this);
}
GoExprCvm* GoFuncAddrCvm::Clone(GoMaker& maker) {
    return maker.Clone(this);
}
GoExprCvm* GoVarAddrCvm::Clone(GoMaker& maker) {
    return maker.Clone(this);
}
GoExprCvm* GoExprConcreteCvm::Clone(GoMaker& maker) {
    return maker.Clone(this);
}
GoExprCvm* GoCmpCvm::Clone(GoMaker& maker) {
    return maker.Clone(this);
}
GoExprCvm* GoQMarkCvm::Clone(GoMaker& maker) {
    return maker.Clone(this);
}
GoExprCvm* GoIndExprConcreteCvm::Clone(GoMaker& maker) {
    return maker.Clone(this);
}
GoExprCvm* GoIncDecCvm::Clone(GoMaker& maker) {
    return maker.Clone(this);
}
GoExprCvm* GoBitConcreteCvm::Clone(GoMaker& maker) {
    return maker.Clone(this);
}
GoExprCvm* GoBitIncDecCvm::Clone(GoMaker& maker) {
    return maker.Clone(this);
}
GoExprCvm* GoDependentLoadCvm::Clone(GoMaker& maker) {
    return maker.Clone(this);
}
GoExprCvm* GoDependentStoreCvm::Clone(GoMaker& maker) {
    return maker.Clone(this);
}
GoExprCvm* GoFCallCvm::Clone(GoMaker& maker) {
    return maker.Clone(this);
}
GoExprCvm* GoThunkCallCvm::Clone(GoMaker& maker) {
    return maker.Clone(this);
}
GoExprCvm* GoVCallCvm::Clone(GoMaker& maker) {
    return maker.Clone(this);
}
GoExprCvm* GoICallCvm::Clone(GoMaker& maker) {
    return maker.Clone(this);
}
GoRootCvm* GoRootConcreteCvm::Clone(GoMaker& maker) {
    return maker.Clone(this);
}
GoRootCvm* GoEnterCvm::Clone(GoMaker& maker) {
    return maker.Clone(this);
}
GoRootCvm* GoLabelCvm::Clone(GoMaker& maker) {
    return maker.Clone(this);
}
GoRootCvm* GoAsmCvm::Clone(GoMaker& maker) {
    return maker.Clone(this);
}
GoRootCvm* GoSyncConcreteCvm::Clone(GoMaker& maker) {
    return maker.Clone(this);
}
GoRootCvm* GoSyncInlineCallCvm::Clone(GoMaker& maker) {
    return maker.Clone(this);
}
GoRootCvm* GoRootExprConcreteCvm::Clone(GoMaker& maker) {
    return maker.Clone(this);
}
GoRootCvm* GoPhiCvm::Clone(GoMaker& maker) {
    return maker.Clone(this);
}
GoRootCvm* GoJumpCvm::Clone(GoMaker& maker) {
    return maker.Clone(this);
}
GoRootCvm* GoSwitchCvm::Clone(GoMaker& maker) {
    return maker.Clone(this);
}

// A statement expression copies its result and its statements (only makers
// that copy roots can) and makes a new one of the same type.
GoExprCvm* GoStmtExprCvm::Clone(GoMaker& maker) {
    // The result is copied before the statements, so a maker that keeps state sees the result
    // first.
    GoExprCvm* result = result_ ? result_->Clone(maker) : nullptr;
    GoRootCvm* statements = nullptr;
    if (statements_) {
        GoRootCvm* root = statements_;
        // The statements form a ring, so the walk tests at the end and stops when it is back at
        // the first one.
        do {
            // A maker may answer null for a root; that statement is then left out of the copy.
            if (GoRootCvm* copy = root->Clone(maker)) {
                // The first copy becomes the head. Each later one goes before the head, which is
                // the end of the ring, so the copies of A, B and C stay in that order.
                if (!statements)
                    statements = copy;
                else
                    copy->InsertBefore(statements);
            }
            root = root->Next();
        } while (root != statements_);
    }
    return GoCvm::NewStmtExpr(Type(), statements, result);
}

// Ignores the flag and answers true; GoSimpleMaker is the one that stores it.
bool GoMaker::AllowRootCloning(bool) {
    return true;
}

void GoMaker::SetInlineCall(GoSyncInlineCallCvm*) {
    GoCvm::Report("GoMaker::SetInlineCall", "Should not have been called!");
}

// Returning nullptr_t lets both the expression and the root makers return the result directly.
// Callers must expect null after the report.
std::nullptr_t GoMakerBase::CantClone(const char* location) {
    GoCvm::Report(location, "Can't clone");
    return nullptr;
}

// Both outputs are written on every path: the offset is 0 unless there is a variable and its
// offset is known. The new address is not used here but is passed for makers that override this.
GoVar* GoMakerBase::AccessInfo(const GoIndExprCvm* old, const GoExprCvm*, bool* known,
                               int32_t* offset) {
    GoVar* variable = old->Variable();
    *known = variable ? old->OffsetKnown() : false;
    *offset = variable && old->OffsetKnown() ? old->Offset() : 0;
    return variable;
}

// A missing operand stays missing, so the callers need not test for it.
GoExprCvm* GoMakerBase::CloneOp1(GoCvm* node) {
    GoExprCvm* op1 = node->Op1();
    return op1 ? op1->Clone(*this) : nullptr;
}

GoExprCvm* GoMakerBase::CloneExpression(GoRootCvm* root) {
    // The qualified name calls this class's own CloneOp1, even if a derived maker overrides it.
    return GoMakerBase::CloneOp1(root);
}

GoExprCvm* GoMakerBase::CloneOp2(GoCvm* node) {
    GoExprCvm* op2 = node->Op2();
    return op2 ? op2->Clone(*this) : nullptr;
}

// The root copies made in this class pass through here together with their originals, which gives
// a derived maker one place to see each pair.
GoRootCvm* GoMakerBase::Cloned(GoRootCvm*, GoRootCvm* copy) {
    return copy;
}

// A copied jump goes to the same label as the old one unless a maker maps labels.
GoLabelCvm* GoMakerBase::MapLabel(GoLabelCvm* label) {
    return label;
}

DiCallPoint* GoMakerBase::MapCallPoint(DiCallPoint* callPoint) {
    // Null is answered first, so neither the statement cloner nor the maker's own copy function is
    // called with it.
    if (!callPoint)
        return nullptr;
    if (DiStatementCloner* cloner = StatementCloner())
        return cloner->CloneCallPoint(callPoint);
    return CloneCallPoint(callPoint);
}

DiStatement* GoMakerBase::MapStatement(DiStatement* statement) {
    if (!statement)
        return nullptr;
    // The statement cloner takes precedence when the maker has one, as for call points.
    if (DiStatementCloner* cloner = StatementCloner())
        return cloner->CloneStatement(statement);
    return CloneStatement(statement);
}

GoRootCvm* GoMakerBase::Clone(GoAsmCvm* node) {
    return Cloned(node, new GoAsmCvm(node->Kind(), node->Text(), node->Info()));
}

GoExprCvm* GoMakerBase::Clone(GoBitConcreteCvm* node) {
    GoExprCvm* address = CloneOp1(node);
    bool known = false;
    int32_t offset = 0;
    // The address is copied first because AccessInfo takes the new address.
    GoVar* variable = AccessInfo(node, address, &known, &offset);
    GoExprCvm* value = CloneOp2(node);
    GoBitCvm* copy = new GoBitConcreteCvm(
        node->Kind(), node->Type(), node->BitOffset(), node->BitWidth(), address, value,
        node->Scope(), node->BlockRef1(), node->BlockRef2(), variable, known ? 1 : 0, offset);
    // The constructor does not take this value, so it has to be carried over by hand; a new field
    // of this kind would need the same.
    copy->SetOneBit(node->OneBit());
    return copy;
}

GoExprCvm* GoMakerBase::Clone(GoBitIncDecCvm* node) {
    GoExprCvm* address = CloneOp1(node);
    bool known = false;
    int32_t offset = 0;
    GoVar* variable = AccessInfo(node, address, &known, &offset);
    // The value operand is passed as null, since the node's second operand is not copied here.
    GoBitCvm* copy = new GoBitIncDecCvm(
        node->Kind(), node->Type(), node->BitOffset(), node->BitWidth(), address, nullptr,
        node->Scope(), node->BlockRef1(), node->BlockRef2(), variable, known ? 1 : 0, offset);
    copy->SetOneBit(node->OneBit());
    return copy;
}

GoExprCvm* GoMakerBase::Clone(GoCmpCvm* node) {
    // The operands are copied into locals first, as C++ does not fix the order in which
    // constructor arguments are evaluated. This way the first operand is copied before the second,
    // which matters to makers with state.
    GoExprCvm* a = CloneOp1(node);
    GoExprCvm* b = CloneOp2(node);
    return new GoCmpCvm(node->Kind(), node->Type(), a, b, node->NegatedByte(), node->BlockRef1(),
                        node->BlockRef2());
}

GoExprCvm* GoMakerBase::Clone(GoConstCvm* node) {
    return new GoConstCvm(node->Type(), node->Value(), node->BlockRef1(), node->BlockRef2());
}

GoExprCvm* GoMakerBase::Clone(GoDependentLoadCvm* node) {
    GoExprCvm* address = CloneOp1(node);
    GoExprCvm* value = CloneOp2(node);
    GoDependentLoadCvm* copy =
        new GoDependentLoadCvm(node->Kind(), node->Type(), address, value, node->BlockRef1(),
                               node->BlockRef2(), node->Variable(), node->Weight());
    // The stores are not part of the constructor's arguments, so without this call the copy would
    // not get them.
    node->CopyStoresTo(copy);
    return copy;
}

GoExprCvm* GoMakerBase::Clone(GoDependentStoreCvm*) {
    // Gives null without a report, unlike CantClone, so the copy of a parent simply has no such
    // operand.
    return nullptr;
}

GoRootCvm* GoMakerBase::Clone(GoEnterCvm*) {
    // An entry is refused by this maker: the error is reported and the caller gets null.
    return CantClone("GoMaker::Clone(GoEnterCvm*)");
}

GoExprCvm* GoMakerBase::Clone(GoExprConcreteCvm* node) {
    GoExprCvm* a = CloneOp1(node);
    GoExprCvm* b = CloneOp2(node);
    return new GoExprConcreteCvm(node->Kind(), node->Type(), a, b, node->MarkByte(),
                                 node->BlockRef1(), node->BlockRef2());
}

GoExprCvm* GoMakerBase::Clone(GoExprLeafConcreteCvm* node) {
    return new GoExprLeafConcreteCvm(node->Kind());
}

GoExprCvm* GoMakerBase::Clone(GoFCallCvm* node) {
    GoExprCvm* address = CloneOp1(node);
    GoExprCvm* arguments = CloneOp2(node);
    // The call point is mapped, not shared, and the inline call comes from the maker and not from
    // the old node. The other call classes differ in what they carry, so compare their
    // constructors before changing this.
    return new GoFCallCvm(node->Kind(), node->FunctionType(), node->Type(), address, arguments,
                          MapCallPoint(node->CallPoint()), node->Scope(), node->BlockRef1(),
                          node->BlockRef2(), InlineCall());
}

GoExprCvm* GoMakerBase::Clone(GoICallCvm* node) {
    // There is no address operand in this class, so the arguments are the first operand, not the
    // second as in GoFCallCvm.
    GoExprCvm* arguments = CloneOp1(node);
    return new GoICallCvm(node->Type(), arguments, node->Routine(), node->Scope(),
                          node->BlockRef1(), node->BlockRef2());
}

GoExprCvm* GoMakerBase::Clone(GoThunkCallCvm* node) {
    GoExprCvm* address = CloneOp1(node);
    GoExprCvm* arguments = CloneOp2(node);
    // Unlike the plain and the virtual call, this one passes neither a call point nor an inline
    // call.
    return new GoThunkCallCvm(node->FunctionType(), node->Type(), address, arguments,
                              node->Scope());
}

GoExprCvm* GoMakerBase::Clone(GoIncDecCvm* node) {
    GoExprCvm* address = CloneOp1(node);
    bool known = false;
    int32_t offset = 0;
    GoVar* variable = AccessInfo(node, address, &known, &offset);
    // Only the address is copied as an operand; the amount is the node's step and is passed as a
    // plain value.
    return new GoIncDecCvm(node->Kind(), node->Type(), node->Step(), address, node->Scope(),
                           node->BlockRef1(), node->BlockRef2(), variable, known ? 1 : 0, offset);
}

GoExprCvm* GoMakerBase::Clone(GoIndExprConcreteCvm* node) {
    GoExprCvm* address = CloneOp1(node);
    bool known = false;
    int32_t offset = 0;
    GoVar* variable = AccessInfo(node, address, &known, &offset);
    // The value is copied after the address and the variable lookup, the same order as for bit
    // accesses.
    GoExprCvm* value = CloneOp2(node);
    return new GoIndExprConcreteCvm(node->Kind(), node->Type(), address, value, node->Scope(),
                                    node->BlockRef1(), node->BlockRef2(), variable, known ? 1 : 0,
                                    offset, node->OneBit());
}

GoRootCvm* GoMakerBase::Clone(GoJumpCvm* node) {
    GoExprCvm* condition = CloneExpression(node);
    // The condition is copied before the label is mapped, and the finished jump goes through
    // Cloned like other roots.
    return Cloned(node, new GoJumpCvm(node->Kind(), MapLabel(node->Target()), condition));
}

GoRootCvm* GoMakerBase::Clone(GoPhiCvm*) {
    return CantClone("GoMaker::Clone(GoPhiCvm const *)");
}

GoExprCvm* GoMakerBase::Clone(GoQMarkCvm* node) {
    GoExprCvm* condition = CloneOp1(node);
    // The alternatives hang under one second operand and are copied in one go.
    GoExprCvm* alternatives = CloneOp2(node);
    return new GoQMarkCvm(node->Type(), condition, alternatives, node->Attached(),
                          node->BlockRef1(), node->BlockRef2());
}

GoExprCvm* GoMakerBase::Clone(GoFuncAddrCvm* node) {
    return new GoFuncAddrCvm(node->Type(), node->Function(), node->BlockRef1(), node->BlockRef2());
}

GoExprCvm* GoMakerBase::Clone(GoVCallCvm* node) {
    // As with GoICallCvm, the arguments are the first operand. The table offset, the table pointer
    // type and the slot are passed on as they are.
    GoExprCvm* arguments = CloneOp1(node);
    return new GoVCallCvm(node->FunctionType(), node->Type(), arguments, node->TableOffset(),
                          node->TablePointerType(), node->Slot(), MapCallPoint(node->CallPoint()),
                          node->Scope(), node->BlockRef1(), node->BlockRef2(), InlineCall());
}

GoExprCvm* GoMakerBase::Clone(GoVarAddrCvm* node) {
    // The copy names the same variable as the old node; no new variable is made.
    return new GoVarAddrCvm(node->Type(), node->Variable(), node->Cluster(), node->Symbol(),
                            node->Offset(), node->Local(), node->BlockRef1(), node->BlockRef2());
}

GoRootCvm* GoMakerBase::CloneExitRoot(GoRootConcreteCvm* node, const char* location) {
    // Only an exit can be copied this way. The location comes from the caller and is used only in
    // the report, so that it tells which maker refused.
    if (node->Kind() != kExit)
        return CantClone(location);
    return Cloned(node, GoCvm::NewPlainRoot());
}

GoRootCvm* GoMakerBase::CloneExpressionRoot(GoRootExprConcreteCvm* node, const char* location) {
    // Just return values and expression statements can be copied; another kind is reported and
    // gives null before its expression is touched.
    if (node->Kind() == kReturnValue)
        return Cloned(node, GoCvm::NewReturnValue(CloneExpression(node)));
    if (node->Kind() == kExprStatement)
        return Cloned(node, GoCvm::NewExprStatement(CloneExpression(node)));
    return CantClone(location);
}

// The plain maker.

GoSimpleMaker* GoSimpleMaker::Create(PaSymbol* functionSymbol) {
    // The maker is part of the function made here, so it lives only as long as that function. The
    // caller gets the maker alone and must go through it to reach the function.
    GoFunctionImpl* function = new GoFunctionImpl(functionSymbol);
    return &function->Maker();
}

bool GoSimpleMaker::AllowRootCloning(bool flag) {
    // The old state is returned so that a caller can switch root cloning on for a while and then
    // pass the result back to restore it.
    bool previous = rootCloning_ != 0;
    rootCloning_ = flag ? 1 : 0;
    return previous;
}

GoVarAddrCvm* GoMakerBase::NewTemporaryAddr(PaType* type, bool pending) {
    GoFunctionImpl* function = Function();
    PaFunctionSymbol* symbol =
        function->Symbol() ? function->Symbol()->AsFunctionSymbol() : nullptr;
    // The temporary takes the memory attribute that the function symbol gives for temporaries;
    // without a function symbol the type stays as it is.
    PaType* qualified = symbol ? type->WithMemoryAttribute(symbol->MemoryForTemps()) : type;
    GoVar* variable = function->VarTab().NewTemporary(qualified, pending);
    // The address node has the pointer type of the qualified type, no cluster and no symbol,
    // offset 0 and the local mark set.
    return new GoVarAddrCvm(qualified->PointerTo(), variable, nullptr, nullptr, 0, 1, nullptr,
                            nullptr);
}

GoRootCvm* GoSimpleMaker::Clone(GoLabelCvm*) {
    return CantClone("GoSimpleMaker::CloneLabel(GoLabel *)");
}

GoRootCvm* GoSimpleMaker::Clone(GoRootConcreteCvm* node) {
    const char* location = "GoSimpleMaker::CloneRootConcrete(GoRootConcreteCvm *)";
    // Without permission the report names this function; with permission, a kind that cannot be
    // copied is reported under the name of the base class. The two texts tell the cases apart.
    if (!rootCloning_)
        return CantClone(location);
    return CloneExitRoot(node, "GoMakerBase::Clone(GoRootConcreteCvm *)");
}

GoRootCvm* GoSimpleMaker::Clone(GoRootExprConcreteCvm* node) {
    const char* location = "GoSimpleMaker::CloneRootExprConcrete(GoRootExprConcreteCvm *)";
    if (!rootCloning_)
        return CantClone(location);
    return CloneExpressionRoot(node, "GoMakerBase::Clone(GoRootExprConcreteCvm *)");
}

GoRootCvm* GoSimpleMaker::Clone(GoSwitchCvm*) {
    // Refused even when root cloning is allowed, as are labels and the two sync roots.
    return CantClone("GoSimpleMaker::CloneSwitch(GoSwitchCvm *)");
}

GoRootCvm* GoSimpleMaker::Clone(GoSyncConcreteCvm*) {
    return CantClone("GoSimpleMaker::CloneSyncConcrete(GoSyncConcreteCvm *)");
}

GoRootCvm* GoSimpleMaker::Clone(GoSyncInlineCallCvm*) {
    return CantClone("GoSimpleMaker::CloneSyncInlineCall(GoSyncInlineCallCvm *)");
}

// The loop maker.

GoLoopMaker* GoLoopMaker::Create(GoFunctionImpl* function, GoLoopScanResult* scan) {
    // A new maker for each call, which is not kept here, so the caller has to look after it.
    return new GoLoopMaker(function, scan);
}

void GoLoopMaker::CopyLoopState(const GoCvm* old, const GoCvm* copy) {
    // Without a scan result, or when the copy came out null, there is no state to carry over.
    if (scan_ && copy)
        scan_->CopyNodeState(old, copy);
}

GoExprCvm* GoLoopMaker::Clone(GoExprConcreteCvm* node) {
    GoExprCvm* copy = GoSimpleMaker::Clone(node);
    // Only loads take their loop state along; for other kinds the plain copy is enough.
    if (node->Kind() == kLoad)
        CopyLoopState(node, copy);
    return copy;
}

GoExprCvm* GoLoopMaker::Clone(GoIndExprConcreteCvm* node) {
    GoExprCvm* copy = GoSimpleMaker::Clone(node);
    if (node->Kind() == kLoad)
        CopyLoopState(node, copy);
    return copy;
}

GoExprCvm* GoLoopMaker::Clone(GoDependentLoadCvm* node) {
    GoExprCvm* copy = GoSimpleMaker::Clone(node);
    // No test of the kind is needed here, since the class itself is a load.
    CopyLoopState(node, copy);
    return copy;
}

// The exchange maker.

GoExchangeMaker* GoExchangeMaker::Create(GoFunctionImpl* function, GoVar* oldVariable,
                                         GoVar* newVariable) {
    return new GoExchangeMaker(function, oldVariable, newVariable);
}

GoExprCvm* GoExchangeMaker::Clone(GoVarAddrCvm* node) {
    // Only addresses of the old variable are changed. The new node keeps the type, cluster, offset
    // and local mark and takes variable and symbol from the new variable, so the offset must mean
    // the same place in both.
    if (node->Variable() != old_)
        return GoSimpleMaker::Clone(node);
    return new GoVarAddrCvm(node->Type(), new_, node->Cluster(), new_->Symbol(), node->Offset(),
                            node->Local(), node->BlockRef1(), node->BlockRef2());
}

GoVar* GoExchangeMaker::AccessInfo(const GoIndExprCvm* old, const GoExprCvm* newAddress,
                                   bool* known, int32_t* offset) {
    // The offset and its known mark stay those of the old access; just the variable is exchanged,
    // to agree with the address node made above.
    GoVar* variable = GoSimpleMaker::AccessInfo(old, newAddress, known, offset);
    return variable == old_ ? new_ : variable;
}

// Moves the second operand instead of copying it: the operand is cut from the old node and
// returned itself. The old tree is therefore incomplete after cloning and must not be used as a
// whole. Addresses inside the moved operand do not pass through Clone, so the old variable is not
// exchanged there.
GoExprCvm* GoExchangeMaker::CloneOp2(GoCvm* node) {
    GoExprCvm* op2 = node->Op2();
    if (op2)
        op2->CutSelf();
    return op2;
}
