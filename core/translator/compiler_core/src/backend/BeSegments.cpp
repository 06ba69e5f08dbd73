/*
 * Keeps two separate stores of segments by name. BeAllSegments makes each segment once, and
 * TBeAllSegments fills it with the fixed MAXQ segments in its constructor and maps between their
 * numbers and objects. BeNamedSegmentRegistry remembers how a segment name was first used and
 * tells its caller when a later use disagrees.
 */
#include "backend/BeSegments.h"

#include "console/MsConsole.h"
#include "output/OgSegmentPart.h"
#include "target/maxq/TaTargetConfig.h"

// The attributes count on the first call for a name; a later call gets the existing segment and
// its other arguments are ignored.
BeSegment* BeAllSegments::FindOrCreate(const std::string& name, uint16_t alignment,
                                       int32_t segmentType, int32_t ordering, int32_t root) {
    std::unique_ptr<BeSegment>& slot = segments_[name];
    if (!slot) {
        slot = std::make_unique<BeSegment>();
        slot->name = name;
        slot->alignment = alignment;
        slot->segmentType = segmentType;
        slot->ordering = ordering;
        slot->root = root;
    }
    return slot.get();
}

TBeAllSegments* TBeAllSegments::Instance = nullptr;

TBeAllSegments::TBeAllSegments() {
    Register(CSTACK, OgSegmentConstants::DATA, "CSTACK", 1, 0, 2);
    Register(CODE, OgSegmentConstants::CODE, "CODE", 2, 0, 2);
    Register(FARCODE, OgSegmentConstants::CODE, "FARCODE", 2, 0, 2);
    Register(LCODE, OgSegmentConstants::CODE, "LCODE", 2, 0, 2);
    for (int32_t group = 0; group < 3; ++group)
        RegisterGroup(group);
    Register(INTVEC, OgSegmentConstants::CONST, "INTVEC", 0, 1, 2);
    Register(DIFUNCT, OgSegmentConstants::CONST, "DIFUNCT", 0, 1, 2);
}

// The kinds of a data memory; only DATA16 has constants and special
// function registers (_SFR is numbered before _AC but registered after it).
void TBeAllSegments::RegisterGroup(int32_t group) {
    TaSegmentGroup g(group);
    const std::string name = g.Name();
    Register(g.SegmentZ(), OgSegmentConstants::DATA, name + "_Z", 1, 0, 2);
    Register(g.SegmentI(), OgSegmentConstants::DATA, name + "_I", 1, 0, 2);
    Register(g.SegmentID(), OgSegmentConstants::CONST, name + "_ID", 1, 0, 2);
    Register(g.SegmentN(), OgSegmentConstants::DATA, name + "_N", 1, 0, 2);
    Register(g.SegmentAN(), OgSegmentConstants::DATA, name + "_AN", 1, 0, 2);
    // Groups 1 and 2 stop after five kinds, while group 0 goes on to eight.
    if (group != 0)
        return;
    Register(g.SegmentC(), OgSegmentConstants::CONST, name + "_C", 1, 0, 2);
    Register(g.SegmentAC(), OgSegmentConstants::CONST, name + "_AC", 1, 0, 2);
    Register(g.SegmentSFR(), OgSegmentConstants::IDATA, name + "_SFR", 1, 0, 2);
}

// The arguments are ordered differently from FindOrCreate's: the CODE entry's 2, 0, 2 mean
// ordering 2, root 0 and alignment 2.
void TBeAllSegments::Register(int32_t number, int32_t segmentType, const std::string& name,
                              int32_t ordering, int32_t root, uint16_t alignment) {
    BeSegment* segment = FindOrCreate(name, alignment, segmentType, ordering, root);
    byNumber_[number] = segment;
    numbers_[segment] = number;
}

BeSegment* TBeAllSegments::Segment(int32_t number) const {
    auto it = byNumber_.find(number);
    if (it == byNumber_.end()) {
        MsConsole::Instance().ReportInternalError("TBeAllSegments::Segment",
                                                  "Unknown segment number " +
                                                      std::to_string(number));
        return nullptr;
    }
    return it->second;
}

int32_t TBeAllSegments::Number(const BeSegment* segment) const {
    auto it = numbers_.find(segment);
    // A segment without a number is an ordinary answer here, -1, whereas an unknown number in
    // Segment is an internal error.
    return it == numbers_.end() ? -1 : it->second;
}

// Maps 10, 12 and 14 to 9, 11 and 13 and leaves other values alone, so the two attributes of such
// a pair compare as the same memory.
uint16_t BeSegmentMemory(uint16_t memoryAttribute) {
    switch (memoryAttribute) {
    case 10:
    case 12:
    case 14:
        return uint16_t(memoryAttribute - 1);
    default:
        return memoryAttribute;
    }
}

BeNamedSegmentRegistry& BeNamedSegmentRegistry::Instance() {
    static BeNamedSegmentRegistry registry;
    return registry;
}

// Answers false just once per name, at the first conflicting use. If a name starts as a data
// segment with attribute 9, a data use with 10 agrees, a constant use with 9 answers false, and
// repeating that answers true.
bool BeNamedSegmentRegistry::RegisterSegmentUse(const std::string& name, int kind,
                                                uint16_t memoryAttribute,
                                                const BeSegmentPragmaRecord** record) {
    auto it = entries_.find(name);
    if (it == entries_.end()) {
        Entry& entry = entries_[name];
        entry.memoryAttribute = memoryAttribute;
        if (kind != kNoKind) {
            entry.pragmaRecord = std::make_unique<BeSegmentPragmaRecord>();
            entry.pragmaRecord->name = name;
            entry.pragmaRecord->isConstant = kind == kConstantSegment ? 1 : 0;
            entry.pragmaRecord->memoryAttribute = memoryAttribute;
        }
        if (record)
            *record = entry.pragmaRecord.get();
        return true;
    }
    Entry& entry = it->second;
    const BeSegmentPragmaRecord* own = entry.pragmaRecord.get();
    bool sameKind = kind == kNoKind            ? own == nullptr
                    : kind == kDataSegment     ? own && own->isConstant == 0
                    : kind == kConstantSegment ? own && own->isConstant == 1
                                               : false;
    if (sameKind && BeSegmentMemory(entry.memoryAttribute) == BeSegmentMemory(memoryAttribute)) {
        if (record)
            *record = own;
        return true;
    }
    // Even on a conflict the caller receives the first use's record, which is null if that use had
    // no kind.
    if (record)
        *record = own;
    if (entry.conflictReported)
        return true;
    // Set before answering false, so that further conflicts on this name stay quiet.
    entry.conflictReported = 1;
    return false;
}

// Also forgets which conflicts were reported and deletes the records, so pointers handed out
// through `record` must not be used afterwards.
void BeNamedSegmentRegistry::Clear() { entries_.clear(); }
