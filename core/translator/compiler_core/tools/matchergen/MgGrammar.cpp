// Reading the grammar files: the vocabulary (terminals, nonterminals, registers,
// classes) and the rule files, and the checks over the whole grammar.

#include "MgGrammar.h"

#include <algorithm>
#include <cctype>
#include <functional>
#include <set>

// A line number of 0 means that the message concerns the file as a whole: "g.txt:12: error: ..."
// becomes "g.txt: error: ...".
std::string MgDiagnostic::Render() const {
    std::string out = file;
    if (line > 0)
        out += ":" + std::to_string(line);
    return out + ": error: " + text;
}

std::string MgDiagnostics::Render() const {
    std::string out;
    for (const MgDiagnostic& d : list_)
        out += d.Render() + "\n";
    return out;
}

namespace {

// Upper limits passed to Cursor::Number. They keep the later casts to int in range and bound how
// far PutAt can grow a table, to 32768 elements at most.
constexpr int64_t kMaxCost = 1000000;
constexpr int kMaxNumber = 32767;

// One lexical unit of a line. The text holds the characters as written; value carries meaning for
// Number tokens and stays 0 for the others.
struct Token {
    enum Kind { Name, Number, Punct } kind;
    std::string text;
    int64_t value = 0;
};

// Splits a line into names, numbers and single-character punctuation; a '#'
// starts a comment. False (with a diagnostic) on a character of no token.
bool Tokenize(const std::string& line, std::vector<Token>& out, const std::string& file, int lineNo,
              MgDiagnostics& diagnostics) {
    out.clear();
    size_t i = 0;
    while (i < line.size()) {
        // The character functions need a value in the range of unsigned char; a plain char may be
        // negative for bytes above 127.
        unsigned char c = static_cast<unsigned char>(line[i]);
        if (c == '#')
            break;
        if (std::isspace(c)) {
            ++i;
            continue;
        }
        if (std::isalpha(c) || c == '_') {
            size_t j = i;
            while (j < line.size() &&
                   (std::isalnum(static_cast<unsigned char>(line[j])) || line[j] == '_'))
                ++j;
            out.push_back({Token::Name, line.substr(i, j - i)});
            i = j;
            continue;
        }
        if (std::isdigit(c)) {
            size_t j = i;
            int64_t v = 0;
            while (j < line.size() && std::isdigit(static_cast<unsigned char>(line[j]))) {
                // Stops adding digits once v is above ten million, so a long digit string cannot
                // overflow. For 99999999999 v stays at 99999999, still above the limits that
                // Number checks, so the value is refused and the message shows the shortened
                // number.
                if (v <= kMaxCost * 10)
                    v = v * 10 + (line[j] - '0');
                ++j;
            }
            Token t{Token::Number, line.substr(i, j - i)};
            t.value = v;
            out.push_back(t);
            i = j;
            continue;
        }
        // Punctuation is split into single characters, so "::" arrives as two ':' tokens;
        // MgReadRules relies on this for qualified action names.
        if (std::string(":()|,[]=").find(static_cast<char>(c)) != std::string::npos) {
            out.push_back({Token::Punct, std::string(1, static_cast<char>(c))});
            ++i;
            continue;
        }
        diagnostics.Error(file, lineNo, std::string("unexpected character '") +
                                            static_cast<char>(c) + "'");
        // Tokens found before the bad character stay in out, but ForEachLine does not pass such a
        // line on.
        return false;
    }
    return true;
}

// Reads the lines of a text; the callback gets the line number and tokens of
// each line that has any.
void ForEachLine(const std::string& file, const std::string& text, MgDiagnostics& diagnostics,
                 const std::function<void(int, const std::vector<Token>&)>& handle) {
    size_t start = 0;
    int lineNo = 0;
    // One buffer serves all the lines, so the handler must not keep references to the tokens after
    // it returns.
    std::vector<Token> tokens;
    // The test includes equality so that empty text, or the empty piece after a final newline,
    // still counts as a line. It has no tokens and does not reach the handler.
    while (start <= text.size()) {
        size_t end = text.find('\n', start);
        if (end == std::string::npos)
            end = text.size();
        ++lineNo;
        std::string line = text.substr(start, end - start);
        // Accepts files with CR LF line ends.
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        if (Tokenize(line, tokens, file, lineNo, diagnostics) && !tokens.empty())
            handle(lineNo, tokens);
        if (end == text.size())
            break;
        start = end + 1;
    }
}

// A cursor over the tokens of one line.
class Cursor {
public:
    // Keeps references to the tokens, the file name and the diagnostics, so it must not outlive
    // the handler call that creates it.
    Cursor(const std::vector<Token>& tokens, const std::string& file, int line,
           MgDiagnostics& diagnostics)
        : tokens_(tokens), file_(file), line_(line), diagnostics_(diagnostics) {}

