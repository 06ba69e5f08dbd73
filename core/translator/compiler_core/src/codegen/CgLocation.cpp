// Variable locations and location sets.

#include "codegen/CgLocation.h"

#include "codegen/CgAddress.h"
#include "codegen/CgCvm.h"
#include "codegen/CgCvmForest.h"
#include "codegen/CgInterface.h"
#include "codegen/CgRegisterAllocator.h"
#include "codegen/CgTreeRewriter.h"
#include "codegen/CgVariableTab.h"
#include "parser/qor_specific/PaSymbolQor.h"
#include "parser/qor_specific/PaTypeQor.h"
#include "util/GeCheck.h"

#include <algorithm>

namespace {
// Implements the variable locations of the code generator and the sets that hold them. Locations
// can be chained to a master, and most questions about kind, storage or place are answered by the
// root of that chain, while type, symbol and references belong to the location itself. SetStorage
// changes where a variable lives and gives its reference nodes new terminals to match. A set
// refers to its members by location index, so a location needs its index before it can be
// inserted. It holds a lone member as a plain index and turns to a bit vector when more arrive.
uint32_t NextLocationNumber() {
    static uint32_t counter = 0;
    uint32_t number = counter++;
    GeCheck(number != 0xFFFFFFFFu, "Too many BeLocations created");
    return number;
}
} // namespace

CgLocation::CgLocation() : number_(NextLocationNumber()) {}

// Ordering by serial number instead of by pointer makes the iteration order independent of where
// nodes lie in memory. Nodes with equal serials count as the same, and a serial must not change
// while its node is in a set ordered this way.
bool CgCvmLess::operator()(const CgCvm* a, const CgCvm* b) const {
    return a->Serial() < b->Serial();
}

// --- Variable locations -------------------------------------------------------

CgVariableLocation::CgVariableLocation(uint32_t kind, CgVariableStorage* storage, PaType* type,
                                       PaSymbol* symbol, uint32_t owner)
    : requestedKind_(kind), kind_(kind), storage_(storage), type_(type), symbol_(symbol),
      owner_(owner) {}

// The location owns its storage, so one storage object must not be given to two locations.
CgVariableLocation::~CgVariableLocation() {
    delete storage_;
}

const CgVariableLocation* CgVariableLocation::Root() const {
    // The chain of masters must not contain a cycle, or this loop would not end.
    const CgVariableLocation* root = this;
    while (root->master_)
        root = root->master_;
    return root;
}

CgVariableLocation* CgVariableLocation::Root() {
    CgVariableLocation* root = this;
    while (root->master_)
        root = root->master_;
    return root;
}

bool CgVariableLocation::IsParameter() const {
    return Root()->isParameter_ != 0;
}

bool CgVariableLocation::IsRegister() const {
    return RootKind() == kRegister;
}

bool CgVariableLocation::InRegister(int32_t& reg) const {
    const CgVariableLocation* root = Root();
    if (root->kind_ != kRegister || !root->storage_)
        return false;
    CgVariableStorage::Register* storage = root->storage_->AsRegister();
    // A register location may have storage before the allocator has chosen a node. Asking for the
    // register number that early is reported as an error, whereas AllocatedRegister just returns
    // null.
    if (!storage || !storage->node) {
        CgDriverError("CgVariableLocation::InRegister", "Register allocation not yet performed");
        return false;
    }
    reg = get_regvar_C01(storage->node);
    return true;
}

bool CgVariableLocation::RegisterClass(int32_t& registerClass) const {
    const CgVariableLocation* root = Root();
    CgVariableStorage::Register* storage =
        root->kind_ == kRegister && root->storage_ ? root->storage_->AsRegister() : nullptr;
    if (!storage)
        return false;
    registerClass = storage->registerClass;
    // A class of -1 means that none is set; it is still written to the output, so callers must
    // look at the result.
    return registerClass != -1;
}

bool CgVariableLocation::IsWorkSegment() const {
    return RootKind() == kWorkSegment;
}

