#include "output/OgSourceLineSequence.h"

#include "util/GeCheck.h"

#include <algorithm>

const OgSourceLineSequence::Entry* OgSourceLineSequence::Find(uint32_t n) const {
    if (entries_.empty())
        return nullptr;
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
    return n < e->start ? e->line : e->line + (n - e->start);
}

uint32_t OgSourceLineSequence::MinColumn(uint32_t n) const {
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

void OgSourceLineSequence::ForEachFile(DiSourceLineSequence::Builder&) const {
    GeCheck(false, "OgSourceLineSequence::ForEachFile - not built yet");
}

// ---------------------------------------------------------------------------

OgSourceLineSequence::Builder::Builder(OgSourceLineSequence& sequence)
    : sequence_(sequence), frames_(1) {}

void OgSourceLineSequence::Builder::Append(uint32_t line, GeRcRef<DiFile> file, uint32_t mark) {
    sequence_.entries_.push_back(
        Entry{start_, std::move(file), line, mark, static_cast<uint16_t>(frames_.size() - 1)});
}

void OgSourceLineSequence::Builder::BeginFile(uint32_t line, uint32_t mark, GeRcRef<DiFile> file) {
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

void OgSourceLineSequence::Builder::EndFile() {
    if (frames_.size() < 2) {
        GeCheck(false, "OgSourceLineSequence::Builder - file end without a file");
        return;
    }
    Frame frame = std::move(frames_.back());
    frames_.pop_back();
    if (frame.lastLine < frame.lineOffset)
        start_ += 1;
    else
        start_ += frame.lastLine - frame.lineOffset;
    current_ = frame.returnFile;
    Append(frame.returnLine, frame.returnFile, frame.mark);
    frames_.back().lineOffset = frame.returnLine - 1;
}

void OgSourceLineSequence::Builder::LineDirective(uint32_t line, GeRcRef<DiFile> file,
                                                  uint32_t firstLine) {
    start_ = start_ + line - frames_.back().lineOffset;
    frames_.back().lineOffset = firstLine - 1;
    frames_.back().lastLine = file ? file->LastLine() : 0;
    current_ = file;
    Append(firstLine, std::move(file), 0);
}
