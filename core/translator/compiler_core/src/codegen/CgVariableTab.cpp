// The storage of variable locations and the function's variable table.

#include "codegen/CgVariableTab.h"

#include "codegen/CgCvm.h"
#include "codegen/CgFrameLayout.h"
#include "codegen/CgFunctionInfo.h"
#include "codegen/CgInterface.h"
#include "codegen/CgRegisterAllocator.h"
#include "console/MsConsole.h"
#include "parser/qor_specific/PaSymbolQor.h"
#include "parser/qor_specific/PaTypeQor.h"
#include "util/GeCheck.h"

// --- Storage ------------------------------------------------------------------

CgAddress CgVariableStorage::Address(PaType* type, PaSymbol* symbol, uint32_t owner, bool marker,
                                     bool isStatic, uint32_t number) const {
    return CgAddress::MakeSymbol(symbol, type, owner, marker ? 1 : 0, isStatic ? 1 : 0, number);
}

// The symbol, owner and two flags are ignored. A constant location is made without a symbol, so
// the data object itself has to identify the storage.
CgAddress CgVariableStorage::Constant::Address(PaType* type, PaSymbol*, uint32_t, bool, bool,
                                               uint32_t number) const {
    return CgAddress::MakeConstant(constant, type, 1, 1, number);
}

// --- The table ----------------------------------------------------------------

CgVariableTab::CgVariableTab(uint32_t argumentCount, bool keyByOwner, bool markRegisterCandidates)
    : parameters_(argumentCount, nullptr), parameterOffsets_(argumentCount, 0),
      frameCopies_(argumentCount, nullptr), argumentCount_(argumentCount),
      keyByOwner_(keyByOwner), markRegisterCandidates_(markRegisterCandidates) {
    // The frame base is placed at offset 0 from both reference points, and so counts as allocated
    // from the start. It never goes through Append: it has no slot in locations_, the loops over
    // the table do not meet it, and frameBase_ frees it instead of the destructor loop.
    auto* base = new CgVariableStorage::Frame;
    base->Place(0, 0);
    frameBase_ = std::make_unique<CgVariableLocation>(kFrame, base, nullptr, nullptr, 0);
}

// locations_ owns what it points to, while bySymbol_, parameters_, frameCopies_ and
// parameterMasters_ only borrow. Slots emptied by RemoveLocation are null, and deleting null does
// nothing.
CgVariableTab::~CgVariableTab() {
    for (CgVariableLocation* location : locations_)
        delete location;
}

// The index is the position in locations_, taken before the push. Slots are not compacted or
// reused: with five slots and number 3 removed, the next location still gets index 5, so indexes
// held elsewhere keep their meaning.
CgVariableLocation* CgVariableTab::Append(CgVariableLocation* location) {
    location->AssignIndex(static_cast<uint32_t>(locations_.size()));
    locations_.push_back(location);
    return location;
}

// Without keyByOwner_ the owner collapses to 0, so one symbol has one location whoever owns it.
// For serial 12 and owners 3 and 7 the keys are {12,3} and {12,7} with the flag, but {12,0} twice
// without it.
std::pair<uint32_t, uint32_t> CgVariableTab::Key(PaSymbol* symbol, uint32_t owner) const {
    return {symbol->Serial(), keyByOwner_ ? owner : 0};
}

// The location is not entered in bySymbol_, so two calls for one symbol give two locations and
// FindOrCreateLocation does not return either of them. The class stays -1 until FixStorage derives
// it from the live terminal.
CgVariableLocation* CgVariableTab::NewRegisterTemp(PaType* type, PaSymbol* symbol,
                                                   uint32_t owner) {
    auto* location = Append(
        new CgVariableLocation(kRegister, new CgVariableStorage::Register(-1), type, symbol, owner));
    if (symbol && markRegisterCandidates_)
        location->MarkRegisterCandidate();
    return location;
}

