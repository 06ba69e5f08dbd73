/*
 * Steps alongside a simulated processor and checks that the unwind rules in an image's call frame
 * data give back the values each frame was entered with. Before() runs ahead of an instruction: it
 * finds the blocks at the instruction pointer, opens or retargets a frame whose entry values
 * Enter() records, and lets Check() evaluate the current row against them. After() runs behind the
 * instruction and keeps the stack of return words, whose size is the depth that ties frames to
 * calls. SimCfiParsed reads rule texts once and Evaluator computes them on the live processor.
 * Differences are collected as text lines, each once.
 */
#include "sim/SimCfiCheck.h"

#include <algorithm>
#include <cstdio>
#include <optional>
#include <stdexcept>

namespace {

std::string Hex(uint32_t value) {
    char text[16];
    std::snprintf(text, sizeof text, "%04X", value);
    return text;
}

// The names table of a data block, with its base chain.
struct Names {
    const pelix::CallFrames* frames = nullptr;
    // The innermost table, where lookups start. It is null when no common entry matched, and then
    // lookups give null and both counts are 0.
    const pelix::CfiNames* names = nullptr;

    // The index is matched against each table's own index field, not its position in the list, so
    // tables may come in any order.
    const pelix::CfiNames* Block(uint64_t index) const {
        for (const pelix::CfiNames& n : frames->names)
            if (n.index == index)
                return &n;
        return nullptr;
    }
    // Numbers run on through the chain: a table with firstResource 10 and three resources answers
    // for 10 to 12, and 9 is looked for in its base. The base field holds the block index plus
    // one, so that 0 can mean no base. Testing i >= firstResource first keeps the unsigned
    // subtraction from wrapping.
    const pelix::CfiResource* Resource(uint64_t i) const {
        for (const pelix::CfiNames* n = names; n; n = n->base ? Block(n->base - 1) : nullptr)
            if (i >= n->firstResource && i - n->firstResource < n->resources.size())
                return &n->resources[i - n->firstResource];
        return nullptr;
    }
    const pelix::CfiFrame* Cfa(uint64_t i) const {
        for (const pelix::CfiNames* n = names; n; n = n->base ? Block(n->base - 1) : nullptr)
            if (i >= n->firstCfa && i - n->firstCfa < n->cfas.size())
                return &n->cfas[i - n->firstCfa];
        return nullptr;
    }
    uint64_t ResourceCount() const {
        // One past the highest number of the innermost table. Since firstResource is included,
        // arrays of this size also have room for the lower numbers of the base tables.
        return names ? names->firstResource + names->resources.size() : 0;
    }
    uint64_t CfaCount() const { return names ? names->firstCfa + names->cfas.size() : 0; }
};

// Goes from the data block to its common entry and from there to the names table. The result
// points into the image, so the image has to outlive it.
Names NamesOf(const SimImage& image, const SimFrameBlock& block) {
    Names result;
    result.frames = &image.frames[block.module];
    const pelix::CfiData& data = result.frames->data[block.data];
    for (const pelix::CfiCommon& c : result.frames->commons)
        if (c.index == data.common)
            result.names = result.Block(c.names);
    return result;
}

// Rows are in address order, each from its address on.
const pelix::CfiRow* RowAt(const pelix::CfiData& data, uint32_t offset) {
    // Finds the first row that starts after the offset and steps back one. With rows at 0, 4 and
    // 10, offset 5 gives the row at 4 and offset 10 the row at 10; an offset ahead of the first
    // row gives null.
    auto after = std::upper_bound(
        data.rows.begin(), data.rows.end(), offset,
        [](uint32_t at, const pelix::CfiRow& row) { return at < row.address; });
    return after == data.rows.begin() ? nullptr : &*(after - 1);
}

uint32_t Mask(uint64_t bits) {
    // Shifting a 32-bit value by 32 or more is undefined in C++, hence the separate case. 16 bits
    // give 0xFFFF.
    return bits >= 32 ? ~0u : (1u << bits) - 1;
}

// The value of a resource that is a register of the processor.
std::optional<uint32_t> RegisterValue(SimCpu& cpu, const SimCfiResourceKind& kind) {
    using K = SimCfiResourceKind;
    switch (kind.kind) {
    case K::Sp17:
        // The stack pointer counts words while the rules count bytes: SP 5 becomes 10.
        return uint32_t(cpu.Read(SimReg::SP)) * 2;
    case K::Dp17:
        return cpu.PointerBytes(SimPointer::Dp1);
    case K::Register:
        try {
            return cpu.Read(kind.reg);
        } catch (const SimFault&) {
            // A register that faults when read counts as having no value, so an evaluation ends
            // without a result instead of stopping the run.
            return std::nullopt;
        }
    default:
        return std::nullopt;
    }
}

std::vector<uint8_t> Bytes(const std::string& hex) {
    std::vector<uint8_t> bytes;
    // Takes two digits per byte, so "0A1F" gives 0x0A and 0x1F. Text that is not hexadecimal makes
    // stoul throw, which ReadOnce() turns into an unreadable rule.
    for (size_t i = 0; i + 1 < hex.size(); i += 2)
        bytes.push_back(static_cast<uint8_t>(std::stoul(hex.substr(i, 2), nullptr, 16)));
    return bytes;
}

// The rule a text reads as, read once per text; a text that does not read
// gives an unreadable rule, which throws where it is used.
const SimCfiRule& ReadOnce(std::unordered_map<const std::string*, SimCfiRule>& cache,
                           const std::string& text,
                           void (*read)(const std::string&, SimCfiRule&)) {
    // The key is the address of the text, not its content. Texts therefore have to stay where they
    // are for as long as the cache is used, and equal texts at two addresses are read twice.
    auto found = cache.find(&text);
    if (found != cache.end())
        return found->second;
    SimCfiRule rule;
    rule.text = &text;
    try {
        read(text, rule);
    } catch (const std::logic_error&) {
        // The reader may have set a kind or number before it threw, so the rule starts over before
        // it is marked unreadable. The text pointer is kept because Evaluator::Rule() reads the
        // text again to raise the same exception.
        rule = SimCfiRule();
        rule.kind = SimCfiRule::Unreadable;
        rule.text = &text;
    }
    return cache.emplace(&text, std::move(rule)).first->second;
}

} // namespace

