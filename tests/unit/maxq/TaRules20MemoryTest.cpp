// The MAXQ20 loads, stores and address arithmetic: frame slots, static
// objects, pointers in registers and I/O registers.
#include "maxq/rules20_fixture.h"

#include "target/maxq/TaDiagnostics.h"

namespace {

class TaRules20MemoryTest : public Rules20ActionFixture {
protected:
    void SetUp() override {
        Rules20ActionFixture::SetUp();
        generator_.SetCurrentSourceRange(DiSourceRange());
    }
};

struct Row {
    int rule;
    CgCvm* node;
    std::vector<Input> inputs;
    const char* code;
};

TEST_F(TaRules20MemoryTest, FrameSlots) {
    UseConfig maxq20({});
    generator_.Stack().Push(TaFunctionCodeGeneratorBase::kFrameMarker, 0);
    const Row rows[] = {
        // A 16-bit slot is read at its word index; a byte slot in byte mode.
        {75,
         Access(48, 3, Pointer(27)),
         {Op(Frame(6))},
         "MOVE DPC, #0x18; MOVE BP, DP[1]; MOVE OFFS, #0x3; MOVE A[0], @BP[OFFS] => A[0]"},
        {73,
         Access(48, 2, Pointer(27)),
         {Op(Frame(3))},
         "MOVE DPC, #0x18; MOVE BP, DP[1]; MOVE DPC, #0x8; MOVE OFFS, #0x3; MOVE A[0], @BP[OFFS] "
         "=> A[0]"},
        // 32 bits: both words through @BP[OFFS++]; a store writes the high word at @BP[++OFFS].
        {77,
         Access(48, 5, Pointer(27)),
         {Op(Frame(6))},
         "MOVE DPC, #0x18; MOVE BP, DP[1]; MOVE OFFS, #0x3; MOVE A[0], @BP[OFFS++]; MOVE A[1], "
         "@BP[OFFS++] => (A[1],A[0])"},
        {195,
         Access(49, 5, Pointer(27)),
         {Op(Frame(6)), Reg(2)},
         "MOVE DPC, #0x18; MOVE BP, DP[1]; MOVE OFFS, #0x3; MOVE @BP[OFFS], A[0]; MOVE "
         "@BP[++OFFS], A[1] => (A[1],A[0])"},
        {191,
         Access(49, 2, Pointer(27)),
         {Op(Frame(3)), Op(NewTaOpImmediate8(7))},
         "MOVE DPC, #0x18; MOVE BP, DP[1]; MOVE DPC, #0x8; MOVE OFFS, #0x3; MOVE @BP[OFFS], #0x7 "
         "=> #0x7"},
    };
    for (const Row& r : rows) {
        std::string code;
        EXPECT_EQ(Errors([&] { code = Run(r.rule, r.node, r.inputs); }), "") << r.rule;
        EXPECT_EQ(code, r.code) << r.rule;
    }
    auto* object = Own(new ObjectCvm(43, 3, &local_));
    EXPECT_EQ(
        Run(316, Own(new CgCvm(57, 27, nullptr, nullptr)), {Node(object), Node(Own(Konst(3, 4)))}),
        " => #LWRD(??? + 10)");
    auto* stranger = Own(new ObjectCvm(43, 3, &object_));
    EXPECT_EQ(Errors([&] {
                  Run(316, Own(new CgCvm(57, 27, nullptr, nullptr)),
                      {Node(stranger), Node(Own(Konst(3, 4)))});
              }),
              Internal("Not a stack object"));
}

TEST_F(TaRules20MemoryTest, StaticObjects) {
    UseConfig maxq20({});
    CgCvm* byteSum = ObjectPlus(27, 4);
    CgCvm* wordSum = ObjectPlus(28, 4);
    CgCvm* symbol = Object(27);
    CgCvm* indexed = new CgCvm(57, 27, Object(27), Pointer(3));
    CgCvm* wordSymbol = Object(28);
    const Row rows[] = {
        // A static object plus a constant: one immediate, the word address for 2 bytes through a
        // byte-addressed and through a word-addressed pointer alike.
        {82,
         Access(48, 3, byteSum),
         {Node(byteSum)},
         "MOVE DPC, #0x1C; MOVE DP[0], #LWRD(obj + 4 >> 1); MOVE A[0], @DP[0] => A[0]"},
        {81,
         Access(48, 3, wordSum),
         {Node(wordSum)},
         "MOVE DPC, #0x1C; MOVE DP[0], #LWRD(obj + 4 >> 1); MOVE A[0], @DP[0] => A[0]"},
        {103,
         Access(48, 2, symbol),
         {Node(symbol)},
         "MOVE DPC, #0x18; MOVE DP[0], B:obj; MOVE A[0], @DP[0] => A[0]"},
        {107,
         Access(48, 5, wordSymbol),
         {Node(wordSymbol)},
         "MOVE DPC, #0x1C; MOVE DP[0], W:obj; MOVE A[0], @DP[0]++; MOVE A[1], @DP[0]-- => "
         "(A[1],A[0])"},
        // The label added to an index register, shifted logically to the word address.
        {88,
         Access(48, 3, indexed),
         {Node(indexed, {Node(indexed->First()), Reg(1)})},
         "MOVE AP, #0x0; ADD #obj; SR; MOVE DPC, #0x1C; MOVE DP[0], A[0]; MOVE A[1], @DP[0] => "
         "A[1]"},
        // Stores deliver the stored value; a constant byte address becomes a word address.
        {199,
         Access(49, 3, Object(28)),
         {Op(Label()), Reg(1)},
         "MOVE DPC, #0x1C; MOVE DP[0], W:obj; MOVE @DP[0], A[0] => A[0]"},
        {197,
         Access(49, 2, Object(27)),
         {Op(Label()), Op(NewTaOpImmediate8(9))},
         "MOVE DPC, #0x18; MOVE DP[0], B:obj; MOVE @DP[0], #0x9 => #0x9"},
        {206,
         Access(49, 3, Pointer(27)),
         {Op(NewTaOpImmediate16(0x100)), Reg(1)},
         "MOVE DPC, #0x1C; MOVE DP[0], #0x80; MOVE @DP[0], A[0] => A[0]"},
        {207,
         Access(49, 5, Pointer(28), true),
         {Op(NewTaOpImmediate16(0x100)), Reg(2)},
         "MOVE DPC, #0x1C; MOVE DP[0], #0x100; MOVE @DP[0], A[0]; MOVE @++DP[0], A[1] => "
         "(A[1],A[0])"},
    };
    for (const Row& r : rows) {
        std::string code;
        EXPECT_EQ(Errors([&] { code = Run(r.rule, r.node, r.inputs); }), "") << r.rule;
        EXPECT_EQ(code, r.code) << r.rule;
    }
}

TEST_F(TaRules20MemoryTest, Pointers) {
    UseConfig maxq20({});
    const Row rows[] = {
        // A byte-addressed pointer is shifted logically to the word address (8000h gives
        // 4000h); a 1-byte pointer is cleared above bit 7 first.
        {157,
         Access(48, 3, Pointer(27)),
         {Reg(1)},
         "MOVE AP, #0x0; SR; MOVE DPC, #0x1C; MOVE DP[0], A[0]; MOVE A[1], @DP[0] => A[1]"},
        {153,
         Access(48, 3, Pointer(28)),
         {Reg(1)},
         "MOVE DPC, #0x1C; MOVE DP[0], A[0]; MOVE A[1], @DP[0] => A[1]"},
        {166,
         Access(48, 2, Pointer(25)),
         {Reg(0)},
         "MOVE AP, #0x0; AND #0xFF; MOVE DPC, #0x18; MOVE DP[0], A[0]; MOVE A[1], @DP[0] => A[1]"},
        {154,
         Access(48, 5, Pointer(28)),
         {Reg(1)},
         "MOVE DPC, #0x1C; MOVE DP[0], A[0]; MOVE A[2], @DP[0]++; MOVE A[3], @DP[0]-- => "
         "(A[3],A[2])"},
        {155,
         Access(48, 3, Pointer(25)),
         {Reg(0)},
         "MOVE AP, #0x0; AND #0xFF; SR; MOVE DPC, #0x1C; MOVE DP[0], A[0]; MOVE A[1], @DP[0] => "
         "A[1]"},
        {212,
         Access(49, 3, Pointer(27)),
         {Reg(1), Reg(1)},
         "MOVE AP, #0x0; SR; MOVE DPC, #0x1C; MOVE DP[0], A[0]; MOVE @DP[0], A[1] => A[1]"},
        {213,
         Access(49, 5, Pointer(27)),
         {Reg(1), Reg(2)},
         "MOVE AP, #0x0; SR; MOVE DPC, #0x1C; MOVE DP[0], A[0]; MOVE @DP[0], A[2]; MOVE "
         "@++DP[0], A[3] => (A[3],A[2])"},
        {211,
         Access(49, 5, Pointer(28)),
         {Reg(1), Reg(2)},
         "MOVE DPC, #0x1C; MOVE DP[0], A[0]; MOVE @DP[0], A[2]; MOVE @++DP[0], A[3] => "
         "(A[3],A[2])"},
        {220,
         Access(49, 2, Pointer(25)),
         {Reg(0), Reg(0)},
         "MOVE AP, #0x0; AND #0xFF; MOVE DPC, #0x18; MOVE DP[0], A[0]; MOVE @DP[0], A[1] => A[1]"},
        // p[-3], p + 0 and a word pointer's byte offset.
        // p[-3] subtracts, p + 0 emits nothing, a word pointer halves a byte offset.
        {321,
         Own(new CgCvm(57, 27, nullptr, nullptr)),
         {Reg(1), Op(NewTaOpImmediate16(-3))},
         "MOVE AP, #0x0; SUB #0x3 => A[0]"},
        {321,
         Own(new CgCvm(57, 27, nullptr, nullptr)),
         {Reg(1), Op(NewTaOpImmediate16(0))},
         " => A[0]"},
        {321,
         Own(new CgCvm(57, 28, nullptr, nullptr)),
         {Reg(1), Op(NewTaOpImmediate16(-6))},
         "MOVE AP, #0x0; SUB #0x3 => A[0]"},
        {321,
         Own(new CgCvm(57, 27, nullptr, nullptr)),
         {Reg(1), Op(NewTaOpImmediate16(300))},
         "MOVE AP, #0x0; ADD #0x12C => A[0]"},
        {323,
         Own(new CgCvm(57, 27, nullptr, nullptr)),
         {Reg(1), Reg(1)},
         "MOVE AP, #0x1; SRA; MOVE AP, #0x0; ADD A[1] => A[0]"},
        {318,
         Own(new CgCvm(57, 28, nullptr, nullptr)),
         {Node(Own(Object(28))), Node(Own(Konst(3, 4)))},
         " => #LWRD(obj + 4 >> 1)"},
    };
    for (const Row& r : rows) {
        std::string code;
        EXPECT_EQ(Errors([&] { code = Run(r.rule, r.node, r.inputs); }), "") << r.rule;
        EXPECT_EQ(code, r.code) << r.rule;
    }
}

TEST_F(TaRules20MemoryTest, ConstantsInCode) {
    UseConfig maxq20({"--place_const_in_code", "--code_model=s"});
    CgCvm* codeSymbol = Object(29);
    CgCvm* dataLoad = Object(29);
    const Row rows[] = {
        // With constants in code a byte pointer keeps bit 15 of a code address, and reads go
        // through the utility routine.
        {157,
         Access(48, 3, Pointer(27)),
         {Reg(1)},
         "MOVE AP, #0x0; SRA; AND #0xBFFF; MOVE DPC, #0x1C; MOVE DP[0], A[0]; LCALL "
         "?UTIL_MOVE_DP0; MOVE A[1], GR => A[1]"},
        {212,
         Access(49, 3, Pointer(27)),
         {Reg(1), Reg(1)},
         "MOVE AP, #0x0; SRA; AND #0xBFFF; MOVE DPC, #0x1C; MOVE DP[0], A[0]; MOVE @DP[0], A[1] => "
         "A[1]"},
        {141,
         Access(48, 3, codeSymbol),
         {Node(codeSymbol)},
         "MOVE DPC, #0x1C; MOVE DP[0], #LWRD(obj >> 1 & 0x3FFF | 0x8000); LCALL ?UTIL_MOVE_DP0; "
         "MOVE A[0], GR => A[0]"},
    };
    for (const Row& r : rows) {
        std::string code;
        EXPECT_EQ(Errors([&] { code = Run(r.rule, r.node, r.inputs); }), "") << r.rule;
        EXPECT_EQ(code, r.code) << r.rule;
    }
    EXPECT_EQ(Errors([&] { Run(105, Access(48, 3, dataLoad), {Node(dataLoad)}); }),
              Internal("Should use utility ROM"));
}

TEST_F(TaRules20MemoryTest, IoRegisters) {
    UseConfig maxq20({});
    auto io = [&] { return Pointer(18); };
    // An 8-bit store writes the whole register; at an offset nothing is
    // written (each with its target diagnostic).
    EXPECT_EQ(Run(181, Access(49, 2, io()), {Op(NewTaOpIo(0x20, 16)), Reg(0)}),
              "MOVE M0[16], A[0] => A[0]");
    EXPECT_EQ(Run(185, Access(49, 2, io()), {Op(NewTaOpIo(0x20, 16)), Reg(0)}), " => A[0]");
    // The byte at offset 1 is the high byte of the register.
    EXPECT_EQ(Run(71, Access(48, 2, io()), {Op(NewTaOpIo(0x20, 16))}),
              "MOVE GR, M0[16]; MOVE A[0], GRH => A[0]");
    EXPECT_EQ(Run(69, Access(48, 3, io()), {Op(NewTaOpIo(0x20, 16))}), "MOVE A[0], M0[16] => A[0]");
}

} // namespace
