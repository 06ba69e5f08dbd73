// The generated MAXQ20 tables against a labeller of our own: every tree of up
// to three levels is labelled by dynamic programming over the costs of the
// grammar files, and the tables must derive the same nonterminals at the same
// cost.
#include "codegen/CgMatcherTables.h"
#include "codegen/TCgInterface.h"

#include "MgGrammar.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <limits>
#include <map>
#include <set>
#include <sstream>

namespace {

constexpr int64_t kNone = std::numeric_limits<int64_t>::max() / 4;

std::string ReadFile(const std::filesystem::path& path) {
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// The vocabulary and every MAXQ20 rule file.
MgGrammar ReadGrammar() {
    std::filesystem::path dir(YEM_MAXQ_GRAMMAR_DIR);
    MgGrammar grammar;
    MgDiagnostics diagnostics;
    MgReadVocabulary("maxq20.voc", ReadFile(dir / "maxq20.voc"), grammar, diagnostics);
    std::vector<std::string> files;
    for (const auto& entry : std::filesystem::directory_iterator(dir)) {
        std::string name = entry.path().filename().string();
        if (name.rfind("maxq20", 0) == 0 && entry.path().extension() == ".rules")
            files.push_back(name);
    }
    std::sort(files.begin(), files.end());
    for (const std::string& file : files)
        MgReadRules(file, ReadFile(dir / file), grammar, diagnostics);
    EXPECT_FALSE(diagnostics.Any()) << diagnostics.Render();
    return grammar;
}

// A labelled tree: the cost of each nonterminal less the cheapest one, and
// the tables' state.
struct Label {
    std::vector<int64_t> cost;
    int state = -1;
    int terminal = -1;
    int64_t base = 0; // the cost of the cheapest nonterminal
    std::string text;
};

class Labeller {
public:
    explicit Labeller(const MgGrammar& g) : g_(g) {
        for (const MgAlternative& a : g.alternatives)
            (a.chain ? chains_ : patterns_[a.terminal]).push_back(&a);
    }

    // The costs of the tree terminal(first, second), closed under the chain
    // rules.
    std::vector<int64_t> Costs(int terminal, const Label* first, const Label* second) const {
        std::vector<int64_t> cost(g_.nonterminals.size(), kNone);
        auto found = patterns_.find(terminal);
        if (found != patterns_.end())
            for (const MgAlternative* a : found->second) {
                int64_t c = a->cost;
                for (int i = 0; i < 2; ++i) {
                    const Label* child = i == 0 ? first : second;
                    if (a->operands[i] >= 0)
                        c = child && child->cost[a->operands[i]] < kNone
                                ? c + child->cost[a->operands[i]]
                                : kNone;
                }
                if (c < cost[a->lhs])
                    cost[a->lhs] = c;
            }
        for (bool changed = true; changed;) {
            changed = false;
            for (const MgAlternative* a : chains_)
                if (cost[a->rhs] < kNone && cost[a->rhs] + a->cost < cost[a->lhs]) {
                    cost[a->lhs] = cost[a->rhs] + a->cost;
                    changed = true;
                }
        }
        return cost;
    }

    // The alternative a rule step of the tables stands for.
    const MgAlternative* Step(int number, int terminal, int lhs, int rhs, const int operands[2]) const {
        for (const MgAlternative& a : g_.alternatives) {
            if (a.number != number)
                continue;
            if (rhs >= 0 ? a.chain && a.rhs == rhs
                         : !a.chain && a.terminal == terminal && a.operands[0] == operands[0] &&
                               a.operands[1] == operands[1] && (lhs < 0 || a.lhs == lhs))
                return &a;
        }
        return nullptr;
    }

private:
    const MgGrammar& g_;
    std::map<int, std::vector<const MgAlternative*>> patterns_;
    std::vector<const MgAlternative*> chains_;
};

class TaRules20TablesTest : public ::testing::Test {
protected:
    TaRules20TablesTest() : grammar_(ReadGrammar()), labeller_(grammar_) {
        for (size_t i = 0; i < grammar_.nonterminals.size(); ++i)
            if (grammar_.nonterminals[i].column >= 0)
                index_[grammar_.nonterminals[i].column] = int(i);
    }

    // The tables' derivation of the nonterminal in the tree: its cost from the
    // grammar and the rule numbers innermost first; cost kNone when there is
    // none, -1 when the derivation has no meaning in the grammar.
    int64_t Derivation(const Label& tree, const Label* first, const Label* second, int nt,
                       std::vector<int>& rules, std::string& why) {
        const CgMatcherTables& t = TaMatcherDescriptor20;
        int a = -1, b = -1;
        int column = grammar_.nonterminals[nt].column;
        int entry = t.SelectRule(tree.state, column, a, b);
        if (entry < 0)
            return kNone;
        int operands[2] = {a < 0 ? -1 : index_.at(a), b < 0 ? -1 : index_.at(b)};
        int64_t cost = 0;
        for (int i = 0; i < 2; ++i)
            if (operands[i] >= 0) {
                const Label* child = i == 0 ? first : second;
                if (!child || child->cost[operands[i]] >= kNone) {
                    why = "operand not derivable";
                    return -1;
                }
                cost += child->cost[operands[i]];
            }
        std::vector<int> steps;
        for (int e = entry; !t.IsPattern(e); e = t.InnerRule(e))
            steps.insert(steps.begin(), t.ActionNumber(e));
        const MgAlternative* alt =
            labeller_.Step(steps.empty() ? -1 : steps[0], tree.terminal, steps.empty() ? nt : -1, -1,
                           operands);
        if (!alt) {
            why = "no pattern";
            return -1;
        }
        cost += alt->cost;
        int lhs = alt->lhs;
        rules = steps;
        for (size_t i = 1; i < steps.size(); ++i) {
            alt = labeller_.Step(steps[i], -1, -1, lhs, operands);
            if (!alt) {
                why = "no chain from " + grammar_.nonterminals[lhs].name;
                return -1;
            }
            cost += alt->cost;
            lhs = alt->lhs;
        }
        if (lhs != nt) {
            why = "derives " + grammar_.nonterminals[lhs].name;
            return -1;
        }
        return cost;
    }

    // Labels the tree by both labellers and compares them; true when the tree
    // derives anything.
    bool Check(Label& tree, const Label* first, const Label* second) {
        const CgMatcherTables& t = TaMatcherDescriptor20;
        int arity = grammar_.terminals[tree.terminal].arity;
        tree.state = arity == 0   ? t.LeafState(tree.terminal)
                     : arity == 1 ? t.UnaryState(tree.terminal, first->state)
                                  : t.BinaryState(tree.terminal, first->state, second->state);
        tree.cost = labeller_.Costs(tree.terminal, first, second);
        int64_t least = *std::min_element(tree.cost.begin(), tree.cost.end());
        if (least >= kNone) {
            EXPECT_TRUE(tree.state < 0 || AllNone(tree)) << tree.text;
            return false;
        }
        for (int64_t& c : tree.cost)
            if (c < kNone)
                c -= least;
        tree.base = least + (first ? first->base : 0) + (second ? second->base : 0);
        for (size_t nt = 0; nt < grammar_.nonterminals.size(); ++nt) {
            if (grammar_.nonterminals[nt].column < 0)
                continue;
            std::vector<int> rules;
            std::string why;
            int64_t derived = tree.state < 0 ? kNone
                                              : Derivation(tree, first, second, int(nt), rules, why);
            int64_t expected = tree.cost[nt] < kNone ? tree.cost[nt] + least : kNone;
            EXPECT_EQ(derived, expected) << tree.text << " as " << grammar_.nonterminals[nt].name
                                         << " " << why;
        }
        return true;
    }

    bool AllNone(const Label& tree) {
        int a, b;
        for (const auto& [column, nt] : index_)
            if (TaMatcherDescriptor20.SelectRule(tree.state, column, a, b) >= 0)
                return false;
        return true;
    }

    // The operand nonterminals of the terminal's patterns at a position.
    std::set<int> OperandsAt(int terminal, int position) const {
        std::set<int> nts;
        for (const MgAlternative& a : grammar_.alternatives)
            if (!a.chain && a.terminal == terminal && a.operands[position] >= 0)
                nts.insert(a.operands[position]);
        return nts;
    }

    // What a parent can tell of a child at the position: its costs of the
    // operand nonterminals there, less the cheapest.
    std::vector<int64_t> Projection(const Label& child, const std::set<int>& nts) const {
        std::vector<int64_t> p;
        for (int nt : nts)
            p.push_back(child.cost[nt]);
        int64_t least = p.empty() ? 0 : *std::min_element(p.begin(), p.end());
        for (int64_t& c : p)
            if (c < kNone)
                c -= least;
        return p;
    }

    MgGrammar grammar_;
    Labeller labeller_;
    std::map<int, int> index_; // column to nonterminal index
};

TEST_F(TaRules20TablesTest, TablesAgreeWithDynamicProgrammingToThreeLevels) {
    std::vector<Label> trees;
    std::set<std::vector<int64_t>> seen;
    size_t checked = 0;
    auto keep = [&](Label& tree) {
        if (seen.insert(tree.cost).second)
            trees.push_back(tree);
    };
    for (const MgTerminal& terminal : grammar_.terminals)
        if (terminal.arity == 0) {
            Label leaf;
            leaf.terminal = terminal.number;
            leaf.text = terminal.name;
            if (Check(leaf, nullptr, nullptr))
                keep(leaf);
        }
    for (int level = 2; level <= 3; ++level) {
        size_t known = trees.size();
        for (const MgTerminal& terminal : grammar_.terminals) {
            if (terminal.arity == 0)
                continue;
            // One child of each kind a parent can tell apart; children that the
            // tables cannot tell apart must be of one kind.
            std::vector<std::vector<size_t>> kinds(2);
            for (int position = 0; position < terminal.arity; ++position) {
                std::set<int> nts = OperandsAt(terminal.number, position);
                std::map<std::vector<int64_t>, size_t> byProjection;
                std::map<int, std::vector<int64_t>> byColumn;
                const CgTerminalRecord& record = TaMatcherDescriptor20.terminals[terminal.number];
                const int16_t* map = position == 0 ? record.firstMap : record.secondMap;
                for (size_t i = 0; i < known; ++i) {
                    std::vector<int64_t> projection = Projection(trees[i], nts);
                    if (byProjection.emplace(projection, i).second)
                        kinds[position].push_back(i);
                    int column = trees[i].state < 0 ? -1 : map[trees[i].state];
                    auto [it, fresh] = byColumn.emplace(column, projection);
                    EXPECT_TRUE(fresh || it->second == projection)
                        << terminal.name << " cannot tell " << trees[i].text << " apart";
                }
            }
            if (terminal.arity == 1)
                kinds[1] = {size_t(-1)};
            for (size_t i : kinds[0])
                for (size_t j : kinds[1]) {
                    if (i >= known || (terminal.arity == 2 && j >= known))
                        continue;
                    Label tree;
                    tree.terminal = terminal.number;
                    const Label* second = terminal.arity == 2 ? &trees[j] : nullptr;
                    tree.text = terminal.name + "(" + trees[i].text +
                                (second ? ", " + second->text : "") + ")";
                    Label first = trees[i];
                    Label secondCopy = second ? *second : Label();
                    ++checked;
                    if (Check(tree, &first, second ? &secondCopy : nullptr) && level < 3)
                        keep(tree);
                }
        }
    }
    EXPECT_GT(trees.size(), 20u);
    EXPECT_GT(checked, 500u);

    // Each pattern rule over its cheapest operands is chosen, unless a rule
    // listed here as its specialisation covers those operands better.
    const std::map<int, std::set<int>> specialised = {
        // A constant is as cheap in A[0] as in any register.
        {8, {9}}, {11, {9}},
        // Compares with a constant: the immediate forms, and the sign tests
        // for zero.
        {345, {339}}, {346, {352}}, {348, {342}}, {349, {355}}, {351, {339}}, {353, {341}},
        {354, {342}}, {356, {344}}, {360, {366}}, {361, {367}}, {363, {369}}, {364, {370}},
        {372, {376}}, {373, {377}}, {374, {378}}, {375, {379}},
        // A block argument's size in a register: a small constant is as
        // cheap in an 8-bit register, and both take one action.
        {484, {483}},
        // Two constants fold; a constant shift count takes the shift
        // sequences.
        {242, {27}}, {244, {28}}, {256, {258}}, {257, {259}}, {260, {262}}, {261, {263}},
        // Loads: a static object's own label, or its label plus a constant,
        // over the label operand and the index register; a null address is
        // as cheap in an 8-bit register.
        {85, {79}}, {87, {81}}, {88, {82}}, {89, {83}}, {90, {84}},
        {123, {111}}, {124, {112}}, {125, {113}}, {126, {114}},
        {129, {105}}, {130, {106}}, {131, {107}}, {132, {108}}, {135, {141}}, {137, {143}},
        {153, {151}}, {154, {152}}, {157, {155}}, {158, {156}}, {163, {161}}, {164, {162}},
        {167, {166}},
        // Stores to a constant address take the immediate; an I/O register
        // with a zero offset is the same for both offset widths.
        {209, {203}}, {210, {205}}, {211, {207}}, {212, {206}}, {213, {208}}, {217, {206}},
        {219, {208}}, {220, {203}}, {221, {205}}, {222, {207}}, {224, {206}}, {225, {208}},
        {313, {312}}, {315, {314}},
        // A constant zero as a switch value: the widest form, whose compares
        // hold for every width.
        {491, {493}}, {492, {493}}, {494, {496}}, {495, {496}},
        // A constant zero as a block address is as cheap in an 8-bit register.
        {541, {540}}, {545, {544}}, {549, {548}}, {550, {546}}, {551, {547}}, {552, {548}}, {553, {548}},
        {557, {556}}, {561, {560}}, {565, {564}}, {566, {562}}, {567, {563}}, {568, {564}}, {569, {564}},
        {605, {604}}, {609, {608}}, {613, {612}}, {614, {610}}, {615, {611}}, {616, {612}}, {617, {612}},
        // A bit written from a constant zero: the constant form.
        {534, {530}}, {535, {531}}, {536, {532}}, {537, {533}},
    };
    for (const MgAlternative& a : grammar_.alternatives) {
        if (a.chain || a.number < 0 || grammar_.nonterminals[a.lhs].column < 0)
            continue;
        const Label* children[2] = {nullptr, nullptr};
        for (int i = 0; i < 2; ++i)
            if (a.operands[i] >= 0)
                for (const Label& t : trees)
                    if (t.cost[a.operands[i]] < kNone &&
                        (!children[i] || t.cost[a.operands[i]] + t.base <
                                             children[i]->cost[a.operands[i]] + children[i]->base))
                        children[i] = &t;
        if ((a.operands[0] >= 0 && !children[0]) || (a.operands[1] >= 0 && !children[1]))
            continue; // an operand no tree delivers yet
        Label tree;
        tree.terminal = a.terminal;
        tree.text = grammar_.terminals[a.terminal].name;
        Label first = children[0] ? *children[0] : Label();
        Label second = children[1] ? *children[1] : Label();
        Check(tree, children[0] ? &first : nullptr, children[1] ? &second : nullptr);
        std::vector<int> rules;
        std::string why;
        ASSERT_LT(Derivation(tree, children[0] ? &first : nullptr, children[1] ? &second : nullptr,
                             a.lhs, rules, why),
                  kNone)
            << a.number;
        int chosen = rules.empty() ? -1 : rules[0];
        auto listed = specialised.find(a.number);
        EXPECT_TRUE(chosen == a.number ||
                    (listed != specialised.end() && listed->second.count(chosen)))
            << "rule " << a.number << " over " << (children[0] ? children[0]->text : "")
            << (children[1] ? ", " + children[1]->text : "") << " reduces through " << chosen;
    }
}

} // namespace
