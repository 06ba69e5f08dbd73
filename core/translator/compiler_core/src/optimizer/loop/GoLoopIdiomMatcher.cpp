// Loop idiom replacement: patterns, the candidate and the matcher.

#include "optimizer/loop/GoLoopIdiomMatcher.h"

#include "optimizer/GoConstEval.h"
#include "optimizer/GoCtrlFlow.h"
#include "optimizer/GoCvmExpr.h"
#include "optimizer/GoCvmRoot.h"
#include "optimizer/GoDataFlow.h"
#include "optimizer/GoFunction.h"
#include "optimizer/GoMaker.h"
#include "optimizer/GoTargetSettings.h"
#include "optimizer/GoVar.h"
#include "optimizer/loop/GoLoopCounter.h"
#include "optimizer/loop/GoLoopInfo.h"
#include "optimizer/loop/GoLoopOptimizer.h"
#include "optimizer/loop/GoLoopRangeValues.h"
#include "parser/GoBuilder.h"
#include "parser/qor_specific/PaSymbolQor.h"
#include "parser/qor_specific/PaTypeQor.h"

#include <algorithm>
#include <utility>

using K = GoCvmConstants;
using P = GoLoopIdiomPattern;

namespace {

// Patterns only form over shallow trees; deeper operands are looked at as
// invariants alone.
constexpr int kMaxPatternDepth = 32;

GoIndExprCvm* StoreOf(GoRootCvm* root) {
    if (!root || root->Kind() != K::kExprStatement || !root->Op1())
        return nullptr;
    return root->Op1()->AsIndExpr(K::kStore);
}

// The variable a store writes as a plain variable, else null.
GoVar* PlainStoreVariable(GoRootCvm* root) {
    GoIndExprCvm* store = StoreOf(root);
    GoVarAddrCvm* address = store ? GoNonVolatileVarAddr(store->Op1()) : nullptr;
    return address ? address->Variable() : nullptr;
}

GoVar* LoadedVariable(const GoExprCvm* load) {
    const GoExprCvm* address = load ? load->Op1() : nullptr;
    const GoVarAddrCvm* plain = address ? address->AsVarAddr() : nullptr;
    return plain ? plain->Variable() : nullptr;
}

bool IsConditionalJump(const GoRootCvm* root) {
    return root && root->Kind() == K::kJumpIfTrue;
}

GoJumpCvm* FinalJump(GoBasicBlock* block) {
    GoRootCvm* last = block ? block->Last() : nullptr;
    return last ? last->AsJump() : nullptr;
}

GoJumpCvm* JumpBeforeFinal(GoBasicBlock* block) {
    GoRootCvm* last = block ? block->Last() : nullptr;
    GoRootCvm* before = last ? last->PrevIn(block->First()) : nullptr;
    return IsConditionalJump(before) ? before->AsJump() : nullptr;
}

uint64_t ValueOf(const SsValue& value) {
    return uint64_t(value.ToWord(0)) | (uint64_t(value.ToWord(1)) << 32);
}

// The integer type in which a scalar of the type advances.
PaType* StepType(PaType* type) {
    if (type && type->AsPointer())
        return GoBuilder::PointerOffsetType(type);
    return type;
}

} // namespace

// ---------------------------------------------------------------------------
// Calls and variable addresses

GoVarAddrCvm* GoNonVolatileVarAddr(GoExprCvm* node) {
    GoVarAddrCvm* address = node ? node->AsVarAddr() : nullptr;
    GoVar* variable = address ? address->Variable() : nullptr;
    if (!variable || !variable->Type() || variable->Type()->IsVolatile())
        return nullptr;
    return address;
}

bool GoCallRoutineId(const GoExprCvm* node, uint32_t& number) {
    if (!node)
        return false;
    if (const GoICallCvm* call = node->AsICall()) {
        auto word = reinterpret_cast<uintptr_t>(call->Routine());
        if (word > UINT32_MAX)
            return false;
        number = static_cast<uint32_t>(word);
        return true;
    }
    if (node->Kind() != K::kFCall || !node->Op1())
        return false;
    const GoFuncAddrCvm* callee = node->Op1()->AsFuncAddr();
    PaSymbol* symbol = callee ? callee->Function() : nullptr;
    PaFunctionSymbol* function = symbol ? symbol->AsFunctionSymbol() : nullptr;
    auto* numbered = dynamic_cast<GoRoutineNumbered*>(function);
    return numbered && numbered->RoutineNumber(number);
}

int32_t GoCallAsOperator(GoExprCvm* node, GoTargetSettings& settings, GoExprCvm*& first,
                         GoExprCvm*& second) {
    first = node->Op1();
    second = node->Op2();
    uint32_t routine = 0;
    int32_t kind = 0;
    if (node->Kind() != K::kFCall || !GoCallRoutineId(node, routine) ||
        !settings.FindRoutine(routine, kind))
        return node->Kind();
    GoExprCvm* list = node->Op2();
    GoExprCvm* a = list && list->Kind() == K::kArg ? list->Op2() : nullptr;
    GoExprCvm* rest = list && list->Kind() == K::kArg ? list->Op1() : nullptr;
    GoExprCvm* b = rest && rest->Kind() == K::kArg ? rest->Op2() : nullptr;
    if (!a) {
        first = node->Op1();
        second = node->Op2();
        return node->Kind();
    }
    first = a;
    second = b;
    return kind;
}

