// Global common-subexpression elimination: the driver, the candidate search,
// the class records, the wrapping of occurrences, the safety marks and the
// order of the transformation.

#include "optimizer/scalar/GoGcse.h"

#include "console/MsConsole.h"
#include "optimizer/GoConstEval.h"
#include "optimizer/GoControllers.h"
#include "optimizer/GoCtrlFlow.h"
#include "optimizer/GoCvmExpr.h"
#include "optimizer/GoCvmRoot.h"
#include "optimizer/GoFunction.h"
#include "optimizer/GoMaker.h"
#include "optimizer/GoPassLog.h"
#include "optimizer/GoTargetControl.h"
#include "optimizer/GoTargetSettings.h"
#include "optimizer/GoVar.h"
#include "optimizer/scalar/GoScalarPasses.h"
#include "parser/qor_specific/PaSymbolQor.h"
#include "parser/qor_specific/PaTypeQor.h"
#include "util/GeBitVector.h"

#include <algorithm>
#include <utility>

namespace {

using K = GoCvmConstants;

// Finds expressions of equal value number across a function, computes each chosen class into a
// temporary and lets the occurrences read it. GoGcse::Function drives one run in a fixed order:
// collect candidates, wrap each occurrence in a dependent load, mark what may be computed early,
// let the controller select, undo the dropped wrappers, then place definitions and connect them.
// The value number kept in a node's mark is the key that ties candidates, records, wrappers and
// clones together. current_run names the run in progress, so that the free functions told of a
// destroyed wrapper or store can keep its sets free of dangling pointers.
GoGcseImpl* current_run = nullptr;

void InternalError(const char* location, const char* text) {
    MsConsole::Instance().ReportInternalError(location, text);
}

bool IsFloating(PaType* type) {
    return type && type->AsFloat();
}

// Whether a memory read of the node reaches volatile data.
bool IsVolatileRead(const GoExprCvm* node) {
    // Either sign is enough: a volatile type on the node itself, or an access that the general
    // test does not find non-volatile.
    if (node->Type() && node->Type()->IsVolatile())
        return true;
    return !GoCvm::IsNonVolatileAccess(node);
}

bool IsConstZero(const GoExprCvm* node) {
    return node && node->AsConstValue(0, 0) != nullptr;
}

} // namespace

// ---------------------------------------------------------------------------
// Records

bool GoGcseWrapperLess::operator()(const GoDependentLoadCvm* a, const GoDependentLoadCvm* b) const {
    // Ordering by serial makes the walk over a class independent of where its nodes lie in memory.
    // Two wrappers with the same serial would count as one in the set.
    return a->DependentSerial() < b->DependentSerial();
}

GoGcseRecord::~GoGcseRecord() {
    // The record owns this one address tree. Wrappers and definitions get clones of it, so
    // deleting it leaves the function's trees alone.
    delete temporary;
}

int GoGcseRecord::TotalComplexity() const {
    int total = 0;
    for (const GoDependentLoadCvm* wrapper : occurrences)
        total += wrapper->Complexity();
    return total;
}

// A null answer has two effects: PruneClasses drops a class with only this occurrence, and
// WrapOccurrence gives the wrapper the plain kind and not the moved one.
GoBasicBlock* GoGcseHoistBlock(const GoExprCvm* expression) {
    return expression ? expression->BlockRef2() : nullptr;
}

// Outside a run there is no record to correct, so the call does nothing.
void GoGcseWrapperDestroyed(GoDependentLoadCvm* wrapper) {
    if (current_run)
        current_run->ForgetWrapper(wrapper);
}

// A store matters only while a class is being connected. Between classes, and outside Transform,
// there is no active connector and nothing to forget.
void GoGcseStoreReleased(GoDependentStoreCvm* store) {
    if (current_run && current_run->ActiveConnector())
        current_run->ActiveConnector()->ForgetStore(store);
}

void GoCseController::UnwrapDropped() {
    if (current_run)
        current_run->UnwrapDropped();
}

bool GoCvmAdapterQueryImpl::IsPointerRangeBase(GoCvmAdapter expression) {
    if (!gcse_->PointerRangesEnabled())
        return false;
    GoExprCvm* node = expression.Node() ? expression.Node()->AsExpr() : nullptr;
    // Mark 0 means no value number, so such a node is never looked up among the range bases.
    return node && node->Mark() && gcse_->RangeBases().count(node->Mark()) != 0;
}

bool GoCvmAdapterQueryImpl::PointerRangesEnabled() {
    return gcse_->PointerRangesEnabled();
}

// ---------------------------------------------------------------------------
// The run

GoGcseImpl::GoGcseImpl(GoFunctionImpl& function)
    : maker_(function.Maker()), constEval_(std::make_unique<GoConstEval>(&function.Maker())),
      targetSettings_(function.TargetSettings()), settings_(function.Settings()),
      function_(function), symbol_(function.Symbol()), targetControl_(function.TargetControl()),
      query_(&function, this) {
    // The controller receives the address of the live record table, not a snapshot. Decide relies
    // on this when it reads the states of the records after Select.
    if (targetControl_)
        controller_.reset(targetControl_->CreateCseController(&records_, &query_));
}

GoGcseImpl::~GoGcseImpl() = default;

