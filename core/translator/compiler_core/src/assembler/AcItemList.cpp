#include "assembler/AcItemList.h"

#include "assembler/AcAsmListItem.h"
#include "assembler/AcModuleHandler.h"
#include "assembler/AcSegmentHandler.h"
#include "assembler/AcState.h"

AcItemList::~AcItemList() {
    for (AcAsmListItem* item : items_)
        delete item;
}

void AcItemList::Append(AcAsmListItem* item) {
    AcState* state = AcGetState();
    item->SetSegmentContext(state->moduleHandler->SegmentContext());
    item->OnAppend();
    items_.push_back(item);
    if (state->segmentHandler)
        state->segmentHandler->ItemAdded(item);
    state->moduleHandler->AddItem(item);
}

std::vector<AcAsmListItem*> AcItemList::Take(bool (*keep)(AcAsmListItem*)) {
    std::vector<AcAsmListItem*> taken, rest;
    for (AcAsmListItem* item : items_)
        (keep(item) ? taken : rest).push_back(item);
    items_ = std::move(rest);
    finished_ = Count();
    return taken;
}

int32_t AcItemList::FinishNewItems() {
    int32_t count = Count();
    if (finished_ == count)
        return 0;
    for (int32_t i = finished_; i < count; ++i)
        items_[static_cast<size_t>(i)]->CaptureExpansionText();
    finished_ = count;
    return count;
}

AcItemListScope::AcItemListScope() {
    AcState* state = AcGetState();
    previous_ = state->items;
    state->items = new AcItemList;
}

AcItemListScope::~AcItemListScope() {
    AcState* state = AcGetState();
    delete state->items;
    state->items = previous_;
}