// ---------------------------------------------------------------------------
// Patterns

GoLoopIdiomPattern* GoLoopIdiomPattern::Combine(GoExprCvm* node, int32_t kind,
                                                GoLoopIdiomPattern* left,
                                                GoLoopIdiomPattern* right) {
    if (!left)
        return nullptr;
    if (kind == K::kCast) {
        if (left->Type() == kElement)
            return new GoLoopIdiomPattern(node, kConvertedElement, left, nullptr);
        if (left->Type() == kElementTimesElement)
            return new GoLoopIdiomPattern(node, kConvertedProduct, left, nullptr);
        return nullptr;
    }
    if (!right)
        return nullptr;
    if (kind == K::kAdd || kind == K::kMul) {
        if (right->Type() == kVariable || left->Type() == kInvariant)
            std::swap(left, right);
    }
    int32_t a = left->Type();
    int32_t b = right->Type();
    bool leftElement = left->IsElement();
    bool rightElement = right->IsElement();
    int32_t type = 0;
    switch (kind) {
    case K::kAdd:
        if (leftElement && b == kInvariant)
            type = kElementPlusInvariant;
        else if (leftElement && rightElement)
            type = kElementPlusElement;
        else if (a == kVariable && rightElement)
            type = kVariablePlusElement;
        else if (a == kVariable && (b == kElementTimesElement || b == kConvertedProduct))
            type = kVariablePlusProduct;
        break;
    case K::kSub:
        if (leftElement && rightElement)
            type = kElementMinusElement;
        break;
    case K::kMul:
        if (leftElement && b == kInvariant)
            type = kElementTimesInvariant;
        else if (leftElement && rightElement)
            type = kElementTimesElement;
        else if (a == kVariable && rightElement)
            type = kVariableTimesElement;
        break;
    case K::kLt:
    case K::kGe:
        if (leftElement && b == kVariable)
            type = kElementComparedWithVariable;
        else if (a == kVariable && rightElement)
            type = kVariableComparedWithElement;
        break;
    default:
        break;
    }
    return type ? new GoLoopIdiomPattern(node, type, left, right) : nullptr;
}

GoLoopIdiomPattern* GoLoopIdiomPattern::Apply(GoExprCvm* call, GoLoopIdiomPattern* argument) {
    uint32_t routine = 0;
    if (!argument || !GoCallRoutineId(call, routine))
        return nullptr;
    int32_t type = 0;
    switch (argument->Type()) {
    case kElement:
    case kConvertedElement:
        type = 18;
        break;
    case kElementPlusInvariant:
        type = 19;
        break;
    case kElementTimesInvariant:
        type = 20;
        break;
    case kElementPlusElement:
        type = 21;
        break;
    case kElementMinusElement:
        type = 22;
        break;
    case kElementTimesElement:
        type = 23;
        break;
    case kVariablePlusElement:
        type = 26;
        break;
    case kVariableTimesElement:
        type = 27;
        break;
    case kVariablePlusProduct:
        type = 28;
        break;
    default:
        return nullptr;
    }
    return new GoLoopIdiomPattern(call, type, argument, nullptr);
}

void GoLoopIdiomPattern::Collect(int32_t type, std::vector<const GoLoopIdiomPattern*>& out) const {
    // Patterns nest a few levels at most; a stack keeps the walk flat.
    std::vector<const GoLoopIdiomPattern*> pending{this};
    while (!pending.empty()) {
        const GoLoopIdiomPattern* p = pending.back();
        pending.pop_back();
        if (p->type_ == type) {
            out.push_back(p);
            continue;
        }
        if (p->right_)
            pending.push_back(p->right_);
        if (p->left_)
            pending.push_back(p->left_);
    }
}

GoExprCvm* GoLoopIdiomPattern::FindVariable() const {
    std::vector<const GoLoopIdiomPattern*> found;
    Collect(kVariable, found);
    return found.empty() ? nullptr : found.front()->node_;
}

GoExprCvm* GoLoopIdiomPattern::FindInvariant() const {
    std::vector<const GoLoopIdiomPattern*> found;
    Collect(kInvariant, found);
    return found.empty() ? nullptr : found.front()->node_;
}

GoExprCvm* GoLoopIdiomPattern::FindFirstElement() const {
    std::vector<const GoLoopIdiomPattern*> found;
    Collect(kElement, found);
    return found.empty() ? nullptr : found[0]->node_;
}

GoExprCvm* GoLoopIdiomPattern::FindSecondElement() const {
    std::vector<const GoLoopIdiomPattern*> found;
    Collect(kElement, found);
    return found.size() < 2 ? nullptr : found[1]->node_;
}

bool GoLoopIdiomPattern::AppliedRoutine(uint32_t& routine) const {
    return IsApplied() && GoCallRoutineId(node_, routine);
}