GoGcseImpl* GoGcseImpl::Current() {
    return current_run;
}

bool GoGcseImpl::PointerRangesEnabled() const {
    return targetSettings_.DefaultSwitches().Get(13) != 0;
}


void GoGcse::Function(GoFunction& function) {
    GoPassLogAdd("GoGcse::Function");
    auto* impl = dynamic_cast<GoFunctionImpl*>(&function);
    GoCtrlFlow* flow = function.CtrlFlow();
    if (!impl || !flow || !function.DataFlow() || !function.TargetControl())
        return;
    GoBasicBlock* blocks = flow->FirstBlock();
    bool changed = false;
    {
        GoGcseImpl run(*impl);
        if (!run.HasController())
            return;
        // Set only once a controller exists, and cleared before the run goes out of scope, so that
        // nothing can reach a run that is being destroyed.
        current_run = &run;
        run.Prepare(blocks);
        run.CreateRecords();
        // Taken before the selection, so it stays true even when every class is rejected later.
        // That costs at most a needless recomputation of the data flow. Pointer ranges count as
        // well, because their rewriting may change trees without leaving a record.
        changed = !run.Records().empty() || run.PointerRangesEnabled();
        run.ComputeSafety();
        run.Decide();
        run.UnwrapDropped();
        run.Transform(blocks);
        current_run = nullptr;
    }
    // New temporaries and statements.
    if (changed)
        function.MarkDataFlowStale();
}

// Returns the existing record or makes one that knows its own key. Callers that hold an iterator
// over the table must ask only for numbers already present.
GoGcseRecord& GoGcseImpl::Record(uint32_t valueNumber) {
    auto found = records_.find(valueNumber);
    if (found != records_.end())
        return found->second;
    GoGcseRecord& record = records_[valueNumber];
    record.valueNumber = valueNumber;
    return record;
}

void GoGcseImpl::ForgetWrapper(GoDependentLoadCvm* wrapper) {
    // The mark normally leads straight to the class. A wrapper whose mark has no record may still
    // sit in some set, so each set is searched before its memory goes away.
    auto found = records_.find(wrapper->Mark());
    if (found != records_.end())
        found->second.occurrences.erase(wrapper);
    else
        for (auto& [number, record] : records_)
            record.occurrences.erase(wrapper);
    if (connector_)
        connector_->ForgetLoad(wrapper);
}

// ---------------------------------------------------------------------------
// Candidates

void GoGcseImpl::Prepare(GoBasicBlock* blocks) {
    auto forEachRootExpression = [&](auto visit) {
        for (GoBasicBlock* block = blocks; block; block = block->Next()) {
            for (GoCvmList::Iterator it = block->Begin(); it.current; block->IteratorNext(it)) {
                int32_t kind = it.current->Kind();
                if (kind != K::kJumpIfTrue && kind != K::kSwitch && kind != K::kReturnValue &&
                    kind != K::kExprStatement)
                    continue;
                if (GoExprCvm* expression = it.current->Op1())
                    visit(expression);
            }
        }
    };
    // The rewriting comes before the candidate search, so that the search collects nodes of the
    // rewritten trees.
    if (PointerRangesEnabled()) {
        forEachRootExpression([&](GoExprCvm* e) { CollectPointerRanges(e); });
        RewriteAddPtrExpressions();
    }
    forEachRootExpression([&](GoExprCvm* e) { CollectAllCandidates(e); });
    MergeConstantClasses();
    PruneClasses();
}

bool GoGcseImpl::AddressBaseAllows(const GoExprCvm* node) const {
    const GoExprCvm* walk = node->Op1();
    // For an address such as (T*)(&x + 8) the walk passes the cast and the addition and ends at
    // &x. If x is local, its possible aliasing decides; a base of another form is accepted.
    while (walk && (walk->Kind() == K::kCast || walk->Kind() == K::kPtrAdd))
        walk = walk->Op1();
    const GoVarAddrCvm* address = walk ? walk->AsVarAddr() : nullptr;
    if (address && address->Variable() && address->Variable()->IsLocal())
        return address->Variable()->MayBeAliased(false);
    return true;
}

bool GoGcseImpl::ArgumentIsSearched(const GoExprCvm* cell) const {
    // The index comes from the nesting of the argument cells. A cell directly under the call has
    // count 1 and asks for argument 0; a cell inside one other cell has count 2 and asks for
    // argument 1.
    int count = 1;
    const GoCvm* call = cell->Parent();
    while (call && call->Kind() == K::kArg) {
        ++count;
        call = call->Parent();
    }
    // A chain that ends at no call, or a function without target control, gives no reason to leave
    // the argument out.
    if (!call || !targetControl_)
        return true;
    GoTargetControl& control = targetControl_->Control();
    if (call->Kind() == K::kICall) {
        const GoICallCvm* routine = call->AsICall();
        return control.SearchesArgument(
            reinterpret_cast<uintptr_t>(routine ? routine->Routine() : nullptr), count - 1);
    }
    if (call->Kind() == K::kFCall && call->Op1() && call->Op1()->AsFuncAddr()) {
        uintptr_t callee = 0;
        if (control.IsSpecialCallee(call->Op1()->AsFuncAddr()->Function(), callee))
            return control.SearchesArgument(callee, count - 1);
    }
    return true;
}

