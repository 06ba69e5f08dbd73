#include "console/MsTandrelHandler.h"

#include "console/MsConsoleConcrete.h"
#include "util/GeStream.h"

#include <memory>

namespace {

struct IdeHolder {
    std::unique_ptr<KvConsoleAgentExe> agent;
    std::unique_ptr<MsTandrelHandler> handler;
};

IdeHolder& Holder() {
    static IdeHolder holder;
    return holder;
}

int AskAgentToStop() {
    KvConsoleAgent* agent = KvConsoleAgent::Current();
    return agent ? agent->StopRequested() : 0;
}

} // namespace

void MsTandrelHandler::Handle(const MsMessage& message) {
    Visitor visitor(message, agent_);
    message.Visit(visitor);
}

std::string MsTandrelHandler::Visitor::Text(bool keepTags) const {
    GeFresh_ostrstream os;
    uint16_t column = 0;
    message_.Render(column, 0, keepTags, os);
    return os.Text();
}

void MsTandrelHandler::Visitor::Write(unsigned long type, bool withTag) {
    std::string text = Text(true);
    std::string tag = withTag ? MsConsole::Instance().TagText(message_.Id()) : std::string();
    const DiSourceRange& range = message_.Range();
    unsigned long line1 = 0, column1 = 0, line2 = 0, column2 = 0;
    std::string file;
    bool hasFile = false;
    if (!range.IsEmpty()) {
        DiSourcePosition start = range.Start();
        DiSourcePosition end = range.End();
        DiFile* endFile = end.File();
        if (endFile) {
            file = endFile->Name();
            hasFile = true;
        }
        line2 = end.Line();
        column2 = end.Column();
        if (start.File() == endFile) {
            line1 = start.Line();
            column1 = start.Column();
        } else {
            line1 = 1;
            column1 = 1;
        }
    }
    agent_->WriteMessage(type, text.c_str(), withTag ? tag.c_str() : nullptr,
                         hasFile ? file.c_str() : nullptr, line1, column1, line2, column2);
}

void MsTandrelHandler::Visitor::VisitOutOfMemory() {
    agent_->WriteMessage(33, "Out of memory", nullptr, nullptr, 0, 0, 0, 0);
}

void MsTandrelHandler::Visitor::VisitDependency() {
    std::string text = Text(false);
    if (!text.empty())
        text.pop_back();
    agent_->WriteDependency(text.c_str());
}

void MsTandrelHandler::Visitor::VisitOutputFile() {
    std::string text = Text(false);
    if (!text.empty())
        text.pop_back();
    agent_->WriteOutputFile(text.c_str());
}

bool InstallIdeHandler(MsConsole& console, const std::string& firstArgument) {
    IdeHolder& holder = Holder();
    if (holder.handler)
        return false;
    int version;
    if (firstArgument == "--IDE")
        version = 1;
    else if (firstArgument == "--IDE2")
        version = 2;
    else
        return false;
    holder.agent = std::make_unique<KvConsoleAgentExe>(version);
    holder.handler = std::make_unique<MsTandrelHandler>(holder.agent.get());
    console.SetMessageHandler(holder.handler.get());
    if (auto* concrete = dynamic_cast<MsConsoleConcrete*>(&console))
        concrete->SetStopQuery(AskAgentToStop);
    return true;
}

bool TryIdeMode(const std::string& firstArgument) {
    if (!InstallIdeHandler(MsConsole::Instance(), firstArgument))
        return false;
    MsIdeMode = true;
    return true;
}
