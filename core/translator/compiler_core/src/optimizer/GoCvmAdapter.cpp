#include "optimizer/GoCvmAdapter.h"

#include "optimizer/GoCvmExpr.h"
#include "optimizer/GoFunction.h"
#include "util/GeCheck.h"

int32_t GoCvmAdapter::Kind() const {
    return node_ ? GoCvm::MapNodeKind(node_) : -1;
}

PaType* GoCvmAdapter::Type() const {
    const GoExprCvm* expr = node_ ? node_->AsExpr() : nullptr;
    return expr ? expr->Type() : nullptr;
}

GoBasicBlock* GoCvmAdapter::Block() const {
    const GoExprCvm* expr = node_ ? node_->AsExpr() : nullptr;
    return expr ? expr->BlockRef1() : nullptr;
}

bool GoCvmAdapter::HasOp1() const {
    return node_ && node_->Op1();
}

bool GoCvmAdapter::HasOp2() const {
    return node_ && node_->Op2();
}

GoCvmAdapter GoCvmAdapter::Op1(bool skip) const {
    GoCvm* op = node_ ? node_->Op1() : nullptr;
    if (!op) {
        GoCvm::Report("GoCvmAdapter::Op1", "no op1");
        return GoCvmAdapter();
    }
    return skip ? op->SkipTrivialOps() : op;
}

GoCvmAdapter GoCvmAdapter::Op2(bool skip) const {
    GoCvm* op = node_ ? node_->Op2() : nullptr;
    if (!op) {
        GoCvm::Report("GoCvmAdapter::Op2", "no op2");
        return GoCvmAdapter();
    }
    return skip ? op->SkipTrivialOps() : op;
}

GoCvmAdapter GoCvmAdapter::Parent(bool skip) const {
    GoCvm* parent = node_ ? node_->Parent() : nullptr;
    if (!parent) {
        GoCvm::Report("GoCvmAdapter::Parent", "no parent");
        return GoCvmAdapter();
    }
    return skip ? parent->SkipTrivialParents() : parent;
}

uint32_t GoCvmAdapter::Constant(int n) const {
    const GoConstCvm* constant = node_ ? node_->AsConst() : nullptr;
    if (!constant) {
        GoCvm::Report("GoCvmAdapter::Constant", "not a constant");
        return 0;
    }
    return constant->Value().ToWord(n);
}

PaSymbol* GoCvmAdapterQuery::FunctionSymbol() {
    return function_->Symbol();
}

bool GoCvmAdapterQuery::OptimizesForSize() {
    return function_->Settings()->NoGoal();
}

int GoCvmAdapterQuery::OptimizationLevel() {
    return function_->Settings()->BackEndLevel(0);
}

namespace {

bool IllegalQuestion() {
    GeCheck(false, "Illegal question now.");
    return false;
}

} // namespace

bool GoCvmAdapterQuery::IsPointerRangeBase(GoCvmAdapter) {
    return IllegalQuestion();
}

bool GoCvmAdapterQuery::PointerRangesEnabled() {
    return IllegalQuestion();
}

bool GoCvmAdapterQuery::IsBooleanSelect(GoCvmAdapter, GoCvmAdapter, GoCvmAdapter, uint8_t&) {
    return IllegalQuestion();
}

bool GoCvmAdapterQuery::IsMinimum(GoCvmAdapter, GoCvmAdapter, GoCvmAdapter) {
    return IllegalQuestion();
}

bool GoCvmAdapterQuery::IsMaximum(GoCvmAdapter, GoCvmAdapter, GoCvmAdapter) {
    return IllegalQuestion();
}

bool GoCvmAdapterQuery::IsAbsolute(GoCvmAdapter, GoCvmAdapter, GoCvmAdapter, int&) {
    return IllegalQuestion();
}

int GoCvmAdapterQuery::ShiftWeight(GoCvmAdapter) {
    IllegalQuestion();
    return 0;
}
