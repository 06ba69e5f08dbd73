#pragma once

// The segments the back end knows by name (and, on MAXQ, by number), the
// registry of segment names that the source uses, and the records of the
// dataseg and constseg pragmas.

#include <cstdint>
#include <map>
#include <memory>
#include <string>

// One segment of the output module.
struct BeSegment {
    std::string name;
    uint16_t alignment = 1;
    // The output's segment type (OgSegmentConstants::SegmentType).
    int32_t segmentType = 0;
    // 0 none, 1 sorted, 2 reorderable.
    int32_t ordering = 0;
    // 1 when the linker always keeps the segment's parts.
    int32_t root = 0;
};

class BeAllSegments {
public:
    virtual ~BeAllSegments() = default;

    // The segment of that name; a new one with these attributes when there is
    // none (an existing segment keeps its own).
    BeSegment* FindOrCreate(const std::string& name, uint16_t alignment, int32_t segmentType,
                            int32_t ordering, int32_t root);

private:
    std::map<std::string, std::unique_ptr<BeSegment>> segments_;
};

// The MAXQ table: the target's fixed segments, also by number.
class TBeAllSegments : public BeAllSegments {
public:
    enum : int32_t { CSTACK = 1, CODE = 2, FARCODE = 3, LCODE = 4, INTVEC = 23, DIFUNCT = 24 };

    TBeAllSegments();

    void Register(int32_t number, int32_t segmentType, const std::string& name, int32_t ordering,
                  int32_t root, uint16_t alignment);
    // The segment of that number; an internal error and null for a number
    // that is not registered.
    BeSegment* Segment(int32_t number) const;
    // The number of a registered segment, -1 for any other.
    int32_t Number(const BeSegment* segment) const;

    // The table the back-end factory made last.
    static TBeAllSegments* Instance;

private:
    void RegisterGroup(int32_t group);

    std::map<int32_t, BeSegment*> byNumber_;
    std::map<const BeSegment*, int32_t> numbers_;
};

// The record of a dataseg or constseg pragma, or of a segment name first
// used by a declaration of that kind.
struct BeSegmentPragmaRecord {
    std::string name;
    uint8_t isConstant = 0;
    uint16_t memoryAttribute = 0;
};

// The segment pragmas in force at a declaration; either may be none.
struct BeSegmentSnapshot {
    const BeSegmentPragmaRecord* dataSegRecord = nullptr;
    const BeSegmentPragmaRecord* constSegRecord = nullptr;
};

// The memory whose segments hold objects of the memory: the objects of a
// word memory (__data8_int, __data16_int, __cptr_int) share the segments of
// the memory it is the word variant of.
uint16_t BeSegmentMemory(uint16_t memoryAttribute);

// The segment names of one compilation, each with the memory attribute and
// the kind of its first use, so that a name is never used two ways.
class BeNamedSegmentRegistry {
public:
    // Kinds of a use.
    enum : int { kNoKind = 0, kDataSegment = 1, kConstantSegment = 2 };

    static BeNamedSegmentRegistry& Instance();

    // True when the use is accepted; *record gets the name's pragma record
    // (none for a name of no kind). The first conflict on a name is refused,
    // later ones pass silently.
    bool RegisterSegmentUse(const std::string& name, int kind, uint16_t memoryAttribute,
                            const BeSegmentPragmaRecord** record);
    // Forgets every name (a new compilation).
    void Clear();

private:
    struct Entry {
        uint16_t memoryAttribute = 0;
        std::unique_ptr<BeSegmentPragmaRecord> pragmaRecord;
        uint8_t conflictReported = 0;
    };
    std::map<std::string, Entry> entries_;
};
