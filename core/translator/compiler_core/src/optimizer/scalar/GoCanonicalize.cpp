// Canonicalization: the entry points, the per-statement driver, the statement
// and condition rules, the sinking of post-increments and the tidying of
// statements. The expression rules are in GoCanonicalizeExpr.cpp, the
// constant rules in GoCanonicalizeConstant.cpp.

#include "optimizer/scalar/GoCanonicalize.h"

#include "optimizer/GoCvmExpr.h"
#include "optimizer/GoCvmRoot.h"
#include "optimizer/GoFunction.h"
#include "optimizer/GoMaker.h"
#include "optimizer/GoPassLog.h"
#include "optimizer/GoTargetControl.h"
#include "optimizer/GoVar.h"
#include "optimizer/scalar/GoCanonicalizeWarner.h"
#include "optimizer/scalar/GoForwardingSupport.h"
#include "optimizer/scalar/GoScalarPasses.h"
#include "optimizer/scalar/GoScalarTree.h"
#include "parser/qor_specific/PaTypeQor.h"

namespace {

using Edit = GoCanonicalizeEdit;

void DeleteExpr(GoExprCvm* node) {
    Edit::Delete(node);
}

void DeleteRoot(GoRootCvm* root) {
    Edit::DeleteRoot(root);
}

GoExprCvm* CutOut(GoExprCvm* node) {
    return Edit::Cut(node);
}

GoExprCvm* Zero(PaType* type) {
    return GoCvm::NewConstInt64(0, 0, type);
}

} // namespace

// ---------------------------------------------------------------------------
// State

void GoCanonicalizeEdit::Delete(GoExprCvm* node) {
    GoDeleteTrees(nullptr, node);
}

void GoCanonicalizeEdit::DeleteRoot(GoRootCvm* root) {
    // The root leaves its ring first because GoDeleteTrees also accepts a whole ring, as
    // NotCanonical uses it; a root that is still linked would take its neighbours with it.
    root->Unlink();
    GoDeleteTrees(root, nullptr);
}

GoExprCvm* GoCanonicalizeEdit::Cut(GoExprCvm* node) {
    node->Cut(nullptr);
    return node;
}

GoExprCvm* GoCanonicalizeEdit::Keep(GoExprCvm* node, GoExprCvm* operand) {
    // The cut has to come before the delete, which frees everything still attached below the node.
    Cut(operand);
    Delete(node);
    return operand;
}

bool GoCanonicalizeEdit::ReachesVolatile(const GoExprCvm* address) {
    PaType* pointee = address->Type()->ReferencedType();
    // An address whose type references nothing gives false here, while Tidy keeps a load through
    // such an address, so the two tests are not interchangeable.
    return pointee && pointee->IsVolatile() && !pointee->AsVoid();
}

GoExprCvm* GoCanonicalizeEdit::Constant(int64_t value, PaType* type) {
    // The constant is built from its low and high 32-bit halves: -1 becomes 0xFFFFFFFF and
    // 0xFFFFFFFF, 4294967296 becomes 0 and 1.
    auto bits = static_cast<uint64_t>(value);
    return GoCvm::NewConstInt64(static_cast<uint32_t>(bits), static_cast<uint32_t>(bits >> 32),
                                type);
}

// Without a function there is no target control, and SinkIncrements then accepts only loads for
// which HasVariable holds.
GoCanonicalizeState::GoCanonicalizeState(GoFunctionImpl* function, GoMaker& maker)
    : function_(function), maker_(maker),
      control_(function ? function->TargetControl() : nullptr) {}

// The order of calls becomes the order of execution. What a statement itself depends on must be
// queued before it, which is why the split rules run Statement on a new jump first and queue the
// jump afterwards.
void GoCanonicalizeState::PrecedeCurrent(GoCvm* node) {
    if (!node)
        return;
    GoRootCvm* root = node->AsRoot();
    if (!root) {
        GoExprCvm* expression = node->AsExpr();
        if (!expression) {
            GoCvm::Report("GoCanonicalizeState::PrecedeCurrent", "bad cvm class");
            return;
        }
        root = GoCvm::NewExprStatement(expression);
    }
    PrecedeRing(root);
}

