// Common-subexpression forms: the use and definition records of one
// temporary and their tree edits.

#include "codegen/CgCseValue.h"

#include "codegen/CgCvm.h"
#include "codegen/CgInterface.h"
#include "codegen/CgLocation.h"

namespace {

// Parks (or unparks) the variable references of a subtree.
void SetParked(CgCvm* root, bool park) {
    // Callers pass addresses and expressions that may be absent.
    if (!root)
        return;
    std::vector<CgCvm*> pending{root};
    while (!pending.empty()) {
        CgCvm* node = pending.back();
        pending.pop_back();
        if (CgIsVariableAddress(node))
            if (CgVariableLocation* location = node->VariableLocation())
                park ? location->ParkReference(node) : location->UnparkReference(node);
        if (node->Second())
            pending.push_back(node->Second());
        if (node->First())
            pending.push_back(node->First());
    }
}

// Only unhooks the operands. They stay alive so that the form changes can hang them under another
// node.
void ClearOperands(CgCvm* node) {
    if (!node)
        return;
    if (node->First())
        node->First()->Detach();
    if (node->Second())
        node->Second()->Detach();
}

void ClearFirst(CgCvm* node) {
    if (node && node->First())
        node->First()->Detach();
}

// Cost pairs: each 16-bit half on its own.
uint32_t HalfDifference(uint32_t a, uint32_t b) {
    // A borrow in the low half must not reach the high one: 0x00030005 less 0x00010007 gives
    // 0x0002FFFE, that is 2 and -2, where a plain subtraction would leave 1 in the high half.
    uint32_t low = (a - b) & 0xFFFFu;
    uint32_t high = ((a >> 16) - (b >> 16)) & 0xFFFFu;
    return high << 16 | low;
}

// Other root kinds mean the subtree is out of use. A dropped definition is its own root of kind 64
// or 66, so uses inside it do not count as live.
bool IsLiveRoot(int32_t kind) {
    return kind == 0 || (kind >= 6 && kind <= 11) || kind == 46 || kind == 47;
}

} // namespace

CgCvm* CgRootOf(CgCvm* node) {
    while (node && node->Parent())
        node = node->Parent();
    return node;
}

// --- Uses ------------------------------------------------------------------------

CgCseUse::CgCseUse(CgCvm* node) : node_(node), address_(node->First()), current_(node) {}

// In the CSE and load forms the expression hangs below node_, which in load form is merely a
// detached holder. In plain form the current node is the expression itself.
CgCvm* CgCseUse::CurrentExpression() const {
    if (current_ == node_ || current_ == load_)
        return node_->Second();
    return current_;
}

// Climbs until it meets a node with a known root, then records that root for each node passed, so
// later uses in the same tree stop early. The answers hold only while no parent links change. A
// null node gives null.
CgCvm* CgRootFinder::Of(CgCvm* node) {
    path_.clear();
    CgCvm* root = nullptr;
    for (; node; node = node->Parent()) {
        auto found = known_.find(node->Serial());
        if (found != known_.end()) {
            root = found->second;
            break;
        }
        path_.push_back(node);
        if (!node->Parent()) {
            root = node;
            break;
        }
    }
    for (CgCvm* below : path_)
        known_.emplace(below->Serial(), root);
    return root;
}

bool CgCseUse::IsLive() const {
    CgCvm* root = CgRootOf(current_);
    return root && IsLiveRoot(root->Kind());
}

bool CgCseUse::IsLive(CgRootFinder& roots) const {
    CgCvm* root = roots.Of(current_);
    return root && IsLiveRoot(root->Kind());
}

uint32_t CgCseUse::CseNumber() const {
    return node_->CseNumber();
}

// Puts the load where the current form stands and leaves the expression under the detached node_,
// ready for the next change. Does nothing until MakeLoad has created the load.
void CgCseUse::ToLoadForm() {
    if (!load_)
        return;
    // Parent and expression must be read before anything is detached, since both are found through
    // the links that are about to be cut.
    CgCvm* parent = current_->Parent();
    CgCvm* expression = CurrentExpression();
    int side = current_->Detach();
    ClearOperands(node_);
    if (expression)
        node_->SetSecond(expression);
    ClearFirst(load_);
    if (address_)
        load_->SetFirst(address_);
    if (parent && side)
        CgCvm::Attach(parent, side, load_);
    current_ = load_;
    SetParked(address_, false);
    // The stored expression is not evaluated at this place, so its variable references are parked
    // while the address's count. Plain form is the reverse.
    SetParked(expression, true);
}

