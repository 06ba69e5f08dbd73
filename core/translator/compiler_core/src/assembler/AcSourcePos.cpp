/*
 * Turns the assembler's plain sequence and column numbers into source positions and ranges, and
 * offers small text helpers. Both the numbering and the line text come from a process-wide pair of
 * pointers, which ToRange and AcLineText consult at each call.
 */
#include "assembler/AcSourcePos.h"

#include "parser/PaSourceLineSequenceQor.h"

#include <cctype>

namespace {
// Null in either pointer selects the front end's own sequence or line text. The two are set
// together, since the text function has to understand positions of the sequence in use.
const DiSourceLineSequence* gSequence = nullptr;
std::string (*gLineText)(const DiSourcePosition&) = nullptr;
} // namespace

const DiSourceLineSequence* AcLineSequence() {
    return gSequence ? gSequence : &PaSourceLineSequenceQor::Instance();
}

std::string AcLineText(const DiSourcePosition& position) {
    if (position.IsNone())
        return std::string();
    return gLineText ? gLineText(position) : SourceLineText(position);
}

void AcUseLineSequence(const DiSourceLineSequence* sequence,
                       std::string (*lineText)(const DiSourcePosition&)) {
    gSequence = sequence;
    gLineText = lineText;
}

DiSourceRange AcSourcePos::ToRange(const AcSourcePos& p) {
    if (p.startSeq == 0)
        return DiSourceRange();
    // The sequence is looked up at conversion time, so the same numbers give another range once
    // another sequence has been put in place.
    const DiSourceLineSequence* sequence = AcLineSequence();
    return DiSourceRange(DiSourcePosition(p.startSeq, p.startColumn, sequence),
                         DiSourcePosition(p.endSeq, p.endColumn, sequence));
}

void AcSourcePos::Default(AcSourcePos& p) {
    p.startSeq = p.endSeq = p.endColumn = p.startColumn = 1;
    p.zero = 0;
}

AcSourcePos AcSourcePos::Span(const AcSourcePos& a, const AcSourcePos& b) {
    AcSourcePos r;
    r.startSeq = a.startSeq;
    r.startColumn = a.startColumn;
    r.endSeq = b.endSeq;
    r.endColumn = b.endColumn;
    return r;
}

void AcMergeSourceRange(DiSourceRange& a, const DiSourceRange& b) {
    if (a.Equals(DiSourceRange()))
        a = b;
    else
        a = DiSourceRange(a.Start(), b.End());
}

void AcToLower(std::string& text) {
    for (char& c : text)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
}

void AcToUpper(std::string& text) {
    for (char& c : text)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
}

const char* AcSkipBlanks(const char* text) {
    const char* p = text;
    while (*p == ' ' || *p == '\t')
        ++p;
    return *p ? p : text;
}

std::string FormatSignedDecimal(int32_t value) { return std::to_string(value); }
