/*
 * Maps the front end's line numbers to a numbering without the hidden lines, and tells which file,
 * line and text a number belongs to. During reading, the Note functions record hidden runs and the
 * include depth, and the listing hook stores line texts under front-end numbers. Queries take a
 * folded number, turn it back with ToFrontEndSeq and ask LineInfo, which reads the front end's
 * file entries. ForEachFile replays the tree of those entries to a builder. The state is static,
 * and a conversion sees just the runs noted so far, so hidden lines must be noted before later
 * numbers are converted.
 */
#include "parser/PaSourceLineSequenceQor.h"

#include "parser/qor/error.h"
#include "parser/qor/il.h"
#include "parser/qor/lexical.h"

#include <algorithm>
#include <cstring>

// Zero while the primary file itself is being read; the text capture depends on the '1' and '2'
// marks being balanced.
int PaSourceLineSequenceQor::PrimaryIncludeDepth = 0;

PaSourceLineSequenceQor& PaSourceLineSequenceQor::Instance() {
    static PaSourceLineSequenceQor instance;
    return instance;
}

// Kept in ascending order without overlap, which the binary searches in both conversions rely on.
std::vector<PaSourceLineSequenceQor::HiddenRun>& PaSourceLineSequenceQor::HiddenRuns() {
    static std::vector<HiddenRun> runs;
    return runs;
}

std::map<PaSourceLineSequenceQor::FileKey, PaSourceLineSequenceQor::FileCacheEntry>&
PaSourceLineSequenceQor::FileCache() {
    // Each entry holds a reference to its DiFile, so the plain pointers handed out stay usable as
    // long as the entry does.
    static std::map<FileKey, FileCacheEntry> cache;
    return cache;
}

std::map<uint32_t, std::string>& PaSourceLineSequenceQor::SourceLineTexts() {
    static std::map<uint32_t, std::string> texts;
    return texts;
}

// ---------------------------------------------------------------------------
// Folding the internal pre-include text out of the numbering

void PaSourceLineSequenceQor::NoteHiddenLine(uint32_t feSeq) {
    std::vector<HiddenRun>& runs = HiddenRuns();
    // The reader reports a line once per character, so repeats and the directly following line
    // fold into the last run. A lower number is swallowed too, which keeps the runs sorted.
    if (!runs.empty() && feSeq <= runs.back().last + 1) {
        if (feSeq > runs.back().last)
            runs.back().last = feSeq;
        return;
    }
    // The base is the folded number this line would get from the earlier runs, so it must be
    // computed before the new run is added. The first run needs an explicit 0, because with no
    // runs the conversion returns its argument unchanged.
    uint32_t base = runs.empty() ? 0 : FromFrontEndSeq(feSeq);
    runs.push_back(HiddenRun{feSeq, feSeq, base});
}

uint32_t PaSourceLineSequenceQor::FromFrontEndSeq(uint32_t feSeq) {
    if (feSeq == 0)
        return 0;
    const std::vector<HiddenRun>& runs = HiddenRuns();
    if (runs.empty())
        return feSeq;
    // The last run whose first number is below feSeq.
    auto it = std::lower_bound(runs.begin(), runs.end(), feSeq,
                               [](const HiddenRun& r, uint32_t p) { return r.first < p; });
    // Numbers up to and including the first run's first line have no folded number.
    if (it == runs.begin())
        return 0;
    const HiddenRun& run = *std::prev(it);
    if (feSeq <= run.last)
        return 0;
    // With runs {1, 10, base 0} and {20, 25, base 10}, 12 gives 12 - 10 + 0 = 2 and 26 gives 26 -
    // 25 + 10 = 11. The search compares strictly, so 20 itself is still measured against the first
    // run and gives 10.
    return feSeq - run.last + run.base;
}

uint32_t PaSourceLineSequenceQor::ToFrontEndSeq(uint32_t n) {
    if (n == 0)
        return 0;
    const std::vector<HiddenRun>& runs = HiddenRuns();
    if (runs.empty())
        return n;
    // The last run whose base is below n; the first run's base is 0.
    auto it = std::lower_bound(runs.begin(), runs.end(), n,
                               [](const HiddenRun& r, uint32_t b) { return r.base < b; });
    // Stepping back is valid because n is at least 1 here and the first base is 0, so the search
    // cannot stop at the first run.
    const HiddenRun& run = *std::prev(it);
    // Reverses the folding: with the runs {1, 10, base 0} and {20, 25, base 10}, 11 gives 11 - 10
    // + 25 = 26. The strict comparison matches the one in FromFrontEndSeq, so 10 goes back to 20.
    return n - run.base + run.last;
}