    bool AtEnd() const { return pos_ >= tokens_.size(); }
    // Gives null past the end, which lets the tests below look ahead without checking the length
    // first.
    const Token* Peek(size_t ahead = 0) const {
        return pos_ + ahead < tokens_.size() ? &tokens_[pos_ + ahead] : nullptr;
    }
    bool IsPunct(const char* p, size_t ahead = 0) const {
        const Token* t = Peek(ahead);
        return t && t->kind == Token::Punct && t->text == p;
    }
    bool IsName(size_t ahead = 0) const {
        const Token* t = Peek(ahead);
        return t && t->kind == Token::Name;
    }
    bool IsNumber() const {
        const Token* t = Peek();
        return t && t->kind == Token::Number;
    }
    void Skip() { ++pos_; }

    // Reports the first error of a line and suppresses the following ones, which would mostly be
    // consequences. It returns false in either case, so a reader can write "return c.Fail(...)".
    bool Fail(const std::string& text) {
        if (!failed_)
            diagnostics_.Error(file_, line_, text);
        failed_ = true;
        return false;
    }
    bool Punct(const char* p) {
        if (!IsPunct(p))
            return Fail(std::string("expected '") + p + "'" + Found());
        ++pos_;
        return true;
    }
    bool Name(std::string& out, const char* what) {
        if (!IsName())
            return Fail(std::string("expected ") + what + Found());
        out = tokens_[pos_++].text;
        return true;
    }
    bool Number(int64_t& out, const char* what, int64_t limit) {
        if (!IsNumber())
            return Fail(std::string("expected ") + what + Found());
        // The token is consumed and out is set even when the limit check then fails, so callers
        // must look at the result before using the value.
        out = tokens_[pos_++].value;
        if (out > limit)
            return Fail(std::string(what) + " " + std::to_string(out) + " is above " +
                        std::to_string(limit));
        return true;
    }
    bool End() {
        if (!AtEnd())
            return Fail("unexpected '" + tokens_[pos_].text + "'");
        return true;
    }
    bool Failed() const { return failed_; }

private:
    // Describes the current token for "expected ..." messages; it must be called before the cursor
    // moves on.
    std::string Found() const {
        return AtEnd() ? " at the end of the line" : ", found '" + tokens_[pos_].text + "'";
    }

