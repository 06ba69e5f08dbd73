#pragma once

#include "console/MsMessageId.h"
#include "parser/DiSourcePosition.h"

#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

class PaType;
class PaSymbol;
struct MsTextRef; // the front end's formatted text of one line, counted

enum class MsMessageKind : int {
    InternalError = 0,
    OutOfMemory = 1,
    Fatal = 2,
    CommandLineError = 3,
    Error = 4,
    SoftError = 5,
    Warning = 6,
    Remark = 7,
    Info = 8,
    Dependency = 9,
    UserMessage = 10,
    OutputFile = 11,
};

// The fill-ins a reporter hands over with a message.
struct MsFillIns {
    PaType* type1 = nullptr;
    PaType* type2 = nullptr;
    PaSymbol* symbol1 = nullptr;
    PaSymbol* symbol2 = nullptr;
    std::string* string1 = nullptr; // owned copies
    std::string* string2 = nullptr;
    // Owned; why a file could not be read or written, appended to the text
    // after ": ".
    std::string* reason = nullptr;
    DiSourcePosition position;
    uintptr_t contextEntry = 0;
    bool verbatim = false;

    MsFillIns() = default;
    MsFillIns(PaSymbol* s1, PaType* t1) : type1(t1), symbol1(s1) {}
    MsFillIns(PaType* t1, PaType* t2) : type1(t1), type2(t2) {}
    MsFillIns(PaSymbol* s1, PaSymbol* s2) : symbol1(s1), symbol2(s2) {}
    MsFillIns(const std::string& s1, PaSymbol* sym1) : symbol1(sym1), string1(new std::string(s1)) {}
    MsFillIns(const std::string& s1, const std::string& s2)
        : string1(new std::string(s1)), string2(new std::string(s2)) {}
    MsFillIns(PaType* t1, PaType* t2, PaSymbol* s1, PaSymbol* s2, const char* str1,
              const char* str2, const DiSourcePosition& pos, uintptr_t context, bool verb)
        : type1(t1), type2(t2), symbol1(s1), symbol2(s2),
          string1(str1 ? new std::string(str1) : nullptr),
          string2(str2 ? new std::string(str2) : nullptr), position(pos), contextEntry(context),
          verbatim(verb) {}
    MsFillIns(const MsFillIns& o);
    MsFillIns& operator=(const MsFillIns& o);
    ~MsFillIns();
};

// One text line of a message: the formatted text and its indentation.
class MsSubMessage {
public:
    MsSubMessage(MsTextRef* text, int16_t indentation) : text_(text), indentation_(indentation) {}
    MsSubMessage(const MsSubMessage& o);
    MsSubMessage& operator=(const MsSubMessage& o);
    ~MsSubMessage();

    MsTextRef* Text() const { return text_; }
    int16_t Indentation() const { return indentation_; }

private:
    MsTextRef* text_;
    int16_t indentation_;
};

class MsMessage {
public:
    class Visitor {
    public:
        virtual ~Visitor() = default;
        virtual void VisitInternalError() = 0;
        virtual void VisitOutOfMemory() = 0;
        virtual void VisitFatal() = 0;
        virtual void VisitCommandLineError() = 0;
        virtual void VisitError() = 0;
        virtual void VisitWarning() = 0;
        virtual void VisitRemark() = 0;
        virtual void VisitInfo() = 0;
        virtual void VisitUserMessage() = 0;
        virtual void VisitDependency() = 0;
        virtual void VisitOutputFile() = 0;
    };

    MsMessage(MsMessageKind kind, MsMessageId id, const char* format, const DiSourceRange& range,
              const MsFillIns& fillIns);
    MsMessage(const MsMessage& other) = default;
    MsMessage(MsMessageKind kind, const MsMessage& other);
    MsMessage& operator=(const MsMessage& other) = default;
    ~MsMessage() = default;

    MsMessageKind Kind() const { return kind_; }
    const MsMessageId& Id() const { return id_; }
    const DiSourceRange& Range() const { return range_; }
    const std::vector<MsSubMessage>& Lines() const { return lines_; }

    void AddLine(const MsSubMessage& line) { lines_.push_back(line); }
    void Visit(Visitor& visitor) const;
    bool IsFatal() const {
        return kind_ == MsMessageKind::InternalError || kind_ == MsMessageKind::OutOfMemory ||
               kind_ == MsMessageKind::Fatal;
    }

    // Writes every line: the first from the given column, the rest from column 0
    // after their indentation, each broken to the width (0: no breaking).
    void Render(uint16_t& column, uint16_t width, bool keepTags, std::ostream& os) const;

private:
    MsMessageKind kind_;
    MsMessageId id_;
    DiSourceRange range_;
    std::vector<MsSubMessage> lines_;
};
