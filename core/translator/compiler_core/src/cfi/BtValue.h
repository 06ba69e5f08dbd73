#pragma once
// Backtrace values: interned descriptions of where a caller's value lives (a
// register, a frame slot, a numbered hideout) or what it equals (a CFA plus
// an offset, a register plus an offset, an expression). One value table
// holds them for the whole run, so equal values are the same pointer.

#include "cfi/CfiNameTable.h"
#include "output/OgLocationExpr.h"

#include <cstdint>
#include <set>
#include <string>
#include <unordered_map>

class BtValue {
public:
    // The three kinds with bit 0x10 set are cells, places a value is kept in.
    enum Kind : int32_t {
        ResourceCell = 0x11,
        FrameCell = 0x12,
        Hideout = 0x13,
        CfaPlusOffset = 0x21,
        Void = 0x22,
        CellPlusOffset = 0x23,
        Expression = 0x24,
    };

    CfiNameRef name;
    CfiNameRef base;
    int32_t offset = 0;
    uint32_t number = 0;
    uint8_t size = 0;
    int32_t kind = Void;
    int32_t reserved = 0;
    const BtValue* inner = nullptr;
    OgLocationExprRef expression;

    bool IsCell() const { return (kind & 0x10) != 0; }
    bool IsResourceCell() const { return kind == ResourceCell; }
    bool IsFrameCell() const { return kind == FrameCell; }
    bool IsHideout() const { return kind == Hideout; }
    bool IsCfaPlusOffset() const { return kind == CfaPlusOffset; }
    bool IsVoid() const { return kind == Void; }
    bool IsCellPlusOffset() const { return kind == CellPlusOffset; }
    bool IsExpression() const { return kind == Expression; }
    // The inner cell of a cell plus offset, the value itself otherwise.
    const BtValue* GetCell() const { return kind == CellPlusOffset ? inner : this; }

    // The text used in messages.
    std::string ToString() const;

    // The order of the value table.
    struct Less {
        bool operator()(const BtValue& a, const BtValue& b) const;
    };
    // The same order on interned values.
    struct PointerLess {
        bool operator()(const BtValue* a, const BtValue* b) const {
            return a != b && Less()(*a, *b);
        }
    };
};

class BtValueTable {
public:
    const BtValue* MakeResourceCell(CfiNameRef resource);
    const BtValue* MakeFrameCell(CfiNameRef cfa, int32_t offset, uint8_t size);
    const BtValue* MakeCfaPlusOffset(CfiNameRef cfa, int32_t offset);
    const BtValue* MakeCellPlusOffset(CfiNameRef resource, int32_t offset);
    const BtValue* MakeExpression(const OgLocationExprRef& expression);
    size_t Size() const { return values_.size(); }

private:
    const BtValue* Intern(const BtValue& value);
    std::set<BtValue, BtValue::Less> values_;
    // The resource cell of each name entry, asked for at every row a thread
    // walk copies: found by the entry instead of a search of the set.
    std::unordered_map<const CfiNameRef::Entry*, const BtValue*> resourceCells_;
};
