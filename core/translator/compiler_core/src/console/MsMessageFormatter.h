#pragma once

#include "console/MsConsole.h"
#include "console/MsMessage.h"

#include <cstdint>
#include <ostream>
#include <string>

// Lays out messages as plain text: an empty line, the echoed source line, the
// position, the severity word with the tag, and the text wrapped to the width.
class MsMessageFormatter {
public:
    explicit MsMessageFormatter(uint32_t width) : width_(width) {}
    virtual ~MsMessageFormatter() = default;

    uint32_t Width() const { return width_; }
    void SetWidth(uint32_t width) { width_ = width; }

    // Entry points: each gives the stream column tracking for the call.
    void DoDiagnostic(const MsMessage& m, std::ostream& os);
    void DoNoSource(const MsMessage& m, std::ostream& os);
    void DoCommandLineError(const MsMessage& m, std::ostream& os);
    void DoInternalError(const MsMessage& m, std::ostream& os);
    void DoInfo(const MsMessage& m, std::ostream& os);
    void DoAbort(std::ostream& os);

protected:
    virtual void FormatDiagnostic(const MsMessage& m, std::ostream& os);
    virtual void FormatNoSource(const MsMessage& m, std::ostream& os);
    virtual void FormatCommandLineError(const MsMessage& m, std::ostream& os);
    virtual void FormatInternalError(const MsMessage& m, std::ostream& os);
    virtual void FormatInfo(const MsMessage& m, std::ostream& os);
    virtual void FormatInfoText(const MsMessage& m, std::ostream& os);
    virtual void FormatAbort(std::ostream& os);
    virtual void FormatText(const MsMessage& m, std::ostream& os);
    virtual void FormatSourceLine(const DiSourceRange& range, std::ostream& os);
    virtual void FormatPosition(const DiSourceRange& range, std::ostream& os);

private:
    uint32_t width_;
};

// Gives the severity word of a diagnostic ("Error", "Warning", ...).
class MsMessageFormatterDoDiagnosticNoSourceVisitor : public MsMessage::Visitor {
public:
    std::string word;
    void VisitInternalError() override {}
    void VisitOutOfMemory() override {}
    void VisitFatal() override { word = "Fatal error"; }
    void VisitCommandLineError() override { word = "Command line error"; }
    void VisitError() override { word = "Error"; }
    void VisitWarning() override { word = "Warning"; }
    void VisitRemark() override { word = "Remark"; }
    void VisitInfo() override {}
    void VisitUserMessage() override {}
    void VisitDependency() override {}
    void VisitOutputFile() override {}
};

// The console's default handler: diagnostics to its stream (standard error
// unless --only_stdout), information texts to standard output.
class MsMessageHandlerStdout : public MsMessageHandler {
public:
    MsMessageHandlerStdout();
    void Handle(const MsMessage& message) override;
    void SetOutputStream(std::ostream& os) { stream_ = &os; }
    std::ostream& OutputStream() const { return *stream_; }

    class Visitor : public MsMessage::Visitor {
    public:
        Visitor(const MsMessage& m, MsMessageFormatter& f, std::ostream& os)
            : message_(m), formatter_(f), stream_(os) {}
        void VisitInternalError() override;
        void VisitOutOfMemory() override;
        void VisitFatal() override;
        void VisitCommandLineError() override;
        void VisitError() override;
        void VisitWarning() override;
        void VisitRemark() override;
        void VisitInfo() override;
        void VisitUserMessage() override;
        void VisitDependency() override {}
        void VisitOutputFile() override {}

    private:
        const MsMessage& message_;
        MsMessageFormatter& formatter_;
        std::ostream& stream_;
    };

private:
    std::ostream* stream_;
};
