#include "optimizer/GoInliner.h"

#include "console/MsConsole.h"
#include "optimizer/GoCallGraphObjects.h"
#include "optimizer/GoCtrlFlow.h"
#include "optimizer/GoCvmExpr.h"
#include "optimizer/GoCvmRoot.h"
#include "optimizer/GoMain.h"
#include "optimizer/GoScope.h"
#include "optimizer/GoTargetSettings.h"
#include "optimizer/GoUnrollMaker.h"
#include "optimizer/GoVar.h"
#include "parser/DiStatement.h"
#include "parser/DiStatementClone.h"
#include "parser/PaTypeToOther.h"
#include "parser/qor/fe_init.h"
#include "parser/qor/il.h"
#include "parser/qor_specific/PaQor.h"
#include "parser/qor_specific/PaQorViews.h"
#include "parser/qor_specific/PaSymbolQor.h"
#include "parser/qor_specific/PaTypeQor.h"

#include <memory>
#include <set>
#include <tuple>

namespace {

constexpr uint16_t kCouldNotInline = 4;
constexpr uint16_t kTooLowLevel = 5;

// (caller, callee, statement) by creation order; a null statement is 0.
using Triple = std::tuple<uint64_t, uint64_t, uint64_t>;

std::set<Triple>*& Reported() {
    static std::set<Triple>* reported = nullptr;
    if (!reported)
        reported = new std::set<Triple>();
    return reported;
}

GoFunctionImpl* FunctionOf(GoFunctionObject* object) {
    return object ? object->Function() : nullptr;
}

int32_t LevelClass(GoFunctionObject* object) {
    return FunctionOf(object)->Settings()->LevelClass();
}

bool Switch(GoFunctionObject* object, int n) {
    return FunctionOf(object)->Settings()->IsEnabled(n);
}

PaFunctionSymbol* FunctionSymbolOf(GoFunctionObject* object) {
    return object->Symbol() ? object->Symbol()->AsFunctionSymbol() : nullptr;
}

bool IsForced(GoFunctionObject* object) {
    PaFunctionSymbol* symbol = FunctionSymbolOf(object);
    return symbol && symbol->IsInlineForced();
}

// Whether the callee may be copied into this caller. No target here
// restricts inlining by the pair of functions.
bool MayBeInlinedInto(GoFunctionObject*, GoFunctionObject*) {
    return true;
}

// The statement's position; without one, the function's (none when no
// function is given, which the console's level rule suppresses for a
// warning).
DiSourceRange PositionOf(DiStatement* sync, PaSymbol* function) {
    if (sync)
        return sync->Extent();
    return function ? function->Position() : DiSourceRange();
}

void Warn(uint16_t number, PaSymbol* callee, DiStatement* sync, PaSymbol* at) {
    MsConsole::Instance().ReportSymbols(MsConsole::Warning, GoMessage(number),
                                        PositionOf(sync, at), callee, nullptr);
}

bool HasThunkCall(GoFunction* function) {
    bool found = false;
    GoForEachRoot(function, [&](GoRootCvm* root) {
        for (GoCvm* node = root->FirstLeaf(); node && !found; node = node->NextPostOrder())
            found = node->Kind() == GoCvm::kThunkCall;
    });
    return found;
}

// The call's arguments, first to last.
std::vector<GoExprCvm*> ArgumentsOf(GoCallCvm* call) {
    std::vector<GoExprCvm*> arguments;
    for (GoExprCvm* cell = call->Op2(); cell && cell->Kind() == GoCvm::kArg; cell = cell->Op1()) {
        if (GoExprCvm* argument = cell->Op2())
            arguments.push_back(argument);
    }
    return arguments;
}

bool ArgumentsFit(GoCallCvm* call, GoFunction* callee) {
    std::vector<GoExprCvm*> arguments = ArgumentsOf(call);
    if (arguments.size() < callee->Parameters().size())
        return false;
    for (GoExprCvm* argument : arguments) {
        PaType* type = argument->Type();
        if (!type || (!type->AsInteger() && !type->AsFloat()))
            return false;
    }
    return true;
}

// Whether every argument converts to its parameter: an unprototyped call may
// pass a structure or union where the definition takes a scalar, or the other
// way round, which no conversion of the copied body can bind; such a call
// stays a call. A structure that stands for its single member counts as that
// member's scalar type.
bool ArgumentsConvert(GoCallCvm* call, GoFunction* callee) {
    auto scalar = [](PaType* type) {
        return type->AsScalar() || PaSingleMemberEquivalentType(type)->AsScalar();
    };
    std::vector<GoExprCvm*> arguments = ArgumentsOf(call);
    const std::vector<PaSymbol*>& parameters = callee->Parameters();
    for (size_t i = 0; i < arguments.size() && i < parameters.size(); ++i) {
        PaType* from = arguments[i]->Type();
        PaType* to = parameters[i]->Type();
        if (from != to && (!from || !to || scalar(from) != scalar(to)))
            return false;
    }
    return true;
}

// A structure or union result that does not travel like a promoted shift
// count.
bool IsLargeResult(PaType* type) {
    if (!type || !type->AsStructure())
        return false;
    if (type->MemberCount() >= 2)
        return true;
    uint64_t limit = targ_sizeof_int;
    if (a_type* shift = get_integer_type(static_cast<an_integer_kind>(targ_shift_count_int_kind))) {
        PaType* view = pa_type_for_il_type(shift);
        PaType* promoted = view ? view->PromotedType() : nullptr;
        if (promoted && promoted->Size() > limit)
            limit = promoted->Size();
    }
    return type->Size() > limit;
}

PaType* ResultTypeOf(GoFunction* function) {
    PaType* type = function->Symbol() ? function->Symbol()->Type() : nullptr;
    return type ? type->ResultType() : nullptr;
}

} // namespace

