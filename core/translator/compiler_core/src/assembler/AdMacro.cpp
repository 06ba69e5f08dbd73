// Macros and repeat blocks: definitions, calls, the argument splitter, the
// body collector, the substitution and the expansions they feed back into the
// input.
#include "assembler/AdMacro.h"

#include "assembler/AcInputSymbol.h"
#include "assembler/AcItemList.h"
#include "assembler/AcParser.h"
#include "assembler/AcScan.h"
#include "assembler/AcSegmentHandler.h"
#include "assembler/AcSourcePos.h"
#include "assembler/AcState.h"
#include "assembler/AcSymbolTable.h"
#include "assembler/AdConditional.h"
#include "assembler/AdData.h"
#include "assembler/AdMacroArguments.h"
#include "assembler/AeExpression.h"
#include "assembler/AsMessages.h"
#include "assembler/OgAssemblerListFlags.h"

#include <cctype>
#include <cstring>
#include <memory>

namespace {

// Directive codes.
enum { kReptc = 30066, kMacroCall = 30054 };
// Expansion kinds.
enum { kRepeatExpansion = 0, kMacroExpansion = 1 };
// Expansions that may be active when a macro is called.
constexpr int kMaxExpansions = 100;
// Lines that one repeat block may expand to: far more than any real use,
// and a count written wrongly is reported instead of exhausting memory.
constexpr int64_t kMaxRepeatLines = 1000000;

// A macro being expanded and the symbols declared local to this expansion.
struct ActiveMacro {
    AdMacroDefinition* definition;
    std::vector<std::pair<std::string, int32_t>> locals;
};

struct MacroState {
    std::vector<std::unique_ptr<AdMacroDefinition>> definitions;
    std::vector<ActiveMacro> active;
    // One entry per active expansion, innermost last.
    std::vector<int> kinds;
    bool exit = false;
};

MacroState& Macros() {
    static MacroState state;
    return state;
}

AcState& State() { return *AcGetState(); }

bool IsSpace(char c) { return std::isspace(static_cast<unsigned char>(c)) != 0; }
bool IsAlnum(char c) { return std::isalnum(static_cast<unsigned char>(c)) != 0; }

// A symbol name as the symbol table keeps it.
std::string SymbolName(const char* name) {
    std::string text = name;
    if (!State().settings.caseSensitive)
        AcToUpper(text);
    return text;
}

// The text without trailing blanks, tabs and line feeds and without leading
// blanks and tabs.
std::string Trim(const std::string& text) {
    size_t end = text.find_last_not_of(" \t\n");
    if (end == std::string::npos)
        return std::string();
    size_t start = text.find_first_not_of(" \t");
    return text.substr(start, end + 1 - start);
}

// The first occurrence of the word in the line stands alone: white space or
// the line's end on both sides. The line's start counts as white space only
// where directives may stand in the first column.
bool HasWord(const std::string& line, const char* word) {
    size_t at = line.find(word);
    if (at == std::string::npos)
        return false;
    bool before = at == 0 ? State().settings.directivesInFirstColumn : IsSpace(line[at - 1]);
    size_t end = at + std::strlen(word);
    return before && (end == line.size() || IsSpace(line[end]));
}

// The argument number of a reference character, 0 for none: '1' to '9'
// reach the first nine arguments of any call; a letter stands for a formal
// from the tenth on and exists only as far as the definition has formals.
int ReferenceNumber(char c, size_t formals) {
    int number = 0;
    if (c >= '1' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'z')
        number = c - 'a' + 10;
    else if (c >= 'A' && c <= 'Z')
        number = c - 'A' + 10;
    return static_cast<size_t>(number) <= formals ? number : 0;
}

// The reference character of formal k (from 1), 0 past the last one.
char ReferenceChar(size_t k) {
    if (k >= 1 && k <= 9)
        return static_cast<char>('0' + k);
    if (k >= 10 && k <= 35)
        return static_cast<char>('a' + (k - 10));
    return 0;
}

// The position of column offset in a line read at the range: a line whose
// characters all share one position (a text of the compiler) keeps it.
DiSourceRange ColumnOf(const DiSourceRange& line, size_t offset) {
    DiSourcePosition start = line.Start();
    if (line.IsEmpty() || start.Equals(line.End()))
        return line;
    DiSourcePosition at(start.Number(), start.Column() + static_cast<uint32_t>(offset),
                        start.Sequence());
    return DiSourceRange(at, at);
}

int32_t CurrentSegment() {
    AcSegmentHandler* segments = State().segmentHandler;
    return segments ? segments->CurrentPart() : -1;
}

// Feeds the lines into the input as an expansion of the kind called at the
// range, after an empty line that ends the line of the call.
void FeedExpansion(const AdMacroLines& lines, int kind, const DiSourceRange& range) {
    AdMacroLines buffer;
    buffer.reserve(lines.size() + 1);
    buffer.emplace_back("\n", DiSourceRange());
    buffer.insert(buffer.end(), lines.begin(), lines.end());
    Macros().kinds.push_back(kind);
    State().input->PushCall(range.Start());
    State().input->PushLines(buffer);
}

// Leaves the reading of an expansion's lines: after EXITM (flag set), and
// where the innermost conditional level is not active, the lines up to the
// next conditional directive or ENDM are skipped.
void ExitStep(bool flag) {
    Macros().exit = flag;
    if (flag)
        AcScan::SetMode(3);
    else
        AdConditional::SkipIfInactive();
}

// The directive node's code and range.
DiSourceRange DirectiveRange(ApAction dir) {
    ApActionGetInt(dir);
    return ApActionCurrentRange(dir);
}

// An item that a line of an expansion makes keeps that line's text before
// the directive reads further lines.
void KeepExpansionText(AcAsmListItem& item) {
    if (item.FromExpansion())
        item.KeepLineText(State().input->ExpansionLineText());
}

} // namespace

