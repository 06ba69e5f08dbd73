#pragma once
// Call frame names tables: the resources (registers and pseudo registers),
// frame cells and CFAs (canonical frame addresses) that call frame
// information speaks about. A table may extend a base table; entries are
// numbered across the chain, the base's first, so every index of the base
// stays valid in the extension. Tables are counted and shared; an entry is
// known by a plain pointer that stays valid while its table lives.

#include "util/GeRcObject.h"

#include <cstdint>
#include <deque>
#include <map>
#include <string>
#include <vector>

class CfiNameTable;
class CfiNameTableRef;

// One resource, frame cell or CFA of a names table. Empty by default.
class CfiNameRef {
public:
    struct Entry;

    CfiNameRef() = default;
    explicit CfiNameRef(const Entry* entry) : entry_(entry) {}

    bool IsEmpty() const { return entry_ == nullptr; }
    const Entry* GetEntry() const { return entry_; }

    CfiNameTableRef GetTable() const;
    // The global index among the chain's CFAs or among its resources.
    uint32_t GetIndex() const;
    // Size in bits.
    uint8_t GetSize() const;
    bool IsVirtual() const;
    bool IsCfa() const;
    // A resource entry with an empty name.
    bool IsFrameCell() const;
    CfiNameRef GetFrameCellCfa() const;
    int32_t GetFrameCellOffset() const;
    // CFA kinds.
    bool IsStackFrame() const;
    bool IsStaticOverlay() const;
    bool IsBaseAddress() const;
    // A stack frame's resource; its segment type number.
    CfiNameRef GetCfaResource() const;
    int32_t GetCfaSegmentKind() const;

    // The parts of a concatenated resource; 0 for any other.
    uint32_t GetPartCount() const;
    CfiNameRef GetPart(uint32_t i) const;

    // A CFA: "CFA" when its table's chain holds one, else "CFA_" and the
    // stack pointer's or overlay segment's name, or "CBA_" and the index.
    std::string GetDisplayName() const;
    // A resource: its name, qualified by ":" and its size when another
    // resource of the chain has the same name. A frame cell:
    // "FCC_<cfa>_<offset>_<bits>".
    std::string GetResourceName() const;

    // The same entry, or equal contents; two empty handles are equal, an
    // empty handle orders first.
    bool CfaEquals(const CfiNameRef& other) const;
    bool CfaLess(const CfiNameRef& other) const;
    bool Equals(const CfiNameRef& other) const;
    // Resources by size, frame-cell offset, name, then frame-cell CFA. A CFA
    // orders before a resource, so one order serves mixed containers.
    bool Less(const CfiNameRef& other) const;

private:
    const Entry* entry_ = nullptr;
};

struct CfiNameRef::Entry {
    enum : int32_t { kStackFrame = 0, kStaticOverlay = 1, kBaseAddress = 2 };

    bool isCfa = false;
    // CFAs: kind, the stack pointer of a stack frame, the segment type number
    // of the memory the frame lives in, an overlay's segment name (in name).
    int32_t kind = kStackFrame;
    CfiNameRef resource;
    int32_t segmentKind = 0;
    // Resources: name (empty for a frame cell), size in bits, virtual flag;
    // frame cells: their CFA and byte offset.
    std::string name;
    uint8_t size = 0;
    bool isVirtual = false;
    CfiNameRef frame;
    int32_t offset = 0;

    uint32_t index = 0;
    const CfiNameTable* table = nullptr;
};

// Counted handle of a names table; an empty handle is allowed everywhere.
class CfiNameTableRef {
public:
    CfiNameTableRef() = default;
    explicit CfiNameTableRef(const CfiNameTable* table) : table_(const_cast<CfiNameTable*>(table)) {}

    // A new empty table, extending base when it is not empty.
    static CfiNameTableRef Create(const CfiNameTableRef& base = CfiNameTableRef());

    CfiNameTableRef Copy() const { return *this; }
    void Release() { table_.ReleaseIfSet(); }
    void Assign(const CfiNameTableRef& other) { table_ = other.table_; }

    bool IsEmpty() const { return table_.IsNull(); }
    CfiNameTable* Get() const { return table_.Get(); }
    CfiNameTable* operator->() const { return table_.Get(); }
    CfiNameTable& operator*() const { return *table_; }

    uint32_t GetCfaCount() const;
    uint32_t GetResourceCount() const;
    CfiNameRef GetCfa(uint32_t index) const;
    CfiNameRef GetResource(uint32_t index) const;

    bool Equals(const CfiNameTableRef& other) const;
    bool Less(const CfiNameTableRef& other) const;

private:
    GeRcRef<CfiNameTable> table_;
};

class CfiNameTable : public GeRcObjectShare {
public:
    CfiNameTable(const CfiNameTable&) = delete;
    CfiNameTable& operator=(const CfiNameTable&) = delete;

    CfiNameRef AddStackFrameCfa(CfiNameRef resource, int32_t segmentKind);
    CfiNameRef AddStaticOverlayCfa(const std::string& segmentName);
    CfiNameRef AddBaseAddressCfa(int32_t segmentKind);
    CfiNameRef AddResource(const std::string& name, uint8_t bits);
    CfiNameRef AddVirtualResource(const std::string& name, uint8_t bits);
    CfiNameRef AddFrameCell(CfiNameRef cfa, int32_t offset, uint8_t bits);
    void AddResourcePart(CfiNameRef resource, CfiNameRef part);

    // Own entries plus those of the base chain.
    uint32_t GetCfaCount() const { return baseCfaCount_ + static_cast<uint32_t>(cfas_.size()); }
    uint32_t GetResourceCount() const {
        return baseResourceCount_ + static_cast<uint32_t>(resources_.size());
    }
    CfiNameRef GetCfa(uint32_t index) const;
    CfiNameRef GetResource(uint32_t index) const;
    const CfiNameTableRef& GetBase() const { return base_; }
    // Orders equal entries of different tables: tables made earlier first.
    uint32_t GetSerial() const { return serial_; }

    uint32_t PartCount(uint32_t index) const;
    CfiNameRef Part(uint32_t index, uint32_t i) const;
    // The display name of one of this table's own resources.
    std::string ResourceName(const CfiNameRef::Entry& entry) const;

private:
    friend class CfiNameTableRef;
    explicit CfiNameTable(const CfiNameTableRef& base);

    CfiNameRef AddCfa(CfiNameRef::Entry entry);
    CfiNameRef AddResourceEntry(CfiNameRef::Entry entry);
    // The table whose own entries hold the resource index.
    const CfiNameTable* OwnerOfResource(uint32_t index) const;

    CfiNameTableRef base_;
    uint32_t baseCfaCount_ = 0;
    uint32_t baseResourceCount_ = 0;
    // Entries never move once a handle to them is out.
    std::deque<CfiNameRef::Entry> cfas_;
    std::deque<CfiNameRef::Entry> resources_;
    std::map<uint32_t, std::vector<uint32_t>> parts_;
    mutable bool clashComputed_ = false;
    mutable std::vector<bool> clash_;
    uint32_t serial_ = 0;
};