    const std::vector<Token>& tokens_;
    const std::string& file_;
    int line_;
    MgDiagnostics& diagnostics_;
    size_t pos_ = 0;
    bool failed_ = false;
};

using Names = MgGrammar::Names;

template <class T> void PutAt(std::vector<T>& v, int index, const T& item) {
    // Numbers may come in any order, so the table grows to fit and the slots skipped on the way
    // hold default items. Readers recognise such a slot by its negative number: after 0 and 2,
    // slot 1 is a gap until its declaration comes.
    if (static_cast<int>(v.size()) <= index)
        v.resize(static_cast<size_t>(index) + 1);
    v[static_cast<size_t>(index)] = item;
}

bool Defined(const std::string& name, const Names& names) {
    // Terminals and nonterminals share one set of names, so a name in a pattern has a single
    // meaning. Registers are looked up separately and may reuse these names.
    return names.terminals.count(name) || names.nonterminals.count(name);
}

void ReadTerminal(Cursor& c, int line, MgGrammar& g, Names& names) {
    // The line reads: terminal NUMBER NAME ARITY, then optional "order N" and "regvar N" in either
    // order. The terminal is built up locally and entered after the checks pass, so a faulty line
    // leaves no trace in the grammar.
    MgTerminal t;
    t.line = line;
    int64_t number = 0, arity = 0;
    if (!c.Number(number, "terminal number", kMaxNumber) || !c.Name(t.name, "terminal name") ||
        !c.Number(arity, "arity", 2))
        return;
    t.number = static_cast<int>(number);
    t.arity = static_cast<int>(arity);
    // Fail moves nothing forward, so the loop also has to end on Failed; otherwise an attribute
    // without its number would be read on as the next word.
    while (!c.AtEnd() && !c.Failed()) {
        std::string word;
        int64_t value = 0;
        if (!c.Name(word, "'order' or 'regvar'"))
            return;
        if (word == "order") {
            if (c.Number(value, "order", 2))
                t.order = static_cast<int>(value);
        } else if (word == "regvar") {
            if (c.Number(value, "regvar entry", kMaxNumber))
                t.regvar = static_cast<int>(value);
        } else {
            c.Fail("unknown terminal attribute '" + word + "'");
        }
    }
    if (c.Failed())
        return;
    // A negative regvar means that the attribute was not given. A regvar terminal has to be a
    // leaf.
    if (t.regvar >= 0 && t.arity != 0)
        c.Fail("regvar terminal '" + t.name + "' must have arity 0");
    else if (Defined(t.name, names))
        c.Fail("'" + t.name + "' is defined twice");
    else if (t.number < static_cast<int>(g.terminals.size()) && g.terminals[t.number].number >= 0)
        c.Fail("terminal number " + std::to_string(t.number) + " is given to '" +
               g.terminals[t.number].name + "' already");
    else {
        // Table and name map are changed together; later lookups index g.terminals with the number
        // found here.
        names.terminals[t.name] = t.number;
        PutAt(g.terminals, t.number, t);
    }
}

void ReadNonterminal(Cursor& c, int line, MgGrammar& g, Names& names) {
    MgNonterminal n;
    n.line = line;
    if (!c.Name(n.name, "nonterminal name"))
        return;
    // "none" leaves the default column, which the code treats as negative. Such a nonterminal can
    // head a rule, but ReadAlternative refuses it as an operand.
    if (c.IsName() && c.Peek()->text == "none") {
        c.Skip();
    } else {
        int64_t column = 0;
        if (!c.Number(column, "column number or 'none'", kMaxNumber))
            return;
        n.column = static_cast<int>(column);
    }
    if (!c.End())
        return;
    if (Defined(n.name, names)) {
        c.Fail("'" + n.name + "' is defined twice");
        return;
    }
    // Several nonterminals may go without a column, but a given column belongs to one of them.
    for (const MgNonterminal& other : g.nonterminals) {
        if (n.column >= 0 && other.column == n.column) {
            c.Fail("column " + std::to_string(n.column) + " is given to '" + other.name +
                   "' already");
            return;
        }
    }
    // A nonterminal's index is its position in declaration order, unlike a terminal's, which is
    // the number written in the file. The index must be taken before the push.
    names.nonterminals[n.name] = static_cast<int>(g.nonterminals.size());
    g.nonterminals.push_back(n);
}

// unit N NAME | register N NAME = LEFT RIGHT | register N NAME covers R ...
void ReadRegister(Cursor& c, int line, bool unit, MgGrammar& g, Names& names) {
    MgRegister r;
    r.line = line;
    int64_t index = 0;
    if (!c.Number(index, "register index", kMaxNumber) || !c.Name(r.name, "register name"))
        return;
    r.index = static_cast<int>(index);
    // Looks up a register named as a part. It must have been declared on an earlier line, so its
    // units are final when they are merged below and no register can contain itself.
    auto part = [&](int& out) {
        std::string name;
        if (!c.Name(name, "register name"))
            return false;
        auto it = names.registers.find(name);
        if (it == names.registers.end())
            return c.Fail("register '" + name + "' is not defined before");
        out = it->second;
        return true;
    };
    std::vector<int> covered;
    if (unit) {
        // Takes the next free unit number, but unitCount is raised only after the checks, so a
        // refused line uses up no unit.
        r.units.push_back(g.unitCount);
    } else if (c.IsPunct("=")) {
        c.Skip();
        if (!part(r.left) || !part(r.right))
            return;
    } else {
        std::string word;
        if (!c.Name(word, "'=' or 'covers'"))
            return;
        if (word != "covers") {
            c.Fail("expected '=' or 'covers', found '" + word + "'");
            return;
        }
        // The registers named after "covers" contribute their units only; unlike the two halves
        // after '=', they are not recorded in the register.
        while (!c.AtEnd()) {
            int member = -1;
            if (!part(member))
                return;
            covered.push_back(member);
        }
        if (covered.empty()) {
            c.Fail("'covers' needs at least one register");
            return;
        }
    }
    if (!c.End())
        return;
    if (names.registers.count(r.name)) {
        c.Fail("register '" + r.name + "' is defined twice");
        return;
    }
    // A slot below the table's size may be a gap left by PutAt; a non-negative index shows that it
    // is taken.
    if (r.index < static_cast<int>(g.registers.size()) && g.registers[r.index].index >= 0) {
        c.Fail("register index " + std::to_string(r.index) + " is given to '" +
               g.registers[r.index].name + "' already");
        return;
    }
    // The set removes duplicates and sorts. With A on unit 0, B on unit 1 and P = A B, P gets {0,
    // 1}; a register that covers P and B gets {0, 1} too, not B's unit twice.
    std::set<int> units(r.units.begin(), r.units.end());
    for (int member : covered)
        units.insert(g.registers[member].units.begin(), g.registers[member].units.end());
    // Testing left is enough, because the '=' form either reads both halves or returns.
    if (r.left >= 0) {
        units.insert(g.registers[r.left].units.begin(), g.registers[r.left].units.end());
        units.insert(g.registers[r.right].units.begin(), g.registers[r.right].units.end());
    }
    r.units.assign(units.begin(), units.end());
    if (unit)
        ++g.unitCount;
    names.registers[r.name] = r.index;
    PutAt(g.registers, r.index, r);
}

// class N [NAME] : R R ... [spill N] [unspill N]
void ReadClass(Cursor& c, int line, MgGrammar& g, Names& names) {
    MgClass k;
    k.line = line;
    int64_t number = 0;
    if (!c.Number(number, "class number", kMaxNumber))
        return;
    k.number = static_cast<int>(number);
    // The class name is optional; a name before the ':' can be nothing else.
    if (c.IsName())
        c.Name(k.name, "class name");
    if (!c.Punct(":"))
        return;
    while (!c.AtEnd() && !c.Failed()) {
        std::string word;
        if (!c.Name(word, "register name"))
            return;
        int64_t value = 0;
        // "spill" and "unspill" are tested before the register names, so a register of either name
        // could not be listed. Both may stand anywhere among the members.
        if (word == "spill") {
            // The class may be declared further down, so here the number is checked against the
            // limit and MgReadVocabulary checks later that it exists.
            if (c.Number(value, "spill class", kMaxNumber))
                k.spill = static_cast<int>(value);
        } else if (word == "unspill") {
            if (c.Number(value, "unspill cost", kMaxNumber))
                k.unspill = static_cast<int>(value);
        } else {
            auto it = names.registers.find(word);
            if (it == names.registers.end())
                c.Fail("register '" + word + "' is not defined");
            else if (std::find(k.members.begin(), k.members.end(), it->second) != k.members.end())
                c.Fail("register '" + word + "' is listed twice");
            else
                k.members.push_back(it->second);
        }
    }
    if (c.Failed())
        return;
    if (k.number < static_cast<int>(g.classes.size()) && g.classes[k.number].number >= 0) {
        c.Fail("class number " + std::to_string(k.number) + " is defined twice");
        return;
    }
    PutAt(g.classes, k.number, k);
}

// Dense numbering: every number below the highest is used.
template <class T>
void CheckDense(const std::vector<T>& items, const char* what, const std::string& file,
                MgDiagnostics& diagnostics) {
    for (size_t i = 0; i < items.size(); ++i)
        if (items[i].number < 0)
            diagnostics.Error(file, 0, std::string(what) + " " + std::to_string(i) +
                                           " is missing (numbers must run from 0 without gaps)");
}

} // namespace

