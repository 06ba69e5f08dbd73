/*
 * Numbers the byte addresses that accesses name and groups them by base address, so that aliasing
 * can be answered over sets of cell numbers. ResolveAccess is the step that ties a cell to its
 * base and files it as known and, where the rules say so, aliased; Expand and Expands then work
 * from those sets. A cell got through GetCell without that step has no base, and Expand passes
 * over it.
 */
#include "lowlevel/flow/EctMemoryCells.h"

#include "lowlevel/flow/EctRules.h"

namespace {

// Shared by every table and raised before each expansion, so a base's initial stamp of 0 never
// equals the current one.
uint64_t epoch = 0;

} // namespace

EctMemoryAddressTable::~EctMemoryAddressTable() {
    for (EctMemoryCell* cell : cells_)
        delete cell;
    for (EctMemoryBase* base : bases_)
        delete base;
}

EctMemoryCell* EctMemoryAddressTable::GetCell(const EctValueNumberRef& address) {
    auto found = cellMap_.find(address.Get());
    if (found != cellMap_.end())
        return static_cast<EctMemoryCell*>(found->second.object);
    // Numbers start at 1 and slot 0 stays null, so 0 names no cell.
    uint32_t number = nextCell_++;
    if (cells_.size() < number + 1)
        cells_.resize(number + 1, nullptr);
    auto* cell = new EctMemoryCell(number, address);
    cells_[number] = cell;
    cellMap_.emplace(address.Get(), Keyed{address, cell});
    return cell;
}

EctMemoryBase* EctMemoryAddressTable::GetBase(const EctValueNumberRef& address) {
    // Offsets never start a base of their own: the walk down to the base
    // is iterative, and every address on the way maps to it.
    std::vector<EctValueNumberRef> path;
    EctValueNumberRef at = address;
    EctMemoryBase* base = nullptr;
    for (;;) {
        auto found = baseMap_.find(at.Get());
        if (found != baseMap_.end()) {
            base = static_cast<EctMemoryBase*>(found->second.object);
            break;
        }
        // For (p + 8) - 4 both sums go on the path and the walk ends at p; a later walk from p + 8
        // stops at its first lookup.
        if ((at.IsOperator(EctValueConstants::OpAdd) || at.IsOperator(EctValueConstants::OpSub)) &&
            at.GetSecondOperand().IsConstant()) {
            path.push_back(at);
            at = at.GetFirstOperand();
            continue;
        }
        base = new EctMemoryBase(at);
        base->mayOverlap = rules_->MayOverlap(at);
        base->aliased = !rules_->IsUnaliased(at);
        if (rules_->IsAliasedPerByte(at))
            base->aliasedCells = std::make_unique<EctBitSet>();
        uint32_t number = static_cast<uint32_t>(bases_.size());
        base->number = number;
        bases_.push_back(base);
        baseMap_.emplace(at.Get(), Keyed{at, base});
        break;
    }
    for (const EctValueNumberRef& offset : path)
        baseMap_.emplace(offset.Get(), Keyed{offset, base});
    return base;
}

bool EctMemoryCellTable::ResolveAccess(const EctValueNumberRef& address, uint32_t size,
                                       EctBitSet& cells, std::vector<uint32_t>& numbers) {
    EctMemoryBase* base = GetBase(address);
    numbers.assign(size, 0);
    for (uint32_t i = 0; i < size; ++i) {
        EctMemoryCell* cell = GetCell(address.Add(EctValueNumber::MakeConstant(static_cast<int32_t>(i))));
        cells.Set(cell->number);
        numbers[i] = cell->number;
        // First access to this byte: version_ must move on, because answers cached from the known
        // cells, the aliased cells or Expand are checked against it.
        if (!cell->base) {
            ++version_;
            knownCells_.Set(cell->number);
            cell->base = base;
            if (base->aliasedCells) {
                bool aliased = !rules_->IsUnaliased(cell->address);
                if (aliased)
                    base->aliasedCells->Set(cell->number);
                else
                    base->aliasedCells->Reset(cell->number);
                base->cells.Set(cell->number);
                if (aliased)
                    aliasedCells_.Set(cell->number);
            } else {
                base->cells.Set(cell->number);
                if (base->aliased)
                    aliasedCells_.Set(cell->number);
            }
        } else if (base->aliasedCells && base->aliasedCells->Contains(cell->number)) {
            aliasedCells_.Set(cell->number);
        }
    }
    return base->mayOverlap;
}

bool EctMemoryCellTable::Expands(const EctMemoryBase& base, uint32_t cell) const {
    if (base.mayOverlap) {
        if (!aliasedCells_.Contains(cell))
            return false;
        // A base does not reach its own cells by aliasing unless they are aliased byte by byte.
        // With base cells {3, 4} and no aliasedCells, cell 3 gives false, while an aliased cell 9
        // of another base gives true.
        bool own =
            base.cells.Contains(cell) && !(base.aliasedCells && base.aliasedCells->Contains(cell));
        return !own;
    }
    // A base that may not overlap others reaches only its own cells.
    return false;
}

uint64_t EctMemoryCellTable::Epoch() {
    return epoch;
}

// Each base is stamped with the current epoch, so cells 3 and 4 of one base cost a single union.
// The result is cleared first and must therefore not be the same set as the input.
void EctMemoryCellTable::Expand(const EctBitSet& cells, EctBitSet& result) {
    uint64_t current = ++epoch;
    result.Clear();
    for (uint32_t c : cells) {
        EctMemoryCell* cell = addresses_.Cell(c);
        EctMemoryBase* base = cell ? cell->base : nullptr;
        if (!base || base->stamp == current)
            continue;
        if (base->mayOverlap) {
            EctBitSet own(base->cells);
            if (base->aliasedCells)
                own.Subtract(*base->aliasedCells);
            result.UnionWith(aliasedCells_.Difference(own));
        }
        base->stamp = current;
    }
}
