#pragma once
// Statement information of one code range: the statements at their code
// offsets with their source ranges, where control passes after each, and
// after which statements it leaves the range. Segment parts build it; the
// object writers encode it.

#include "parser/DiSourcePosition.h"

#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <utility>
#include <vector>

class PaSymbol;
class PaType;

// The place of a source overlay gate's label and the gate's index value.
struct OgOverlayGateRecord {
    uint32_t packed = 0; // kind under the index, as a kind-and-index pair
    uint32_t second = 0;
    int32_t index = -1;  // -1: none
};

class OgSourceRangeEntry {
public:
    // Kinds: 1 statement, 2 first statement, 3 function begin, 4 entry point,
    // 5 direct call, 6 indirect call, 7 inline call, 8 virtual call, 9 member
    // indirect call, 10 return point, 11 assembly, 12 overlay gate.
    int32_t kind = 0;
    DiSourceRange primary;              // the "none" range when there is none
    std::vector<DiSourceRange> further; // only with more than one range
    PaSymbol* symbol = nullptr;         // kinds 5, 7, 8
    PaType* type = nullptr;             // kinds 6, 9
    std::optional<OgOverlayGateRecord> gate; // kind 12

    // Appends a range: the first becomes the primary one.
    void AddRange(const DiSourceRange& range);
    int RangeCount() const;
    DiSourceRange Range(int index) const;
    bool SameRanges(const OgSourceRangeEntry& other) const;
};

class OgSourceRangeMap {
public:
    OgSourceRangeMap() = default;
    static OgSourceRangeMap Create(uint32_t size, uint32_t addressUnit, PaSymbol* function,
                                   uint8_t inlined, uint8_t main, int32_t blockValue);

    // Appends a statement at a code offset (in bytes); its number.
    uint32_t Insert(const OgSourceRangeEntry& entry, uint32_t offset);
    void AddSuccessor(uint32_t from, uint32_t to) { successors_.insert({from, to}); }
    void AddExit(uint32_t statement) { exits_.insert(statement); }

    uint32_t Size() const { return size_; }
    uint32_t AddressUnit() const { return addressUnit_; }
    PaSymbol* Function() const { return function_; }
    uint8_t Inlined() const { return inlined_; }
    uint8_t Main() const { return main_; }
    int32_t BlockValue() const { return blockValue_; }
    // From the lowest start to the highest end of every statement's ranges;
    // the "none" range without any.
    DiSourceRange Extent() const;

    uint32_t StatementCount() const { return static_cast<uint32_t>(statements_.size()); }
    bool Empty() const { return statements_.empty(); }
    const OgSourceRangeEntry& Statement(uint32_t n) const { return statements_[n].first; }
    uint32_t CodeOffset(uint32_t n) const { return statements_[n].second; }
    // X's successors, in increasing order.
    std::vector<uint32_t> Successors(uint32_t statement) const;
    const std::set<std::pair<uint32_t, uint32_t>>& SuccessorPairs() const { return successors_; }
    bool IsExit(uint32_t statement) const { return exits_.count(statement) != 0; }
    const std::set<uint32_t>& Exits() const { return exits_; }

private:
    uint32_t size_ = 0;
    uint32_t addressUnit_ = 1;
    PaSymbol* function_ = nullptr;
    uint8_t inlined_ = 0;
    uint8_t main_ = 0;
    int32_t blockValue_ = 0;
    std::vector<std::pair<OgSourceRangeEntry, uint32_t>> statements_;
    std::set<std::pair<uint32_t, uint32_t>> successors_;
    std::set<uint32_t> exits_;
    bool hasExtent_ = false;
    DiSourcePosition lowest_, highest_;
};