bool CgVariableLocation::IsInSegment(const void* segment) const {
    const void* own = nullptr;
    int32_t offset = 0;
    // The place is tested first, so a null segment does not match a location that has no work
    // segment storage.
    return WorkSegmentPlace(own, offset) && own == segment;
}

bool CgVariableLocation::WorkSegmentPlace(const void*& segment, int32_t& offset) const {
    const CgVariableLocation* root = Root();
    CgVariableStorage::Wrkseg* storage =
        root->kind_ == kWorkSegment && root->storage_ ? root->storage_->AsWorkSegment() : nullptr;
    if (!storage)
        return false;
    segment = storage->segment;
    offset = storage->offset;
    return true;
}

bool CgVariableLocation::IsFrame() const {
    return RootKind() == kFrame;
}

bool CgVariableLocation::FrameOffset(int32_t& offset) const {
    const CgVariableLocation* root = Root();
    CgVariableStorage::Frame* storage =
        root->kind_ == kFrame && root->storage_ ? root->storage_->AsFrame() : nullptr;
    if (!storage)
        return false;
    offset = storage->frameOffset;
    return true;
}

bool CgVariableLocation::CfaOffset(int32_t& offset) const {
    const CgVariableLocation* root = Root();
    CgVariableStorage::Frame* storage =
        root->kind_ == kFrame && root->storage_ ? root->storage_->AsFrame() : nullptr;
    if (!storage)
        return false;
    offset = storage->cfaOffset;
    return true;
}

bool CgVariableLocation::IsStatic() const {
    return RootKind() == kStatic;
}

bool CgVariableLocation::AddressMarker() const {
    return Root()->addressMarker_ != 0;
}

void CgVariableLocation::Address(CgAddress& out) const {
    const CgVariableLocation* root = Root();
    if (!root->storage_) {
        out = CgAddress();
        return;
    }
    // Storage, kind and address marker come from the root, but type, symbol, owner and number from
    // this location, so chained variables share a place and keep their own identity.
    out = root->storage_->Address(type_, symbol_, Owner(), root->addressMarker_ != 0,
                                  root->kind_ == kStatic, Number());
}

void CgVariableLocation::AssignIndex(uint32_t index) {
    // Sets and liveness tables use the index as a bit position, so a second assignment would make
    // existing sets refer to the wrong location; the check reports it.
    bool first = index_ == kNone;
    index_ = index;
    GeCheck(first, "CgVariableLocation - AssignNumber - Cannot reassign numbers");
}

void CgVariableLocation::SetStorage(uint32_t kind, CgVariableStorage* storage,
                                    CgInterface& target) {
    // Takes ownership of the new storage. Passing the current object again is allowed and only
    // updates the kind, without deleting it.
    if (storage != storage_) {
        delete storage_;
        storage_ = storage;
    }
    // Set before the nodes are labelled, so a target that looks at the location sees the new kind.
    kind_ = kind;
    if (kind != kRegister) {
        for (CgCvm* reference : references_)
            CgLabelNode(target, *reference, DiSourceRange());
        return;
    }
    // The terminals depend on the location and on whether the value dies, not on the single node,
    // so two queries serve all references.
    auto [live, dying] = RegisterTerminals(target);
    GiveRegisterTerminals(live, dying);
}

std::pair<int32_t, int32_t> CgVariableLocation::RegisterTerminals(CgInterface& target) const {
    int32_t parst = type_ ? type_->Parst() : 0;
    // For parameters the target gets a null symbol and has to go by the parst and the location.
    PaSymbol* symbol = IsParameter() ? nullptr : symbol_;
    auto* self = const_cast<CgVariableLocation*>(this);
    return {target.RegvarTerminal(parst, symbol, false, self),
            target.RegvarTerminal(parst, symbol, true, self)};
}

void CgVariableLocation::GiveRegisterTerminals(int32_t live, int32_t dying) {
    for (CgCvm* reference : references_)
        reference->SetTerminal(reference->FlagB() ? dying : live);
}

