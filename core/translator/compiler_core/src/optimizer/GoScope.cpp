// The lexical scopes of a function.

#include "optimizer/GoScope.h"

#include "optimizer/GoVarTab.h"
#include "parser/qor_specific/PaQorViews.h"

namespace {
uint32_t next_scope_serial = 0;
} // namespace

bool GoScope::Less::operator()(const GoScopeImpl* a, const GoScopeImpl* b) const {
    return a->Serial() < b->Serial();
}

bool GoScopeImpl::SymbolLess::operator()(const PaSymbol* a, const PaSymbol* b) const {
    return PaSymbolLess(a, b);
}

GoScopeImpl::GoScopeImpl()
    : parent_(nullptr), family_(new Family), bindings_(new Bindings), serial_(++next_scope_serial) {
    family_->insert(this);
}

GoScopeImpl::GoScopeImpl(GoScopeImpl* parent)
    : parent_(parent), family_(parent->family_), bindings_(parent->bindings_),
      serial_(++next_scope_serial) {
    family_->insert(this);
}

GoScopeImpl::~GoScopeImpl() {
    Family* family = family_;
    if (!family)
        return;
    for (GoScopeImpl* scope : *family) {
        scope->family_ = nullptr;
        if (scope != this)
            delete scope;
    }
    delete family;
    delete bindings_;
}

GoScope* GoScopeImpl::NewChild(const void*) {
    return new GoScopeImpl(this);
}

GoScopeMap* GoScopeImpl::CloneInto(GoScope* sourceRoot) {
    GoScopeMapImpl* map = new GoScopeMapImpl;
    GoScopeImpl* source = sourceRoot->Self();
    Family waiting(source->Begin(), source->End());
    map->Set(source, NewChild(nullptr));
    waiting.erase(source);
    while (!waiting.empty()) {
        bool progress = false;
        for (auto it = waiting.begin(); it != waiting.end();) {
            GoScope* copyOfParent = map->Lookup((*it)->Parent());
            if (copyOfParent) {
                map->Set(*it, copyOfParent->NewChild(nullptr));
                it = waiting.erase(it);
                progress = true;
            } else {
                ++it;
            }
        }
        if (!progress)
            break; // scopes that do not descend from sourceRoot
    }
    map->Set(nullptr, nullptr);
    return map;
}

void GoScopeImpl::Bind(PaSymbol* symbol) {
    bindings_->emplace(symbol, this);
}

GoScope* GoScopeImpl::Root() {
    GoScopeImpl* scope = this;
    while (scope->parent_)
        scope = scope->parent_;
    return scope;
}

void GoScopeImpl::AssignVariables(GoVarTab& varTab) {
    for (uint32_t n = 0; n < varTab.Size(); ++n) {
        GoVar* variable = varTab.At(n);
        PaSymbol* symbol = variable->Symbol();
        PaDataSymbol* data = symbol ? symbol->AsDataSymbol() : nullptr;
        if (!data || !(data->IsAutomatic() || data->HasFlagA6()))
            continue;
        auto it = bindings_->find(symbol);
        variable->SetScope(it == bindings_->end() ? nullptr : it->second);
    }
    bindings_->clear();
}

GoScope* GoScopeMapImpl::Lookup(const GoScope* scope) const {
    auto it = map_.find(scope);
    return it == map_.end() ? nullptr : it->second;
}
