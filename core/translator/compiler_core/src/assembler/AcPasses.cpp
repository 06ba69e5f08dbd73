#include "assembler/AcPasses.h"

#include "assembler/AcAsmListItem.h"
#include "assembler/AcItemList.h"
#include "assembler/AcState.h"
#include "assembler/AsMessages.h"

namespace {

// Places the item at the running location and sizes it; the location after
// it is returned.
AeValue64 Place(AcInstruction& item, const AeValue64& running) {
    item.SetLocation(running);
    AeValue64 next;
    item.NextLocation(next, running);
    int detail = 0;
    item.Size(true, detail);
    int size = item.Size(false, detail);
    item.SetStoredSize(size);
    item.SetSizeDetail(detail);
    next += AeValue64::FromInt(size);
    return next;
}

// Checks and encodes a placed item; its byte count.
int64_t Encode(AcInstruction& item) {
    AcState* state = AcGetState();
    state->phase = 3;
    item.Stream().Reset();
    if (item.IsErroneous())
        return 0;
    if (!item.CheckPlacement(item.StoredSize(), item.SizeDetail())) {
        // A sizing pass whose reports are left to the last pass does not
        // mark the item: the next pass may place it elsewhere.
        if (!AsIsQuiet())
            item.SetErroneous();
        return 0;
    }
    item.Encode(item.StoredSize(), item.SizeDetail());
    return item.Stream().Count();
}

} // namespace

AeValue64 AcSizePass(OgAsmSource&, const AeValue64& start) {
    AcState* state = AcGetState();
    AeValue64 running = start;
    AeValue64 total;
    for (auto it = state->items->Begin(); it != state->items->End(); ++it) {
        AcInstruction* item = (*it)->AsInstruction();
        if (!item)
            continue;
        running = Place(*item, running);
        total += AeValue64::FromInt64(Encode(*item));
    }
    return total;
}

AeValue64 AcEncodePass(std::vector<uint8_t>& bytes, std::string& listText, int segment,
                       const AeValue64& start) {
    AcState* state = AcGetState();
    AeValue64 running = start;
    AeValue64 total;
    for (auto it = state->items->Begin(); it != state->items->End(); ++it) {
        AcInstruction* item = (*it)->AsInstruction();
        if (!item)
            continue;
        if (segment >= 0)
            item->SetSegment(segment);
        running = Place(*item, running);
        total += AeValue64::FromInt64(Encode(*item));
        item->AppendBytes(bytes);
        if (!item->IsListingSuppressed()) {
            std::string line;
            item->MakeListLine(line);
            listText += line + "\n";
        }
    }
    return total;
}

void AcEncodeItem(AcInstruction& item, std::vector<uint8_t>& bytes, std::string& listText) {
    Encode(item);
    item.AppendBytes(bytes);
    if (!item.IsListingSuppressed()) {
        std::string line;
        item.MakeListLine(line);
        listText += line + "\n";
    }
}

int AcSizeItem(AcInstruction& item) {
    int detail = 0;
    int size = item.Size(false, detail);
    item.CheckPlacement(size, detail);
    return size;
}
