#pragma once
// Stand-in: a call frame names table as far as location expressions read it:
// resources and frame addresses (stack frames on a resource, base addresses)
// with their global indexes, display names, equality and order. Base tables,
// frame cells, overlay frames, concatenated resources, the qualification of
// resource names used twice and counted table handles come with the call
// frame model.

#include <cstdint>
#include <deque>
#include <string>

class CfiNameTable;

// One resource or frame address of a names table: a plain pointer to its
// entry, valid while the table lives. Empty by default.
class CfiNameRef {
public:
    struct Entry;

    CfiNameRef() = default;
    explicit CfiNameRef(const Entry* entry) : entry_(entry) {}

    bool IsEmpty() const { return entry_ == nullptr; }
    // The global index among the table's frame addresses or among its
    // resources.
    uint32_t GetIndex() const;
    // A frame address: "CFA" when its table holds one, else "CFA_" and the
    // stack pointer's name, or "CBA_" and the index. A resource: its name.
    std::string GetDisplayName() const;

    // The same entry, or equal contents; two empty handles are equal.
    bool Equals(const CfiNameRef& other) const;
    // An empty handle first, then frame addresses before resources. Frame
    // addresses by kind, then a stack frame by its resource's index and its
    // segment kind, a base address by its index; resources by size, then by
    // name.
    bool Less(const CfiNameRef& other) const;

private:
    const Entry* entry_ = nullptr;
};

struct CfiNameRef::Entry {
    enum : int32_t { kStackFrame = 0, kBaseAddress = 2 };

    bool isCfa = false;
    // Frame addresses: kind, the stack pointer of a stack frame, the segment
    // type number of the memory the frame lives in.
    int32_t kind = kStackFrame;
    CfiNameRef resource;
    int32_t segmentKind = 0;
    // Resources: name and size in bits.
    std::string name;
    uint8_t size = 0;

    uint32_t index = 0;
    const CfiNameTable* table = nullptr;
};

class CfiNameTable {
public:
    CfiNameTable() = default;
    CfiNameTable(const CfiNameTable&) = delete;
    CfiNameTable& operator=(const CfiNameTable&) = delete;

    CfiNameRef AddResource(const std::string& name, uint8_t bits);
    CfiNameRef AddStackFrameCfa(CfiNameRef resource, int32_t segmentKind);
    CfiNameRef AddBaseAddressCfa(int32_t segmentKind);

    uint32_t GetCfaCount() const { return static_cast<uint32_t>(cfas_.size()); }
    uint32_t GetResourceCount() const { return static_cast<uint32_t>(resources_.size()); }

private:
    CfiNameRef AddCfa(CfiNameRef::Entry entry);

    // Entries never move once a handle to them is out.
    std::deque<CfiNameRef::Entry> cfas_;
    std::deque<CfiNameRef::Entry> resources_;
};
