#pragma once

#include "cmdline/ClArg.h"

#include <cstdint>
#include <ostream>
#include <string>

// Selection of MISRA C rules (numbered 1 to 127) on the command line.
namespace ClMisrac {

constexpr unsigned kRuleCount = 127;

// A set of rules: bit n-1 of the four words stands for rule n.
class RuleSet {
public:
    constexpr RuleSet() = default;

    // Reads a text of kRuleCount characters '0' and '1' as a standard bit set
    // reads a string: the last character gives rule 1.
    static constexpr RuleSet FromBitText(const char (&text)[kRuleCount + 1]) {
        RuleSet set;
        for (unsigned i = 0; i < kRuleCount; ++i) {
            if (text[kRuleCount - 1 - i] == '1')
                set.Add(i + 1);
        }
        return set;
    }

    // False for rules outside 1..127.
    constexpr bool Has(unsigned rule) const {
        return rule >= 1 && rule <= kRuleCount &&
               ((words_[(rule - 1) / 32] >> ((rule - 1) % 32)) & 1u) != 0;
    }
    // Rules outside 1..127 are ignored.
    constexpr void Add(unsigned rule) {
        if (rule >= 1 && rule <= kRuleCount)
            words_[(rule - 1) / 32] |= 1u << ((rule - 1) % 32);
    }
    constexpr void Remove(unsigned rule) {
        if (rule >= 1 && rule <= kRuleCount)
            words_[(rule - 1) / 32] &= ~(1u << ((rule - 1) % 32));
    }
    constexpr void AddAll() {
        words_[0] = words_[1] = words_[2] = 0xFFFFFFFFu;
        words_[3] = 0x7FFFFFFFu;
    }
    constexpr void Clear() { words_[0] = words_[1] = words_[2] = words_[3] = 0; }
    constexpr void Add(const RuleSet& other) {
        for (int i = 0; i < 4; ++i)
            words_[i] |= other.words_[i];
    }
    constexpr void Remove(const RuleSet& other) {
        for (int i = 0; i < 4; ++i)
            words_[i] &= ~other.words_[i];
    }

    constexpr bool IsEmpty() const { return (words_[0] | words_[1] | words_[2] | words_[3]) == 0; }
    unsigned Count() const;
    // Word i (0 to 3) of the bits, rules 32*i+1 to 32*i+32.
    constexpr uint32_t Word(int i) const { return words_[i]; }

    constexpr bool operator==(const RuleSet& other) const {
        for (int i = 0; i < 4; ++i) {
            if (words_[i] != other.words_[i])
                return false;
        }
        return true;
    }

private:
    uint32_t words_[4] = {0, 0, 0, 0};
};

// The rules that the keyword "required" selects (93 rules).
const RuleSet& RequiredRules();

// Edits set by the text: items separated by ','; "all", "required", a rule
// number or a range i-j, each optionally preceded by '~' to remove instead of
// add. An empty text selects all rules. Throws std::invalid_argument on a bad
// item (the items before it have already changed the set).
void ParseRuleList(const std::string& text, RuleSet& set);

// Writes the set as ascending rules, runs of two or more as first-last, items
// separated by ',' (1-3,5,7-9); nothing for an empty set.
void WriteRuleList(std::ostream& os, const RuleSet& set);

// The option behind --misrac. Every occurrence edits the set the previous ones
// left.
class Arg : public ClArgSinglePara, public ClSimpleHelp {
public:
    using ValueType = RuleSet;

    Arg(const char* name, char letter, bool separateAllowed, const char* parameterName,
        const char* helpText);

    void SetValue(const std::string& text) override;
    const RuleSet& Value() const { return value_; }

private:
    RuleSet value_;
};

} // namespace ClMisrac