bool GoGcseImpl::IsCandidateKind(const GoExprCvm* node, bool& clean, bool& searchOp1,
                                 bool& searchOp2) const {
    // The three outputs are independent of the return value. clean turning false also bars the
    // enclosing expressions, while the search flags only decide whether the operands are visited.
    // A call, for example, is no candidate and bars what encloses it, yet its arguments are still
    // searched.
    clean = true;
    searchOp1 = true;
    searchOp2 = true;
    switch (node->Kind()) {
    case K::kICall: case K::kFCall: case K::kVCall: case K::kThunkCall:
    case K::kAddAssign: case K::kSubAssign: case K::kMulAssign: case K::kDivAssign:
    case K::kRemAssign: case K::kShrAssign: case K::kShlAssign: case K::kAndAssign:
    case K::kOrAssign: case K::kXorAssign: case K::kBitStore: case K::kPostInc:
    case K::kPostDec: case K::kPtrAddAssign: case K::kPtrSubAssign:
        clean = false;
        return false;
    // Comparisons are not taken themselves but stay clean, so an expression built on one may still
    // be a candidate.
    case K::kArgListEnd: case K::kLt: case K::kGe: case K::kEq: case K::kNe: case K::kStore:
        return false;
    case K::kLoad: case K::kBitLoad: case K::kBitLoadSigned:
        // A volatile read happens as often as the program says.
        if (IsVolatileRead(node)) {
            clean = false;
            return false;
        }
        return true;
    case K::kNeg: case K::kCompl: case K::kAdd: case K::kSub: case K::kMul: case K::kDiv:
    case K::kRem: case K::kShr: case K::kShl: case K::kAnd: case K::kOr: case K::kXor:
        return true;
    case K::kCast:
        // A cast between equivalent types adds nothing to its operand, which is still searched on
        // its own.
        if (node->Op1() && GoTypesEquivalent(node->Op1()->Type(), node->Type()))
            return false;
        return AddressBaseAllows(node);
    // A constant has its place checked through the parent: directly under a conditional jump it is
    // left alone, and so is a zero added to a pointer, where the addition itself is refused below
    // too.
    case K::kConst: {
        searchOp1 = searchOp2 = false;
        const GoCvm* parent = node->Parent();
        if (parent && parent->Kind() == K::kJumpIfTrue)
            return false;
        if (parent && parent->Kind() == K::kPtrAdd && parent->Op2() == node && IsConstZero(node))
            return false;
        return true;
    }
    case K::kFuncAddr: {
        searchOp1 = searchOp2 = false;
        uintptr_t unused = 0;
        PaSymbol* function = node->AsFuncAddr()->Function();
        return !(targetControl_ && function &&
                 targetControl_->Control().IsSpecialCallee(function, unused));
    }
    // The address of a non-local variable is taken without further question. For a local one a
    // scalar type rules it out, and an aggregate must be one that may be aliased.
    case K::kVarAddr: {
        searchOp1 = searchOp2 = false;
        GoVar* variable = node->AsVarAddr()->Variable();
        if (!variable)
            return false;
        if (!variable->IsLocal())
            return true;
        PaType* type = variable->Type();
        if (type && type->AsScalar())
            return false;
        return variable->MayBeAliased(false);
    }
    case K::kArg:
        // Only the second operand depends on the target. The first stays searched, so refusing one
        // argument does not hide the rest of the chain.
        searchOp2 = ArgumentIsSearched(node);
        return false;
    case K::kPtrAdd:
        if (IsConstZero(node->Op2()))
            return false;
        return AddressBaseAllows(node);
    case K::kAlternatives: case K::kVarMark:
        searchOp1 = searchOp2 = false;
        return false;
    case K::kQMark:
        return true;
    default:
        clean = false;
        InternalError("GoGcseImpl::CollectAllCandidates", "bad cvm");
        return false;
    }
}

