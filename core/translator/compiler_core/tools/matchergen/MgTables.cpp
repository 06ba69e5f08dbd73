// The tables computed from a grammar: the bottom-up tree automaton (states with
// normalised costs and closed over chain rules, the operand maps of each
// terminal, the rule matrix and the derivation entries) and the register
// tables (resource masks, worst, intersection and spill classes).

#include "MgGrammar.h"

#include <algorithm>
#include <limits>
#include <set>

namespace {

constexpr int64_t kInf = std::numeric_limits<int64_t>::max() / 4;
constexpr int kMaxIndex = 32767;          // tables hold signed 16-bit numbers
constexpr int64_t kMaxTableCells = 1 << 24; // one terminal's state table

class Automaton {
public:
    Automaton(const MgGrammar& g, MgTables& t, MgDiagnostics& d) : g_(g), t_(t), d_(d) {}
    bool Build();

private:
    struct TerminalWork {
        std::vector<int> patterns;       // alternative indexes
        std::vector<int> operandSet[2];  // columns used at each operand position
        std::map<std::vector<int64_t>, int> columnIndex[2];
        std::vector<std::vector<int64_t>> columns[2]; // projected costs by column
        std::map<std::pair<int, int>, int> next;       // (first, second column) -> state
    };

    int Column(int nt) const { return g_.nonterminals[static_cast<size_t>(nt)].column; }
    int PatternEntry(const MgAlternative& a) const {
        int first = a.operands[0] < 0 ? -1 : Column(a.operands[0]);
        int second = a.operands[1] < 0 ? -1 : Column(a.operands[1]);
        return patternIndex_.at({first, second});
    }
    int Reduction(int action, int inner);
    int Transition(int terminal, int first, int second);
    int Project(int terminal, int position, int state);
    int Entry(int nt, const std::vector<int>& choice, std::vector<int>& memo);
    bool Fail(const std::string& text) {
        if (!failed_)
            d_.Error(g_.vocabularyFile, 0, text);
        failed_ = true;
        return false;
    }

