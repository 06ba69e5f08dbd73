#include "cmdline/ClLine.h"

#include "cmdline/ClParser.h"
#include "output/OgSourceLineSequence.h"
#include "util/GeCheck.h"

#include <cstdlib>
#include <iterator>
#include <set>
#include <sstream>
#include <vector>

using TokenIterator = std::list<ClToken>::iterator;

// Reads command files (and the options variable) into the words of a ClLine.
// One reader serves one reading pass. Every line of every file gets a
// line-sequence number of its own: the running number advances by one when a
// file is entered, at every new line and when a file is left, matching how the
// line sequence numbers the files it is told about.
class ClCommandFileReader {
public:
    explicit ClCommandFileReader(ClLine& line)
        : line_(line), arg_(line.commandFileArg_), builder_(*line.builder_),
          number_(line.sequenceEnd_) {}
    ~ClCommandFileReader() { line_.sequenceEnd_ = number_; }
    ClCommandFileReader(const ClCommandFileReader&) = delete;
    ClCommandFileReader& operator=(const ClCommandFileReader&) = delete;

    // The text being tokenized, with the place of the next unread character.
    struct Source {
        std::string text;
        std::string::size_type pos = 0;
        uint32_t line = 1;
        uint32_t column = 1;
    };

    // Reads the file named by fileName (option: the word naming the option) and
    // inserts its words before where. enclosing: the stream whose word named it,
    // null for a file named at the top level.
    void ReadCommandFile(const ClToken& option, const ClToken& fileName, TokenIterator where,
                         const Source* enclosing);
    // Reads one stream as the file `file`.
    void ReadStream(std::istream& is, const GeRcRef<DiFile>& file, TokenIterator where,
                    const Source* enclosing);

private:
    // Keeps a name in the set while its file is read.
    class NameGuard {
    public:
        NameGuard(std::set<std::string>& set, const std::string& name) : set_(set), name_(name) {
            set_.insert(name_);
        }
        ~NameGuard() { set_.erase(name_); }
        NameGuard(const NameGuard&) = delete;
        NameGuard& operator=(const NameGuard&) = delete;

    private:
        std::set<std::string>& set_;
        std::string name_;
    };

    bool NextToken(Source& s, ClToken& token);
    void Advance(Source& s);
    DiSourceRange Range(uint32_t startNumber, uint32_t startColumn, uint32_t endNumber,
                        uint32_t endColumn) const;

    ClLine& line_;
    ClCommandFileArg* arg_;
    DiSourceLineSequence::Builder& builder_;
    // Texts of the words naming the files being read.
    std::set<std::string> readingNames_;
    uint32_t number_;
    // Place of the last character read.
    uint32_t lastNumber_ = 0;
    uint32_t lastColumn_ = 0;
};

namespace {

std::string ReadAll(std::istream& is) {
    std::string raw{std::istreambuf_iterator<char>(is), std::istreambuf_iterator<char>()};
    // Read as text: a carriage return before a new line is dropped.
    std::string text;
    text.reserve(raw.size());
    for (std::string::size_type i = 0; i < raw.size(); ++i) {
        if (raw[i] == '\r' && i + 1 < raw.size() && raw[i + 1] == '\n')
            continue;
        text += raw[i];
    }
    return text;
}

uint32_t CountLines(const std::string& text) {
    uint32_t lines = 1;
    for (char c : text) {
        if (c == '\n')
            ++lines;
    }
    return lines;
}

} // namespace

DiSourceRange ClCommandFileReader::Range(uint32_t startNumber, uint32_t startColumn,
                                         uint32_t endNumber, uint32_t endColumn) const {
    const DiSourceLineSequence* seq = line_.sequence_.get();
    return DiSourceRange(DiSourcePosition(startNumber, startColumn, seq),
                         DiSourcePosition(endNumber, endColumn, seq));
}

void ClCommandFileReader::Advance(Source& s) {
    lastNumber_ = number_;
    lastColumn_ = s.column;
    if (s.text[s.pos] == '\n') {
        ++number_;
        ++s.line;
        s.column = 1;
    } else {
        ++s.column;
    }
    ++s.pos;
}

bool ClCommandFileReader::NextToken(Source& s, ClToken& token) {
    std::string word;
    bool started = false;
    uint32_t startNumber = 0, startColumn = 0, endNumber = 0, endColumn = 0;
    const std::string& t = s.text;
    auto peek = [&](std::string::size_type ahead) {
        return s.pos + ahead < t.size() ? t[s.pos + ahead] : '\0';
    };
    auto start = [&]() {
        if (!started) {
            started = true;
            startNumber = number_;
            startColumn = s.column;
        }
    };

    while (s.pos < t.size()) {
        char c = t[s.pos];
        if (c == ' ' || c == '\t' || c == '\n') {
            if (started)
                break;
            Advance(s);
            continue;
        }
        if (c == '/' && peek(1) == '*') {
            if (started)
                break;
            uint32_t commentNumber = number_, commentColumn = s.column;
            Advance(s);
            Advance(s);
            for (;;) {
                if (s.pos >= t.size())
                    throw ClLine::UnmatchedSlashStarError{
                        Range(commentNumber, commentColumn, lastNumber_, lastColumn_),
                        line_.sequence_};
                if (t[s.pos] == '*' && peek(1) == '/') {
                    Advance(s);
                    Advance(s);
                    break;
                }
                Advance(s);
            }
            continue;
        }
        if (c == '/' && peek(1) == '/') {
            if (started)
                break;
            while (s.pos < t.size() && t[s.pos] != '\n')
                Advance(s);
            continue;
        }
        if (c == '"') {
            // A quoted section: taken literally up to the closing quote, which
            // ends the word. An empty section still makes a (possibly empty)
            // word.
            start();
            Advance(s);
            for (;;) {
                if (s.pos >= t.size())
                    throw ClLine::UnmatchedQuoteError{
                        Range(startNumber, startColumn, lastNumber_, lastColumn_), line_.sequence_};
                char q = t[s.pos];
                if (q == '"' && peek(1) == '"') {
                    word += '"';
                    Advance(s);
                    Advance(s);
                } else if (q == '"') {
                    endNumber = number_;
                    endColumn = s.column;
                    Advance(s);
                    break;
                } else if (q == '\\' && peek(1) == '"') {
                    word += '"';
                    Advance(s);
                    Advance(s);
                } else {
                    word += q;
                    Advance(s);
                }
            }
            break;
        }
        start();
        word += c;
        endNumber = number_;
        endColumn = s.column;
        Advance(s);
    }
    if (!started)
        return false;
    token.text = std::move(word);
    token.range = Range(startNumber, startColumn, endNumber, endColumn);
    return true;
}

