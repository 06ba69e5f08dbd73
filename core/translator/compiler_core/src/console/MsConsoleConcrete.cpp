/*
 * Settles the level of the compiler's messages, counts them and hands them to the current handler
 * and the added listeners. Messages with an id pass through EffectiveLevel, which may suppress
 * them; internal errors and plain texts skip it. Send then counts, queues and dispatches, and ends
 * the compilation by throwing MsConsoleException after a fatal message or at the error limit.
 * Families must be inserted before Start, and texts written before it wait in the queue. The
 * counters and flags set on the way decide the exit code that WriteSummary returns.
 */
#include "console/MsConsoleConcrete.h"

#include "console/MsMessageFormatter.h"
#include "parser/PaMessageBridge.h"
#include "util/GeCheck.h"

#include <cctype>
#include <cstdio>
#include <cstring>
#include <iostream>

bool MsIdeMode = false;

namespace {

// Prepared once, so that running out of memory can be reported without
// allocating anything.
MsMessage* gOutOfMemoryMessage = nullptr;

// Message classes used for counting.
enum { kClassOther = 0, kClassFatal = 1, kClassError = 2, kClassWarning = 3, kClassText = 4 };

// Sorts a message by the Visit method its kind selects. Remarks, dependencies and output files
// leave the class at kClassOther, so Send dispatches them without counting them.
class SendMessageVisitor : public MsMessage::Visitor {
public:
    int messageClass = kClassOther;
    void VisitInternalError() override { messageClass = kClassFatal; }
    void VisitOutOfMemory() override { messageClass = kClassFatal; }
    // A plain fatal message counts as an error; kClassFatal is kept for internal errors and
    // running out of memory. It therefore doesn't set fatalSeen_, and WriteSummary can still print
    // the totals after it.
    void VisitFatal() override { messageClass = kClassError; }
    void VisitCommandLineError() override { messageClass = kClassError; }
    void VisitError() override { messageClass = kClassError; }
    void VisitWarning() override { messageClass = kClassWarning; }
    void VisitRemark() override {}
    void VisitInfo() override { messageClass = kClassText; }
    void VisitUserMessage() override { messageClass = kClassText; }
    void VisitDependency() override {}
    void VisitOutputFile() override {}
};

class MsWorkingProgressConcrete : public MsWorkingProgress {
public:
    void Start(int length, const std::string& name) override {
        std::cout << "Starting progress " << name << " length " << length << "\n";
    }
    void Progress(int length, const std::string& name) override {
        std::cout << "Progressing " << name << " length " << length << "\n";
    }
    void End(const std::string& status) override {
        std::cout << "Ending progress with status " << status << "\n";
    }
};

// Relies on MsMessageKind listing its kinds in the order of Level, shifted by 2: Error is 2 and
// becomes kind 4. Reordering either enum breaks this. Callers must sort out Suppressed first.
MsMessageKind KindOfLevel(MsConsole::Level level) {
    return static_cast<MsMessageKind>(static_cast<int>(level) + 2);
}

MsFillIns TextFillIns(const std::string& text) {
    MsFillIns fillIns;
    fillIns.string1 = new std::string(text);
    return fillIns;
}

} // namespace

MsConsole& MsConsole::Instance() { return MsConsoleConcrete::TheConsole(); }

// The statics are built in this order on the first call, so the formatter and the handler exist
// before the console that points at them and are destroyed after it.
MsConsoleConcrete& MsConsoleConcrete::TheConsole() {
    static MsMessageFormatter formatter(79);
    static MsMessageHandlerStdout defaultHandler;
    static MsConsoleConcrete console(&defaultHandler, &formatter);
    return console;
}

void MsInternalError(const char* text) {
    MsConsole::Instance().ReportInternalError("CoreUtil/General", text ? text : "");
}

void MsReportFileProblem(MsConsole::Level level, const MsMessageId& id,
                         const DiSourceRange& range, const std::string& name,
                         const std::string& reason) {
    MsConsole& console = MsConsole::Instance();
    // The fill-ins are put together here because ReportText has no parameter for a reason.
    MsFillIns fillIns(name, nullptr);
    fillIns.reason = new std::string(reason);
    // Null means the level came out as suppressed; otherwise Report takes over the message and
    // deletes it.
    if (MsMessage* message = console.CreateMessage(level, id, range, fillIns))
        console.Report(message);
}

