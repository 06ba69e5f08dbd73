#pragma once

// Locations of the code generator: where a value of the generated function
// lives. BeLocation is the back end's abstract location and CgLocation adds
// the creation number. Variable locations are made, owned and numbered by the
// function's variable table (CgVariableTab.h); they can be aliases of a master
// location, know the tree nodes that refer to them and carry the live range
// of the live-range phase. Label and function locations are made by the tree
// nodes (CgCvm.h). Location sets are bit sets of variable locations indexed
// by their table index.

#include "util/GeBitVector.h"

#include <cstddef>
#include <cstdint>
#include <iterator>
#include <set>
#include <utility>

class CgAddress;
class CgCvm;
class CgInterface;
class CgVariableLocation;
class CgVariableStorage;
class EbkLabel;
class PaSymbol;
class PaType;
struct reg_node_C01;

class BeLocation {
public:
    virtual ~BeLocation() = default;
    virtual bool IsParameter() const { return false; }
    virtual uint32_t Index() const { return 0; }
    virtual bool IsRegister() const {
        int32_t reg = -1;
        return InRegister(reg);
    }
    virtual bool InRegister(int32_t&) const { return false; }
    virtual bool RegisterClass(int32_t&) const { return false; }
    virtual bool IsWorkSegment() const {
        const void* segment = nullptr;
        int32_t offset = 0;
        return WorkSegmentPlace(segment, offset);
    }
    virtual bool IsInSegment(const void* segment) const {
        const void* own = nullptr;
        int32_t offset = 0;
        return WorkSegmentPlace(own, offset) && own == segment;
    }
    virtual bool WorkSegmentPlace(const void*&, int32_t&) const { return false; }
    virtual bool IsFrame() const {
        int32_t offset = 0;
        return FrameOffset(offset);
    }
    virtual bool FrameOffset(int32_t&) const { return false; }
    virtual bool CfaOffset(int32_t&) const { return false; }
    virtual bool IsStatic() const { return false; }
    virtual bool IsLabel() const {
        EbkLabel* label = nullptr;
        return LabelOf(label);
    }
    virtual bool LabelOf(EbkLabel*&) const { return false; }
    virtual PaType* Type() const = 0;
    virtual bool AddressMarker() const = 0;
    virtual void Address(CgAddress& out) const = 0;
    virtual CgVariableLocation* AsVariableLocation() { return nullptr; }
    virtual const CgVariableLocation* AsVariableLocation() const { return nullptr; }
};

class CgLocation : public BeLocation {
public:
    // Takes the next value of the process-wide creation counter.
    CgLocation();
    CgLocation(const CgLocation&) = delete;
    CgLocation& operator=(const CgLocation&) = delete;

    uint32_t Number() const { return number_; }
    virtual PaSymbol* Symbol() const { return nullptr; }
    // The owner (the instance the factory was given) when there is a symbol,
    // else 0.
    virtual uint32_t Owner() const { return 0; }

private:
    uint32_t number_;
};

// Orders tree nodes by creation, never by address.
struct CgCvmLess {
    bool operator()(const CgCvm* a, const CgCvm* b) const;
};

using CgReferenceSet = std::set<CgCvm*, CgCvmLess>;

class CgLocationConstants {
public:
    // Storage kinds of variable locations.
    enum Kind : uint32_t { kRegister = 1, kWorkSegment = 2, kFrame = 3, kStatic = 4 };
    static constexpr uint32_t kNone = 0xFFFFFFFFu;
};

class CgVariableLocation : public CgLocation, public CgLocationConstants {
public:
    // Takes the storage. Requested and current kind are the given kind.
    CgVariableLocation(uint32_t kind, CgVariableStorage* storage, PaType* type, PaSymbol* symbol,
                       uint32_t owner);
    // Releases its storage and reference sets.
    ~CgVariableLocation() override;