void MgReadVocabulary(const std::string& file, const std::string& text, MgGrammar& g,
                      MgDiagnostics& diagnostics) {
    g.vocabularyFile = file;
    // The name maps live in the grammar because MgReadRules looks names up in them; the vocabulary
    // therefore has to be read before the rules.
    Names& names = g.names;
    ForEachLine(file, text, diagnostics, [&](int line, const std::vector<Token>& tokens) {
        // A new cursor for each line also resets the failure flag, so an error in one declaration
        // does not silence those in the next.
        Cursor c(tokens, file, line, diagnostics);
        std::string word;
        if (!c.Name(word, "a declaration"))
            return;
        if (word == "terminal")
            ReadTerminal(c, line, g, names);
        else if (word == "nonterminal")
            ReadNonterminal(c, line, g, names);
        else if (word == "unit")
            ReadRegister(c, line, true, g, names);
        else if (word == "register")
            ReadRegister(c, line, false, g, names);
        else if (word == "class")
            ReadClass(c, line, g, names);
        else
            c.Fail("unknown declaration '" + word + "'");
    });
    // The checks from here on need the whole file, since numbers may be declared in any order.
    CheckDense(g.terminals, "terminal", file, diagnostics);
    CheckDense(g.classes, "class", file, diagnostics);
    // Registers carry their number in index, so CheckDense, which reads number, does not fit them.
    for (size_t i = 0; i < g.registers.size(); ++i)
        if (g.registers[i].index < 0)
            diagnostics.Error(file, 0, "register " + std::to_string(i) +
                                           " is missing (indexes must run from 0 without gaps)");
    std::vector<int> columns;
    for (const MgNonterminal& n : g.nonterminals)
        if (n.column >= 0)
            columns.push_back(n.column);
    std::sort(columns.begin(), columns.end());
    for (size_t i = 0; i < columns.size(); ++i) {
        // Sorted and without duplicates, the columns must equal their positions. Columns 0, 1, 3
        // differ at position 2, so column 2 is reported; later positions would differ as a
        // consequence, hence the break.
        if (columns[i] != static_cast<int>(i)) {
            diagnostics.Error(file, 0, "column " + std::to_string(i) +
                                           " is missing (columns must run from 0 without gaps)");
            break;
        }
    }
    g.columnCount = static_cast<int>(columns.size());
    // If there are columns but none is 0, the loop above has already reported column 0 as missing.
    if (columns.empty())
        diagnostics.Error(file, 0, "no nonterminal has column 0 (the goal)");
    for (const MgClass& k : g.classes)
        if (k.spill >= static_cast<int>(g.classes.size()))
            diagnostics.Error(file, k.line, "spill class " + std::to_string(k.spill) +
                                                " is not defined");
}