CgVariableLocation* CgVariableTab::FindOrCreateLocation(uint32_t kind, CgVariableStorage* storage,
                                                        PaType* type, PaSymbol* symbol,
                                                        uint32_t owner) {
    // The storage passed in belongs to this method from here on, whether it is used or deleted. A
    // location found by key keeps its own kind and type: asking for a static location of a symbol
    // that already lives in the frame answers the frame location.
    if (symbol) {
        auto found = bySymbol_.find(Key(symbol, owner));
        if (found != bySymbol_.end()) {
            delete storage;
            return found->second;
        }
    }
    auto* location = Append(new CgVariableLocation(kind, storage, type, symbol, owner));
    if (symbol)
        bySymbol_[Key(symbol, owner)] = location;
    return location;
}

CgVariableLocation* CgVariableTab::NewWorkSegmentLocation(PaType* type, PaSymbol* symbol,
                                                          uint32_t owner) {
    return FindOrCreateLocation(kWorkSegment, new CgVariableStorage::Wrkseg, type, symbol, owner);
}

CgVariableLocation* CgVariableTab::NewStaticLocation(PaType* type, PaSymbol* symbol,
                                                     uint32_t owner) {
    return FindOrCreateLocation(kStatic, new CgVariableStorage::Static, type, symbol, owner);
}

// Goes straight to Append, so two calls with the same constant object give two locations. The kind
// is kStatic; only the storage class tells a constant from other static data.
CgVariableLocation* CgVariableTab::NewConstantLocation(PaType* type,
                                                       const CgConstantObject* constant) {
    return Append(new CgVariableLocation(kStatic, new CgVariableStorage::Constant(constant), type,
                                         nullptr, 0));
}

CgVariableLocation* CgVariableTab::NewParameterLocation(PaType* type, PaSymbol* symbol,
                                                        uint32_t argumentIndex,
                                                        const CgFunctionArgument& argument,
                                                        int32_t offsetInSlot) {
    // The vectors indexed below were sized by argumentCount_ in the constructor and do not grow,
    // so an index equal to the count is already out of range.
    if (argumentIndex >= argumentCount_) {
        GeCheck(false, "Parameter index %u out of range", argumentIndex);
        return nullptr;
    }
    CgVariableLocation* location;
    int32_t registerClass = -1;
    // A true answer means that the argument arrives in a register and that registerClass has been
    // filled in; otherwise the argument lies in a stack slot.
    if (argument.GetRegister(registerClass)) {
        ++registerParameterCount_;
        // The incoming register is not the symbol's location: a parameter
        // whose address is taken gets its own memory home under the symbol.
        auto found = symbol ? bySymbol_.find(Key(symbol, 0)) : bySymbol_.end();
        // A new register location is deliberately left out of bySymbol_. Were it entered, a later
        // request for the symbol's memory location would find the register instead. The lookup
        // uses owner 0, as the frame branch below does.
        location = found != bySymbol_.end()
                       ? found->second
                       : Append(new CgVariableLocation(
                             kRegister, new CgVariableStorage::Register(registerClass), type,
                             symbol, 0));
    } else {
        location = FindOrCreateLocation(kFrame, new CgVariableStorage::Frame, type, symbol, 0);
        // Only a stack argument records an offset; the entry of a register argument keeps the 0
        // from the constructor.
        parameterOffsets_[argumentIndex] = offsetInSlot;
    }
    location->MarkParameter();
    parameters_[argumentIndex] = location;
    return location;
}

// This only records the relation, under the location's creation number. The master link itself is
// set in MemoryKind, when the location has to leave its register or work segment.
void CgVariableTab::SetParameterMaster(CgVariableLocation* location,
                                       CgVariableLocation* parameter) {
    if (!parameter || !parameter->OwnParameterFlag()) {
        GeCheck(false, "Master location is not a parameter");
        return;
    }
    parameterMasters_[location->Number()] = parameter;
}

