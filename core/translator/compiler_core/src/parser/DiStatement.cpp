#include "parser/DiStatement.h"

#include "console/MsConsole.h"
#include "parser/DiBlock.h"
#include "parser/qor_specific/PaQorViews.h"
#include "util/GeCheck.h"

#include <vector>

// Every step of the run, linked from its construction to its destruction;
// what is still linked at exit is freed then.
class DiStepStore {
public:
    static DiStepStore& Instance() {
        static DiStepStore store;
        return store;
    }

    ~DiStepStore() {
        closed_ = true;
        while (DiStep* step = first_) {
            Unlink(step);
            delete step;
        }
    }

    uint32_t Link(DiStep* step) {
        step->storePrev_ = nullptr;
        step->storeNext_ = first_;
        if (first_)
            first_->storePrev_ = step;
        first_ = step;
        return ++serial_;
    }

    void Unlink(DiStep* step) {
        if (step->storePrev_)
            step->storePrev_->storeNext_ = step->storeNext_;
        else if (first_ == step)
            first_ = step->storeNext_;
        if (step->storeNext_)
            step->storeNext_->storePrev_ = step->storePrev_;
        step->storeNext_ = step->storePrev_ = nullptr;
    }

    static bool Closed() { return closed_; }

private:
    DiStepStore() = default;
    DiStep* first_ = nullptr;
    uint32_t serial_ = 0;
    static bool closed_;
};

bool DiStepStore::closed_ = false;

DiStep::DiStep() : serial_(DiStepStore::Instance().Link(this)) {}

DiStep::~DiStep() {
    if (!DiStepStore::Closed())
        DiStepStore::Instance().Unlink(this);
}

void DiSourceOverlayGate::Print(std::ostream& os) const {
    os << "Source overlay gate " << identity_ << " o" << number_;
}

DiSourceRange DiSourceStep::Extent() const {
    int count = RangeCount();
    if (count == 0)
        return DiSourceRange();
    DiSourcePosition low = DiSourcePosition::sEnd;
    DiSourcePosition high = DiSourcePosition::sNone;
    for (int i = 0; i < count; ++i) {
        DiSourceRange range = Range(i);
        DiSourcePosition start = range.Start();
        DiSourcePosition end = range.End();
        if (start.Less(low))
            low = start;
        if (high.Less(end))
            high = end;
    }
    DiSourceRange extent;
    extent.SetRange(low, high);
    return extent;
}

void DiSourceStep::PrintRanges(std::ostream& os) const {
    int count = RangeCount();
    if (count == 0)
        return;
    os << '(';
    for (int i = 0; i < count; ++i) {
        if (i > 0)
            os << ',';
        Range(i).Print(os);
    }
    os << ')';
}

const char* DiStatement::KindName(int32_t kind) {
    static const char* const names[] = {
        "Undefined", "Break",    "Continue", "DoWhile",  "ForInit", "ForCond",     "ForUpdate",
        "Goto",      "If",       "Return",   "Switch",   "While",   "Expression",  "ImpReturn",
        "FuncBegin", "Assembly", "Block",    "Compound", "Sub",     "InlinedCall", "Continuation",
    };
    if (kind < 0 || kind > kContinuation)
        return "Undefined";
    return names[kind];
}

void DiStatement::Print(std::ostream& os) const {
    os << KindName(kind_) << " stmt ";
    PrintRanges(os);
}

DiSourceRange DiSingleRangeStatement::Range(int index) const {
    GeCheck(index == 0, "DiSingleRangeStatement: range index out of range");
    return range_;
}

void DiFuncBeginStatement::Print(std::ostream& os) const {
    os << "FuncBegin ";
    if (functionBlock_ && functionBlock_->FunctionSymbol())
        os << functionBlock_->FunctionSymbol()->Name();
    os << ' ';
    PrintRanges(os);
}

void DiStatementNoSetBlock::SetBlock(DiBlock*) {
    MsInternalError("Illegal SetBlock()");
}

DiCompoundStatement::DiCompoundStatement(DiStatement* first, DiStatement* second)
    : DiStatementNoSetBlock(kCompound), first_(first), second_(second),
      firstCount_(first->RangeCount()) {}

int DiCompoundStatement::RangeCount() const {
    return first_->RangeCount() + second_->RangeCount();
}

DiSourceRange DiCompoundStatement::Range(int index) const {
    if (index < firstCount_)
        return first_->Range(index);
    return second_->Range(index - firstCount_);
}

namespace {

// The block and its enclosing blocks, innermost first, up to the function block.
std::vector<DiBlock*> BlockChain(DiBlock* block) {
    std::vector<DiBlock*> chain;
    while (block) {
        chain.push_back(block);
        DiInnerBlock* inner = block->AsInnerBlock();
        block = inner ? inner->Parent() : nullptr;
    }
    return chain;
}

} // namespace

DiBlock* DiCompoundStatement::Block() const {
    std::vector<DiBlock*> a = BlockChain(first_->Block());
    std::vector<DiBlock*> b = BlockChain(second_->Block());
    DiBlock* common = nullptr;
    auto ia = a.rbegin();
    auto ib = b.rbegin();
    for (; ia != a.rend() && ib != b.rend() && *ia == *ib; ++ia, ++ib)
        common = *ia;
    return common;
}

DiStatement* MakeCompound(DiStatement* first, DiStatement* second) {
    return new DiCompoundStatement(first, second);
}

const char* DiCallPoint::KindName(int32_t kind) {
    static const char* const names[] = {"Undefined", "Direct",         "Indirect", "Inline",
                                        "Virtual",   "MemberIndirect", "Return"};
    if (kind < 0 || kind > kReturn)
        return "Undefined";
    return names[kind];
}

DiSourceRange DiCallPoint::Range(int index) const {
    GeCheck(index == 0, "DiCallPoint: range index out of range");
    return CallRange();
}

void DiCallPoint::Print(std::ostream& os) const {
    os << KindName(Kind()) << " call ";
    PrintRanges(os);
}

const void* DiCallPointConcrete::DirectCallee() const {
    return kind_ == kDirect || kind_ == kInline || kind_ == kVirtual ? callee_ : nullptr;
}

const void* DiCallPointConcrete::IndirectCallee() const {
    return kind_ == kIndirect || kind_ == kMemberIndirect ? callee_ : nullptr;
}

DiCallPoint* DiCallPointConcrete::MakeReturnPoint() const {
    DiCallPointConcrete* point = new DiCallPointConcrete(range_, kReturn, nullptr);
    point->SetStatement(statement_);
    return point;
}