// ---------------------------------------------------------------------------
// The candidate

bool GoLoopIdiomCandidate::Set(int32_t idiom, PaType* result, PaType* element, GoRootCvm* matched,
                               GoExprCvm* const (&found)[3], bool mismatch) {
    if (kind != kNone)
        return false;
    kind = idiom;
    resultType = result;
    elementType = element;
    statement = matched;
    for (int n = 0; n < 3; ++n)
        addresses[n] = found[n];
    strideMismatch = mismatch;
    return true;
}

void GoLoopIdiomCandidate::SetCountType(PaType* comparisonType) {
    PaType* type = StepType(comparisonType);
    countType = type ? type->UnsignedInteger() : nullptr;
}

void GoLoopIdiomCandidate::NarrowCountType(uint64_t n) {
    while (countType) {
        PaType* smaller = countType->NextLesserInteger();
        int64_t min = 0;
        int64_t max = 0;
        if (!smaller || !GoIntegerLimits(smaller, min, max) || uint64_t(max) <= n)
            return;
        countType = smaller;
    }
}

bool GoLoopIdiomCandidate::FindDescriptor(GoTargetSettings& settings) {
    if (kind == kNone || strideMismatch)
        return false;
    GoLoopIdiomQuery query;
    query.kind = kind;
    query.elementType = elementType;
    query.resultType = resultType;
    query.countType = countType;
    for (int n = 0; n < 3; ++n)
        query.addressTypes[n] = addresses[n] ? addresses[n]->Type() : nullptr;
    query.hasTripCount = hasTripCount;
    query.tripCount = tripCount;
    query.applied = applied ? 1 : 0;
    query.appliedRoutine = appliedRoutine;
    return settings.FindLoopIdiom(query, binding);
}

GoExprCvm* GoLoopIdiomCandidate::SpillToTemporary(GoExprCvm* expression, GoRootCvm* before) {
    PaType* type = expression->Type();
    GoVarAddrCvm* address = maker_.NewTemporaryAddr(type, false);
    GoExprCvm* load = GoCvm::NewLoad(type, address->Clone(maker_), nullptr, 0);
    GoRootCvm* set =
        GoCvm::NewExprStatement(GoCvm::NewStore(type, address, expression, nullptr, 0));
    set->InsertBefore(before);
    set->SetBlock(before->Block());
    return load;
}

namespace {

// The expression in the type; a constant is made anew.
GoExprCvm* Converted(GoExprCvm* expression, PaType* type) {
    if (!type || !expression->Type() || expression->Type()->IsIdentical(type))
        return expression;
    if (const GoConstCvm* constant = expression->AsConst();
        constant && type->AsInteger() && expression->Type()->AsInteger()) {
        auto bits = static_cast<uint64_t>(GoWrapToType(int64_t(constant->Value64()), type));
        GoExprCvm* converted = GoCvm::NewConstInt64(static_cast<uint32_t>(bits),
                                                    static_cast<uint32_t>(bits >> 32), type);
        GoLoopOptimizerState::DeferDelete(expression);
        return converted;
    }
    return GoCvm::NewCast(expression, type, 0);
}

} // namespace

void GoLoopIdiomCandidate::Replace(GoExprCvm* count) {
    GoIndExprCvm* store = StoreOf(statement);
    GoExprCvm* arguments = GoCvm::NewArgListEnd();
    arguments = GoCvm::NewArg(arguments, Converted(count, binding.countType));
    if (invariant) {
        GoCvm* cut = invariant->CutSelf();
        GoExprCvm* spilled = SpillToTemporary(cut ? cut->AsExpr() : invariant, statement);
        arguments = GoCvm::NewArg(arguments, Converted(spilled, binding.elementType));
    }
    bool scalar = GoIsValidIdiomSelector(kind);
    if (scalar) {
        GoExprCvm* current = GoCvm::NewLoadLike(resultType, store->Op1()->Clone(maker_), store);
        arguments = GoCvm::NewArg(arguments, Converted(current, binding.resultType));
    }
    GoExprCvm* order[3] = {addresses[0], addresses[1], addresses[2]};
    if (binding.exchangeFirstTwo)
        std::swap(order[0], order[1]);
    else if (binding.exchangeSecondAndThird)
        std::swap(order[1], order[2]);
    for (int n = 2; n >= 0; --n) {
        if (!order[n])
            continue;
        arguments =
            GoCvm::NewArg(arguments, Converted(order[n]->Clone(maker_), binding.addressTypes[n]));
    }
    auto* routine = reinterpret_cast<void*>(static_cast<uintptr_t>(binding.routine));
    GoExprCvm* call = GoCvm::NewICall(binding.resultType, arguments, routine, store->Scope());

    if (!scalar) {
        GoRootCvm* holder = GoCvm::NewExprStatement(call);
        holder->InsertBefore(statement);
        holder->SetBlock(statement->Block());
        GoLoopOptimizerState::DeferDelete(statement);
        return;
    }
    GoExprCvm* value = call;
    if (resultType->Parst() != binding.resultType->Parst()) {
        GoVarAddrCvm* address = maker_.NewTemporaryAddr(binding.resultType, false);
        GoExprCvm* load = GoCvm::NewLoad(binding.resultType, address->Clone(maker_), nullptr, 0);
        GoRootCvm* set =
            GoCvm::NewExprStatement(GoCvm::NewStore(binding.resultType, address, call, nullptr, 0));
        set->InsertBefore(statement);
        set->SetBlock(statement->Block());
        value = GoCvm::NewCast(load, resultType, 0);
    }
    GoLoopOptimizerState::DeferDelete(store->Op2()->ReplaceWith(value));
    if (guard) {
        // The statement now runs whenever its block's predecessor does.
        GoBasicBlock* block = guard->Block();
        GoJumpCvm* final = FinalJump(block);
        if (final && final != guard)
            final->SetTarget(statement->Block()->Label());
        guard->SetTarget(nullptr);
        GoLoopOptimizerState::DeferDelete(guard);
    }
}

