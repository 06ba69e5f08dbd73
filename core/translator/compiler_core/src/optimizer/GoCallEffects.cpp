// Call side effects, alias sets by scope and the variables that outlive a
// function.

#include "optimizer/GoCallEffects.h"

#include "optimizer/GoCvmExpr.h"
#include "optimizer/GoVar.h"
#include "optimizer/GoVarTab.h"
#include "parser/qor_specific/PaQorViews.h"

#include <algorithm>
#include <cstring>
#include <iterator>

namespace {

// Sorted as strcmp compares; searched by binary search.
const char* const kIntrinsicLibrary[] = {
    "_Atan",   "_Cosh",    "_Dtest",   "_FAtan",   "_FCosh",   "_FDtest",  "_FLog",    "_FSin",
    "_FSinh",  "_LAtan",   "_LCosh",   "_LDtest",  "_LLog",    "_LSin",    "_LSinh",   "_Log",
    "_Sin",    "_Sinh",    "abs",      "acos",     "acosf",    "acosl",    "asin",     "asinf",
    "asinl",   "atan",     "atan2",    "atan2f",   "atan2l",   "atanf",    "atanl",    "ceil",
    "ceilf",   "ceill",    "cos",      "cosf",     "cosh",     "coshf",    "coshl",    "cosl",
    "exp",     "expf",     "expl",     "fabs",     "fabsf",    "fabsl",    "floor",    "floorf",
    "floorl",  "fmod",     "fmodf",    "fmodl",    "isalnum",  "isalpha",  "isblank",  "iscntrl",
    "isdigit", "isgraph",  "islower",  "isprint",  "ispunct",  "isspace",  "isupper",  "isxdigit",
    "labs",    "ldexp",    "ldexpf",   "ldexpl",   "llabs",    "log",      "log10",    "log10f",
    "log10l",  "logf",     "logl",     "pow",      "powf",     "powl",     "sin",      "sinf",
    "sinh",    "sinhf",    "sinhl",    "sinl",     "sqrt",     "sqrtf",    "sqrtl",    "tan",
    "tanf",    "tanh",     "tanhf",    "tanhl",    "tanl",     "tolower",  "toupper",
};

// Adds the variable and its parts.
void AddWithParts(GeBitVector& set, const GoVar* variable) {
    set.Set(variable->Number());
    if (variable->HasParts())
        set.UnionWith(variable->Parts());
}

// The function symbol of a direct call.
PaFunctionSymbol* Callee(const GoCvm* call) {
    const GoExprCvm* address = call ? call->Op1() : nullptr;
    const GoFuncAddrCvm* function = address ? address->AsFuncAddr() : nullptr;
    PaSymbol* symbol = function ? function->Function() : nullptr;
    return symbol ? symbol->AsFunctionSymbol() : nullptr;
}

} // namespace

size_t GoCallEffects::IntrinsicLibrarySize() {
    return std::size(kIntrinsicLibrary);
}

const char* GoCallEffects::IntrinsicLibraryName(size_t n) {
    return n < std::size(kIntrinsicLibrary) ? kIntrinsicLibrary[n] : nullptr;
}

bool GoCallEffects::IsIntrinsicLibraryRoutine(const char* name) {
    if (!name)
        return false;
    return std::binary_search(
        std::begin(kIntrinsicLibrary), std::end(kIntrinsicLibrary), name,
        [](const char* a, const char* b) { return std::strcmp(a, b) < 0; });
}

GoCallEffects::GoCallEffects(const GoSideEffectSummaryMap& summaries, GoVarTab& varTab)
    : summaries_(summaries), varTab_(varTab) {}

GoCallEffects::~GoCallEffects() = default;