// ---------------------------------------------------------------------------
// Arguments, bodies and substitution

void AdMacro::GetActualArguments(const std::string& argumentText, std::vector<std::string>& out,
                                 const DiSourceRange& range) {
    CompileMacroArgumentPattern(range);
    std::string text = Trim(argumentText);
    uint32_t column = 1;
    while (!text.empty()) {
        AcMatchRegisters r;
        int length = MatchMacroArgument(text.c_str(), static_cast<int>(text.size()), r);
        size_t n = static_cast<size_t>(length);
        bool macroQuoted = r.start[1] != -1;
        bool quoted = r.start[3] != -1 || r.start[5] != -1;
        out.push_back(macroQuoted ? text.substr(1, n - 2) : Trim(text.substr(0, n)));
        column += static_cast<uint32_t>(length);
        text = Trim(text.substr(n));
        if (text.empty() || text[0] == ';')
            return;
        if (text[0] == ',') {
            ++column;
            text = Trim(text.substr(1));
            continue;
        }
        if (macroQuoted || quoted) {
            DiSourcePosition end = range.End();
            DiSourcePosition at(end.Number(), end.Column() + column, end.Sequence());
            AsReportAt(AsError, macroQuoted ? 48 : 49, DiSourceRange(at, at));
        }
        return;
    }
}

void AdMacro::CollectBody(AcInputManager& input, AdMacroLines& out, bool repeatMode,
                          const char* terminator, const DiSourceRange& directive,
                          DiSourceRange& endRange) {
    int depth = 0;
    std::string line;
    DiSourceRange range;
    while (input.ReadRawLine(line, range)) {
        out.emplace_back(line, range);
        std::string test = line.substr(0, line.find(';'));
        AcToLower(test);
        if (repeatMode && (HasWord(test, "rept") || HasWord(test, "reptc") || HasWord(test, "repti")))
            ++depth;
        if (HasWord(test, terminator)) {
            if (depth == 0) {
                endRange = range;
                return;
            }
            --depth;
        }
    }
    AsReportAt(AsError, repeatMode ? 30 : 29, directive);
    throw ScanFailure();
}