    // Every storage query and the parameter flag and address marker are
    // answered by the root location.
    bool IsParameter() const override;
    uint32_t Index() const override { return index_; }
    bool IsRegister() const override;
    // "Register allocation not yet performed" when the register has no
    // allocator node yet.
    bool InRegister(int32_t& reg) const override;
    bool RegisterClass(int32_t& registerClass) const override;
    bool IsWorkSegment() const override;
    bool IsInSegment(const void* segment) const override;
    bool WorkSegmentPlace(const void*& segment, int32_t& offset) const override;
    bool IsFrame() const override;
    bool FrameOffset(int32_t& offset) const override;
    bool CfaOffset(int32_t& offset) const override;
    bool IsStatic() const override;
    PaType* Type() const override { return type_; }
    bool AddressMarker() const override;
    void Address(CgAddress& out) const override;
    PaSymbol* Symbol() const override { return symbol_; }
    uint32_t Owner() const override { return symbol_ ? owner_ : 0; }
    CgVariableLocation* AsVariableLocation() override { return this; }
    const CgVariableLocation* AsVariableLocation() const override { return this; }

    // Assigned once; "Cannot reassign numbers" for a second time.
    void AssignIndex(uint32_t index);
    // Replaces the storage (deleting the old one). Memory kinds label every
    // reference again; the register kind gives each reference its regvar
    // terminal, the dying one where the value dies.
    void SetStorage(uint32_t kind, CgVariableStorage* storage, CgInterface& target);
    // The live terminal (value still needed after the reference) and the
    // dying terminal of the location in a register; 0 for none.
    std::pair<int32_t, int32_t> RegisterTerminals(CgInterface& target) const;
    // The references get the terminals: the dying one where FlagB is set.
    void GiveRegisterTerminals(int32_t live, int32_t dying);

    // Extends the live range of the location and of every master above it.
    void ExtendRange(uint32_t point);
    void ResetRange();

    void AddReference(CgCvm* node) { references_.insert(node); }
    // Removes the node from both reference sets.
    void RemoveReference(CgCvm* node);
    void ParkReference(CgCvm* node);
    void UnparkReference(CgCvm* node);
    // With exactly two references and none parked: the other one; else null.
    CgCvm* OtherReference(CgCvm* node) const;
    const CgReferenceSet& References() const { return references_; }
    const CgReferenceSet& ParkedReferences() const { return parkedReferences_; }
    uint32_t ReferenceCount() const { return static_cast<uint32_t>(references_.size()); }
    // Register kind with the candidate flag, or referenced.
    bool InUse() const;
    // Three times each reference's statement weight, each term at most 24;
    // all ones on overflow.
    uint32_t ReferenceWeight() const;
    // The larger of the type's and the symbol's size and alignment.
    uint64_t Size() const;
    uint32_t Alignment() const;

    void SetMaster(CgVariableLocation* master) { master_ = master; }
    CgVariableLocation* Master() const { return master_; }
    void SetRequestedKind(uint32_t kind) { requestedKind_ = kind; }
    void MarkParameter() { isParameter_ = 1; }
    void MarkRegisterCandidate() { registerCandidate_ = 1; }
    void SetAddressMarker(bool marker) { addressMarker_ = marker; }

    uint32_t Kind() const { return kind_; }
    uint32_t RequestedKind() const { return requestedKind_; }
    CgVariableStorage* Storage() const { return storage_; }
    bool OwnParameterFlag() const { return isParameter_ != 0; }
    bool IsRegisterCandidate() const { return registerCandidate_ != 0; }
    uint32_t RangeStart() const { return rangeStart_; }
    uint32_t RangeEnd() const { return rangeEnd_; }

    // The location reached by following the masters.
    const CgVariableLocation* Root() const;
    CgVariableLocation* Root();
    uint32_t RootKind() const { return Root()->kind_; }
    CgVariableStorage* RootStorage() const { return Root()->storage_; }
    uint32_t RootRangeStart() const { return Root()->rangeStart_; }
    uint32_t RootRangeEnd() const { return Root()->rangeEnd_; }
    bool RootIsKind(uint32_t kind) const { return RootKind() == kind; }

