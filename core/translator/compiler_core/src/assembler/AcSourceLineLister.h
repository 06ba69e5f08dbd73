#pragma once

#include "console/MsMessage.h"
#include "parser/DiSourcePosition.h"

#include <functional>
#include <ostream>
#include <string>
#include <vector>

class OgListingFilter;

// Writes the lines of a source into a list file through a line filter,
// together with the diagnostics that belong to the lines already written.
class AcSourceLineLister {
public:
    using LineText = std::function<std::string(const DiSourcePosition&)>;

    // The source to list: its line sequence and the text of a line (the
    // front end's by default).
    struct Source {
        const DiSourceLineSequence* sequence = nullptr;
        LineText text;
    };

    // messages: the run's diagnostics in source order. listAll: also the
    // lines of included files.
    AcSourceLineLister(const std::vector<MsMessage>& messages, OgListingFilter& filter,
                       bool listAll, std::ostream& os, LineText lineText = LineText());
    AcSourceLineLister(const std::vector<MsMessage>& messages, OgListingFilter& filter,
                       bool listAll, std::ostream& os, const Source& source);

    // Writes the lines from the current one up to and including the given one.
    void ListUpTo(const DiSourcePosition& position);
    // Writes every remaining line and message.
    void ListToEnd();
    // Moves past the given position without writing.
    void SkipTo(const DiSourcePosition& position);
    // Writes the diagnostics that lie before the current position.
    void ListMessages(const DiSourcePosition& lastWritten);

private:
    // Starts at the first line of the sequence when nothing has been listed.
    void Begin(const DiSourcePosition& target);
    void Walk(uint32_t lastNumber, bool write);

    const std::vector<MsMessage>& messages_;
    size_t nextMessage_ = 0;
    OgListingFilter& filter_;
    std::ostream& os_;
    DiSourcePosition current_ = DiSourcePosition::sNone;
    bool listAll_;
    LineText lineText_;
    const DiSourceLineSequence* sequence_ = nullptr;
};