// Classifies a resource by name on first use and remembers the answer under the resource's
// address, which spares a string comparison for every rule at every step.
const SimCfiResourceKind& SimCfiParsed::Resource(const pelix::CfiResource& resource) {
    auto found = resources_.find(&resource);
    if (found != resources_.end())
        return found->second;
    SimCfiResourceKind kind;
    const std::string& name = resource.name;
    if (name == "?SP17") {
        kind.kind = SimCfiResourceKind::Sp17;
    } else if (name == "?DP17") {
        kind.kind = SimCfiResourceKind::Dp17;
    } else if (name == "?Ret16") {
        kind.kind = SimCfiResourceKind::Ret16;
    } else if (name == "?Ret1") {
        kind.kind = SimCfiResourceKind::Ret1;
    } else if (!name.empty() && name[0] != '?') {
        // Names starting with '?' are not looked up as processor registers. A name that is not
        // found either leaves the kind at its default.
        if (std::optional<SimReg> reg = SimRegisterByName(name)) {
            kind.kind = SimCfiResourceKind::Register;
            kind.reg = *reg;
        }
    }
    return resources_.emplace(&resource, kind).first->second;
}

const SimCfiRule& SimCfiParsed::Cfa(const std::string& text) {
    return ReadOnce(cfas_, text, ReadCfa);
}

const SimCfiParsedRow& SimCfiParsed::Row(const pelix::CfiRow& row) {
    auto found = rows_.find(&row);
    if (found != rows_.end())
        return found->second;
    SimCfiParsedRow parsed;
    // The lists follow the iteration order of the row's own containers, and Check() pairs them by
    // counting along, so both sides must iterate the same way. Keeping pointers works because an
    // unordered_map does not move its elements when it grows.
    for (const auto& [c, text] : row.cfas)
        parsed.cfas.push_back(&Cfa(text));
    for (const auto& [r, text] : row.rules)
        parsed.rules.push_back(&Rule(text));
    return rows_.emplace(&row, std::move(parsed)).first->second;
}