std::string MsErrorReason(int error) { return std::strerror(error); }

MsConsoleConcrete::MsConsoleConcrete(MsMessageHandlerStdout* defaultHandler,
                                     MsMessageFormatter* formatter)
    : currentHandler_(defaultHandler), defaultHandler_(defaultHandler), formatter_(formatter) {
    if (!gOutOfMemoryMessage)
        gOutOfMemoryMessage = new MsMessage(MsMessageKind::OutOfMemory, MsMessageId(), "%s",
                                            DiSourceRange(), TextFillIns("Out of memory"));
}

MsConsoleConcrete::~MsConsoleConcrete() = default;

// ---------------------------------------------------------------------------
// Families, tags and levels

void MsConsoleConcrete::InsertSubSystem(const char* code, const char* const* texts,
                                        uint16_t firstNumber, uint16_t count, const char* letters,
                                        TextCallback callback) {
    if (started_)
        GeCheck(false, "SubSystem inserted into the console too late");
    // Only the two code characters make up the family key, so the number 0 is a filler. Inserting
    // the same code again replaces the earlier entry.
    MsMessageId id(code[0], code[1], 0);
    MsFamily& family = families_[id.FamilyKey()];
    family.texts = texts;
    family.firstNumber = firstNumber;
    family.count = count;
    family.letters = letters;
    family.callback = callback;
}

const MsFamily* MsConsoleConcrete::FindFamily(const MsMessageId& id) const {
    auto it = families_.find(id.FamilyKey());
    return it == families_.end() ? nullptr : &it->second;
}

void MsConsoleConcrete::WriteMessageTables(std::ostream& os) {
    for (const auto& [key, family] : families_) {
        // The key holds the first code character in its high byte and the second in its low byte.
        // The callback gets the pair without a terminating null.
        char code[2] = {static_cast<char>(key >> 8), static_cast<char>(key & 0xFF)};
        // The text table is indexed by the full message number, but the callback gets the index
        // from 0: with firstNumber 100, the third message has n 102 and i 2.
        for (int i = 0; i < family.count; ++i) {
            int n = family.firstNumber + i;
            const char* text = family.texts ? family.texts[n] : nullptr;
            if (!text)
                continue;
            if (family.callback) {
                if (const char* replaced = family.callback(i, code))
                    text = replaced;
            }
            char number[16];
            std::snprintf(number, sizeof number, "%03d", n);
            os << family.letters << number << ":  " << text << '\n';
        }
    }
}

// Pads the number to three digits: 7 in a family with the letters AB gives AB007, while 1234 keeps
// all its digits. An unknown family gives the number alone.
std::string MsConsoleConcrete::TagText(const MsMessageId& id) {
    char number[16];
    std::snprintf(number, sizeof number, "%03d", static_cast<int>(id.number));
    const MsFamily* family = FindFamily(id);
    return family ? std::string(family->letters) + number : std::string(number);
}

// Splits a tag at its first digit and compares the part before it with each family's letters,
// ignoring case. For a family with the letters AB, ab012 gives number 12. The id is written on
// success only.
bool MsConsoleConcrete::ParseTag(const std::string& text, MsMessageId& id) {
    std::string::size_type digit = 0;
    while (digit < text.size() && !std::isdigit(static_cast<unsigned char>(text[digit])))
        ++digit;
    // Both parts are required: AB alone and 012 alone fail here.
    if (digit == text.size() || digit == 0)
        return false;
    std::string prefix = text.substr(0, digit);
    for (const auto& [key, family] : families_) {
        std::string letters = family.letters;
        // Comparing sizes first keeps prefix[k] in range below and stops a prefix from matching
        // longer letters that merely begin with it.
        if (letters.size() != prefix.size())
            continue;
        bool same = true;
        for (std::string::size_type k = 0; k < letters.size(); ++k) {
            if (std::toupper(static_cast<unsigned char>(letters[k])) !=
                std::toupper(static_cast<unsigned char>(prefix[k]))) {
                same = false;
                break;
            }
        }
        if (!same)
            continue;
        unsigned long value = 0;
        for (std::string::size_type k = digit; k < text.size(); ++k) {
            if (!std::isdigit(static_cast<unsigned char>(text[k])))
                return false;
            value = value * 10 + static_cast<unsigned long>(text[k] - '0');
            if (value > family.count)
                return false;
        }
        id = MsMessageId(static_cast<char>(key >> 8), static_cast<char>(key & 0xFF),
                         static_cast<uint16_t>(value));
        return true;
    }
    return false;
}

