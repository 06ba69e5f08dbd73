// The MAXQ20 rule actions run as the rewriter runs them: the allocation
// actions against the register allocator, the colouring, then the emission
// actions, which must take back exactly the registers that were requested.
#include "maxq/rules20_fixture.h"

namespace {

class TaRules20ActionsTest : public Rules20ActionFixture {};

TEST_F(TaRules20ActionsTest, Operands) {
    UseConfig maxq20({});
    struct Row {
        int rule;
        CgCvm* node;
        std::vector<Input> inputs;
        const char* result;
    };
    const Row rows[] = {
        // A code pointer constant is marked by bit 15; a word address keeps 14
        // bits of the halved constant.
        {23, Constant(29, 0x1234), {}, " => #0x9234"},
        {23, Constant(30, 0x1234), {}, " => #0x891A"},
        {23, Constant(30, 0), {}, " => #0x8000"},
        // Immediates fold through their value numbers and emit nothing.
        {27, Own(new CgCvm(3, 3, nullptr, nullptr)), {Op(NewTaOpImmediate16(5)), Op(NewTaOpImmediate16(7))}, " => #0xC"},
        {28, Own(new CgCvm(3, 3, nullptr, nullptr)), {Op(NewTaOpImmediate16(5)), Op(NewTaOpImmediate16(7))}, " => #0xFFFE"},
        // Moves into fixed accumulators take exactly their register.
        {403, nullptr, {Reg(10)}, "MOVE A[2], A[1] => A[2]"},
        {440, nullptr, {Op(NewTaOpImmediate16(9))}, "MOVE A[7], #0x9 => A[7]"},
        {469, nullptr, {Reg(15)}, "MOVE A[8], A[0]; MOVE A[9], A[1] => (A[9],A[8])"},
        {59, nullptr, {Op(NewTaOpImmediate16(9))}, "MOVE A[0], #0x9 => A[0]"},
    };
    for (const Row& r : rows)
        EXPECT_EQ(Run(r.rule, r.node, r.inputs), r.result) << r.rule;
}

TEST_F(TaRules20ActionsTest, Branches) {
    UseConfig maxq20({});
    struct Row {
        int rule;
        CgCvm* node;
        std::vector<Input> inputs;
        const char* code;
    };
    auto lts16 = [&](int32_t c) {
        return std::vector<Input>{Node(Compare(3), {Reg(1), Op(NewTaOpImmediate16(c))})};
    };
    const Row rows[] = {
        // x < -3, x >= -3 and x < 3 on signed 16 bits.
        {357, &jump_, lts16(-3), "MOVE AP, #0x0; XOR #0x8000; SUB #0x7FFD; SJUMP C, L1 => -"},
        {358, &jump_, lts16(-3), "MOVE AP, #0x0; XOR #0x8000; SUB #0x7FFD; SJUMP NC, L1 => -"},
        {357, &jump_, lts16(3), "MOVE AP, #0x0; SJUMP S, L1; SUB #0x3; SJUMP C, L1 => -"},
        {359, &jump_, lts16(3), "MOVE AP, #0x0; SJUMP S, L1; CMP #0x3; SJUMP C, L1 => -"},
        {330, &jump_, {Op(NewTaOpCond(TaCond::True))}, "SJUMP L1 => -"},
        {330, &jump_, {Op(NewTaOpCond(TaCond::False))}, " => -"},
        {330, &jump_, {Op(NewTaOpCond(TaCond::C))}, "SJUMP C, L1 => -"},
        {329, &jump_, {}, "SJUMP L1 => -"},
    };
    for (const Row& r : rows)
        EXPECT_EQ(Run(r.rule, r.node, r.inputs), r.code) << r.rule;
    EXPECT_EQ(Errors([&] { Run(359, &jump_, lts16(-3)); }), Internal("unintentional execution"));
}

TEST_F(TaRules20ActionsTest, Compares) {
    UseConfig maxq20({});
    struct Row {
        int rule;
        int32_t parst;
        std::vector<Input> inputs;
        const char* code;
    };
    const Row rows[] = {
        // A code pointer is null whatever its bit 15.
        {333, 22, {Reg(1), Op(nullptr)}, "MOVE AP, #0x0; AND #0x7FFF => Z"},
        {336, 3, {Reg(1), Reg(1)}, "MOVE AP, #0x0; CMP A[1] => NE"},
        // The high words are compared only when the low words are equal.
        {337, 5, {Reg(2), Reg(2)},
         "MOVE AP, #0x0; CMP A[2]; SJUMP NE, ???DummyLabelName???; MOVE AP, #0x1; CMP A[3]; "
         "label => E"},
        {331, 1, {Reg(0), Op(NewTaOpImmediate8(-3))},
         "MOVE GR, A[0]; MOVE A[0], GRXL; MOVE AP, #0x0; CMP #0xFFFD => E"},
        {341, 5, {Reg(2), Op(NewTaOpImmediate8(0))}, "MOVE AP, #0x1; MOVE C, Acc.15 => C"},
        {342, 1, {Reg(0), Op(NewTaOpImmediate8(0))}, "MOVE AP, #0x0; MOVE C, Acc.7 => NC"},
        // Signed order: the sign bits flipped, then the carry of SUB.
        {346, 3, {Reg(1), Reg(1)}, "MOVE AP, #0x0; XOR #0x8000; MOVE AP, #0x1; XOR #0x8000; "
                                   "MOVE AP, #0x0; SUB A[1] => C"},
        {350, 5, {Reg(2), Reg(2)}, "MOVE AP, #0x1; XOR #0x8000; MOVE AP, #0x3; XOR #0x8000; "
                                   "MOVE AP, #0x0; SUB A[2]; MOVE AP, #0x1; SUBB A[3] => NC"},
        {351, 1, {Reg(0), Op(NewTaOpImmediate8(-3))},
         "MOVE AP, #0x0; XOR #0x80; MOVE GR, A[0]; MOVE A[0], GRXL; MOVE AP, #0x0; SUB #0x7D => C"},
        // Unsigned order: bytes are cleared above bit 7 first.
        {360, 2, {Reg(0), Reg(0)}, "MOVE AP, #0x1; AND #0xFF; MOVE AP, #0x0; AND #0xFF; "
                                   "MOVE AP, #0x0; SUB A[1] => C"},
        {371, 6, {Reg(2), Op(NewTaOpImmediate32(0x12345))},
         "MOVE AP, #0x0; SUB #0x2345; MOVE AP, #0x1; SUBB #0x1 => NC"},
        {377, 4, {Reg(1), Op(NewTaOpImmediate16(7))}, "MOVE AP, #0x0; CMP #0x7 => C"},
    };
    for (const Row& r : rows)
        EXPECT_EQ(Run(r.rule, Compare(r.parst), r.inputs), r.code) << r.rule;
}

TEST_F(TaRules20ActionsTest, IoBits) {
    UseConfig maxq20({});
    // BITLD(I/O register) and BITLD(ADDP(I/O register, offset)).
    auto bit = [&](uint32_t number, bool offset) {
        CgCvm* io = new CgCvm(39, 18, nullptr, nullptr);
        if (offset)
            io = new CgCvm(30, 18, io, new CgCvm(39, 3, nullptr, nullptr));
        return Node(Own(new CgBitCvm(44, true, nullptr, 3, nullptr, number, 1, io, nullptr)),
                    {Op(NewTaOpIo(0x20, 16))});
    };
    EXPECT_EQ(Run(522, Compare(2), {bit(3, false), Op(NewTaOpImmediate8(0))}),
              "MOVE C, M0[16].3 => NC");
    EXPECT_EQ(Run(528, Compare(4), {bit(3, true), Op(NewTaOpImmediate16(1))}),
              "MOVE A[0], M0[16]; MOVE AP, #0x0; MOVE C, #0x0; OR Acc.11 => NC");
}

} // namespace