void GoCanonicalizeState::PrecedeRing(GoRootCvm* first) {
    if (!first)
        return;
    if (!pending_)
        pending_ = first;
    else
        first->InsertBefore(pending_); // before the head of a ring is its end
}

void GoCanonicalizeState::SpliceBefore(GoRootCvm* current) {
    GoRootCvm* pending = pending_;
    if (!pending)
        return;
    // The queued roots are collected before the insertion, because afterwards they share a ring
    // with the surrounding statements and a walk from the old head would run on into those. Tidy
    // may also free the root it is given, so the next one cannot be read from it.
    std::vector<GoRootCvm*> spliced;
    for (GoRootCvm* r = pending; r; r = r->NextIn(pending))
        spliced.push_back(r);
    pending->InsertBefore(current);
    pending_ = nullptr;
    for (GoRootCvm* r : spliced)
        Tidy(r);
}

void GoCanonicalizeState::Tidy(GoRootCvm* root) {
    switch (root->Kind()) {
    case GoCvm::kJumpIfTrue: {
        GoJumpCvm* jump = root->AsJump();
        GoConstCvm* constant = jump->Expression() ? jump->Expression()->AsConst() : nullptr;
        if (!constant)
            return;
        // A condition of constant 0 never jumps and the statement goes; any other constant always
        // jumps, so the condition is freed and the root becomes a plain goto in place.
        if (constant->AsConstValue(0, 0)) {
            DeleteRoot(root);
            return;
        }
        DeleteExpr(CutOut(constant));
        root->SetKind(GoCvm::kGoto);
        return;
    }
    case GoCvm::kLabel: {
        GoLabelCvm* label = root->AsLabel();
        // A label without a link is the target of no jump. SpliceBefore tidies the queued jumps
        // before Statements tidies the current root, so the skip label of a split condition is
        // looked at after the jumps in front of it.
        if (!label->LinksBegin().current)
            DeleteRoot(root);
        return;
    }
    case GoCvm::kSwitch: {
        GoSwitchCvm* sw = root->AsSwitch();
        // With no cases left the switch can only reach its default, so a goto to that label takes
        // its place; without a default label control simply falls through.
        if (sw->Table().CaseCount() != 0)
            return;
        if (GoLabelCvm* target = sw->Table().DefaultLabel())
            GoCvm::NewGoto(target)->InsertBefore(root);
        DeleteRoot(root);
        return;
    }
    case GoCvm::kExprStatement: {
        GoExprCvm* expression = root->AsRootExpr()->Expression();
        // The expression is null when ExprStatement left nothing to do, or when a return without a
        // value was turned into an expression statement.
        if (!expression || expression->AsConst()) {
            DeleteRoot(root);
            return;
        }
        if (expression->Kind() == GoCvm::kLoad) {
            PaType* pointee = expression->Op1()->Type()->ReferencedType();
            // A load whose result is dropped survives only if the access itself may matter: the
            // data is volatile, or the type does not tell what is reached.
            bool keep = !pointee || (pointee->IsVolatile() && !pointee->AsVoid());
            if (!keep)
                DeleteRoot(root);
        }
        return;
    }
    default:
        return;
    }
}

