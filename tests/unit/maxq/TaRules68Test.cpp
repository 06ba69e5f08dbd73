// The MAXQ68 rule actions over hand-built trees: code-space pointer constants
// and static addresses, the address of an auto object, register variables,
// frame words, the two data pointers and code space through CP.
#include "maxq/rules20_fixture.h"

#include "target/maxq/TaDiagnostics.h"

namespace {

struct Row {
    int rule;
    CgCvm* node;
    std::vector<Input> inputs;
    const char* code;
};

class TaRules68Test : public Rules20ActionFixture {
protected:
    TaRules68Test() : Rules20ActionFixture({"--core=MAXQ68"}) {}
    void SetUp() override {
        Rules20ActionFixture::SetUp();
        generator_.SetCurrentSourceRange(DiSourceRange());
        generator_.Stack().Push(TaFunctionCodeGeneratorBase::kFrameMarker, 0);
    }
    CgCvm* PointerConstant(int32_t parst, int32_t value) {
        return Own(new CgConstCvm(parst, SsValue::FromInt(MaxqScalarType(4), value), nullptr));
    }
    // Runs each row's rule: no error, and the code and value of the row.
    void Check(const std::vector<Row>& rows) {
        for (const Row& r : rows) {
            std::string code;
            EXPECT_EQ(Errors([&] { code = Run(r.rule, r.node, r.inputs); }), "") << r.rule;
            EXPECT_EQ(code, r.code) << r.rule;
        }
    }
};

TEST_F(TaRules68Test, OperandsAndAddresses) {
    UseConfig maxq68({"--core=MAXQ68"});
    CgCvm* byteObject = Own(Object(27));
    CgCvm* wordObject = Own(Object(28));
    CgCvm* auto16 = Own(new ObjectCvm(43, 27, &local_));
    CgCvm* autoWord = Own(new ObjectCvm(43, 28, &local_));
    const std::vector<Row> rows = {
        // A code-space pointer constant is a plain immediate, halved when word-addressed.
        {23, PointerConstant(29, 0x1234), {}, " => #0x1234"},
        {23, PointerConstant(30, 0x1234), {}, " => #0x91A"},
        // Moved into a register it becomes a generic pointer with bit 15 set.
        {53, nullptr, {Op(NewTaOpImmediate16(0x1234))}, "MOVE A[0], #0x9234 => A[0]"},
        {53, nullptr, {Op(Label())}, "MOVE A[0], #LWRD(obj | 0x8000) => A[0]"},
        {53, nullptr, {Reg(1)}, "MOVE A[1], A[0]; MOVE AP, #0x1; OR #0x8000 => A[1]"},
        // Static addresses: the bare label, the halved location, the DATA8 forms.
        {30, byteObject, {}, " => obj"},
        {30, wordObject, {}, " => #LWRD(obj >> 1)"},
        {31, wordObject, {}, " => #LWRD(obj >> 1)"},
        {32, byteObject, {}, " => ZB:obj"},
        {32, wordObject, {}, " => obj/2"},
        // The address of an auto object starts from SP.
        {41, auto16, {}, "MOVE A[0], SP; MOVE AP, #0x0; SLA; ADD #0x6 => A[0]"},
        {41, autoWord, {}, "MOVE A[0], SP; MOVE AP, #0x0; ADD #0x6 => A[0]"},
        // The moves into fixed accumulators ask for the MAXQ68 classes.
        {441, nullptr, {Reg(1)}, " => A[0]"},
        {473, nullptr, {Reg(2)}, " => (A[1],A[0])"},
    };
    Check(rows);
}

TEST_F(TaRules68Test, FrameWords) {
    UseConfig maxq68({"--core=MAXQ68"});
    const std::vector<Row> rows = {
        // A byte at an even offset is the low byte of its word, at an odd one the high byte.
        {75,
         Access(48, 2, Pointer(27)),
         {Op(Frame(4))},
         "MOVE BP, SP; MOVE OFFS, #0x2; MOVE A[0], @BP[OFFS] => A[0]"},
        {75,
         Access(48, 2, Pointer(27)),
         {Op(Frame(5))},
         "MOVE BP, SP; MOVE OFFS, #0x2; MOVE A[0], @BP[OFFS]; MOVE AP, #0x0; XCH => A[0]"},
        {76,
         Access(48, 2, Pointer(27)),
         {Op(Frame(7))},
         "MOVE BP, SP; MOVE OFFS, #0x3; MOVE A[0], @BP[OFFS]; MOVE AP, #0x0; XCH => A[0]"},
        // A store replaces its half of the word in GR.
        {199,
         Access(49, 2, Pointer(27)),
         {Op(Frame(5)), Reg(0)},
         "MOVE BP, SP; MOVE OFFS, #0x2; MOVE GR, @BP[OFFS]; MOVE GRH, A[0]; MOVE @BP[OFFS], GR "
         "=> A[0]"},
        {200,
         Access(49, 2, Pointer(27)),
         {Op(Frame(4)), Op(NewTaOpImmediate8(7))},
         "MOVE BP, SP; MOVE OFFS, #0x2; MOVE GR, @BP[OFFS]; MOVE GRL, #0x7; MOVE @BP[OFFS], GR "
         "=> #0x7"},
        // An object of its own owns the whole word.
        {74,
         Access(48, 2, Pointer(27)),
         {Op(Frame(4))},
         "MOVE BP, SP; MOVE OFFS, #0x2; MOVE A[0], @BP[OFFS] => A[0]"},
        {198,
         Access(49, 2, Pointer(27)),
         {Op(Frame(4)), Reg(0)},
         "MOVE BP, SP; MOVE OFFS, #0x2; MOVE @BP[OFFS], A[0] => A[0]"},
        // Words as on MAXQ20, without DPC.
        {77,
         Access(48, 3, Pointer(27)),
         {Op(Frame(6))},
         "MOVE BP, SP; MOVE OFFS, #0x3; MOVE A[0], @BP[OFFS] => A[0]"},
    };
    Check(rows);
}

TEST_F(TaRules68Test, BytesThroughDp0AndWordsThroughDp1) {
    UseConfig maxq68({"--core=MAXQ68"});
    CgCvm* word = Object(28);
    CgCvm* byte = Object(27);
    CgCvm* wordSum = ObjectPlus(28, 4);
    std::string code = Run(107, Access(48, 3, word), {Node(word)}) + " | " +
                       Run(105, Access(48, 2, byte), {Node(byte)});
    EXPECT_EQ(code, "MOVE DP[1], W:obj; MOVE A[0], @DP[1] => A[0] | "
                    "MOVE DP[0], B:obj; MOVE A[0], @DP[0] => A[0]");
    EXPECT_EQ(code.find("DPC"), std::string::npos);
    const std::vector<Row> rows = {
        {83,
         Access(48, 3, wordSum),
         {Node(wordSum)},
         "MOVE DP[1], #LWRD(obj + 4 >> 1); MOVE A[0], @DP[1] => A[0]"},
        {109,
         Access(48, 5, Object(28)),
         {Node(Own(Object(28)))},
         "MOVE DP[1], W:obj; MOVE A[0], @DP[1]++; MOVE A[1], @DP[1]-- => (A[1],A[0])"},
        // Stores: a byte through DP[0], the high word of 4 bytes through @++DP[1].
        {205,
         Access(49, 2, Object(27)),
         {Op(Label()), Op(NewTaOpImmediate8(9))},
         "MOVE DP[0], B:obj; MOVE @DP[0], #0x9 => #0x9"},
        {209,
         Access(49, 5, Object(28)),
         {Op(Label()), Reg(2)},
         "MOVE DP[1], W:obj; MOVE @DP[1], A[0]; MOVE @++DP[1], A[1] => (A[1],A[0])"},
        {217,
         Access(49, 2, Pointer(27)),
         {Reg(1), Reg(0)},
         "MOVE DP[0], A[0]; MOVE @DP[0], A[1] => A[1]"},
        {218,
         Access(49, 3, Pointer(28)),
         {Reg(1), Reg(1)},
         "MOVE DP[1], A[0]; MOVE @DP[1], A[1] => A[1]"},
        // Through a pointer in a register: a word through DP[1], a byte through DP[0].
        {158,
         Access(48, 3, Pointer(28)),
         {Reg(1)},
         "MOVE DP[1], A[0]; MOVE A[1], @DP[1] => A[1]"},
        {172,
         Access(48, 2, Pointer(27)),
         {Reg(1)},
         "MOVE DP[0], A[0]; MOVE A[1], @DP[0] => A[1]"},
    };
    Check(rows);
}

TEST_F(TaRules68Test, StaticAddressPlusConstant) {
    UseConfig maxq68({"--core=MAXQ68"});
    // Folded from value numbers without the code-space mark.
    EXPECT_EQ(Run(326, Own(new CgCvm(57, 30, nullptr, nullptr)),
                  {Node(Own(Object(30))), Node(Own(Konst(3, 4)))}),
              " => #LWRD(obj + 4 >> 1)");
    EXPECT_EQ(Run(326, Own(new CgCvm(57, 29, nullptr, nullptr)),
                  {Node(Own(Object(29))), Node(Own(Konst(3, 4)))}),
              " => #LWRD(obj + 4)");
}

TEST_F(TaRules68Test, CodeSpaceThroughCp) {
    UseConfig maxq68({"--core=MAXQ68", "--place_const_in_code"});
    CgCvm* symbol = Object(29);
    CgCvm* sum = ObjectPlus(29, 6);
    CgCvm* indexed = new CgCvm(57, 29, Object(29), Pointer(3));
    CgCvm* byteSymbol = Object(29);
    CgCvm* constant = new CgConstCvm(29, SsValue::FromInt(MaxqScalarType(4), 0x1234), nullptr);
    const std::vector<Row> rows = {
        // A constant address: DPC for code, CP, then @CP; no GR, no utility routine.
        {140,
         Access(48, 3, symbol),
         {Node(symbol)},
         "MOVE DPC, #0x58; MOVE CP, #LWRD(obj >> 1); MOVE A[0], @CP => A[0]"},
        {138,
         Access(48, 2, byteSymbol),
         {Node(byteSymbol)},
         "MOVE DPC, #0x18; MOVE CP, #obj; MOVE A[0], @CP => A[0]"},
        {146,
         Access(48, 3, sum),
         {Node(sum)},
         "MOVE DPC, #0x58; MOVE CP, #LWRD(obj + 6 >> 1); MOVE A[0], @CP => A[0]"},
        // The location added to an index, halved logically: code bytes from 8000h up too.
        {152,
         Access(48, 3, indexed),
         {Node(indexed, {Node(indexed->First()), Reg(1)})},
         "MOVE AP, #0x0; ADD #obj; SR; MOVE DPC, #0x58; MOVE CP, A[0]; MOVE A[1], @CP => A[1]"},
        {136,
         Access(48, 3, constant),
         {Node(constant)},
         "MOVE DPC, #0x58; MOVE CP, #0x91A; MOVE A[0], @CP => A[0]"},
        // Through a pointer in a register: the data pointer of the width and GR, as on MAXQ20.
        {164,
         Access(48, 3, Pointer(30)),
         {Reg(1)},
         "MOVE DP[1], A[0]; FARCALL ?UTIL_MOVE_DP1, #0x0; MOVE A[1], GR => A[1]"},
    };
    Check(rows);
}

} // namespace
