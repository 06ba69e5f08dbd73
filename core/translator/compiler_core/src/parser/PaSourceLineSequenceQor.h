#pragma once

#include "parser/DiSourcePosition.h"
#include "parser/qor/fe_common.h"
#include "util/GeRcObject.h"

#include <cstdint>
#include <map>
#include <string>
#include <utility>
#include <vector>

struct a_source_file_entry;

// The front end's numbering of source lines as the rest of the compiler sees
// it. Lines read from the internal pre-include text are folded out: the
// line-sequence numbers skip them, so the debug model never sees them.
class PaSourceLineSequenceQor : public DiSourceLineSequence {
public:
    static PaSourceLineSequenceQor& Instance();

    uint32_t Line(uint32_t n) const override;
    uint32_t MinColumn(uint32_t n) const override;
    bool IsEndOfSource(uint32_t n) const override;
    bool IsStandardInput(uint32_t n) const override;
    int IncludeLevel(uint32_t n) const override;
    DiFile* File(uint32_t n) const override;
    uint32_t NextFileChange(uint32_t n) const override;
    void ForEachFile(Builder& builder) const override;

    // The reader of the internal pre-include text, before each character, with
    // the sequence number of the line being read.
    static void NoteHiddenLine(uint32_t feSeq);
    // File marks of the reader: '1' a file is entered, '2' it returns to the
    // including file.
    static void NoteFileMark(char flag);

    // Front-end sequence number to line-sequence number (0: hidden or none)
    // and back.
    static uint32_t FromFrontEndSeq(uint32_t feSeq);
    static uint32_t ToFrontEndSeq(uint32_t n);

    // What the front end knows about a front-end sequence number.
    struct LineInfoRecord {
        bool found = false;
        uint32_t line = 0;
        bool pastEnd = false;
        bool standardInput = false;
        int includeLevel = 0;
        std::string name;
        uint32_t modificationTime = 0;
        uint32_t firstSeq = 0;
        uint32_t lastSeq = 0;
    };
    static LineInfoRecord LineInfo(uint32_t feSeq);

    // State kept for the whole run.
    struct HiddenRun {
        uint32_t first;
        uint32_t last;
        uint32_t base;
    };
    struct FileCacheEntry {
        GeRcRef<DiFile> file;
        uint32_t checked = 0;
    };
    using FileKey = std::pair<int32_t, std::string>; // modification time, name
    static std::vector<HiddenRun>& HiddenRuns();
    static std::map<FileKey, FileCacheEntry>& FileCache();
    static std::map<uint32_t, std::string>& SourceLineTexts();
    static int PrimaryIncludeDepth;

private:
    PaSourceLineSequenceQor() = default;
    DiFile* CachedFile(const std::string& name, uint32_t modificationTime) const;
    void VisitFile(Builder& builder, const a_source_file_entry* e, bool first) const;
};

// Conversions between the front end's positions and DiSourcePosition.
DiSourcePosition ToDiSourcePosition(const a_source_position* position);
DiSourceRange ToDiSourceRange(const a_source_position* start, const a_source_position* end);
DiSourceRange ToDiSourceRange(const a_source_range* range);
a_source_position ToFrontEndPosition(const DiSourcePosition& position);

// The text of the position's source line (without its line end): captured
// text for lines of a primary source file, else read again from the file;
// empty when there is none.
std::string SourceLineText(const DiSourcePosition& position);
// The captured text of a front-end line (empty when none was captured).
const std::string& CapturedLineText(uint32_t feSeq);

// Called by the front end after each logical line: keeps the text of lines of
// the primary source file, as they stand in the file, for the listings.
void gen_raw_listing_output_for_curr_line(a_boolean enabled);