namespace {

// The address of a compiler temporary, or null.
const GoVarAddrCvm* TemporaryAddress(const GoExprCvm* node) {
    const GoVarAddrCvm* address = node ? node->AsVarAddr() : nullptr;
    // A variable without a symbol is taken to be a temporary; a variable with one is never
    // matched, so its stores are not mistaken for saved old values.
    if (!address || !address->Variable() || address->Variable()->Symbol())
        return nullptr;
    return address;
}

// The store at the top of an expression statement, or null.
GoExprCvm* StatementStore(GoRootCvm* root) {
    if (!root || root->Kind() != GoCvm::kExprStatement)
        return nullptr;
    GoExprCvm* expression = root->AsRootExpr()->Expression();
    return expression && expression->Kind() == GoCvm::kStore ? expression : nullptr;
}

// Whether a write through the address can change the value of the address
// expression P or of what P points to: a variable P names or reads, memory
// that P reads, a variable whose address is taken.
bool WriteMayChange(const GoExprCvm* destination, const GoExprCvm* address) {
    // If the destination names no variable, the write can land anywhere, and the tests below then
    // depend on aliasing instead of on one variable.
    const GoVarAddrCvm* written = destination->AsVarAddr();
    GoVar* variable = written ? written->Variable() : nullptr;
    for (const GoCvm* n = address->FirstLeaf(); n; n = n->NextPostOrderConst()) {
        const GoVarAddrCvm* named = n->AsVarAddr();
        GoVar* v = named ? named->Variable() : nullptr;
        // A load straight from a named variable is not counted as a memory read, since the walk
        // also visits its address leaf and compares that variable directly.
        bool readsMemory = n->Kind() == GoCvm::kLoad && !n->Op1()->AsVarAddr();
        if (variable) {
            if (v == variable || (readsMemory && variable->MayBeAliased(false)))
                return true;
        } else if (readsMemory || (named && (!v || v->MayBeAliased(false)))) {
            return true;
        }
        // The walk has to stop at the address itself, because the nodes after it in post-order
        // belong to the tree around it.
        if (n == address)
            break;
    }
    return false;
}

// Whether the expression writes anything that can change P or *P.
bool WritesAddressInputs(const GoExprCvm* expression, const GoExprCvm* address) {
    for (const GoCvm* n = expression->FirstLeaf(); n; n = n->NextPostOrderConst()) {
        int32_t kind = n->Kind();
        if ((kind == GoCvm::kStore || kind == GoCvm::kBitStore ||
             GoForwarding::IsUpdate(kind)) &&
            n->Op1() && WriteMayChange(n->Op1(), address))
            return true;
        if (n == expression)
            break;
    }
    return false;
}

} // namespace

// Undoes the temporary of a post-increment where possible. With t = i and i = t + 1 queued in
// front of x = t, the result is x = i followed by i = i + 1, and t is gone. The save and the
// increment must be neighbours in the queue; the later queued statements and then the current one
// are searched for the use of t.
void GoCanonicalizeState::SinkIncrements(GoRootCvm* current) {
    GoRootCvm* save = pending_;
    while (save) {
        GoRootCvm* next = save->NextIn(pending_);
        // save: t = *P; increment: *P = t + c.
        GoExprCvm* saveStore = StatementStore(save);
        const GoExprCvm* temporary = saveStore ? TemporaryAddress(saveStore->Op1()) : nullptr;
        GoExprCvm* loaded = temporary ? saveStore->Op2() : nullptr;
        if (!loaded || loaded->Kind() != GoCvm::kLoad) {
            save = next;
            continue;
        }
        GoIndExprCvm* load = loaded->AsIndExpr();
        const GoExprCvm* address = load->Op1();
        bool allowed = load->HasVariable() || (control_ && control_->AllowsIncrementSinking());
        GoExprCvm* incrementStore = next ? StatementStore(next) : nullptr;
        GoExprCvm* sum = incrementStore ? incrementStore->Op2() : nullptr;
        // The increment must write the same address the save read, and add a constant on the right
        // to a load of this very temporary. Anything else, such as i = t + n, stays as queued.
        bool matches = allowed && sum && incrementStore->Op1()->Equals(address) &&
                       (sum->Kind() == GoCvm::kAdd || sum->Kind() == GoCvm::kPtrAdd) &&
                       sum->Op2()->AsConst() && sum->Op1()->Kind() == GoCvm::kLoad &&
                       sum->Op1()->Op1()->Equals(temporary) &&
                       !(address->AsVarAddr() && Edit::ReachesVolatile(address));
        if (!matches) {
            save = next;
            continue;
        }
        GoRootCvm* increment = next;
        // This is fetched before MoveIncrement unlinks both roots and possibly moves the head of
        // the queue; the outer loop goes on from here.
        GoRootCvm* after = increment->NextIn(pending_);
        TempUses uses;
        bool going = true;
        for (GoRootCvm* root = after; root && going; root = root->NextIn(pending_))
            going = CountTempUses(root, temporary, address, uses);
        if (going)
            CountTempUses(current, temporary, address, uses);
        // Only a single use qualifies. With none the increment stays where it is, and 2 stands
        // both for several uses and for one use behind a barrier.
        if (uses.count == 1)
            MoveIncrement(save, increment, uses.use);
        save = after;
    }
}