void GoInliner::ResetReported() {
    delete Reported();
    Reported() = nullptr;
}

void GoInliner::ReportOnce(uint16_t number, PaSymbol* caller, PaSymbol* callee, DiStatement* sync) {
    Triple key(caller ? caller->Serial() : 0, callee ? callee->Serial() : 0,
               sync ? sync->Serial() + 1 : 0);
    if (Reported()->insert(key).second)
        Warn(number, callee, sync, caller);
}

bool GoInliner::IsDone(GoFunctionObject* object) const {
    auto found = done_.find(object->Sequence());
    return found != done_.end() && found->second;
}

void GoInliner::InlinePhase() {
    std::vector<GoFunctionObject*> order;
    objects_.BottomUpOrder(order);
    std::vector<GoFunctionImpl*> removed;
    for (GoFunctionObject* object : order) {
        GoFunctionImpl* function = object->Function();
        function->ScalarPasses();
        done_[object->Sequence()] = true;
        PaFunctionSymbol* symbol = FunctionSymbolOf(object);
        bool forced = IsForced(object);
        if (LevelClass(object) <= 2) {
            if (forced)
                Warn(kTooLowLevel, object->Symbol(), nullptr, nullptr);
            continue;
        }
        bool removable = symbol && !symbol->IsAddressTaken() && symbol->MayBeRemoved();
        uint32_t count = 0;
        std::vector<DiStatement*> collector;
        // Copied: inlining does not change the graph, but keep the walk
        // independent of it.
        const GoCallGraphObjects::SymbolList callers = objects_.Callers(object->Symbol());
        for (PaSymbol* callerSymbol : callers) {
            GoFunctionObject* caller = objects_.FunctionObject(callerSymbol);
            const std::vector<GoCallSite>& sites = objects_.CallSites(callerSymbol, object->Symbol());
            if (!caller || IsDone(caller)) {
                removable = false;
                if (forced) {
                    for (const GoCallSite& site : sites)
                        ReportOnce(kCouldNotInline, callerSymbol, object->Symbol(), site.sync);
                }
                continue;
            }
            uint32_t here = 0;
            for (const GoCallSite& site : sites) {
                if (CanInlineCall(object, caller, site)) {
                    collector.push_back(site.sync);
                    ++here;
                } else {
                    removable = false;
                    if (forced)
                        ReportOnce(kCouldNotInline, callerSymbol, object->Symbol(), site.sync);
                }
            }
            count += here;
            if (!MayBeInlinedInto(object, caller)) {
                if (forced) {
                    for (DiStatement* sync : collector)
                        Warn(kCouldNotInline, object->Symbol(), sync, object->Symbol());
                }
                count -= here;
                removable = false;
            }
        }
        double bonus = 0.0;
        if (removable) {
            if (PaQor::DiscardUnusedPublics() || object->Symbol()->IsStatic())
                bonus = 1.0;
            else if (object->Symbol()->IsCompilerSpecial())
                bonus = 0.3;
        }
        if (count == 0 || !ShouldInline(object, count, bonus, collector))
            continue;
        removable = true;
        for (PaSymbol* callerSymbol : callers) {
            GoFunctionObject* caller = objects_.FunctionObject(callerSymbol);
            if (!caller || IsDone(caller)) {
                removable = false;
                continue;
            }
            const std::vector<GoCallSite> sites = objects_.CallSites(callerSymbol, object->Symbol());
            for (const GoCallSite& site : sites) {
                if (!MayBeInlinedInto(object, caller))
                    removable = false;
                else if (InlineCall(object, caller, site))
                    objects_.AppendReferences(caller, object->ReferenceVector());
                else
                    removable = false;
            }
        }
        if (removable && symbol && !symbol->IsAddressTaken() && symbol->MayBeRemoved() &&
            !objects_.IsReferencedByOthers(object))
            removed.push_back(objects_.RemoveFunctionObject(object));
    }
    for (GoFunctionImpl* function : removed)
        GoDeleteFunction(function);
}

