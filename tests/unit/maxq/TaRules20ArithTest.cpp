// The MAXQ20 integer operators: in-place arithmetic, shifts, and the runtime
// routines of multiplication and division with their fixed accumulators.
#include "maxq/rules20_fixture.h"

namespace {

class TaRules20ArithTest : public Rules20ActionFixture {
protected:
    // An operator node of the parst; the actions read only its parst.
    CgCvm* Operator(int32_t parst) { return Own(new CgCvm(14, parst, nullptr, nullptr)); }
};

struct Row {
    int rule;
    int32_t parst;
    std::vector<Input> inputs;
    const char* code;
};

TEST_F(TaRules20ArithTest, InPlaceOperators) {
    UseConfig maxq20({});
    const Row rows[] = {
        // Only magnitudes below 256 take the SUB form.
        {242, 3, {Reg(1), Op(NewTaOpImmediate16(-5))}, "MOVE AP, #0x0; SUB #0x5 => A[0]"},
        {242, 3, {Reg(1), Op(NewTaOpImmediate16(-256))}, "MOVE AP, #0x0; ADD #0xFF00 => A[0]"},
        {242, 3, {Reg(1), Op(NewTaOpImmediate16(-255))}, "MOVE AP, #0x0; SUB #0xFF => A[0]"},
        {241, 1, {Reg(0), Op(NewTaOpImmediate8(-5))}, "MOVE AP, #0x0; SUB #0x5 => A[0]"},
        {241, 1, {Reg(0), Op(NewTaOpImmediate8(5))}, "MOVE AP, #0x0; ADD #0x5 => A[0]"},
        {244, 3, {Reg(1), Reg(1)}, "MOVE AP, #0x0; SUB A[1] => A[0]"},
        // 32-bit operators: low words first, the carry into the high words.
        {251,
         5,
         {Reg(2), Reg(2)},
         "MOVE AP, #0x0; ADD A[2]; MOVE AP, #0x1; ADDC A[3] => (A[1],A[0])"},
        {251,
         5,
         {Reg(2), Op(NewTaOpImmediate32(-3))},
         "MOVE AP, #0x0; SUB #0x3; MOVE AP, #0x1; SUBB #0x0 => (A[1],A[0])"},
        {251,
         5,
         {Reg(2), Op(NewTaOpImmediate32(0x12345))},
         "MOVE AP, #0x0; ADD #0x2345; MOVE AP, #0x1; ADDC #0x1 => (A[1],A[0])"},
        {252,
         5,
         {Reg(2), Reg(2)},
         "MOVE AP, #0x0; SUB A[2]; MOVE AP, #0x1; SUBB A[3] => (A[1],A[0])"},
        {254,
         5,
         {Reg(2), Op(NewTaOpImmediate32(0x10001))},
         "MOVE AP, #0x0; OR #0x1; MOVE AP, #0x1; OR #0x1 => (A[1],A[0])"},
        {267, 3, {Reg(1)}, "MOVE AP, #0x0; CPL => A[0]"},
        {268, 5, {Reg(2)}, "MOVE AP, #0x0; CPL; MOVE AP, #0x1; CPL => (A[1],A[0])"},
        {270, 3, {Reg(1)}, "MOVE AP, #0x0; NEG => A[0]"},
        {271,
         5,
         {Reg(2)},
         "MOVE AP, #0x0; CPL; ADD #0x1; MOVE AP, #0x1; CPL; ADDC #0x0 => (A[1],A[0])"},
    };
    for (const Row& r : rows)
        EXPECT_EQ(Run(r.rule, Operator(r.parst), r.inputs), r.code) << r.rule;
}

TEST_F(TaRules20ArithTest, Shifts) {
    UseConfig maxq20({});
    const Row rows[] = {
        // unsigned x >> 12: SR clears the top bit, so the arithmetic steps shift in zeros.
        {263,
         4,
         {Reg(1), Op(NewTaOpImmediate8(12))},
         "MOVE AP, #0x0; SR; SRA4; SRA4; SRA2; SRA => A[0]"},
        {263, 3, {Reg(1), Op(NewTaOpImmediate8(12))}, "MOVE AP, #0x0; SRA4; SRA4; SRA4 => A[0]"},
        {262,
         1,
         {Reg(0), Op(NewTaOpImmediate8(3))},
         "MOVE GR, A[0]; MOVE A[0], GRXL; MOVE AP, #0x0; SRA2; SRA => A[0]"},
        {259, 3, {Reg(1), Op(NewTaOpImmediate8(5))}, "MOVE AP, #0x0; SLA4; SLA => A[0]"},
        {258, 2, {Reg(0), Op(NewTaOpImmediate8(3))}, "MOVE AP, #0x0; SLA2; SLA; AND #0xFF => A[0]"},
        // A count in a register: a DJNZ loop that a zero count skips.
        {257,
         3,
         {Reg(1), Reg(0)},
         "MOVE AP, #0x1; AND #0xFF; SJUMP Z, ???DummyLabelName???; MOVE LC[0], A[1]; MOVE AP, "
         "#0x0; label; SLA; SDJNZ LC[0], ???DummyLabelName???; label => A[0]"},
        {260,
         1,
         {Reg(0), Reg(0)},
         "MOVE GR, A[0]; MOVE A[0], GRXL; MOVE GR, A[1]; MOVE A[1], GRXL; MOVE AP, #0x1; AND "
         "#0xFF; SJUMP Z, ???DummyLabelName???; MOVE LC[0], A[1]; MOVE AP, #0x0; label; SRA; SDJNZ "
         "LC[0], ???DummyLabelName???; label => A[0]"},
        {261,
         4,
         {Reg(1), Reg(0)},
         "MOVE AP, #0x1; AND #0xFF; SJUMP Z, ???DummyLabelName???; MOVE LC[0], A[1]; MOVE AP, "
         "#0x0; label; SR; SDJNZ LC[0], ???DummyLabelName???; label => A[0]"},
        // A 32-bit shift by 0 emits nothing; a count in a register skips the routine when
        // its low byte is 0.
        {264, 5, {Reg(2), Op(NewTaOpImmediate8(0))}, " => (A[1],A[0])"},
        {264,
         5,
         {Reg(2), Op(NewTaOpImmediate8(3))},
         "MOVE LC[0], #0x3; MOVE AP, #0x0; LCALL ?UL_SHL_L03 => (A[1],A[0])"},
        {264,
         5,
         {Reg(2), Reg(0)},
         "MOVE AP, #0x2; AND #0xFF; SJUMP Z, ???DummyLabelName???; MOVE LC[0], A[2]; MOVE AP, "
         "#0x0; LCALL ?UL_SHL_L03; label => (A[1],A[0])"},
        {265,
         5,
         {Reg(2), Reg(0)},
         "MOVE AP, #0x2; AND #0xFF; SJUMP Z, ???DummyLabelName???; MOVE LC[0], A[2]; MOVE AP, "
         "#0x1; LCALL ?SL_SHR_L03; label => (A[1],A[0])"},
        {265,
         6,
         {Reg(2), Op(NewTaOpImmediate8(7))},
         "MOVE LC[0], #0x7; MOVE AP, #0x1; LCALL ?UL_SHR_L03 => (A[1],A[0])"},
    };
    for (const Row& r : rows)
        EXPECT_EQ(Run(r.rule, Operator(r.parst), r.inputs), r.code) << r.rule;
}

TEST_F(TaRules20ArithTest, RuntimeRoutines) {
    UseConfig maxq20({});
    const Row rows[] = {
        {272, 2, {Reg(0), Reg(0)}, "LCALL ?UC_MUL_L01 => A[2]"},
        {273, 3, {Reg(33), Reg(34)}, "MOVE A[0], A[4]; MOVE A[1], A[5]; LCALL ?US_MUL_L02 => A[2]"},
        {274,
         5,
         {Reg(45), Reg(46)},
         "MOVE A[0], A[8]; MOVE A[1], A[9]; MOVE A[2], A[10]; MOVE A[3], A[11]; LCALL ?UL_MUL_L03 "
         "=> (A[5],A[4])"},
        // 8-bit division passes both operands extended by their signedness.
        {278,
         1,
         {Reg(0), Op(NewTaOpImmediate8(-3))},
         "MOVE A[1], #0xFD; MOVE GR, A[0]; MOVE A[0], GRXL; MOVE GR, A[1]; MOVE A[1], GRXL; LCALL "
         "?SC_DIV_L01 => A[0]"},
        {278,
         2,
         {Reg(0), Reg(0)},
         "MOVE AP, #0x0; AND #0xFF; MOVE AP, #0x1; AND #0xFF; LCALL ?UC_DIV_L01 => A[0]"},
        {279, 3, {Reg(1), Reg(1)}, "LCALL ?SS_DIV_L02 => A[0]"},
        {279,
         4,
         {Reg(1), Op(NewTaOpImmediate16(10))},
         "MOVE A[1], #0xA; LCALL ?US_DIV_L02 => A[0]"},
        {280, 5, {Reg(2), Reg(2)}, "LCALL ?SL_DIV_L03 => (A[1],A[0])"},
        {280, 6, {Reg(2), Reg(2)}, "LCALL ?UL_DIV_L03 => (A[1],A[0])"},
        // A remainder is taken from the second operand's register.
        {281,
         1,
         {Reg(0), Reg(0)},
         "MOVE GR, A[0]; MOVE A[0], GRXL; MOVE GR, A[1]; MOVE A[1], GRXL; LCALL ?SC_DIV_L01 => "
         "A[1]"},
        {282, 4, {Reg(33), Reg(34)}, "MOVE A[0], A[4]; MOVE A[1], A[5]; LCALL ?US_DIV_L02 => A[1]"},
        {283, 5, {Reg(2), Reg(2)}, "LCALL ?SL_DIV_L03 => (A[3],A[2])"},
    };
    for (const Row& r : rows)
        EXPECT_EQ(Run(r.rule, Operator(r.parst), r.inputs), r.code) << r.rule;
}

} // namespace
