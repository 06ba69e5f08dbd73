#include "parser/DiStatementClone.h"

#include "console/MsConsole.h"
#include "util/GeCheck.h"

void DiStatementContinuation::Print(std::ostream& os) const {
    os << "Continuation of ";
    original_->Print(os);
}

DiBlock* DiInlinedCallStatement::Block() const {
    DiStatement* statement = callPoint_->Statement();
    return statement ? statement->Block() : nullptr;
}

void DiCallPointClone::SetStatement(DiStatement*) {
    MsInternalError("Cannot set statement on call point clones. ");
}

DiCallPoint* DiCallPointInlineClone::MakeReturnPoint() const {
    return new DiCallPointInlineClone(Wrapped()->MakeReturnPoint(), instance_);
}

DiStatement* MakeContinuation(DiStatement* statement) {
    if (auto* continuation = dynamic_cast<DiStatementContinuation*>(statement))
        return new DiStatementContinuation(continuation->Continued());
    if (statement->IsContinuation())
        return new DiStatementContinuation(statement->Original());
    return new DiStatementContinuation(statement);
}

uint32_t StepInstanceNumber(const DiSourceStep* step) {
    if (DiStatement* statement = step->AsStatement())
        return statement->InstanceNumber();
    if (DiCallPoint* call = step->AsCallPoint())
        return call->InstanceNumber();
    return 0;
}

uint32_t InlinedCallInstanceNumber(const DiStatement* statement) {
    auto* inlined = dynamic_cast<const DiInlinedCallStatement*>(statement->Original());
    GeCheck(inlined != nullptr, "InlinedCallInstanceNumber called on other statement");
    return inlined ? inlined->CallInstance() : 0;
}

DiSourceStep* CloneStep(const DiSourceStep* step) {
    if (DiStatement* statement = step->AsStatement()) {
        DiStatement* original = statement->Original();
        uint32_t instance = statement->InstanceNumber();
        if (instance != 0)
            return new DiStatementInlineClone(original, instance);
        return new DiStatementClone(original);
    }
    if (DiCallPoint* call = step->AsCallPoint()) {
        DiCallPoint* original = call->Original();
        uint32_t instance = call->InstanceNumber();
        if (instance != 0)
            return new DiCallPointInlineClone(original, instance);
        return new DiCallPointClone(original);
    }
    return nullptr;
}

DiStatement* CloneStatement(const DiStatement* statement) {
    DiSourceStep* clone = CloneStep(statement);
    return clone ? clone->AsStatement() : nullptr;
}

DiCallPoint* CloneCallPoint(const DiCallPoint* callPoint) {
    DiSourceStep* clone = CloneStep(callPoint);
    return clone ? clone->AsCallPoint() : nullptr;
}

DiSourceStep* CloneStepForInline(const DiSourceStep* step, uint32_t base) {
    if (DiStatement* statement = step->AsStatement()) {
        DiStatement* x = statement->Original();
        if (statement->IsContinuation())
            x = MakeContinuation(x);
        if (DiCallPoint* call = x->InlinedCallPoint())
            x = new DiInlinedCallStatement(call, base + InlinedCallInstanceNumber(x));
        return new DiStatementInlineClone(x, base + statement->InstanceNumber());
    }
    if (DiCallPoint* call = step->AsCallPoint())
        return new DiCallPointInlineClone(call->Original(), base + call->InstanceNumber());
    return nullptr;
}

DiStatementCloner* DiStatementCloner::CloneInlinedCall(DiCallPoint* callPoint, uint32_t base) {
    DiStatementCloner* cloner = new DiStatementCloner(base);
    if (callPoint && callPoint->Statement()) {
        cloner->inlinedCall_ = new DiInlinedCallStatement(callPoint, base);
        cloner->continuation_ = MakeContinuation(callPoint->Statement());
    }
    return cloner;
}

DiStatementCloner* DiStatementCloner::CloneForUnroll(DiStatement* inlined, uint32_t base) {
    DiStatementCloner* cloner = new DiStatementCloner(base);
    DiCallPoint* call = inlined->InlinedCallPoint();
    if (!call) {
        GeCheck(false, "InlinedCallInstanceNumber called on other statement");
        return cloner;
    }
    DiStatement* start =
        new DiInlinedCallStatement(call, base + InlinedCallInstanceNumber(inlined));
    DiStatement* continuation = call->Statement() ? MakeContinuation(call->Statement()) : nullptr;
    uint32_t instance = inlined->InstanceNumber();
    if (instance != 0) {
        start = new DiStatementInlineClone(start, instance);
        if (continuation)
            continuation = new DiStatementInlineClone(continuation, instance);
    }
    cloner->inlinedCall_ = start;
    cloner->continuation_ = continuation;
    return cloner;
}

DiSourceStep* DiStatementCloner::Clone(const DiSourceStep* step) {
    auto it = cache_.find(step);
    if (it != cache_.end())
        return it->second;
    DiSourceStep* clone = CloneStepForInline(step, base_);
    cache_.emplace(step, clone);
    return clone;
}

DiStatement* DiStatementCloner::CloneStatement(const DiStatement* statement) {
    if (!IsActive() || !statement)
        return nullptr;
    DiSourceStep* clone = Clone(statement);
    return clone ? clone->AsStatement() : nullptr;
}

DiCallPoint* DiStatementCloner::CloneCallPoint(const DiCallPoint* callPoint) {
    if (!IsActive() || !callPoint)
        return nullptr;
    DiSourceStep* clone = Clone(callPoint);
    return clone ? clone->AsCallPoint() : nullptr;
}
