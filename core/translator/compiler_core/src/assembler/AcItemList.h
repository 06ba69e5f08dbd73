#pragma once

#include "parser/DiSourcePosition.h"

#include <cstdint>
#include <vector>

class AcAsmListItem;

// The items of one assembler call, in source order; owns them.
class AcItemList {
public:
    using Iterator = std::vector<AcAsmListItem*>::iterator;

    AcItemList() = default;
    ~AcItemList();
    AcItemList(const AcItemList&) = delete;
    AcItemList& operator=(const AcItemList&) = delete;

    Iterator Begin() { return items_.begin(); }
    Iterator End() { return items_.end(); }
    void Append(AcAsmListItem* item);
    // Lets the items appended since the last end of line take the line's text;
    // returns the item count.
    int32_t FinishNewItems();
    int32_t Count() const { return static_cast<int32_t>(items_.size()); }
    // Takes the items for which keep answers true out of the list, in order;
    // the caller owns them then.
    std::vector<AcAsmListItem*> Take(bool (*keep)(AcAsmListItem*));

    DiSourceRange ranges[2];

private:
    std::vector<AcAsmListItem*> items_;
    int32_t finished_ = 0;
};

// Swaps a fresh item list into the state for one call.
class AcItemListScope {
public:
    AcItemListScope();
    ~AcItemListScope();
    AcItemListScope(const AcItemListScope&) = delete;
    AcItemListScope& operator=(const AcItemListScope&) = delete;

private:
    AcItemList* previous_;
};
