#pragma once

#include "parser/DiSourcePosition.h"
#include "util/GeRcObject.h"

#include <climits>
#include <functional>
#include <ios>
#include <istream>
#include <list>
#include <memory>
#include <ostream>
#include <string>

// One word of the command line. Words of the argument vector carry the empty
// range; words read from command files or the options variable carry the place
// they were read from.
struct ClToken {
    std::string text;
    DiSourceRange range;
};

// One use of an option: the word that named it, its parameter (attached text or
// the following word) and whether the parameter was the following word.
struct ClOccurrence {
    ClToken option;
    ClToken value;
    bool separate = false;
};

// Writes the option word and, for a separate parameter, a blank and the value.
std::ostream& operator<<(std::ostream& os, const ClOccurrence& occurrence);

// Reads one int from text with the stream base field set to radix (std::ios::dec,
// std::ios::oct, std::ios::hex, or no base flag for "by prefix": 0x hexadecimal,
// 0 octal, else decimal). The whole text must be consumed and the value must lie
// in [min, max]; INT_MIN and INT_MAX mean no bound. Throws std::invalid_argument
// with the "Expected ..." text otherwise.
int GeParseInteger(const std::string& text, int min, int max, std::ios_base::fmtflags radix);

// Every option is a ClArg. Naming (ClArgBase) and help (ClSimpleHelp) derive
// virtually from it so that a concrete option holding both has one ClArg.
class ClArg {
public:
    virtual ~ClArg() = default;

    // Converts and stores the occurrence's value; throws std::invalid_argument
    // when the text is not acceptable.
    virtual void Parse(const ClOccurrence& occurrence) = 0;
    // 0: the token does not name this option; 1: it does and the value (the
    // attached text, possibly empty) is complete; 2: it does and the value is the
    // following word. On 1 and 2 value receives the attached text.
    virtual int Match(const ClToken& token, ClToken& value) const = 0;
    // The names for messages and for sorting the help: --name/-l.
    virtual std::string DashedName() const = 0;
    virtual std::string ParameterName() const { return std::string(); }
    virtual std::string HelpText() const = 0;
    virtual std::string HelpEntry() const = 0;
    virtual bool IsGiven() const = 0;
    virtual void SetGiven() = 0;
    virtual bool IsDebugOnly() const = 0;
};

// The names of an option: a long name (empty: none) and a letter (0: none).
class ClArgBase : public virtual ClArg {
public:
    ClArgBase(const char* name, char letter);

    std::string DashedName() const override;
    bool IsGiven() const override { return given_; }
    void SetGiven() override { given_ = true; }
    bool IsDebugOnly() const override { return debugOnly_; }

    const std::string& Name() const { return name_; }
    char Letter() const { return letter_; }
    // Hides the option from the help listing; it is still accepted.
    void SetDebugOnly() { debugOnly_ = true; }

protected:
    // Recognises the option in a token. Returns false when the token does not
    // name it; otherwise sets value to the attached text (with its range) and
    // attached to whether any text was attached.
    bool Recognize(const ClToken& token, ClToken& value, bool& attached) const;
    // The help entry: names and parameter, then the help text at column 16.
    // separate chooses "name param" over "name=param".
    std::string FormatHelpEntry(bool separate) const;

    std::string name_;
    char letter_;
    bool given_ = false;
    // Hides the option from the help listing.
    bool debugOnly_ = false;
};

// Parameter name and help text as fixed strings.
class ClSimpleHelp : public virtual ClArg {
public:
    ClSimpleHelp(const char* parameterName, const char* helpText);

    std::string ParameterName() const override { return parameterName_; }
    std::string HelpText() const override { return helpText_; }

private:
    std::string parameterName_;
    std::string helpText_;
};

// An option with at most one value, attached (-Xvalue, --name=value) or, when
// separateAllowed, the following word.
class ClArgSinglePara : public ClArgBase {
public:
    ClArgSinglePara(const char* name, char letter, bool takesParameter, bool separateAllowed);

    void Parse(const ClOccurrence& occurrence) override;
    int Match(const ClToken& token, ClToken& value) const override;
    std::string HelpEntry() const override;

    // Converts and stores the value text; throws std::invalid_argument.
    virtual void SetValue(const std::string& text) = 0;

    bool TakesParameter() const { return takesParameter_; }
    bool SeparateAllowed() const { return separateAllowed_; }

private:
    bool takesParameter_;
    bool separateAllowed_;
};

// An option that always takes the following word and may also carry an attached
// text (-lA file, --name=A file).
class ClArgTwoParas : public ClArgBase {
public:
    ClArgTwoParas(const char* name, char letter);

    void Parse(const ClOccurrence& occurrence) override;
    int Match(const ClToken& token, ClToken& value) const override;
    std::string HelpEntry() const override;

    // attached: the text attached to the option word (empty when none);
    // separate: the following word.
    virtual void SetValues(const ClToken& attached, const ClToken& separate) = 0;
};

// An on/off switch. Each use inverts the value (false at start); an attached text
// is rejected with "Illegal characters".
class ClFlagArg : public ClArgSinglePara, public ClSimpleHelp {
public:
    using ValueType = bool;

    ClFlagArg(const char* name, char letter, const char* helpText);

    void SetValue(const std::string& text) override;
    bool Value() const { return value_; }

private:
    bool value_ = false;
};

// An integer option bounded by min and max (INT_MIN / INT_MAX: no bound), read
// in the given radix (see GeParseInteger).
class ClIntegerArg : public ClArgSinglePara, public ClSimpleHelp {
public:
    using ValueType = int;

    ClIntegerArg(const char* name, char letter, const char* parameterName, const char* helpText,
                 int min, int max, std::ios_base::fmtflags radix);

    void SetValue(const std::string& text) override;
    int Value() const { return value_; }

private:
    int value_ = 0;
    int min_;
    int max_;
    std::ios_base::fmtflags radix_;
};

// A text option.
class ClStringArg : public ClArgSinglePara, public ClSimpleHelp {
public:
    using ValueType = std::string;

    ClStringArg(const char* name, char letter, bool separateAllowed, const char* parameterName,
                const char* helpText);

    void SetValue(const std::string& text) override;
    const std::string& Value() const { return value_; }

protected:
    std::string value_;
};

// The option that names a command file. The command-line reader calls
// OpenCommandFile for every file it must read; the owner of the option supplies
// it.
class ClCommandFileArg : public ClStringArg {
public:
    ClCommandFileArg(const char* name, char letter, const char* parameterName,
                     const char* helpText);

    // Opens the command file named by fileName (its text as written and its
    // range). Returns the stream to read and stores in file the record that
    // names the file (its LastLine need not be set: the reader sets it). Does not
    // return when the file cannot be opened: it reports and throws.
    virtual std::unique_ptr<std::istream> OpenCommandFile(const ClToken& fileName,
                                                          GeRcRef<DiFile>& file) = 0;
};

// A text option whose text goes to a callback; nothing is stored.
class ClFuncArg : public ClStringArg {
public:
    using Callback = std::function<void(const std::string&)>;

    ClFuncArg(const char* name, char letter, bool separateAllowed, const char* parameterName,
              const char* helpText, Callback callback);

    void SetValue(const std::string& text) override;

private:
    Callback callback_;
};

// A text option holding a list separated by one character.
class ClStringSetArg : public ClStringArg {
public:
    ClStringSetArg(const char* name, char letter, const char* parameterName, const char* helpText,
                   char separator);

    // Appends the pieces of the value: an empty piece before a separator is
    // dropped, the piece after the last separator is always kept.
    void Split(std::list<std::string>& pieces) const;

private:
    char separator_;
};
