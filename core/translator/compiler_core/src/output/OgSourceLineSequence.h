#pragma once

#include "parser/DiSourcePosition.h"
#include "util/GeRcObject.h"

#include <cstdint>
#include <vector>

// A compact line sequence filled through its Builder: runs of consecutive
// line-sequence numbers, each naming a file, the line of its first number and
// its include depth. ForEachFile replays the runs as the builder calls that
// make them again.
class OgSourceLineSequence : public DiSourceLineSequence {
public:
    class Builder : public DiSourceLineSequence::Builder {
    public:
        explicit Builder(OgSourceLineSequence& sequence);
        ~Builder() override = default;
        Builder(const Builder&) = delete;
        Builder& operator=(const Builder&) = delete;

        // After line `line` of the current file, file starts at its line 1. A
        // non-zero mark makes the current file resume on that same line (with
        // columns from mark on) instead of the next one. Needs file's LastLine.
        void EnterFile(uint32_t line, uint32_t mark, GeRcRef<DiFile> file) override;
        // The current file ended; the file that began it resumes.
        void LeaveFile() override;
        // After line `line`, the text continues as line firstLine of file.
        void ChangeFile(uint32_t line, GeRcRef<DiFile> file, uint32_t firstLine) override;

    private:
        struct Frame {
            uint32_t lastLine = 0;
            uint32_t lineOffset = 0;
            GeRcRef<DiFile> returnFile;
            uint32_t returnLine = 0;
            uint32_t mark = 0;
        };
        void Append(uint32_t line, GeRcRef<DiFile> file, uint32_t mark);

        OgSourceLineSequence& sequence_;
        uint32_t start_ = 1;
        GeRcRef<DiFile> current_;
        std::vector<Frame> frames_;
    };

    OgSourceLineSequence() = default;
    ~OgSourceLineSequence() override = default;
    OgSourceLineSequence(const OgSourceLineSequence&) = delete;
    OgSourceLineSequence& operator=(const OgSourceLineSequence&) = delete;

    uint32_t Line(uint32_t n) const override;
    uint32_t MinColumn(uint32_t n) const override;
    bool IsEndOfSource(uint32_t n) const override;
    bool IsStandardInput(uint32_t n) const override;
    int IncludeLevel(uint32_t n) const override;
    DiFile* File(uint32_t n) const override;
    uint32_t NextFileChange(uint32_t n) const override;
    void ForEachFile(DiSourceLineSequence::Builder& builder) const override;

private:
    struct Entry {
        uint32_t start;
        GeRcRef<DiFile> file; // null: the end of the source
        uint32_t line;
        uint32_t mark;
        uint16_t level;
    };
    // The entry holding n: the last one starting at or before n, else the first.
    const Entry* Find(uint32_t n) const;

    std::vector<Entry> entries_;
};