    const MgGrammar& g_;
    MgTables& t_;
    MgDiagnostics& d_;
    bool failed_ = false;
    std::vector<TerminalWork> work_;
    std::vector<int> chains_; // chain alternatives in file order
    std::map<std::pair<int, int>, int> patternIndex_;
    std::map<std::pair<int, int>, int> reductionIndex_;
    // States: normalised costs and entries over the columns.
    std::map<std::vector<int64_t>, int> stateIndex_;
    std::vector<std::vector<int64_t>> stateCosts_;
    std::vector<std::vector<int16_t>> stateEntries_;
    std::map<std::vector<int16_t>, int> rowIndex_;
};

int Automaton::Reduction(int action, int inner) {
    auto found = reductionIndex_.find({action, inner});
    if (found != reductionIndex_.end())
        return found->second;
    int index = static_cast<int>(t_.entries.size());
    if (index > kMaxIndex) {
        Fail("more than 32767 derivation entries");
        return 0;
    }
    t_.entries.push_back({static_cast<int16_t>(action), static_cast<int16_t>(inner)});
    reductionIndex_[{action, inner}] = index;
    return index;
}

// The derivation entry of nonterminal nt by the chosen alternatives: a
// pattern's entry, or the entry of the nonterminal a chain derives from, each
// wrapped in a reduction when the alternative has a rule number. Chosen chains
// never form a cycle (their costs strictly decrease, or are zero and then
// acyclic by the grammar check), so the recursion ends within the number of
// nonterminals.
int Automaton::Entry(int nt, const std::vector<int>& choice, std::vector<int>& memo) {
    int& known = memo[static_cast<size_t>(nt)];
    if (known >= 0)
        return known;
    const MgAlternative& a = g_.alternatives[static_cast<size_t>(choice[static_cast<size_t>(nt)])];
    int inner = a.chain ? Entry(a.rhs, choice, memo) : PatternEntry(a);
    int entry = a.number < 0 ? inner : Reduction(a.number, inner);
    memo[static_cast<size_t>(nt)] = entry;
    return entry;
}

// The state of a node of the terminal whose operands project to the given
// columns (-1 where the terminal has no such operand); -1 when the node can
// be reduced to no nonterminal with a column.
int Automaton::Transition(int terminal, int first, int second) {
    TerminalWork& w = work_[static_cast<size_t>(terminal)];
    size_t n = g_.nonterminals.size();
    std::vector<int64_t> cost(n, kInf);
    std::vector<int> choice(n, -1);
    auto operandCost = [&](int position, int column, int nt) {
        const std::vector<int>& set = w.operandSet[position];
        size_t k = static_cast<size_t>(std::lower_bound(set.begin(), set.end(), Column(nt)) -
                                       set.begin());
        return w.columns[position][static_cast<size_t>(column)][k];
    };
    for (int index : w.patterns) {
        const MgAlternative& a = g_.alternatives[static_cast<size_t>(index)];
        int64_t c = a.cost;
        if (a.operands[0] >= 0)
            c += operandCost(0, first, a.operands[0]);
        if (a.operands[1] >= 0)
            c += operandCost(1, second, a.operands[1]);
        if (c < kInf && c < cost[static_cast<size_t>(a.lhs)]) {
            cost[static_cast<size_t>(a.lhs)] = c;
            choice[static_cast<size_t>(a.lhs)] = index;
        }
    }
    // Closure over the chain rules; each pass lowers some cost or ends, and
    // every chain cycle costs more than 0, so the passes are bounded.
    for (bool changed = true; changed;) {
        changed = false;
        for (int index : chains_) {
            const MgAlternative& a = g_.alternatives[static_cast<size_t>(index)];
            int64_t c = cost[static_cast<size_t>(a.rhs)];
            if (c >= kInf)
                continue;
            c += a.cost;
            if (c < cost[static_cast<size_t>(a.lhs)]) {
                cost[static_cast<size_t>(a.lhs)] = c;
                choice[static_cast<size_t>(a.lhs)] = index;
                changed = true;
            }
        }
    }
    int64_t least = kInf;
    for (size_t nt = 0; nt < n; ++nt)
        if (Column(static_cast<int>(nt)) >= 0)
            least = std::min(least, cost[nt]);
    if (least >= kInf)
        return -1;
    std::vector<int64_t> key(static_cast<size_t>(g_.columnCount) * 2, kInf);
    std::vector<int16_t> entries(static_cast<size_t>(g_.columnCount), -1);
    std::vector<int> memo(n, -1);
    for (size_t nt = 0; nt < n; ++nt) {
        int column = Column(static_cast<int>(nt));
        if (column < 0 || cost[nt] >= kInf)
            continue;
        int entry = Entry(static_cast<int>(nt), choice, memo);
        key[static_cast<size_t>(column)] = cost[nt] - least;
        key[static_cast<size_t>(g_.columnCount + column)] = entry;
        entries[static_cast<size_t>(column)] = static_cast<int16_t>(entry);
    }
    if (failed_)
        return -1;
    auto found = stateIndex_.find(key);
    if (found != stateIndex_.end())
        return found->second;
    int state = static_cast<int>(stateCosts_.size());
    if (state >= kMaxIndex) {
        Fail("more than 32767 states: the grammar's costs do not settle into a finite automaton");
        return -1;
    }
    stateIndex_[key] = state;
    stateCosts_.emplace_back(key.begin(), key.begin() + g_.columnCount);
    stateEntries_.push_back(entries);
    return state;
}

// The column of a state for an operand position of a terminal: the state's
// costs of the nonterminals that the terminal's patterns take there, less
// their least; -1 when none of them can be derived.
int Automaton::Project(int terminal, int position, int state) {
    TerminalWork& w = work_[static_cast<size_t>(terminal)];
    const std::vector<int>& set = w.operandSet[position];
    std::vector<int64_t> costs;
    int64_t least = kInf;
    for (int column : set) {
        int64_t c = stateCosts_[static_cast<size_t>(state)][static_cast<size_t>(column)];
        costs.push_back(c);
        least = std::min(least, c);
    }
    if (least >= kInf)
        return -1;
    for (int64_t& c : costs)
        if (c < kInf)
            c -= least;
    auto found = w.columnIndex[position].find(costs);
    if (found != w.columnIndex[position].end())
        return found->second;
    int column = static_cast<int>(w.columns[position].size());
    if (column >= kMaxIndex) {
        Fail("more than 32767 operand columns for terminal '" +
             g_.terminals[static_cast<size_t>(terminal)].name + "'");
        return -1;
    }
    w.columnIndex[position][costs] = column;
    w.columns[position].push_back(costs);
    return column;
}

bool Automaton::Build() {
    size_t terminals = g_.terminals.size();
    work_.resize(terminals);
    // Pattern entries first: entry 0 is the pattern of a node reduced without
    // a step; the others in order of first use.
    t_.entries.push_back({-1, -1});
    patternIndex_[{-1, -1}] = 0;
    for (size_t i = 0; i < g_.alternatives.size(); ++i) {
        const MgAlternative& a = g_.alternatives[i];
        if (a.chain) {
            chains_.push_back(static_cast<int>(i));
            continue;
        }
        TerminalWork& w = work_[static_cast<size_t>(a.terminal)];
        w.patterns.push_back(static_cast<int>(i));
        int first = a.operands[0] < 0 ? -1 : Column(a.operands[0]);
        int second = a.operands[1] < 0 ? -1 : Column(a.operands[1]);
        if (first >= 0)
            w.operandSet[0].push_back(first);
        if (second >= 0)
            w.operandSet[1].push_back(second);
        if (!patternIndex_.count({first, second})) {
            patternIndex_[{first, second}] = static_cast<int>(t_.entries.size());
            t_.entries.push_back({static_cast<int16_t>(first), static_cast<int16_t>(second)});
        }
    }
    t_.patternCount = static_cast<int>(t_.entries.size());
    if (t_.patternCount > kMaxIndex)
        return Fail("more than 32767 patterns");
    for (TerminalWork& w : work_) {
        for (std::vector<int>& set : w.operandSet) {
            std::sort(set.begin(), set.end());
            set.erase(std::unique(set.begin(), set.end()), set.end());
        }
    }

    t_.terminals.resize(terminals);
    std::vector<int> leafState(terminals, -1);
    for (size_t t = 0; t < terminals; ++t)
        if (g_.terminals[t].arity == 0)
            leafState[t] = Transition(static_cast<int>(t), -1, -1);
    // Every state, in order of creation, is projected for every operand
    // position; a new column is combined with the columns the other position
    // has so far, which may make further states.
    std::vector<std::vector<int16_t>> maps[2];
    for (auto& m : maps)
        m.resize(terminals);
    for (int s = 0; s < static_cast<int>(stateCosts_.size()) && !failed_; ++s) {
        for (size_t t = 0; t < terminals && !failed_; ++t) {
            int arity = g_.terminals[t].arity;
            TerminalWork& w = work_[t];
            for (int position = 0; position < arity; ++position) {
                size_t before = w.columns[position].size();
                int column = Project(static_cast<int>(t), position, s);
                maps[position][t].push_back(static_cast<int16_t>(column));
                if (column < 0 || static_cast<size_t>(column) < before)
                    continue;
                if (arity == 1) {
                    w.next[{column, -1}] = Transition(static_cast<int>(t), column, -1);
                } else if (position == 0) {
                    for (size_t other = 0; other < w.columns[1].size(); ++other)
                        w.next[{column, static_cast<int>(other)}] =
                            Transition(static_cast<int>(t), column, static_cast<int>(other));
                } else {
                    for (size_t other = 0; other < w.columns[0].size(); ++other)
                        w.next[{static_cast<int>(other), column}] =
                            Transition(static_cast<int>(t), static_cast<int>(other), column);
                }
            }
        }
    }
    if (failed_)
        return false;

    t_.stateCount = static_cast<int>(stateCosts_.size());
    for (size_t t = 0; t < terminals; ++t) {
        MgTables::Terminal& out = t_.terminals[t];
        TerminalWork& w = work_[t];
        int arity = g_.terminals[t].arity;
        if (arity == 0) {
            out.states.push_back(static_cast<int16_t>(leafState[t]));
            continue;
        }
        out.columns[0] = static_cast<int>(w.columns[0].size());
        out.columns[1] = arity == 2 ? static_cast<int>(w.columns[1].size()) : 1;
        if (int64_t(out.columns[0]) * out.columns[1] > kMaxTableCells)
            return Fail("the state table of terminal '" + g_.terminals[t].name + "' is too large");
        for (int position = 0; position < arity; ++position)
            out.maps[position] = maps[position][t];
        out.states.assign(static_cast<size_t>(out.columns[0]) * out.columns[1], -1);
        for (const auto& [columns, state] : w.next) {
            int second = columns.second < 0 ? 0 : columns.second;
            out.states[static_cast<size_t>(second) * out.columns[0] + columns.first] =
                static_cast<int16_t>(state);
        }
    }
    // Rows of the rule matrix: states with the same entries share one.
    for (const std::vector<int16_t>& entries : stateEntries_) {
        auto found = rowIndex_.find(entries);
        int row = found != rowIndex_.end() ? found->second : static_cast<int>(rowIndex_.size());
        if (found == rowIndex_.end()) {
            rowIndex_[entries] = row;
            t_.matrix.insert(t_.matrix.end(), entries.begin(), entries.end());
        }
        t_.rowOfState.push_back(static_cast<int16_t>(row));
    }
    t_.rowCount = static_cast<int>(rowIndex_.size());
    t_.actionCount = g_.rules.empty() ? 0 : g_.rules.rbegin()->first + 1;
    return true;
}

// Register tables: masks, worst, intersection and spill classes.
void BuildRegisterTables(const MgGrammar& g, MgTables& t) {
    t.resourceWords = std::max(1, (g.unitCount + 31) / 32);
    for (const MgRegister& r : g.registers) {
        std::vector<uint32_t> mask(static_cast<size_t>(t.resourceWords), 0);
        for (int unit : r.units)
            mask[static_cast<size_t>(unit / 32)] |= 1u << (unit % 32);
        t.masks.push_back(mask);
    }
    auto overlap = [&](int a, int b) {
        for (int w = 0; w < t.resourceWords; ++w)
            if (t.masks[static_cast<size_t>(a)][static_cast<size_t>(w)] &
                t.masks[static_cast<size_t>(b)][static_cast<size_t>(w)])
                return true;
        return false;
    };
    size_t n = g.classes.size();
    std::vector<std::set<int>> members(n);
    for (size_t k = 0; k < n; ++k)
        members[k].insert(g.classes[k].members.begin(), g.classes[k].members.end());
    for (size_t e = 0; e < n; ++e) {
        for (size_t d = 0; d < n; ++d) {
            int most = 0;
            for (int r : g.classes[d].members) {
                int count = 0;
                for (int x : g.classes[e].members)
                    count += overlap(x, r);
                most = std::max(most, count);
            }
            t.worst.push_back(static_cast<int16_t>(most));
        }
    }
    for (size_t a = 0; a < n; ++a) {
        for (size_t b = 0; b < n; ++b) {
            std::set<int> common;
            std::set_intersection(members[a].begin(), members[a].end(), members[b].begin(),
                                  members[b].end(), std::inserter(common, common.end()));
            int result = -1;
            if (common.empty())
                result = -1;
            else if (common == members[a])
                result = static_cast<int>(a);
            else if (common == members[b])
                result = static_cast<int>(b);
            else {
                // The class made of exactly the common registers, else the
                // largest class inside them (lower numbers win ties).
                size_t best = 0;
                for (size_t k = 0; k < n; ++k) {
                    if (members[k] == common) {
                        result = static_cast<int>(k);
                        break;
                    }
                    if (!members[k].empty() && members[k].size() > best &&
                        std::includes(common.begin(), common.end(), members[k].begin(),
                                      members[k].end())) {
                        best = members[k].size();
                        result = static_cast<int>(k);
                    }
                }
            }
            t.intersection.push_back(static_cast<int16_t>(result));
        }
    }
    // Spill class: given, else the largest class that holds every member
    // (lower numbers win ties; a class holds itself).
    for (size_t k = 0; k < n; ++k) {
        int spill = g.classes[k].spill;
        if (spill < 0) {
            spill = static_cast<int>(k);
            for (size_t other = 0; other < n; ++other)
                if (members[other].size() > members[static_cast<size_t>(spill)].size() &&
                    std::includes(members[other].begin(), members[other].end(),
                                  members[k].begin(), members[k].end()))
                    spill = static_cast<int>(other);
        }
        t.spill.push_back(static_cast<int16_t>(spill));
    }
}

} // namespace

bool MgBuildTables(const MgGrammar& grammar, MgTables& tables, MgDiagnostics& diagnostics) {
    Automaton automaton(grammar, tables, diagnostics);
    if (!automaton.Build())
        return false;
    BuildRegisterTables(grammar, tables);
    return true;
}
