#pragma once

// Checks the variable locations of a linked program while it runs: at every
// statement row that lies in a range over which the debug scopes place a
// variable in registers, the registers must hold the variable's value. The
// value a variable holds at a row is the value seen at the row before, in
// the same call of its function, unless a statement run since then assigns
// the variable (its source text assigns the name: "v =", "v +=", "v++",
// "--v" and so on, a va_ macro on it, or a call of the function itself,
// which a tail call turns into new parameter values; a statement that calls
// a macro, a name in capitals, may assign anything); the first row of a
// call (from the start of the function's outermost scope) takes the value as
// it is, and so does the first row after control comes back into the
// function's code from elsewhere (a call returned: the callee may be the
// function itself, whose call had other values). A change that no statement
// explains is a mismatch: the range covers code after its registers took
// another value. Test infrastructure only.

#include "sim/SimLoader.h"

#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <vector>

class SimLocationChecker : public SimStepObserver {
public:
    explicit SimLocationChecker(const SimImage& image);

    void Before(SimCpu& cpu) override;
    void After(SimCpu&, const SimStop&, uint16_t) override {}

    // One line per distinct mismatch: function, variable, row address.
    const std::vector<std::string>& Mismatches() const { return mismatches_; }
    // Samples taken: rows at which a variable's registers were read.
    uint64_t Checked() const { return checked_; }

private:
    struct Variable {
        std::string function, name;
        std::vector<const SimImage::VariableRange*> ranges;
        // Per call of the function, reset at its entry.
        bool seen = false;
        bool assigned = false;
        uint32_t value = 0;
    };

    const SimImage& image_;
    std::vector<Variable> variables_;
    // Per row address: the variables with a range over it (index, range),
    // and the variables that the row's statement text assigns.
    std::map<uint32_t, std::vector<std::pair<size_t, const SimImage::VariableRange*>>> sampled_;
    std::map<uint32_t, std::vector<size_t>> assigns_;
    // Function entries (code byte addresses) and the variables to reset there.
    std::map<uint32_t, std::vector<size_t>> entries_;
    // The code of each function's variables: from its lowest range start to
    // its highest range end, with the variables.
    struct Extent {
        uint32_t begin = 0, end = 0;
        std::vector<size_t> variables;
    };
    std::map<std::string, Extent> extents_;
    uint32_t previous_ = ~0u; // the address of the instruction before
    std::set<std::string> reported_;
    std::vector<std::string> mismatches_;
    uint64_t checked_ = 0;
};