void CgVariableTab::RemoveLocation(CgVariableLocation* location) {
    // A null pointer, or a location that is not the one in its own slot, is ignored. The location
    // must still be alive, because its index is read first.
    if (!location || location->Index() >= locations_.size() ||
        locations_[location->Index()] != location)
        return;
    locations_[location->Index()] = nullptr;
    if (location->Symbol()) {
        // The entry is erased only if it points to this location. A register temporary can carry a
        // symbol whose entry belongs to another location, and erasing by key alone would lose that
        // one.
        auto found = bySymbol_.find(Key(location->Symbol(), location->Owner()));
        if (found != bySymbol_.end() && found->second == location)
            bySymbol_.erase(found);
    }
    parameterMasters_.erase(location->Number());
    // The location may be the master of others as well as have one itself, so the map is searched
    // by value after the erase by key.
    for (auto it = parameterMasters_.begin(); it != parameterMasters_.end();)
        it = it->second == location ? parameterMasters_.erase(it) : std::next(it);
    for (CgVariableLocation*& entry : parameters_)
        if (entry == location)
            entry = nullptr;
    for (CgVariableLocation*& entry : frameCopies_)
        if (entry == location)
            entry = nullptr;
    // Aliases of the removed location become their own roots; otherwise their root lookups would
    // follow a deleted pointer.
    for (CgVariableLocation* other : locations_)
        if (other && other->Master() == location)
            other->SetMaster(nullptr);
    // Removal shifts the numbering of frame variables, so the remembered position is dropped. With
    // frame variables at indexes 2, 4 and 7, removing index 4 makes number 1 the one at index 7.
    lastFrameVariable_ = kNone;
    delete location;
}

CgVariableLocation* CgVariableTab::LocationAt(uint32_t index) const {
    return index < locations_.size() ? locations_[index] : nullptr;
}

CgVariableLocation* CgVariableTab::ParameterAt(uint32_t index) const {
    return index < parameters_.size() ? parameters_[index] : nullptr;
}

CgVariableLocation* CgVariableTab::FrameCopyAt(uint32_t index) const {
    return index < frameCopies_.size() ? frameCopies_[index] : nullptr;
}

int32_t CgVariableTab::ParameterOffsetAt(uint32_t index) const {
    return index < parameterOffsets_.size() ? parameterOffsets_[index] : 0;
}

// The location must be non-null to match, because unused entries of frameCopies_ are null too. The
// index is written only on a match, so a caller may read it only when the answer is not null.
CgVariableLocation* CgVariableTab::FindFrameCopy(const CgVariableLocation* location,
                                                 uint32_t& index) const {
    for (uint32_t i = 0; i < frameCopies_.size(); ++i) {
        if (location && frameCopies_[i] == location) {
            index = i;
            return parameters_[i];
        }
    }
    return nullptr;
}

CgVariableLocation* CgVariableTab::FrameVariableAt(uint32_t n) const {
    uint32_t found = 0;
    uint32_t index = 0;
    // Resumes where the last successful search stopped, if n is not before it. With frame
    // variables at indexes 2, 5 and 9, asking for 1 remembers number 1 at index 5; asking for 2
    // then starts at index 5, counts it and stops at 9. Asking for 0 starts from the beginning.
    if (lastFrameVariable_ != kNone && n >= lastFrameVariable_) {
        found = lastFrameVariable_;
        index = lastFrameVariableIndex_;
    }
    for (; index < locations_.size(); ++index) {
        CgVariableLocation* location = locations_[index];
        if (!location || location->OwnParameterFlag() || location->Master() ||
            location->RootKind() != kFrame)
            continue;
        if (found == n) {
            lastFrameVariable_ = n;
            lastFrameVariableIndex_ = index;
            return location;
        }
        ++found;
    }
    return nullptr;
}

int32_t CgVariableTab::WorkSegmentSize(const void* key) const {
    auto found = segmentSizes_.find(key);
    return found == segmentSizes_.end() ? 0 : found->second;
}

BeWrkSegLayout* CgVariableTab::LayoutWithKey(const void* key) const {
    for (const auto& layout : layouts_)
        if (layout->Key() == key)
            return layout.get();
    return nullptr;
}

// --- Storage decisions -----------------------------------------------------------

