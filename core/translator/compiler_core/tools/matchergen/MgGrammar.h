#pragma once

// The matcher-table generator's model of one grammar: the vocabulary (terminals,
// nonterminals, registers and register classes) and the rules, as read from the
// grammar files, and the tables computed from them. The input format is
// described in README.md beside this file.

#include <cstdint>
#include <map>
#include <string>
#include <vector>

// A problem with the input, at a file and line (line 0: the file as a whole).
struct MgDiagnostic {
    std::string file;
    int line = 0;
    std::string text;

    std::string Render() const;
};

// Collected diagnostics; any of them stops the generation.
class MgDiagnostics {
public:
    void Error(const std::string& file, int line, const std::string& text) {
        list_.push_back({file, line, text});
    }
    bool Any() const { return !list_.empty(); }
    const std::vector<MgDiagnostic>& List() const { return list_; }
    std::string Render() const;

private:
    std::vector<MgDiagnostic> list_;
};

struct MgTerminal {
    std::string name;
    int number = -1;
    int arity = 0;
    int order = 0;   // 1: reduce the second operand first
    int regvar = -1; // entry of the regvar table, -1 for other terminals
    int line = 0;
};

struct MgNonterminal {
    std::string name;
    int column = -1; // -1: no column (only inside derivations)
    int line = 0;
};

struct MgRegister {
    std::string name;
    int index = -1;
    int left = -1;  // parts, register indexes
    int right = -1;
    std::vector<int> units; // resource bits
    int line = 0;
};

struct MgClass {
    std::string name;
    int number = -1;
    std::vector<int> members; // register indexes, in the order given
    int spill = -1;           // -1: chosen by the generator
    int unspill = 0;
    int line = 0;
};

// One alternative of a rule: lhs: TERMINAL(a, b) or lhs: nonterminal.
struct MgAlternative {
    int number = -1; // rule number, -1 for a derivation without action
    int lhs = -1;    // nonterminal index
    bool chain = false;
    int terminal = -1;     // pattern alternatives
    int operands[2] = {-1, -1}; // nonterminal indexes of the operands, -1 none
    int rhs = -1;          // chain alternatives: the nonterminal derived from
    int64_t cost = 0;
    std::string file;
    int line = 0;
};

struct MgRule {
    int lhs = -1;
    std::string actions[3]; // A, B, C; empty: none
    std::string file;
    int line = 0;
};

struct MgGrammar {
    std::string vocabularyFile;
    std::vector<MgTerminal> terminals;       // by number
    std::vector<MgNonterminal> nonterminals; // in order of declaration
    std::vector<MgRegister> registers;       // by index
    std::vector<MgClass> classes;            // by number
    int unitCount = 0;
    std::vector<MgAlternative> alternatives; // in file order
    std::map<int, MgRule> rules;             // by rule number
    int columnCount = 0;

    // Name tables: terminal numbers, nonterminal and register indexes.
    struct Names {
        std::map<std::string, int> terminals;
        std::map<std::string, int> nonterminals;
        std::map<std::string, int> registers;
    } names;
};

// Reads a vocabulary file and rule files into the grammar; problems go to the
// diagnostics.
void MgReadVocabulary(const std::string& file, const std::string& text, MgGrammar& grammar,
                      MgDiagnostics& diagnostics);
void MgReadRules(const std::string& file, const std::string& text, MgGrammar& grammar,
                 MgDiagnostics& diagnostics);
// The checks that need the whole grammar (zero-cost chain cycles, regvar runs).
void MgCheckGrammar(MgGrammar& grammar, MgDiagnostics& diagnostics);

// The generated tables, in the layout of the matcher descriptor.
struct MgTables {
    struct Terminal {
        int columns[2] = {0, 0};       // column counts of the two operand maps
        std::vector<int16_t> maps[2];  // per state; empty when the operand is absent
        std::vector<int16_t> states;   // by second column * columns[0] + first column
    };
    int stateCount = 0;
    std::vector<Terminal> terminals;
    std::vector<int16_t> rowOfState;
    std::vector<int16_t> matrix; // rows of columnCount
    int rowCount = 0;
    std::vector<std::pair<int16_t, int16_t>> entries; // patterns first, then reductions
    int patternCount = 0;
    int actionCount = 0; // highest rule number + 1

    // Register description.
    int resourceWords = 0;
    std::vector<std::vector<uint32_t>> masks; // per register
    std::vector<int16_t> worst;
    std::vector<int16_t> intersection;
    std::vector<int16_t> spill;
};

// Builds the automaton and the register tables; false (with diagnostics) when
// the grammar gives no usable automaton.
bool MgBuildTables(const MgGrammar& grammar, MgTables& tables, MgDiagnostics& diagnostics);

// The C++ source of the descriptor: the object `descriptor` of type
// CgMatcherTables, the actions declared in namespace `space`.
std::string MgEmit(const MgGrammar& grammar, const MgTables& tables, const std::string& descriptor,
                   const std::string& space, const std::vector<std::string>& inputs);
