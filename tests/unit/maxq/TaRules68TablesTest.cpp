// The MAXQ68 grammar against the MAXQ20 one: the rule pairs of the two cores
// have the same patterns and, but for the rules that differ, the same actions;
// the register classes of the shared actions move to the MAXQ68 numbers.
#include "maxq/maxq_support.h"

#include "codegen/CgMatcherTables.h"
#include "codegen/TCgInterface.h"
#include "target/maxq/TaRulesSupport.h"

#include "MgGrammar.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>

namespace {

std::string ReadFile(const std::filesystem::path& path) {
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// The vocabulary and every rule file of the core ("maxq20" or "maxq68").
MgGrammar ReadGrammar(const std::string& core) {
    std::filesystem::path dir(YEM_MAXQ_GRAMMAR_DIR);
    MgGrammar grammar;
    MgDiagnostics diagnostics;
    MgReadVocabulary(core + ".voc", ReadFile(dir / (core + ".voc")), grammar, diagnostics);
    std::set<std::string> files;
    for (const auto& entry : std::filesystem::directory_iterator(dir)) {
        std::string name = entry.path().filename().string();
        if (name.rfind(core, 0) == 0 && entry.path().extension() == ".rules")
            files.insert(name);
    }
    for (const std::string& file : files)
        MgReadRules(file, ReadFile(dir / file), grammar, diagnostics);
    MgCheckGrammar(grammar, diagnostics);
    EXPECT_FALSE(diagnostics.Any()) << diagnostics.Render();
    return grammar;
}

// The MAXQ20 rule with the pattern of a MAXQ68 rule; -1 for the rules of
// MAXQ68 alone.
int Maxq20Counterpart(int n) {
    if (n <= 66)
        return n;
    if (n >= 68 && n <= 73)
        return n - 1;
    if (n >= 75 && n <= 134)
        return n - 2;
    if (n >= 135 && n <= 137)
        return n == 135 ? 134 : n == 136 ? 136 : 138;
    if (n >= 156 && n <= 179)
        return n - 5;
    if (n >= 181 && n <= 186)
        return n - 6;
    if (n >= 188 && n <= 197)
        return n - 7;
    if (n >= 199 && n <= 490)
        return n - 8;
    if (n == 493 || n == 494)
        return n - 10;
    if (n >= 497 && n <= 614)
        return n - 12;
    if (n >= 616 && n <= 644 && n % 2 == 0)
        return 603 + (n - 616) / 2;
    if (n == 646)
        return 618;
    return -1;
}

// The MAXQ68 rules whose actions may differ from their counterparts'.
bool MayDiffer(int n) {
    static const std::pair<int, int> ranges[] = {
        {23, 23},   {30, 32},   {41, 41},   {53, 53},   {75, 76},   {136, 137}, {199, 200},
        {205, 233}, {301, 301}, {307, 307}, {326, 326}, {332, 333}, {489, 496}, {503, 510},
        {550, 581}, {614, 645}};
    for (const auto& [low, high] : ranges)
        if (n >= low && n <= high)
            return true;
    return false;
}

// The MAXQ68 rules of no MAXQ20 counterpart.
bool NewOnMaxq68(int n) {
    return n == 67 || n == 74 || (n >= 138 && n <= 155) || n == 180 || n == 187 || n == 198 ||
           n == 491 || n == 492 || n == 495 || n == 496 || (n >= 615 && n <= 645 && n % 2 == 1);
}

// The alternatives of a rule by names: "lhs: TERMINAL(a, b)" or "lhs: rhs".
std::multiset<std::string> Patterns(const MgGrammar& g, int number) {
    std::multiset<std::string> out;
    auto nt = [&](int i) { return g.nonterminals[i].name; };
    for (const MgAlternative& a : g.alternatives) {
        if (a.number != number)
            continue;
        std::string text = nt(a.lhs) + ": ";
        if (a.chain) {
            text += nt(a.rhs);
        } else {
            text += g.terminals[a.terminal].name;
            if (a.operands[0] >= 0)
                text += "(" + nt(a.operands[0]) +
                        (a.operands[1] >= 0 ? ", " + nt(a.operands[1]) : std::string()) + ")";
        }
        out.insert(text);
    }
    return out;
}

class TaRules68TablesTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        m20_ = new MgGrammar(ReadGrammar("maxq20"));
        m68_ = new MgGrammar(ReadGrammar("maxq68"));
    }
    static void TearDownTestSuite() {
        delete m20_;
        delete m68_;
    }
    static MgGrammar* m20_;
    static MgGrammar* m68_;
};

