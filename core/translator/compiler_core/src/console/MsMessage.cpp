#include "console/MsMessage.h"

#include "console/MsConsole.h"
#include "parser/PaMessageBridge.h"

MsFillIns::MsFillIns(const MsFillIns& o)
    : type1(o.type1), type2(o.type2), symbol1(o.symbol1), symbol2(o.symbol2),
      string1(o.string1 ? new std::string(*o.string1) : nullptr),
      string2(o.string2 ? new std::string(*o.string2) : nullptr),
      reason(o.reason ? new std::string(*o.reason) : nullptr), position(o.position),
      contextEntry(o.contextEntry), verbatim(o.verbatim) {}

MsFillIns& MsFillIns::operator=(const MsFillIns& o) {
    if (this != &o) {
        MsFillIns copy(o);
        std::swap(type1, copy.type1);
        std::swap(type2, copy.type2);
        std::swap(symbol1, copy.symbol1);
        std::swap(symbol2, copy.symbol2);
        std::swap(string1, copy.string1);
        std::swap(string2, copy.string2);
        std::swap(reason, copy.reason);
        std::swap(position, copy.position);
        std::swap(contextEntry, copy.contextEntry);
        std::swap(verbatim, copy.verbatim);
    }
    return *this;
}

MsFillIns::~MsFillIns() {
    delete string1;
    delete string2;
    delete reason;
}

MsSubMessage::MsSubMessage(const MsSubMessage& o) : text_(o.text_), indentation_(o.indentation_) {
    if (text_)
        MsTextRefAddRef(text_);
}

MsSubMessage& MsSubMessage::operator=(const MsSubMessage& o) {
    if (o.text_)
        MsTextRefAddRef(o.text_);
    if (text_)
        MsTextRefRelease(text_);
    text_ = o.text_;
    indentation_ = o.indentation_;
    return *this;
}

MsSubMessage::~MsSubMessage() {
    if (text_)
        MsTextRefRelease(text_);
}

MsMessage::MsMessage(MsMessageKind kind, MsMessageId id, const char* format,
                     const DiSourceRange& range, const MsFillIns& fillIns)
    : kind_(kind), id_(id), range_(range) {
    lines_.emplace_back(build_front_end_message_text(format, range, fillIns), 0);
}

MsMessage::MsMessage(MsMessageKind kind, const MsMessage& other) : MsMessage(other) {
    kind_ = kind;
}

void MsMessage::Visit(Visitor& visitor) const {
    switch (kind_) {
    case MsMessageKind::InternalError: visitor.VisitInternalError(); break;
    case MsMessageKind::OutOfMemory: visitor.VisitOutOfMemory(); break;
    case MsMessageKind::Fatal: visitor.VisitFatal(); break;
    case MsMessageKind::CommandLineError: visitor.VisitCommandLineError(); break;
    case MsMessageKind::Error:
    case MsMessageKind::SoftError: visitor.VisitError(); break;
    case MsMessageKind::Warning: visitor.VisitWarning(); break;
    case MsMessageKind::Remark: visitor.VisitRemark(); break;
    case MsMessageKind::Info: visitor.VisitInfo(); break;
    case MsMessageKind::Dependency: visitor.VisitDependency(); break;
    case MsMessageKind::UserMessage: visitor.VisitUserMessage(); break;
    case MsMessageKind::OutputFile: visitor.VisitOutputFile(); break;
    default:
        MsConsole::Instance().ReportInternalError("MsMessage::Visit", "Unknown message kind");
        break;
    }
}

void MsMessage::Render(uint16_t& column, uint16_t width, bool keepTags, std::ostream& os) const {
    for (const MsSubMessage& line : lines_) {
        write_front_end_message_line(line, column, width, keepTags, os);
        column = 0;
    }
}