bool GoInliner::CanInlineCall(GoFunctionObject* callee, GoFunctionObject* caller,
                              const GoCallSite& site) {
    if (callee == caller)
        return false;
    bool forced = IsForced(callee);
    if (LevelClass(caller) < 3) {
        if (forced)
            ReportOnce(kTooLowLevel, caller->Symbol(), callee->Symbol(), site.sync);
        return false;
    }
    if (!forced && !Switch(caller, 4))
        return false;
    if (!Switch(caller, 19) && PaFunctionSymbolIsInline(callee->Symbol()) &&
        !ArgumentsFit(site.call, callee->Function())) {
        if (forced)
            ReportOnce(kCouldNotInline, caller->Symbol(), callee->Symbol(), site.sync);
        return false;
    }
    if (!ArgumentsConvert(site.call, callee->Function()))
        return false;
    auto known = thunkCalls_.find(callee->Sequence());
    if (known == thunkCalls_.end())
        known = thunkCalls_.emplace(callee->Sequence(), HasThunkCall(callee->Function())).first;
    return !known->second;
}

bool GoInliner::ShouldInline(GoFunctionObject* calleeObject, uint32_t count, double bonus,
                             const std::vector<DiStatement*>& collector) {
    GoFunctionImpl* callee = calleeObject->Function();
    GoTargetSettingsImpl& settings = callee->TargetSettings();
    int64_t maxSize = settings.Limit3(callee->Value());
    int64_t maxLocals = settings.InlineBudget(callee);
    int64_t alwaysSize = settings.Limit5(callee->Value());

    PaType* result = ResultTypeOf(callee);
    bool large = IsLargeResult(result);
    int64_t r = !result || result->AsVoid() ? 0 : large ? 3 : 2;
    int64_t t = r + 3 * (static_cast<int64_t>(callee->Parameters().size()) + 1);
    bool speed = callee->Settings()->Goal() == GoOptimizeSettings::kSpeed;
    PaFunctionSymbol* symbol = FunctionSymbolOf(calleeObject);
    bool declared = symbol && symbol->IsInlineRequested();
    int64_t k = speed ? (declared ? 4 : 2) : (declared ? 2 : 1);
    bool forced = IsForced(calleeObject);

    if (!forced && !Switch(calleeObject, 4))
        return false;
    PaType* type = calleeObject->Symbol()->Type();
    if (type && type->ExtraInfoFlag0()) {
        if (forced) {
            for (DiStatement* sync : collector)
                Warn(kCouldNotInline, calleeObject->Symbol(), sync, calleeObject->Symbol());
        }
        return false;
    }
    if (forced)
        return true;
    if (count == 0)
        return false;

    int64_t locals = 0;
    GoVarTab& variables = callee->VarTab();
    for (uint32_t n = variables.Size(); n-- > 0;) {
        GoVar* variable = variables.At(n);
        PaSymbol* owner = variable ? variable->Symbol() : nullptr;
        PaDataSymbol* data = owner ? owner->AsDataSymbol() : nullptr;
        if (!variable || !variable->AsReal() || !data || !data->IsAutomatic() || owner->IsStatic())
            continue;
        locals += static_cast<int64_t>(variable->Type() ? variable->Type()->Size() : 0);
        if (locals > maxLocals)
            return false;
    }

    int64_t size = 0;
    std::set<GoVar*> temporaries;
    bool tooLarge = false;
    GoForEachRoot(callee, [&](GoRootCvm* root) {
        if (tooLarge)
            return;
        const GoExprCvm* store = root->Kind() == GoCvm::kExprStatement ? root->Op1() : nullptr;
        const GoCvm* address = store && store->Kind() == GoCvm::kStore ? store->Op1() : nullptr;
        const GoVarAddrCvm* local = address ? address->AsVarAddrWithFlag(1) : nullptr;
        GoVar* variable = local ? local->Variable() : nullptr;
        if (variable && !variable->Symbol() && temporaries.insert(variable).second)
            size -= 4;
        size += root->Complexity();
        tooLarge = size > maxSize;
    });
    if (tooLarge)
        return false;
    if (size < alwaysSize)
        return true;
    int64_t overhead = size + 2 + (large ? 3 : 0);
    int64_t n = count;
    int64_t q = n * t + static_cast<int64_t>(bonus * static_cast<double>(overhead));
    return n * size <= q || n * size < k * q;
}