void GoCallEffects::Prepare(GeBitVector& out) {
    uint32_t n = varTab_.Size();
    rootScope_ = nullptr;
    for (GeBitVector* set : {&out, &pointerReachable_, &static_, &readOnly_, &private_, &excluded_})
        set->ClearAll(n);
    scopeMap_.clear();
    scopeSets_.clear();
    GeBitVector unscoped;
    unscoped.ClearAll(n);
    // The aliased variables bound in each scope.
    std::map<GoScopeImpl*, GeBitVector, GoScope::Less> own;

    for (uint32_t i = 0; i < n; ++i) {
        GoVar* variable = varTab_.At(i);
        PaSymbol* symbol = variable->Symbol();
        GoScope* scope = variable->Scope();
        bool aliased = variable->MayBeAliased(false);
        if (aliased) {
            pointerReachable_.Set(i);
            if (scope) {
                if (!rootScope_) {
                    rootScope_ = scope->Root();
                    for (auto it = rootScope_->Begin(); it != rootScope_->End(); ++it)
                        own[*it].ClearAll(n);
                }
                own[scope->Self()].Set(i);
            } else {
                unscoped.Set(i);
            }
        }
        PaDataSymbol* data = symbol ? symbol->AsDataSymbol() : nullptr;
        if (data && data->IsStaticStorage()) {
            AddWithParts(static_, variable);
            PaVariableSymbol* view = symbol->AsVariableSymbol();
            if (view && view->IsReadOnly())
                AddWithParts(readOnly_, variable);
            if (data->IsLocal() && !aliased)
                AddWithParts(private_, variable);
            if (symbol->IsExternal()) {
                AddWithParts(pointerReachable_, variable);
                AddWithParts(unscoped, variable);
            }
        }
        if (variable->IsIndirect()) {
            excluded_.Set(i);
            GoVar::Indirect* indirect = variable->AsIndirect();
            bool intoLocal = indirect && indirect->Target() && indirect->Target()->IsLocal();
            if (variable->Exposed() && !intoLocal)
                out.Set(i);
        }
        if (variable->Container())
            excluded_.Set(i);
    }

    // Every enclosing scope gets an entry; each scope's set becomes its own
    // variables with those of the scopes that enclose it and the aliased
    // variables without a scope. Each scope is closed once, after its parent.
    std::vector<GoScopeImpl*> scopes;
    for (auto& entry : own)
        scopes.push_back(entry.first);
    for (GoScopeImpl* scope : scopes) {
        for (GoScope* up = scope->Parent(); up && !own.count(up->Self()); up = up->Parent())
            own[up->Self()].ClearAll(n);
    }
    std::vector<GoScopeImpl*> pending;
    for (auto& entry : own) {
        for (GoScopeImpl* scope = entry.first; scope && !scopeMap_.count(scope);) {
            pending.push_back(scope);
            GoScope* parent = scope->Parent();
            scope = parent ? parent->Self() : nullptr;
        }
        while (!pending.empty()) {
            GoScopeImpl* scope = pending.back();
            pending.pop_back();
            const GeBitVector& variables = own[scope];
            GoScope* parent = scope->Parent();
            const GeBitVector* enclosing = parent ? scopeMap_.at(parent->Self()) : nullptr;
            if (variables.IsEmpty() && enclosing) {
                scopeMap_[scope] = enclosing;
                continue;
            }
            auto set = std::make_unique<GeBitVector>(variables);
            set->UnionWith(enclosing ? *enclosing : unscoped);
            scopeMap_[scope] = set.get();
            scopeSets_.push_back(std::move(set));
        }
    }
    out.UnionWith(static_);
    candidates_ = static_;
    candidates_.Subtract(private_);
    candidateSerials_.clear();
    for (uint32_t i : candidates_)
        if (PaSymbol* symbol = varTab_.At(i)->Symbol())
            candidateSerials_.emplace_back(symbol->Serial(), i);
    std::sort(candidateSerials_.begin(), candidateSerials_.end());
}

const GeBitVector& GoCallEffects::AliasSet(GoScope* scope) const {
    if (!rootScope_ || !scope)
        return pointerReachable_;
    auto it = scopeMap_.find(scope->Self());
    return it != scopeMap_.end() ? *it->second : pointerReachable_;
}

void GoCallEffects::CallEffects(const GoCvm* call, GeBitVector& read, GeBitVector& written,
                                bool& unknown) {
    uint32_t n = varTab_.Size();
    read.ClearAll(n);
    written.ClearAll(n);
    const GoIndExprCvm* access = call ? call->AsIndExpr() : nullptr;
    GoScope* scope = access ? access->Scope() : nullptr;
    PaFunctionSymbol* callee = Callee(call);
    const GeBitVector& candidates = candidates_;

    // A side-effect-free library routine may only set errno.
    if (callee && callee->HasAttribute0() && IsIntrinsicLibraryRoutine(callee->DisplayName())) {
        unknown = false;
        for (uint32_t i : candidates) {
            PaSymbol* symbol = varTab_.At(i)->Symbol();
            const char* name = symbol ? symbol->DisplayName() : nullptr;
            if (name && (std::strcmp(name, "errno") == 0 || std::strcmp(name, "__vyr_Errno") == 0)) {
                written.Set(i);
                break;
            }
        }
        return;
    }

    auto summary = callee ? summaries_.find(callee->Serial()) : summaries_.end();
    if (summary != summaries_.end() && !summary->second.unknownCall) {
        unknown = false;
        auto fill = [&](GeBitVector& set, bool unknownMemory, const std::set<uint32_t>& symbols) {
            if (unknownMemory) {
                set = candidates;
                set.UnionWith(AliasSet(scope));
                return;
            }
            // The candidates of each symbol the summary names.
            auto from = candidateSerials_.begin();
            for (uint32_t serial : symbols) {
                from = std::lower_bound(from, candidateSerials_.end(),
                                        std::make_pair(serial, uint32_t{0}));
                for (; from != candidateSerials_.end() && from->first == serial; ++from)
                    AddWithParts(set, varTab_.At(from->second));
            }
        };
        fill(read, summary->second.unknownLoad != 0, summary->second.read);
        fill(written, summary->second.unknownStore != 0, summary->second.written);
        written.Subtract(readOnly_);
        return;
    }

    read = static_;
    read.UnionWith(AliasSet(scope));
    written = read;
    written.Subtract(readOnly_);
    unknown = true;
}