// ---------------------------------------------------------------------------
// The matcher

GoLoopIdiomMatcher::GoLoopIdiomMatcher(GoLoopInfo* info, GoLoopOptimizerState& state,
                                       GoLoopMaker& maker, GoTargetSettings& settings)
    : info_(info), state_(state), maker_(maker), settings_(settings), constants_(&maker),
      candidate_(maker) {}

GoLoopIdiomMatcher::~GoLoopIdiomMatcher() = default;

bool GoLoopIdiomMatcher::Run(GoLoopInfo* info, GoLoopOptimizerState& state, GoLoopMaker& maker) {
    return Run(info, state, maker, state.Function().TargetSettings());
}

bool GoLoopIdiomMatcher::Run(GoLoopInfo* info, GoLoopOptimizerState& state, GoLoopMaker& maker,
                             GoTargetSettings& settings) {
    if (!info)
        return false;
    GoLoopIdiomMatcher matcher(info, state, maker, settings);
    return matcher.Replace();
}

GoLoopIdiomPattern* GoLoopIdiomMatcher::Keep(GoLoopIdiomPattern* pattern) {
    if (pattern)
        patterns_.emplace_back(pattern);
    return pattern;
}

bool GoLoopIdiomMatcher::IsUsableCounterLinear(const GoExprCvm* expression,
                                               GoLoopCounterInfo* out) {
    GoLoopCounterInfo description;
    if (!info_->IsCounterLinear(expression, description, 0) || !info_->IsCounterUsable(description))
        return false;
    if (out)
        *out = description;
    return true;
}

GoLoopIdiomPattern* GoLoopIdiomMatcher::Classify(GoExprCvm* node, int depth) {
    if (!node)
        return nullptr;
    GoExprCvm* first = nullptr;
    GoExprCvm* second = nullptr;
    int32_t kind = GoCallAsOperator(node, settings_, first, second);
    bool shallow = depth < kMaxPatternDepth;
    if (shallow && (kind == K::kICall || kind == K::kFCall)) {
        GoExprCvm* list = kind == K::kICall ? node->Op1() : node->Op2();
        if (list && list->Kind() == K::kArg && list->Op1() &&
            list->Op1()->Kind() == K::kArgListEnd) {
            if (GoLoopIdiomPattern* argument = Classify(list->Op2(), depth + 1))
                return Keep(P::Apply(node, argument));
            return nullptr;
        }
    } else if (shallow && (kind == K::kAdd || kind == K::kSub || kind == K::kMul ||
                           kind == K::kCast || kind == K::kLt || kind == K::kGe)) {
        if (GoLoopIdiomPattern* left = Classify(first, depth + 1)) {
            GoLoopIdiomPattern* right = second ? Classify(second, depth + 1) : nullptr;
            if (GoLoopIdiomPattern* combined = Keep(P::Combine(node, kind, left, right)))
                return combined;
        }
    } else if (kind == K::kLoad) {
        if (GoVarAddrCvm* address = GoNonVolatileVarAddr(node->Op1())) {
            auto found = variables_.find(address->Variable()->Number());
            if (found == variables_.end()) {
                return Keep(new GoLoopIdiomPattern(
                    node, info_->IsInvariant(node) ? P::kInvariant : P::kVariable, nullptr,
                    nullptr));
            }
            // A value stored earlier in the iteration stands for itself when
            // its store runs before every use.
            const Entry& entry = found->second;
            if (entry.pattern && entry.root && current_ &&
                GoBasicBlock::Dominates(entry.root->Block(), current_))
                return entry.pattern;
        } else if (node->Type() && node->Type()->AsScalar() && GoCvm::IsNonVolatileAccess(node) &&
                   IsUsableCounterLinear(node->Op1())) {
            return Keep(new GoLoopIdiomPattern(node, P::kElement, nullptr, nullptr));
        }
    }
    if (info_->IsInvariant(node))
        return Keep(new GoLoopIdiomPattern(node, P::kInvariant, nullptr, nullptr));
    return nullptr;
}

bool GoLoopIdiomMatcher::StrideMismatch(const GoExprCvm* address, const PaType* element) {
    GoLoopCounterInfo description;
    int64_t step = 0;
    if (!address || !element || !info_->IsCounterLinear(address, description, 0) ||
        !description.Step(step))
        return true;
    return step * description.Multiplier() != int64_t(element->Size());
}

