/*
 * Checks the global MISRA rule sets by asking whether single rules are enabled and by comparing
 * the printed report with fixed texts. The fixture installs a recording handler on the console, so
 * the report comes back as one string for each message. The enabled set and the verbose flag are
 * globals, so they are set up before each test and reset after it.
 */
#include "console/MsConsole.h"
#include "parser/PaMisra.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

namespace {

// Keeps the text of every information text the console sends.
class TextRecorder : public MsMessageHandler {
public:
    std::vector<std::string> texts;
    void Handle(const MsMessage& m) override {
        std::ostringstream os;
        uint16_t column = 0;
        m.Render(column, 0, false, os);
        texts.push_back(os.str());
    }
};

class MisraRulesTest : public ::testing::Test {
protected:
    void SetUp() override {
        MsConsole::Instance().SetMessageHandler(&recorder_);
        MsConsole::Instance().Start();
        misra_enabled_rules.Clear();
        misra_verbose = true;
    }
    void TearDown() override {
        misra_enabled_rules.Clear();
        misra_verbose = false;
    }
    std::vector<std::string> Report() {
        // Dropping the earlier texts lets one test call this repeatedly and compare each report
        // alone.
        recorder_.texts.clear();
        misra_report_rules();
        return recorder_.texts;
    }
    TextRecorder recorder_;
};

TEST_F(MisraRulesTest, UncheckedRules) {
    EXPECT_EQ(misra_unchecked_rules.Word(0), 0x0760C02Eu);
    EXPECT_EQ(misra_unchecked_rules.Word(1), 0x0001C500u);
    EXPECT_EQ(misra_unchecked_rules.Word(2), 0x12210027u);
    EXPECT_EQ(misra_unchecked_rules.Word(3), 0x00182644u);
}

TEST_F(MisraRulesTest, RuleEnabledOnlyForRulesOfTheSet) {
    misra_enabled_rules.Add(1);
    misra_enabled_rules.Add(127);
    // Ids that were not added, even 0 or 4000000000, must answer false.
    struct Case {
        unsigned rule;
        bool enabled;
    } cases[] = {{0, false},  {1, true},    {2, false},
                 {127, true}, {128, false}, {4000000000u, false}};
    for (const Case& c : cases)
        EXPECT_EQ(misra_rule_enabled(c.rule), c.enabled) << c.rule;
}

TEST_F(MisraRulesTest, ReportListsEnabledAndCheckedRules) {
    // Rules 2, 3 and 4 are in the unchecked set, so 1-5 shrinks to 1,5 in the second list. Two
    // neighbours already form a range, as in 9-10.
    for (unsigned rule : {1u, 2u, 3u, 4u, 5u, 7u, 9u, 10u})
        misra_enabled_rules.Add(rule);
    std::vector<std::string> expected = {
        "\n  Enabled MISRA C rules: 1-5,7,9-10\n",
        "  Checked MISRA C rules: 1,5,7,9-10\n",
        "\n",
    };
    EXPECT_EQ(Report(), expected);

    misra_enabled_rules.Clear();
    misra_enabled_rules.Add(127);
    expected = {"\n  Enabled MISRA C rules: 127\n", "  Checked MISRA C rules: 127\n", "\n"};
    EXPECT_EQ(Report(), expected);

    misra_enabled_rules.Clear();
    expected = {"\n  Enabled MISRA C rules: \n", "  Checked MISRA C rules: \n", "\n"};
    EXPECT_EQ(Report(), expected) << "empty lists are still written";

    misra_verbose = false;
    EXPECT_TRUE(Report().empty());
}

} // namespace