void CgVariableTab::NewStorage(CgVariableLocation* location, uint32_t kind, CgInterface& target) {
    // The new storage starts with allocated at 0, and a register storage also without a node or
    // class, so the later steps have to decide the place afresh. An illegal kind leaves the
    // location's storage as it was.
    CgVariableStorage* storage = nullptr;
    switch (kind) {
    case kRegister:
        storage = new CgVariableStorage::Register(-1);
        break;
    case kWorkSegment:
        storage = new CgVariableStorage::Wrkseg;
        break;
    case kFrame:
        storage = new CgVariableStorage::Frame;
        break;
    default:
        GeCheck(false, "Illegal storage type");
        return;
    }
    location->SetStorage(kind, storage, target);
}

uint32_t CgVariableTab::MemoryKind(CgVariableLocation* location, bool tryLayouts) {
    uint32_t kind = kFrame;
    if (tryLayouts) {
        CgWrkSegLayoutItem item(location);
        // The layouts are asked in the order they were added, and the first that accepts is
        // enough. Nothing is placed here; the places are given in AssignWorkSegment.
        for (const auto& layout : layouts_) {
            if (layout->Accepts(item)) {
                kind = kWorkSegment;
                break;
            }
        }
    }
    // The master is looked up last because it overrides the answer of the layouts: a copy of a
    // parameter takes the kind of the parameter's place. Besides answering a kind, this links the
    // location to its master. The comparison keeps a location from becoming its own master.
    auto master = parameterMasters_.find(location->Number());
    if (master != parameterMasters_.end() && master->second != location) {
        location->SetMaster(master->second);
        kind = master->second->RootKind();
    }
    return kind;
}

// The kind is worked out before the storage is replaced, so a master link made by MemoryKind
// already exists when SetStorage runs.
void CgVariableTab::MoveToMemory(CgVariableLocation* location, CgInterface& target) {
    NewStorage(location, MemoryKind(location, true), target);
}

bool CgVariableTab::CanStayInRegister(CgVariableLocation* location, CgInterface& target) const {
    // A location that is not in a register has nothing to lose, so the answer is true. A true
    // answer alone therefore does not mean that the location is in a register.
    if (location->RootKind() != kRegister)
        return true;
    auto [live, dying] = location->RegisterTerminals(target);
    // The rule grammar needs one terminal for a read that leaves the variable live and one for its
    // last use. Zero means that the target has none for this type, and then no register reference
    // could be reduced.
    if (live == 0 || dying == 0)
        return false;
    int32_t parst = location->Type() ? location->Type()->Parst() : 0;
    for (CgCvm* reference : location->References()) {
        CgCvm* parent = reference->Parent();
        // References without a parent, or under an auto-initialisation, put no demand on the
        // register and are passed over.
        if (!parent || parent->Kind() == 67)
            continue;
        if (!target.OperandTest(*reference))
            return false;
        // An access in another machine type must still map to one of the location's own two
        // terminals. If those are 40 and 41, a reference whose parent's type gives 41 is fine,
        // while one that gives 52 sends the whole variable to memory.
        if (parent->Parst() != parst) {
            int32_t terminal = target.RegvarTerminal(parent->Parst(), location->Symbol(),
                                                     reference->FlagB(), location);
            if (terminal != live && terminal != dying)
                return false;
        }
    }
    return true;
}

namespace {

// Whether some reduced tree reads or writes the location: a reference that is
// only the operand of an auto-initialisation is not reduced, and a parked one
// comes back into the trees.
bool UsedByCode(const CgVariableLocation* location) {
    if (!location->ParkedReferences().empty())
        return true;
    // A single reference outside an auto-initialisation is enough. A location whose references are
    // all of that sort counts as unused, and FixStorage moves it out of its register.
    for (CgCvm* reference : location->References())
        if (!reference->Parent() || reference->Parent()->Kind() != 67)
            return true;
    return false;
}

} // namespace

// Parameters are left out because the callers handle them in a separate loop over parameters_, and
// aliases because their master holds the place. Null is accepted, since the callers pass emptied
// slots of locations_ too.
bool CgVariableTab::IsRegisterVariable(const CgVariableLocation* location) const {
    return location && !location->OwnParameterFlag() && !location->Master() &&
           location->RootKind() == kRegister && location->InUse();
}

