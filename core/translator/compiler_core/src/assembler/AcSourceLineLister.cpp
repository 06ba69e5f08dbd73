/*
 * Lists a source line by line through the filter and puts each pending message behind the line it
 * belongs to. The cursor current_ and the index nextMessage_ are shared by all calls and only move
 * forward, so callers have to ask for positions in source order. Listing, skipping and running to
 * the end differ only in how far Walk goes and whether it writes.
 */
#include "assembler/AcSourceLineLister.h"

#include "assembler/OgListingFilter.h"
#include "console/MsConsole.h"
#include "console/MsMessageFormatter.h"
#include "parser/PaSourceLineSequenceQor.h"

#include <climits>

AcSourceLineLister::AcSourceLineLister(const std::vector<MsMessage>& messages,
                                       OgListingFilter& filter, bool listAll, std::ostream& os,
                                       LineText lineText)
    : messages_(messages), filter_(filter), os_(os), listAll_(listAll),
      lineText_(lineText ? std::move(lineText) : LineText(SourceLineText)) {}

AcSourceLineLister::AcSourceLineLister(const std::vector<MsMessage>& messages,
                                       OgListingFilter& filter, bool listAll, std::ostream& os,
                                       const Source& source)
    : AcSourceLineLister(messages, filter, listAll, os, source.text) {
    sequence_ = source.sequence;
}

void AcSourceLineLister::Begin(const DiSourcePosition& target) {
    // Takes effect only until a position with a line sequence is seen; later calls keep the cursor
    // where it is.
    if (current_.IsNone() && target.Sequence())
        current_ = DiSourcePosition(1, 0, target.Sequence());
}

void AcSourceLineLister::Walk(uint32_t lastNumber, bool write) {
    DiSourcePosition lastWritten = DiSourcePosition::sNone;
    // Afterwards the cursor stands on the line behind lastNumber, so a repeated call with the same
    // number writes nothing twice.
    while (current_.Sequence() && current_.Number() <= lastNumber && !current_.IsEndOfSource()) {
        if (write && (listAll_ || current_.IncludeLevel() == 1)) {
            filter_.ListSourceLine(os_, lineText_(current_), current_.File(), current_.Line());
            lastWritten = current_;
        }
        current_ = current_.NextLine();
        if (write)
            ListMessages(lastWritten);
    }
}

void AcSourceLineLister::ListUpTo(const DiSourcePosition& position) {
    Begin(position);
    Walk(position.Number(), true);
}

void AcSourceLineLister::ListToEnd() {
    for (const MsMessage& message : messages_) {
        if (current_.IsNone())
            Begin(message.Range().Start());
    }
    // Nothing told where the source is: it is the compiled one.
    if (current_.IsNone())
        Begin(DiSourcePosition(1, 0,
                               sequence_ ? sequence_ : &PaSourceLineSequenceQor::Instance()));
    Walk(UINT32_MAX, true);
    ListMessages(DiSourcePosition::sNone);
    // What is left lies after the source's end.
    for (; nextMessage_ < messages_.size(); ++nextMessage_)
        MsConsole::Instance().Formatter()->DoDiagnostic(messages_[nextMessage_], os_);
}

void AcSourceLineLister::SkipTo(const DiSourcePosition& position) {
    Begin(position);
    Walk(position.Number(), false);
}

void AcSourceLineLister::ListMessages(const DiSourcePosition& lastWritten) {
    MsMessageFormatter* formatter = MsConsole::Instance().Formatter();
    DiSourcePosition last = lastWritten;
    for (; nextMessage_ < messages_.size(); ++nextMessage_) {
        const MsMessage& message = messages_[nextMessage_];
        DiSourcePosition at = message.Range().Start();
        // Messages on lines not reached yet wait.
        if (at.Sequence() && current_.Sequence() && at.Number() >= current_.Number())
            break;
        // The short form with a marker needs the message's line to be the one just written, and a
        // column to point at. A message on a line that was left out, such as one of an included
        // file, is written in full.
        bool onLastLine = !last.IsNone() && at.Sequence() == last.Sequence() &&
                          at.Number() == last.Number() && at.Column() > 0;
        if (onLastLine) {
            std::string text = lineText_(last);
            std::string marker;
            // Columns count from 1, so column 5 gets four fill characters before the caret. Tabs
            // of the source line are repeated so that the caret lines up at any tab width.
            for (uint32_t i = 0; i + 1 < at.Column(); ++i)
                marker += i < text.size() && text[i] == '\t' ? '\t' : ' ';
            filter_.ListMarkerLine(os_, marker + "^");
            formatter->DoNoSource(message, os_);
            // Further messages on that line are written in full.
            last = DiSourcePosition::sNone;
        } else {
            formatter->DoDiagnostic(message, os_);
        }
    }
}
