#pragma once

// Locations of the code generator: where a value of the generated function
// lives. BeLocation is the back end's abstract location and CgLocation adds
// the creation number; label and function locations are made by the tree
// nodes (CgCvm.h).
//
// Stand-in: variable locations and location sets carry only what the tree
// nodes need (the reference sets, the set of one member); their storage, live
// ranges and the variable table come with the variable table.

#include <cstddef>
#include <cstdint>
#include <set>
#include <vector>

class CgAddress;
class CgCvm;
class CgVariableLocation;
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
};

class CgLocation : public BeLocation {
public:
    // Takes the next value of the process-wide creation counter.
    CgLocation();
    CgLocation(const CgLocation&) = delete;
    CgLocation& operator=(const CgLocation&) = delete;

    uint32_t Number() const { return number_; }
    virtual PaSymbol* Symbol() const { return nullptr; }
    virtual uint32_t Owner() const { return 0; }
    virtual CgVariableLocation* AsVariableLocation() { return nullptr; }

private:
    uint32_t number_;
};

// Orders tree nodes by creation, never by address.
struct CgCvmLess {
    bool operator()(const CgCvm* a, const CgCvm* b) const;
};

class CgVariableLocation : public CgLocation {
public:
    CgVariableLocation(PaType* type, PaSymbol* symbol, uint32_t owner);

    PaType* Type() const override { return type_; }
    bool AddressMarker() const override { return addressMarker_; }
    void Address(CgAddress& out) const override;
    PaSymbol* Symbol() const override { return symbol_; }
    uint32_t Owner() const override { return symbol_ ? owner_ : 0; }
    CgVariableLocation* AsVariableLocation() override { return this; }

    void SetAddressMarker(bool marker) { addressMarker_ = marker; }
    // The allocator's node of a register location once allocated, else null.
    reg_node_C01* AllocatedRegister() const { return nullptr; }

    void AddReference(CgCvm* node) { references_.insert(node); }
    // Removes the node from both reference sets.
    void RemoveReference(CgCvm* node) {
        references_.erase(node);
        parkedReferences_.erase(node);
    }
    const std::set<CgCvm*, CgCvmLess>& References() const { return references_; }

private:
    PaType* type_;
    PaSymbol* symbol_;
    uint32_t owner_;
    bool addressMarker_ = false;
    std::set<CgCvm*, CgCvmLess> references_;
    std::set<CgCvm*, CgCvmLess> parkedReferences_;
};

// A set of variable locations.
class CgLocationSet {
public:
    bool Contains(const CgVariableLocation* location) const;
    void Insert(CgVariableLocation* location);
    void Remove(CgVariableLocation* location);
    bool HasExactlyOne() const { return members_.size() == 1; }
    size_t Count() const { return members_.size(); }
    // The members in order of creation.
    const std::vector<CgVariableLocation*>& Members() const { return members_; }

private:
    std::vector<CgVariableLocation*> members_;
};