void PaSourceLineSequenceQor::NoteFileMark(char flag) {
    if (flag == '1')
        ++PrimaryIncludeDepth;
    else if (flag == '2')
        --PrimaryIncludeDepth;
}

// ---------------------------------------------------------------------------
// Line information

PaSourceLineSequenceQor::LineInfoRecord PaSourceLineSequenceQor::LineInfo(uint32_t feSeq) {
    LineInfoRecord info;
    int32_t line = 0;
    a_boolean pastEnd = FALSE;
    a_source_file_entry* e = source_file_and_line_for_seq(feSeq, &line, &pastEnd, 0);
    info.line = static_cast<uint32_t>(line);
    info.pastEnd = pastEnd != FALSE;
    // Without a file entry the record keeps found false and zero sequence bounds, which File uses
    // to skip its search for the last line.
    if (!e) {
        info.name = "<Command Line>";
        return info;
    }
    info.found = true;
    // Level 1 is a primary file and 2 is any file below it, however deep; 0 marks a place past the
    // end. It is set before the correction further down, so it stays 0 there.
    info.includeLevel = info.pastEnd ? 0 : ((e->flags & sff_top_level) ? 1 : 2);
    if (e->full_name)
        info.name = e->full_name;
    else if (e->file_name)
        info.name = e->file_name;
    else
        info.name = "<Unknown>";
    info.standardInput = info.name == "-";
    info.modificationTime = static_cast<uint32_t>(e->modification_time);
    info.firstSeq = e->first_seq;
    info.lastSeq = e->last_seq;
    a_source_file_entry* top = info.pastEnd ? top_level_source_file_for_seq(feSeq) : nullptr;
    if (top && top->next) {
        // Another primary source file follows: this is the line after the
        // first file's last line, not the end of the source.
        info.line += 1;
        info.pastEnd = false;
    }
    return info;
}

uint32_t PaSourceLineSequenceQor::Line(uint32_t n) const {
    if (n == 0)
        return 0;
    return LineInfo(ToFrontEndSeq(n)).line;
}

uint32_t PaSourceLineSequenceQor::MinColumn(uint32_t) const {
    return 0;
}

bool PaSourceLineSequenceQor::IsEndOfSource(uint32_t n) const {
    return n != 0 && LineInfo(ToFrontEndSeq(n)).pastEnd;
}

bool PaSourceLineSequenceQor::IsStandardInput(uint32_t n) const {
    return n != 0 && LineInfo(ToFrontEndSeq(n)).standardInput;
}

int PaSourceLineSequenceQor::IncludeLevel(uint32_t n) const {
    return n == 0 ? 0 : LineInfo(ToFrontEndSeq(n)).includeLevel;
}

DiFile* PaSourceLineSequenceQor::CachedFile(const std::string& name,
                                            uint32_t modificationTime) const {
    // Indexing creates an empty entry on first use, and the file object is then made once per pair
    // of time and name.
    FileCacheEntry& entry = FileCache()[FileKey(static_cast<int32_t>(modificationTime), name)];
    if (!entry.file)
        entry.file = new DiFile(name, modificationTime, 0);
    return entry.file.Get();
}

DiFile* PaSourceLineSequenceQor::File(uint32_t n) const {
    if (n == 0)
        return nullptr;
    LineInfoRecord info = LineInfo(ToFrontEndSeq(n));
    FileCacheEntry& entry =
        FileCache()[FileKey(static_cast<int32_t>(info.modificationTime), info.name)];
    if (!entry.file)
        entry.file = new DiFile(info.name, info.modificationTime, 0);
    if (!info.found)
        return entry.file.Get();
    // The checked field remembers the range end for which the last line was already worked out, so
    // repeated queries skip the scan. It is redone when the range end has changed.
    if (info.lastSeq == 0xFFFFFFFFu || info.lastSeq == entry.checked)
        return entry.file.Get();
    // An empty range has no line to find, and a descent starting below firstSeq would miss its
    // stopping point.
    if (info.lastSeq < info.firstSeq) {
        entry.checked = info.lastSeq;
        return entry.file.Get();
    }
    // The file's last own line: the last number of its range that is a line
    // of this file (not of a file it includes).
    for (uint32_t f = info.lastSeq;; --f) {
        LineInfoRecord at = LineInfo(f);
        if (at.name == info.name) {
            entry.file->SetLastLine(at.line);
            break;
        }
        if (f == info.firstSeq)
            break;
    }
    entry.checked = info.lastSeq;
    return entry.file.Get();
}