bool GoGcseImpl::CollectAllCandidates(GoExprCvm* expression) {
    if (!expression)
        return true;
    // Post order with an explicit stack. Writes met on the way are
    // remembered: a definition is placed before the whole statement, so an
    // occurrence whose inputs an earlier part of the statement may change is
    // not taken.
    struct Frame {
        GoExprCvm* node;
        int stage;
        bool ownClean;
        bool operandsClean;
        bool candidate;
        bool search1;
        bool search2;
    };
    GoDataFlow* flow = function_.DataFlow();
    bool writesSeen = false;
    GeBitVector written;
    bool memoryWritten = false;
    auto noteWrite = [&](GoExprCvm* node) {
        int32_t kind = node->Kind();
        bool call = kind == K::kICall || kind == K::kFCall || kind == K::kVCall ||
                    kind == K::kThunkCall;
        bool store = !call && (kind == K::kStore || (kind >= K::kAddAssign && kind <= K::kRemAssign) ||
                               kind == K::kShrAssign || kind == K::kShlAssign ||
                               (kind >= K::kAndAssign && kind <= K::kXorAssign) ||
                               kind == K::kBitStore || (kind >= K::kPostInc && kind <= K::kPtrSubAssign) ||
                               (kind >= K::kBitPostInc && kind <= K::kBitXorAssign));
        if (!call && !store)
            return;
        writesSeen = true;
        if (call) {
            // A call counts as a write to the variables the data flow says it defines and also to
            // memory in general, so later reads through pointers in the same statement are
            // refused.
            GeBitVector uses;
            GeBitVector defs;
            bool unknown = false;
            node->ApplyDataFlow(*flow, uses, defs, unknown);
            written.UnionWith(defs);
            memoryWritten = true;
            return;
        }
        GoIndExprCvm* access = node->AsIndExpr();
        if (!access)
            return;
        // A write through a pointer or without a known variable may land anywhere and sets the
        // general flag. A write to a named variable sets its own bit, and the touched set adds
        // what overlaps it.
        GoVar* variable = access->Variable();
        if (!variable || variable->IsIndirect())
            memoryWritten = true;
        else
            written.Set(variable->Number());
        GeBitVector touched;
        access->TouchedSet(touched, *flow);
        written.UnionWith(touched);
    };
    // Whether a write met so far may change what the node reads.
    auto readsWritten = [&](GoExprCvm* node) {
        std::vector<GoExprCvm*> pending{node};
        while (!pending.empty()) {
            GoExprCvm* n = pending.back();
            pending.pop_back();
            if (n->Kind() == K::kLoad || n->Kind() == K::kBitLoad || n->Kind() == K::kBitLoadSigned) {
                GoIndExprCvm* access = n->AsIndExpr();
                GoVar* variable = access->Variable();
                // A read whose exact place is unknown conflicts with any earlier write to memory
                // in general. A read of a named variable at a known offset skips this test and
                // relies on the two set tests below.
                if (!variable || variable->IsIndirect() || !access->OffsetKnown()) {
                    if (memoryWritten)
                        return true;
                }
                if (variable && written.Test(variable->Number()))
                    return true;
                GeBitVector touched;
                access->TouchedSet(touched, *flow);
                if (!touched.Intersection(written).IsEmpty())
                    return true;
            }
            if (n->Op1())
                pending.push_back(n->Op1());
            if (n->Op2())
                pending.push_back(n->Op2());
        }
        return false;
    };

    std::vector<Frame> stack;
    stack.push_back({expression, 0, true, true, false, true, true});
    bool result = true;
    while (!stack.empty()) {
        // This reference is valid only until the next push, which may move the frames. That is why
        // the stage is stored before an operand is pushed and the loop starts over right after.
        Frame& frame = stack.back();
        GoExprCvm* node = frame.node;
        if (frame.stage == 0) {
            frame.candidate = IsCandidateKind(node, frame.ownClean, frame.search1, frame.search2);
            // Constants are listed a second time by value number, because MergeConstantClasses
            // works on them before the pruning.
            if (node->Kind() == K::kConst && frame.candidate && node->Mark())
                constantClasses_[node->Mark()].push_back(node);
            frame.stage = 1;
            if (frame.search1 && node->Op1()) {
                stack.push_back({node->Op1(), 0, true, true, false, true, true});
                continue;
            }
        }
        if (frame.stage == 1) {
            frame.stage = 2;
            if (frame.search2 && node->Op2()) {
                stack.push_back({node->Op2(), 0, true, true, false, true, true});
                continue;
            }
        }
        bool clean = frame.ownClean && frame.operandsClean;
        // For f() + g * 2, where the call defines g, the call is visited first and puts g among
        // the written variables. The load of g and the product are then refused, since a
        // definition before the statement would see the old g; the constant 2 is still taken.
        if (frame.operandsClean && frame.candidate && node->Mark() &&
            !(writesSeen && readsWritten(node))) {
            Candidate& entry = candidates_[node->Mark()];
            entry.valueNumber = node->Mark();
            entry.occurrences.push_back(node);
        }
        // A node's own write is noted only after the node and its operands have been judged, so it
        // affects just the parts visited later.
        noteWrite(node);
        stack.pop_back();
        if (stack.empty())
            result = clean;
        else if (!clean)
            stack.back().operandsClean = false;
    }
    return result;
}

void GoGcseImpl::PruneClasses() {
    for (auto it = candidates_.begin(); it != candidates_.end();) {
        const std::vector<GoExprCvm*>& found = it->second.occurrences;
        bool drop = found.empty();
        if (!drop) {
            PaType* type = found.front()->Type();
            drop = !type || !type->AsScalar();
        }
        // A single occurrence shares its value with no other, so it is worth keeping only if it
        // has a block to be moved to. Two or more occurrences stay without that condition.
        if (!drop && found.size() == 1)
            drop = GoGcseHoistBlock(found.front()) == nullptr;
        if (drop)
            it = candidates_.erase(it);
        else
            ++it;
    }
}

// ---------------------------------------------------------------------------
// Records and wrappers

GoExprCvm* GoGcseImpl::ConvertConstant(GoExprCvm* node, PaType* type) {
    // Gives a new constant with the same value number, or null when the cast does not fold to a
    // constant. The node passed in still belongs to the caller, who deletes it after putting the
    // result in its place.
    GoExprCvm* folded = constEval_->ExpressionUnary(K::kCast, type, node, 0);
    if (folded && folded->AsConst()) {
        folded->SetMark(node->Mark());
        return folded;
    }
    delete folded;
    return nullptr;
}