bool GoCanonicalizeState::CountTempUses(GoRootCvm* root, const GoExprCvm* temporary,
                                        const GoExprCvm* address, TempUses& uses) {
    int32_t kind = root->Kind();
    // The barrier is raised before the expression is searched, so a use inside a jump condition or
    // switch value counts as blocked. An increment placed behind such a root would be skipped
    // whenever control leaves through it.
    if (kind != GoCvm::kExprStatement)
        uses.barrier = true;
    if (kind != GoCvm::kExprStatement && kind != GoCvm::kJumpIfTrue && kind != GoCvm::kSwitch)
        return true;
    GoExprCvm* expression = root->AsRootExpr()->Expression();
    if (!expression)
        return true;
    // A call is recognized either as the whole expression or as the value of a store at the top of
    // the statement.
    bool call = expression->Kind() == GoCvm::kFCall ||
                (expression->Kind() == GoCvm::kStore && expression->Op2()->Kind() == GoCvm::kFCall);
    if (call) {
        // A call may change what P points to, unless P is a variable whose
        // address is never taken.
        const GoVarAddrCvm* variable = address->AsVarAddr();
        bool private_ = variable && variable->Variable() && variable->Local() == 1 &&
                        !variable->Variable()->MayBeAliased(false);
        if (!private_)
            uses.barrier = true;
    }
    // The load of P moves to the use and the increment behind the statement
    // that holds it: a write on the way that changes P or *P forbids both.
    if (WritesAddressInputs(expression, address))
        uses.barrier = true;
    for (GoCvm* node = expression->FirstLeaf(); node; node = node->NextPostOrder()) {
        if (node->Kind() != GoCvm::kLoad || !node->Op1()->Equals(temporary))
            continue;
        // The barrier includes writes made by this same statement. For i = i++ the queue holds t =
        // i and i = t + 1, and the current statement i = t writes i; moving the increment behind
        // it would add 1 to the newly stored value, so the temporary stays.
        if (uses.count == 1 || uses.barrier) {
            uses.count = 2;
            return false;
        }
        uses.count = 1;
        uses.use = node->AsExpr();
    }
    return true;
}

void GoCanonicalizeState::MoveIncrement(GoRootCvm* save, GoRootCvm* increment, GoExprCvm* use) {
    // The head must move past both roots before they are unlinked. If the queue held nothing else,
    // it becomes empty here.
    if (save == pending_)
        pending_ = increment->NextIn(pending_);
    // The holding statement is looked up now, because the use is detached from its tree further
    // down.
    GoRootCvm* holder = use->FindRoot();
    save->Unlink();
    increment->Unlink();
    GoExprCvm* loaded = CutOut(StatementStore(save)->Op2());
    DeleteRoot(save);
    // The load is needed twice, and a node has one parent: the clone goes to the use, the original
    // replaces the load of the temporary in the increment.
    GoExprCvm* copy = loaded->Clone(maker_);
    use->ReplaceWith(copy);
    DeleteExpr(use);
    GoExprCvm* oldValue = StatementStore(increment)->Op2()->Op1();
    oldValue->ReplaceWith(loaded);
    DeleteExpr(oldValue);
    increment->InsertAfterRootOf(holder);
}