namespace {

// alternative := NAME [ '(' NAME [ ',' NAME ] ')' ] [ '[' cost ']' ]
bool ReadAlternative(Cursor& c, MgAlternative& alt, const MgGrammar& g, const Names& names) {
    std::string name;
    if (!c.Name(name, "a pattern"))
        return false;
    // Operands are collected as plain names first, because whether they are allowed depends on
    // what the pattern's name turns out to be.
    std::vector<std::string> operands;
    if (c.IsPunct("(")) {
        c.Skip();
        for (;;) {
            std::string operand;
            if (!c.Name(operand, "an operand nonterminal"))
                return false;
            operands.push_back(operand);
            if (c.IsPunct(",")) {
                c.Skip();
                continue;
            }
            if (!c.Punct(")"))
                return false;
            break;
        }
    }
    // The cost is optional; without it the alternative keeps its default cost.
    if (c.IsPunct("[")) {
        c.Skip();
        if (!c.Number(alt.cost, "cost", kMaxCost) || !c.Punct("]"))
            return false;
    }
    auto term = names.terminals.find(name);
    if (term != names.terminals.end()) {
        const MgTerminal& t = g.terminals[term->second];
        // The syntax allows a list of any length, so this check must precede the loop that fills
        // alt.operands: ReadTerminal limits the arity to 2.
        if (static_cast<int>(operands.size()) != t.arity)
            return c.Fail("wrong arity: terminal '" + name + "' takes " +
                          std::to_string(t.arity) + " operand" + (t.arity == 1 ? "" : "s") +
                          ", the pattern gives " + std::to_string(operands.size()));
        alt.terminal = t.number;
        for (size_t i = 0; i < operands.size(); ++i) {
            auto nt = names.nonterminals.find(operands[i]);
            if (nt == names.nonterminals.end())
                return c.Fail(names.terminals.count(operands[i])
                                  ? "operand '" + operands[i] + "' is a terminal, not a nonterminal"
                                  : "unknown nonterminal '" + operands[i] + "'");
            // An operand needs a column of its own; one declared with "none" is refused here.
            if (g.nonterminals[nt->second].column < 0)
                return c.Fail("nonterminal '" + operands[i] +
                              "' has no column and cannot be an operand");
            // Operands are stored as indexes into g.nonterminals, not as column numbers.
            alt.operands[i] = nt->second;
        }
        return true;
    }
    auto nt = names.nonterminals.find(name);
    if (nt == names.nonterminals.end())
        return c.Fail("unknown terminal or nonterminal '" + name + "'");
    if (!operands.empty())
        return c.Fail("wrong arity: '" + name + "' is a nonterminal and takes no operands");
    // A bare nonterminal makes a chain rule: lhs is derived from rhs without a terminal.
    // MgCheckGrammar follows these when their cost is 0.
    alt.chain = true;
    alt.rhs = nt->second;
    return true;
}

} // namespace

