#pragma once

#include "console/MsConsole.h"

#include <deque>
#include <list>
#include <map>
#include <memory>
#include <vector>

class MsMessageHandlerStdout;

// One registered message family.
struct MsFamily {
    const char* const* texts = nullptr; // indexed by message number
    uint16_t firstNumber = 1;
    uint16_t count = 0;
    const char* letters = "";
    MsConsole::TextCallback callback = nullptr;
};

class MsConsoleConcrete : public MsConsole {
public:
    MsConsoleConcrete(MsMessageHandlerStdout* defaultHandler, MsMessageFormatter* formatter);
    ~MsConsoleConcrete() override;

    void InsertSubSystem(const char* code, const char* const* texts, uint16_t firstNumber,
                         uint16_t count, const char* letters, TextCallback callback) override;
    void WriteMessageTables(std::ostream& os) override;
    std::string TagText(const MsMessageId& id) override;
    bool ParseTag(const std::string& text, MsMessageId& id) override;
    const char* MessageText(const MsMessageId& id) override;
    bool SetLevel(const MsMessageId& id, Level level) override;
    bool SetLevelFrom(const MsMessageId& id, Level level, const DiSourcePosition& position) override;
    bool ResetLevelFrom(const MsMessageId& id, const DiSourcePosition& position) override;

    void SetMessageHandler(MsMessageHandler* handler) override;
    void AddMessageHandler(MsMessageHandler* handler) override;
    void RemoveMessageHandler(MsMessageHandler* handler) override;
    void SetOutputStream(std::ostream& os) override;
    void SetFormatter(MsMessageFormatter* formatter) override;
    MsMessageFormatter* Formatter() override;

    MsMessage* CreateMessage(Level level, const MsMessageId& id, const DiSourceRange& range,
                             const MsFillIns& fillIns) override;
    void AddSubMessage(MsMessage& message, const MsMessageId& id, const DiSourceRange& range,
                       const MsFillIns& fillIns, int16_t indentation) override;
    void Report(MsMessage* message) override;
    void ReportSymbols(Level level, const MsMessageId& id, const DiSourceRange& range,
                       PaSymbol* symbol1, PaSymbol* symbol2) override;
    void ReportTypes(Level level, const MsMessageId& id, const DiSourceRange& range,
                     PaType* type1, PaType* type2) override;
    void ReportText(Level level, const MsMessageId& id, const DiSourceRange& range,
                    const std::string& text, PaSymbol* symbol) override;
    void ReportSymbolType(Level level, const MsMessageId& id, const DiSourceRange& range,
                          PaSymbol* symbol, PaType* type) override;
    void ReportCommandLineErrorText(const MsMessageId& id, const std::string& text) override;
    void ReportCommandLineError(const MsMessageId& id) override;
    void WriteUserMessage(const std::string& text) override;
    void WriteText(const std::string& text) override;
    void ReportOutOfMemory() override;
    void ReportInternalErrorAt(const std::string& category, const std::string& text,
                               const DiSourceRange& range) override;
    void ReportInternalError(const std::string& category, const std::string& text) override;
    void NoteDependency(const std::string& fileName) override;
    void NoteOutputFile(const std::string& fileName) override;
    int ErrorCount() override { return errorCount_; }
    int WarningCount() override { return warningCount_; }
    int WriteSummary(std::ostream& os) override;
    MsWorkingProgress& WorkingProgress() override;
    void CheckStopRequest() override;
    void Start() override;
    int SetMode(int mode) override;

    // Switches set by the console options.
    void SetSilent(bool on) { silent_ = on; }
    void SetWarningsOn(bool on) { warningsOn_ = on; }
    void SetRemarksOn(bool on) { remarksOn_ = on; }
    void SetWarningsAreErrors(bool on) { warningsAreErrors_ = on; }
    void SetWarningsAffectExitCode(bool on) { warningsAffectExitCode_ = on; }
    void SetErrorLimit(unsigned limit) { errorLimit_ = limit; }
    bool IsStarted() const { return started_; }

    // The level at which a message requested at `level` is really shown.
    Level EffectiveLevel(const MsMessageId& id, Level level, const DiSourceRange& range);

    // Asked by CheckStopRequest; set when an IDE console agent is present.
    using StopQuery = int (*)();
    void SetStopQuery(StopQuery query) { stopQuery_ = query; }

    static MsConsoleConcrete& TheConsole();

private:
    struct RangeLess {
        bool operator()(const DiSourceRange& a, const DiSourceRange& b) const {
            return a.End().Less(b.Start());
        }
    };
    using RangeLevels = std::map<DiSourceRange, Level, RangeLess>;

    const MsFamily* FindFamily(const MsMessageId& id) const;
    void SendText(MsMessageKind kind, const std::string& text);
    void ReportWithFillIns(Level level, const MsMessageId& id, const DiSourceRange& range,
                           const MsFillIns& fillIns);
    void Send(const MsMessage* message);
    void Dispatch(const MsMessage& message);
    int Classify(const MsMessage& message) const;

    std::map<MsMessageId, Level> commandLineLevels_;
    std::map<MsMessageId, RangeLevels> pragmaLevels_;
    std::map<int16_t, MsFamily> families_;
    MsMessageHandler* currentHandler_;
    MsMessageHandlerStdout* defaultHandler_;
    MsMessageFormatter* formatter_;
    std::vector<MsMessageHandler*> listeners_;
    bool silent_ = false;
    bool fatalSeen_ = false;
    int errorCount_ = 0;
    unsigned errorLimit_ = 100;
    int warningCount_ = 0;
    bool remarksOn_ = false;
    bool warningsOn_ = true;
    bool warningsAffectExitCode_ = false;
    std::deque<MsMessage> sendQueue_; // copies; texts held before Start wait here
    bool dispatchingFatal_ = false;
    bool started_ = false;
    bool stopRequested_ = false;
    bool warningsAreErrors_ = false;
    int mode_ = 1;
    StopQuery stopQuery_ = nullptr;
    std::unique_ptr<MsWorkingProgress> progress_;
};