const char* MsConsoleConcrete::MessageText(const MsMessageId& id) {
    const MsFamily* family = FindFamily(id);
    // The number itself indexes the table, so the upper bound is firstNumber + count: with 100 and
    // 20, 119 is the last number accepted.
    if (!family || !family->texts || id.number >= family->firstNumber + family->count)
        return nullptr;
    return family->texts[id.number];
}

bool MsConsoleConcrete::SetLevel(const MsMessageId& id, Level level) {
    // An id once set to Fatal or Error is pinned: a later call can't change it and gets false.
    // SoftError doesn't pin, so it can still be replaced.
    auto it = commandLineLevels_.find(id);
    if (it != commandLineLevels_.end() && (it->second == Fatal || it->second == Error))
        return false;
    commandLineLevels_[id] = level;
    return true;
}

bool MsConsoleConcrete::SetLevelFrom(const MsMessageId& id, Level level,
                                     const DiSourcePosition& position) {
    // The pin from the command line holds against levels set in the source too.
    auto pinned = commandLineLevels_.find(id);
    if (pinned != commandLineLevels_.end() && (pinned->second == Fatal || pinned->second == Error))
        return false;
    RangeLevels& ranges = pragmaLevels_[id];
    DiSourcePosition from = position;
    if (!ranges.empty()) {
        auto last = std::prev(ranges.end());
        // A range that ends at sEnd is still open. It is closed at the new position and the new
        // range starts one column later, so the two don't overlap: a change at column 5 ends the
        // old range at 5 and starts the next at 6.
        if (last->first.End().IsEnd()) {
            DiSourceRange closed(last->first.Start(), position);
            // The level has to be read before the erase, which invalidates the iterator. A map key
            // can't be changed in place, so the range is taken out and put back with its new end.
            Level old = last->second;
            ranges.erase(last);
            ranges[closed] = old;
            from = DiSourcePosition(position.Number(), position.Column() + 1, position.Sequence());
        }
    }
    ranges[DiSourceRange(from, DiSourcePosition::sEnd)] = level;
    return true;
}

// Closes the open range without starting another, so messages beyond it fall back to the
// command-line level or their own. With no open range nothing changes; the result is true either
// way.
bool MsConsoleConcrete::ResetLevelFrom(const MsMessageId& id, const DiSourcePosition& position) {
    auto it = pragmaLevels_.find(id);
    if (it != pragmaLevels_.end() && !it->second.empty()) {
        auto last = std::prev(it->second.end());
        if (last->first.End().IsEnd()) {
            DiSourceRange closed(last->first.Start(), position);
            Level level = last->second;
            it->second.erase(last);
            it->second[closed] = level;
        }
    }
    return true;
}

// The order of the steps decides the outcome. A level from the source beats one from the command
// line, and both are settled before the global switches apply. Because warnings turn into
// SoftError before warningsOn_ is tested, they still appear as errors when warnings are switched
// off.
MsConsole::Level MsConsoleConcrete::EffectiveLevel(const MsMessageId& id, Level level,
                                                   const DiSourceRange& range) {
    // These two can't be softened by any setting. CommandLineError and SoftError go on to the
    // lookups and can be.
    if (level == Fatal || level == Error)
        return level;
    bool fromPragma = false;
    auto pragma = pragmaLevels_.find(id);
    if (pragma != pragmaLevels_.end()) {
        DiSourcePosition end = range.End();
        // The search key is the empty range at the message's end. It can match a wider stored
        // range only if the map's order treats overlapping ranges as equivalent, so the ranges of
        // one id must stay apart.
        auto hit = pragma->second.find(DiSourceRange(end, end));
        if (hit != pragma->second.end()) {
            level = hit->second;
            fromPragma = true;
        }
    }
    if (!fromPragma) {
        auto command = commandLineLevels_.find(id);
        if (command != commandLineLevels_.end())
            level = command->second;
    }
    if (level == Warning && warningsAreErrors_)
        level = SoftError;
    if (!warningsOn_ && (level == Warning || level == Remark))
        level = Suppressed;
    if (!remarksOn_ && level == Remark)
        level = Suppressed;
    // At a system position, messages with the code Pm are dropped at whatever level reaches this
    // test, others only as a warning or remark.
    if ((level == Warning || level == Remark || (id.first == 'P' && id.second == 'm')) &&
        level != Suppressed && IsSystemPosition(range.End()))
        level = Suppressed;
    return level;
}

