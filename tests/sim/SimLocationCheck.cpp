/*
 * Checks register locations against a running program by way of tables keyed by code byte address.
 * The constructor groups the image's ranges by variable, then works out which rows sample a
 * variable, which may assign it, where its function starts and how far its code extends. Before
 * then runs ahead of each instruction: it forgets values at a function entry or a return into the
 * code, compares the registers with the last sample, and marks assignments last. Control must
 * reach it for every instruction in order, because it compares each address with the one before.
 * The image has to outlive the checker, which keeps pointers to its ranges.
 */
#include "sim/SimLocationCheck.h"

#include <cctype>
#include <cstdio>

namespace {

// The cast matters: isalnum is undefined for a negative char.
bool IsWordChar(char c) {
    return std::isalnum(static_cast<unsigned char>(c)) || c == '_';
}

// Whether the statement text assigns the name: an assignment operator after
// it (not "=="), or "++"/"--" before or after it.
bool Assigns(const std::string& text, const std::string& name) {
    // Tries each occurrence in turn, so one that fails does not end the search. With the name i,
    // "if (i == 3) i = 4" fails at the i of "if", then at the comparison, and succeeds at the
    // third.
    for (size_t at = text.find(name); at != std::string::npos; at = text.find(name, at + 1)) {
        // Skips the tail of a longer word and a member of some object: in "s.n = 1" or "p->n = 1"
        // the variable n is untouched.
        if (at > 0 && (IsWordChar(text[at - 1]) || text[at - 1] == '.' ||
                       (text[at - 1] == '>' && at > 1 && text[at - 2] == '-')))
            continue;
        size_t end = at + name.size();
        if (end < text.size() && IsWordChar(text[end]))
            continue;
        size_t before = at;
        while (before > 0 && std::isspace(static_cast<unsigned char>(text[before - 1])))
            --before;
        if (before >= 2 && (text.compare(before - 2, 2, "++") == 0 ||
                            text.compare(before - 2, 2, "--") == 0))
            return true;
        size_t after = end;
        while (after < text.size() && std::isspace(static_cast<unsigned char>(text[after])))
            ++after;
        // Three characters are enough for the longest operators, "<<=" and ">>=". At the end of
        // the text this is an empty string, which matches nothing.
        std::string rest = text.substr(after, 3);
        if (rest.rfind("++", 0) == 0 || rest.rfind("--", 0) == 0)
            return true;
        static const char* const ops[] = {"<<=", ">>=", "+=", "-=", "*=", "/=", "%=",
                                          "&=",  "|=",  "^=", "="};
        for (const char* op : ops) {
            std::string o = op;
            if (rest.compare(0, o.size(), o) == 0) {
                // The break leaves only the operator loop; the search goes on with the next
                // occurrence of the name.
                if (o == "=" && rest.size() > 1 && rest[1] == '=')
                    break;
                return true;
            }
        }
    }
    return false;
}

// A call of a macro (a name in capitals followed by "("): what it expands to
// is not in the text.
bool CallsMacro(const std::string& text) {
    // Steps over whole words, so a capital inside a mixed-case name is not taken for a macro.
    for (size_t at = 0; at < text.size();) {
        if (!IsWordChar(text[at])) {
            ++at;
            continue;
        }
        size_t end = at;
        bool lower = false, letter = false;
        while (end < text.size() && IsWordChar(text[end])) {
            lower = lower || std::islower(static_cast<unsigned char>(text[end]));
            letter = letter || std::isalpha(static_cast<unsigned char>(text[end]));
            ++end;
        }
        size_t next = end;
        while (next < text.size() && std::isspace(static_cast<unsigned char>(text[next])))
            ++next;
        // "PUT (c)" counts; "Max(a)" has lower case letters, "F(x)" is a single character, and a
        // word that starts with a digit is a number.
        if (letter && !lower && end - at > 1 && next < text.size() && text[next] == '(' &&
            !std::isdigit(static_cast<unsigned char>(text[at])))
            return true;
        at = end;
    }
    return false;
}

// Pads to four digits, and a larger value prints in full: 12h gives "0012", 12345h gives "12345".
std::string Hex(uint32_t value) {
    char text[16];
    std::snprintf(text, sizeof text, "%04X", value);
    return text;
}

} // namespace

