#pragma once
// Transfer lists: the data movements, CFA adjustments and per-CFA flags that
// the code generator attaches to instructions and the instruction graph to
// arcs. Lists are shared copy-on-write; every default list shares one empty
// list.

#include "cfi/BtValue.h"
#include "cfi/CfiNameTable.h"
#include "util/GeRcObject.h"

#include <cstdint>
#include <map>
#include <string>
#include <utility>
#include <vector>

class BtTransferList {
public:
    // Moves the content described by the source into the destination cell.
    using Transfer = std::pair<const BtValue*, const BtValue*>;

    struct CfaLess {
        bool operator()(const CfiNameRef& a, const CfiNameRef& b) const { return a.CfaLess(b); }
    };

    class Impl : public GeRcObjectShare {
    public:
        std::vector<Transfer> transfers;
        std::map<CfiNameRef, int32_t, CfaLess> offsets;
        std::map<CfiNameRef, bool, CfaLess> flags;
    };

    BtTransferList();

    void AddTransfer(const BtValue* source, const BtValue* destination);
    // Adds to the CFA's adjustment; an entry whose sum becomes 0 is dropped.
    void AddOffset(CfiNameRef cfa, int32_t delta);
    void SetFlag(CfiNameRef cfa, bool flag);

    uint32_t GetTransferCount() const { return static_cast<uint32_t>(impl_->transfers.size()); }
    const Transfer& GetTransfer(uint32_t i) const { return impl_->transfers[i]; }
    // 0 when absent.
    int32_t GetOffset(CfiNameRef cfa) const;
    // False when absent, else true with the flag.
    bool GetFlag(CfiNameRef cfa, bool& out) const;
    bool HasNoAdjustments() const { return impl_->offsets.empty() && impl_->flags.empty(); }
    bool IsEmpty() const { return impl_->transfers.empty() && HasNoAdjustments(); }
    // The same adjustments and flags, and the same transfers in any order.
    bool Equals(const BtTransferList& other) const;
    // The list equivalent to applying first, then second.
    static BtTransferList Concatenate(const BtTransferList& first, const BtTransferList& second);
    // The join of two instructions' lists when the graph makes one
    // instruction of them: the first list applied, then the second.
    static BtTransferList Join(const BtTransferList& a, const BtTransferList& b);

    const Impl& GetImpl() const { return *impl_; }

private:
    void MakePrivate();
    GeRcRef<Impl> impl_;
};