bool GoLoopIdiomMatcher::MatchReduction(GoRootCvm* root, GoVar* variable,
                                        GoLoopIdiomPattern* pattern) {
    int32_t kind = -1;
    switch (pattern ? pattern->Shape() : 0) {
    case P::kVariablePlusElement:
        kind = 0;
        break;
    case P::kVariableTimesElement:
        kind = 1;
        break;
    case P::kVariablePlusProduct:
        kind = 2;
        break;
    default:
        return false;
    }
    if (LoadedVariable(pattern->FindVariable()) != variable)
        return false;
    GoExprCvm* first = pattern->FindFirstElement();
    GoExprCvm* second = kind == 2 ? pattern->FindSecondElement() : nullptr;
    if (!first || (kind == 2 && (!second || second->Type()->Parst() != first->Type()->Parst())))
        return false;
    bool mismatch = StrideMismatch(first->Op1(), first->Type()) ||
                    (second && StrideMismatch(second->Op1(), second->Type()));
    GoExprCvm* const addresses[3] = {first->Op1(), second ? second->Op1() : nullptr, nullptr};
    if (!candidate_.Set(kind, variable->Type(), first->Type(), root, addresses, mismatch))
        return false;
    uint32_t routine = 0;
    if (pattern->AppliedRoutine(routine)) {
        candidate_.applied = true;
        candidate_.appliedRoutine = routine;
    }
    return true;
}

bool GoLoopIdiomMatcher::MatchElementStore(GoRootCvm* root, GoIndExprCvm* store) {
    if (!GoCvm::IsNonVolatileAccess(store))
        return false;
    GoLoopIdiomPattern* pattern = Classify(store->Op2());
    int32_t kind = -1;
    switch (pattern ? pattern->Shape() : 0) {
    case P::kElement:
    case P::kConvertedElement:
        kind = 6;
        break;
    case P::kInvariant:
        kind = 5;
        break;
    case P::kElementPlusInvariant:
        kind = 8;
        break;
    case P::kElementTimesInvariant:
        kind = 7;
        break;
    case P::kElementPlusElement:
        kind = 9;
        break;
    case P::kElementMinusElement:
        kind = 10;
        break;
    case P::kElementTimesElement:
        kind = 11;
        break;
    default:
        return false;
    }
    GoExprCvm* first = pattern->FindFirstElement();
    GoExprCvm* second = pattern->FindSecondElement();
    if (first && second && first->Type()->Parst() != second->Type()->Parst())
        return false;
    if (kind != 5 && !first)
        return false;
    PaType* destination = store->Type();
    bool mismatch = StrideMismatch(store->Op1(), destination) ||
                    (first && StrideMismatch(first->Op1(), first->Type())) ||
                    (second && StrideMismatch(second->Op1(), second->Type()));
    GoExprCvm* const addresses[3] = {store->Op1(), first ? first->Op1() : nullptr,
                                     second ? second->Op1() : nullptr};
    PaType* element = first ? first->Type() : destination;
    if (!candidate_.Set(kind, destination, element, root, addresses, mismatch))
        return false;
    candidate_.invariant = pattern->FindInvariant();
    uint32_t routine = 0;
    if (pattern->AppliedRoutine(routine)) {
        candidate_.applied = true;
        candidate_.appliedRoutine = routine;
    }
    return true;
}

bool GoLoopIdiomMatcher::MatchSearch(GoRootCvm* root, GoVar* variable,
                                     GoLoopIdiomPattern* pattern) {
    if (!pattern || pattern->Type() != P::kElement || statements_.empty())
        return false;
    Listed last = statements_.back();
    if (!IsConditionalJump(last.root) || !last.pattern)
        return false;
    GoLoopIdiomPattern* comparison = last.pattern;
    bool variableFirst = comparison->Type() == P::kVariableComparedWithElement;
    GoLoopIdiomPattern* variableSide = variableFirst ? comparison->Left() : comparison->Right();
    GoLoopIdiomPattern* elementSide = variableFirst ? comparison->Right() : comparison->Left();
    if (!variableSide || variableSide->Type() != P::kVariable ||
        LoadedVariable(variableSide->Node()) != variable)
        return false;
    // The compared element must be the one stored.
    GoExprCvm* compared = elementSide ? elementSide->FindFirstElement() : nullptr;
    if (!compared || !compared->Op1()->Equals(pattern->Node()->Op1()))
        return false;
    for (GoRootCvm* r = root->NextIn(root->Block()->First()); r;
         r = r->NextIn(root->Block()->First())) {
        if (r->Kind() != K::kGoto && r->Kind() != K::kSync)
            return false;
    }
    GoJumpCvm* jump = last.root->AsJump();
    bool toStatement = jump->Target() == root->Block()->Label();
    bool lessThan = comparison->Node()->Kind() == K::kLt;
    // Whether the store happens when the element is below the variable.
    bool storesSmaller = (toStatement == lessThan) != variableFirst;
    int32_t kind = storesSmaller ? 3 : 4;
    GoExprCvm* element = pattern->Node();
    GoExprCvm* const addresses[3] = {element->Op1(), nullptr, nullptr};
    if (!candidate_.Set(kind, variable->Type(), element->Type(), root, addresses,
                        StrideMismatch(element->Op1(), element->Type())))
        return false;
    statements_.pop_back();
    candidate_.guard = jump;
    variables_[variable->Number()].pattern = nullptr;
    return true;
}

