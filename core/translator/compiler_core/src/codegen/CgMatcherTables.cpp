/*
 * Table lookups that drive instruction selection over trees, working from the leaves up. The state
 * functions turn a terminal and its operands' states into a new state, where -1 means no match and
 * carries upward through the parents. SelectRule then turns a state and a wanted nonterminal into
 * a rule, and InnerRule and ActionNumber take that rule's chain apart so that its actions can be
 * run. Nothing here changes the tables, and indexes are checked against the stored bounds before a
 * read.
 */
#include "codegen/CgMatcherTables.h"

#include "util/GeCheck.h"

namespace {

// The entry of a map, or -1 for a state outside it.
int MapColumn(const int16_t* map, int state, int stateCount) {
    return state >= 0 && state < stateCount ? map[state] : -1;
}

void RunAction(const CgRuleAction* table, int count, int action, CgRewriteNode* in,
               CgRewriteNode* out) {
    // One action count bounds all three action tables, so a number can be in range and still have
    // a null entry in one of them; that entry is skipped and the output node stays as it was.
    if (action >= 0 && action < count && table[action])
        table[action](in, out);
}

} // namespace

int CgMatcherTables::LeafState(int terminal) const {
    if (!IsTerminal(terminal)) {
        GeCheck(false, "Illegal terminal (%d)", terminal);
        return -1;
    }
    const CgTerminalRecord& t = terminals[terminal];
    if (t.firstMap || t.secondMap) {
        GeCheck(false, "Wrong arity (0)");
        return -1;
    }
    return t.stateTableSize > 0 ? t.states[0] : -1;
}

int CgMatcherTables::UnaryState(int terminal, int operand) const {
    if (!IsTerminal(terminal)) {
        GeCheck(false, "Illegal terminal (%d)", terminal);
        return -1;
    }
    const CgTerminalRecord& t = terminals[terminal];
    if (!t.firstMap || t.secondMap) {
        GeCheck(false, "Wrong arity (1)");
        return -1;
    }
    int column = MapColumn(t.firstMap, operand, stateCount);
    if (column < 0 || column >= t.stateTableSize)
        return -1;
    return t.states[column];
}

int CgMatcherTables::BinaryState(int terminal, int first, int second) const {
    if (!IsTerminal(terminal)) {
        GeCheck(false, "Illegal terminal (%d)", terminal);
        return -1;
    }
    const CgTerminalRecord& t = terminals[terminal];
    if (!t.firstMap || !t.secondMap) {
        GeCheck(false, "Wrong arity (2)");
        return -1;
    }
    int a = MapColumn(t.firstMap, first, stateCount);
    int b = MapColumn(t.secondMap, second, stateCount);
    // A first column past columnCount must be refused here, because it would land in the next row
    // and give a wrong state. A second column that is too large is caught by the table size below.
    if (a < 0 || b < 0 || a >= t.columnCount)
        return -1;
    // With 3 columns, first column 2 and second column 1 give entry 1 * 3 + 2 = 5.
    int64_t index = int64_t(b) * t.columnCount + a;
    return index < t.stateTableSize ? t.states[index] : -1;
}

int CgMatcherTables::SelectRule(int state, int nonterminal, int& firstOperand,
                                int& secondOperand) const {
    if (!IsState(state) || nonterminal < 0 || nonterminal >= lookup->nonterminalCount)
        return -1;
    int row = lookup->rowOfState[state];
    if (row < 0 || row >= lookup->rowCount)
        return -1;
    int rule = lookup->cells[int64_t(row) * lookup->nonterminalCount + nonterminal];
    if (rule < 0 || rule >= derivationCount)
        return -1;
    // Follow the chain to its pattern; every step goes to another entry, and
    // the generator never makes a cycle, so derivationCount steps suffice.
    int pattern = rule;
    for (int steps = 0; !IsPattern(pattern); ++steps) {
        int inner = derivations[pattern].b;
        // IsPattern also holds for negative numbers, so a negative inner entry has to be stopped
        // before it ends the loop and becomes an index.
        if (steps >= derivationCount || inner < 0 || inner >= derivationCount)
            return -1;
        pattern = inner;
    }
    firstOperand = derivations[pattern].a;
    secondOperand = derivations[pattern].b;
    // The outermost rule is returned, not the pattern. With patternCount 10 and a chain 14, 12, 3,
    // the result is 14 while the operands come from entry 3.
    return rule;
}

int CgMatcherTables::InnerRule(int rule) const {
    if (rule < 0 || rule >= derivationCount || IsPattern(rule))
        return -1;
    return derivations[rule].b;
}

int CgMatcherTables::ActionNumber(int rule) const {
    if (rule < 0 || rule >= derivationCount || IsPattern(rule)) {
        GeCheck(false, "No rule");
        return -1;
    }
    return derivations[rule].a;
}

void CgMatcherTables::RunRegalAction(int action, CgRewriteNode* in, CgRewriteNode* out) const {
    RunAction(regalActions, actionCount, action, in, out);
}

void CgMatcherTables::RunCodegenAction(int action, CgRewriteNode* in, CgRewriteNode* out) const {
    RunAction(codegenActions, actionCount, action, in, out);
}

void CgMatcherTables::RunCommonAction(int action, CgRewriteNode* in, CgRewriteNode* out) const {
    RunAction(commonActions, actionCount, action, in, out);
}

int CgMatcherTables::RegvarNumber(int terminal) const {
    if (lowestRegvarTerminal < 0 || terminal < lowestRegvarTerminal ||
        terminal > highestRegvarTerminal) {
        GeCheck(false, "Illegal regvar terminal (%d)", terminal);
        return -1;
    }
    // If the lowest regvar terminal is 200, terminal 203 reads entry 3.
    return regvarTable[terminal - lowestRegvarTerminal];
}

int CgMatcherTables::SwapByte(int terminal) const {
    return IsTerminal(terminal) ? swapTable[terminal] : 0;
}

int CgMatcherTables::ClassValue(int registerClass) const {
    if (registerClass < 0 || registerClass >= classCount) {
        GeCheck(false, "Register class not found.");
        return 0;
    }
    return classValues[registerClass];
}
