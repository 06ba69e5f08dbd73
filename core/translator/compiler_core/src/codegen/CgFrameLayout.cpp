// The frame layout of a function and the work-segment items.

#include "codegen/CgFrameLayout.h"

#include "backend/BeCallingConvention.h"
#include "backend/BeMessages.h"
#include "codegen/CgCvm.h"
#include "codegen/CgLayoutBuilder.h"
#include "codegen/CgVariableTab.h"
#include "parser/qor_specific/PaSymbolQor.h"
#include "parser/qor_specific/PaTypeQor.h"
#include "util/GeCheck.h"

#include <algorithm>
#include <map>
#include <string>

namespace {

// x rounded up to a multiple of a (a > 0), also for negative x.
int64_t RoundUp(int64_t x, int64_t a) {
    // In C++ the remainder takes the sign of x, so a negative one is moved into the range 0 to a -
    // 1 first. For x = -10 and a = 8, r goes from -2 to 6 and the result is -8; for x = 10 it is
    // 16.
    int64_t r = x % a;
    if (r < 0)
        r += a;
    return r == 0 ? x : x + (a - r);
}

// Offsets are added in 64 bits and then limited to the 32-bit range, so an overflow saturates
// instead of wrapping.
int32_t Clamp32(int64_t value) {
    return static_cast<int32_t>(std::clamp<int64_t>(value, INT32_MIN, INT32_MAX));
}

} // namespace

// --- Frame layout ---------------------------------------------------------------

CgFrameLayout::CgFrameLayout(CgVariableTab& table, const BeArgumentLayout* arguments,
                             bool growsUp, bool pushesParameters, uint8_t optimizationLevel,
                             uint8_t overlaySwitch)
    : variableTable_(table), growsUp_(growsUp ? 1 : 0),
      pushesParameters_(pushesParameters ? 1 : 0), optimizationLevel_(optimizationLevel),
      overlaySwitch_(overlaySwitch) {
    // The frame base is recorded at offset 0, before anything is pushed. All later item offsets
    // count from this point until ComputeOffsets rebases them.
    AddItem(0, table.FrameBase());
    if (!arguments)
        return;
    argumentCount_ = arguments->Count();
    // Runs from the last position of the argument order down to the first; the test comes before
    // the decrement, so position 0 is included.
    for (uint32_t position = argumentCount_; position-- > 0;) {
        uint32_t index = arguments->OrderAt(position);
        const BeFunctionArgument* argument = arguments->Argument(index);
        uint32_t size = 0;
        uint32_t offset = 0;
        // Arguments without a stack placement take no room and get no item.
        if (!argument || !argument->GetStackPlacement(size, offset))
            continue;
        // An item is recorded at the low end of its space. In a frame that grows down the space
        // must therefore be pushed first, in one that grows up afterwards. Growing down with sizes
        // 8 and 4, the running offset goes to -8 and then -12, and these are the bases of the two
        // items.
        if (!growsUp_)
            Push(static_cast<int32_t>(size));
        AddItem(Clamp32(int64_t{table.ParameterOffsetAt(index)} + offset + runningOffset_),
                table.ParameterAt(index));
        if (growsUp_)
            Push(static_cast<int32_t>(size));
    }
}

CgFrameLayout::~CgFrameLayout() = default;

// The running offset is signed: it rises in a frame that grows up and falls in one that grows
// down.
void CgFrameLayout::Push(int32_t bytes) {
    runningOffset_ = Clamp32(growsUp_ ? int64_t{runningOffset_} + bytes
                                      : int64_t{runningOffset_} - bytes);
}

// Gives the distance from the start in the direction of growth, so that alignment can be computed
// alike for both directions. The negation is done in 64 bits because the negative of INT32_MIN
// does not fit in 32.
int32_t CgFrameLayout::CurrentOffset() const {
    return growsUp_ ? runningOffset_ : Clamp32(-int64_t{runningOffset_});
}

int32_t CgFrameLayout::Align(int32_t alignment) {
    // An alignment of zero or less means no requirement and leaves the offset alone.
    if (alignment <= 0)
        return 0;
    int64_t signedOffset = CurrentOffset();
    // With a running offset of -20 in a frame that grows down and alignment 16, the distance 20
    // rounds up to 32, so 12 bytes are pushed and the offset becomes -32.
    int32_t padding = static_cast<int32_t>(RoundUp(signedOffset, alignment) - signedOffset);
    Push(padding);
    return padding;
}

void CgFrameLayout::PushFrameCopy(BeLocation* parameter, int32_t bytes, int32_t adjust) {
    // Stays null when the parameter is null or not in the table. The space is pushed even then,
    // and ComputeOffsets passes over the item without a location.
    CgVariableLocation* copy = nullptr;
    for (uint32_t i = 0; i < variableTable_.ArgumentCount(); ++i) {
        if (parameter && variableTable_.ParameterAt(i) == parameter) {
            copy = variableTable_.FrameCopyAt(i);
            break;
        }
    }
    if (!growsUp_)
        Push(bytes);
    AddItem(Clamp32(int64_t{adjust} + runningOffset_), copy);
    if (growsUp_)
        Push(bytes);
}