void AdMacro::PrepareBody(AdMacroDefinition& definition) {
    definition.preparedBody.clear();
    definition.preparedBody.reserve(definition.body.size());
    for (const auto& [line, range] : definition.body) {
        std::string text = line;
        for (size_t k = 1; k <= definition.formals.size(); ++k) {
            const std::string& formal = definition.formals[k - 1];
            char reference = ReferenceChar(k);
            if (!reference || formal.empty())
                break;
            std::string replaced;
            size_t from = 0;
            for (size_t at = text.find(formal); at != std::string::npos;
                 at = text.find(formal, at + 1)) {
                size_t end = at + formal.size();
                // A character after a backslash is a reference already.
                bool alone = (at == 0 || (!IsAlnum(text[at - 1]) && text[at - 1] != '\\')) &&
                             (end == text.size() || !IsAlnum(text[end]));
                if (!alone)
                    continue;
                replaced.append(text, from, at - from);
                replaced += '\\';
                replaced += reference;
                from = end;
                // The search goes on after the name replaced.
                at = end - 1;
            }
            if (from > 0) {
                replaced.append(text, from, std::string::npos);
                text = std::move(replaced);
            }
        }
        definition.preparedBody.emplace_back(std::move(text), range);
    }
}

void AdMacro::Substitute(const AdMacroDefinition& definition,
                         const std::vector<std::string>& actuals, AdMacroLines& out) {
    for (const auto& [line, range] : definition.preparedBody) {
        std::string text;
        text.reserve(line.size());
        size_t n = line.size();
        for (size_t i = 0; i < n;) {
            char c = line[i];
            if (c != '\\') {
                text += c;
                ++i;
                continue;
            }
            char next = i + 1 < n ? line[i + 1] : '\0';
            if (next == '\\') {
                text += "\\\\";
                i += 2;
                continue;
            }
            if (int number = ReferenceNumber(next, definition.formals.size())) {
                if (static_cast<size_t>(number) <= actuals.size())
                    text += actuals[static_cast<size_t>(number) - 1];
                i += 2;
                continue;
            }
            std::string fill = "\\";
            if (next != '\0' && next != '\n')
                fill += next;
            AsReportAt(AsError, 32, ColumnOf(range, i), fill.c_str());
            text += c;
            ++i;
        }
        out.emplace_back(std::move(text), range);
    }
}

bool AdMacro::ExitFlag() { return Macros().exit; }

void AdMacro::Reset() {
    MacroState& m = Macros();
    m.active.clear();
    m.kinds.clear();
    m.definitions.clear();
    m.exit = false;
    if (AcState* state = AcGetState())
        state->input->Reset();
}

// ---------------------------------------------------------------------------
// MACRO and ENDM

AdMacro::AdMacro() : AcAsmListItem(AcParserCurrentRange()) {}

AdEndm::AdEndm() : AcAsmListItem(AcParserCurrentRange()) {}

ApAction AdMacro::Create(ApAction label, ApAction dir, ApAction args) {
    AcState& state = State();
    DiSourceRange keyword = DirectiveRange(dir);
    auto definition = std::make_unique<AdMacroDefinition>();
    bool keep = true;
    bool percent = ApActionNextKind(args) == ApActionNode::KToken;
    if (percent) {
        ApActionGetInt(args);
        std::string name;
        args >> name;
        AsReportAt(AsError, 51, keyword);
        definition->name = "%" + name;
        if (ApActionNextKind(label) == ApActionNode::KLabel)
            AdLabel::CreateLabel(label);
    } else if (ApActionNextKind(label) == ApActionNode::KLabel) {
        label >> definition->name;
    } else {
        AsReportAt(AsError, 4, keyword);
        keep = false;
    }
    if (keep) {
        bool found = false;
        state.inputSymbol->FindSymbol(definition->name, nullptr, &found);
        if (found) {
            AsReportAt(AsError, 9, keyword);
            keep = false;
        }
    }
    while (ApActionNextKind(args) == ApActionNode::KIdent) {
        std::string formal;
        args >> formal;
        if (percent) {
            AsReportAt(AsError, 47, ApActionCurrentRange(args));
            break;
        }
        definition->formals.push_back(formal);
    }
    AdMacroDefinition& body = *definition;
    if (keep) {
        // From here on the scanner delivers the name as a macro call.
        state.inputSymbol->InsertSymbol(definition->name, kMacroCall, definition.get());
        Macros().definitions.push_back(std::move(definition));
    }
    auto* item = new AdMacro;
    state.items->Append(item);
    KeepExpansionText(*item);
    CollectBody(*state.input, body.body, false, "endm", keyword, item->endRange_);
    PrepareBody(body);
    if (keep)
        item->SuppressListing();
    return label;
}