GoDependentLoadCvm* GoGcseImpl::WrapOccurrence(GoExprCvm* node, GoVarAddrCvm* temporary) {
    GoCvm* parent = node->Parent();
    int position = 0;
    // The position has to be taken while cutting, because the node loses its parent here and the
    // finished wrapper must return to the same operand slot. The node is moved and not copied, so
    // pointers to it and its operands in other candidate lists stay valid.
    node->Cut(&position);
    bool hoisted = GoGcseHoistBlock(node) != nullptr;
    auto* address = static_cast<GoExprCvm*>(temporary->Clone(maker_));
    GoExprCvm* value = node;
    GoDependentLoadCvm* wrapper = GoCvm::NewDependentLoad(
        maker_, hoisted ? K::kDependentLoadMoved : K::kDependentLoad, address, value);
    wrapper->SetMark(node->Mark());
    GoExprCvm* top = wrapper;
    if (!wrapper->Type()->IsIdentical(node->Type()) && node->AsConst()) {
        // A constant takes the temporary's type; a conversion above the
        // wrapper gives the place its own type back.
        PaType* own = node->Type();
        GoExprCvm* constant = node;
        // Going through the unsigned form first keeps a widening from copying the sign. A 16-bit
        // -1 becomes 65535 and stays 65535 in a 32-bit temporary; the cast above the wrapper turns
        // it back into -1.
        if (own->IsPlainInteger() && own->UnsignedInteger()) {
            if (GoExprCvm* unsignedForm = ConvertConstant(constant, own->UnsignedInteger())) {
                delete wrapper->Op2()->CutSelf();
                unsignedForm->PasteUnder(wrapper, 2);
                constant = unsignedForm;
            }
        }
        if (GoExprCvm* converted = ConvertConstant(constant, wrapper->Type())) {
            delete wrapper->Op2()->CutSelf();
            converted->PasteUnder(wrapper, 2);
        }
        top = GoCvm::NewCast(wrapper, own, 0);
        // Mark 0 keeps the added cast out of the classes; otherwise it could be mistaken for an
        // occurrence when the nesting is counted.
        top->SetMark(0);
    }
    if (parent && position)
        top->PasteUnder(parent, position);
    return wrapper;
}

void GoGcseImpl::CreateRecords() {
    for (auto& [number, candidate] : candidates_) {
        GoGcseRecord& record = Record(number);
        record.classValue = candidate.valueNumber;
        GoExprCvm* first = candidate.occurrences.front();
        // The first occurrence fixes the type of the temporary, without qualifiers. Constants of
        // another type in the same class are converted to it when they are wrapped.
        record.temporary = maker_.NewTemporaryAddr(first->Type()->Unqualified(), false);
        std::vector<GoDependentLoadCvm*> wrappers;
        for (GoExprCvm* occurrence : candidate.occurrences) {
            GoDependentLoadCvm* wrapper = WrapOccurrence(occurrence, record.temporary);
            record.occurrences.insert(wrapper);
            wrappers.push_back(wrapper);
        }
    }
    // Which classes stand directly under which.
    for (auto& [number, record] : records_) {
        for (GoDependentLoadCvm* wrapper : record.occurrences) {
            GoCvm* parent = wrapper->Parent();
            if (parent && !parent->AsRoot())
                parent = parent->SkipTrivialParents();
            GoExprCvm* outer = parent ? parent->AsExpr() : nullptr;
            if (!outer || !outer->Mark() || outer->Kind() == K::kStore ||
                outer->Mark() == number || !candidates_.count(outer->Mark()))
                continue;
            // The outer number was just found among the candidates, and the first loop made a
            // record for each of those, so this call adds nothing to the table being walked.
            ++Record(outer->Mark()).contains[number];
            ++record.containedIn[outer->Mark()];
        }
    }
}

namespace {

// The wrappers nested in a wrapper's expression, not looking inside them.
void NestedWrappers(GoDependentLoadCvm* wrapper, std::vector<GoDependentLoadCvm*>& out) {
    std::vector<GoExprCvm*> pending;
    if (wrapper->Op2())
        pending.push_back(wrapper->Op2());
    while (!pending.empty()) {
        GoExprCvm* node = pending.back();
        pending.pop_back();
        if (GoDependentLoadCvm* nested = node->AsDependentLoad()) {
            out.push_back(nested);
            continue;
        }
        if (node->Op2())
            pending.push_back(node->Op2());
        if (node->Op1())
            pending.push_back(node->Op1());
    }
}

// Whether the value may be computed where the program did not compute it:
// no division by a variable or by 0, no floating arithmetic, and only loads
// of named variables at known offsets, nested classes as they are marked.
bool IsSpeculationSafe(const GoExprCvm* expression) {
    std::vector<const GoExprCvm*> pending{expression};
    while (!pending.empty()) {
        const GoExprCvm* node = pending.back();
        pending.pop_back();
        if (const GoDependentLoadCvm* nested = node->AsDependentLoad()) {
            // The answer for a nested wrapper was stored in bit 4 of its weight when its own class
            // was handled. This is why MarkSafeOccurrences finishes inner classes first.
            if (node != expression) {
                if (!(nested->Weight() & 4))
                    return false;
                continue;
            }
        }
        switch (node->Kind()) {
        case K::kDiv:
        case K::kRem: {
            const GoExprCvm* divisor = node->Op2();
            // The divisor may already be wrapped as an occurrence of its own class, so the
            // constant is looked for beneath the wrapper. x / 4 passes this test, x / y and x / 0
            // do not.
            if (divisor && divisor->AsDependentLoad())
                divisor = divisor->Op2();
            if (!divisor || !divisor->AsConst() || IsConstZero(divisor) ||
                IsFloating(divisor->Type()))
                return false;
            [[fallthrough]];
        }
        case K::kNeg:
        case K::kAdd:
        case K::kSub:
        case K::kMul:
            if (IsFloating(node->Type()))
                return false;
            break;
        case K::kLoad: {
            const GoIndExprCvm* load = node->AsIndExpr();
            if (!load->HasVariable() || !load->OffsetKnown() || IsVolatileRead(node))
                return false;
            break;
        }
        case K::kBitLoad:
        case K::kBitLoadSigned:
        case K::kFCall:
        case K::kICall:
        case K::kVCall:
        case K::kThunkCall:
            return false;
        default:
            // Any other node that accesses memory, such as a store, is refused; plain arithmetic
            // and addresses pass, and their operands are examined in turn.
            if (node->AsIndExpr() && !node->AsDependentLoad())
                return false;
            break;
        }
        if (node->Op1())
            pending.push_back(node->Op1());
        if (node->Op2())
            pending.push_back(node->Op2());
    }
    return true;
}

} // namespace

