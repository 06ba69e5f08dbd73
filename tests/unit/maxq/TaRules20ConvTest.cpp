// The MAXQ20 rules of conversions and floating point, run as the rewriter runs
// them.
#include "maxq/rules20_fixture.h"

namespace {

class TaRules20ConvTest : public Rules20ActionFixture {
protected:
    // A node of the parst with no operands of its own.
    CgCvm* Plain(int32_t parst) { return Own(new CgCvm(34, parst, nullptr, nullptr)); }
    // A bit-field value of the width.
    CgCvm* Field(int32_t parst, uint32_t width) {
        return Own(new CgBitCvm(59, false, nullptr, parst, nullptr, 0, width, nullptr, nullptr));
    }

    // A rule run on a plain node of the parst, and the code it must give.
    struct PlainRow {
        int rule;
        int32_t parst;
        std::vector<Input> inputs;
        const char* code;
    };
    void ExpectPlain(std::initializer_list<PlainRow> rows) {
        for (const PlainRow& r : rows)
            EXPECT_EQ(Run(r.rule, Plain(r.parst), r.inputs), r.code) << r.rule;
    }
};

TEST_F(TaRules20ConvTest, IntegerWidths) {
    UseConfig maxq20({});
    ExpectPlain({
        // Widening a byte already in the result register only masks it.
        {290, 4, {Reg(0)}, "MOVE AP, #0x0; AND #0xFF => A[0]"},
        {290, 4, {Op(NewTaOpImmediate8(7))}, "MOVE A[0], #0x7; MOVE AP, #0x0; AND #0xFF => A[0]"},
        {291, 6, {Reg(1)}, "MOVE A[1], #0x0 => (A[1],A[0])"},
        // With GR the sign comes from its sign-extended low byte.
        {305, 3, {Reg(0)}, "MOVE GR, A[0]; MOVE A[0], GRXL => A[0]"},
        {306, 5, {Reg(1)},
         "MOVE A[1], #0xFFFF; MOVE AP, #0x0; SJUMP S, ???DummyLabelName???; MOVE A[1], #0x0; "
         "label => (A[1],A[0])"},
        {310, 2, {Reg(1)}, "MOVE AP, #0x0 => A[0]"},
        {311, 4, {Reg(2)}, " => A[0]"},
        // Same-size conversions keep the register and emit nothing.
        {288, 4, {Reg(1)}, " => A[0]"},
    });
}

// A widened or narrowed value that dies here stays in its register when it
// can: the operand sits in A[3] or A[2]:A[3], the first free register is A[0],
// and the result still takes the operand's register and needs no move.
TEST_F(TaRules20ConvTest, ConversionsKeepTheOperandsRegister) {
    UseConfig maxq20({});
    ExpectPlain({
        {290, 4, {Reg(18)}, "MOVE AP, #0x3; AND #0xFF => A[3]"},     // ZEXT16 of A[3] as 8 bits
        {305, 3, {Reg(18)}, "MOVE GR, A[3]; MOVE A[3], GRXL => A[3]"}, // SEXT16
        {291, 6, {Reg(14)}, "MOVE A[3], #0x0 => (A[3],A[2])"},        // ZEXT32 of A[2]
        {310, 2, {Reg(19)}, "MOVE AP, #0x3 => A[3]"},                 // TRUNC8 of A[3]
        {311, 4, {Reg(16)}, " => A[2]"},                              // TRUNC16 of A[2]:A[3]
    });
}

// Without GR the carry of bit 7 decides whether the high byte is filled.
TEST_F(TaRules20ConvTest, SignExtensionWithoutGr) {
    UseConfig maxq20({});
    // The second input holds GR for the whole rule.
    EXPECT_EQ(Run(305, Plain(3), {Reg(0), Reg(3)}),
              "MOVE AP, #0x0; MOVE C, Acc.7; SJUMP NC, ???DummyLabelName???; OR #0xFF00; "
              "label => A[0]");
}

TEST_F(TaRules20ConvTest, AddressKinds) {
    struct Row {
        int rule;
        bool constInCode;
        std::vector<Input> inputs;
        const char* code;
    };
    const Row rows[] = {
        {294, false, {Reg(0)}, "MOVE AP, #0x0; SR => A[0]"},
        {295, false, {Reg(0)}, "MOVE AP, #0x0; AND #0xFF; SR => A[0]"},
        {300, false, {Reg(1)}, "MOVE AP, #0x0; SR => A[0]"},
        // With constants in code a set bit 15 would mark a code address.
        {300, true, {Reg(1)}, "MOVE AP, #0x0; SRA; AND #0xBFFF => A[0]"},
        {301, false, {Reg(0)}, "MOVE AP, #0x0; SLA => A[0]"},
        {302, false, {Reg(0)}, "MOVE AP, #0x0; AND #0xFF; SLA => A[0]"},
        {303, false, {Reg(1)}, "MOVE AP, #0x0; SLA; AND #0xFF => A[0]"},
        {304, false, {Op(NewTaOpImmediate16(0x10))}, "MOVE A[0], #0x10; MOVE AP, #0x0; SLA => A[0]"},
    };
    for (const Row& r : rows) {
        UseConfig config(r.constInCode ? std::vector<const char*>{"--place_const_in_code", "--code_model=s"}
                                       : std::vector<const char*>{});
        EXPECT_EQ(Run(r.rule, Plain(27), r.inputs), r.code) << r.rule;
    }
}

TEST_F(TaRules20ConvTest, BitFieldSignExtension) {
    UseConfig maxq20({});
    struct Row {
        int rule;
        int32_t parst;
        uint32_t width;
        int32_t registerClass;
        const char* code;
    };
    const Row rows[] = {
        {307, 1, 3, 0,
         "MOVE AP, #0x0; AND #0x7; MOVE C, Acc.2; SJUMP NC, ???DummyLabelName???; OR #0xFFF8; "
         "label => A[0]"},
        // A field above 16 bits is extended in the high word.
        {309, 5, 20, 2,
         "MOVE AP, #0x1; AND #0xF; MOVE C, Acc.3; SJUMP NC, ???DummyLabelName???; OR #0xFFF0; "
         "label => (A[1],A[0])"},
        // A 16-bit field inside a 32-bit value leaves the low word unmasked.
        {309, 5, 16, 2,
         "MOVE AP, #0x0; MOVE A[1], #0x0; MOVE C, Acc.15; SJUMP NC, ???DummyLabelName???; "
         "MOVE A[1], #0xFFFF; label => (A[1],A[0])"},
    };
    for (const Row& r : rows)
        EXPECT_EQ(Run(r.rule, Field(r.parst, r.width), {Reg(r.registerClass)}), r.code)
            << r.rule << " " << r.width;
}

TEST_F(TaRules20ConvTest, FloatingPoint) {
    UseConfig maxq20({});
    AsmOutput output;
    struct Row {
        int rule;
        std::vector<Input> inputs;
        const char* code;
    };
    const Row rows[] = {
        // Negation flips the sign bit of the high word, nothing else.
        {504, {Reg(15)}, "MOVE AP, #0x1; XOR #0x8000 => (A[1],A[0])"},
        {505, {Reg(15), Reg(16)}, "LCALL ?F_ADD_L04 => (A[1],A[0])"},
        {508, {Reg(15), Reg(16)}, "LCALL ?F_DIV_L04 => (A[1],A[0])"},
        {502, {Reg(15), Reg(16)}, "LCALL ?F_CMP_L04 => C"},
        {503, {Reg(15), Reg(16)}, "LCALL ?F_CMP_L04 => NC"},
        {510, {Reg(15)}, "LCALL ?F_SL2F_L04 => (A[1],A[0])"},
        {512, {Reg(15)}, "LCALL ?F_F2L_L04 => (A[1],A[0])"},
        {513, {Reg(15)}, "LCALL ?F_F2UL_L04 => (A[1],A[0])"},
    };
    for (const Row& r : rows)
        EXPECT_EQ(Run(r.rule, Plain(9), r.inputs), r.code) << r.rule;
}

} // namespace