// Reserves the block of locals and records its low end: the old running offset when growing up,
// the new one when growing down. The padding is part of the returned size.
int32_t CgFrameLayout::AllocateLocals(int32_t alignment, int32_t mode) {
    int32_t size = LayoutLocals(alignment, CurrentOffset(), mode);
    if (growsUp_) {
        localsOffset_ = runningOffset_;
        runningOffset_ = Clamp32(int64_t{runningOffset_} + size);
    } else {
        runningOffset_ = Clamp32(int64_t{runningOffset_} - size);
        localsOffset_ = runningOffset_;
    }
    return size;
}

int32_t CgFrameLayout::LayoutLocals(int32_t alignment, int32_t base, int32_t mode) {
    // Growing up, the packer knows the real start of the block. Growing down, the low end depends
    // on the size still to be found, so packing starts at 0.
    packer_ = std::make_unique<LayoutBuilder>(growsUp_ ? base : 0, optimizationLevel_,
                                              overlaySwitch_);
    bool reported = false;
    for (uint32_t n = 0;; ++n) {
        CgVariableLocation* variable = variableTable_.FrameVariableAt(n);
        if (!variable)
            break;
        uint32_t index = 0;
        // When parameters are pushed, their frame copies get their place through PushFrameCopy and
        // must not be laid out a second time.
        if (pushesParameters_ && variableTable_.FindFrameCopy(variable, index))
            continue;
        packer_->Add(variable);
        // Just the first variable that needs more than the given alignment is reported, to avoid a
        // message for each of them. The sign test comes before the cast to unsigned.
        if (!reported && alignment > 0 && variable->Alignment() > static_cast<uint32_t>(alignment)) {
            reported = true;
            PaSymbol* symbol = variable->Symbol();
            ReportBeMessage(MsConsole::SoftError, 19,
                            symbol ? symbol->Position() : DiSourceRange(),
                            std::to_string(alignment));
        }
    }
    // The mode has opposite numbers for the two directions: 1 selects front-first when growing up,
    // 0 when growing down.
    bool frontFirst = growsUp_ ? mode == 1 : mode == 0;
    packer_->Layout(frontFirst);
    int64_t used = alignment > 0 ? alignment : 1;
    // Growing down, the variables were packed from 0, so the low end itself has to meet their
    // largest alignment.
    if (!growsUp_)
        used = std::max<int64_t>(used, packer_->LargestAlignment());
    int64_t size = packer_->Size();
    // Rounds the end of the block, not its size. With base 20, size 10 and an effective alignment
    // of 16, 30 rounds up to 32 and the result is 12, which takes a downward frame from -20 to
    // -32.
    return Clamp32(RoundUp(size + base, used) - base);
}

// Records the running offset of the moment, so the call must come at the point of the push
// sequence where the frame pointer is set. The same holds for the CFA marks.
void CgFrameLayout::MarkFramePointer() {
    framePointerOffset_ = runningOffset_;
}

void CgFrameLayout::MarkCfa() {
    cfaOffset_ = runningOffset_;
}

// For a CFA that lies delta bytes away from the current running offset.
void CgFrameLayout::MarkCfaAt(int32_t delta) {
    cfaOffset_ = Clamp32(int64_t{runningOffset_} + delta);
}

// Turns the recorded offsets into distances from the frame pointer and from the CFA, so it must
// follow both marks and the allocation of the locals. With the frame pointer marked at -16 and the
// CFA at 0, an item at -24 is placed at -8 and -24.
void CgFrameLayout::ComputeOffsets() {
    bool framePointer = framePointerOffset_ != kUnmarked;
    bool cfa = cfaOffset_ != kUnmarked;
    GeCheck(framePointer, "CgFrameLayout::ComputeOffsets - frame pointer offset not set");
    GeCheck(cfa, "CgFrameLayout::ComputeOffsets - CFA offset not set");
    int64_t fp = framePointer ? framePointerOffset_ : 0;
    int64_t ca = cfa ? cfaOffset_ : 0;
    for (const auto& [offset, location] : items_) {
        CgVariableStorage* storage = location ? location->Storage() : nullptr;
        // Items without a location, or whose storage is not a frame slot, are passed over.
        CgVariableStorage::Frame* frame = storage ? storage->AsFrame() : nullptr;
        if (frame)
            frame->Place(Clamp32(offset - fp), Clamp32(offset - ca));
    }
    // There is no packer if no locals were laid out. The packer adds its own offsets to the two
    // bases given here.
    if (packer_)
        packer_->AssignOffsets(Clamp32(localsOffset_ - fp), Clamp32(localsOffset_ - ca));
}

