/*
 * Holds the one assembler state of the process, reads lines through the push-back buffer and sets
 * up single runs. AcStartUp has to come first: AcRunScope dereferences the state without a check.
 * A run scope then swaps its own symbol table, auto-solve lists and module handler into the state
 * and takes them out again when it ends. The input manager builds lines from single characters
 * together with their source positions.
 */
#include "assembler/AcState.h"

#include "assembler/AcInputBufferBuiltin.h"
#include "assembler/AcInputSymbol.h"
#include "assembler/AcItemList.h"
#include "assembler/AcModuleHandler.h"
#include "assembler/AcScan.h"
#include "assembler/AcSegmentHandler.h"
#include "assembler/AcSourcePos.h"
#include "assembler/AcSymbolTable.h"
#include "assembler/AeExpressionImpl.h"

#include <algorithm>

namespace {
// The pointer lives inside the function so that it is constructed at its first use, whatever the
// order in which other statics are set up.
std::unique_ptr<AcState>& TheState() {
    static std::unique_ptr<AcState> state;
    return state;
}
} // namespace

void SettingsSetWord(AsSettingsConcrete& settings, uint32_t value) { settings.optionWord = value; }

// ---------------------------------------------------------------------------
// Input manager

AcInputManager::AcInputManager(AcCommitBuffer* buffer, const AsSettingsConcrete& settings)
    : buffer_(buffer), settings_(settings), symbols_(std::make_unique<AcInputSymbol>()) {}

AcInputManager::~AcInputManager() = default;

int AcInputManager::ReadLine(std::string& line, DiSourcePosition& position) {
    DiSourceRange range;
    // The end of the input shows as length 0, since a line that was read holds at least its line
    // feed or one other character.
    ReadRawLine(line, range);
    position = range.Start();
    return static_cast<int>(line.size());
}

bool AcInputManager::ReadRawLine(std::string& line, DiSourceRange& range) {
    line.clear();
    range = DiSourceRange();
    DiSourcePosition first = DiSourcePosition::sNone, last = DiSourcePosition::sNone;
    for (;;) {
        DiSourcePosition position = DiSourcePosition::sNone;
        int c = buffer_->GetChar(&position);
        if (c < 0)
            break;
        line += static_cast<char>(c);
        // Characters without a position go into the text but do not widen the range. A last line
        // without a line feed still counts as a line.
        if (!position.IsNone()) {
            if (first.IsNone())
                first = position;
            last = position;
        }
        if (c == '\n')
            break;
    }
    if (!first.IsNone())
        range = DiSourceRange(first, last);
    return !line.empty();
}

void AcInputManager::PushLines(const std::vector<std::pair<std::string, DiSourceRange>>& lines) {
    // The last line is pushed first, so that the first is read first.
    for (auto it = lines.rbegin(); it != lines.rend(); ++it)
        buffer_->PushText(it->first, it->second);
}

void AcInputManager::PopCall() {
    if (!calls_.empty())
        calls_.pop_back();
}

DiSourcePosition AcInputManager::CallPosition() const {
    return calls_.empty() ? DiSourcePosition::sNone : calls_.back();
}

void AcInputManager::Reset() {
    calls_.clear();
    symbols_->Clear();
}

bool AcInputManager::IsMainName(const std::string& name) const {
    std::string a = name, b = mainName_;
    // Both copies are raised to upper case, so the comparison ignores case whatever the
    // caseSensitive setting says.
    AcToUpper(a);
    AcToUpper(b);
    return a == b;
}

int AcInputManager::InsertInputSymbol(const std::string& name, int token) {
    return symbols_->InsertSymbol(name, token, nullptr);
}

int AcInputManager::LookupInputSymbol(const std::string& name, int& token) const {
    bool found = false;
    symbols_->FindSymbol(name, &token, &found);
    return found ? symbols_->Number(name) : 0;
}

void AcInputManager::FlushAndStop() { buffer_->FlushAndStop(); }

void AcInputManager::SetScannerState(int state) { AcScan::SetMode(state); }

const std::string& AcInputManager::ExpansionLineText() const {
    const std::string& current = AcScan::CurrentLineText();
    return current.empty() ? AcScan::PreviousLineText() : current;
}

