#pragma once

// The matcher descriptor: every table of one core's instruction selection,
// made by the matcher-table generator (tools/matchergen) from the core's
// grammar. It holds the bottom-up tree automaton (terminals, states, the rule
// matrix and the derivation entries), the three tables of rule actions, the
// regvar terminals and the register table of the register allocator. It holds
// no costs: every choice has been resolved into the tables, so labelling and
// rule selection are lookups.

#include <cstdint>

// A result node of the tree rewriter: the results of the operands and the
// value that the hooks and rule actions put there (a tree node, an allocator
// value or an operand: it holds a pointer).
struct CgRewriteNode {
    CgRewriteNode* first;
    CgRewriteNode* second;
    uintptr_t value;
};

// A rule action: (input, output) result nodes; the result is ignored.
using CgRuleAction = int (*)(CgRewriteNode* in, CgRewriteNode* out);

// Transitions of one terminal. Arity 0: both maps null and the state table of
// one entry; arity 1: only the first map; arity 2: both. A map, indexed by an
// operand's state, gives a column or -1; the state table is indexed by second
// column * columnCount + first column and gives a state or -1.
struct CgTerminalRecord {
    int32_t columnCount;
    const int16_t* firstMap;
    const int16_t* secondMap;
    const int16_t* states;
    int32_t stateTableSize; // bound of `states`
};

// The rule that derives nonterminal n in state s is
// cells[rowOfState[s] * nonterminalCount + n]; -1 means none.
struct CgRuleLookup {
    int32_t nonterminalCount;
    const int16_t* rowOfState;
    int32_t reserved;
    const int16_t* cells;
    int32_t rowCount; // bound of `cells` in rows
};

// Below the pattern count a pattern: the nonterminals of the first and second
// operand (-1 absent). Otherwise a reduction: an action number and the entry
// applied before it.
struct CgDerivationEntry {
    int16_t a;
    int16_t b;
};

// A register of the allocator's table: its two parts (or null), its resource
// mask and a scratch cell of the colour assignment.
struct CgRegisterEntry {
    CgRegisterEntry* left;
    CgRegisterEntry* right;
    const uint32_t* resources;
    int32_t score;
};

struct CgMatcherTables {
    int32_t stateCount;
    const CgTerminalRecord* terminals;
    const CgRuleLookup* lookup;
    const CgDerivationEntry* derivations;
    int32_t patternCount;
    const CgRuleAction* regalActions;
    const CgRuleAction* codegenActions;
    const CgRuleAction* commonActions;
    int32_t resultNodeSize;
    int32_t highestRegvarTerminal;
    int32_t lowestRegvarTerminal;
    CgRegisterEntry* registers;
    int32_t classCount;
    CgRegisterEntry* const* const* classMembers;
    const int16_t* classSizes;
    const int16_t* worst;        // classCount x classCount
    const int16_t* intersection; // classCount x classCount, -1 none
    const int16_t* spillClasses;
    const int16_t* classValues;
    int32_t resourceWords;
    const int16_t* regvarTable; // from the lowest to the highest regvar terminal
    const int8_t* swapTable;    // per terminal; 1: reduce the second operand first
    // Bounds, so that a lookup with a bad argument reads nothing outside the
    // tables.
    int32_t terminalCount;
    int32_t derivationCount;
    int32_t actionCount;
    int32_t registerCount;

    // The state of a leaf; reports "Wrong arity (0)" unless both maps are
    // null.
    int LeafState(int terminal) const;
    // -1 when the operand state is -1 or maps to -1; "Wrong arity (1)" unless
    // only the first map is present.
    int UnaryState(int terminal, int operand) const;
    // -1 when either state is -1 or maps to -1; "Wrong arity (2)" unless both
    // maps are present.
    int BinaryState(int terminal, int first, int second) const;
    // The rule that derives the nonterminal in the state, or -1; when there is
    // one, the nonterminals of the pattern at the end of its chain.
    int SelectRule(int state, int nonterminal, int& firstOperand, int& secondOperand) const;
    bool IsPattern(int rule) const { return rule < patternCount; }
    // -1 for a pattern, else the entry applied before the reduction.
    int InnerRule(int rule) const;
    // The action number of a reduction; "No rule" for a pattern.
    int ActionNumber(int rule) const;
    void RunRegalAction(int action, CgRewriteNode* in, CgRewriteNode* out) const;
    void RunCodegenAction(int action, CgRewriteNode* in, CgRewriteNode* out) const;
    void RunCommonAction(int action, CgRewriteNode* in, CgRewriteNode* out) const;
    int ResultNodeSize() const { return resultNodeSize; }
    // The regvar table entry; "Illegal regvar terminal (%d)" outside the run
    // of regvar terminals.
    int RegvarNumber(int terminal) const;
    int SwapByte(int terminal) const;
    int ClassValue(int registerClass) const;

    bool IsTerminal(int terminal) const { return terminal >= 0 && terminal < terminalCount; }
    bool IsState(int state) const { return state >= 0 && state < stateCount; }
};
