#include "console/MsMessageFormatter.h"

#include "parser/qor/error.h"
#include "util/GeStream.h"

#include <cstdio>
#include <iostream>
#include <sstream>

void MsMessageFormatter::DoDiagnostic(const MsMessage& m, std::ostream& os) {
    GeFreshColumns columns(os);
    FormatDiagnostic(m, os);
}

void MsMessageFormatter::DoNoSource(const MsMessage& m, std::ostream& os) {
    GeFreshColumns columns(os);
    FormatNoSource(m, os);
}

void MsMessageFormatter::DoCommandLineError(const MsMessage& m, std::ostream& os) {
    GeFreshColumns columns(os);
    FormatCommandLineError(m, os);
}

void MsMessageFormatter::DoInternalError(const MsMessage& m, std::ostream& os) {
    GeFreshColumns columns(os);
    FormatInternalError(m, os);
}

void MsMessageFormatter::DoInfo(const MsMessage& m, std::ostream& os) {
    GeFreshColumns columns(os);
    FormatInfo(m, os);
}

void MsMessageFormatter::DoAbort(std::ostream& os) {
    // A fixed line: no column tracking needed, and nothing is allocated, as
    // this also follows the out-of-memory report.
    FormatAbort(os);
}

namespace {
bool IsAtEndOfSource(const DiSourcePosition& p) { return p.IsEnd() || p.IsEndOfSource(); }
} // namespace

void MsMessageFormatter::FormatDiagnostic(const MsMessage& m, std::ostream& os) {
    os << '\n';
    os.flush();
    FormatSourceLine(m.Range(), os);
    FormatPosition(m.Range(), os);
    FormatNoSource(m, os);
}

void MsMessageFormatter::FormatSourceLine(const DiSourceRange& range, std::ostream& os) {
    DiSourcePosition p = range.Start();
    if (!IsAtEndOfSource(p))
        PrintDiagnosticSourceLine(p, os);
}

void MsMessageFormatter::FormatPosition(const DiSourceRange& range, std::ostream& os) {
    DiSourcePosition p = range.Start();
    if (IsAtEndOfSource(p)) {
        os << "At end of source  ";
        return;
    }
    if (p.IsNone())
        return;
    DiFile* file = p.File();
    if (file && !p.IsStandardInput())
        os << '"' << file->Name() << "\",";
    os << p.Line() << "  ";
}

void MsMessageFormatter::FormatNoSource(const MsMessage& m, std::ostream& os) {
    MsMessageFormatterDoDiagnosticNoSourceVisitor visitor;
    m.Visit(visitor);
    os << visitor.word;
    if (m.Id().HasFamily())
        os << '[' << MsConsole::Instance().TagText(m.Id()) << ']';
    os << ": ";
    FormatText(m, os);
}

void MsMessageFormatter::FormatCommandLineError(const MsMessage& m, std::ostream& os) {
    os << '\n';
    os.flush();
    if (!m.Range().IsEmpty()) {
        FormatSourceLine(m.Range(), os);
        FormatPosition(m.Range(), os);
    }
    os << "Command line error: ";
    FormatText(m, os);
}

void MsMessageFormatter::FormatInternalError(const MsMessage& m, std::ostream& os) {
    FormatPosition(m.Range(), os);
    os << "Internal error: ";
    FormatText(m, os);
}

void MsMessageFormatter::FormatInfo(const MsMessage& m, std::ostream& os) { FormatText(m, os); }

void MsMessageFormatter::FormatInfoText(const MsMessage& m, std::ostream& os) {
    FormatText(m, os);
}

void MsMessageFormatter::FormatAbort(std::ostream& os) {
    os << "Fatal error detected, aborting.\n";
    os.flush();
}

void MsMessageFormatter::FormatText(const MsMessage& m, std::ostream& os) {
    uint16_t column = static_cast<uint16_t>(GeColumn(os));
    m.Render(column, static_cast<uint16_t>(width_ & 0xFFFFu), false, os);
    os.flush();
}

MsMessageHandlerStdout::MsMessageHandlerStdout() : stream_(&std::cerr) {}

void MsMessageHandlerStdout::Handle(const MsMessage& message) {
    MsMessageFormatter* formatter = MsConsole::Instance().Formatter();
    // The message is rendered whole, then written at once: the standard error
    // stream is unbuffered, and a source line is rendered a character at a
    // time. The out-of-memory report and the abort line write directly, as
    // they must not allocate.
    std::ostringstream text;
    Visitor visitor(message, *formatter, text);
    message.Visit(visitor);
    if (text.tellp() > 0) {
        *stream_ << text.str();
        stream_->flush();
    }
    if (message.IsFatal())
        formatter->DoAbort(*stream_);
}

void MsMessageHandlerStdout::Visitor::VisitInternalError() {
    formatter_.DoInternalError(message_, stream_);
}

void MsMessageHandlerStdout::Visitor::VisitOutOfMemory() {
    // Nothing may be allocated here.
    std::fprintf(stderr, "%s\n", "Out of memory");
    std::fflush(stderr);
}

void MsMessageHandlerStdout::Visitor::VisitFatal() { formatter_.DoDiagnostic(message_, stream_); }

void MsMessageHandlerStdout::Visitor::VisitCommandLineError() {
    formatter_.DoCommandLineError(message_, stream_);
}

void MsMessageHandlerStdout::Visitor::VisitError() { formatter_.DoDiagnostic(message_, stream_); }

void MsMessageHandlerStdout::Visitor::VisitWarning() { formatter_.DoDiagnostic(message_, stream_); }

void MsMessageHandlerStdout::Visitor::VisitRemark() { formatter_.DoDiagnostic(message_, stream_); }

void MsMessageHandlerStdout::Visitor::VisitInfo() { formatter_.DoInfo(message_, std::cout); }

void MsMessageHandlerStdout::Visitor::VisitUserMessage() { formatter_.DoInfo(message_, std::cout); }
