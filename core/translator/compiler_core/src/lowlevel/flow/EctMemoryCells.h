#pragma once

// The byte cells of one memory space: every byte address an access names
// gets a cell, every address a base (the address without constant offsets).
// Accesses through one base at different offsets never alias; whether other
// bases may reach a cell is the target rules' decision, and Expand answers
// which further cells an access to given cells may touch.

#include "lowlevel/flow/EctBitSet.h"
#include "lowlevel/flow/EctPooledObject.h"
#include "lowlevel/flow/EctValueNumber.h"

#include <cstdint>
#include <memory>
#include <unordered_map>
#include <vector>

class EctRules;
class EctMemoryBase;

// One byte of memory.
class EctMemoryCell : public EctPooledObject<EctMemoryCell> {
public:
    EctMemoryCell(uint32_t number, const EctValueNumberRef& address)
        : number(number), address(address) {}

    uint32_t number;
    EctValueNumberRef address;
    EctMemoryBase* base = nullptr;
};

// One address base.
class EctMemoryBase : public EctPooledObject<EctMemoryBase> {
public:
    explicit EctMemoryBase(const EctValueNumberRef& address) : address(address) {}

    EctValueNumberRef address;
    // The cells reached through this base.
    EctBitSet cells;
    // When aliasing is decided byte by byte: this base's aliased cells.
    std::unique_ptr<EctBitSet> aliasedCells;
    // The expansion in which the base was last expanded.
    uint64_t stamp = 0;
    // Its place in the table's list of bases.
    uint32_t number = 0;
    bool mayOverlap = false;
    bool aliased = true;
};

// Cells and bases by address and by number.
class EctMemoryAddressTable {
public:
    explicit EctMemoryAddressTable(EctRules* rules) : rules_(rules) {}
    ~EctMemoryAddressTable();
    EctMemoryAddressTable(const EctMemoryAddressTable&) = delete;
    EctMemoryAddressTable& operator=(const EctMemoryAddressTable&) = delete;

    EctMemoryCell* GetCell(const EctValueNumberRef& address);
    // The base of an address: its own, or that of the address without a
    // constant added or subtracted.
    EctMemoryBase* GetBase(const EctValueNumberRef& address);
    EctMemoryCell* Cell(uint32_t number) const {
        return number < cells_.size() ? cells_[number] : nullptr;
    }
    const std::vector<EctMemoryBase*>& Bases() const { return bases_; }
    uint32_t CellCount() const { return nextCell_ - 1; }

private:
    struct Keyed {
        EctValueNumberRef address;
        void* object;
    };
    // Looked up by value-number identity only, never walked; the key's
    // number is kept alive by the entry.
    using Map = std::unordered_map<const EctValueNumber*, Keyed>;

    EctRules* rules_;
    uint32_t nextCell_ = 1;
    Map cellMap_;
    std::vector<EctMemoryCell*> cells_{nullptr};
    Map baseMap_;
    std::vector<EctMemoryBase*> bases_;
};

class EctMemoryCellTable {
public:
    explicit EctMemoryCellTable(EctRules* rules) : rules_(rules), addresses_(rules) {}

    EctMemoryCell* GetCell(const EctValueNumberRef& address) { return addresses_.GetCell(address); }
    EctMemoryBase* GetBase(const EctValueNumberRef& address) {
        return addresses_.GetBase(address);
    }
    // The cells of `size` bytes from the address: the set and one number per
    // byte (entry i the cell of address + i). Whether the access may
    // overlap other bases.
    bool ResolveAccess(const EctValueNumberRef& address, uint32_t size, EctBitSet& cells,
                       std::vector<uint32_t>& numbers);
    // The further cells that accesses to the cells may touch through
    // aliasing; each base is expanded once.
    void Expand(const EctBitSet& cells, EctBitSet& result);
    // Whether Expand of a cell of the base gives the cell.
    bool Expands(const EctMemoryBase& base, uint32_t cell) const;

    const EctBitSet& KnownCells() const { return knownCells_; }
    // Moves on whenever a cell gets its base: what Expand answers and the
    // known and aliased cells may then differ.
    uint64_t Version() const { return version_; }
    const EctBitSet& AliasedCells() const { return aliasedCells_; }
    const EctMemoryAddressTable& Addresses() const { return addresses_; }

    // The current expansion; counted in 64 bits, so it never wraps.
    static uint64_t Epoch();

private:
    EctRules* rules_;
    EctBitSet knownCells_;
    EctBitSet aliasedCells_;
    uint64_t version_ = 0;
    EctMemoryAddressTable addresses_;
};
