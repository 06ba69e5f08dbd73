#pragma once

#include "console/MsMessage.h"
#include "console/MsMessageId.h"
#include "parser/DiSourcePosition.h"

#include <cstdint>
#include <ostream>
#include <string>

class MsMessageFormatter;

// Receives every message the console dispatches.
class MsMessageHandler {
public:
    virtual ~MsMessageHandler() = default;
    virtual void Handle(const MsMessage& message) = 0;
};

// Progress reports of long-running work (written to standard output).
class MsWorkingProgress {
public:
    virtual ~MsWorkingProgress() = default;
    virtual void Start(int length, const std::string& name) = 0;
    virtual void Progress(int length, const std::string& name) = 0;
    virtual void End(const std::string& status) = 0;
};

// Ends the compilation: thrown after a fatal message, an internal error, at the
// error limit or on a stop request. handlerFailed: a fatal message arrived while
// a fatal message was being dispatched.
struct MsConsoleException {
    bool handlerFailed = false;
};

// The single sink of everything the compiler tells its user.
class MsConsole {
public:
    enum Level {
        Fatal = 0,
        CommandLineError = 1,
        Error = 2,
        SoftError = 3,
        Warning = 4,
        Remark = 5,
        Suppressed = 6,
    };

    // Thrown by the new-handler when memory runs out.
    class BadAlloc {};

    using TextCallback = const char* (*)(int index, const char* code);

    static MsConsole& Instance();

    virtual void InsertSubSystem(const char* code, const char* const* texts, uint16_t firstNumber,
                                 uint16_t count, const char* letters, TextCallback callback) = 0;
    virtual void WriteMessageTables(std::ostream& os) = 0;
    virtual std::string TagText(const MsMessageId& id) = 0;
    virtual bool ParseTag(const std::string& text, MsMessageId& id) = 0;
    virtual const char* MessageText(const MsMessageId& id) = 0;
    virtual bool SetLevel(const MsMessageId& id, Level level) = 0;
    virtual bool SetLevelFrom(const MsMessageId& id, Level level,
                              const DiSourcePosition& position) = 0;
    virtual bool ResetLevelFrom(const MsMessageId& id, const DiSourcePosition& position) = 0;

    virtual void SetMessageHandler(MsMessageHandler* handler) = 0;
    virtual void AddMessageHandler(MsMessageHandler* handler) = 0;
    // Stops sending messages to a handler given to AddMessageHandler.
    virtual void RemoveMessageHandler(MsMessageHandler* handler) = 0;
    virtual void SetOutputStream(std::ostream& os) = 0;
    virtual void SetFormatter(MsMessageFormatter* formatter) = 0;
    virtual MsMessageFormatter* Formatter() = 0;

    virtual MsMessage* CreateMessage(Level level, const MsMessageId& id, const DiSourceRange& range,
                                     const MsFillIns& fillIns) = 0;
    virtual void AddSubMessage(MsMessage& message, const MsMessageId& id,
                               const DiSourceRange& range, const MsFillIns& fillIns,
                               int16_t indentation) = 0;
    virtual void Report(MsMessage* message) = 0;
    virtual void ReportSymbols(Level level, const MsMessageId& id, const DiSourceRange& range,
                               PaSymbol* symbol1, PaSymbol* symbol2) = 0;
    virtual void ReportTypes(Level level, const MsMessageId& id, const DiSourceRange& range,
                             PaType* type1, PaType* type2) = 0;
    virtual void ReportText(Level level, const MsMessageId& id, const DiSourceRange& range,
                            const std::string& text, PaSymbol* symbol) = 0;
    virtual void ReportSymbolType(Level level, const MsMessageId& id, const DiSourceRange& range,
                                  PaSymbol* symbol, PaType* type) = 0;
    virtual void ReportCommandLineErrorText(const MsMessageId& id, const std::string& text) = 0;
    virtual void ReportCommandLineError(const MsMessageId& id) = 0;
    virtual void WriteUserMessage(const std::string& text) = 0;
    virtual void WriteText(const std::string& text) = 0;
    virtual void ReportOutOfMemory() = 0;
    virtual void ReportInternalErrorAt(const std::string& category, const std::string& text,
                                       const DiSourceRange& range) = 0;
    virtual void ReportInternalError(const std::string& category, const std::string& text) = 0;
    virtual void NoteDependency(const std::string& fileName) = 0;
    virtual void NoteOutputFile(const std::string& fileName) = 0;
    virtual int ErrorCount() = 0;
    virtual int WarningCount() = 0;
    virtual int WriteSummary(std::ostream& os) = 0;
    virtual MsWorkingProgress& WorkingProgress() = 0;
    virtual void CheckStopRequest() = 0;
    virtual void Start() = 0;
    virtual ~MsConsole() = default;
    virtual int SetMode(int mode) = 0;

    // ReportText at level Error.
    void ReportAtLevel2(const MsMessageId& id, const DiSourceRange& range, const std::string& text,
                        PaSymbol* symbol) {
        ReportText(Error, id, range, text, symbol);
    }
};

// Sets the console's mode for its own lifetime.
class MsConsoleModeScope {
public:
    explicit MsConsoleModeScope(int mode) : previous_(MsConsole::Instance().SetMode(mode)) {}
    ~MsConsoleModeScope() { MsConsole::Instance().SetMode(previous_); }
    MsConsoleModeScope(const MsConsoleModeScope&) = delete;
    MsConsoleModeScope& operator=(const MsConsoleModeScope&) = delete;

private:
    int previous_;
};

// Reports an internal error with the category "CoreUtil/General".
void MsInternalError(const char* text);

// ReportText of a file name, with the reason the file could not be read or
// written appended to the message text: "...: Permission denied".
void MsReportFileProblem(MsConsole::Level level, const MsMessageId& id,
                         const DiSourceRange& range, const std::string& name,
                         const std::string& reason);
// The system's text for an error number (strerror).
std::string MsErrorReason(int error);

// On when the first argument selected the IDE message handler; warnings then
// count for the exit code.
extern bool MsIdeMode;