bool GoLoopIdiomMatcher::ClassifyRoot(GoRootCvm* root) {
    int32_t kind = root->Kind();
    if (kind == K::kGoto || kind == K::kSync)
        return true;
    if (kind == K::kJumpIfTrue) {
        GoRootCvm* next = root->NextIn(root->Block()->First());
        GoExprCvm* condition = root->Op1();
        if (info_->IsExitJump(root) || (next && next->AsJump() && info_->IsExitJump(next))) {
            candidate_.SetCountType(condition ? condition->Type() : nullptr);
            return true;
        }
        GoLoopIdiomPattern* pattern = Classify(condition);
        if (!pattern || (pattern->Type() != P::kElementComparedWithVariable &&
                         pattern->Type() != P::kVariableComparedWithElement))
            return false;
        GoExprCvm* load = pattern->FindVariable();
        GoVar* variable = LoadedVariable(load);
        if (!variable)
            return false;
        statements_.push_back({root, pattern});
        Entry& entry = variables_[variable->Number()];
        entry.root = root;
        entry.pattern = pattern;
        return true;
    }
    GoIndExprCvm* store = StoreOf(root);
    if (!store)
        return false;
    GoExprCvm* value = store->Op2();
    if (GoVarAddrCvm* address = GoNonVolatileVarAddr(store->Op1())) {
        GoVar* variable = address->Variable();
        if (info_->IsInvariant(value) || IsUsableCounterLinear(value)) {
            scalarAttributes_ = store->Scope();
            Entry& entry = variables_[variable->Number()];
            entry.root = root;
            entry.pattern = nullptr;
            scalarStores_.push_back(root);
            return true;
        }
        GoLoopIdiomPattern* pattern = Classify(value);
        if (MatchReduction(root, variable, pattern) || MatchSearch(root, variable, pattern))
            return true;
        if (!pattern)
            return false;
        Entry& entry = variables_[variable->Number()];
        entry.root = root;
        entry.pattern = pattern;
        statements_.push_back({root, pattern});
        return true;
    }
    if (IsUsableCounterLinear(store->Op1()))
        return MatchElementStore(root, store);
    return false;
}

bool GoLoopIdiomMatcher::ScanLoop() {
    GoBasicBlock* header = info_->Header();
    GoLoop* loop = info_->Loop();
    if (!header || !loop)
        return false;
    if (!GoLoopSingleLatch(loop, candidate_.latch))
        return false;
    std::vector<GoBasicBlock*> blocks;
    GoLoopBlocksWithInner(loop, blocks);
    // Dominators first, so that a value stored in the iteration is known
    // before its uses.
    std::stable_sort(blocks.begin(), blocks.end(), [](GoBasicBlock* a, GoBasicBlock* b) {
        return a->DominatorOrderNumber() > b->DominatorOrderNumber();
    });
    for (GoBasicBlock* block : blocks) {
        if (info_->EndsInExitTest(block)) {
            if (block->Successors() != 2 || candidate_.exitBlock)
                return false;
            candidate_.exitBlock = block;
        }
        current_ = block;
        GoRootCvm* label = block->First();
        for (GoRootCvm* root = label ? label->NextIn(label) : nullptr; root;
             root = root->NextIn(label)) {
            if (!ClassifyRoot(root))
                return false;
        }
    }
    current_ = nullptr;
    if (!candidate_.exitBlock || !candidate_.countType || !candidate_.statement ||
        !candidate_.latch)
        return false;
    for (const Listed& listed : statements_) {
        // A guard that no search took would be lost with its branch.
        if (IsConditionalJump(listed.root))
            return false;
        GoVar* variable = PlainStoreVariable(listed.root);
        if (!variable || !info_->IsLoopLocal(variable))
            return false;
    }
    // A scalar that outlives the loop is only kept right when its store runs
    // in every iteration.
    for (GoRootCvm* root : scalarStores_) {
        GoVar* variable = PlainStoreVariable(root);
        if (variable && !info_->IsLoopLocal(variable) &&
            !GoBasicBlock::Dominates(root->Block(), candidate_.latch))
            return false;
    }
    if (const SsValue* trips = info_->TripCount()) {
        uint64_t n = ValueOf(*trips);
        candidate_.hasTripCount = true;
        candidate_.tripCount = n;
    }
    return true;
}

