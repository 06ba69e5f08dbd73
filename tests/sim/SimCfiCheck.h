#pragma once

// Checks the call frame information of a linked program while it runs: at
// the entry of each function that has a data block it records the CFAs, the
// real return address and the registers, and before every instruction run
// inside the block it evaluates the block's row at that offset against them.
// Each CFA must keep its entry value, ?Ret17 must give the return address,
// and every resource ruled SameValue, Frame, another register or an
// expression must give its entry value. Rows marked invalid are skipped.
// Shared code (a block without a function) entered by a jump or a
// fall-through is checked against the entry of the function that came in.
// In shared code a register that the frame's function lost at its entry is
// not checked: its rule there is another function's.
// Shared code entered by a call runs in a frame of its own (a picker block),
// checked like a function's against the values at the call. The frames that
// called it have conditional blocks: a block
// whose labels are the return addresses of the innermost calls (innermost
// first) is checked against the entry of the frame those calls came from.
// Test infrastructure only.

#include "sim/SimLoader.h"

#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <unordered_map>
#include <vector>

// What the checker reads from the text of a resource's name and of a rule,
// worked out at its first use: the checker runs every row's rules at every
// step, and the image (which holds the texts) outlives it.
struct SimCfiResourceKind {
    enum Kind { Other, Sp17, Dp17, Ret16, Ret1, Register } kind = Other;
    SimReg reg{};
};
struct SimCfiRule {
    enum Kind { Unknown, Undefined, Same, Frame, Register, Expression, Unreadable } kind = Unknown;
    const std::string* text = nullptr;
    uint64_t number = 0; // the CFA of a frame rule, the resource of a register rule
    int64_t offset = 0;
    bool hasOffset = false; // of a CFA rule "rN+offset"
    std::vector<uint8_t> bytes; // of an expression
};
// A row's rules in the order of its maps.
struct SimCfiParsedRow {
    std::vector<const SimCfiRule*> cfas;
    std::vector<const SimCfiRule*> rules;
};
class SimCfiParsed {
public:
    const SimCfiResourceKind& Resource(const pelix::CfiResource& resource);
    // A CFA's rule ("rN+offset" or an expression), a resource's rule.
    const SimCfiRule& Cfa(const std::string& text);
    const SimCfiRule& Rule(const std::string& text);
    const SimCfiParsedRow& Row(const pelix::CfiRow& row);
    // Read a CFA's or a resource's rule; throw when a number of it does not
    // read.
    static void ReadCfa(const std::string& text, SimCfiRule& rule);
    static void ReadRule(const std::string& text, SimCfiRule& rule);

private:
    std::unordered_map<const pelix::CfiResource*, SimCfiResourceKind> resources_;
    std::unordered_map<const std::string*, SimCfiRule> cfas_;
    std::unordered_map<const std::string*, SimCfiRule> rules_;
    std::unordered_map<const pelix::CfiRow*, SimCfiParsedRow> rows_;
};

class SimCfiChecker : public SimStepObserver {
public:
    explicit SimCfiChecker(const SimImage& image);

    void Before(SimCpu& cpu) override;
    void After(SimCpu& cpu, const SimStop& stop, uint16_t ip) override;
    void TrapReturned(SimCpu& cpu, uint16_t word) override;
    void Restarted(SimCpu& cpu) override;

    // One line per distinct mismatch: function, offset, rule.
    const std::vector<std::string>& Mismatches() const { return mismatches_; }
    // Rows checked; of them, rows of conditional blocks.
    uint64_t CheckedSteps() const { return checked_; }
    uint64_t CheckedConditional() const { return checkedConditional_; }

private:
    struct Frame {
        const SimFrameBlock* block = nullptr;
        size_t depth = 0;
        uint16_t returnWord = 0;
        std::vector<int64_t> cfas;                        // by CFA index, at entry
        std::vector<std::pair<bool, uint32_t>> registers; // by resource index
        std::vector<bool> lost; // ruled undefined at entry, by resource index
    };

    // The blocks that hold an address: the plain and the picker block that
    // begin last before it, and every conditional block.
    struct AddressBlocks {
        const SimFrameBlock* plain = nullptr;
        const SimFrameBlock* picker = nullptr;
        std::vector<const SimFrameBlock*> conditional;
    };
    const AddressBlocks& BlocksAt(uint32_t byteAddress);
    void Enter(SimCpu& cpu, const SimFrameBlock& block, uint32_t offset);
    // Checks the block's row at the offset against the frame's entry, with
    // the registers of `unwound` in place of the processor's.
    void Check(SimCpu& cpu, const Frame& frame, const SimFrameBlock& block, uint32_t offset,
               const std::map<uint64_t, int64_t>* unwound = nullptr);
    void CheckConditional(SimCpu& cpu, const AddressBlocks& blocks, uint32_t byteAddress);
    // The registers of the frame a conditional block describes, unwound
    // through the picker blocks of the calls its labels name.
    bool Unwind(SimCpu& cpu, const SimFrameBlock& conditional, uint32_t byteAddress,
                std::map<uint64_t, int64_t>& unwound);
    void Report(const SimFrameBlock& block, uint32_t offset, const std::string& what);
    std::string FunctionName(const SimFrameBlock& block) const;
    const pelix::CfiData& Data(const SimFrameBlock& block) const;
    // A block of code shared by several functions (no function of its own).
    bool IsShared(const SimFrameBlock& block) const;
    bool IsPicker(const SimFrameBlock& block) const;
    bool IsConditional(const SimFrameBlock& block) const;

    const SimImage& image_;
    SimCfiParsed parsed_;
    std::map<uint32_t, AddressBlocks> blocksAt_;
    const SimFrameBlock* previousBlock_ = nullptr;
    std::vector<uint16_t> returns_; // the shadow call stack
    std::vector<Frame> frames_;
    uint16_t previousIp_ = 0;
    bool previousCall_ = false;
    bool started_ = false;
    uint64_t checked_ = 0;
    uint64_t checkedConditional_ = 0;
    std::set<std::string> seen_;
    std::vector<std::string> mismatches_;
};
