/*
 * Turns the text of a rule option into a set of rule numbers and writes such a set back as a
 * compact list. ParseRuleList edits the caller's set in place, item by item, and Arg::SetValue
 * runs it on the value the option holds, so repeated options build on each other. The keyword
 * "required" draws on a constant bit set, and WriteRuleList produces text that ParseRuleList can
 * read again unless the set is empty, since empty text selects all rules.
 */
#include "cmdline/ClMisrac.h"

#include <bit>
#include <climits>
#include <stdexcept>

namespace ClMisrac {

namespace {

// The required rules, last character rule 1. Built at compile time, so the set
// exists before any static constructor runs.
constexpr RuleSet kRequiredRuleBits = RuleSet::FromBitText(
    "1111111111111111111111111001110111001111100110011111111111110011011011110111010001101100111"
    "011111110011100111011010010111110001");

// The set the keyword "required" uses.
constexpr RuleSet kRequiredRules = kRequiredRuleBits;

const char kExpected[] = ". Expected 'all', 'required', an integer, or an integer range";

} // namespace

// Cannot exceed 127: the top bit of the last word belongs to no rule, and neither Add nor AddAll
// sets it.
unsigned RuleSet::Count() const {
    unsigned n = 0;
    for (uint32_t w : words_)
        n += static_cast<unsigned>(std::popcount(w));
    return n;
}

const RuleSet& RequiredRules() {
    return kRequiredRules;
}

// Items take effect from left to right, so order matters: "all,~5" leaves out rule 5, while
// "~5,all" ends with every rule selected.
void ParseRuleList(const std::string& text, RuleSet& set) {
    if (text.empty()) {
        set.AddAll();
        return;
    }
    std::string::size_type pos = 0;
    while (pos < text.size()) {
        std::string::size_type comma = text.find(',', pos);
        std::string item =
            text.substr(pos, comma == std::string::npos ? std::string::npos : comma - pos);
        // After a final comma pos equals the text size and the loop ends, so "1," is accepted;
        // "1,,2" yields an empty item and throws.
        pos = comma == std::string::npos ? text.size() : comma + 1;

        bool remove = false;
        if (!item.empty() && item[0] == '~') {
            remove = true;
            item.erase(0, 1);
        }
        if (item == "all") {
            if (remove)
                set.Clear();
            else
                set.AddAll();
            continue;
        }
        if (item == "required") {
            if (remove)
                set.Remove(kRequiredRules);
            else
                set.Add(kRequiredRules);
            continue;
        }
        if (item.empty() || item[0] < '0' || item[0] > '9')
            throw std::invalid_argument("Invalid argument: \"" + item + "\"" + kExpected);

        std::string::size_type dash = item.find('-');
        int first =
            GeParseInteger(item.substr(0, dash), INT_MIN, INT_MAX, std::ios_base::fmtflags());
        int last = first;
        if (dash != std::string::npos)
            last =
                GeParseInteger(item.substr(dash + 1), INT_MIN, INT_MAX, std::ios_base::fmtflags());
        // A reversed range such as "9-7" selects nothing and is no error.
        if (first > last)
            continue;
        // There is no rule 0: selecting it is as wrong as any other bad item.
        if (first == 0)
            throw std::invalid_argument("Invalid argument: \"" + item +
                                        "\". Rules are numbered from 1");
        for (int n = first; n <= last; ++n) {
            // Cuts "120-500" down to 120 to 127. It also keeps n from being incremented past
            // INT_MAX when the range ends there.
            if (n > static_cast<int>(kRuleCount))
                break;
            if (remove)
                set.Remove(static_cast<unsigned>(n));
            else
                set.Add(static_cast<unsigned>(n));
        }
    }
}

void WriteRuleList(std::ostream& os, const RuleSet& set) {
    bool any = false;
    unsigned rule = 1;
    while (rule <= kRuleCount) {
        if (!set.Has(rule)) {
            ++rule;
            continue;
        }
        unsigned last = rule;
        // Needs no bound of its own, as Has(128) is false and ends a run that reaches rule 127.
        while (set.Has(last + 1))
            ++last;
        if (any)
            os << ',';
        os << rule;
        if (last > rule)
            os << '-' << last;
        any = true;
        rule = last + 1;
    }
}

Arg::Arg(const char* name, char letter, bool separateAllowed, const char* parameterName,
         const char* helpText)
    : ClArgSinglePara(name, letter, true, separateAllowed), ClSimpleHelp(parameterName, helpText) {}

void Arg::SetValue(const std::string& text) {
    ParseRuleList(text, value_);
}

} // namespace ClMisrac
