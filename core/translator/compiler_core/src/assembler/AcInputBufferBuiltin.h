#pragma once
// The assembler scanner's character sources: the built-in buffer over a text
// of the compiler, a text whose lines are numbered from its origin, and the
// push-back buffer through which directives put text back into the scanner.

#include "parser/DiSourcePosition.h"

#include <string>

// A source of characters for the scanner, each with a source position.
class AcInputBuffer {
public:
    virtual ~AcInputBuffer() = default;
    // The next character as a non-negative number, -1 at the end.
    virtual int GetChar() = 0;
    // The position of the last character read.
    virtual DiSourcePosition GetPosition() = 0;
    // Called at the scanner's first token after the input is attached.
    virtual void Commit() = 0;
};

// A text of the compiler read from memory: every character has the position
// of the construct that produced the text.
class AcInputBufferBuiltin : public AcInputBuffer {
public:
    AcInputBufferBuiltin(const std::string& text, const DiSourcePosition& position);
    int GetChar() override;
    DiSourcePosition GetPosition() override { return position; }
    void Commit() override {}

    DiSourcePosition position;

private:
    // Read by index: every line the compiler measures or assembles comes
    // through here, and a string stream costs more to set up than the line.
    std::string text_;
    size_t next_ = 0;
};

// A text whose first character lies at the origin; a newline has no position
// and starts the next sequence number at column 1. Assembler files read for
// tests are numbered this way.
class AcInputBufferString : public AcInputBuffer {
public:
    AcInputBufferString(const std::string& text, const DiSourcePosition& origin);
    int GetChar() override;
    DiSourcePosition GetPosition() override { return last_; }
    void Commit() override {}

private:
    std::string text_;
    size_t next_ = 0;
    uint32_t number_;
    uint32_t column_;
    const DiSourceLineSequence* sequence_;
    DiSourcePosition last_;
};

// What the directives that push text back into the scanner use of it.
class AcCommitBuffer {
public:
    virtual ~AcCommitBuffer() = default;
    // Pushes a text to be scanned next; its characters take positions from
    // the range's start on.
    virtual void PushText(const std::string& text, const DiSourceRange& range) = 0;
    // The next character, -1 at the end of all input; its position goes to
    // position when asked.
    virtual int GetChar(DiSourcePosition* position = nullptr) = 0;
    virtual void Commit() = 0;
    // Discards what is left of the scanner's current buffer.
    virtual void FlushBuffer() = 0;
    // Flushes and marks the input as ended.
    virtual void FlushAndStop() = 0;
};

// The push-back buffer over the scanner's buffer stack.
class AcInputBufferFromFlex : public AcCommitBuffer {
public:
    void PushText(const std::string& text, const DiSourceRange& range) override;
    int GetChar(DiSourcePosition* position = nullptr) override;
    void Commit() override {}
    void FlushBuffer() override;
    void FlushAndStop() override;
};
