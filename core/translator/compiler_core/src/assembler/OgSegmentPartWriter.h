#pragma once
// Stand-in: the writer of a segment part as the assembler's items write into it
// in the assembler's own listing mode, which this program does not turn on.

#include "parser/DiSourcePosition.h"

#include <cstdint>

class AcInstruction;

class OgSegmentPartWriter {
public:
    virtual ~OgSegmentPartWriter() = default;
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
    virtual OgSegmentPartWriter* SegmentPart(int segmentPart) = 0;
};
