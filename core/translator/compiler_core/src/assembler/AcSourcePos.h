#pragma once

#include "parser/DiSourcePosition.h"

#include <cstdint>
#include <string>

// Where a token or a production lies: start and end line-sequence numbers and
// columns. A start sequence number of 0 means no position.
struct AcSourcePos {
    uint32_t startSeq = 0;
    uint32_t endSeq = 0;
    uint32_t endColumn = 0;
    uint32_t startColumn = 0;
    uint32_t zero = 0;

    // The range in the current line sequence; the none range without a start.
    static DiSourceRange ToRange(const AcSourcePos& position);
    // 1, 1, 1, 1, 0: the position of an empty action node.
    static void Default(AcSourcePos& position);
    // From the start of a to the end of b.
    static AcSourcePos Span(const AcSourcePos& a, const AcSourcePos& b);
};

// The line sequence in which the assembler's positions are numbered, and the
// text of a line in it: the front end's unless another one is put in place.
const DiSourceLineSequence* AcLineSequence();
std::string AcLineText(const DiSourcePosition& position);
void AcUseLineSequence(const DiSourceLineSequence* sequence,
                       std::string (*lineText)(const DiSourcePosition&));

// a becomes the range from a's start to b's end, or b when a is the none range.
void AcMergeSourceRange(DiSourceRange& a, const DiSourceRange& b);

void AcToLower(std::string& text);
void AcToUpper(std::string& text);
// The first character that is neither a blank nor a tab; the start of the text
// when it holds nothing else.
const char* AcSkipBlanks(const char* text);
std::string FormatSignedDecimal(int32_t value);