void MgReadRules(const std::string& file, const std::string& text, MgGrammar& g,
                 MgDiagnostics& diagnostics) {
    const Names& names = g.names;
    // The rule that a continuation line ('|' first) adds to: number, lhs, line.
    int currentNumber = -2, currentLhs = -1;
    ForEachLine(file, text, diagnostics, [&](int line, const std::vector<Token>& tokens) {
        Cursor c(tokens, file, line, diagnostics);
        int number = -1, lhs = -1;
        if (c.IsPunct("|")) {
            if (currentNumber == -2) {
                c.Fail("a continuation line needs a rule before it");
                return;
            }
            number = currentNumber;
            lhs = currentLhs;
        } else {
            // Cleared before the line is parsed: if this rule turns out faulty, the '|' lines
            // after it are refused instead of being added to the rule before.
            currentNumber = -2;
            if (c.IsNumber()) {
                int64_t value = 0;
                if (!c.Number(value, "rule number", kMaxNumber))
                    return;
                number = static_cast<int>(value);
            }
            std::string name;
            if (!c.Name(name, "the rule's nonterminal"))
                return;
            auto nt = names.nonterminals.find(name);
            if (nt == names.nonterminals.end()) {
                c.Fail(names.terminals.count(name)
                           ? "'" + name + "' is a terminal; a rule derives a nonterminal"
                           : "unknown nonterminal '" + name + "'");
                return;
            }
            lhs = nt->second;
            if (!c.Punct(":"))
                return;
        }
        std::string actions[3];
        // A continuation line starts with false because its leading '|' has not been consumed yet;
        // the loop takes it and sets the flag. After the ':' of a rule line a pattern may follow
        // at once.
        bool expectAlternative = !c.IsPunct("|");
        while (!c.AtEnd() && !c.Failed()) {
            const Token* t = c.Peek();
            // A, B or C is an action label only with a ':' right behind it, so these letters stay
            // usable as pattern names.
            if (t->kind == Token::Name && t->text.size() == 1 && std::string("ABC").find(t->text) !=
                                                                     std::string::npos &&
                c.IsPunct(":", 1)) {
                // Maps A, B and C to slots 0, 1 and 2.
                int which = t->text[0] - 'A';
                c.Skip();
                c.Skip();
                std::string action;
                if (!c.Name(action, "an action name"))
                    return;
                // A qualified name, NS::Name, is an action of another namespace.
                while (c.IsPunct(":") && c.IsPunct(":", 1)) {
                    c.Skip();
                    c.Skip();
                    std::string part;
                    if (!c.Name(part, "an action name after '::'"))
                        return;
                    action += "::" + part;
                }
                // Actions are stored with the rule under its number, so without a number there is
                // no place for them.
                if (number < 0) {
                    c.Fail("a derivation without rule number has no actions");
                    return;
                }
                if (!actions[which].empty()) {
                    c.Fail(std::string("action ") + t->text + " is given twice");
                    return;
                }
                actions[which] = action;
                continue;
            }
            if (c.IsPunct("|")) {
                c.Skip();
                expectAlternative = true;
                continue;
            }
            // Two patterns in a row without '|' end up here. An action may stand between a pattern
            // and the '|', as it leaves the flag alone.
            if (!expectAlternative) {
                c.Fail("expected '|' between alternatives, found '" + t->text + "'");
                return;
            }
            MgAlternative alt;
            alt.number = number;
            alt.lhs = lhs;
            alt.file = file;
            alt.line = line;
            if (!ReadAlternative(c, alt, g, names))
                return;
            // Catches direct self-derivation at any cost; longer cycles are left to
            // MgCheckGrammar, which considers the free ones.
            if (alt.chain && alt.rhs == lhs) {
                c.Fail("'" + g.nonterminals[lhs].name + "' is derived from itself");
                return;
            }
            g.alternatives.push_back(alt);
            expectAlternative = false;
        }
        if (c.Failed())
            return;
        // Still set after a trailing '|', and also when a line has actions but no pattern, so both
        // are refused.
        if (expectAlternative) {
            c.Fail("expected a pattern at the end of the line");
            return;
        }
        // Set after the line has parsed, so continuation lines that follow inherit its number and
        // nonterminal.
        currentNumber = number;
        currentLhs = lhs;
        if (number < 0)
            return;
        auto found = g.rules.find(number);
        // The first line with a number creates the rule and gives the position used in later
        // messages. Continuation lines and repeats of the number are merged into it below.
        if (found == g.rules.end()) {
            MgRule rule;
            rule.lhs = lhs;
            rule.file = file;
            rule.line = line;
            for (int i = 0; i < 3; ++i)
                rule.actions[i] = actions[i];
            g.rules.emplace(number, rule);
            return;
        }
        MgRule& rule = found->second;
        std::string where = " (rule " + std::to_string(number) + " is at " + rule.file + ":" +
                            std::to_string(rule.line) + ")";
        // One number stands for one nonterminal, in whatever file its lines are.
        if (rule.lhs != lhs) {
            c.Fail("rule " + std::to_string(number) + " derives '" + g.nonterminals[rule.lhs].name +
                   "', not '" + g.nonterminals[lhs].name + "'" + where);
            return;
        }
        for (int i = 0; i < 3; ++i) {
            if (actions[i].empty())
                continue;
            // A later line may fill an empty slot or repeat the same name. If rule 7 has action A
            // "f", a line with "A: f" passes and one with "A: g" is refused.
            if (!rule.actions[i].empty() && rule.actions[i] != actions[i]) {
                c.Fail(std::string("rule ") + std::to_string(number) + " has action " +
                       char('A' + i) + " '" + rule.actions[i] + "' already" + where);
                return;
            }
            rule.actions[i] = actions[i];
        }
    });
}

