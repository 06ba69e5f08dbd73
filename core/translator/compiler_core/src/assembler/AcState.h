#pragma once
// The assembler's process-wide state and settings, the input manager through
// which lines are read and pushed back, and the scope of one measuring or
// assembling run.

#include "parser/DiSourcePosition.h"

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

class AcCommitBuffer;
class AcInputSymbol;
class AcItemList;
class AcSymbolTable;
class AcSegmentHandler;
class AoPelix;
class AcModuleHandler;
class AeAutoSolveLists;
class OgLabelFinder;
class OgSegmentPart;

// The setters of the assembler's settings.
class AsSetupAccessor {
public:
    virtual void SetOptionWord(uint32_t value) = 0;
    virtual void PutValue(uint32_t key, uint32_t value) = 0;
    virtual void SetThirdValue(uint32_t value) = 0;
    virtual ~AsSetupAccessor() = default;
    virtual void SetLittleEndian(uint32_t value) = 0;
    virtual void SetLastValue(uint32_t value) = 0;
};

// The assembler's settings.
class AsSettingsConcrete : public AsSetupAccessor {
public:
    AsSettingsConcrete() = default;
    AsSettingsConcrete(const AsSettingsConcrete&) = default;
    AsSettingsConcrete& operator=(const AsSettingsConcrete&) = default;
    ~AsSettingsConcrete() override = default;

    void SetOptionWord(uint32_t value) override { optionWord = value; }
    void PutValue(uint32_t key, uint32_t value) override { values[key] = value; }
    void SetThirdValue(uint32_t value) override { thirdValue = value; }
    void SetLittleEndian(uint32_t value) override { littleEndian = value; }
    void SetLastValue(uint32_t value) override { lastValue = value; }

    // 16- and 32-bit fields are written low part first.
    uint32_t littleEndian = 0;
    // The option word (SettingsSetWord).
    uint32_t optionWord = 0;
    // Directives and macro calls may stand in the first column.
    bool directivesInFirstColumn = false;
    // Instruction mnemonics may stand in the first column.
    bool mnemonicsInFirstColumn = false;
    char macroQuoteOpen = '<';
    char macroQuoteClose = '>';
    bool caseSensitive = true;
    int32_t defaultRadix = 10;
    uint32_t thirdValue = 0;
    std::map<uint32_t, uint32_t> values;
    uint32_t lastValue = 0;
};

// Sets the option word of the settings; nothing else.
void SettingsSetWord(AsSettingsConcrete& settings, uint32_t value);

// Reads lines through the scanner's push-back buffer and keeps the stack of
// macro calls, the main input's name and the input symbols.
class AcInputManager {
public:
    AcInputManager(AcCommitBuffer* buffer, const AsSettingsConcrete& settings);
    ~AcInputManager();
    AcInputManager(const AcInputManager&) = delete;
    AcInputManager& operator=(const AcInputManager&) = delete;

    // Reads up to and including a line feed or up to the end; the length.
    // The position is that of its first character that has one.
    int ReadLine(std::string& line, DiSourcePosition& position);
    // The same with the range from the line's first to its last position
    // (none when its characters have none); false at the end of the input.
    bool ReadRawLine(std::string& line, DiSourceRange& range);
    // Pushes the lines back so that they are read next, in order.
    void PushLines(const std::vector<std::pair<std::string, DiSourceRange>>& lines);

    // The stack of active expansions (macro calls and repeat blocks): where
    // each one was called, newest last.
    void PushCall(const DiSourcePosition& position) { calls_.push_back(position); }
    void PopCall();
    int CallDepth() const { return static_cast<int>(calls_.size()); }
    DiSourcePosition CallPosition() const;
    // Forgets every expansion and input symbol (between assembler texts).
    void Reset();

    void SetMainName(const std::string& name) { mainName_ = name; }
    const std::string& MainName() const { return mainName_; }
    bool IsMainName(const std::string& name) const;

    // Enters a name with its token value; its number (from 1).
    int InsertInputSymbol(const std::string& name, int token);
    // The name's number and token value, 0 when it is not there.
    int LookupInputSymbol(const std::string& name, int& token) const;
    AcInputSymbol& Symbols() { return *symbols_; }

    void FlushAndStop();
    // The scanner's start state; 3 skips the lines of an inactive branch.
    void SetScannerState(int state);
    // The text of the line being parsed; once its line feed has been read,
    // the whole line.
    const std::string& ExpansionLineText() const;

private:
    AcCommitBuffer* buffer_;
    AsSettingsConcrete settings_;
    std::string mainName_;
    std::vector<DiSourcePosition> calls_;
    std::unique_ptr<AcInputSymbol> symbols_;
};

class AcState {
public:
    AcState(const AsSettingsConcrete& settings, AcSymbolTable* symbolTable,
            AcSegmentHandler* segmentHandler, AoPelix* objectOutput);
    ~AcState();
    AcState(const AcState&) = delete;
    AcState& operator=(const AcState&) = delete;

    AcInputManager* input;
    AcItemList* items;
    AcSymbolTable* symbolTable;
    AcSegmentHandler* segmentHandler;
    AoPelix* objectOutput;
    AeAutoSolveLists* autoSolveLists;
    AsSettingsConcrete settings;
    AsSettingsConcrete initialSettings;
    // 1 after start-up, 2 while a text is parsed, 3 while a module is solved
    // or assembled, 4 once its expressions are validated, 5 when finished.
    int phase = 1;
    // 0 between runs, 1 measuring, 2 assembling.
    int mode = 0;
    AcModuleHandler* moduleHandler;
    bool standaloneListing = false;
    // The compiler's output segment part whose text is being assembled, or
    // null: call frame information of its data blocks goes there.
    OgSegmentPart* outputPart = nullptr;
    // The input manager's input symbols, which the scanner reads.
    AcInputSymbol* inputSymbol;

private:
    std::unique_ptr<AcCommitBuffer> pushBack_;
};

// The process-wide state; null before the first start-up.
AcState* AcGetState();
// Makes the state that AcGetState returns from then on.
void AcStartUp(const AsSettingsConcrete& settings, AcSymbolTable* symbolTable,
               AcSegmentHandler* segmentHandler, AoPelix* objectOutput);

// One measuring (mode 1) or assembling (mode 2) run: a fresh symbol table over
// the compiler's labels, fresh auto-solve lists and module handler; at its
// end the lists are emptied and the state is as before. The symbol table
// asks tableLabels when given, which pass the questions on to labels.
class AcRunScope {
public:
    AcRunScope(int mode, OgLabelFinder* labels, OgLabelFinder* tableLabels = nullptr);
    ~AcRunScope();
    AcRunScope(const AcRunScope&) = delete;
    AcRunScope& operator=(const AcRunScope&) = delete;

private:
    std::unique_ptr<AcSymbolTable> table_;
    std::unique_ptr<AeAutoSolveLists> lists_;
    std::unique_ptr<AcModuleHandler> modules_;
    AeAutoSolveLists* previousLists_;
    AcModuleHandler* previousModules_;
};

// The name in backquotes, with each backslash and backquote escaped.
std::string AcQuoteName(const std::string& name);
// The characters between the first and the last of the literal; a backslash
// takes the next character as it is.
std::string AcUnquoteString(const std::string& literal);