// Starts with the whole block of locals as one free range and cuts out the extent of each frame
// variable. With 32 bytes and one variable of 8 bytes at 8, the ranges [0, 8) and [16, 32) remain.
// The caller's list is emptied first, also when there are no locals.
void CgFrameLayout::FreeAreas(std::vector<std::pair<int32_t, int32_t>>& ranges) {
    ranges.clear();
    if (!packer_ || packer_->Size() == 0)
        return;
    // Free ranges by start: [start, end).
    std::map<int64_t, int64_t> free{{0, packer_->Size()}};
    for (uint32_t n = 0;; ++n) {
        CgVariableLocation* variable = variableTable_.FrameVariableAt(n);
        if (!variable)
            break;
        int32_t offset = 0;
        if (!variable->FrameOffset(offset))
            continue;
        int64_t start = offset < 0 ? -int64_t{offset} : offset;
        int64_t end = start + static_cast<int64_t>(variable->Size());
        // A variable of size zero covers nothing and must not split a range.
        if (end <= start)
            continue;
        // The first range that ends after the extent's start.
        auto it = free.upper_bound(start);
        // upper_bound finds the first range that begins after start; the one before it may still
        // reach into the extent.
        if (it != free.begin() && std::prev(it)->second > start)
            --it;
        while (it != free.end() && it->first < end) {
            int64_t rangeStart = it->first;
            int64_t rangeEnd = it->second;
            // The range is removed and its uncovered ends are put back. Inserting into a std::map
            // leaves the iterator valid, so the loop can go on with the next range.
            it = free.erase(it);
            if (rangeStart < start)
                free[rangeStart] = start;
            if (rangeEnd > end) {
                free[end] = rangeEnd;
                // This range reached past the extent, so the ranges after it cannot touch the
                // extent.
                break;
            }
        }
    }
    for (const auto& [start, end] : free) {
        int64_t shown = growsUp_ ? -start : start;
        ranges.emplace_back(Clamp32(shown), Clamp32(end - start));
    }
}

// --- Work-segment items ------------------------------------------------------------

CgWrkSegLayoutItem::CgWrkSegLayoutItem(CgVariableLocation* location) : location_(location) {
    PaType* type = location ? location->Type() : nullptr;
    size_ = type ? static_cast<uint32_t>(type->Size()) : 0;
    // Without a location or type the item has size 0 and alignment 1. An alignment of 0 is also
    // made 1, since the alignment is used as a divisor below.
    alignment_ = type ? type->Alignment() : 1;
    if (alignment_ == 0)
        alignment_ = 1;
}

uint32_t CgWrkSegLayoutItem::ReferenceCount() const {
    return location_->ReferenceCount();
}

uint32_t CgWrkSegLayoutItem::ReferenceWeight() const {
    return location_->ReferenceWeight();
}

CgReferenceSet::const_iterator CgWrkSegLayoutItem::FirstReference() const {
    return location_->References().begin();
}

CgReferenceSet::const_iterator CgWrkSegLayoutItem::EndReference() const {
    return location_->References().end();
}

CgCvm* CgWrkSegLayoutItem::ReferenceAt(uint32_t n, uint32_t& weight) const {
    // The weight is set before the range test, so the caller reads 0 along with the null result
    // when n is past the end.
    weight = 0;
    const CgReferenceSet& references = location_->References();
    if (n >= references.size())
        return nullptr;
    CgCvm* reference = *std::next(references.begin(), n);
    weight = reference->StatementWeight();
    return reference;
}

int32_t CgWrkSegLayoutItem::MachineType() const {
    PaType* type = location_->Type();
    return type ? type->Parst() : 0;
}

uint32_t CgWrkSegLayoutItem::RangeStart() const {
    return location_->RootRangeStart();
}

uint32_t CgWrkSegLayoutItem::RangeEnd() const {
    return location_->RootRangeEnd();
}

namespace {
// An empty range overlaps everything.
bool Overlap(const CgWrkSegLayoutItem& a, const CgWrkSegLayoutItem& b) {
    // Both ends belong to a range: 1 to 4 and 4 to 9 overlap, 1 to 3 and 4 to 9 do not. A range is
    // empty when its end lies before its start.
    uint32_t as = a.RangeStart(), ae = a.RangeEnd(), bs = b.RangeStart(), be = b.RangeEnd();
    if (ae < as || be < bs)
        return true;
    return as <= bs ? ae >= bs : be >= as;
}
} // namespace