// ---------------------------------------------------------------------------
// State

AcState::AcState(const AsSettingsConcrete& s, AcSymbolTable* table, AcSegmentHandler* segments,
                 AoPelix* output)
    : symbolTable(table), segmentHandler(segments), objectOutput(output), settings(s),
      initialSettings(s), pushBack_(std::make_unique<AcInputBufferFromFlex>()) {
    // The input manager keeps a plain pointer to the buffer that pushBack_ owns. The destructor
    // deletes the manager in its body, before the members go, so the buffer outlives it.
    input = new AcInputManager(pushBack_.get(), s);
    inputSymbol = &input->Symbols();
    items = new AcItemList;
    autoSolveLists = new AeAutoSolveLists;
    moduleHandler = new AcModuleHandler(table, autoSolveLists, segments);
}

AcState::~AcState() {
    // The module handler was given the auto-solve lists and therefore goes before them. The symbol
    // table, segment handler and object output belong to the caller and are not deleted here.
    delete moduleHandler;
    delete items;
    delete autoSolveLists;
    delete input;
}

AcState* AcGetState() { return TheState().get(); }

void AcStartUp(const AsSettingsConcrete& settings, AcSymbolTable* symbolTable,
               AcSegmentHandler* segmentHandler, AoPelix* objectOutput) {
    // The old state is destroyed before the new one is built, so two never exist at once;
    // AcGetState returns null while the new one is being constructed.
    TheState().reset();
    TheState() = std::make_unique<AcState>(settings, symbolTable, segmentHandler, objectOutput);
}

// ---------------------------------------------------------------------------
// Runs

AcRunScope::AcRunScope(int mode, OgLabelFinder* labels, OgLabelFinder* tableLabels) {
    AcState& state = *AcGetState();
    state.mode = mode;
    // Only the built-in segment handler can take segment names from the labels; with another
    // handler this step is left out.
    if (auto* builtin = dynamic_cast<AcSegmentHandlerBuiltin*>(state.segmentHandler))
        builtin->SetLabelInterface(labels);
    table_ = std::make_unique<AcSymbolTableBuiltin>(tableLabels ? tableLabels : labels);
    state.symbolTable = table_.get();
    lists_ = std::make_unique<AeAutoSolveLists>();
    previousLists_ = state.autoSolveLists;
    state.autoSolveLists = lists_.get();
    // The handler is built last because it gets pointers to the new table and lists. The members
    // are destroyed in reverse order, so it also goes before them.
    modules_ = std::make_unique<AcModuleHandler>(table_.get(), lists_.get(), state.segmentHandler);
    previousModules_ = state.moduleHandler;
    state.moduleHandler = modules_.get();
}

AcRunScope::~AcRunScope() {
    AcState& state = *AcGetState();
    // The lists are emptied while they, the table and the module handler of the run are still
    // installed in the state.
    for (int module = 0; module < lists_->ListCount(); ++module) {
        lists_->Select(module);
        lists_->Empty();
    }
    state.autoSolveLists = previousLists_;
    state.moduleHandler = previousModules_;
    // The table and the mode are not put back to earlier values but cleared, so runs have to
    // follow one another and cannot be nested.
    state.symbolTable = nullptr;
    state.mode = 0;
}

// ---------------------------------------------------------------------------

std::string AcQuoteName(const std::string& name) {
    std::string quoted = "`";
    for (char c : name) {
        // The escape keeps a quote inside the name from ending it: a three-character name with a
        // backquote in the middle becomes six characters long.
        if (c == '\\' || c == '`')
            quoted += '\\';
        quoted += c;
    }
    return quoted + "`";
}

std::string AcUnquoteString(const std::string& literal) {
    std::string text;
    // Anything shorter than two characters cannot hold an opening and a closing quote and gives an
    // empty text.
    if (literal.size() < 2)
        return text;
    for (size_t i = 1; i + 1 < literal.size(); ++i) {
        // A backslash is dropped and the next character taken literally, so a backslash followed
        // by n gives just n. One that stands directly before the closing quote is kept, as
        // skipping it would pull the quote into the text.
        if (literal[i] == '\\' && i + 2 < literal.size())
            ++i;
        text += literal[i];
    }
    return text;
}