// ---------------------------------------------------------------------------
// Driver and statements

GoCanonicalizeImpl::GoCanonicalizeImpl(GoFunctionImpl* function, GoMaker& maker)
    : GoConstEval(&maker), function_(function), maker_(maker),
      control_(function ? function->TargetControl() : nullptr) {}

// Walks the ring once, giving each root a fresh state so that nothing queued for one statement
// reaches another. Sinking comes before splicing because it works on the queue as a separate ring.
void GoCanonicalizeImpl::Statements(GoRootCvm* first) {
    GoRootCvm* root = first;
    bool started = false;
    while (root && !(started && root == first)) {
        started = true;
        GoCanonicalizeState state(function_, maker_);
        GoRootCvm* current = Statement(root, state);
        if (state.Pending())
            state.SinkIncrements(current);
        state.SpliceBefore(current);
        // Next is read after splicing and before Tidy, which may free current. Spliced roots stand
        // in front and are not visited again, but an increment sunk behind current is the next
        // root and passes through Statement once more.
        GoRootCvm* next = current->Next();
        if (current == first && next == first)
            next = nullptr;
        GoCanonicalizeState::Tidy(current);
        root = next;
    }
}

// A rule that changes the kind of the root loops to dispatch it again. The returned root may
// differ from the one passed in: a split of a logical and returns its skip label, and callers must
// continue from that.
GoRootCvm* GoCanonicalizeImpl::Statement(GoRootCvm* root, GoCanonicalizeState& state) {
    for (;;) {
        switch (root->Kind()) {
        case kLabel:
        case kGoto:
        case kEnter:
        case kExit:
        case kAsm:
        case kSync:
            return root;
        case kJumpIfFalse: {
            // Only jumps on true are left after this: the condition is negated and the kind
            // changed, so the case below handles both forms.
            GoExprCvm* condition = CutOut(root->AsRootExpr()->Expression());
            condition = NegateTest(MakeTest(condition));
            condition->PasteUnder(root, 1);
            root->SetKind(kJumpIfTrue);
            continue;
        }
        case kJumpIfTrue: {
            GoJumpCvm* jump = root->AsJump();
            GoExprCvm* condition = MakeTest(CutOut(jump->Expression()));
            switch (condition->Kind()) {
            case kLogAnd:
                // The condition goes back under the jump first, since both split rules and the
                // next turn of this loop fetch it from there.
                condition->PasteUnder(root, 1);
                return SplitAndJump(jump, state);
            case kLogOr:
                condition->PasteUnder(root, 1);
                return SplitOrJump(jump, state);
            case kLogNot: {
                GoExprCvm* operand = CutOut(condition->Op1());
                DeleteExpr(condition);
                NegateTest(MakeTest(operand))->PasteUnder(root, 1);
                continue;
            }
            default:
                CheckConstant(Test(condition, true, state), kPtrAdd)->PasteUnder(root, 1);
                return root;
            }
        }
        case kSwitch: {
            // A signed value is switched on as unsigned, and so are the cases.
            GoExprCvm* value = Operand(root->AsRootExpr()->Expression(), true, state);
            PaType* type = value->Type();
            if (type->AsInteger() && type->IsPlainInteger()) {
                PaType* unsignedType = type->UnsignedInteger();
                Replace(value, [&](GoExprCvm* node) {
                    return CheckConstant(GoCvm::NewCast(node, unsignedType, 0), kAnyKind);
                });
                root->AsSwitch()->Table().ConvertCases(unsignedType, function_);
            }
            return root;
        }
        case kReturnValue: {
            GoExprCvm* value = root->AsRootExpr()->Expression();
            // A return of nothing, or of a void expression, is handled as an expression statement,
            // so the expression still runs for its effects.
            if (value && !value->Type()->AsVoid()) {
                Operand(value, true, state);
                return root;
            }
            root->SetKind(kExprStatement);
            continue;
        }
        case kExprStatement: {
            GoExprCvm* expression = root->AsRootExpr()->Expression();
            if (expression)
                Replace(expression, [&](GoExprCvm* node) { return ExprStatement(node, state); });
            return root;
        }
        default:
            GoCvm::Report("GoCanonicalize::Expression", "illegal root CVM");
            return root;
        }
    }
}

