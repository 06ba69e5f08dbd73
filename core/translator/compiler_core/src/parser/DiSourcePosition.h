#pragma once

#include "util/GeRcObject.h"

#include <cstdint>
#include <ostream>
#include <string>

class DiSourceLineSequence;

// One source file as positions see it.
class DiFile : public GeRcObjectShare {
public:
    DiFile(const std::string& name, uint32_t modificationTime, uint32_t lastLine)
        : name_(name), modificationTime_(modificationTime), lastLine_(lastLine) {}
    ~DiFile() override = default;

    const std::string& Name() const { return name_; }
    uint32_t ModificationTime() const { return modificationTime_; }
    uint32_t LastLine() const { return lastLine_; }
    void SetLastLine(uint32_t line) { lastLine_ = line; }

private:
    std::string name_;
    uint32_t modificationTime_;
    uint32_t lastLine_;
};

// A place in the source: a line-sequence number, a column and the numbering the
// number belongs to. Two special positions stand for "no position" (sNone) and
// "after every position" (sEnd).
class DiSourcePosition {
public:
    DiSourcePosition() = default;
    DiSourcePosition(uint32_t number, uint32_t column, const DiSourceLineSequence* sequence);

    static const DiSourcePosition sNone;
    static const DiSourcePosition sEnd;

    uint32_t Number() const { return number_; }
    uint32_t Column() const { return column_; }
    const DiSourceLineSequence* Sequence() const { return sequence_; }

    bool IsNone() const { return number_ == 0 && column_ == 0 && !sequence_; }
    bool IsEnd() const { return number_ == 0xFFFFFFFFu && column_ == 0 && !sequence_; }
    bool Equals(const DiSourcePosition& o) const {
        return number_ == o.number_ && column_ == o.column_ && sequence_ == o.sequence_;
    }

    bool Less(const DiSourcePosition& other) const;

    DiSourcePosition PreviousLine() const;
    DiSourcePosition NextLine() const;

    DiFile* File() const;
    uint32_t Line() const;
    bool IsEndOfSource() const;
    bool IsStandardInput() const;
    int IncludeLevel() const;

    void Print(std::ostream& os) const;

private:
    uint32_t number_ = 0;
    uint32_t column_ = 0;
    const DiSourceLineSequence* sequence_ = nullptr;
};

// A start and an end position sharing one line sequence.
class DiSourceRange {
public:
    DiSourceRange() = default;
    DiSourceRange(const DiSourcePosition& start, const DiSourcePosition& end) { SetRange(start, end); }

    void SetRange(const DiSourcePosition& start, const DiSourcePosition& end);

    DiSourcePosition Start() const { return DiSourcePosition(startNumber_, startColumn_, sequence_); }
    DiSourcePosition End() const { return DiSourcePosition(endNumber_, endColumn_, sequence_); }
    const DiSourceLineSequence* Sequence() const { return sequence_; }

    bool IsEmpty() const;
    bool Equals(const DiSourceRange& other) const;
    bool IsBefore(const DiSourceRange& other) const;

    void Print(std::ostream& os) const;

private:
    uint32_t startNumber_ = 0;
    uint32_t startColumn_ = 0;
    uint32_t endNumber_ = 0;
    uint32_t endColumn_ = 0;
    const DiSourceLineSequence* sequence_ = nullptr;
};

// The numbering of source lines: answers, for a line-sequence number, its line,
// file, include level and whether it is the end of the source.
class DiSourceLineSequence {
public:
    class Builder {
    public:
        virtual ~Builder() = default;
        virtual void EnterFile(uint32_t line, uint32_t mark, GeRcRef<DiFile> file) = 0;
        virtual void LeaveFile() = 0;
        virtual void ChangeFile(uint32_t line, GeRcRef<DiFile> file, uint32_t firstLine) = 0;
    };

    virtual ~DiSourceLineSequence() = default;
    virtual uint32_t Line(uint32_t n) const = 0;
    virtual uint32_t MinColumn(uint32_t n) const = 0;
    virtual bool IsEndOfSource(uint32_t n) const = 0;
    virtual bool IsStandardInput(uint32_t n) const = 0;
    virtual int IncludeLevel(uint32_t n) const = 0;
    virtual DiFile* File(uint32_t n) const = 0;
    virtual uint32_t NextFileChange(uint32_t n) const = 0;
    virtual void ForEachFile(Builder& builder) const = 0;
};

// True when a message at the position is to be treated as coming from no
// source or from a system header (warnings and remarks there are dropped).
bool IsSystemPosition(const DiSourcePosition& position);