void SimCfiParsed::ReadCfa(const std::string& text, SimCfiRule& rule) {
    if (text.rfind("r", 0) == 0) {
        // "r5+8" gives register 5 and offset 8. Without a '+', find() returns npos: the number
        // still reads as 5, but npos + 1 wraps to 0, the whole text "r5" is tried as the offset,
        // and hasOffset stays false. A bad register number, in contrast, throws out of here and
        // makes the whole rule unreadable.
        size_t plus = text.find('+');
        rule.kind = SimCfiRule::Register;
        rule.number = std::stoull(text.substr(1, plus - 1));
        // An offset that does not read as a number throws where it is used.
        try {
            rule.offset = std::stoll(text.substr(plus + 1));
            rule.hasOffset = true;
        } catch (const std::logic_error&) {
        }
    } else if (text.rfind("expr:", 0) == 0) {
        rule.kind = SimCfiRule::Expression;
        rule.bytes = Bytes(text.substr(5));
    }
}

const SimCfiRule& SimCfiParsed::Rule(const std::string& text) {
    return ReadOnce(rules_, text, ReadRule);
}

void SimCfiParsed::ReadRule(const std::string& text, SimCfiRule& rule) {
    if (text == "undefined") {
        rule.kind = SimCfiRule::Undefined;
    } else if (text == "same") {
        rule.kind = SimCfiRule::Same;
    } else if (text.rfind("frame(", 0) == 0) {
        // For "frame(2,-4)" this gives CFA number 2 and offset -4; stoll stops at the closing
        // bracket by itself.
        size_t comma = text.find(',');
        rule.kind = SimCfiRule::Frame;
        rule.number = std::stoull(text.substr(6, comma - 6));
        rule.offset = std::stoll(text.substr(comma + 1));
    } else if (text.rfind("r", 0) == 0) {
        rule.kind = SimCfiRule::Register;
        rule.number = std::stoull(text.substr(1));
    } else if (text.rfind("expr:", 0) == 0) {
        rule.kind = SimCfiRule::Expression;
        rule.bytes = Bytes(text.substr(5));
    }
}

SimCfiChecker::SimCfiChecker(const SimImage& image) : image_(image) {
    // The halt word stands in as the return address of the outermost routine, so code that nobody
    // called runs at depth 1 and has a return word to compare with.
    returns_.push_back(image.haltWord);
}

const pelix::CfiData& SimCfiChecker::Data(const SimFrameBlock& block) const {
    return image_.frames[block.module].data[block.data];
}

bool SimCfiChecker::IsShared(const SimFrameBlock& block) const {
    return Data(block).function == 0;
}

bool SimCfiChecker::IsPicker(const SimFrameBlock& block) const {
    return Data(block).kind == 6 && Data(block).special == 2;
}

bool SimCfiChecker::IsConditional(const SimFrameBlock& block) const {
    return Data(block).kind == 6 && Data(block).special == 3;
}

// Works out the blocks covering a byte address once and keeps them. Before() holds the returned
// reference while Unwind() asks for other addresses, so the container must not move its entries
// when it grows.
const SimCfiChecker::AddressBlocks& SimCfiChecker::BlocksAt(uint32_t byteAddress) {
    auto found = blocksAt_.find(byteAddress);
    if (found != blocksAt_.end())
        return found->second;
    AddressBlocks& result = blocksAt_[byteAddress];
    for (const SimFrameBlock& b : image_.frameBlocks) {
        // Stopping here relies on the image's blocks being sorted by begin address.
        if (b.begin > byteAddress)
            break;
        if (byteAddress >= b.begin + Data(b).length)
            continue;
        // Several conditional blocks can cover one address and all are kept, since the actual
        // calls decide which applies. Of the picker and plain blocks the last one found wins, that
        // is, the one with the highest begin.
        if (IsConditional(b))
            result.conditional.push_back(&b);
        else if (IsPicker(b))
            result.picker = &b;
        else
            result.plain = &b;
    }
    return result;
}

std::string SimCfiChecker::FunctionName(const SimFrameBlock& block) const {
    for (const auto& [name, address] : image_.symbols)
        if (address == block.begin)
            return name;
    return "code at " + Hex(block.begin);
}

namespace {

// Evaluates the rules of a row on the processor.
class Evaluator {
public:
    // Registers found in `unwound` take that value instead of the
    // processor's.
    Evaluator(SimCpu& cpu, SimCfiParsed& parsed, const Names& names,
              const std::vector<int64_t>* cfas,
              const std::map<uint64_t, int64_t>* unwound = nullptr)
        : cpu_(cpu), parsed_(parsed), names_(names), cfas_(cfas), unwound_(unwound) {}