void GoGcseImpl::MarkSafeOccurrences(GoGcseRecord& start) {
    // Nested classes first: a depth-first walk over the classes of the
    // wrappers nested in each occurrence.
    std::set<uint32_t>& done = safetyDone_;
    struct Item {
        GoGcseRecord* record;
        bool expanded;
    };
    std::vector<Item> stack{{&start, false}};
    std::set<uint32_t> open;
    while (!stack.empty()) {
        Item item = stack.back();
        GoGcseRecord& record = *item.record;
        // A class can be pushed by several outer classes before its first visit is finished. The
        // later copies end here.
        if (done.count(record.valueNumber)) {
            stack.pop_back();
            continue;
        }
        if (!item.expanded) {
            stack.back().expanded = true;
            open.insert(record.valueNumber);
            for (GoDependentLoadCvm* wrapper : record.occurrences) {
                std::vector<GoDependentLoadCvm*> nested;
                NestedWrappers(wrapper, nested);
                for (GoDependentLoadCvm* inner : nested) {
                    auto found = records_.find(inner->Mark());
                    // Classes still open are not pushed again, so a cycle of classes nested in
                    // each other cannot loop forever. Such an inner wrapper is judged by the mark
                    // it has at that moment.
                    if (found != records_.end() && !done.count(found->first) &&
                        !open.count(found->first))
                        stack.push_back({&found->second, false});
                }
            }
            continue;
        }
        stack.pop_back();
        open.erase(record.valueNumber);
        done.insert(record.valueNumber);
        for (GoDependentLoadCvm* wrapper : record.occurrences) {
            const GoExprCvm* expression = wrapper->Op2();
            bool safe = expression && IsSpeculationSafe(expression);
            // Only bit 4 changes; the other bits of the weight are kept. Transform reads this bit
            // again when it adds the wrapper to the connector.
            wrapper->SetWeight(safe ? wrapper->Weight() | 4 : wrapper->Weight() & ~4);
        }
    }
}

void GoGcseImpl::ComputeSafety() {
    // safetyDone_ lasts across these calls, so a class already reached as a nested one is not
    // worked out twice.
    for (auto& [number, record] : records_)
        MarkSafeOccurrences(record);
}

void GoGcseImpl::Decide() {
    controller_->Select();
    // A rejected class keeps no wrappers.
    for (auto& [number, record] : records_)
        if (record.state == GoGcseRecord::kRejected)
            for (GoDependentLoadCvm* wrapper : record.occurrences)
                wrapper->SetWeight(0);
}

void GoGcseImpl::UnwrapDropped() {
    for (auto& [number, record] : records_) {
        // The wrappers are gathered first, because the removal below erases from the very set that
        // is being walked.
        std::vector<GoDependentLoadCvm*> dropped;
        for (GoDependentLoadCvm* wrapper : record.occurrences)
            if (wrapper->Weight() == 0)
                dropped.push_back(wrapper);
        for (GoDependentLoadCvm* wrapper : dropped) {
            GoCvm* parent = wrapper->Parent();
            GoExprCvm* conversion = nullptr;
            if (parent && parent->AsExpr()) {
                GoCvm* above = parent->Parent();
                GoDependentLoadCvm* outer = above ? above->AsDependentLoad() : nullptr;
                // An enclosing wrapper stands two levels up: this wrapper is an operand of the
                // expression that the outer one holds. Both sides of the count go down together,
                // so the two records keep agreeing.
                if (outer && records_.count(outer->Mark())) {
                    GoGcseRecord& y = records_[outer->Mark()];
                    --y.contains[number];
                    --record.containedIn[outer->Mark()];
                }
                if (parent->Kind() == K::kCast && wrapper->Op2() && wrapper->Op2()->AsConst())
                    conversion = parent->AsExpr();
            }
            // The same correction for classes directly beneath. Once this wrapper is gone, its
            // expression no longer counts as an occurrence that contains them.
            for (GoExprCvm* operand : {wrapper->Op2() ? wrapper->Op2()->Op1() : nullptr,
                                       wrapper->Op2() ? wrapper->Op2()->Op2() : nullptr}) {
                GoDependentLoadCvm* inner = operand ? operand->AsDependentLoad() : nullptr;
                if (inner && records_.count(inner->Mark())) {
                    --record.contains[inner->Mark()];
                    --records_[inner->Mark()].containedIn[number];
                }
            }
            record.occurrences.erase(wrapper);
            GoExprCvm* expression = wrapper->Op2();
            // The expression has to be detached before it replaces the wrapper; left in place, it
            // would still hang under the node that is deleted below.
            expression->CutSelf();
            wrapper->ReplaceWith(expression);
            // A cast over a wrapped constant has a bare constant under it now, so the two are
            // folded into one constant of the cast's type. If that does not fold, the cast simply
            // stays.
            if (conversion) {
                GoExprCvm* folded = ConvertConstant(conversion->Op1(), conversion->Type());
                if (folded) {
                    folded->SetMark(expression->Mark());
                    delete conversion->ReplaceWith(folded);
                }
            }
            delete wrapper;
        }
    }
}