bool GoInliner::InlineCall(GoFunctionObject* calleeObject, GoFunctionObject* callerObject,
                           const GoCallSite& site) {
    if (!CanInlineCall(calleeObject, callerObject, site))
        return false;
    GoFunctionImpl* callee = calleeObject->Function();
    GoFunctionImpl* caller = callerObject->Function();
    GoCallCvm* call = site.call;
    GoRootCvm* callRoot = call ? call->FindRoot() : nullptr;
    if (!callRoot)
        return false;
    PaType* resultType = call->Type();
    bool wantsResult = call->Kind() != GoCvm::kThunkCall && resultType && !resultType->AsVoid();
    // Without a result the call must be the whole statement.
    if (!wantsResult && callRoot->Op1() != call)
        return false;
    GoScope* callScope = call->Scope();
    if (!callScope) {
        GoCvm::Report("GoInliner::InlineCall", "Unknown inlined scope");
        return false;
    }

    // The caller is laid out as one list while the body goes in; its control
    // flow is built again afterwards. Blocks nobody jumps to stay: the call
    // sites of this and later inlines may be in them.
    if (GoCtrlFlow* flow = caller->CtrlFlow())
        flow->Linearize(caller->Statements(), false, true);

    uint32_t serials = callee->SerialCount();
    uint32_t base = caller->ReserveSerials(serials);
    std::vector<uint32_t> renaming(serials + 1);
    for (uint32_t i = 0; i <= serials; ++i)
        renaming[i] = base + i;
    GoEnterCvm* entry = callee->Entry();
    GoScope* calleeRoot = entry && entry->Scope() ? entry->Scope()->Root() : nullptr;
    std::unique_ptr<GoScopeMap> scopes(calleeRoot ? callScope->CloneInto(calleeRoot) : nullptr);
    std::unique_ptr<DiStatementCloner> statements(
        DiStatementCloner::CloneInlinedCall(call->CallPoint(), base));
    DiStatementCloner* statementCloner = statements->IsActive() ? statements.get() : nullptr;

    GoVarAddrCvm* resultAddress =
        wantsResult ? caller->Maker().NewTemporaryAddr(resultType, false) : nullptr;
    GoLabelCvm* continuation = GoCvm::NewLabel();
    std::unique_ptr<GoInlineCloner> cloner(new GoInlineCloner(
        resultAddress, continuation, resultType, scopes.get(), statementCloner, caller, &renaming));
    cloner->AllowRootCloning(true);
    GoSyncInlineCallCvm* start = nullptr;
    if (statementCloner) {
        start = GoCvm::NewInlineCallStart(statementCloner->InlinedCallStatement(),
                                          call->InlineCall());
        start->SetVariableRange(base, base + serials);
        cloner->SetInlineCall(start);
    }

    // The callee's body is copied first: a body that cannot be copied leaves
    // the call as it was.
    GoCvmList copied;
    bool failed = false;
    GoForEachRoot(callee, [&](GoRootCvm* root) {
        if (failed || root->Kind() == GoCvm::kEnter)
            return;
        GoRootCvm* copy = root->Clone(*cloner);
        if (!copy) {
            failed = true;
            return;
        }
        copied.PushBack(copy);
    });
    if (failed) {
        if (start)
            copied.PushBack(start);
        copied.PushBack(continuation);
        GoDeleteTrees(copied.First(), nullptr);
        copied.SetFirst(nullptr);
        delete resultAddress;
        caller->BuildControlFlow();
        return false;
    }

    GoCvmList body;
    if (start)
        body.PushBack(start);
    // Each argument goes to its parameter's copy, the last one first; one
    // beyond the parameters is kept for its side effects.
    std::vector<GoExprCvm*> arguments = ArgumentsOf(call);
    const std::vector<PaSymbol*>& parameters = callee->Parameters();
    GoScope* bodyScope = scopes && calleeRoot ? scopes->Lookup(calleeRoot) : callScope;
    for (size_t i = arguments.size(); i-- > 0;) {
        auto* value = static_cast<GoExprCvm*>(arguments[i]->CutSelf());
        PaType* type = i < parameters.size() ? parameters[i]->Type() : nullptr;
        if (!type) {
            body.PushBack(GoCvm::NewExprStatement(value));
            continue;
        }
        GoVarAddrCvm* old = GoCvm::NewVarAddrTyped(callee->Maker(), parameters[i], type->PointerTo(), 1);
        GoExprCvm* address = old->Clone(*cloner);
        delete old;
        if (value->Type() != type)
            value = GoCvm::NewCast(value, type, 0);
        body.PushBack(GoCvm::NewExprStatement(
            GoCvm::NewStore(type, address, value, bodyScope ? bodyScope : callScope, 0)));
    }
    // The body, its exit turned into a jump to the continuation.
    body.TakeAll(copied);
    body.PushBack(continuation);
    if (start && statementCloner->ContinuationStatement()) {
        GoSyncConcreteCvm* end = GoCvm::NewSyncIn(statementCloner->ContinuationStatement(), start);
        start->SetContinuation(end);
        body.PushBack(end);
    }
    // The body goes in front of the call's statement; the call's value is
    // read from the result variable.
    std::vector<GoRootCvm*> roots;
    for (GoCvmList::Iterator it = body.Begin(); it.current; body.IteratorNext(it))
        roots.push_back(it.current);
    body.SetFirst(nullptr);
    for (GoRootCvm* root : roots) {
        root->Unlink();
        root->InsertBefore(callRoot);
    }
    if (resultAddress) {
        GoExprCvm* load = GoCvm::NewLoad(resultType, resultAddress, callScope, 0);
        GoDeleteTrees(nullptr, static_cast<GoExprCvm*>(call->ReplaceWith(load)));
    } else {
        callRoot->Unlink();
        GoDeleteTrees(callRoot, nullptr);
    }
    caller->MarkControlFlowStale();
    caller->BuildControlFlow();
    return true;
}