    // True when the CFA is held in the word-counting stack pointer of a MAXQ20. It decides whether
    // a frame rule loads from the hardware stack and whether CFAs are compared modulo the stack
    // size.
    bool IsHardwareStack(uint64_t cfa) const {
        const pelix::CfiFrame* frame = names_.Cfa(cfa);
        const pelix::CfiResource* r = frame ? names_.Resource(frame->resource) : nullptr;
        return cpu_.Config().core == SimCore::Maxq20 && r &&
               parsed_.Resource(*r).kind == SimCfiResourceKind::Sp17;
    }
    std::optional<int64_t> Register(uint64_t resource) const {
        // Values recovered for an outer frame go ahead of the processor's, which still belong to
        // the inner code. Resources not in the map read the same in both frames.
        if (unwound_) {
            auto found = unwound_->find(resource);
            if (found != unwound_->end())
                return found->second;
        }
        const pelix::CfiResource* r = names_.Resource(resource);
        if (!r)
            return std::nullopt;
        std::optional<uint32_t> value = RegisterValue(cpu_, parsed_.Resource(*r));
        if (!value)
            return std::nullopt;
        return int64_t(*value);
    }
    std::optional<int64_t> Cfa(const std::string& rule) const {
        return Cfa(parsed_.Cfa(rule), rule);
    }
    std::optional<int64_t> Cfa(const SimCfiRule& parsed, const std::string& rule) const {
        if (parsed.kind == SimCfiRule::Unreadable) {
            SimCfiRule again;
            SimCfiParsed::ReadCfa(rule, again); // throws
            return Cfa(again, rule);
        }
        if (parsed.kind == SimCfiRule::Register) {
            std::optional<int64_t> base = Register(parsed.number);
            if (!base)
                return std::nullopt;
            // Reading the offset again repeats the exception that ReadCfa() swallowed. It comes
            // after the base is found, so a register without a value gives no result rather than
            // an exception.
            if (!parsed.hasOffset) // throws as the text does
                return *base + std::stoll(rule.substr(rule.find('+') + 1));
            return *base + parsed.offset;
        }
        if (parsed.kind == SimCfiRule::Expression)
            return Expression(parsed.bytes);
        return std::nullopt;
    }
    // The word at a byte address of the data memory or, on MAXQ20, of the
    // hardware stack.
    int64_t Load(int64_t address, bool hardware) const {
        // Rules count bytes and the hardware stack is addressed by word, so byte address 6 is word
        // 3.
        if (hardware)
            return cpu_.HardwareStackWord(uint32_t(address / 2));
        return cpu_.ReadWord(uint32_t(address));
    }
    // Runs the bytes as a small stack machine: operands are pushed, operators pop theirs and push
    // the result. The bytes 35 33 1C push 5, push 3 and subtract, leaving 2. An unknown operation,
    // a missing operand or a register without a value ends it with no result.
    std::optional<int64_t> Expression(const std::vector<uint8_t>& b) const {
        std::vector<int64_t> stack;
        size_t at = 0;
        auto leb = [&]() {
            uint64_t value = 0;
            int shift = 0;
            // Starts with the continuation bit set so that the loop reads at least one byte if
            // there is one. Each byte adds seven bits, lowest first: 80 01 gives 128. Running out
            // of bytes ends the number with what was gathered.
            uint8_t byte = 0x80;
            while (at < b.size() && (byte & 0x80)) {
                byte = b[at++];
                value |= uint64_t(byte & 0x7F) << shift;
                shift += 7;
            }
            return std::make_pair(value, std::make_pair(shift, byte));
        };
        auto uleb = [&]() { return leb().first; };
        auto sleb = [&]() {
            auto [value, rest] = leb();
            auto [shift, byte] = rest;
            // Extends the sign from bit 6 of the last byte: the single byte 7F reads as 127 with
            // shift 7, and filling the bits above makes it -1.
            if (shift < 64 && (byte & 0x40))
                value |= ~uint64_t(0) << shift;
            return int64_t(value);
        };
        auto pop = [&](int64_t& v) {
            if (stack.empty())
                return false;
            v = stack.back();
            stack.pop_back();
            return true;
        };
        while (at < b.size()) {
            uint8_t op = b[at++];
            int64_t x = 0, y = 0;
            if (op >= 0x30 && op <= 0x4F) {
                stack.push_back(op - 0x30);
            } else if (op >= 0x50 && op <= 0x6F) {
                std::optional<int64_t> v = Register(op - 0x50);
                if (!v)
                    return std::nullopt;
                stack.push_back(*v);
            } else if (op == 0x90) {
                std::optional<int64_t> v = Register(uleb());
                if (!v)
                    return std::nullopt;
                stack.push_back(*v);
            } else if (op == 0x91 || op == 0xE0) {
                // One form means CFA 0 plus a signed offset, the other names a CFA by number and
                // has no offset. Both need the entry CFAs, so they give no result in an evaluator
                // built without them.
                uint64_t cfa = op == 0x91 ? 0 : uleb();
                int64_t offset = op == 0x91 ? sleb() : 0;
                if (!cfas_ || cfa >= cfas_->size())
                    return std::nullopt;
                stack.push_back((*cfas_)[cfa] + offset);
            } else if (op == 0x10) {
                stack.push_back(int64_t(uleb()));
            } else if (op == 0x11) {
                stack.push_back(sleb());
            } else if (op == 0x94 || op == 0x95) {
                at++; // size: words only
                if (op == 0x95)
                    uleb(); // the segment
                if (!pop(x))
                    return std::nullopt;
                stack.push_back(Load(x, op == 0x95 && cpu_.Config().core == SimCore::Maxq20));
            } else if (op == 0x06) {
                if (!pop(x))
                    return std::nullopt;
                stack.push_back(Load(x, false));
            } else if (op == 0x1F) {
                if (!pop(x))
                    return std::nullopt;
                stack.push_back(-x);
            } else if (op == 0x22 || op == 0x1C || op == 0x1E || op == 0x1A || op == 0x21 ||
                       op == 0x27 || op == 0x24 || op == 0x25) {
                // The top of the stack is the right operand, so y is popped before x; the order
                // matters for subtraction and shifts.
                if (!pop(y) || !pop(x))
                    return std::nullopt;
                switch (op) {
                case 0x22:
                    stack.push_back(x + y);
                    break;
                case 0x1C:
                    stack.push_back(x - y);
                    break;
                case 0x1E:
                    stack.push_back(x * y);
                    break;
                case 0x1A:
                    stack.push_back(x & y);
                    break;
                case 0x21:
                    stack.push_back(x | y);
                    break;
                case 0x27:
                    stack.push_back(x ^ y);
                    break;
                case 0x24:
                    stack.push_back(x << (y & 63));
                    break;
                default:
                    // Shifting as unsigned fills with zeros from the left. The count is cut to 0
                    // to 63 because a larger one is undefined for a 64-bit value.
                    stack.push_back(int64_t(uint64_t(x) >> (y & 63)));
                    break;
                }
            } else {
                return std::nullopt;
            }
        }
        // Exactly one value must remain; leftovers mean the expression did not come down to a
        // single result.
        if (stack.size() != 1)
            return std::nullopt;
        return stack.back();
    }
    // The caller's value of a resource as the rule gives it.
    std::optional<int64_t> Rule(const SimCfiRule& rule, uint64_t resource) const {
        switch (rule.kind) {
        case SimCfiRule::Same:
            // The rule claims the register still holds the caller's value, so its present value is
            // returned and Check() compares it with the one at entry.
            return Register(resource);
        case SimCfiRule::Frame: {
            uint64_t cfa = rule.number;
            if (!cfas_ || cfa >= cfas_->size())
                return std::nullopt;
            return Load((*cfas_)[cfa] + rule.offset, IsHardwareStack(cfa));
        }
        case SimCfiRule::Register:
            return Register(rule.number);
        case SimCfiRule::Expression:
            return Expression(rule.bytes);
        case SimCfiRule::Unreadable: {
            SimCfiRule again;
            SimCfiParsed::ReadRule(*rule.text, again); // throws
            return Rule(again, resource);
        }
        default:
            return std::nullopt;
        }
    }

private:
    SimCpu& cpu_;
    SimCfiParsed& parsed_;
    // Held by reference, so the Names object has to outlive the evaluator.
    const Names& names_;
    // CFAs by number, or null while CFA rules themselves are being evaluated; rules that build on
    // a CFA then have no result.
    const std::vector<int64_t>* cfas_;
    const std::map<uint64_t, int64_t>* unwound_;
};

} // namespace

