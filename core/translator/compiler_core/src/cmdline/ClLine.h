#pragma once

#include "cmdline/ClArg.h"
#include "parser/DiSourcePosition.h"

#include <cstdint>
#include <list>
#include <memory>
#include <string>

class ClParser;
class OgSourceLineSequence;

// The words of the command line in reading order: the arguments, the words of
// the command files they name (in place, right after the naming words) and the
// words of the options variable (at the end). Words read from files and from the
// variable carry their file, line and columns.
class ClLine {
public:
    // The ranges in the errors below may refer to the numbering of words read
    // from files; each error keeps that numbering alive, so that it can still be
    // reported when the error leaves the constructor.
    using SequenceRef = std::shared_ptr<const DiSourceLineSequence>;

    // An error about an option and its parameter word.
    struct ErrorBase {
        ClToken option;
        ClToken parameter;
        SequenceRef sequence;
    };
    // A command file requested while it is being read: the option and the word
    // that named the file.
    struct CommandFileRecursionError : ErrorBase {};
    // A separate parameter that begins with '-' (write "---" to pass one).
    struct ParaBeginsWithMinusError : ErrorBase {};
    // Words that look like options and match none.
    struct UnmatchedError {
        std::list<ClToken> tokens;
        SequenceRef sequence;
    };
    // From the start of the word (or comment) to the last character read.
    struct UnmatchedQuoteError {
        DiSourceRange range;
        SequenceRef sequence;
    };
    struct UnmatchedSlashStarError {
        DiSourceRange range;
        SequenceRef sequence;
    };

    // One word per argument from argv[1] on; the command files they name are
    // read through commandFileArg (none when it is null).
    ClLine(int argc, const char* const* argv, ClCommandFileArg* commandFileArg);
    ~ClLine();
    ClLine(const ClLine&) = delete;
    ClLine& operator=(const ClLine&) = delete;

    bool IsEmpty() const { return tokens_.empty(); }

    // Appends the words of the environment variable (and of the command files it
    // names) after all other words. Nothing when the variable is not set.
    void AddEnvironmentOptions(const char* variableName);

    // Offers every word to top. Words it takes are recorded there; the others
    // go to plain, except that words which look like options go to an
    // UnmatchedError thrown at the end (unless acceptUnknown).
    void Classify(std::list<ClToken>& plain, ClParser& top, bool acceptUnknown);

    const std::list<ClToken>& Tokens() const { return tokens_; }
    // The numbering that the ranges of words read from files refer to.
    const DiSourceLineSequence& Sequence() const;

private:
    friend class ClCommandFileReader;

    std::list<ClToken> tokens_;
    ClCommandFileArg* commandFileArg_;
    std::shared_ptr<OgSourceLineSequence> sequence_;
    std::unique_ptr<DiSourceLineSequence::Builder> builder_;
    // The line-sequence number after everything read so far (0: nothing read)
    // and the number of files read at the top level.
    uint32_t sequenceEnd_ = 0;
    uint32_t topLevelFiles_ = 0;
};
