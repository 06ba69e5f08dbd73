#pragma once

#include "console/KvConsoleAgent.h"
#include "console/MsConsole.h"

#include <string>

// The console's handler in IDE mode: every message becomes a record.
class MsTandrelHandler : public MsMessageHandler {
public:
    explicit MsTandrelHandler(KvConsoleAgentExe* agent) : agent_(agent) {}
    void Handle(const MsMessage& message) override;

    class Visitor : public MsMessage::Visitor {
    public:
        Visitor(const MsMessage& m, KvConsoleAgentExe* agent) : message_(m), agent_(agent) {}
        void VisitInternalError() override { Write(30, false); }
        void VisitOutOfMemory() override;
        void VisitFatal() override { Write(12, true); }
        void VisitCommandLineError() override { Write(13, true); }
        void VisitError() override { Write(11, true); }
        void VisitWarning() override { Write(10, true); }
        void VisitRemark() override { Write(14, true); }
        void VisitInfo() override { Write(2, false); }
        void VisitUserMessage() override { Write(3, false); }
        void VisitDependency() override;
        void VisitOutputFile() override;

    private:
        void Write(unsigned long type, bool withTag);
        std::string Text(bool keepTags) const;
        const MsMessage& message_;
        KvConsoleAgentExe* agent_;
    };

private:
    KvConsoleAgentExe* agent_;
};

// Installs the IDE handler when the argument is exactly "--IDE" or "--IDE2".
bool InstallIdeHandler(MsConsole& console, const std::string& firstArgument);

// As InstallIdeHandler, and switches IDE mode on when it succeeds.
bool TryIdeMode(const std::string& firstArgument);