// Records what the rules must later reproduce: the return word, the CFAs and the register values.
// It has to run before the first instruction at the entry executes. The offset is 0 at a block's
// start and larger when a call lands further inside shared code.
void SimCfiChecker::Enter(SimCpu& cpu, const SimFrameBlock& block, uint32_t offset) {
    Frame frame;
    frame.block = &block;
    // The return word of this call is already on the stack, so the frame stays current as long as
    // the stack has this size.
    frame.depth = returns_.size();
    frame.returnWord = returns_.empty() ? 0 : returns_.back();
    Names names = NamesOf(image_, block);
    const pelix::CfiRow* row = RowAt(Data(block), offset);
    Evaluator evaluator(cpu, parsed_, names, nullptr);
    frame.cfas.assign(names.CfaCount(), 0);
    for (uint64_t c = 0; c < names.CfaCount(); ++c) {
        std::optional<int64_t> value;
        if (row) {
            auto rule = row->cfas.find(c);
            if (rule != row->cfas.end())
                value = evaluator.Cfa(rule->second);
        }
        // INT64_MIN marks a CFA without a value at entry, and Check() skips the comparison for it.
        frame.cfas[c] = value ? *value : INT64_MIN;
    }
    frame.registers.assign(names.ResourceCount(), {false, 0});
    for (uint64_t r = 0; r < names.ResourceCount(); ++r)
        if (std::optional<int64_t> value = evaluator.Register(r))
            frame.registers[r] = {true, uint32_t(*value)};
    // Registers the entry row calls undefined. Check() consults this only in shared code.
    frame.lost.assign(names.ResourceCount(), false);
    if (row)
        for (const auto& [r, rule] : row->rules)
            if (r < frame.lost.size() && parsed_.Rule(rule).kind == SimCfiRule::Undefined)
                frame.lost[r] = true;
    frames_.push_back(std::move(frame));
}

