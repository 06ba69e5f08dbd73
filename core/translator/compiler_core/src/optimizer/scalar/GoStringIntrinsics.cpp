// String intrinsic folding: calls of strlen, memcpy and memmove that the
// source declares __intrinsic. strlen of a read-only variable initialised by
// one string literal becomes a constant; a memcpy or memmove of 1, 2, 4 or 8
// bytes between aligned scalars of that size, whose result is unused, becomes
// one load and one store.

#include "optimizer/GoCtrlFlow.h"
#include "optimizer/GoCvmExpr.h"
#include "optimizer/GoCvmRoot.h"
#include "optimizer/GoFunction.h"
#include "optimizer/GoMaker.h"
#include "optimizer/GoPassLog.h"
#include "optimizer/scalar/GoScalarPasses.h"
#include "parser/qor_specific/PaInitializerQor.h"
#include "parser/qor_specific/PaSymbolQor.h"
#include "parser/qor_specific/PaTypeQor.h"

#include <cstring>
#include <vector>

namespace {

// The initializer visitor: the length of the one string leaf.
class GetLength : public PaInitializerBasicType {
public:
    void Begin() override {}
    int End() override { return 0; }
    // Any leaf other than a narrow string clears usable_, and nothing sets it again, so a single
    // such leaf spoils the result whatever the order of the leaves.
    void ObjectBytes(uint64_t) override { usable_ = false; }
    // The zeros after the string, up to the array's size.
    void FillBytes(uint64_t) override {}
    // Stops at the first zero character, as strlen does, or at the given length: the characters a,
    // b, 0, c give 2. A second string leaf makes the initializer unusable, since the length would
    // no longer belong to one literal.
    void NarrowString(const char* characters, uint64_t length, unsigned) override {
        if (found_) {
            usable_ = false;
            return;
        }
        found_ = true;
        length_ = 0;
        while (length_ < length && characters && characters[length_] != 0)
            ++length_;
    }
    void WideString(const char*, uint64_t, unsigned, unsigned) override { usable_ = false; }
    void AddressInInteger(PaIntegerType*, PaSymbol*, const SsValue&) override { usable_ = false; }
    void IntegerValue(PaIntegerType*, const SsValue&) override { usable_ = false; }
    void FloatValue(PaType*, const SsValue&) override { usable_ = false; }
    void FixedPointValue(PaType*, const SsValue&) override { usable_ = false; }
    void AddressInPointer(PaPointerType*, PaSymbol*, const SsValue&) override { usable_ = false; }
    void IntegerInPointer(PaPointerType*, const SsValue&) override { usable_ = false; }