// Makes the first choice of storage, before FixStorage. A register parameter cannot be moved, so a
// missing terminal is an internal error, while other variables are simply sent to memory.
void CgVariableTab::PreprocessVariables(CgInterface& target) {
    for (CgVariableLocation* parameter : parameters_) {
        if (!parameter || parameter->RootKind() != kRegister)
            continue;
        auto [live, dying] = parameter->RegisterTerminals(target);
        if (live == 0 || dying == 0)
            MsConsole::Instance().ReportInternalError("CgVariableTab - PreprocessVariables",
                                                      "No terminal symbol for register parameter");
    }
    for (CgVariableLocation* location : locations_) {
        if (!location || location->OwnParameterFlag())
            continue;
        uint32_t kind;
        if (location->RootKind() == kRegister && location->InUse()) {
            if (CanStayInRegister(location, target))
                continue;
            kind = MemoryKind(location, true);
        } else if (location->RootKind() == kWorkSegment) {
            // A work-segment candidate stays only if it is in use and some layout accepts it. An
            // unused or rejected one gets its kind without asking the layouts again, so it goes to
            // the frame unless a parameter master decides otherwise.
            if (location->InUse()) {
                CgWrkSegLayoutItem item(location);
                bool accepted = false;
                for (const auto& layout : layouts_)
                    accepted = accepted || layout->Accepts(item);
                if (accepted)
                    continue;
            }
            kind = MemoryKind(location, false);
        } else {
            continue;
        }
        // FixStorage compares the root's kind with this requested kind, so the two are set
        // together.
        location->SetRequestedKind(kind);
        NewStorage(location, kind, target);
    }
}

// Drops the node pointers but keeps the register classes; CreateRegisterNodes makes new nodes from
// them. Only a location's own storage is looked at, as an alias has its register in the master's
// storage.
void CgVariableTab::ClearRegisterNodes() {
    for (CgVariableLocation* location : locations_) {
        if (location && location->Kind() == kRegister && location->Storage())
            if (CgVariableStorage::Register* storage = location->Storage()->AsRegister())
                storage->node = nullptr;
    }
}

void CgVariableTab::ResetRanges() {
    for (CgVariableLocation* location : locations_)
        if (location)
            location->ResetRange();
}

// For point 8, a set {a, b} and a current set {b, c}, a and b are extended to 8 and c to 7. The
// point is unsigned, so it must be at least 1 when the current set holds a location that the new
// set lacks.
void CgVariableTab::ExtendLive(const CgLocationSet& set, const CgLocationSet& current,
                               uint32_t point) {
    for (CgVariableLocation* location : set)
        if (location)
            location->ExtendRange(point);
    for (CgVariableLocation* location : current)
        if (location && !set.Contains(location))
            location->ExtendRange(point - 1);
}

void CgVariableTab::FixStorage(CgInterface& target) {
    for (CgVariableLocation* parameter : parameters_) {
        if (!parameter || parameter->RootKind() != kRegister)
            continue;
        auto [live, dying] = parameter->RegisterTerminals(target);
        GeCheck(live != 0 && dying != 0, "No terminal symbol for register parameter");
        parameter->GiveRegisterTerminals(live, dying);
    }
    for (CgVariableLocation* location : locations_) {
        if (!location)
            continue;
        // The flag is cleared before parameters are skipped, so their places are decided again as
        // well. It is the root's storage that is cleared, so an alias clears the flag of its
        // master.
        if (CgVariableStorage* storage = location->RootStorage())
            storage->allocated = 0;
        if (location->OwnParameterFlag())
            continue;
        // An alias (a stack parameter's register home) lives where its root
        // does; register storage of its own would give its references
        // register terminals with no register behind them.
        if (!location->Master() && location->RootKind() != location->RequestedKind())
            NewStorage(location, location->RequestedKind(), target);
        if (location->RootKind() != kRegister || !location->InUse())
            continue;
        // A variable that no code uses gets neither spill cost nor preference,
        // and the colour assignment never gives such a variable a register:
        // it goes to memory before the allocator sees it, so that a function
        // with many unused locals builds no interference graph over them.
        if (!CanStayInRegister(location, target) || !UsedByCode(location)) {
            // After this the location is no longer a register variable, so it must not reach the
            // lines below, which give out a register class and terminals.
            MoveToMemory(location, target);
            continue;
        }
        // The live terminal decides the allocation class. CreateRegisterNodes reads that class, so
        // this step has to run before the nodes are made.
        auto [live, dying] = location->RegisterTerminals(target);
        if (CgVariableStorage::Register* storage = location->RootStorage()->AsRegister())
            storage->registerClass = target.Tables().RegvarNumber(live);
        location->GiveRegisterTerminals(live, dying);
    }
}