GoExprCvm* GoLoopIdiomMatcher::TripCountExpr() {
    PaType* type = info_->CounterType();
    if (const SsValue* trips = info_->TripCount()) {
        if (!type)
            return nullptr;
        uint64_t n = ValueOf(*trips);
        return constants_.NewConstant(static_cast<uint32_t>(n), static_cast<uint32_t>(n >> 32),
                                      type);
    }
    GoExprCvm* count = info_->CloneTripCountExpr(maker_);
    if (!count)
        return nullptr;
    // The count is computed inside the loop: it may read nothing the loop
    // writes.
    GoDataFlow* flow = state_.Function().DataFlow();
    GeBitVector written;
    std::vector<GoBasicBlock*> blocks;
    GoLoopBlocksWithInner(info_->Loop(), blocks);
    for (GoBasicBlock* block : blocks) {
        if (flow)
            written.UnionWith(flow->DefSets().ForBlock(block));
    }
    for (GoCvm* node = count->FirstLeaf(); node; node = node->NextPostOrder()) {
        const GoIndExprCvm* access = node->AsIndExpr();
        if (access || node->AsCall()) {
            if (!flow || !access || node->Kind() != K::kLoad || !access->HasVariable() ||
                access->Variable()->IsIndirect() || written.Test(access->Variable()->Number())) {
                GoLoopOptimizerState::DeferDelete(count);
                return nullptr;
            }
        }
        if (node == count)
            break;
    }
    return count;
}

GoExprCvm* GoLoopIdiomMatcher::CastTo(GoExprCvm* expression, PaType* type) {
    return Converted(expression, type);
}

GoRootCvm* GoLoopIdiomMatcher::Inserted(GoRootCvm* root, GoRootCvm* before) {
    root->InsertBefore(before);
    root->SetBlock(before->Block());
    return root;
}

void GoLoopIdiomMatcher::CollectScalarStores(GoBasicBlock* block) {
    GoRootCvm* label = block->First();
    for (GoRootCvm* root = block->Last(); root && root != label; root = root->PrevIn(label)) {
        if (GoVar* variable = PlainStoreVariable(root))
            noted_.emplace(variable->Number(), root);
    }
}

GoRootCvm* GoLoopIdiomMatcher::FinalValueStore(GoIndExprCvm* model, GoExprCvm* start, GoExprCvm* k,
                                               const GoLoopCounterInfo& counter, int64_t step,
                                               GoRootCvm* insertion) {
    PaType* type = model->Type();
    PaType* stepType = StepType(type);
    int64_t factor = step * (counter.HasMultiplier() ? counter.Multiplier() : 1);
    GoExprCvm* count = CastTo(k, stepType);
    GoExprCvm* amount = nullptr;
    if (const GoConstCvm* constant = count->AsConst()) {
        auto bits =
            static_cast<uint64_t>(GoWrapToType(int64_t(constant->Value64()) * factor, stepType));
        amount = constants_.NewConstant(static_cast<uint32_t>(bits),
                                        static_cast<uint32_t>(bits >> 32), stepType);
        GoLoopOptimizerState::DeferDelete(count);
    } else {
        auto bits = static_cast<uint64_t>(GoWrapToType(factor, stepType));
        amount = GoCvm::NewBinaryTyped(K::kMul, stepType, count,
                                       constants_.NewConstant(static_cast<uint32_t>(bits),
                                                              static_cast<uint32_t>(bits >> 32),
                                                              stepType));
    }
    GoExprCvm* sum = type->AsPointer() ? GoCvm::NewPointerAddTyped(type, start, amount)
                                       : GoCvm::NewBinaryTyped(K::kAdd, type, start, amount);
    GoExprCvm* store =
        GoCvm::NewStore(type, model->Op1()->Clone(maker_), sum, scalarAttributes_, model->OneBit());
    return Inserted(GoCvm::NewExprStatement(store), insertion);
}

GoRootCvm* GoLoopIdiomMatcher::MoveScalarStore(GoBasicBlock* block, int mode, GoExprCvm* count,
                                               GoRootCvm* insertion) {
    GoRootCvm* label = block->First();
    GoRootCvm* root = block->Last();
    while (root && root != label) {
        GoRootCvm* previous = root->PrevIn(label);
        GoVar* variable = PlainStoreVariable(root);
        auto noted = variable ? noted_.find(variable->Number()) : noted_.end();
        if (root == candidate_.statement || noted == noted_.end() || info_->IsLoopLocal(variable) ||
            variables_[variable->Number()].handled) {
            root = previous;
            continue;
        }
        variables_[variable->Number()].handled = true;
        GoIndExprCvm* store = StoreOf(root);
        GoExprCvm* value = store->Op2();
        GoLoopCounterInfo counter;
        bool linear = IsUsableCounterLinear(value, &counter);
        int64_t step = 0;
        linear = linear && counter.Step(step);
        bool invariant = info_->IsInvariant(value);
        PaType* type = variable->Type();
        GoExprCvm* start = nullptr;
        if (root != noted->second) {
            // The value goes through a temporary that the final store reads.
            GoVarAddrCvm* temporary = maker_.NewTemporaryAddr(value->Type(), false);
            GoExprCvm* load = GoCvm::NewLoad(value->Type(), temporary->Clone(maker_), nullptr, 0);
            GoCvm* moved = value->ReplaceWith(load);
            Inserted(GoCvm::NewExprStatement(
                         GoCvm::NewStore(value->Type(), temporary, moved->AsExpr(), nullptr, 0)),
                     root);
            start = GoCvm::NewLoad(value->Type(), temporary->Clone(maker_), nullptr, 0);
            if (invariant) {
                insertion =
                    Inserted(GoCvm::NewExprStatement(GoCvm::NewStoreLike(
                                 type, store->Op1()->Clone(maker_), start->Clone(maker_), store)),
                             insertion);
            }
        } else {
            start = GoCvm::NewLoadLike(type, store->Op1()->Clone(maker_), store);
        }
        if (linear) {
            GoExprCvm* k = count->Clone(maker_);
            if (mode == 0) {
                PaType* kType = k->Type();
                k = GoCvm::NewBinaryTyped(K::kSub, kType, k, constants_.NewConstant(1, 0, kType));
                if (k->Op1()->AsConst()) {
                    auto n = static_cast<uint64_t>(k->Op1()->AsConst()->Value64() - 1);
                    GoLoopOptimizerState::DeferDelete(k);
                    k = constants_.NewConstant(static_cast<uint32_t>(n),
                                               static_cast<uint32_t>(n >> 32), kType);
                }
            }
            insertion = FinalValueStore(store, start, k, counter, step, insertion);
        } else {
            GoLoopOptimizerState::DeferDelete(start);
        }
        root = previous;
    }
    return insertion;
}

