#include "cmdline/ClArg.h"

#include <sstream>
#include <stdexcept>

std::ostream& operator<<(std::ostream& os, const ClOccurrence& occurrence) {
    os << occurrence.option.text;
    if (occurrence.separate)
        os << ' ' << occurrence.value.text;
    return os;
}

int GeParseInteger(const std::string& text, int min, int max, std::ios_base::fmtflags radix) {
    radix &= std::ios_base::basefield;
    std::istringstream is(text);
    is.setf(radix, std::ios_base::basefield);
    int value = 0;
    is >> value;
    // The whole text must be taken, not even a trailing blank may remain.
    bool consumed = is.rdbuf()->in_avail() <= 0;
    if (!is.fail() && consumed && value >= min && value <= max)
        return value;

    std::ostringstream msg;
    msg << "Expected ";
    if (radix == std::ios_base::dec)
        msg << "a decimal ";
    else if (radix == std::ios_base::oct)
        msg << "an octal ";
    else if (radix == std::ios_base::hex)
        msg << "a hexadecimal ";
    else
        msg << "an ";
    msg << "integer";
    msg.setf(radix, std::ios_base::basefield);
    if (min != INT_MIN) {
        if (max != INT_MAX)
            msg << " between " << min << " and " << max;
        else
            msg << " greater than or equal to " << min;
    } else if (max != INT_MAX) {
        msg << " less than or equal to " << max;
    }
    msg << ": '" << text << "'";
    throw std::invalid_argument(msg.str());
}

// ---------------------------------------------------------------------------

ClArgBase::ClArgBase(const char* name, char letter) : name_(name ? name : ""), letter_(letter) {}

std::string ClArgBase::DashedName() const {
    std::string s;
    if (!name_.empty())
        s = "--" + name_;
    if (letter_ != 0) {
        if (!s.empty())
            s += '/';
        s += '-';
        s += letter_;
    }
    return s;
}

namespace {
// The range of a value cut from its option word after `cut` characters.
DiSourceRange AdvancedRange(const DiSourceRange& range, std::string::size_type cut) {
    if (range.IsEmpty())
        return range;
    DiSourcePosition start = range.Start();
    return DiSourceRange(DiSourcePosition(start.Number(),
                                          start.Column() + static_cast<uint32_t>(cut),
                                          range.Sequence()),
                         range.End());
}
} // namespace

bool ClArgBase::Recognize(const ClToken& token, ClToken& value, bool& attached) const {
    const std::string& t = token.text;
    std::string::size_type cut;
    if (letter_ != 0 && t.size() >= 2 && t[0] == '-' && t[1] == letter_) {
        cut = 2;
        attached = t.size() > 2;
    } else if (!name_.empty() && t.size() >= name_.size() + 2 && t.compare(0, 2, "--") == 0 &&
               t.compare(2, name_.size(), name_) == 0) {
        std::string::size_type end = name_.size() + 2;
        if (t.size() == end) {
            cut = end;
            attached = false;
        } else if (t[end] == '=' || t[end] == '#') {
            cut = end + 1;
            attached = true;
        } else {
            return false;
        }
    } else {
        return false;
    }
    value.text = t.substr(cut);
    value.range = AdvancedRange(token.range, cut);
    return true;
}

ClSimpleHelp::ClSimpleHelp(const char* parameterName, const char* helpText)
    : parameterName_(parameterName ? parameterName : ""), helpText_(helpText ? helpText : "") {}

// ---------------------------------------------------------------------------

ClArgSinglePara::ClArgSinglePara(const char* name, char letter, bool takesParameter,
                                 bool separateAllowed)
    : ClArgBase(name, letter), takesParameter_(takesParameter), separateAllowed_(separateAllowed) {}

void ClArgSinglePara::Parse(const ClOccurrence& occurrence) {
    SetValue(occurrence.value.text);
}

int ClArgSinglePara::Match(const ClToken& token, ClToken& value) const {
    bool attached = false;
    if (!Recognize(token, value, attached))
        return 0;
    return takesParameter_ && separateAllowed_ && !attached ? 2 : 1;
}

std::string ClArgSinglePara::HelpEntry() const {
    return FormatHelpEntry(separateAllowed_);
}

ClArgTwoParas::ClArgTwoParas(const char* name, char letter) : ClArgBase(name, letter) {}

void ClArgTwoParas::Parse(const ClOccurrence& occurrence) {
    ClToken attached;
    bool isAttached = false;
    Recognize(occurrence.option, attached, isAttached);
    SetValues(attached, occurrence.value);
}

int ClArgTwoParas::Match(const ClToken& token, ClToken& value) const {
    bool attached = false;
    return Recognize(token, value, attached) ? 2 : 0;
}

std::string ClArgTwoParas::HelpEntry() const {
    return FormatHelpEntry(false);
}

// ---------------------------------------------------------------------------

ClFlagArg::ClFlagArg(const char* name, char letter, const char* helpText)
    : ClArgSinglePara(name, letter, false, true), ClSimpleHelp("", helpText) {}

void ClFlagArg::SetValue(const std::string& text) {
    if (!text.empty())
        throw std::invalid_argument("Illegal characters");
    value_ = !value_;
}

ClIntegerArg::ClIntegerArg(const char* name, char letter, const char* parameterName,
                           const char* helpText, int min, int max, std::ios_base::fmtflags radix)
    : ClArgSinglePara(name, letter, true, true), ClSimpleHelp(parameterName, helpText), min_(min),
      max_(max), radix_(radix) {}

void ClIntegerArg::SetValue(const std::string& text) {
    value_ = GeParseInteger(text, min_, max_, radix_);
}

ClStringArg::ClStringArg(const char* name, char letter, bool separateAllowed,
                         const char* parameterName, const char* helpText)
    : ClArgSinglePara(name, letter, true, separateAllowed), ClSimpleHelp(parameterName, helpText) {}

void ClStringArg::SetValue(const std::string& text) {
    value_ = text;
}

ClCommandFileArg::ClCommandFileArg(const char* name, char letter, const char* parameterName,
                                   const char* helpText)
    : ClStringArg(name, letter, true, parameterName, helpText) {}

ClFuncArg::ClFuncArg(const char* name, char letter, bool separateAllowed, const char* parameterName,
                     const char* helpText, Callback callback)
    : ClStringArg(name, letter, separateAllowed, parameterName, helpText),
      callback_(std::move(callback)) {}

void ClFuncArg::SetValue(const std::string& text) {
    if (callback_)
        callback_(text);
}

ClStringSetArg::ClStringSetArg(const char* name, char letter, const char* parameterName,
                               const char* helpText, char separator)
    : ClStringArg(name, letter, true, parameterName, helpText), separator_(separator) {}

void ClStringSetArg::Split(std::list<std::string>& pieces) const {
    std::string::size_type start = 0;
    for (;;) {
        std::string::size_type sep = value_.find(separator_, start);
        if (sep == std::string::npos) {
            pieces.push_back(value_.substr(start));
            return;
        }
        if (sep > start)
            pieces.push_back(value_.substr(start, sep - start));
        start = sep + 1;
    }
}