uint32_t GoGcseImpl::Level(GoGcseRecord& start) {
    // One above the deepest class nested in any occurrence; iterative.
    if (start.level)
        return start.level;
    struct Item {
        GoGcseRecord* record;
        bool expanded;
    };
    std::vector<Item> stack{{&start, false}};
    std::set<uint32_t> open;
    // The stored counts and the wrappers actually found in the trees are combined, so a nesting
    // that only one of them shows still raises the level.
    auto nestedClasses = [&](GoGcseRecord& record) {
        std::set<uint32_t> classes;
        for (auto& [other, count] : record.contains)
            if (count > 0 && other != record.valueNumber)
                classes.insert(other);
        for (GoDependentLoadCvm* wrapper : record.occurrences) {
            std::vector<GoDependentLoadCvm*> nested;
            NestedWrappers(wrapper, nested);
            for (GoDependentLoadCvm* inner : nested)
                if (inner->Mark() != record.valueNumber && records_.count(inner->Mark()))
                    classes.insert(inner->Mark());
        }
        return classes;
    };
    while (!stack.empty()) {
        Item item = stack.back();
        GoGcseRecord& record = *item.record;
        if (record.level) {
            stack.pop_back();
            continue;
        }
        std::set<uint32_t> classes = nestedClasses(record);
        if (!item.expanded) {
            stack.back().expanded = true;
            open.insert(record.valueNumber);
            for (uint32_t other : classes) {
                GoGcseRecord& inner = records_[other];
                // An open class is not entered again. Its level still reads 0 when the inner class
                // is finished, so a cycle ends and adds nothing beyond level 1.
                if (!inner.level && !open.count(other))
                    stack.push_back({&inner, false});
            }
            continue;
        }
        uint32_t level = 1;
        for (uint32_t other : classes)
            level = std::max(level, records_[other].level + 1);
        record.level = level;
        open.erase(record.valueNumber);
        stack.pop_back();
    }
    return start.level;
}

void GoGcseImpl::AdoptNestedWrappers(GoExprCvm* clone) {
    std::vector<GoExprCvm*> pending{clone};
    while (!pending.empty()) {
        GoExprCvm* node = pending.back();
        pending.pop_back();
        if (GoDependentLoadCvm* nested = node->AsDependentLoad()) {
            if (nested->Mark()) {
                // Cloning a definition's value also clones the wrappers inside it. They must join
                // their classes here, or those classes would later be connected without them.
                auto found = records_.find(nested->Mark());
                if (found != records_.end())
                    found->second.occurrences.insert(nested);
            }
        }
        if (node->Op1())
            pending.push_back(node->Op1());
        if (node->Op2())
            pending.push_back(node->Op2());
    }
}

namespace {

// Gives the copy the value numbers of the original, node by node.
void CopyMarks(const GoExprCvm* original, GoExprCvm* copy) {
    // Original and clone have the same shape, so both are walked in step. Without the marks,
    // AdoptNestedWrappers could not find the class of a cloned wrapper.
    std::vector<std::pair<const GoExprCvm*, GoExprCvm*>> pending{{original, copy}};
    while (!pending.empty()) {
        auto [from, to] = pending.back();
        pending.pop_back();
        if (!from || !to)
            continue;
        to->SetMark(from->Mark());
        pending.push_back({from->Op1(), to->Op1()});
        pending.push_back({from->Op2(), to->Op2()});
    }
}

// A wrapper that no definition serves computes its value again.
void RevertUntied(GoExprCvm* expression) {
    std::vector<GoDependentLoadCvm*> untied;
    std::vector<GoExprCvm*> pending{expression};
    while (!pending.empty()) {
        GoExprCvm* node = pending.back();
        pending.pop_back();
        // An empty partner list means that no store feeds this load, so reading the temporary
        // would give an undefined value.
        if (GoDependentLoadCvm* load = node->AsDependentLoad())
            if (load->Partners().empty() && load->Parent())
                untied.push_back(load);
        if (node->Op1())
            pending.push_back(node->Op1());
        if (node->Op2())
            pending.push_back(node->Op2());
    }
    // Inner ones first, so that an outer one is still attached when its
    // turn comes.
    for (auto it = untied.rbegin(); it != untied.rend(); ++it) {
        GoDependentLoadCvm* load = *it;
        GoExprCvm* value = load->Op2();
        if (!value || !load->Parent())
            continue;
        value->CutSelf();
        load->ReplaceWith(value);
        delete load;
    }
}

} // namespace

