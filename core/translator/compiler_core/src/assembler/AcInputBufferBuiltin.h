#pragma once
// Stand-in: the built-in input buffer over one text; the input manager's line
// reading and expansion buffers are not built yet.

#include "parser/DiSourcePosition.h"

#include <string>

// A source of characters for the assembler scanner, each with its position.
class AcInputBufferBuiltin {
public:
    virtual ~AcInputBufferBuiltin() = default;
    // The next character as an int, -1 at the end.
    virtual int NextChar() = 0;
    // The position of the character NextChar delivers next.
    virtual void NextPosition(DiSourcePosition& position) = 0;
    // Called at the scanner's first token after the input is attached.
    virtual void StartReading() {}
};

// Reads a text whose first character lies at the origin; a newline starts the
// next sequence number at column 1.
class AcInputBufferString : public AcInputBufferBuiltin {
public:
    AcInputBufferString(const std::string& text, const DiSourcePosition& origin);
    int NextChar() override;
    void NextPosition(DiSourcePosition& position) override;

private:
    std::string text_;
    size_t next_ = 0;
    uint32_t number_;
    uint32_t column_;
    const DiSourceLineSequence* sequence_;
};