// Puts the expression itself in the tree. The address is then held only by this record, in
// address_. Also works before a load exists and when the use is already plain.
void CgCseUse::ToPlainForm() {
    CgCvm* parent = current_->Parent();
    CgCvm* expression = CurrentExpression();
    int side = current_->Detach();
    ClearOperands(node_);
    ClearFirst(load_);
    if (parent && side && expression)
        CgCvm::Attach(parent, side, expression);
    current_ = expression;
    SetParked(address_, true);
    SetParked(expression, false);
}

// Reachable from each of the forms; both operands are back in the tree, so nothing stays parked.
void CgCseUse::ToCseForm() {
    CgCvm* parent = current_->Parent();
    CgCvm* expression = CurrentExpression();
    int side = current_->Detach();
    ClearOperands(node_);
    ClearFirst(load_);
    if (address_)
        node_->SetFirst(address_);
    if (expression)
        node_->SetSecond(expression);
    if (parent && side)
        CgCvm::Attach(parent, side, node_);
    current_ = node_;
    SetParked(address_, false);
    SetParked(expression, false);
}

// The load is created once, without operands, and takes its access and location set from the
// original node. Later calls only switch the form.
void CgCseUse::MakeLoad() {
    if (!load_) {
        CgAccess access = node_->Access();
        load_ = new CgIndCvm(48, access.isVolatile != 0, access.type, node_->Parst(),
                             node_->FirstLocationSet(), nullptr, nullptr);
    }
    ToLoadForm();
}

// Cost of the tree with the expression in place less its cost with the load, per half; a positive
// half is what loading saves. A use that is not loaded or not live yields 0. The use ends in load
// form, as it began.
uint32_t CgCseUse::CostDifference(CgInterface& target) {
    if (!InLoadForm() || !IsLive())
        return 0;
    ToPlainForm();
    uint32_t plain = target.TreeCost(*CgRootOf(current_));
    ToLoadForm();
    // The root is looked up afresh because the form change has replaced the current node.
    uint32_t loaded = target.TreeCost(*CgRootOf(current_));
    return HalfDifference(plain, loaded);
}

// Returning to the CSE form first takes the load out of the tree and frees it of operands, so no
// link to it remains when it is deleted.
void CgCseUse::Release() {
    ToCseForm();
    delete load_;
    load_ = nullptr;
}

// --- Definitions --------------------------------------------------------------------------

CgCseDefinition::CgCseDefinition(CgCvm* node)
    : node_(node), address_(node->First()), parent_(node->Parent()), side_(0) {
    // Parent and side are remembered from the start, because a dropped definition has no link left
    // that tells where it belongs. Side 0 means no parent.
    if (parent_)
        side_ = parent_->First() == node ? 1 : 2;
}

// Shared first step of the form changes: removes whatever fills the remembered slot and returns
// its expression, with both holders left empty. After Drop the slot is empty, and the expression
// is found under node_ instead.
CgCvm* CgCseDefinition::Take() {
    CgCvm* child = nullptr;
    if (parent_)
        child = side_ == 1 ? parent_->First() : parent_->Second();
    if (!child)
        child = node_;
    CgCvm* expression = child->Second();
    child->Detach();
    ClearOperands(node_);
    ClearOperands(store_);
    return expression;
}

// Expects the empty holders that Take leaves. Address and expression are both in the tree
// afterwards, so both are unparked.
void CgCseDefinition::Place(CgCvm* holder, CgCvm* expression) {
    if (address_)
        holder->SetFirst(address_);
    if (expression)
        holder->SetSecond(expression);
    if (parent_ && side_)
        CgCvm::Attach(parent_, side_, holder);
    SetParked(address_, false);
    SetParked(expression, false);
}

void CgCseDefinition::ToStoreForm() {
    CgCvm* expression = Take();
    Place(store_, expression);
}

void CgCseDefinition::ToCseForm() {
    CgCvm* expression = Take();
    Place(node_, expression);
}