void CgVariableLocation::ExtendRange(uint32_t point) {
    // The masters are widened too, so the root covers the ranges of all locations chained to it;
    // LayoutBuilder reads the root's range when it decides on sharing.
    for (CgVariableLocation* location = this; location; location = location->master_) {
        location->rangeStart_ = std::min(location->rangeStart_, point);
        location->rangeEnd_ = std::max(location->rangeEnd_, point);
    }
}

void CgVariableLocation::ResetRange() {
    // The start lies above the end, which stands for an empty range. The first point given to
    // ExtendRange then becomes both ends: 7 makes it 7 to 7. Masters are not touched.
    rangeStart_ = kNone;
    rangeEnd_ = 0;
}

void CgVariableLocation::RemoveReference(CgCvm* node) {
    references_.erase(node);
    parkedReferences_.erase(node);
}

// A parked reference no longer counts for the weight, for InUse or for new terminals. Only a node
// that is registered now can be parked, so unparking cannot bring in a foreign one.
void CgVariableLocation::ParkReference(CgCvm* node) {
    if (references_.erase(node))
        parkedReferences_.insert(node);
}

void CgVariableLocation::UnparkReference(CgCvm* node) {
    if (parkedReferences_.erase(node))
        references_.insert(node);
}

CgCvm* CgVariableLocation::OtherReference(CgCvm* node) const {
    // The answer is clear only with exactly two references and none parked. The node passed in
    // must be one of the two.
    if (references_.size() != 2 || !parkedReferences_.empty())
        return nullptr;
    CgCvm* first = *references_.begin();
    CgCvm* second = *std::next(references_.begin());
    return node == first ? second : first;
}

bool CgVariableLocation::InUse() const {
    // A register candidate counts as used even when no reference is left.
    return (kind_ == kRegister && registerCandidate_) || !references_.empty();
}

uint32_t CgVariableLocation::ReferenceWeight() const {
    uint64_t sum = 0;
    for (const CgCvm* reference : references_) {
        // Each reference adds three times its statement's weight, at most 24: weight 2 adds 6,
        // weight 8 adds 24, and so does weight 64. The cap keeps one deeply nested reference from
        // outweighing all the others.
        uint64_t weight = uint64_t{3} * reference->StatementWeight();
        sum += std::min<uint64_t>(weight, 24);
    }
    return sum > 0xFFFFFFFFu ? 0xFFFFFFFFu : static_cast<uint32_t>(sum);
}

uint64_t CgVariableLocation::Size() const {
    uint64_t size = type_ ? type_->Size() : 0;
    PaDataSymbol* data = symbol_ ? symbol_->AsDataSymbol() : nullptr;
    // The symbol may ask for more room than its type, for instance 16 bytes for a type of 12, and
    // the larger one wins. Without a type the size starts from zero.
    return data ? std::max(size, data->AlignedSize()) : size;
}

uint32_t CgVariableLocation::Alignment() const {
    uint64_t alignment = type_ ? type_->Alignment() : 1;
    PaDataSymbol* data = symbol_ ? symbol_->AsDataSymbol() : nullptr;
    if (data)
        alignment = std::max(alignment, data->Alignment());
    return static_cast<uint32_t>(alignment);
}

reg_node_C01* CgVariableLocation::AllocatedRegister() const {
    const CgVariableLocation* root = Root();
    CgVariableStorage::Register* storage =
        root->kind_ == kRegister && root->storage_ ? root->storage_->AsRegister() : nullptr;
    return storage ? storage->node : nullptr;
}

// --- Location sets ----------------------------------------------------------------

bool CgLocationSet::IndexOf(const BeLocation* location, uint32_t& index) {
    const CgVariableLocation* variable = location ? location->AsVariableLocation() : nullptr;
    // kEnd marks the end of an iteration and an unknown count, so it cannot serve as a member's
    // index.
    if (!variable || variable->Index() == kEnd)
        return false;
    index = variable->Index();
    return true;
}