GoDependentStoreCvm* GoGcseImpl::MakeDefinition(GoDependentLoadCvm* wrapper,
                                                GoVarAddrCvm* temporary) {
    // The value is cloned, not moved, because the wrapper keeps its own copy. RevertUntied needs
    // that copy if the wrapper ends up without a definition.
    GoExprCvm* value = wrapper->Op2()->Clone(maker_);
    if (!value)
        return nullptr;
    CopyMarks(wrapper->Op2(), value);
    if (value->AsConst()) {
        // The stored constant must have the type the temporary's address refers to, which can
        // differ from the type of the constant under the wrapper.
        PaType* type = temporary->Type()->ReferencedType();
        if (type && !value->Type()->IsIdentical(type)) {
            if (GoExprCvm* converted = ConvertConstant(value, type)) {
                delete value;
                value = converted;
            }
        }
    }
    auto* address = static_cast<GoExprCvm*>(temporary->Clone(maker_));
    GoDependentStoreCvm* store = GoCvm::NewDependentStore(K::kDependentStore, address, value);
    store->SetMark(wrapper->Mark());
    GoRootCvm* holder = wrapper->FindRoot();
    GoRootCvm* root = GoCvm::NewExprStatement(store);
    // The definition becomes a statement of its own directly before the one that holds the
    // wrapper, and in the same block. Candidates were refused when an earlier part of their
    // statement could change their inputs, so computing the value ahead of it is possible.
    root->InsertBefore(holder);
    root->SetBlock(holder->Block());
    AdoptNestedWrappers(value);
    return store;
}

void GoGcseImpl::Transform(GoBasicBlock* blocks) {
    std::vector<GoGcseRecord*> order;
    for (auto& [number, record] : records_)
        if (record.state != GoGcseRecord::kRejected)
            order.push_back(&record);
    // Levels are computed before sorting, because the comparison reads them and they must not
    // change while it runs.
    for (GoGcseRecord* record : order)
        Level(*record);
    // Highest level first; equal levels by decreasing value number.
    std::stable_sort(order.begin(), order.end(), [](GoGcseRecord* a, GoGcseRecord* b) {
        if (a->level != b->level)
            return a->level > b->level;
        return a->valueNumber > b->valueNumber;
    });
    std::unordered_set<int> listed;
    for (GoBasicBlock* block = blocks; block; block = block->Next())
        listed.insert(block->Number());
    for (GoGcseRecord* record : order) {
        if (record->occurrences.empty())
            continue;
        GoGcseConnector connector(function_, *controller_);
        // While this pointer is set, wrappers and stores destroyed during the connecting are also
        // removed from the connector. It is cleared before the local connector ends.
        connector_ = &connector;
        // The class's wrappers by block, each with its root; a definition
        // made for one block leaves the wrappers in their trees.
        std::map<int, std::vector<std::pair<GoDependentLoadCvm*, GoRootCvm*>>> groups;
        GoRootFinder roots;
        for (GoDependentLoadCvm* wrapper : record->occurrences) {
            GoRootCvm* root = roots.Of(wrapper);
            if (!root || !root->Block())
                continue;
            groups[root->Block()->Number()].push_back({wrapper, root});
        }
        for (auto& [blockNumber, wrappers] : groups) {
            std::map<GoRootCvm*, GoDependentLoadCvm*> noted;
            GoBasicBlock* block = wrappers.front().second->Block();
            for (auto [wrapper, root] : wrappers) {
                // Several wrappers of the class in one statement leave only the last one here. Any
                // of them will do, as they share the value number and the definition goes before
                // the whole statement.
                noted[root] = wrapper;
                // One unsafe occurrence withdraws the permission for the whole class, not just for
                // its own block.
                if (!(wrapper->Weight() & 4))
                    connector.ClearSpeculationSafe();
                connector.AddLoad(wrapper);
            }
            // Each block gets at most one definition, before its first statement with a wrapper.
            // With occurrences in the second and fourth statements, only the second gets one ahead
            // of it. Leaving the loop at once also means the walk never continues over the changed
            // list.
            for (GoCvmList::Iterator it = block->Begin(); it.current; block->IteratorNext(it)) {
                auto found = noted.find(it.current);
                if (found == noted.end())
                    continue;
                if (GoDependentStoreCvm* definition =
                        MakeDefinition(found->second, record->temporary))
                    connector.AddStore(definition);
                break;
            }
        }
        connector.ConnectNodes(blocks, listed);
        connector_ = nullptr;
    }
    // This waits until all classes are connected, because a wrapper in a class not yet handled has
    // no partners either and would be undone too early.
    for (GoBasicBlock* block = blocks; block; block = block->Next())
        for (GoCvmList::Iterator it = block->Begin(); it.current; block->IteratorNext(it))
            if (it.current->AsRootExpr() && it.current->Op1())
                RevertUntied(it.current->Op1());
}