void SimCfiChecker::Report(const SimFrameBlock& block, uint32_t offset, const std::string& what) {
    std::string line = FunctionName(block) + " +" + std::to_string(offset) + ": " + what;
    // A loop would repeat the same line on each pass, so a line is stored the first time only. The
    // list stops growing at 200 entries.
    if (seen_.insert(line).second && mismatches_.size() < 200)
        mismatches_.push_back(line);
}

void SimCfiChecker::Check(SimCpu& cpu, const Frame& frame, const SimFrameBlock& block,
                          uint32_t offset, const std::map<uint64_t, int64_t>* unwound) {
    const pelix::CfiRow* row = RowAt(Data(block), offset);
    // Offsets without a valid row are left out before the counters rise, so the counts cover only
    // places where a row was evaluated.
    if (!row || !row->valid)
        return;
    ++checked_;
    if (IsConditional(block))
        ++checkedConditional_;
    Names names = NamesOf(image_, block);
    // CFA rules are evaluated from the registers as they are now, or as unwound for an outer
    // frame, and should give the same CFAs as at entry.
    Evaluator now(cpu, parsed_, names, nullptr, unwound);
    const int64_t depth = int64_t(cpu.Config().hardwareStackDepth) * 2;
    const SimCfiParsedRow& parsedRow = parsed_.Row(*row);
    size_t index = 0;
    for (const auto& [c, rule] : row->cfas) {
        std::optional<int64_t> value = now.Cfa(*parsedRow.cfas[index++], rule);
        if (!value || c >= frame.cfas.size() || frame.cfas[c] == INT64_MIN)
            continue;
        int64_t entry = frame.cfas[c];
        // The hardware stack wraps around, so positions are compared modulo its size in bytes.
        // With 16 words the size is 32, and 2 and 34 count as the same place.
        bool same = now.IsHardwareStack(c) ? ((*value - entry) % depth + depth) % depth == 0
                                           : *value == entry;
        if (!same)
            Report(block, offset,
                   "CFA " + std::to_string(c) + " " + rule + " gives " + Hex(uint32_t(*value)) +
                       ", at entry " + Hex(uint32_t(entry)));
    }
    // Register rules build on the CFAs recorded at entry, not on those just computed, so a wrong
    // CFA rule is reported as such and does not carry over into the frame rules.
    Evaluator caller(cpu, parsed_, names, &frame.cfas, unwound);
    index = 0;
    for (const auto& [r, rule] : row->rules) {
        const SimCfiRule& parsed = *parsedRow.rules[index++];
        const pelix::CfiResource* resource = names.Resource(r);
        // In shared code a register the frame's function lost at its entry
        // has the rule of another function that runs the code.
        if (!resource || parsed.kind == SimCfiRule::Undefined ||
            (IsShared(block) && r < frame.lost.size() && frame.lost[r]))
            continue;
        // Return addresses are compared with the tracked return word and not with a register. A
        // resource that had no value at entry leaves this empty and is skipped.
        std::optional<uint32_t> expected;
        const SimCfiResourceKind& kind = parsed_.Resource(*resource);
        if (kind.kind == SimCfiResourceKind::Ret16)
            expected = frame.returnWord;
        else if (kind.kind == SimCfiResourceKind::Ret1)
            expected = 0;
        else if (r < frame.registers.size() && frame.registers[r].first)
            expected = frame.registers[r].second;
        if (!expected)
            continue;
        std::optional<int64_t> value = caller.Rule(parsed, r);
        if (!value) {
            Report(block, offset, resource->name + " " + rule + " cannot be evaluated");
            continue;
        }
        // Only the bits the resource has take part: with a size of 8, 0x1234 and 0xFF34 agree.
        uint32_t mask = Mask(resource->size);
        if ((uint32_t(*value) & mask) != (*expected & mask))
            Report(block, offset,
                   resource->name + " " + rule + " gives " + Hex(uint32_t(*value) & mask) +
                       ", expected " + Hex(*expected & mask));
    }
}