// Turns "if (a || b) goto L" into "if (a) goto L" in the queue and "if (b) goto L" as the current
// root. Operand b is canonicalized only after the first jump is queued, so whatever b queues
// stands behind that jump and is skipped when a is true.
GoRootCvm* GoCanonicalizeImpl::SplitOrJump(GoJumpCvm* jump, GoCanonicalizeState& state) {
    GoExprCvm* logical = CutOut(jump->Expression());
    GoExprCvm* a = CutOut(logical->Op1());
    GoExprCvm* b = CutOut(logical->Op2());
    DeleteExpr(logical);
    GoJumpCvm* first = GoCvm::NewCondJump(jump->Kind(), jump->Target(), a);
    state.PrecedeCurrent(Statement(first, state));
    b->PasteUnder(jump, 1);
    return Statement(jump, state);
}

// Turns "if (a && b) goto L" into "if (!a) goto skip", "if (b) goto L" and the label skip. As in
// SplitOrJump, the first jump is queued before b is canonicalized, which keeps the effects of b
// from running when a is false.
GoRootCvm* GoCanonicalizeImpl::SplitAndJump(GoJumpCvm* jump, GoCanonicalizeState& state) {
    GoExprCvm* logical = CutOut(jump->Expression());
    GoExprCvm* a = CutOut(logical->Op1());
    GoExprCvm* b = CutOut(logical->Op2());
    DeleteExpr(logical);
    GoLabelCvm* skip = GoCvm::NewLabel();
    GoJumpCvm* first = GoCvm::NewCondJump(jump->Kind(), skip, NegateTest(MakeTest(a)));
    state.PrecedeCurrent(Statement(first, state));
    // The label takes the place of the jump in the list before the jump is unlinked, so the
    // position is not lost. The jump itself then moves to the queue, and the label becomes the
    // current root.
    skip->InsertAfterRootOf(jump);
    jump->Unlink();
    b->PasteUnder(jump, 1);
    state.PrecedeCurrent(Statement(jump, state));
    return skip;
}

// ---------------------------------------------------------------------------
// Conditions

GoExprCvm* GoCanonicalizeImpl::MakeTest(GoExprCvm* expression) {
    int32_t kind = expression->Kind();
    // The test relies on the numeric order of the kinds: everything from kGt through kConst passes
    // unchanged, constants included.
    if ((kind >= kGt && kind <= kConst) || (kind >= kLogAnd && kind <= kLogNot))
        return expression;
    return GoCvm::NewCompare(kNe, 0, expression, Zero(expression->Type()));
}