// Leaves the slot in the parent empty. The expression stays under the detached node_, where Take
// finds it if the definition is brought back, and all references are parked because nothing here
// is evaluated.
void CgCseDefinition::Drop() {
    CgCvm* expression = Take();
    if (expression)
        node_->SetSecond(expression);
    SetParked(address_, true);
    SetParked(expression, true);
}

// As with a use's load, the store is made once and reused; ToStoreForm must not run before it
// exists.
void CgCseDefinition::MakeStore() {
    if (!store_) {
        CgAccess access = node_->Access();
        store_ = new CgStoreIndCvm(node_->Parst(), access.isVolatile != 0, access.type, true,
                                   node_->FirstLocationSet(), nullptr, nullptr);
    }
    ToStoreForm();
}

void CgCseDefinition::Release() {
    ToCseForm();
    delete store_;
    store_ = nullptr;
}

// --- Values --------------------------------------------------------------------------------

void CgCseValue::AddUse(CgCvm* node) {
    uses_.push_back(std::make_unique<CgCseUse>(node));
    if (node->Kind() == 65)
        addressForm = 1;
    // The first record with a variable address supplies the location, unless the creator of the
    // value has already set one, as Collect does.
    if (!location && node->First() && CgIsVariableAddress(node->First()))
        location = node->First()->VariableLocation();
}

void CgCseValue::AddDefinition(CgCvm* node) {
    definitions_.push_back(std::make_unique<CgCseDefinition>(node));
    if (node->Kind() == 66)
        addressForm = 1;
    if (!location && node->First() && CgIsVariableAddress(node->First()))
        location = node->First()->VariableLocation();
}

void CgCseValue::AllToCseForm() {
    for (auto& use : uses_)
        use->ToCseForm();
    for (auto& definition : definitions_)
        definition->ToCseForm();
}

// Covers every record, so uses made plain earlier and dropped definitions come back too.
void CgCseValue::AllToMemory() {
    for (auto& use : uses_)
        use->MakeLoad();
    for (auto& definition : definitions_)
        definition->MakeStore();
}

// With each use computing the expression itself, nothing loads the temporary through these
// records, so the definitions leave the trees.
void CgCseValue::AllToPlain() {
    for (auto& use : uses_)
        use->ToPlainForm();
    for (auto& definition : definitions_)
        definition->Drop();
}

// Sums what the loaded uses save and subtracts the cost of the definitions' trees, then returns
// the half selected by low. Savings of 10 and 4 with a definition tree costing 6 give 8.
int16_t CgCseValue::Profit(CgInterface& target, bool low, bool& repeat) {
    repeat = false;
    int32_t sumLow = 0;
    int32_t sumHigh = 0;
    for (auto& use : uses_) {
        if (!use->InLoadForm())
            continue;
        uint32_t difference = use->CostDifference(target);
        // The cast restores the sign that HalfDifference packed away: 0xFFFE becomes -2.
        int16_t differenceLow = static_cast<int16_t>(difference & 0xFFFFu);
        int16_t differenceHigh = static_cast<int16_t>(difference >> 16);
        // A use that loses by loading goes back to plain form and stays out of the sums; repeat
        // tells the caller that the trees have changed.
        if ((low ? differenceLow : differenceHigh) < 0) {
            repeat = true;
            use->ToPlainForm();
            continue;
        }
        sumLow += differenceLow;
        sumHigh += differenceHigh;
    }
    for (auto& definition : definitions_) {
        // Starts from the parent where there is one, since node_ itself is detached while the
        // store stands in for it.
        CgCvm* root = CgRootOf(definition->Parent() ? definition->Parent() : definition->Node());
        uint32_t cost = root ? target.TreeCost(*root) : 0;
        sumLow -= static_cast<int32_t>(cost & 0xFFFFu);
        sumHigh -= static_cast<int32_t>(cost >> 16);
    }
    // Marks the profit as usable for AdjustAllocation until DecideValue clears it.
    computed = 1;
    profit = static_cast<int16_t>(low ? sumLow : sumHigh);
    return profit;
}

// Returns the trees to the CSE form and deletes the extra nodes; the use and definition records
// themselves remain.
void CgCseValue::Release() {
    for (auto& use : uses_)
        use->Release();
    for (auto& definition : definitions_)
        definition->Release();
}
