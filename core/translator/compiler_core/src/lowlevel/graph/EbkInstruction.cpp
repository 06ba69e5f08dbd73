#include "lowlevel/graph/EbkInstruction.h"

#include "console/MsConsole.h"
#include "parser/DiRangeList.h"
#include "parser/DiSyncInfo.h"

namespace {
void MustDefine(const char* place) {
    MsConsole::Instance().ReportInternalError(place, "Must define this");
}
} // namespace

bool EbkInstruction::LessThan(const EbkInstruction&) const {
    throw NotImplementedLessThan();
}

int EbkInstruction::ShortestSpan() const {
    MustDefine("EbkInstruction::ShortestSpan");
    return 0;
}

int EbkInstruction::NextSpan(int) const {
    MustDefine("EbkInstruction::NextSpan");
    return 0;
}

int EbkInstruction::LongestSpan() const {
    MustDefine("EbkInstruction::LongestSpan");
    return 0;
}

bool EbkInstruction::IsOutOfRange(int, int) const {
    MustDefine("EbkInstruction::IsOutOfRange");
    return false;
}

bool EbkInstruction::IsSameKindOfBranch(const EbkInstruction&) const {
    MustDefine("EbkInstruction::IsSameKindOfBranch");
    return false;
}

bool EbkInstruction::EndsFlow(const EbkNode*, int arg) const {
    return IsReturn(arg);
}

EbkLabel* EbkInstruction::Destination() const {
    MustDefine("EbkInstruction::Destination");
    return nullptr;
}

void EbkInstruction::SetDestination(EbkGraph*, EbkGraph*, EbkLabel*) {
    MustDefine("EbkInstruction::SetDestination");
}

EbkNode* EbkTransceiver::SendInstruction(EbkInstruction* instruction) {
    delete instruction;
    return nullptr;
}

EbkNode* EbkTransceiver::NewStatementSyncNode(DiSyncInfo* info, EbkOutline*) {
    delete info;
    return nullptr;
}

EbkNode* EbkTransceiver::NewCallPointSyncNode(DiSyncInfo* info, EbkOutline*) {
    delete info;
    return nullptr;
}

EbkNode* EbkTransceiver::NewReturnPointSyncNode(DiSyncInfo* info, EbkOutline*) {
    delete info;
    return nullptr;
}

EbkNode* EbkByteCountingCodeTransceiver::SendInstruction(EbkInstruction* instruction) {
    if (instruction) {
        ++instructionCount_;
        byteTotal_ += static_cast<uint32_t>(instruction->ByteCount());
        delete instruction;
    }
    return nullptr;
}

EbkInstruction::RecordsAfter::~RecordsAfter() {
    if (records_)
        for (DiRangeList* record : *records_)
            delete record;
}

void EbkInstruction::RecordsAfter::Add(DiRangeList* record) {
    if (!records_)
        records_ = std::make_unique<std::vector<DiRangeList*>>();
    records_->push_back(record);
}

const std::vector<DiRangeList*>& EbkInstruction::RecordsAfter::Records() const {
    static const std::vector<DiRangeList*> none;
    return records_ ? *records_ : none;
}

void EbkInstruction::RecordsAfter::CopyFrom(const RecordsAfter& other) {
    for (const DiRangeList* record : other.Records())
        Add(record->Copy());
}

void EbkInstruction::RecordsAfter::TakeFrom(RecordsAfter& other) {
    if (&other == this || !other.records_)
        return;
    if (!records_) {
        records_ = std::move(other.records_);
        return;
    }
    records_->insert(records_->end(), other.records_->begin(), other.records_->end());
    other.records_.reset();
}