MgGrammar* TaRules68TablesTest::m20_ = nullptr;
MgGrammar* TaRules68TablesTest::m68_ = nullptr;

TEST_F(TaRules68TablesTest, RulePairsHaveTheSamePatternsAndActions) {
    int pairs = 0;
    for (const auto& [n, rule] : m68_->rules) {
        int k = Maxq20Counterpart(n);
        if (k < 0) {
            EXPECT_TRUE(NewOnMaxq68(n)) << "MAXQ68 rule " << n << " has no counterpart";
            continue;
        }
        EXPECT_FALSE(NewOnMaxq68(n)) << n;
        auto counterpart = m20_->rules.find(k);
        if (counterpart == m20_->rules.end())
            continue;
        ++pairs;
        EXPECT_EQ(Patterns(*m68_, n), Patterns(*m20_, k)) << "MAXQ68 " << n << ", MAXQ20 " << k;
        if (MayDiffer(n))
            continue;
        for (int which = 0; which < 3; ++which)
            EXPECT_EQ(rule.actions[which], counterpart->second.actions[which])
                << "MAXQ68 " << n << " action " << char('A' + which);
    }
    EXPECT_GT(pairs, 200);
}

// The families written for MAXQ68 hold every rule that MAXQ20 has.
TEST_F(TaRules68TablesTest, WrittenFamiliesAreComplete) {
    static const std::pair<int, int> written[] = {
        {0, 233}, {246, 248}, {320, 335}, {402, 404}, {409, 424}, {441, 456}, {473, 480}};
    for (const auto& [low, high] : written)
        for (int n = low; n <= high; ++n) {
            int k = Maxq20Counterpart(n);
            if (k >= 0 && m20_->rules.count(k)) {
                EXPECT_TRUE(m68_->rules.count(n)) << "MAXQ68 lacks " << n << " (MAXQ20 " << k << ")";
            }
        }
    // The forms of MAXQ68 alone, over the code-space address forms and the
    // whole-word accesses of auto objects.
    for (int n : {67, 74, 138, 143, 144, 149, 150, 155, 180, 187, 198})
        EXPECT_TRUE(m68_->rules.count(n)) << n;
}

TEST_F(TaRules68TablesTest, TerminalArities) {
    const CgMatcherTables& t = TaMatcherDescriptor68;
    int counts[3] = {0, 0, 0};
    for (int i = 0; i < t.terminalCount; ++i)
        ++counts[!t.terminals[i].firstMap ? 0 : !t.terminals[i].secondMap ? 1 : 2];
    EXPECT_EQ(counts[0], 22);
    EXPECT_EQ(counts[1], 73);
    EXPECT_EQ(counts[2], 131);
}

// Every MAXQ20 class is, under the class map, the MAXQ68 class of the same
// registers.
TEST_F(TaRules68TablesTest, ClassMapPairsClassesOfTheSameRegisters) {
    UseConfig maxq68({"--core=MAXQ68"});
    ASSERT_EQ(m20_->classes.size(), 52u);
    ASSERT_EQ(m68_->classes.size(), 54u);
    auto members = [](const MgGrammar& g, int c) {
        std::vector<std::string> names;
        for (int r : g.classes[c].members)
            names.push_back(g.registers[r].name);
        return names;
    };
    for (int c = 0; c < 52; ++c)
        EXPECT_EQ(members(*m68_, TaRules20::CoreClass(c)), members(*m20_, c)) << c;
    EXPECT_EQ(members(*m68_, TaRules20::kClass68Dp1), std::vector<std::string>{"DP1"});
    EXPECT_EQ(members(*m68_, TaRules20::kClass68Cp), std::vector<std::string>{"CP"});
}

// A MAXQ20 class from 7 up is two higher on MAXQ68, where DP[1] and CP take 7
// and 8.
TEST(TaRules68ClassesTest, ClassMapFollowsTheCore) {
    const std::pair<int32_t, int32_t> map[] = {{0, 0}, {3, 3}, {6, 6}, {7, 9},
                                               {9, 11}, {12, 14}, {49, 51}, {51, 53}};
    {
        UseConfig maxq20({});
        for (const auto& [from, to] : map)
            EXPECT_EQ(TaRules20::CoreClass(from), from) << from;
    }
    UseConfig maxq68({"--core=MAXQ68"});
    for (const auto& [from, to] : map)
        EXPECT_EQ(TaRules20::CoreClass(from), to) << from;
}

} // namespace