    // The allocator's node of a location in a register, else null.
    reg_node_C01* AllocatedRegister() const;

private:
    uint32_t index_ = kNone;
    uint32_t requestedKind_;
    uint32_t kind_;
    CgVariableLocation* master_ = nullptr;
    CgVariableStorage* storage_;
    PaType* type_;
    PaSymbol* symbol_;
    uint32_t owner_;
    uint8_t addressMarker_ = 0;
    uint8_t isParameter_ = 0;
    uint8_t registerCandidate_ = 0;
    uint32_t rangeStart_ = kNone;
    uint32_t rangeEnd_ = 0;
    CgReferenceSet references_;
    CgReferenceSet parkedReferences_;
};

class BeLocationSet {
public:
    virtual ~BeLocationSet() = default;
    virtual bool Contains(const BeLocation* location) const = 0;
    virtual void UnionWith(const BeLocationSet& other) = 0;
    virtual void Insert(BeLocation* location) = 0;
    virtual void Remove(BeLocation* location) = 0;
};

// Maps a table index back to its location.
class CgLocationSetLookup {
public:
    virtual CgVariableLocation* LocationAt(uint32_t index) const = 0;
    virtual ~CgLocationSetLookup() = default;
};

// A set of variable locations: a bit per table index. The number of members
// is kept while it is known (callers insert only non-members and remove only
// members). A set of one member keeps just its index, so that the many
// one-member sets of a large function cost no bit vector each.
class CgLocationSet : public BeLocationSet {
public:
    class Iterator {
    public:
        using iterator_category = std::input_iterator_tag;
        using value_type = CgVariableLocation*;
        using difference_type = std::ptrdiff_t;
        using pointer = void;
        using reference = CgVariableLocation*;

        CgVariableLocation* operator*() const { return set_->lookup_->LocationAt(index_); }
        Iterator& operator++();
        bool operator==(const Iterator& other) const;
        bool operator!=(const Iterator& other) const { return !(*this == other); }
        uint32_t Index() const { return index_; }

    private:
        friend class CgLocationSet;
        Iterator(const CgLocationSet* set, uint32_t index, bool onlyOne)
            : set_(set), index_(index), onlyOne_(onlyOne) {}
        const CgLocationSet* set_;
        uint32_t index_;
        bool onlyOne_;
    };

    explicit CgLocationSet(const CgLocationSetLookup* lookup) : lookup_(lookup) {}
    CgLocationSet(const CgLocationSet& other) = default;
    CgLocationSet& operator=(const CgLocationSet& other) = default;

    bool Contains(const BeLocation* location) const override;
    void UnionWith(const BeLocationSet& other) override;
    void Insert(BeLocation* location) override;
    void Remove(BeLocation* location) override;

    // Copies the bits; the count is no longer known.
    void AssignBits(const GeBitVector& bits);
    const GeBitVector& Bits() const {
        MakeBits();
        return bits_;
    }
    const CgLocationSetLookup* Lookup() const { return lookup_; }
    // Counts the members when their number is not known.
    bool HasExactlyOne() const;
    uint32_t Count() const;
    bool IsEmpty() const { return !onlyIndex_ && bits_.IsEmpty(); }

    // The members in increasing index order.
    Iterator begin() const;
    Iterator end() const { return Iterator(this, kEnd, false); }

private:
    static constexpr uint32_t kEnd = 0xFFFFFFFFu;
    // The table index of a variable location; false for any other location
    // and for a location without an index.
    static bool IndexOf(const BeLocation* location, uint32_t& index);
    // Moves a member kept as its index alone into the bits.
    void MakeBits() const;

    const CgLocationSetLookup* lookup_;
    mutable GeBitVector bits_;
    mutable uint32_t count_ = 0;
    mutable uint32_t single_ = kEnd;
    // The set is exactly {single_} and bits_ is clear.
    mutable bool onlyIndex_ = false;
};
