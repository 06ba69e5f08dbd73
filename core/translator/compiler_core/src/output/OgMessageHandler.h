#pragma once
// The output's copy of the run's diagnostics: the C list file shows them under
// the source lines they concern, long after the console reported them.

#include "console/MsConsole.h"
#include "console/MsMessage.h"

#include <vector>

class OgMessageHandler : public MsMessageHandler {
public:
    // Keeps a copy of a fatal error, command-line error, error, warning or
    // remark; other kinds are not diagnostics of the source.
    void Handle(const MsMessage& message) override;

    // In the order the console delivered them; never emptied.
    const std::vector<MsMessage>& Messages() const { return messages_; }

private:
    std::vector<MsMessage> messages_;
};

// Appends a copy of the message it visits when it is one of the diagnostics.
class OgMessageHandlerMessageVisitor : public MsMessage::Visitor {
public:
    OgMessageHandlerMessageVisitor(const MsMessage& message, std::vector<MsMessage>& messages)
        : message_(message), messages_(messages) {}

    void VisitInternalError() override {}
    void VisitOutOfMemory() override {}
    void VisitFatal() override { Keep(); }
    void VisitCommandLineError() override { Keep(); }
    void VisitError() override { Keep(); }
    void VisitWarning() override { Keep(); }
    void VisitRemark() override { Keep(); }
    void VisitInfo() override {}
    void VisitUserMessage() override {}
    void VisitDependency() override {}
    void VisitOutputFile() override {}

private:
    void Keep();

    const MsMessage& message_;
    std::vector<MsMessage>& messages_;
};