void CgVariableTab::AssignWorkSegment(CgInterface& target) {
    // The owned vector keeps the items alive until the end of the method, while the layouts freely
    // take pointers out of the other list. Aliases are not collected, as their master's item
    // already stands for the place.
    std::vector<std::unique_ptr<CgWrkSegLayoutItem>> owned;
    std::vector<BeWrkSegLayoutItem*> items;
    for (CgVariableLocation* location : locations_) {
        if (location && !location->Master() && location->RootKind() == kWorkSegment &&
            location->InUse()) {
            owned.push_back(std::make_unique<CgWrkSegLayoutItem>(location));
            items.push_back(owned.back().get());
        }
    }
    std::vector<BeWrkSegLayoutItem*> merged;
    // Each layout sees only what the earlier ones left, so the order in which they were added is
    // their priority. The loop ends as soon as nothing is left to place.
    for (const auto& layout : layouts_) {
        if (items.empty())
            break;
        segmentSizes_[layout->Key()] = layout->Layout(items, merged);
    }
    // Merged items are settled after the layouts have run, when the items they were merged into
    // have their places.
    for (BeWrkSegLayoutItem* item : merged)
        if (auto* own = dynamic_cast<CgWrkSegLayoutItem*>(item))
            CgWrkSegLayoutItem::AssignMergedItem(*own);
    // What no layout took falls back to the frame. Of five candidates, if the first layout takes
    // three and the second takes one, the fifth gets frame storage here.
    for (BeWrkSegLayoutItem* item : items) {
        CgVariableLocation* location = item->Location();
        if (location)
            location->SetStorage(kFrame, new CgVariableStorage::Frame, target);
    }
}

uint32_t CgVariableTab::RegisterCandidateCount() const {
    uint32_t count = 0;
    // The two loops cannot count a location twice, because IsRegisterVariable rejects parameters.
    for (CgVariableLocation* parameter : parameters_)
        if (parameter && parameter->RootKind() == kRegister)
            ++count;
    for (CgVariableLocation* location : locations_)
        if (IsRegisterVariable(location))
            ++count;
    return count;
}

void CgVariableTab::CreateRegisterNodes(const CgLocationSet& entryLive) {
    // Only the root's storage holds the node. The second argument marks a value that is active
    // from the start.
    auto make = [](CgVariableLocation* location, bool active) {
        CgVariableStorage* storage = location->RootStorage();
        CgVariableStorage::Register* reg = storage ? storage->AsRegister() : nullptr;
        if (reg)
            reg->node = new_regvar_C01(reg->registerClass, active ? 1 : 0, 0);
    };
    // The order of creation matters: parameters first, then the variables in table order.
    // CheckRegisters fetches the allocation results by position and walks the locations in this
    // same order.
    for (CgVariableLocation* parameter : parameters_)
        if (parameter && parameter->RootKind() == kRegister)
            make(parameter, entryLive.Contains(parameter));
    // Variables start inactive, and UpdateRegisterVariables activates them at the blocks where
    // they are live. Only a parameter can be active at once, if it is live on entry.
    for (CgVariableLocation* location : locations_)
        if (IsRegisterVariable(location))
            make(location, false);
    // The lookup tables are rebuilt from nothing, since their old contents refer to nodes that
    // have just been replaced.
    locationsOfNode_.clear();
    registerVariableBits_.Reset();
    indexedRegisterVariables_ = true;
    for (CgVariableLocation* location : locations_)
        if (IsRegisterVariable(location)) {
            locationsOfNode_[location->AllocatedRegister()].push_back(location);
            uint32_t index = location->Index();
            // The bits are usable only if an index leads back to its own location. A single
            // mismatch clears the flag, and UpdateRegisterVariables then walks the set itself.
            if (index < locations_.size() && locations_[index] == location)
                registerVariableBits_.Set(index);
            else
                indexedRegisterVariables_ = false;
        }
}

