/*
 * Maps line-sequence numbers to file, line and include level through a list of entries sorted by
 * start number. The nested Builder appends an entry whenever a file is entered, left or changed,
 * keeping in frames_ what it needs to resume the including file. The queries go through Find and
 * work relative to the entry it returns; ForEachFile turns the entries back into builder calls.
 * Numbering starts at 1, and an entry with a null file marks the end of the source.
 */
#include "output/OgSourceLineSequence.h"

#include "util/GeCheck.h"

#include <algorithm>

const OgSourceLineSequence::Entry* OgSourceLineSequence::Find(uint32_t n) const {
    if (entries_.empty())
        return nullptr;
    // With starts 1, 4 and 14, n = 5 stops at 14 and steps back to 4. Where entries share a start,
    // as after a file with no lines, the later one wins.
    auto it = std::upper_bound(entries_.begin(), entries_.end(), n,
                               [](uint32_t value, const Entry& e) { return value < e.start; });
    if (it == entries_.begin())
        return &entries_.front();
    return &*std::prev(it);
}

uint32_t OgSourceLineSequence::Line(uint32_t n) const {
    const Entry* e = Find(n);
    if (!e)
        return 0;
    // Below the first start the line comes out below the entry's (wrapping).
    return e->line + (n - e->start);
}

uint32_t OgSourceLineSequence::MinColumn(uint32_t n) const {
    // The mark applies to the first number of a resumed run; later lines of that run start at
    // column 0 again.
    const Entry* e = Find(n);
    return e && e->start == n ? e->mark : 0;
}

bool OgSourceLineSequence::IsEndOfSource(uint32_t n) const {
    const Entry* e = Find(n);
    return !e || !e->file;
}

bool OgSourceLineSequence::IsStandardInput(uint32_t n) const {
    const Entry* e = Find(n);
    return e && e->file && e->file->Name() == "-";
}

int OgSourceLineSequence::IncludeLevel(uint32_t n) const {
    const Entry* e = Find(n);
    return e ? e->level : 0;
}

DiFile* OgSourceLineSequence::File(uint32_t n) const {
    const Entry* e = Find(n);
    return e ? e->file.Get() : nullptr;
}

uint32_t OgSourceLineSequence::NextFileChange(uint32_t n) const {
    const Entry* e = Find(n);
    if (!e || e + 1 == entries_.data() + entries_.size())
        return 0xFFFFFFFFu;
    return (e + 1)->start;
}

void OgSourceLineSequence::ForEachFile(DiSourceLineSequence::Builder& builder) const {
    // The mark of a file's entry is kept on the entry that returns from it:
    // hand it back to the entry that entered the file.
    std::vector<uint32_t> enterMarks(entries_.size(), 0);
    std::vector<size_t> open;
    for (size_t i = 0; i < entries_.size(); ++i) {
        const Entry& e = entries_[i];
        if (e.level > open.size()) {
            open.push_back(i);
        } else if (e.level < open.size()) {
            enterMarks[open.back()] = e.mark;
            open.pop_back();
        }
    }
    // Line bases: the number that line 0 of the file at each depth would have.
    std::vector<uint32_t> bases{1};
    for (size_t i = 0; i < entries_.size(); ++i) {
        const Entry& e = entries_[i];
        uint32_t base = e.start - e.line + 1;
        size_t depth = bases.size();
        if (e.level >= depth) {
            builder.EnterFile(e.start - bases.back(), enterMarks[i], e.file);
            bases.push_back(base);
        } else if (size_t{e.level} + 1 == depth) {
            builder.ChangeFile(e.start - bases.back(), e.file, e.line);
            bases.back() = base;
        } else {
            builder.LeaveFile();
            if (bases.size() > 1)
                bases.pop_back();
            bases.back() = base;
        }
    }
}

// ---------------------------------------------------------------------------

OgSourceLineSequence::Builder::Builder(OgSourceLineSequence& sequence)
    : sequence_(sequence), frames_(1) {}

void OgSourceLineSequence::Builder::Append(uint32_t line, GeRcRef<DiFile> file, uint32_t mark) {
    sequence_.entries_.push_back(
        Entry{start_, std::move(file), line, mark, static_cast<uint16_t>(frames_.size() - 1)});
}

void OgSourceLineSequence::Builder::EnterFile(uint32_t line, uint32_t mark, GeRcRef<DiFile> file) {
    start_ = start_ + line - frames_.back().lineOffset;
    Frame frame;
    frame.lastLine = file ? file->LastLine() : 0;
    frame.returnFile = current_;
    frame.returnLine = mark == 0 ? line + 1 : line;
    frame.mark = mark;
    frames_.push_back(std::move(frame));
    current_ = file;
    Append(1, std::move(file), 0);
}

void OgSourceLineSequence::Builder::LeaveFile() {
    if (frames_.size() < 2) {
        GeCheck(false, "OgSourceLineSequence::Builder - file end without a file");
        return;
    }
    Frame frame = std::move(frames_.back());
    frames_.pop_back();
    // The rest of the file uses lastLine - lineOffset numbers. A last line below the offset would
    // wrap, so that case takes one number.
    if (frame.lastLine < frame.lineOffset)
        start_ += 1;
    else
        start_ += frame.lastLine - frame.lineOffset;
    current_ = frame.returnFile;
    // The frame is popped first, so the entry gets the level of the resumed file.
    Append(frame.returnLine, frame.returnFile, frame.mark);
    frames_.back().lineOffset = frame.returnLine - 1;
}

void OgSourceLineSequence::Builder::ChangeFile(uint32_t line, GeRcRef<DiFile> file,
                                                  uint32_t firstLine) {
    start_ = start_ + line - frames_.back().lineOffset;
    frames_.back().lineOffset = firstLine - 1;
    frames_.back().lastLine = file ? file->LastLine() : 0;
    current_ = file;
    Append(firstLine, std::move(file), 0);
}
