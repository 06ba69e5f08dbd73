#pragma once

#include "assembler/AcSourcePos.h"
#include "parser/DiSourcePosition.h"

#include <cstdint>
#include <string>

class AcInputBuffer;
class AeValue64;
class SsValue;

// The value handed to the grammar with each token. Strings, integers and
// floats are newly allocated and owned by the grammar from then on.
union AcTokenValue {
    intptr_t code;
    std::string* text;
    AeValue64* value;
    SsValue* fvalue;
};

// The assembler scanner: cuts assembler text into tokens, keeps each
// character's source position and the text of the current and previous line.
class AcScan {
public:
    // Scanner states, numbered as the state stack stores them.
    enum State {
        LineStart = 0,
        SkipBlock = 1,
        SingleQuoted = 2,
        DoubleQuoted = 3,
        Operation = 4,
        Operands = 5,
        FloatOperands = 6,
        CfiOperands = 7,
        MacroName = 8,
        MacroArguments = 9,
        BlockComment = 10,
        LineComment = 11,
    };

    // The next token kind (0 at the end of all input); sets the value.
    static int NextToken(AcTokenValue& value);
    // 0 LineStart, 1 Operation, 2 Operands, 3 SkipBlock; others change nothing.
    static void SetMode(int mode);

    static void AttachInput(AcInputBuffer* input);
    // The first line of the attached text starts with blanks that its maker
    // put in front of the writer's text: a name defined on that line by the
    // directive after it (name MACRO, name EQU value) is still in the first
    // column.
    static void SetFirstLinePadding(int blanks);
    // Scans a copy of the text before the rest of the current input; its
    // characters get positions counted from the origin's start.
    static void PushText(const std::string& text, const DiSourceRange& origin);
    // The next character read directly, -1 at the end of all input; its
    // position goes to position when asked (none for a line feed).
    static int ReadChar(DiSourcePosition* position = nullptr);
    static void Flush();
    // Drops the texts pushed back and what is left of the input.
    static void EndInput();
    static const std::string& PreviousLineText();
    static const std::string& CurrentLineText();
    static void EndLine();
    static int ReadMultibyteChar(std::string* out);

    static const AcSourcePos& TokenPosition();
    static void SetTokenPosition(uint32_t startSeq, uint32_t startColumn, uint32_t endSeq,
                                 uint32_t endColumn);
    // The look-ahead's range, made without the no-position test.
    static DiSourceRange LookaheadRange();
    static void ReportInvalidSyntax(const AcSourcePos& position);
    // The grammar's error routine: "parse error" reports a syntax error at
    // the look-ahead (the end of the input when it is one); any other text is
    // an internal failure.
    static void yyerror(const char* text);
    static void SetLookaheadIsEnd(bool end);

    // Set while the comment being returned began an indented comment line.
    static bool CommentLineFlag();
    // The current state (top of the state stack's owner).
    static int CurrentState();
    // Forgets every buffer, pushed text and state (between assembler texts).
    static void Reset();
};