uint32_t PaSourceLineSequenceQor::NextFileChange(uint32_t n) const {
    DiFile* f = File(n);
    // Advances at least once, so the result is greater than n. Comparing pointers is enough
    // because the cache returns the same object for the same time and name. From 0, whose file is
    // null, the result is 1.
    do {
        ++n;
    } while (!IsEndOfSource(n) && File(n) == f);
    return n;
}

// Reports one entry and then its children, so the builder sees enter and leave calls properly
// nested. Skipping an internal pre-include skips its whole subtree.
void PaSourceLineSequenceQor::VisitFile(Builder& builder, const a_source_file_entry* e,
                                        bool first) const {
    if (e->flags & sff_internal_preinclude)
        return;
    DiFile* file = nullptr;
    if (e->first_seq > e->last_seq) {
        std::string name = e->full_name ? e->full_name : e->file_name ? e->file_name : "<Unknown>";
        file = CachedFile(name, static_cast<uint32_t>(e->modification_time));
    } else {
        uint32_t start = e->first_seq;
        // Pre-included files at the front take up the first numbers of the range, so the file's
        // own text starts after them. With a range from 1 and such a child ending at 40, start
        // becomes 41.
        for (const a_source_file_entry* c = e->first_child; c; c = c->next) {
            if (!(c->flags & (sff_preinclude | sff_internal_preinclude)))
                break;
            start = c->last_seq + 1;
        }
        a_source_position at{start, 1};
        file = ToDiSourcePosition(&at).File();
        // The start may have no folded number, in which case the file is looked up by name
        // instead.
        if (!file) {
            std::string name = e->full_name   ? e->full_name
                               : e->file_name ? e->file_name
                                              : "<Unknown>";
            file = CachedFile(name, static_cast<uint32_t>(e->modification_time));
        }
    }
    // The number just before the range belongs to the place the file was entered from, so its line
    // is the line of the inclusion.
    a_source_position before{e->first_seq - 1, 1};
    uint32_t line = ToDiSourcePosition(&before).Line();
    // Only an entry with a full name opens a nesting level; any other is reported as a change
    // within the current file. The same test guards LeaveFile below, which keeps the pairs
    // balanced.
    if (e->full_name) {
        if (e->flags & sff_top_level)
            line = first ? 0 : 1;
        builder.EnterFile(line, 0, GeRcRef<DiFile>(file));
    } else {
        builder.ChangeFile(line, GeRcRef<DiFile>(file), static_cast<uint32_t>(e->first_line));
    }
    for (const a_source_file_entry* c = e->first_child; c; c = c->next)
        VisitFile(builder, c, false);
    if (e->full_name)
        builder.LeaveFile();
}

void PaSourceLineSequenceQor::ForEachFile(Builder& builder) const {
    bool first = true;
    for (const a_source_file_entry* e = top_level_source_files; e; e = e->next) {
        VisitFile(builder, e, first);
        first = false;
    }
}

// ---------------------------------------------------------------------------
// Entry points for the front end

DiSourcePosition ToDiSourcePosition(const a_source_position* position) {
    if (!position || position->seq == 0)
        return DiSourcePosition::sNone;
    uint32_t n = PaSourceLineSequenceQor::FromFrontEndSeq(position->seq);
    if (n == 0)
        return DiSourcePosition::sNone;
    return DiSourcePosition(n, position->column, &PaSourceLineSequenceQor::Instance());
}

DiSourceRange ToDiSourceRange(const a_source_position* start, const a_source_position* end) {
    if (!end)
        end = start;
    else if (!start)
        start = end;
    DiSourcePosition s = ToDiSourcePosition(start);
    DiSourcePosition e = ToDiSourcePosition(end);
    // When one end has no visible position, the other stands for both, so a range starting in
    // hidden text shrinks to its visible end. If neither has one, both stay none.
    if (e.IsNone())
        e = s;
    else if (s.IsNone())
        s = e;
    DiSourceRange range;
    range.SetRange(s, e);
    return range;
}

DiSourceRange ToDiSourceRange(const a_source_range* range) {
    if (!range)
        return DiSourceRange();
    return ToDiSourceRange(&range->start, &range->end);
}