void GoLoopIdiomMatcher::PreserveScalars(GoExprCvm* count) {
    GoBasicBlock* header = info_->Header();
    for (GoBasicBlock* block = candidate_.latch; block; block = block->ImmediateDominator()) {
        CollectScalarStores(block);
        if (block == header)
            break;
    }
    GoRootCvm* insertion = candidate_.latch->Last();
    if (GoJumpCvm* before = JumpBeforeFinal(candidate_.latch))
        insertion = before;
    for (GoBasicBlock* block = candidate_.exitBlock; block; block = block->ImmediateDominator()) {
        insertion = MoveScalarStore(block, 1, count, insertion);
        if (block == header)
            break;
    }
    for (GoBasicBlock* block = candidate_.latch; block && block != candidate_.exitBlock;
         block = block->ImmediateDominator()) {
        insertion = MoveScalarStore(block, 0, count, insertion);
        if (block == header)
            break;
    }
}

void GoLoopIdiomMatcher::DeleteStatements() {
    for (const Listed& listed : statements_)
        GoLoopOptimizerState::DeferDelete(listed.root);
    statements_.clear();
}

void GoLoopIdiomMatcher::CutBackEdge() {
    GoBasicBlock* exitBlock = candidate_.exitBlock;
    GoLabelCvm* outside = nullptr;
    for (GoJumpCvm* jump : {JumpBeforeFinal(exitBlock), FinalJump(exitBlock)}) {
        if (jump && info_->IsExitJump(jump)) {
            outside = jump->Target();
            break;
        }
    }
    GoLabelCvm* top = info_->Header()->Label();
    for (GoJumpCvm* jump : {JumpBeforeFinal(candidate_.latch), FinalJump(candidate_.latch)}) {
        if (jump && outside && jump->Target() == top)
            jump->SetTarget(outside);
    }
}

bool GoLoopIdiomMatcher::Replace() {
    if (!info_->IsInnermost() || !info_->HasSingleCountedExit() || !ScanLoop())
        return false;
    GoBasicBlock* block = candidate_.statement->Block();
    GoBasicBlock* exitBlock = candidate_.exitBlock;
    bool afterTest = block != exitBlock && GoBasicBlock::Dominates(exitBlock, block);
    // The statement runs once more than the test stays in the loop when it
    // comes with or before the test.
    uint64_t runs = candidate_.tripCount + (afterTest ? 0 : 1);
    if (candidate_.hasTripCount) {
        candidate_.tripCount = runs;
        candidate_.NarrowCountType(runs);
    }
    if (!candidate_.FindDescriptor(settings_))
        return false;
    if (!afterTest && !info_->IsCounted())
        return false;
    GoExprCvm* count = TripCountExpr();
    if (!count)
        return false;
    if (const GoConstCvm* constant = count->AsConst(); constant && constant->Value64() <= 3) {
        GoLoopOptimizerState::DeferDelete(count);
        return false;
    }
    PreserveScalars(count);
    GoExprCvm* elements = count->Clone(maker_);
    if (!afterTest) {
        PaType* type = elements->Type();
        if (const GoConstCvm* constant = elements->AsConst()) {
            uint64_t n = constant->Value64() + 1;
            GoLoopOptimizerState::DeferDelete(elements);
            elements = constants_.NewConstant(static_cast<uint32_t>(n),
                                              static_cast<uint32_t>(n >> 32), type);
        } else {
            elements =
                GoCvm::NewBinaryTyped(K::kAdd, type, elements, constants_.NewConstant(1, 0, type));
        }
    }
    GoLoopOptimizerState::DeferDelete(count);
    candidate_.Replace(elements);
    DeleteStatements();
    CutBackEdge();
    state_.Changed();
    return true;
}
