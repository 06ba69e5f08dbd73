// The matcher tables: the toy grammar's generated automaton against a plain
// dynamic-programming labeller, the lookups' checks, the generator's
// diagnostics and determinism, and the shape of the MAXQ descriptors.

#include "codegen/TCgInterface.h"
#include "codegen/codegen_support.h"

#include "MgGrammar.h"

#include <gtest/gtest.h>

#include <climits>
#include <fstream>
#include <random>
#include <sstream>

namespace {

using namespace Toy;

constexpr int kInf = INT_MAX / 4;

// The toy grammar as the test's own table (toy.rules): rule number (-1
// without action), lhs, pattern terminal (-1 for a chain) with operands, or
// the nonterminal a chain derives from, and the cost.
struct Rule {
    int number, lhs, terminal, a, b, rhs, cost;
};
const Rule kRules[] = {
    {1, goal, STMT, reg, -1, -1, 1},   {2, goal, STMT, mem, -1, -1, 1},
    {13, goal, -1, -1, -1, c3, 1},     {-1, imm, ZERO, -1, -1, -1, 0},
    {4, imm, CONST, -1, -1, -1, 0},    {3, reg, -1, -1, -1, imm, 1},
    {-1, reg, REG8, -1, -1, -1, 0},    {-1, reg, REG16, -1, -1, -1, 0},
    {-1, addr, VAR, -1, -1, -1, 0},    {20, swadd, ADD, imm, reg, -1, 0},
    {5, reg, ADD, reg, reg, -1, 2},    {5, reg, ADD, reg, imm, -1, 1},
    {5, reg, -1, -1, -1, swadd, 1},    {6, reg, LOAD, addr, -1, -1, 1},
    {7, reg, LOAD, reg, -1, -1, 2},    {8, mem, STORE, addr, reg, -1, 1},
    {9, mem, STORE, reg, reg, -1, 3},  {18, reg, NEG, reg, -1, -1, 1},
    {10, c1, LEAF, -1, -1, -1, 1},     {11, c2, -1, -1, -1, c1, 1},
    {12, c3, -1, -1, -1, c2, 1},       {16, cyca, -1, -1, -1, reg, 2},
    {14, cycb, -1, -1, -1, cyca, 1},   {15, cyca, -1, -1, -1, cycb, 1},
    {17, reg, -1, -1, -1, cycb, 1},
};
const int kArity[kTerminals] = {1, 0, 0, 0, 1, 2, 2, 1, 0, 0, 0, 0};
constexpr int kNonterminals = swadd + 1;

struct Node {
    int terminal;
    int operands[2] = {-1, -1}; // node indexes
};

// Minimum costs of every nonterminal by dynamic programming over the tree,
// operands first.
std::vector<std::vector<int>> Label(const std::vector<Node>& tree) {
    std::vector<std::vector<int>> cost(tree.size(), std::vector<int>(kNonterminals, kInf));
    for (size_t i = 0; i < tree.size(); ++i) {
        std::vector<int>& c = cost[i];
        for (const Rule& r : kRules) {
            if (r.terminal != tree[i].terminal)
                continue;
            int total = r.cost;
            for (int k = 0; k < 2; ++k) {
                int nt = k == 0 ? r.a : r.b;
                if (nt >= 0)
                    total += cost[tree[i].operands[k]][nt];
            }
            c[r.lhs] = std::min(c[r.lhs], std::min(total, kInf));
        }
        for (bool changed = true; changed;) {
            changed = false;
            for (const Rule& r : kRules) {
                if (r.terminal >= 0 || c[r.rhs] >= kInf)
                    continue;
                if (c[r.rhs] + r.cost < c[r.lhs]) {
                    c[r.lhs] = c[r.rhs] + r.cost;
                    changed = true;
                }
            }
        }
    }
    return cost;
}

// A random tree in operand-first order (the root last).
std::vector<Node> RandomTree(std::mt19937& random, int depth) {
    std::vector<Node> tree;
    struct Item {
        int depth;
        int parent;
        int slot;
    };
    // Built top-down into a list, then reversed into operand-first order.
    std::vector<Node> topDown;
    std::vector<Item> pending{{depth, -1, 0}};
    std::vector<std::pair<int, int>> links; // (parent, slot) per node
    while (!pending.empty()) {
        Item item = pending.back();
        pending.pop_back();
        int terminal;
        do {
            terminal = static_cast<int>(random() % kTerminals);
        } while (item.depth == 0 && kArity[terminal] > 0);
        int index = static_cast<int>(topDown.size());
        topDown.push_back({terminal});
        links.push_back({item.parent, item.slot});
        for (int k = 0; k < kArity[terminal]; ++k)
            pending.push_back({item.depth - 1, index, k});
    }
    int n = static_cast<int>(topDown.size());
    for (int i = n - 1; i >= 0; --i)
        tree.push_back(topDown[i]);
    // Node i of topDown is node n-1-i of tree.
    for (int i = 0; i < n; ++i)
        if (links[i].first >= 0)
            tree[n - 1 - links[i].first].operands[links[i].second] = n - 1 - i;
    return tree;
}

int StateOf(const std::vector<Node>& tree, const std::vector<int>& states, size_t i) {
    const CgMatcherTables& t = ToyMatcherTables;
    const Node& n = tree[i];
    switch (kArity[n.terminal]) {
    case 0: return t.LeafState(n.terminal);
    case 1: return t.UnaryState(n.terminal, states[n.operands[0]]);
    default: return t.BinaryState(n.terminal, states[n.operands[0]], states[n.operands[1]]);
    }
}

// The cost of the derivation that the tables choose for nonterminal nt at
// node i, given the chosen costs of its operands; kInf when there is none.
int ChosenCost(const std::vector<Node>& tree, const std::vector<int>& states,
               const std::vector<std::vector<int>>& chosen, size_t i, int nt) {
    const CgMatcherTables& t = ToyMatcherTables;
    int a = -1, b = -1;
    int rule = t.SelectRule(states[i], nt, a, b);
    if (rule < 0)
        return kInf;
    std::vector<int> actions; // innermost first
    for (int e = rule; !t.IsPattern(e); e = t.InnerRule(e))
        actions.insert(actions.begin(), t.ActionNumber(e));
    const Node& n = tree[i];
    int operands = (a >= 0 ? chosen[n.operands[0]][a] : 0) + (b >= 0 ? chosen[n.operands[1]][b] : 0);
    auto pattern = [&](int number, int lhs) -> const Rule* {
        for (const Rule& r : kRules)
            if (r.number == number && r.terminal == n.terminal && r.a == a && r.b == b &&
                (lhs < 0 || r.lhs == lhs))
                return &r;
        return nullptr;
    };
    int lhs, cost;
    size_t next = 0;
    if (!actions.empty() && pattern(actions[0], -1)) {
        const Rule* r = pattern(actions[0], -1);
        lhs = r->lhs;
        cost = r->cost + operands;
        next = 1;
    } else {
        // The pattern has no action; its nonterminal is the one the first
        // chain derives from, or nt itself.
        int want = nt;
        if (!actions.empty())
            for (const Rule& r : kRules)
                if (r.number == actions[0] && r.terminal < 0)
                    want = r.rhs;
        const Rule* r = pattern(-1, want);
        EXPECT_NE(r, nullptr) << "no pattern without action for nt " << nt;
        if (!r)
            return kInf;
        lhs = r->lhs;
        cost = r->cost + operands;
    }
    for (; next < actions.size(); ++next) {
        const Rule* step = nullptr;
        for (const Rule& r : kRules)
            if (r.number == actions[next] && r.terminal < 0 && r.rhs == lhs)
                step = &r;
        EXPECT_NE(step, nullptr) << "rule " << actions[next] << " does not chain from " << lhs;
        if (!step)
            return kInf;
        lhs = step->lhs;
        cost += step->cost;
    }
    EXPECT_EQ(lhs, nt);
    return cost;
}

TEST(MatcherTablesTest, ToyTablesChooseTheCheapestDerivations) {
    std::mt19937 random(12345);
    int reducible = 0;
    for (int round = 0; round < 3000; ++round) {
        std::vector<Node> tree = RandomTree(random, 1 + round % 5);
        std::vector<std::vector<int>> best = Label(tree);
        std::vector<int> states(tree.size(), -1);
        std::vector<std::vector<int>> chosen(tree.size(), std::vector<int>(kNonterminals, kInf));
        for (size_t i = 0; i < tree.size(); ++i) {
            states[i] = StateOf(tree, states, i);
            bool any = false;
            for (int nt = 0; nt < kColumns; ++nt) {
                chosen[i][nt] = ChosenCost(tree, states, chosen, i, nt);
                ASSERT_EQ(chosen[i][nt], best[i][nt])
                    << "round " << round << " node " << i << " nt " << nt;
                any = any || best[i][nt] < kInf;
            }
            EXPECT_EQ(states[i] >= 0, any) << "round " << round << " node " << i;
        }
        reducible += best.back()[goal] < kInf;
    }
    // The random trees exercise both outcomes.
    EXPECT_GT(reducible, 100);
    EXPECT_LT(reducible, 2900);
}

TEST(MatcherTablesTest, ToyDescriptorShape) {
    const CgMatcherTables& t = ToyMatcherTables;
    EXPECT_EQ(t.terminalCount, kTerminals);
    EXPECT_EQ(t.lookup->nonterminalCount, kColumns);
    EXPECT_EQ(t.derivations[0].a, -1);
    EXPECT_EQ(t.derivations[0].b, -1);
    EXPECT_EQ(t.actionCount, 21);
    EXPECT_EQ(t.resultNodeSize, static_cast<int32_t>(sizeof(CgRewriteNode)));
    // A terminal no rule takes has no state.
    EXPECT_EQ(t.LeafState(NOPE), -1);
    // The order and regvar attributes.
    EXPECT_EQ(t.SwapByte(STORE), 1);
    EXPECT_EQ(t.SwapByte(ADD), 0);
    EXPECT_EQ(t.lowestRegvarTerminal, REG8);
    EXPECT_EQ(t.highestRegvarTerminal, REG16);
    EXPECT_EQ(t.RegvarNumber(REG16), 1);
    // Action tables by rule number: rule 13 has all three, rule 19 none.
    EXPECT_NE(t.regalActions[13], nullptr);
    EXPECT_NE(t.codegenActions[13], nullptr);
    EXPECT_NE(t.commonActions[13], nullptr);
    EXPECT_EQ(t.commonActions[3], nullptr);
    EXPECT_EQ(t.regalActions[19], nullptr);
    // A numbered chain over a pattern without action: reg from ZERO is
    // rule 3 over the bare pattern.
    int a = 0, b = 0;
    int rule = t.SelectRule(t.LeafState(ZERO), reg, a, b);
    ASSERT_GE(rule, t.patternCount);
    EXPECT_EQ(t.ActionNumber(rule), 3);
    EXPECT_EQ(t.InnerRule(rule), 0);
    EXPECT_EQ(a, -1);
    // imm from ZERO needs no step at all.
    EXPECT_EQ(t.SelectRule(t.LeafState(ZERO), imm, a, b), 0);
}

TEST(MatcherTablesTest, RegisterTables) {
    const CgMatcherTables& t = ToyMatcherTables;
    // Units: R0L R0H R1L R1H X; R0 = R0L R0H, R1 = R1L R1H, R01 = R0 R1, ALL
    // covers R01 and X. Classes: 0 bytes, 1 words, 2 pair, 3 r0, 4 r1, 5 x,
    // 6 all.
    EXPECT_EQ(t.resourceWords, 1);
    EXPECT_EQ(t.registers[5].left, &t.registers[0]);
    EXPECT_EQ(t.registers[7].right, &t.registers[6]);
    EXPECT_EQ(t.registers[7].resources[0], 0xFu);
    EXPECT_EQ(t.registers[8].resources[0], 0x1Fu);
    EXPECT_EQ(t.registers[8].left, nullptr);
    auto worst = [&](int e, int d) { return t.worst[e * t.classCount + d]; };
    auto meet = [&](int a, int b) { return t.intersection[a * t.classCount + b]; };
    EXPECT_EQ(worst(0, 2), 2); // the pair overlaps both bytes
    EXPECT_EQ(worst(2, 0), 1);
    EXPECT_EQ(worst(1, 1), 1);
    EXPECT_EQ(worst(5, 0), 0);
    EXPECT_EQ(meet(1, 3), 3);
    EXPECT_EQ(meet(3, 4), -1);
    EXPECT_EQ(meet(0, 1), -1); // overlapping registers, but no common one
    EXPECT_EQ(t.spillClasses[3], 1);  // given
    EXPECT_EQ(t.spillClasses[4], 1);  // the largest class that holds it
    EXPECT_EQ(t.spillClasses[5], 5);
    EXPECT_EQ(t.ClassValue(2), 4);
    EXPECT_EQ(t.classSizes[0], 2);
    EXPECT_EQ(t.classMembers[6][0], &t.registers[8]);
}

TEST_F(CgTest, MatcherLookupsCheckTheirArguments) {
    const CgMatcherTables& t = ToyMatcherTables;
    EXPECT_EQ(Errors([&] { t.LeafState(LOAD); }), "[CoreUtil/General]: Wrong arity (0)");
    EXPECT_EQ(Errors([&] { t.UnaryState(ADD, 0); }), "[CoreUtil/General]: Wrong arity (1)");
    EXPECT_EQ(Errors([&] { t.BinaryState(NEG, 0, 0); }), "[CoreUtil/General]: Wrong arity (2)");
    EXPECT_EQ(Errors([&] { t.ActionNumber(0); }), "[CoreUtil/General]: No rule");
    EXPECT_EQ(Errors([&] { t.RegvarNumber(LEAF); }),
              "[CoreUtil/General]: Illegal regvar terminal (8)");
    // Arguments outside the tables read nothing and answer none.
    EXPECT_EQ(Errors([&] { EXPECT_EQ(t.LeafState(999), -1); }),
              "[CoreUtil/General]: Illegal terminal (999)");
    EXPECT_EQ(t.UnaryState(NEG, 30000), -1);
    EXPECT_EQ(t.UnaryState(NEG, -1), -1);
    EXPECT_EQ(t.BinaryState(ADD, -1, 0), -1);
    int a = 0, b = 0;
    EXPECT_EQ(t.SelectRule(30000, goal, a, b), -1);
    EXPECT_EQ(t.SelectRule(0, 500, a, b), -1);
    EXPECT_EQ(t.InnerRule(-5), -1);
    EXPECT_EQ(t.SwapByte(-1), 0);
    t.RunRegalAction(5000, nullptr, nullptr); // no such action: nothing runs
}

// --- The generator ------------------------------------------------------------

std::string ReadFile(const std::string& path) {
    std::ifstream in(path);
    std::ostringstream os;
    os << in.rdbuf();
    return os.str();
}

const char* kVocabulary = R"(terminal 0 ROOT 1
terminal 1 K 0
terminal 2 ADD 2
nonterminal goal 0
nonterminal reg 1
nonterminal hidden none
unit 0 U0
class 0 c: U0
)";

