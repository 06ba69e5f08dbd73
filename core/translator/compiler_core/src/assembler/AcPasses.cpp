#include "assembler/AcPasses.h"

#include "assembler/AcAsmListItem.h"
#include "assembler/AcItemList.h"
#include "assembler/AcModuleHandler.h"
#include "assembler/AcState.h"
#include "assembler/AeExpressionImpl.h"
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

// Walks the items of a pass, each in its own module; each item learns the
// nearest instruction of variable size before it. Every expression is solved
// afresh against the locations of the previous pass before any item moves,
// so that sizes are decided on one consistent layout: forward and backward
// distances alike only grow from pass to pass, and the layout settles in a
// few passes.
class PassWalk {
public:
    PassWalk() : state_(*AcGetState()) {
        state_.autoSolveLists->ForgetWorkEverywhere();
        state_.autoSolveLists->SolveEverywhere();
        state_.moduleHandler->SetModule(0);
    }

    // The next instruction item, or null at the end.
    AcInstruction* Next() {
        if (instruction_ && !instruction_->IsSizeFixed()) {
            mark_ = ++count_;
            markItem_ = instruction_;
        }
        instruction_ = nullptr;
        while (it_ != state_.items->End()) {
            AcAsmListItem* item = *it_++;
            int module = item->ModuleNumber();
            if (module >= 0 && module < state_.moduleHandler->ModuleCount())
                state_.moduleHandler->SetModule(module);
            if (AcInstruction* instruction = item->AsInstruction()) {
                instruction->SetVariableMark(mark_, markItem_);
                instruction_ = instruction;
                return instruction;
            }
        }
        return nullptr;
    }

private:
    AcState& state_;
    AcItemList::Iterator it_ = state_.items->Begin();
    AcInstruction* instruction_ = nullptr;
    int32_t mark_ = 0;
    int32_t count_ = 0;
    AcAsmListItem* markItem_ = nullptr;
};

} // namespace

AeValue64 AcSizePass(OgAsmSource&, const AeValue64& start) {
    AeValue64 running = start;
    AeValue64 total;
    PassWalk walk;
    while (AcInstruction* item = walk.Next()) {
        running = Place(*item, running);
        total += AeValue64::FromInt64(Encode(*item));
    }
    return total;
}

void AcPlacePass(const AeValue64& start) {
    AeValue64 running = start;
    PassWalk walk;
    while (AcInstruction* item = walk.Next()) {
        running = Place(*item, running);
        // As encoding would leave them.
        AcGetState()->phase = 3;
        item->Stream().Reset();
    }
}

AeValue64 AcEncodePass(std::vector<uint8_t>& bytes, std::string& listText, int segment,
                       const AeValue64& start) {
    AeValue64 running = start;
    AeValue64 total;
    PassWalk walk;
    while (AcInstruction* item = walk.Next()) {
        if (segment >= 0)
            item->SetOutputPart(segment);
        running = Place(*item, running);
        total += AeValue64::FromInt64(Encode(*item));
        item->AppendBytes(bytes);
        item->Produced();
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