ApAction AdEndm::Create(ApAction dir) {
    AcState& state = State();
    DiSourceRange range = DirectiveRange(dir);
    MacroState& m = Macros();
    if (m.active.empty() && !AdConditional::Top().active) {
        // The end of a definition in a skipped branch: nothing to end.
        AdConditional::SkipIfInactive();
        return dir;
    }
    auto* item = new AdEndm;
    state.items->Append(item);
    if (m.active.empty()) {
        AsReportAt(AsError, 5, range);
        return dir;
    }
    if (m.kinds.empty() || m.kinds.back() != kMacroExpansion)
        AsReportAt(AsError, 5, range);
    item->SuppressListing();
    ExitStep(false);
    std::vector<std::pair<std::string, int32_t>> locals = std::move(m.active.back().locals);
    m.active.pop_back();
    state.input->PopCall();
    if (!m.kinds.empty())
        m.kinds.pop_back();
    for (const auto& [name, number] : locals)
        state.symbolTable->RemoveLocalSymbol(name, number);
    return dir;
}

// ---------------------------------------------------------------------------
// Calls, LOCAL, EXITM and the listing's fake line

ApAction AdMacroCall::Create(ApAction dir, const std::string* args, const DiSourceRange&) {
    AcState& state = State();
    ApAction call = dir;
    ApActionGetInt(call);
    DiSourceRange range = ApActionCurrentRange(call);
    // The directive node's text is the name as the scanner read it.
    std::string name;
    call.Text(name);
    if (state.input->CallDepth() > kMaxExpansions) {
        AsReportAt(AsError, 3, range, std::to_string(kMaxExpansions).c_str());
        return dir;
    }
    auto* item = new AdMacroCall;
    state.items->Append(item);
    std::vector<std::string> actuals;
    if (args)
        AdMacro::GetActualArguments(*args, actuals, range);
    auto* definition = static_cast<AdMacroDefinition*>(state.inputSymbol->FindSymbol(name, nullptr));
    if (!definition)
        return dir;
    MacroState& m = Macros();
    m.active.push_back(ActiveMacro{definition, {}});
    // "_args" is the number of actual arguments, local to the expansion.
    AcSymbolTable& table = *state.symbolTable;
    std::string count = SymbolName("_args");
    table.ReferenceOrDeclare(count, range.Start(), true);
    AcSymbol* symbol = nullptr;
    table.Lookup(count, symbol);
    m.active.back().locals.emplace_back(count, symbol->order);
    AeExpression value(AeValue64::FromInt(static_cast<int32_t>(actuals.size())), range);
    item->count_.reset(value.SetAutoSolve(0));
    table.Define(count, range.Start(), CurrentSegment(), item->count_.get(), AcSymbol::Equ);
    AdMacroLines lines;
    AdMacro::Substitute(*definition, actuals, lines);
    if (!lines.empty())
        FeedExpansion(lines, kMacroExpansion, range);
    return dir;
}

ApAction AdLocal::Create(ApAction dir, ApAction symbols) {
    AcState& state = State();
    DiSourceRange range = DirectiveRange(dir);
    auto* item = new AdLocal;
    state.items->Append(item);
    MacroState& m = Macros();
    if (m.active.empty()) {
        item->SetErroneous();
        AsReportAt(AsError, 28, range, "outside macro definition");
        return dir;
    }
    AcSymbolTable& table = *state.symbolTable;
    while (ApActionNextKind(symbols)) {
        std::string name;
        symbols >> name;
        table.ReferenceOrDeclare(name, ApActionCurrentRange(symbols).Start(), true);
        AcSymbol* symbol = nullptr;
        table.Lookup(name, symbol);
        m.active.back().locals.emplace_back(name, symbol->order);
    }
    return dir;
}

ApAction AdExitm::Create(ApAction dir) {
    DiSourceRange range = DirectiveRange(dir);
    State().items->Append(new AdExitm);
    if (Macros().active.empty())
        AsReportAt(AsError, 5, range);
    else
        ExitStep(true);
    return dir;
}