bool CgWrkSegLayoutItem::Interferes(const BeWrkSegLayoutItem& other) const {
    auto* target = dynamic_cast<const CgWrkSegLayoutItem*>(&other);
    // An item of another class cannot be compared, so interference is assumed.
    if (!target)
        return true;
    // A merged item shares the place of the items it was merged into, so both chains are followed
    // to their roots and a single overlapping pair is enough.
    for (const CgWrkSegLayoutItem* self = this; self; self = self->mergedInto_)
        for (const CgWrkSegLayoutItem* item = target; item; item = item->mergedInto_)
            if (Overlap(*self, *item))
                return true;
    return false;
}

void CgWrkSegLayoutItem::MergeInto(BeWrkSegLayoutItem& other) {
    auto* target = dynamic_cast<CgWrkSegLayoutItem*>(&other);
    // Merged items occupy the same place, so their sizes must agree exactly. On a mismatch nothing
    // is changed.
    if (!target || target->size_ != size_) {
        GeCheck(false, "Sizes differ");
        return;
    }
    // The target's place must also suit this item: alignment 8 goes into 16, while 16 into 8 or 4
    // into 6 is refused.
    if (target->alignment_ < alignment_ || target->alignment_ % alignment_ != 0) {
        GeCheck(false, "Cannot merge items with incompatible alignments");
        return;
    }
    mergedInto_ = target;
    // Marks the target as well, which locks its size and alignment: SetAlignment and Pad refuse an
    // item on either side of a merge, since the checks above would no longer hold.
    target->hasMerged_ = 1;
}

void CgWrkSegLayoutItem::SetAlignment(uint32_t alignment) {
    if (mergedInto_ || hasMerged_) {
        GeCheck(false, "Cannot change alignment of merged items.");
        return;
    }
    alignment_ = alignment ? alignment : 1;
    PaType* type = location_->Type();
    uint64_t size = type ? type->Size() : 0;
    // Starts again from the type's size and rounds it up to the alignment: 10 bytes at alignment 8
    // give 16.
    size_ = static_cast<uint32_t>((size + alignment_ - 1) / alignment_ * alignment_);
}

void CgWrkSegLayoutItem::Pad(uint32_t newSize, bool atEnd) {
    if (mergedInto_ || hasMerged_) {
        GeCheck(false, "Cannot pad a merged item.");
        return;
    }
    // Padding in front shifts the variable inside its item: growing from 8 to 12 bytes gives a
    // padding of 4, which Allocate adds to the offset. Padding at the end changes just the size.
    // The new size is expected to be no smaller than the old one.
    if (!atEnd)
        padding_ = newSize - size_;
    size_ = newSize;
}

void CgWrkSegLayoutItem::Allocate(const void* segment, int32_t offset) {
    // A merged item gets its place from its root through AssignMergedItem.
    if (mergedInto_) {
        GeCheck(false, "Cannot allocate a merged item.");
        return;
    }
    // It is the variable behind the padding that must be aligned, not the start of the item:
    // offset 12 with padding 4 fits alignment 8.
    if ((int64_t{offset} + padding_) % alignment_ != 0) {
        GeCheck(false, "Offset breaks alignment");
        return;
    }
    // The place is written to the root storage of the location, and just if that storage is a work
    // segment; other storage is left untouched.
    CgVariableStorage* storage = location_->RootStorage();
    if (CgVariableStorage::Wrkseg* place = storage ? storage->AsWorkSegment() : nullptr)
        place->Place(segment, Clamp32(int64_t{offset} + padding_));
}

void CgWrkSegLayoutItem::Unallocate() {
    if (mergedInto_) {
        GeCheck(false, "Cannot unallocate a merged item.");
        return;
    }
    // Clears just the flag; the segment and offset stored before are not reset.
    if (CgVariableStorage* storage = location_->RootStorage())
        storage->allocated = 0;
}

// Gives a merged item its place from the root of its merge chain, so the root must have been
// allocated first. Storage that is not a work segment or already has a place is left as it is.
void CgWrkSegLayoutItem::AssignMergedItem(CgWrkSegLayoutItem& item) {
    CgVariableStorage* storage = item.location_->RootStorage();
    CgVariableStorage::Wrkseg* own = storage ? storage->AsWorkSegment() : nullptr;
    if (!own || own->IsAllocated())
        return;
    int64_t padding = 0;
    const CgWrkSegLayoutItem* root = &item;
    for (const CgWrkSegLayoutItem* step = &item; step; step = step->mergedInto_) {
        padding += step->padding_;
        // The last step of the chain, the item that is merged into no other, remains as the root.
        root = step;
    }
    CgVariableStorage* rootStorage = root->location_->RootStorage();
    CgVariableStorage::Wrkseg* place = rootStorage ? rootStorage->AsWorkSegment() : nullptr;
    if (!place || !place->IsAllocated()) {
        GeCheck(false, "Root item not assigned");
        return;
    }
    own->Place(place->segment, Clamp32(int64_t{place->offset} + padding));
}