// The column is narrowed to 16 bits, and a position without a number yields sequence number 0.
a_source_position ToFrontEndPosition(const DiSourcePosition& position) {
    return a_source_position{PaSourceLineSequenceQor::ToFrontEndSeq(position.Number()),
                             static_cast<uint16_t>(position.Column())};
}

bool IsSystemPosition(const DiSourcePosition& position) {
    // A position from another sequence cannot be looked up here and counts as system only when it
    // has no number.
    if (position.Sequence() != &PaSourceLineSequenceQor::Instance())
        return position.Number() == 0;
    uint32_t feSeq = PaSourceLineSequenceQor::ToFrontEndSeq(position.Number());
    if (feSeq == 0)
        return true;
    int32_t line = 0;
    a_boolean pastEnd = FALSE;
    a_source_file_entry* e = source_file_and_line_for_seq(feSeq, &line, &pastEnd, 0);
    return e && (e->flags & sff_system_header);
}

// Returns a reference, so the empty result must be a static object. Using find keeps a failed
// lookup from adding an entry.
const std::string& CapturedLineText(uint32_t feSeq) {
    static const std::string empty;
    const std::map<uint32_t, std::string>& texts = PaSourceLineSequenceQor::SourceLineTexts();
    auto it = texts.find(feSeq);
    return it == texts.end() ? empty : it->second;
}

std::string SourceLineText(const DiSourcePosition& position) {
    // Lines of a primary file come from the captured text alone; if nothing was captured, the
    // result is empty and the file is not read again.
    if (position.IncludeLevel() == 1)
        return CapturedLineText(PaSourceLineSequenceQor::ToFrontEndSeq(position.Number()));
    a_source_position at = ToFrontEndPosition(position);
    const char* start = nullptr;
    const char* end = nullptr;
    get_source_line_text(&at, &start, &end);
    return start ? std::string(start, end) : std::string();
}

// ---------------------------------------------------------------------------
// Capturing the text of primary-file lines

namespace {

// Appends buffer text from `from` up to `to` (null: to the end of the text),
// putting back the characters that '\n' marks of source line modifications
// replaced.
void append_line_piece(std::string& out, const char* from, const char* to) {
    // With no modifications recorded the buffer holds no marks, so the piece can be copied in one
    // go.
    if (!source_line_modif_list) {
        if (to)
            out.append(from, to);
        else
            out.append(from);
        return;
    }
    for (const char* p = from; to ? p < to : *p != '\0'; ++p) {
        if (*p == '\n') {
            // A mark without its record is no text of the line: keep what
            // is known of it.
            a_source_line_modif* m = find_source_line_modif(p);
            if (!m)
                return;
            out += m->saved_char;
        } else {
            out += *p;
        }
    }
}

} // namespace

void gen_raw_listing_output_for_curr_line(a_boolean enabled) {
    if (!enabled || PaSourceLineSequenceQor::PrimaryIncludeDepth != 0 || !line_buffer)
        return;
    std::map<uint32_t, std::string>& texts = PaSourceLineSequenceQor::SourceLineTexts();
    uint32_t key = curr_line_seq_number;
    const char* read = line_buffer;
    std::string text;
    for (an_orig_line_modif* m = orig_modif_list; m; m = m->next) {
        append_line_piece(text, read, m->address);
        switch (m->type) {
        // A trigraph was replaced by one buffer character, so its three characters are written out
        // and reading resumes after that character.
        case 0:
            text += "??";
            text += static_cast<char>(m->value);
            // Here the trigraph spelled the backslash of a line splice. The splice entry is
            // consumed together with it, since handling it separately would add a second
            // backslash.
            if (m->next && m->next->type == 1 && m->next->address == m->address) {
                m = m->next;
                read = m->address;
                texts[key] = text;
                text.clear();
                key = m->value;
            } else {
                read = m->address + 1;
            }
            break;
        case 1:
            read = m->address;
            text += '\\';
            texts[key] = text;
            text.clear();
            // The entry's value is the sequence number of the next physical line, under which the
            // following text is stored.
            key = m->value;
            break;
        case 2:
            // Two buffer characters at the break are skipped and belong to neither line's text.
            read = m->address + 2;
            texts[key] = text;
            text.clear();
            key = m->value;
            break;
        default:
            internal_error("gen_raw_listing_output_for_curr_line: bad orig_modif_list entry kind");
        }
    }
    // The rest of the buffer belongs to the last physical line; without any entries this is the
    // whole line.
    append_line_piece(text, read, nullptr);
    texts[key] = text;
}
