#include "cmdline/ClMisrac.h"
#include "cmdline/ClParser.h"

#include <gtest/gtest.h>

#include <set>
#include <sstream>
#include <stdexcept>

namespace {

using ClMisrac::RuleSet;

std::string ListOf(const RuleSet& set) {
    std::ostringstream os;
    ClMisrac::WriteRuleList(os, set);
    return os.str();
}

const char kNotRequired[] =
    "2-4,10,12-13,15,18,22-23,27-28,36,40-41,44,47-49,51,55,60,63,66-67,81-82,85-86,92-93,97,"
    "101-102";

TEST(ClMisracRequiredRules, ExactlyTheNinetyThreeRules) {
    const std::set<unsigned> notRequired = {2,  3,  4,  10, 12, 13, 15, 18, 22,  23, 27, 28,
                                            36, 40, 41, 44, 47, 48, 49, 51, 55,  60, 63, 66,
                                            67, 81, 82, 85, 86, 92, 93, 97, 101, 102};
    const RuleSet& required = ClMisrac::RequiredRules();
    EXPECT_EQ(required.Count(), 93u);
    for (unsigned rule = 1; rule <= 127; ++rule)
        EXPECT_EQ(required.Has(rule), notRequired.count(rule) == 0) << "rule " << rule;
    EXPECT_FALSE(required.Has(0));
    EXPECT_FALSE(required.Has(128));
    EXPECT_EQ(required.Word(3) & 0x80000000u, 0u);
}

TEST(ClMisracParseRuleList, Selections) {
    struct {
        const char* text;
        const char* rules;
    } cases[] = {
        {"", "1-127"},
        {"all", "1-127"},
        {"required,~10", nullptr}, // the required rules
        {"all,~required", kNotRequired},
        {"120-130", "120-127"},
        {"200", ""},
        {"5-3", ""},
        {"1,2,3,5,7,8,9", "1-3,5,7-9"},
        {"1-2", "1-2"},
        {"127", "127"},
        {"0x10,010", "8,16"},
        {"1,", "1"},
        {"all,~5-10", "1-4,11-127"},
        {"all,~all,3", "3"},
        {"1-10,~required", "2-4,10"},
        {"5--3", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        RuleSet set;
        ClMisrac::ParseRuleList(c.text, set);
        if (c.rules)
            EXPECT_EQ(ListOf(set), c.rules);
        else
            EXPECT_EQ(set, ClMisrac::RequiredRules());
    }
}

TEST(ClMisracParseRuleList, BadItems) {
    const std::string expected = ". Expected 'all', 'required', an integer, or an integer range";
    struct {
        const char* text;
        std::string message;
        const char* rulesLeft; // the items before the bad one stay applied
    } cases[] = {
        {"1,,2", "Invalid argument: \"\"" + expected, "1"},
        {"All", "Invalid argument: \"All\"" + expected, ""},
        {"3,~x", "Invalid argument: \"x\"" + expected, "3"},
        {",1", "Invalid argument: \"\"" + expected, ""},
        {"-1", "Invalid argument: \"-1\"" + expected, ""},
        {"1-x", "Expected an integer: 'x'", ""},
        {"1x", "Expected an integer: '1x'", ""},
        {"1-", "Expected an integer: ''", ""},
        {"08", "Expected an integer: '08'", ""},
        {"4,0-3", "Invalid argument: \"0-3\". Rules are numbered from 1", "4"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        RuleSet set;
        try {
            ClMisrac::ParseRuleList(c.text, set);
            ADD_FAILURE() << "no exception";
        } catch (const std::invalid_argument& e) {
            EXPECT_EQ(e.what(), c.message);
        }
        EXPECT_EQ(ListOf(set), c.rulesLeft);
    }
}

TEST(ClMisracArg, OptionEditsOneSet) {
    ClMisrac::Arg misrac("misrac", 0, false, "arg,arg,...", "Enable MISRA C diagnostics");
    ClToken value;
    // No separate form: the option alone is complete and selects every rule.
    EXPECT_EQ(misrac.Match(ClToken{"--misrac", {}}, value), 1);
    misrac.SetValue(value.text);
    EXPECT_EQ(misrac.Value().Count(), 127u);
    misrac.SetValue("~required");
    EXPECT_EQ(ListOf(misrac.Value()), kNotRequired);
}

} // namespace