// Expects what MakeTest returns; other kinds are reported and come back unchanged. The passed node
// may be freed, so only the result may be used.
GoExprCvm* GoCanonicalizeImpl::NegateTest(GoExprCvm* expression) {
    int32_t kind = expression->Kind();
    if (GoScalarTree::IsComparison(kind)) {
        GoCvm::NegateComparisonKind(expression);
        return expression;
    }
    if (GoConstCvm* constant = expression->AsConst()) {
        // The constant becomes a truth value: 0 turns into 1, and any other value, such as 7, into
        // 0.
        GoExprCvm* flipped = GoCvm::NewConstInt64(constant->AsConstValue(0, 0) ? 1 : 0, 0,
                                                  constant->Type());
        DeleteExpr(constant);
        return flipped;
    }
    if (kind == kLogAnd || kind == kLogOr) {
        // De Morgan's rule: !(a && b) becomes !a || !b, and the reverse. Each operand returns to
        // the position it was cut from, so the order of evaluation stays.
        expression->SetKind(kind == kLogAnd ? kLogOr : kLogAnd);
        for (GoExprCvm* operand : {expression->Op1(), expression->Op2()}) {
            int position = 0;
            operand->Cut(&position);
            NegateTest(MakeTest(operand))->PasteUnder(expression, position);
        }
        return expression;
    }
    if (kind == kLogNot) {
        // Two negations cancel. The operand may be a plain value and no comparison, so callers
        // have to pass it through MakeTest again, as Test does at the end of its loop.
        GoExprCvm* operand = CutOut(expression->Op1());
        DeleteExpr(expression);
        return operand;
    }
    GoCvm::Report("GoCanonicalizeImpl::NegateTest", "can't handle logical op");
    return expression;
}

// The comparison of an integer constant 0 or 1 with a truth value.
static bool MatchTruthCompare(GoExprCvm* constant, GoExprCvm* other, bool* zero) {
    GoConstCvm* c = constant->AsConst();
    if (!c || !c->Type()->AsInteger())
        return false;
    int32_t kind = other->Kind();
    if (!GoScalarTree::IsComparison(kind) && kind != GoCvmConstants::kLogNot)
        return false;
    if (c->AsConstValue(0, 0)) {
        *zero = true;
        return true;
    }
    if (c->AsConstValue(1, 0)) {
        *zero = false;
        return true;
    }
    return false;
}

// Consumes the detached condition and returns the node to use instead. Each turn of the loop
// either finishes or peels one layer, such as a comparison with 0, off the condition.
GoExprCvm* GoCanonicalizeImpl::Test(GoExprCvm* x, bool used, GoCanonicalizeState& state) {
    for (;;) {
        int32_t kind = x->Kind();
        GoCmpCvm* cmp = x->AsCmp();
        if (cmp && (kind == kGt || kind == kLe || kind == kLt || kind == kGe)) {
            // The first operand is canonicalized before the second even when they are swapped
            // below, so what they queue keeps the source order.
            GoExprCvm* a = CutOut(Operand(x->Op1(), used, state));
            GoExprCvm* b = CutOut(Operand(x->Op2(), used, state));
            uint8_t negated = cmp->NegatedByte();
            DeleteExpr(x);
            // Only kLt and kGe remain of the four orderings: a > b becomes b < a, and a <= b
            // becomes b >= a.
            if (kind == kGt)
                return GoCvm::NewCompare(kLt, negated, b, a);
            if (kind == kLe)
                return GoCvm::NewCompare(kGe, negated, b, a);
            return GoCvm::NewCompare(kind, negated, a, b);
        }
        if (kind == kEq || kind == kNe) {
            GoExprCvm* constant = x->Op2();
            GoExprCvm* other = x->Op1();
            bool zero = false;
            bool match = MatchTruthCompare(constant, other, &zero);
            if (!match) {
                // The constant may stand on either side, so 0 == (a < b) is matched as well as (a
                // < b) == 0.
                std::swap(constant, other);
                match = MatchTruthCompare(constant, other, &zero);
            }
            if (match) {
                CutOut(other);
                // Comparing with 0 for equality or with 1 for inequality negates: (a < b) == 0 and
                // (a < b) != 1 become the negated test, while (a < b) != 0 and (a < b) == 1 are
                // just a < b.
                bool negate = (kind == kEq) == zero;
                DeleteExpr(x);
                x = negate ? NegateTest(other) : other;
                continue;
            }
            Operand(x->Op1(), used, state);
            Operand(x->Op2(), used, state);
            // The operands may have been replaced, so the type of the comparison is taken from the
            // first one again.
            x->SetType(x->Op1()->Type());
            return x;
        }
        if (kind == kLogAnd || kind == kLogOr) {
            PaType* type = x->Type();
            // A logical and or or reaching this point is no longer at the top of a jump, where
            // Statement would split it. It becomes the value 1 or 0 compared with zero, which the
            // next turn handles as an ordinary inequality.
            x = GoCvm::NewCompare(kNe, 0, MakeQMark(x, type), Zero(type));
            continue;
        }
        if (kind == kLogNot) {
            GoExprCvm* operand = CutOut(x->Op1());
            DeleteExpr(x);
            x = NegateTest(MakeTest(operand));
            continue;
        }
        if (x->AsConst())
            return x;
        // A value that is no test (the operand of a negated logical not)
        // is tested against zero.
        x = MakeTest(x);
    }
}