SimLocationChecker::SimLocationChecker(const SimImage& image) : image_(image) {
    for (const SimImage::VariableRange& range : image.variableRanges) {
        // Variable numbers may arrive in any order or with gaps. A number without a range leaves
        // an entry with no ranges, which the loops below pass over.
        if (range.variable >= variables_.size())
            variables_.resize(range.variable + 1);
        Variable& v = variables_[range.variable];
        v.function = range.function;
        v.name = range.name;
        v.ranges.push_back(&range);
    }
    for (const auto& [address, text] : image.rowTexts) {
        for (size_t i = 0; i < variables_.size(); ++i) {
            for (const SimImage::VariableRange* range : variables_[i].ranges)
                if (address >= range->begin && address < range->end && !range->registers.empty()) {
                    // The first range with registers that covers the row is taken, so a variable
                    // is sampled at most once per row.
                    sampled_[address].emplace_back(i, range);
                    break;
                }
        }
    }
    for (size_t i = 0; i < variables_.size(); ++i) {
        if (variables_[i].ranges.empty())
            continue;
        entries_[variables_[i].ranges.front()->functionStart].push_back(i);
        auto [it, fresh] = extents_.try_emplace(variables_[i].function);
        Extent& e = it->second;
        for (const SimImage::VariableRange* r : variables_[i].ranges) {
            // The first range sets both ends, or the initial begin of 0 would stay the minimum.
            // Ranges 40h-48h and 30h-44h give 30h-48h.
            if (fresh || r->begin < e.begin)
                e.begin = r->begin;
            if (fresh || r->end > e.end)
                e.end = r->end;
            fresh = false;
        }
        e.variables.push_back(i);
    }
    for (const auto& [address, text] : image.rowTexts)
        for (size_t i = 0; i < variables_.size(); ++i) {
            const Variable& v = variables_[i];
            if (v.name.empty())
                continue;
            // A plain text search, so a recursive call "f(" in f's own rows marks f's variables,
            // and "va_arg(ap, int)" marks ap.
            if (Assigns(text, v.name) || CallsMacro(text) ||
                text.find(v.function + "(") != std::string::npos ||
                (text.find("va_") != std::string::npos &&
                 text.find("(" + v.name) != std::string::npos))
                assigns_[address].push_back(i);
        }
}

void SimLocationChecker::Before(SimCpu& cpu) {
    // IP counts words while the tables use byte addresses: word 0123h is byte 0246h.
    const uint32_t address = uint32_t(cpu.Read(SimReg::IP)) * 2;
    auto entry = entries_.find(address);
    if (entry != entries_.end())
        for (size_t i : entry->second) {
            variables_[i].seen = false;
            variables_[i].assigned = false;
        }
    // Coming into a function's code from outside it.
    for (const auto& [name, e] : extents_)
        if (address >= e.begin && address < e.end && (previous_ < e.begin || previous_ >= e.end))
            for (size_t i : e.variables)
                variables_[i].seen = false;
    // Set only after the test above has used the old value. Its initial value lies beyond every
    // extent, so the first instruction counts as coming from outside.
    previous_ = address;
    auto sampled = sampled_.find(address);
    if (sampled != sampled_.end()) {
        for (const auto& [i, range] : sampled->second) {
            Variable& v = variables_[i];
            uint32_t value = 0;
            bool ok = true;
            for (size_t part = 0; part < range->registers.size() && ok; ++part) {
                std::optional<SimReg> reg = SimRegisterByName(range->registers[part]);
                if (!reg) {
                    ok = false;
                    break;
                }
                try {
                    // The low word comes first: 5678h in the first register and 1234h in the
                    // second give 12345678h.
                    value |= uint32_t(cpu.Read(*reg)) << (16 * part);
                } catch (const SimFault&) {
                    ok = false;
                }
            }
            // A register that is unknown or cannot be read leaves the variable's state alone, so
            // the next readable row compares with the last good sample.
            if (!ok)
                continue;
            ++checked_;
            if (v.seen && !v.assigned && value != v.value) {
                std::string where = v.function + " " + v.name + " at " + Hex(address);
                if (reported_.insert(where).second)
                    mismatches_.push_back(where + ": " + range->registers.front() + " holds " +
                                          Hex(value) + ", the variable " + Hex(v.value));
            }
            // The new value is taken even after a mismatch, so later rows are compared with what
            // the registers hold now.
            v.seen = true;
            v.assigned = false;
            v.value = value;
        }
    }
    // Marked after the sampling, since the row's statement has not run yet: at "v = 3" the old
    // value is still checked, and the next sample accepts the new one.
    auto assigns = assigns_.find(address);
    if (assigns != assigns_.end())
        for (size_t i : assigns->second)
            variables_[i].assigned = true;
}
