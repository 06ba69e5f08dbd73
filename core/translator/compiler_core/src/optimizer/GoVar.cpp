// The optimizer's variables.

#include "optimizer/GoVar.h"

#include "optimizer/GoScope.h"
#include "parser/qor_specific/PaQorViews.h"

#include <algorithm>

namespace {

// A null set gives an empty vector, because the owners allocate their sets only on the first
// insertion.
GeBitVector Numbers(const std::set<GoVar*>* variables) {
    GeBitVector numbers;
    if (variables) {
        for (GoVar* variable : *variables)
            numbers.Set(variable->Number());
    }
    return numbers;
}

// Frees the set with its last element, so a non-null pointer means a non-empty set. HasParts,
// HasIndirects and HasKnownIndirects test just the pointer and rely on this.
void Erase(std::unique_ptr<std::set<GoVar*>>& set, GoVar* variable) {
    if (!set)
        return;
    set->erase(variable);
    if (set->empty())
        set.reset();
}

void Insert(std::unique_ptr<std::set<GoVar*>>& set, GoVar* variable) {
    if (!set)
        set = std::make_unique<std::set<GoVar*>>();
    set->insert(variable);
}

} // namespace

GeBitVector GoVar::Composed::Parts() const {
    return Numbers(parts_.get());
}

std::vector<GoVar*> GoVar::Composed::PartList() const {
    std::vector<GoVar*> parts;
    if (parts_)
        parts.assign(parts_->begin(), parts_->end());
    // The set is ordered by address, which can differ from run to run; sorting by number gives
    // callers a repeatable order.
    std::sort(parts.begin(), parts.end(),
              [](const GoVar* a, const GoVar* b) { return a->Number() < b->Number(); });
    return parts;
}

void GoVar::Composed::AddPart(GoVar* variable) {
    Insert(parts_, variable);
}

void GoVar::Composed::RemovePart(GoVar* variable) {
    Erase(parts_, variable);
}

// Adds the parts of each indirect variable as well as the variable itself: an indirect numbered 7
// with parts 9 and 10 yields {7, 9, 10}.
GeBitVector GoVar::Indirectable::Indirects() const {
    GeBitVector numbers;
    if (indirects_) {
        for (GoVar* variable : *indirects_) {
            numbers.Set(variable->Number());
            if (variable->HasParts())
                numbers.UnionWith(variable->Parts());
        }
    }
    return numbers;
}

void GoVar::Indirectable::AddIndirect(GoVar* variable) {
    Insert(indirects_, variable);
}

void GoVar::Indirectable::RemoveIndirect(GoVar* variable) {
    Erase(indirects_, variable);
}

// Takes the root of the pointer's scope once, at construction; a scope given to the pointer later
// does not reach this variable. The pointer must not be null.
GoVar::Indirect::Indirect(PaType* type, uint32_t number, GoVar* pointer)
    : Common(type, number), pointer_(pointer),
      scope_(pointer->Scope() ? pointer->Scope()->Root() : nullptr) {}

// A known target answers for the memory. Without one the exposure flag decides and the argument
// has no effect.
bool GoVar::Indirect::MayBeAliased(bool flag) const {
    if (target_)
        return target_->MayBeAliased(flag);
    return Exposed() != 0;
}

// Raising the flag also raises it on the pointer, while clearing it stays local, since other users
// may still need the pointer exposed.
void GoVar::Indirect::SetExposed(uint8_t flag) {
    Common::SetExposed(flag);
    if (flag) {
        if (GoVar::Common* pointer = (pointer_ ? pointer_->AsCommon() : nullptr))
            pointer->SetExposed(flag);
    }
}

// Without a symbol the variable is a temporary, and its instance and both alias flags become 0
// whatever the caller passes.
GoVar::Real::Real(PaType* type, uint32_t number, PaSymbol* symbol, uint32_t instance,
                  uint8_t registerFlag)
    : Common(type, number), symbol_(symbol), instance_(symbol ? instance : 0),
      aliasA_(symbol ? registerFlag : 0), aliasB_(symbol ? registerFlag : 0) {}

// The first scope given stays: a later non-null one does not replace it. Passing null clears it,
// and a temporary never holds one.
GoScope* GoVar::Real::SetScope(GoScope* scope) {
    if (!symbol_ || !scope) {
        scope_ = nullptr;
        return nullptr;
    }
    if (!scope_)
        scope_ = scope;
    return scope;
}

GeBitVector GoVar::Real::KnownIndirects() const {
    return Numbers(knownIndirects_.get());
}

// Looks up the variable and then its direct container, so a part counts as a member when its whole
// was added. The search climbs one level, no further.
bool GoVar::Real::IsClusterMember(GoVar* variable) const {
    if (!clusterMap_)
        return false;
    if (clusterMap_->count(variable))
        return true;
    GoVar* container = variable->Container();
    return container && clusterMap_->count(container) != 0;
}

bool GoVar::Real::IsLocal() const {
    if (!symbol_)
        return true;
    PaDataSymbol* data = symbol_->AsDataSymbol();
    return data && data->IsAutomatic();
}

void GoVar::Real::AddKnownIndirect(GoVar* variable) {
    Insert(knownIndirects_, variable);
}

// A variable added twice keeps its first offset, because emplace leaves an existing entry alone.
void GoVar::Real::AddClusterMember(GoVar* variable, int32_t offset) {
    if (!clusterMap_)
        clusterMap_ = std::make_unique<std::map<GoVar*, int32_t>>();
    clusterMap_->emplace(variable, offset);
}

GoVar::Sub::Sub(PaType* type, uint32_t number, GoVar* whole, const char* name, int32_t offset)
    : Common(type, number), whole_(whole), name_(name ? name : "???"), offset_(offset) {}

// Exposing a part exposes its whole, and through the virtual call whatever that whole passes the
// flag on to, such as the pointer of an indirect variable. Clearing affects the part alone.
void GoVar::Sub::SetExposed(uint8_t flag) {
    Common::SetExposed(flag);
    if (flag) {
        if (GoVar::Common* whole = (whole_ ? whole_->AsCommon() : nullptr))
            whole->SetExposed(flag);
    }
}