// Must run before bits_ is changed, because a lone member is held only in single_ and would be
// lost.
void CgLocationSet::MakeBits() const {
    if (!onlyIndex_)
        return;
    bits_.Set(single_);
    onlyIndex_ = false;
}

bool CgLocationSet::Contains(const BeLocation* location) const {
    uint32_t index = 0;
    if (!IndexOf(location, index))
        return false;
    return onlyIndex_ ? index == single_ : bits_.Test(index);
}

void CgLocationSet::Insert(BeLocation* location) {
    uint32_t index = 0;
    if (!IndexOf(location, index)) {
        GeCheck(false, "Only variable locations may be members of location sets");
        return;
    }
    // The short form is taken only while the bit vector has no words; a set that has used its bits
    // stays with them.
    if (!onlyIndex_ && bits_.WordCount() == 0) {
        single_ = index;
        count_ = 1;
        onlyIndex_ = true;
        return;
    }
    MakeBits();
    bits_.Set(index);
    if (count_ != kEnd) {
        if (count_ == 0)
            single_ = index;
        ++count_;
    }
}

void CgLocationSet::Remove(BeLocation* location) {
    uint32_t index = 0;
    if (!IndexOf(location, index))
        return;
    // Removing the lone member brings the set back to its empty state, and removing another
    // location changes nothing.
    if (onlyIndex_) {
        if (index == single_) {
            onlyIndex_ = false;
            count_ = 0;
            single_ = kEnd;
        }
        return;
    }
    bits_.Clear(index);
    if (count_ != kEnd) {
        if (count_ > 0)
            --count_;
        single_ = kEnd;
    }
}

void CgLocationSet::UnionWith(const BeLocationSet& other) {
    MakeBits();
    if (auto* set = dynamic_cast<const CgLocationSet*>(&other)) {
        if (set->onlyIndex_)
            bits_.Set(set->single_);
        else
            bits_.UnionWith(set->bits_);
    }
    // The members may overlap, as in {1, 2} and {2, 3}, so the count is left unknown until
    // HasExactlyOne needs it.
    count_ = kEnd;
    single_ = kEnd;
}

void CgLocationSet::AssignBits(const GeBitVector& bits) {
    bits_ = bits;
    onlyIndex_ = false;
    count_ = kEnd;
    single_ = kEnd;
}

bool CgLocationSet::HasExactlyOne() const {
    // An unknown count is worked out once and then kept, although the method is const. single_
    // ends up as the only member's index, or as kEnd if there is none or more than one.
    if (count_ == kEnd) {
        count_ = 0;
        for (auto it = bits_.Begin(); !it.AtEnd(); it.Next()) {
            ++count_;
            single_ = it.Index();
        }
        if (count_ != 1)
            single_ = kEnd;
    }
    return count_ == 1;
}

uint32_t CgLocationSet::Count() const {
    HasExactlyOne();
    return count_;
}

CgLocationSet::Iterator CgLocationSet::begin() const {
    // Both tests are needed: after Remove has cut two members to one, the count is 1 but single_
    // is kEnd, and the member has to be found in the bits.
    if (count_ == 1 && single_ != kEnd)
        return Iterator(this, single_, true);
    auto first = bits_.Begin();
    return Iterator(this, first.AtEnd() ? kEnd : first.Index(), false);
}

CgLocationSet::Iterator& CgLocationSet::Iterator::operator++() {
    // A lone member may not be in bits_ at all, so the iterator ends here without a search.
    if (onlyOne_ || index_ == kEnd) {
        index_ = kEnd;
        return *this;
    }
    auto next = set_->bits_.From(uint64_t{index_} + 1);
    index_ = next.AtEnd() ? kEnd : next.Index();
    return *this;
}

bool CgLocationSet::Iterator::operator==(const Iterator& other) const {
    // End iterators are equal whatever set they came from; others must agree in set and index.
    if (index_ == kEnd || other.index_ == kEnd)
        return index_ == other.index_;
    return set_ == other.set_ && index_ == other.index_;
}