void ClCommandFileReader::ReadStream(std::istream& is, const GeRcRef<DiFile>& file,
                                     TokenIterator where, const Source* enclosing) {
    Source s;
    s.text = ReadAll(is);
    file->SetLastLine(CountLines(s.text));

    // A file named inside another begins after the naming word, whose line
    // then resumes from the column after that word. A file at the top level
    // follows the files read there before.
    if (enclosing)
        builder_.EnterFile(enclosing->line, enclosing->column, file);
    else
        builder_.EnterFile(line_.topLevelFiles_++, 0, file);
    ++number_;

    ClToken previousWord;
    int previous = 0;
    ClToken token;
    while (NextToken(s, token)) {
        line_.tokens_.insert(where, token);
        if (!arg_)
            continue;
        if (previous == 2) {
            previous = 0;
            ReadCommandFile(previousWord, token, where, &s);
            continue;
        }
        ClToken value;
        previous = arg_->Match(token, value);
        previousWord = token;
        if (previous == 1)
            ReadCommandFile(token, value, where, &s);
    }

    builder_.LeaveFile();
    ++number_;
}

void ClCommandFileReader::ReadCommandFile(const ClToken& option, const ClToken& fileName,
                                          TokenIterator where, const Source* enclosing) {
    if (readingNames_.count(fileName.text))
        throw ClLine::CommandFileRecursionError{{option, fileName, line_.sequence_}};
    NameGuard nameGuard(readingNames_, fileName.text);

    GeRcRef<DiFile> file;
    std::unique_ptr<std::istream> is = arg_->OpenCommandFile(fileName, file);
    if (!is || !file) {
        GeCheck(false, "ClLine - no stream for the command file %s", fileName.text.c_str());
        return;
    }
    ReadStream(*is, file, where, enclosing);
}

// ---------------------------------------------------------------------------

ClLine::ClLine(int argc, const char* const* argv, ClCommandFileArg* commandFileArg)
    : commandFileArg_(commandFileArg), sequence_(std::make_shared<OgSourceLineSequence>()),
      builder_(std::make_unique<OgSourceLineSequence::Builder>(*sequence_)) {
    std::vector<TokenIterator> arguments;
    for (int i = 1; i < argc; ++i)
        arguments.push_back(tokens_.insert(tokens_.end(), ClToken{argv[i], DiSourceRange()}));
    if (!commandFileArg_)
        return;

    // The files named by the arguments; those named inside files are read
    // while their files are read.
    ClCommandFileReader reader(*this);
    for (std::size_t i = 0; i < arguments.size(); ++i) {
        ClToken value;
        int r = commandFileArg_->Match(*arguments[i], value);
        if (r == 1) {
            reader.ReadCommandFile(*arguments[i], value, std::next(arguments[i]), nullptr);
        } else if (r == 2 && i + 1 < arguments.size()) {
            reader.ReadCommandFile(*arguments[i], *arguments[i + 1], std::next(arguments[i + 1]),
                                   nullptr);
            ++i;
        }
    }
}

ClLine::~ClLine() = default;

const DiSourceLineSequence& ClLine::Sequence() const {
    return *sequence_;
}

void ClLine::AddEnvironmentOptions(const char* variableName) {
    const char* value = std::getenv(variableName);
    if (!value)
        return;
    std::istringstream is{std::string(value)};
    GeRcRef<DiFile> file(new DiFile(variableName, 0, 1));
    ClCommandFileReader reader(*this);
    reader.ReadStream(is, file, tokens_.end(), nullptr);
}

void ClLine::Classify(std::list<ClToken>& plain, ClParser& top, bool acceptUnknown) {
    std::list<ClToken> unknown;
    for (auto it = tokens_.begin(); it != tokens_.end(); ++it) {
        auto next = std::next(it);
        const ClToken* n = next == tokens_.end() ? nullptr : &*next;
        int r = top.Match(*it, n);
        if (r == 0) {
            if (!acceptUnknown && it->text.size() > 1 && it->text[0] == '-')
                unknown.push_back(*it);
            else
                plain.push_back(*it);
        } else if (r == 2 && n) {
            if (n->text.size() > 1 && n->text[0] == '-' && n->text.compare(0, 3, "---") != 0)
                throw ParaBeginsWithMinusError{{*it, *n, sequence_}};
            it = next;
        }
    }
    if (!unknown.empty())
        throw UnmatchedError{unknown, sequence_};
}