// ---------------------------------------------------------------------------
// Handlers and formatting

void MsConsoleConcrete::SetMessageHandler(MsMessageHandler* handler) { currentHandler_ = handler; }

void MsConsoleConcrete::AddMessageHandler(MsMessageHandler* handler) {
    listeners_.push_back(handler);
}

void MsConsoleConcrete::RemoveMessageHandler(MsMessageHandler* handler) {
    // Takes out every occurrence, so a handler added twice is gone after one call.
    std::erase(listeners_, handler);
}

void MsConsoleConcrete::SetOutputStream(std::ostream& os) { defaultHandler_->SetOutputStream(os); }

void MsConsoleConcrete::SetFormatter(MsMessageFormatter* formatter) { formatter_ = formatter; }

MsMessageFormatter* MsConsoleConcrete::Formatter() { return formatter_; }

// ---------------------------------------------------------------------------
// Reporting

MsMessage* MsConsoleConcrete::CreateMessage(Level level, const MsMessageId& id,
                                            const DiSourceRange& range, const MsFillIns& fillIns) {
    // The level is settled here for good, as Report doesn't look at it again. The caller owns the
    // result and must be ready for null.
    level = EffectiveLevel(id, level, range);
    if (level == Suppressed)
        return nullptr;
    return new MsMessage(KindOfLevel(level), id, MessageText(id), range, fillIns);
}

void MsConsoleConcrete::AddSubMessage(MsMessage& message, const MsMessageId& id,
                                      const DiSourceRange& range, const MsFillIns& fillIns,
                                      int16_t indentation) {
    // A sub-message has no level of its own. It is turned into text at once and shares the fate of
    // the message it's added to.
    message.AddLine(
        MsSubMessage(build_front_end_message_text(MessageText(id), range, fillIns), indentation));
}

void MsConsoleConcrete::Report(MsMessage* message) {
    // Send may throw, and the unique_ptr frees the message on that path too. Deleting it
    // afterwards does no harm because the queue holds a copy.
    std::unique_ptr<MsMessage> owned(message);
    Send(message);
}

void MsConsoleConcrete::ReportWithFillIns(Level level, const MsMessageId& id,
                                          const DiSourceRange& range, const MsFillIns& fillIns) {
    level = EffectiveLevel(id, level, range);
    if (level == Suppressed)
        return;
    MsMessage message(KindOfLevel(level), id, MessageText(id), range, fillIns);
    Send(&message);
}

void MsConsoleConcrete::ReportSymbols(Level level, const MsMessageId& id,
                                      const DiSourceRange& range, PaSymbol* symbol1,
                                      PaSymbol* symbol2) {
    ReportWithFillIns(level, id, range, MsFillIns(symbol1, symbol2));
}

void MsConsoleConcrete::ReportTypes(Level level, const MsMessageId& id, const DiSourceRange& range,
                                    PaType* type1, PaType* type2) {
    ReportWithFillIns(level, id, range, MsFillIns(type1, type2));
}

void MsConsoleConcrete::ReportText(Level level, const MsMessageId& id, const DiSourceRange& range,
                                   const std::string& text, PaSymbol* symbol) {
    ReportWithFillIns(level, id, range, MsFillIns(text, symbol));
}