void CgVariableTab::UpdateRegisterVariables(const CgLocationSet& set) {
    auto node = [](CgVariableLocation* location) { return location->AllocatedRegister(); };
    // Only an active value can be killed: the register variables outside
    // the set are found from the active list, not from every location.
    activeScratch_.clear();
    active_regvars_C01(activeScratch_);
    for (reg_node_C01* active : activeScratch_) {
        // Nodes of parameters are not in this map, so an active parameter is passed over and is
        // never killed here.
        auto found = locationsOfNode_.find(active);
        if (found == locationsOfNode_.end())
            continue;
        for (CgVariableLocation* location : found->second) {
            // The map holds the node each location was given last. The location may have moved to
            // memory or been given another node since, so both are checked again. One kill per
            // node is enough, hence the break.
            if (IsRegisterVariable(location) && node(location) == active &&
                !set.Contains(location)) {
                kill_regvar_C01(active);
                break;
            }
        }
    }
    // The set's members come in increasing index order, the order of the table.
    if (indexedRegisterVariables_ && set.Lookup()) {
        // With live indexes 2, 5 and 9 and register variables at 5, 9 and 14, only 5 and 9 are
        // visited. The set's lookup turns an index back into a location, so without one the slower
        // walk below is used.
        for (uint32_t index : set.Bits().Intersection(registerVariableBits_)) {
            CgVariableLocation* location = set.Lookup()->LocationAt(index);
            if (IsRegisterVariable(location))
                unkill_regvar_C01(node(location));
        }
    } else {
        for (CgVariableLocation* location : set)
            if (IsRegisterVariable(location))
                unkill_regvar_C01(node(location));
    }
    forget_values_C01();
}

bool CgVariableTab::CheckRegisters(CgInterface& target) {
    bool again = false;
    for (CgVariableLocation* parameter : parameters_) {
        if (!parameter || parameter->RootKind() != kRegister)
            continue;
        // The answer is dropped on purpose: a parameter keeps its register, but its result must be
        // consumed, or each variable below would read the result of another.
        get_next_reg_C01();
        parameter->RootStorage()->allocated = 1;
    }
    for (CgVariableLocation* location : locations_) {
        if (!IsRegisterVariable(location))
            continue;
        int32_t reg = get_next_reg_C01();
        location->RootStorage()->allocated = reg != -1;
        // A result of -1 means that no register was found. The loop goes on after a failure, so
        // one pass finds the others too: for results 3, -1, 5, -1, two variables move to memory
        // and the single true answer asks for another round.
        if (reg == -1) {
            MoveToMemory(location, target);
            again = true;
        }
    }
    return again;
}

void CgVariableTab::PushParameterToFrame(CgVariableLocation* parameter,
                                         CgVariableLocation* frameLocation) {
    if (!frameLocation || frameLocation->RootKind() != kFrame) {
        GeCheck(false, "Trying to push non-frame variable onto frame");
        return;
    }
    // The copy is stored under the parameter's argument index, which is how FindFrameCopy later
    // gets from the copy back to the parameter. A location that is not in parameters_, or a null
    // one, changes nothing.
    for (uint32_t i = 0; i < parameters_.size(); ++i) {
        if (parameters_[i] && parameters_[i] == parameter) {
            frameCopies_[i] = frameLocation;
            return;
        }
    }
}

// Only the links are cleared; the frame locations stay in the table, which still owns them.
void CgVariableTab::ClearFrameCopies() {
    for (CgVariableLocation*& copy : frameCopies_)
        copy = nullptr;
}