// ---------------------------------------------------------------------------
// Entries

void GoCanonicalize::Function(GoEnterCvm* entry) {
    GoPassLogAdd("GoCanonicalize::Function");
    if (!entry || entry->Kind() != GoCvm::kEnter) {
        GoCvm::Report("GoCanonicalize::Function", "illegal CVM");
        return;
    }
    // The warner runs before the first rewrite, so it sees the statements as they came in.
    GoCanonicalizeWarner().Function(entry);
    GoFunctionImpl* function = entry->Function();
    GoCanonicalizeImpl impl(function, function->Maker());
    impl.Statements(entry);
}

GoCanonicalize::GoCanonicalize(GoFunctionImpl& function) : function_(function) {}

namespace {

// Frees what a stand-alone entry queued and the expression, and reports
// that the expression could not be canonicalized on its own; null.
GoExprCvm* NotCanonical(const char* location, GoCanonicalizeState& state, GoExprCvm* result) {
    // The queue and the result are freed together, and the queue is then cleared so that the state
    // keeps no pointer to freed roots.
    GoDeleteTrees(state.Pending(), result);
    state.ClearPending();
    GoCvm::Report(location, "Not canonical expression");
    return nullptr;
}

} // namespace

// Works for expressions that need no statement in front of them, as there is no list here to put
// one in. If a rule queued anything, the expression is freed and null comes back, so the caller
// must not use its old pointer afterwards.
GoExprCvm* GoCanonicalize::Expression(GoExprCvm* expression) {
    GoCanonicalizeState state(&function_, function_.Maker());
    GoCanonicalizeImpl impl(&function_, function_.Maker());
    GoExprCvm* result = impl.Expr(expression, true, state);
    if (state.Pending())
        return NotCanonical("GoCanonicalize::Expression", state, result);
    return result;
}

// Accepts only the comparison kinds; anything else is reported and handed back untouched. The
// result can differ in shape: a > b returns as b < a in a new node, and null means that it needed
// queued statements and was freed.
GoExprCvm* GoCanonicalize::Comparison(GoExprCvm* comparison) {
    if (comparison->Kind() < GoCvm::kGt || comparison->Kind() > GoCvm::kNe) {
        GoCvm::Report("GoCanonicalize::Comparison", "Not a test");
        return comparison;
    }
    GoCanonicalizeState state(&function_, function_.Maker());
    GoCanonicalizeImpl impl(&function_, function_.Maker());
    GoExprCvm* result = impl.CheckConstant(impl.Test(comparison, true, state), GoCvm::kAnyKind);
    if (state.Pending())
        return NotCanonical("GoCanonicalize::Comparison", state, result);
    return result;
}

GoExprCvm* GoCanonicalize::CheckConstant(GoExprCvm* node) {
    // Constant folding takes no state, so nothing can be queued and no check for pending
    // statements is needed here.
    GoCanonicalizeImpl impl(&function_, function_.Maker());
    return impl.CheckConstant(node, GoCvm::kAnyKind);
}