void MsConsoleConcrete::ReportSymbolType(Level level, const MsMessageId& id,
                                         const DiSourceRange& range, PaSymbol* symbol,
                                         PaType* type) {
    ReportWithFillIns(level, id, range, MsFillIns(symbol, type));
}

void MsConsoleConcrete::ReportCommandLineErrorText(const MsMessageId& id, const std::string& text) {
    ReportText(CommandLineError, id, DiSourceRange(), text, nullptr);
}

void MsConsoleConcrete::ReportCommandLineError(const MsMessageId& id) {
    ReportSymbolType(CommandLineError, id, DiSourceRange(), nullptr, nullptr);
}

void MsConsoleConcrete::SendText(MsMessageKind kind, const std::string& text) {
    if (text.empty())
        return;
    MsMessage message(kind, MsMessageId(), "%s", DiSourceRange(), TextFillIns(text));
    if (!started_) {
        // Held back until the console options are known; the next send
        // dispatches it.
        sendQueue_.push_back(message);
        return;
    }
    Send(&message);
}

void MsConsoleConcrete::WriteUserMessage(const std::string& text) {
    SendText(MsMessageKind::UserMessage, text);
}

void MsConsoleConcrete::WriteText(const std::string& text) { SendText(MsMessageKind::Info, text); }

void MsConsoleConcrete::NoteDependency(const std::string& fileName) {
    SendText(MsMessageKind::Dependency, fileName);
}

void MsConsoleConcrete::NoteOutputFile(const std::string& fileName) {
    SendText(MsMessageKind::OutputFile, fileName);
}

// Goes round Send, whose queue would have to allocate a copy. Send's counting and its throw after
// a fatal message therefore don't take place here.
void MsConsoleConcrete::ReportOutOfMemory() { Dispatch(*gOutOfMemoryMessage); }

void MsConsoleConcrete::ReportInternalErrorAt(const std::string& category, const std::string& text,
                                              const DiSourceRange& range) {
    // MsInternalError("x") arrives as "[CoreUtil/General]: x". No level is looked up, so settings
    // can't suppress it.
    MsMessage message(MsMessageKind::InternalError, MsMessageId(), "%s", range,
                      TextFillIns("[" + category + "]: " + text));
    Send(&message);
}

void MsConsoleConcrete::ReportInternalError(const std::string& category, const std::string& text) {
    ReportInternalErrorAt(category, text, DiSourceRange());
}

int MsConsoleConcrete::Classify(const MsMessage& message) const {
    SendMessageVisitor visitor;
    message.Visit(visitor);
    return visitor.messageClass;
}

// Counts and queues the message, then empties the queue in order. A null message, as sent by
// Start, does only the second part.
void MsConsoleConcrete::Send(const MsMessage* message) {
    if (message) {
        // Mode 3 lets only fatal messages in. A dropped message isn't counted, but the queue is
        // still emptied below.
        if (mode_ == 3 && !message->IsFatal())
            message = nullptr;
    }
    if (message) {
        int messageClass = Classify(*message);
        // Mode 2 turns everything that isn't yet kClassFatal into an internal error, even texts
        // and remarks. The recursion ends after one step, because the copy is classed as fatal.
        if (mode_ == 2 && messageClass != kClassFatal) {
            MsMessage copy(MsMessageKind::InternalError, *message);
            Send(&copy);
            return;
        }
        switch (messageClass) {
        case kClassFatal:
            fatalSeen_ = true;
            count_front_end_error();
            break;
        case kClassError:
            ++errorCount_;
            count_front_end_error();
            break;
        case kClassWarning:
            ++warningCount_;
            break;
        case kClassText:
            if (silent_)
                return;
            break;
        default:
            break;
        }
        sendQueue_.push_back(*message);
        // Reached when a handler sends a fatal message while it is handling one. The exception
        // passes up through that handler to Dispatch, which reads handlerFailed and stops using
        // it.
        if (message->IsFatal() && dispatchingFatal_)
            throw MsConsoleException{true};
    }
    while (!sendQueue_.empty()) {
        // Copied and removed before the dispatch, since a handler may call Send, and that nested
        // call works on the same queue.
        MsMessage front = sendQueue_.front();
        sendQueue_.pop_front();
        // Texts queued before Start weren't tested against silent_ then, so they are tested here.
        if (silent_ && Classify(front) == kClassText)
            continue;
        bool fatal = front.IsFatal();
        if (fatal)
            dispatchingFatal_ = true;
        // The flag must be cleared on the way out by exception too, or the next fatal message
        // would be mistaken for a nested one.
        try {
            Dispatch(front);
        } catch (...) {
            dispatchingFatal_ = false;
            throw;
        }
        dispatchingFatal_ = false;
        // Thrown only after the dispatch, so the handlers have seen the message that ends the
        // compilation.
        if (fatal)
            throw MsConsoleException{false};
    }
    // A limit of 0 means none. With a limit of 20, the twentieth error is still dispatched before
    // the throw.
    if (errorLimit_ != 0 && static_cast<unsigned>(errorCount_) >= errorLimit_) {
        // Cleared before WriteText, which comes back into Send; that nested call would otherwise
        // find the limit reached as well and write the text again.
        errorLimit_ = 0;
        WriteText("Error limit reached\n");
        throw MsConsoleException{false};
    }
}