// A conditional block gives the rules of the calling frame as if the shared
// code ran inline there: its rules read the registers as they were at the
// calls. Each call's shared code is unwound through its picker block: the
// register of each CFA takes the CFA's value, and the next outer shared
// code is looked at where its call lies, just before the return label.
bool SimCfiChecker::Unwind(SimCpu& cpu, const SimFrameBlock& conditional, uint32_t byteAddress,
                           std::map<uint64_t, int64_t>& unwound) {
    uint32_t at = byteAddress;
    for (const std::optional<uint32_t>& label : conditional.conditions) {
        const SimFrameBlock* picker = BlocksAt(at).picker;
        if (!picker || !label)
            return false;
        // Taken at the instruction itself in the first round and at the call in later rounds.
        const pelix::CfiRow* row = RowAt(Data(*picker), at - picker->begin);
        if (!row || !row->valid)
            return false;
        Names names = NamesOf(image_, *picker);
        Evaluator evaluator(cpu, parsed_, names, nullptr, &unwound);
        // Results go into a copy because the evaluator reads `unwound` meanwhile. Writing there
        // directly would let one CFA's result change the input of the next rule in the same row.
        std::map<uint64_t, int64_t> next = unwound;
        for (const auto& [c, rule] : row->cfas) {
            const pelix::CfiFrame* frame = names.Cfa(c);
            std::optional<int64_t> value = evaluator.Cfa(rule);
            if (!frame || !value)
                return false;
            next[frame->resource] = *value;
        }
        unwound = std::move(next);
        // A label is the byte address after a call, where another row may begin. One byte less
        // still lies in the call: label 0x120 looks at 0x11F.
        at = *label - 1;
    }
    return true;
}

void SimCfiChecker::CheckConditional(SimCpu& cpu, const AddressBlocks& blocks,
                                    uint32_t byteAddress) {
    for (const SimFrameBlock* c : blocks.conditional) {
        const size_t n = c->conditions.size();
        // With more labels than return words the index below would run off the front of the stack.
        if (n == 0 || n > returns_.size())
            continue;
        bool match = true;
        // Labels are listed from the innermost call outwards and are byte addresses, while return
        // words count words: return word 0x90 matches label 0x120. A label without a value rules
        // the block out.
        for (size_t k = 0; k < n && match; ++k)
            match = c->conditions[k] &&
                    *c->conditions[k] == uint32_t(returns_[returns_.size() - 1 - k]) * 2;
        if (!match)
            continue;
        std::map<uint64_t, int64_t> unwound;
        if (!Unwind(cpu, *c, byteAddress, unwound))
            continue;
        // The frame the outermost of those calls was made in.
        const size_t depth = returns_.size() - n;
        // With four return words and two labels the frame wanted has depth 2. Depths rise towards
        // the back, so the search from there can stop at the first smaller one.
        for (auto f = frames_.rbegin(); f != frames_.rend(); ++f) {
            if (f->depth < depth)
                break;
            if (f->depth == depth) {
                Check(cpu, *f, *c, byteAddress - c->begin, &unwound);
                break;
            }
        }
    }
}