// The diagnostics of a grammar with the given rules (and vocabulary).
std::string Diagnose(const std::string& rules, const std::string& vocabulary = kVocabulary) {
    MgGrammar grammar;
    MgDiagnostics diagnostics;
    MgReadVocabulary("v.voc", vocabulary, grammar, diagnostics);
    if (!diagnostics.Any())
        MgReadRules("r.rules", rules, grammar, diagnostics);
    if (!diagnostics.Any())
        MgCheckGrammar(grammar, diagnostics);
    MgTables tables;
    if (!diagnostics.Any())
        MgBuildTables(grammar, tables, diagnostics);
    return diagnostics.Render();
}

TEST(MatcherGeneratorTest, BadInputIsReportedAtItsLine) {
    struct Case {
        const char* rules;
        const char* expected;
    };
    const Case cases[] = {
        {"1 goal: ROOT(reg)\n2 reg: ADD(reg)\n",
         "r.rules:2: error: wrong arity: terminal 'ADD' takes 2 operands, the pattern gives 1\n"},
        {"1 goal: ROOT\n", "r.rules:1: error: wrong arity: terminal 'ROOT' takes 1 operand, the "
                           "pattern gives 0\n"},
        {"1 goal: reg(reg)\n",
         "r.rules:1: error: wrong arity: 'reg' is a nonterminal and takes no operands\n"},
        {"# cycle\n1 reg: K [1]\n2 goal: reg\n3 reg: goal\n",
         "r.rules:3: error: chain rules of cost 0 form a cycle (goal -> reg -> goal)\n"},
        {"1 goal: ROOT(nothing)\n", "r.rules:1: error: unknown nonterminal 'nothing'\n"},
        {"1 goal: ROOT(hidden)\n",
         "r.rules:1: error: nonterminal 'hidden' has no column and cannot be an operand\n"},
        {"1 goal: ROOT(reg)\n1 reg: K\n",
         "r.rules:2: error: rule 1 derives 'goal', not 'reg' (rule 1 is at r.rules:1)\n"},
        {"1 goal: ROOT(reg) A:X\n1 goal: ROOT(reg) A:Y\n",
         "r.rules:2: error: rule 1 has action A 'X' already (rule 1 is at r.rules:1)\n"},
        {"goal: ROOT(reg) A:X\n", "r.rules:1: error: a derivation without rule number has no "
                                  "actions\n"},
        {"1 K: ROOT(reg)\n", "r.rules:1: error: 'K' is a terminal; a rule derives a nonterminal\n"},
        {"1 goal: ROOT(reg) ROOT(reg)\n",
         "r.rules:1: error: expected '|' between alternatives, found 'ROOT'\n"},
        {"1 goal: ROOT(reg) [x]\n", "r.rules:1: error: expected cost, found 'x'\n"},
        {"| goal\n", "r.rules:1: error: a continuation line needs a rule before it\n"},
        {"1 reg: reg\n", "r.rules:1: error: 'reg' is derived from itself\n"},
        {"1 goal: ROOT(reg) $\n", "r.rules:1: error: unexpected character '$'\n"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Diagnose(c.rules), c.expected) << c.rules;
    // A cycle of positive cost is fine.
    EXPECT_EQ(Diagnose("1 reg: K [1]\n2 goal: reg [1]\n3 reg: goal [1]\n"), "");
}

TEST(MatcherGeneratorTest, BadVocabularyIsReported) {
    struct Case {
        const char* vocabulary;
        const char* expected;
    };
    const Case cases[] = {
        {"terminal 1 K 0\nnonterminal goal 0\n",
         "v.voc: error: terminal 0 is missing (numbers must run from 0 without gaps)\n"},
        {"terminal 0 K 3\nnonterminal goal 0\n", "v.voc:1: error: arity 3 is above 2\n"},
        {"terminal 0 K 0\nterminal 1 K 0\nnonterminal goal 0\n",
         "v.voc:2: error: 'K' is defined twice\n"},
        {"terminal 0 K 0\nnonterminal goal 1\n",
         "v.voc: error: column 0 is missing (columns must run from 0 without gaps)\n"},
        {"terminal 0 K 1 regvar 0\nnonterminal goal 0\n",
         "v.voc:1: error: regvar terminal 'K' must have arity 0\n"},
        {"terminal 0 K 0\nnonterminal goal 0\nregister 0 R = A B\n",
         "v.voc:3: error: register 'A' is not defined before\n"},
        {"terminal 0 K 0\nnonterminal goal 0\nunit 0 U\nclass 0: U V\n",
         "v.voc:4: error: register 'V' is not defined\n"},
        {"terminal 0 K 0\nnonterminal goal 0\nwidget 0\n",
         "v.voc:3: error: unknown declaration 'widget'\n"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Diagnose("", c.vocabulary), c.expected) << c.vocabulary;
}

TEST(MatcherGeneratorTest, OutputIsDeterministicAndKeepsTheRuleNumbers) {
    std::string vocabulary = ReadFile(YEM_TOY_DIR "/toy.voc");
    std::string rules = ReadFile(YEM_TOY_DIR "/toy.rules");
    ASSERT_FALSE(vocabulary.empty());
    auto generate = [&] {
        MgGrammar grammar;
        MgDiagnostics diagnostics;
        MgReadVocabulary("toy.voc", vocabulary, grammar, diagnostics);
        MgReadRules("toy.rules", rules, grammar, diagnostics);
        MgCheckGrammar(grammar, diagnostics);
        MgTables tables;
        MgBuildTables(grammar, tables, diagnostics);
        EXPECT_FALSE(diagnostics.Any()) << diagnostics.Render();
        return MgEmit(grammar, tables, "ToyMatcherTables", "ToyRules", {"toy.voc", "toy.rules"});
    };
    std::string first = generate();
    EXPECT_EQ(first, generate());
    EXPECT_NE(first.find("    &ToyRules::Act13, // 13\n"), std::string::npos);
    EXPECT_NE(first.find("    nullptr, // 19\n"), std::string::npos);
    EXPECT_EQ(first.rfind("// Generated by matchergen from toy.voc toy.rules.", 0), 0u);
}

// A qualified action is declared in its own namespace and referred to by its
// full name; the others stay in the descriptor's namespace.
TEST(MatcherGeneratorTest, QualifiedActionsKeepTheirNamespace) {
    std::string vocabulary = ReadFile(YEM_TOY_DIR "/toy.voc");
    ASSERT_FALSE(vocabulary.empty());
    MgGrammar grammar;
    MgDiagnostics diagnostics;
    MgReadVocabulary("toy.voc", vocabulary, grammar, diagnostics);
    MgReadRules("q.rules",
                "1 goal: STMT(reg) [1] A:Act1 B:Other::Act2\n3 reg: REG8 [1] C:Other::Act2\n",
                grammar, diagnostics);
    MgCheckGrammar(grammar, diagnostics);
    MgTables tables;
    MgBuildTables(grammar, tables, diagnostics);
    ASSERT_FALSE(diagnostics.Any()) << diagnostics.Render();
    std::string out = MgEmit(grammar, tables, "Q", "ToyRules", {"toy.voc", "q.rules"});
    EXPECT_NE(out.find("namespace Other {\nint Act2(CgRewriteNode* in, CgRewriteNode* out);\n}"),
              std::string::npos);
    EXPECT_NE(out.find("namespace ToyRules {\nint Act1(CgRewriteNode* in, CgRewriteNode* out);\n}"),
              std::string::npos);
    EXPECT_NE(out.find("    &Other::Act2, // 1\n"), std::string::npos);
    EXPECT_NE(out.find("    &ToyRules::Act1, // 1\n"), std::string::npos);

    MgDiagnostics bad;
    MgReadRules("q.rules", "1 goal: STMT(reg) [1] A:Other::\n", grammar, bad);
    EXPECT_EQ(bad.Render(),
              "q.rules:1: error: expected an action name after '::' at the end of the line\n");
}

// --- The MAXQ descriptors --------------------------------------------------------

TEST(MatcherTablesTest, MaxqDescriptorsHaveTheCoresVocabulary) {
    const CgMatcherTables& m20 = TaMatcherDescriptor20;
    const CgMatcherTables& m68 = TaMatcherDescriptor68;
    EXPECT_EQ(m20.terminalCount, 222);
    EXPECT_EQ(m68.terminalCount, 226);
    EXPECT_EQ(m20.lookup->nonterminalCount, 94);
    EXPECT_EQ(m68.lookup->nonterminalCount, 97);
    EXPECT_EQ(m20.classCount, 52);
    EXPECT_EQ(m68.classCount, 54);
    EXPECT_EQ(m20.resourceWords, 3);
    EXPECT_EQ(m20.lowestRegvarTerminal, 219);
    EXPECT_EQ(m20.highestRegvarTerminal, 221);
    EXPECT_EQ(m68.lowestRegvarTerminal, 223);
    EXPECT_EQ(m20.RegvarNumber(221), 2);
    for (int terminal : {25, 26, 27, 28, 29, 30, 46, 47, 48, 135, 136, 137, 138, 139, 140})
        EXPECT_EQ(m20.SwapByte(terminal), 1) << terminal;
    EXPECT_EQ(m20.SwapByte(1), 2);
    EXPECT_EQ(m20.SwapByte(31), 0);
    for (int terminal : {26, 31, 32, 48, 50, 137, 142})
        EXPECT_EQ(m68.SwapByte(terminal), 1) << terminal;
    // Arity by the maps: ROOT 1, CNSTZ 0, ADD8 2 (MAXQ20 31, MAXQ68 33).
    EXPECT_NE(m20.terminals[0].firstMap, nullptr);
    EXPECT_EQ(m20.terminals[0].secondMap, nullptr);
    EXPECT_EQ(m20.terminals[1].firstMap, nullptr);
    EXPECT_NE(m20.terminals[31].secondMap, nullptr);
    EXPECT_NE(m68.terminals[33].secondMap, nullptr);
    // Register table: A[5] as 16 bits is MAXQ20 index 75 with the byte units
    // 10 and 11; the pair A[2]:A[3] is index 103.
    const CgRegisterEntry& a5 = m20.registers[75];
    EXPECT_EQ(a5.left, &m20.registers[10]);
    EXPECT_EQ(a5.right, &m20.registers[11]);
    EXPECT_EQ(m20.registers[103].left, &m20.registers[72]);
    EXPECT_EQ(m20.classMembers[12][0], &m20.registers[70]); // A[0] as 16 bits
    EXPECT_EQ(m68.classMembers[14][0], &m68.registers[72]);
}

} // namespace