void MsConsoleConcrete::Dispatch(const MsMessage& message) {
    try {
        currentHandler_->Handle(message);
    } catch (const MsConsoleException& e) {
        if (e.handlerFailed) {
            // A failed handler is replaced by the default one from the next message on. If the
            // default handler itself failed, nothing is left to fall back on, so the compilation
            // ends.
            if (currentHandler_ == defaultHandler_)
                throw MsConsoleException{false};
            currentHandler_ = defaultHandler_;
        }
    }
    // Indexes, not a copy: this also runs for the out-of-memory report, which
    // must not allocate.
    std::vector<MsMessageHandler*> failed;
    for (size_t i = 0; i < listeners_.size(); ++i) {
        try {
            listeners_[i]->Handle(message);
        } catch (const MsConsoleException& e) {
            if (e.handlerFailed)
                failed.push_back(listeners_[i]);
        }
    }
    // Erased after the loop, because erasing inside it would move the next listener into slot i
    // and skip it.
    for (MsMessageHandler* listener : failed)
        std::erase(listeners_, listener);
}

// ---------------------------------------------------------------------------
// Counting and ending

int MsConsoleConcrete::WriteSummary(std::ostream& os) {
    // The totals are left out after an internal error or a stop request; the return value still
    // tells them apart.
    if (!fatalSeen_) {
        os << "\nErrors: ";
        if (errorCount_)
            os << errorCount_;
        else
            os << "none";
        os << "\nWarnings: ";
        if (warningCount_)
            os << warningCount_;
        else
            os << "none";
        os << '\n';
        os.flush();
    }
    // The tests run from the strongest cause down. This one must come before fatalSeen_, which
    // CheckStopRequest sets as well, or a stop would return 3 instead of 4.
    if (stopRequested_)
        return 4;
    if (fatalSeen_)
        return 3;
    if (errorCount_ != 0)
        return 2;
    // Three warnings and no errors give 1 in IDE mode or when warnings are set to count, and 0
    // otherwise.
    if (warningCount_ != 0 && (MsIdeMode || warningsAffectExitCode_))
        return 1;
    return 0;
}

MsWorkingProgress& MsConsoleConcrete::WorkingProgress() {
    // Built on first use and owned by the console, so the returned reference is valid as long as
    // the console is.
    if (!progress_)
        progress_ = std::make_unique<MsWorkingProgressConcrete>();
    return *progress_;
}

void MsConsoleConcrete::CheckStopRequest() {
    // With no query set, this never stops the compilation.
    if (stopQuery_ && stopQuery_() != 0) {
        stopRequested_ = true;
        fatalSeen_ = true;
        throw MsConsoleException{false};
    }
}

void MsConsoleConcrete::Start() {
    // Set before the call, so that texts written by a handler during the flush are sent and not
    // held back again. The null message then dispatches what has been waiting.
    started_ = true;
    Send(nullptr);
}

int MsConsoleConcrete::SetMode(int mode) {
    // Returning the old mode lets MsConsoleModeScope put it back, so scopes can be nested.
    int previous = mode_;
    mode_ = mode;
    return previous;
}