ApAction AdListFakeLine::Create(ApAction text) {
    AeExpression e;
    text >> e;
    e.Solve(0, 0);
    auto* item = new AdListFakeLine;
    item->SetSourceRange(e.GetSourceRange());
    item->KeepLineText(e.StringValue());
    State().items->Append(item);
    return text;
}

// ---------------------------------------------------------------------------
// Repeat blocks

void AdRepeat::Expand(const AdMacroLines& copies, const DiSourceRange& range) {
    AdMacroLines lines = copies;
    lines.emplace_back("\tendr\n", endRange_);
    FeedExpansion(lines, kRepeatExpansion, range);
}

void AdRepeat::GenerateListLine(AcListFlags& state) { state.d = state.repeatListing; }

void AdRepeat::UpdateListState(AcListFlags& state) { state.d = true; }

ApAction AdRept::Create(ApAction dir, ApAction count) {
    AcState& state = State();
    DiSourceRange range = DirectiveRange(dir);
    AeValue64 value;
    int64_t times = AdSolveOperandNow(count, value) ? value.ToInt64() : 0;
    DiSourceRange countRange = ApActionCurrentRange(count);
    auto* item = new AdRept;
    state.items->Append(item);
    KeepExpansionText(*item);
    AdMacroLines body;
    AdMacro::CollectBody(*state.input, body, true, "endr", range, item->endRange_);
    body.pop_back();
    if (times <= 0 || body.empty())
        return dir;
    int64_t most = kMaxRepeatLines / static_cast<int64_t>(body.size());
    if (times > most) {
        std::string text = "Allowed range is 0 - " + std::to_string(most) + ", value is " +
                           std::to_string(times);
        AsReportAt(AsError, 26, countRange, text.c_str());
        item->SetErroneous();
        return dir;
    }
    AdMacroLines copies;
    copies.reserve(body.size() * static_cast<size_t>(times));
    for (int64_t n = 0; n < times; ++n)
        copies.insert(copies.end(), body.begin(), body.end());
    item->Expand(copies, range);
    return dir;
}

ApAction AdReptci::Create(ApAction dir) {
    AcState& state = State();
    ApAction d = dir;
    bool characters = ApActionGetInt(d) == kReptc;
    DiSourceRange range = ApActionCurrentRange(d);
    std::string rest;
    DiSourceRange restRange;
    state.input->ReadRawLine(rest, restRange);
    std::vector<std::string> args;
    AdMacro::GetActualArguments(rest, args, range);
    auto* item = new AdReptci;
    state.items->Append(item);
    if (args.empty()) {
        AsReportAt(AsError, 25, range);
        item->SetErroneous();
    }
    KeepExpansionText(*item);
    AdMacroDefinition block;
    AdMacro::CollectBody(*state.input, block.body, true, "endr", range, item->endRange_);
    AdMacroLines copies;
    if (!item->IsErroneous()) {
        block.body.pop_back();
        block.formals.push_back(args[0]);
        AdMacro::PrepareBody(block);
        if (characters) {
            std::string value = args.size() > 1 ? args[1] : std::string();
            if (value.size() >= 2 && value.front() == '"' && value.back() == '"')
                value = value.substr(1, value.size() - 2);
            for (char c : value)
                AdMacro::Substitute(block, {std::string(1, c)}, copies);
        } else {
            for (size_t i = 1; i < args.size(); ++i)
                AdMacro::Substitute(block, {args[i]}, copies);
        }
    }
    if (!copies.empty())
        item->Expand(copies, range);
    else
        // The directive's own line was read to its end: its end comes back.
        state.input->PushLines({{"\n", DiSourceRange()}});
    return dir;
}

ApAction AdEndr::Create(ApAction dir) {
    DiSourceRange range = DirectiveRange(dir);
    auto* item = new AdEndr;
    State().items->Append(item);
    MacroState& m = Macros();
    if (m.kinds.empty() || m.kinds.back() == kMacroExpansion) {
        AsReportAt(AsError, 24, range);
        item->SetErroneous();
        return dir;
    }
    m.kinds.pop_back();
    State().input->PopCall();
    return dir;
}

void AdEndr::UpdateListState(AcListFlags& state) { state.d = true; }