void SimCfiChecker::Before(SimCpu& cpu) {
    const uint16_t ip = cpu.Read(SimReg::IP);
    const uint32_t at = uint32_t(ip) * 2;
    // A frame deeper than the return stack belongs to a call that has returned. Its entry values
    // must go before the depth is compared below.
    while (!frames_.empty() && frames_.back().depth > returns_.size())
        frames_.pop_back();
    const bool sameDepth = !frames_.empty() && frames_.back().depth == returns_.size();
    const AddressBlocks& here = BlocksAt(at);
    // A call runs the function it lands at the start of, or else shared
    // code in a frame of its own; other steps stay in the kind of block
    // they are in.
    const SimFrameBlock* block = here.plain;
    if (here.picker &&
        ((previousCall_ && !(block && block->begin == at)) ||
         (!previousCall_ && sameDepth && frames_.back().block &&
          IsPicker(*frames_.back().block)) ||
         !block))
        block = here.picker;
    const SimFrameBlock* previous = started_ ? previousBlock_ : nullptr;
    // Only a step without a call, at the same depth, can move between shared code and a function's
    // own code within one frame.
    if (block && started_ && !previousCall_ && sameDepth && previous != block &&
        (IsShared(*block) || (previous && IsShared(*previous)))) {
        // Code shared by several functions runs in the frame of the function
        // that jumped or fell into it, and so does the function's code it
        // jumps back to: the frame keeps its entry values.
        frames_.back().block = block;
    } else if (block && at == block->begin &&
               (previousCall_ || !started_ || previous != block)) {
        // A jump or fall-through into another function takes over the frame.
        if (sameDepth)
            frames_.pop_back();
        // A jump back to the start of the same block does not get here, so a loop keeps its entry
        // values, while a recursive call does and opens a new frame.
        Enter(cpu, *block, 0);
    } else if (block && previousCall_ && IsPicker(*block)) {
        // A call of a later entry of shared code.
        Enter(cpu, *block, at - block->begin);
    }
    started_ = true;
    previousBlock_ = block;
    // The frame can be of another depth or block, for instance when execution was first seen in
    // the middle of a function. There are no entry values to compare with then.
    if (!frames_.empty() && frames_.back().depth == returns_.size() &&
        frames_.back().block == block)
        Check(cpu, frames_.back(), *block, at - block->begin);
    if (!here.conditional.empty())
        CheckConditional(cpu, here, at);
}

void SimCfiChecker::After(SimCpu& cpu, const SimStop& stop, uint16_t ip) {
    const uint16_t now = cpu.Read(SimReg::IP);
    previousIp_ = ip;
    // A call that leaves execution at the following word does not count as one and pushes nothing.
    // Addresses are in words here, so the return word is ip + 1, cut to 16 bits.
    previousCall_ = stop.op == SimOp::Call && now != uint16_t(ip + 1);
    if (previousCall_)
        returns_.push_back(uint16_t(ip + 1));
    else if (stop.popsTarget && !returns_.empty() && now == returns_.back() &&
             !(returns_.size() == 1 && now == image_.haltWord))
        // The return into the halt word ends a routine that runs before
        // main; main itself starts from the same word.
        returns_.pop_back();
}

// Goes back to the state the constructor sets up, with the halt word as the only return word.
// Rules already read, counters and reported lines are kept, so results add up over several runs.
void SimCfiChecker::Restarted(SimCpu&) {
    returns_.assign(1, image_.haltWord);
    frames_.clear();
    previousBlock_ = nullptr;
    previousCall_ = false;
    started_ = false;
}

// Drops the top return word only if it is the one given. The frame that belonged to it is removed
// by the next Before(), which sees the smaller depth.
void SimCfiChecker::TrapReturned(SimCpu&, uint16_t word) {
    if (!returns_.empty() && returns_.back() == word)
        returns_.pop_back();
}