    int64_t Result() const { return found_ && usable_ ? static_cast<int64_t>(length_) : -1; }

private:
    uint64_t length_ = 0;
    bool found_ = false;
    bool usable_ = true;
};

// Whether the program can never change the variable's contents.
bool IsReadOnlyData(PaVariableSymbol* variable) {
    if (variable->IsReadOnly())
        return true;
    // Constness is looked up on the element type, below all array levels, so an array of const
    // char qualifies. A volatile element does not, as its contents may change outside the
    // program's view.
    PaType* type = variable->Type();
    while (type && type->AsArray())
        type = type->ReferencedType();
    return type && type->IsConst() && !type->IsVolatile();
}

// The argument of an argument-list cell, one conversion skipped, when it is
// the address of a variable symbol.
PaVariableSymbol* ArgumentVariableSymbol(const GoExprCvm* cell) {
    if (!cell || cell->Kind() != GoCvm::kArg)
        return nullptr;
    const GoExprCvm* argument = cell->Op2();
    if (argument && argument->Kind() == GoCvm::kCast)
        argument = argument->Op1();
    const GoVarAddrCvm* address = argument ? argument->AsVarAddr() : nullptr;
    PaSymbol* symbol = address ? address->Symbol() : nullptr;
    // A nonzero offset would point into the middle of the string, where the remaining length
    // differs from that of the whole literal.
    if (!symbol || address->Offset() != 0)
        return nullptr;
    return symbol->AsVariableSymbol();
}

// The first n arguments; false unless the call has exactly n.
bool CollectArguments(GoCallCvm* call, int n, std::vector<GoExprCvm*>& out) {
    // Each list cell holds its argument in Op2 and the next cell in Op1, so the vector follows the
    // chain from the outermost cell. The chain must finish at the end marker, and a longer list
    // fails because the size then differs from n.
    out.clear();
    GoExprCvm* list = call->Op2();
    while (list && list->Kind() == GoCvm::kArg) {
        out.push_back(list->Op2());
        list = list->Op1();
    }
    return list && list->Kind() == GoCvm::kArgListEnd && static_cast<int>(out.size()) == n;
}

bool IsMultiple(uint64_t value, uint64_t a) {
    // The zero check comes first because the remainder by zero is undefined; an alignment of 0
    // therefore counts as no match.
    return a != 0 && value % a == 0;
}

// Walks from the outermost address node down to a variable's address and demands that each offset
// on the way be a multiple of a. With a = 4, an offset of i * 8 passes and a constant 6 fails. An
// address that starts anywhere else, such as from a loaded pointer, is rejected.
bool IsAlignedAddress(const GoExprCvm* e, unsigned a) {
    while (e) {
        switch (e->Kind()) {
        case GoCvm::kPtrAdd: {
            const GoExprCvm* offset = e->Op2();
            const GoConstCvm* constant = offset ? offset->AsConst() : nullptr;
            if (constant) {
                // Negative offsets work despite the unsigned cast: -4 becomes 2^64 - 4, which is
                // still a multiple of 4, because powers of two up to 2^64 divide 2^64.
                if (!IsMultiple(static_cast<uint64_t>(constant->Value64()), a))
                    return false;
            } else if (offset && offset->Kind() == GoCvm::kMul && offset->Op2() &&
                       offset->Op2()->AsConst()) {
                if (!IsMultiple(static_cast<uint64_t>(offset->Op2()->AsConst()->Value64()), a))
                    return false;
            } else if (offset && offset->Kind() == GoCvm::kShl && offset->Op2() &&
                       offset->Op2()->AsConst()) {
                // Shifting left by k multiplies by 2^k, so k = 3 gives 8, enough for an alignment
                // of 4 or 8 but not 16. Reducing the count modulo 32 keeps the shift of the 64-bit
                // one defined.
                uint64_t k = static_cast<uint64_t>(offset->Op2()->AsConst()->Value64()) % 32;
                if (!IsMultiple(uint64_t{1} << k, a))
                    return false;
            } else {
                return false;
            }
            e = e->Op1();
            break;
        }
        case GoCvm::kCast: {
            const GoExprCvm* operand = e->Op1();
            PaType* pointee = operand && operand->Type()->AsPointer()
                                  ? operand->Type()->ReferencedType()
                                  : nullptr;
            // A cast may claim a stricter pointee than the address really has, so the type before
            // the cast has to satisfy the alignment too.
            if (!pointee || !IsMultiple(pointee->Alignment(), a))
                return false;
            e = operand;
            break;
        }
        case GoCvm::kVarAddr: {
            PaType* pointee = e->Type()->AsPointer() ? e->Type()->ReferencedType() : nullptr;
            return pointee && IsMultiple(pointee->Alignment(), a);
        }
        default:
            return false;
        }
    }
    return false;
}

class GoStringIntrinsicsPass {
public:
    explicit GoStringIntrinsicsPass(GoFunction& function) : function_(function) {}

    void VisitBlock(GoBasicBlock* block) {
        for (GoCvmList::Iterator it = block->Begin(); it.current; block->IteratorNext(it))
            VisitRoot(it.current);
    }

private:
    void VisitRoot(GoRootCvm* root) {
        if (root->Kind() != GoCvm::kExprStatement)
            return;
        // The call is sought in just two places: as the statement's whole expression, or as the
        // value of a store that is the whole expression. A strlen nested deeper, as in strlen(s) +
        // 1, is left alone.
        GoExprCvm* e = root->AsRootExpr()->Expression();
        if (e && e->Kind() == GoCvm::kStore)
            e = e->Op2();
        GoCallCvm* call = e && e->Kind() == GoCvm::kFCall ? e->AsCall() : nullptr;
        const GoFuncAddrCvm* callee = call && call->Op1() ? call->Op1()->AsFuncAddr() : nullptr;
        PaSymbol* symbol = callee ? callee->Function() : nullptr;
        PaFunctionSymbol* function = symbol ? symbol->AsFunctionSymbol() : nullptr;
        // The name alone does not select a function; the attribute must be set as well. The null
        // test on the name guards the strcmp calls below.
        if (!function || !function->HasAttribute0() || !function->DisplayName())
            return;
        const char* name = function->DisplayName();
        if (std::strcmp(name, "strlen") == 0)
            FoldLength(call);
        else if ((std::strcmp(name, "memcpy") == 0 || std::strcmp(name, "memmove") == 0) &&
                 call->Parent() == root)
            InlineSmallCopy(call);
    }