void MgCheckGrammar(MgGrammar& g, MgDiagnostics& diagnostics) {
    // Regvar terminals form one run of consecutive numbers.
    int low = -1, high = -1;
    for (const MgTerminal& t : g.terminals) {
        if (t.regvar < 0)
            continue;
        if (low < 0)
            low = t.number;
        else if (high != t.number - 1)
            diagnostics.Error(g.vocabularyFile, t.line,
                              "regvar terminals must have consecutive numbers");
        high = t.number;
    }
    // Chain rules of cost 0 must not form a cycle: the labeller could derive a
    // nonterminal from itself for free. Depth-first search over the zero-cost
    // chain edges, iteratively (grammars are small, but no recursion anyway).
    size_t n = g.nonterminals.size();
    std::vector<std::vector<size_t>> edges(n); // lhs -> alternatives deriving from it
    for (size_t i = 0; i < g.alternatives.size(); ++i) {
        const MgAlternative& a = g.alternatives[i];
        // Edges run from the right-hand side to the nonterminal derived from it: once rhs is
        // matched, lhs follows at no cost. Alternatives with a cost cannot close a free cycle and
        // are left out.
        if (a.chain && a.cost == 0)
            edges[static_cast<size_t>(a.rhs)].push_back(i);
    }
    std::vector<int> state(n, 0); // 0 new, 1 on the stack, 2 done
    for (size_t root = 0; root < n; ++root) {
        if (state[root])
            continue;
        // An element pairs a nonterminal with the position of its next unvisited edge, so the
        // search resumes there when it comes back to it.
        std::vector<std::pair<size_t, size_t>> stack{{root, 0}};
        state[root] = 1;
        bool reported = false;
        while (!stack.empty() && !reported) {
            // These are references into the stack, so next++ is stored in place. They become
            // invalid when the stack grows or shrinks, and are not used after the push or pop
            // below.
            auto& [node, next] = stack.back();
            // All edges are followed without finding a cycle, so this nonterminal can be skipped
            // when it is reached again by another path.
            if (next == edges[node].size()) {
                state[node] = 2;
                stack.pop_back();
                continue;
            }
            const MgAlternative& a = g.alternatives[edges[node][next++]];
            size_t to = static_cast<size_t>(a.lhs);
            // A target still on the stack lies on the current path, so the path from it to the top
            // closes a cycle.
            if (state[to] == 1) {
                std::string cycle = g.nonterminals[to].name;
                bool in = false;
                // Nonterminals below the target merely lead to the cycle and are left out. With r,
                // a, b on the stack and an edge from b to a, the text is "a -> b -> a".
                for (size_t k = 0; k < stack.size(); ++k) {
                    if (stack[k].first == to)
                        in = true;
                    if (in && stack[k].first != to)
                        cycle += " -> " + g.nonterminals[stack[k].first].name;
                }
                cycle += " -> " + g.nonterminals[to].name;
                diagnostics.Error(a.file, a.line,
                                  "chain rules of cost 0 form a cycle (" + cycle + ")");
                reported = true;
            } else if (state[to] == 0) {
                state[to] = 1;
                stack.push_back({to, 0});
            }
        }
        // Stops after one cycle. The abandoned search leaves nonterminals in state 1, and a
        // further root could take them for part of its own path.
        if (reported)
            break;
    }
}
