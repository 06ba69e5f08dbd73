#pragma once
// Stand-in: the output generator's segment part as the assembler items write
// into it; the segment parts themselves are not built yet.

#include "parser/DiSourcePosition.h"

#include <cstdint>

class AcInstruction;

class OgSegmentPart {
public:
    virtual ~OgSegmentPart() = default;
    virtual int64_t CurrentOffset() = 0;
    virtual void SetOffset(int64_t offset) = 0;
    // A debug statement of the kind over the range.
    virtual void AddStatement(int kind, const DiSourceRange& range) = 0;
    virtual void WriteItem(AcInstruction& item, int64_t bytes) = 0;
};

// The assembler's dump context: the output segment part of a segment part.
class AcDumpContext {
public:
    virtual ~AcDumpContext() = default;
    virtual OgSegmentPart* SegmentPart(int segmentPart) = 0;
};
