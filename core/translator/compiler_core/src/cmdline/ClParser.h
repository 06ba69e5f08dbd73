#pragma once

#include "cmdline/ClArg.h"
#include "parser/DiSourcePosition.h"

#include <list>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

// The parameter an option takes from the following word: "---x" passes "-x".
ClToken ClSeparateParameter(const ClToken& word);

// A parser records the occurrences of options while the words of the command
// line are offered to it (Match), and afterwards parses them and applies its
// rule (Check).
class ClParser {
public:
    // A rule violation; range is empty where no place applies.
    struct ParseError {
        std::string message;
        DiSourceRange range;
    };

    virtual ~ClParser() = default;

    // Parses the recorded occurrences, applies the rule and tells whether the
    // parser was given.
    virtual bool Check() = 0;
    // The text that names the parser in messages.
    virtual std::string Name() const = 0;
    virtual std::unique_ptr<ClParser> Clone() const = 0;
    // Appends the arguments the help listing shows.
    virtual void CollectHelp(std::vector<ClArg*>& args) const = 0;
    // Offers token (next: the following word, null for the last) and records an
    // occurrence when it names an option. Returns 0, 1 or 2 as ClArg::Match; on
    // 2 the caller passes over next.
    virtual int Match(const ClToken& token, const ClToken* next) = 0;

    // Writes "Available command line options:" and the sorted help entries.
    void PrintHelp(std::ostream& os) const;
};

// Wraps one argument (not owned) and records its occurrences.
class ClArgParser : public virtual ClParser {
public:
    // Thrown when the argument rejects a value: the occurrence and the
    // argument's text.
    struct ParseError {
        ClOccurrence occurrence;
        std::string message;
    };

    // mode 1 makes the option required.
    ClArgParser(ClArg* arg, int mode);

    std::string Name() const override;
    void CollectHelp(std::vector<ClArg*>& args) const override;
    int Match(const ClToken& token, const ClToken* next) override;

    // Lets the argument parse the occurrence and marks it given.
    virtual bool Parse(const ClOccurrence& occurrence);

    ClArg* Arg() const { return arg_; }
    bool Required() const { return required_; }
    const std::list<ClOccurrence>& Occurrences() const { return occurrences_; }

protected:
    ClArg* arg_;
    bool required_;
    std::list<ClOccurrence> occurrences_;
};

// An option that may be given any number of times.
class ClMulti : public ClArgParser {
public:
    ClMulti(ClArg* arg, int mode) : ClArgParser(arg, mode) {}

    bool Check() override;
    std::unique_ptr<ClParser> Clone() const override;
};

// An option that may be given at most once.
class ClOnce : public ClArgParser {
public:
    ClOnce(ClArg* arg, int mode) : ClArgParser(arg, mode) {}

    bool Check() override;
    std::unique_ptr<ClParser> Clone() const override;
};

// A repeatable option that keeps a copy of its argument's value after every
// parsed occurrence. T provides ValueType and Value().
template <class T> class ClMultiVal : public ClMulti {
public:
    using ValueType = typename T::ValueType;

    ClMultiVal(T* arg, int mode) : ClMulti(arg, mode), typedArg_(arg) {}

    bool Parse(const ClOccurrence& occurrence) override {
        ClMulti::Parse(occurrence);
        values_.push_back(typedArg_->Value());
        return true;
    }

    virtual const std::list<ValueType>& Values() const { return values_; }

    std::unique_ptr<ClParser> Clone() const override {
        return std::unique_ptr<ClParser>(new ClMultiVal(*this));
    }

private:
    T* typedArg_;
    std::list<ValueType> values_;
};

// A parser made of parsers. Members added with AddArg are owned; a clone shares
// them with the group it was made from.
class ClGroupParser : public virtual ClParser {
public:
    ClGroupParser() = default;
    ~ClGroupParser() override = default;

    void CollectHelp(std::vector<ClArg*>& args) const override;
    int Match(const ClToken& token, const ClToken* next) override;

    // Appends a parser that stays owned by the caller.
    virtual void Add(ClParser* parser);
    // Wraps arg in a new ClMulti (multi) or ClOnce, neither required, and appends
    // it.
    virtual void AddArg(ClArg* arg, bool multi);
    // The title and, on their own lines at column 3, the members' names.
    virtual std::string Describe(const std::string& title) const;

protected:
    struct Member {
        ClParser* parser;
        std::shared_ptr<ClParser> owned;
    };
    std::vector<Member> members_;
};

// Any combination of its members.
class ClAny : public ClGroupParser {
public:
    bool Check() override;
    std::string Name() const override;
    std::unique_ptr<ClParser> Clone() const override;
};

// At most one of its members.
class ClOnlyOne : public ClGroupParser {
public:
    bool Check() override;
    std::string Name() const override;
    std::unique_ptr<ClParser> Clone() const override;
};