    void FoldLength(GoCallCvm* call) {
        std::vector<GoExprCvm*> arguments;
        if (!CollectArguments(call, 1, arguments) || !call->Type()->AsInteger())
            return;
        PaVariableSymbol* variable = ArgumentVariableSymbol(call->Op2());
        if (!variable || !IsReadOnlyData(variable))
            return;
        int64_t length = StringLiteralLength(variable);
        // Zero is a valid length, so an empty literal folds to 0; only the negative marker stops
        // the fold.
        if (length < 0)
            return;
        // The constant is passed as low and high 32-bit halves, so length 5 becomes 5 and 0. It
        // takes the call's own type, so the parent sees no type change.
        GoConstCvm* constant = GoCvm::NewConstInt64(static_cast<uint32_t>(length),
                                                    static_cast<uint32_t>(length >> 32),
                                                    call->Type());
        // The constant takes the call's place in the tree before the call and its arguments are
        // deleted. The data flow still describes the old tree, hence the stale mark.
        GoDeleteTrees(nullptr, static_cast<GoExprCvm*>(call->ReplaceWith(constant)));
        function_.MarkDataFlowStale();
    }

    static int64_t StringLiteralLength(PaVariableSymbol* variable) {
        PaInitializer* initializer = variable->Initializer();
        if (!initializer)
            return -1;
        // Only a constant initial value can be walked.
        auto* constant = dynamic_cast<PaInitializerQor*>(initializer);
        if (constant && constant->Kind() != 1)
            return -1;
        GetLength visitor;
        initializer->TraverseBasicTypes(visitor);
        return visitor.Result();
    }

    void InlineSmallCopy(GoCallCvm* call) {
        std::vector<GoExprCvm*> arguments;
        if (!CollectArguments(call, 3, arguments))
            return;
        GoExprCvm* destination = arguments[0];
        GoExprCvm* source = arguments[1];
        const GoConstCvm* size = arguments[2] ? arguments[2]->AsConst() : nullptr;
        // The parameters are void pointers, so arguments usually arrive converted; looking below
        // one cast recovers the pointee type that the size and alignment tests need.
        if (destination && destination->Kind() == GoCvm::kCast)
            destination = destination->Op1();
        if (source && source->Kind() == GoCvm::kCast)
            source = source->Op1();
        if (!destination || !source || !size || !size->Type()->AsInteger())
            return;
        auto bytes = static_cast<uint64_t>(size->Value64());
        if (bytes != 1 && bytes != 2 && bytes != 4 && bytes != 8)
            return;
        PaType* td = destination->Type()->AsPointer() ? destination->Type()->ReferencedType()
                                                      : nullptr;
        PaType* ts = source->Type()->AsPointer() ? source->Type()->ReferencedType() : nullptr;
        // Both pointees must be scalars of exactly the copied size, but they need not be the same
        // type: a 4-byte copy from an int to a float qualifies when their alignments agree, and
        // then loads the int's bytes as a float. A 4-byte copy into a struct does not qualify.
        if (!td || !ts || !td->AsScalar() || !ts->AsScalar() || td->Size() != bytes ||
            ts->Size() != bytes || td->Alignment() != ts->Alignment() ||
            !IsAlignedAddress(destination, td->Alignment()) ||
            !IsAlignedAddress(source, ts->Alignment()))
            return;
        PaType* type = td->Unqualified();
        // Both addresses are reused in the new nodes, so they must leave the call's argument list
        // before the call is deleted, or they would be deleted with it. All checks come earlier
        // because from here on the call is no longer intact.
        source->CutSelf();
        destination->CutSelf();
        GoExprCvm* load = GoCvm::NewLoad(type, source, call->Scope(), 0);
        // The store's operand is the complete loaded value, so the read precedes the write and
        // overlapping operands give the result memmove promises.
        GoExprCvm* store = GoCvm::NewStore(type, destination, load, call->Scope(), 0);
        GoDeleteTrees(nullptr, static_cast<GoExprCvm*>(call->ReplaceWith(store)));
        function_.MarkDataFlowStale();
    }

    GoFunction& function_;
};

} // namespace

void GoStringIntrinsics(GoFunction& function) {
    GoPassLogAdd("GoStringIntrinsics");
    GoCtrlFlow* flow = function.CtrlFlow();
    // The dominator tree serves only as a list of blocks to visit, as each rewrite stays within
    // one statement. Without a flow graph or a tree the function is left unchanged.
    GoBlockTree* top = flow ? flow->DominatorTree() : nullptr;
    if (!top)
        return;
    GoStringIntrinsicsPass pass(function);
    for (GoBlockTree* node = top->FirstPostOrder(); node; node = node->NextPostOrder(top))
        pass.VisitBlock(node->Block());
}
