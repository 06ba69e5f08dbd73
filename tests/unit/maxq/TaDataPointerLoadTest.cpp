// Loads through the data pointers: the address set-up, DPC, the read, the
// utility-routine form for code space and the volatile marking.
#include "maxq/maxq_support.h"

#include "codegen/CgCvm.h"
#include "target/maxq/TaCodeGenerator.h"
#include "target/maxq/TaRegisters.h"

namespace {

// Adds nothing to its base; it only makes a concrete object on which a test can call
// LoadThroughDataPointer directly.
class Loader : public TaFunctionCodeGeneratorBase {
public:
    // TaCodeGeneratorBase is a virtual base, so the most derived class has to construct it and
    // hand it the output.
    explicit Loader(EbkTransceiver* out) : TaCodeGeneratorBase(out) {}
};

class TaDataPointerLoadTest : public MaxqTest {
protected:
    // Rows fill these fields by position, so a new field belongs at the end with a default; one
    // inserted earlier would shift the values of the existing rows. The defaults give a
    // non-volatile load through DP[0] with GR available.
    struct Load {
        int32_t parst;   // of the pointer
        int32_t width;
        char address;    // 'l' label L1, 'i' immediate, 'r' register A[6]
        uint32_t value;  // of the immediate
        int32_t offset;  // added to an immediate; 0: no offset node
        bool codePointer;
        bool codeSpace;
        bool scratch = true;
        bool dp1 = false;
        bool isVolatile = false;
    };

    // The kind of the pointer reaches the generator through the node's child, while width, address
    // and offset are passed beside the node. The caller supplies the container so that it can
    // still inspect the instructions after the text is returned.
    std::string Run(const Load& l, RecordingContainer& out) {
        Loader g(&out);
        CgIndCvm node(48, l.isVolatile, nullptr, 3, nullptr, new CgCvm(39, l.parst, nullptr, nullptr),
                      nullptr);
        // Declared outside the condition so that the node outlives the load call. For offset 0 it
        // stays null, and the generator then gets no offset node at all.
        std::unique_ptr<CgConstCvm> offset;
        if (l.offset)
            offset = std::make_unique<CgConstCvm>(3, SsValue::FromInt(MaxqScalarType(3), l.offset),
                                                  nullptr);
        TaOp* address = GetTaOpReg(6, 16);
        if (l.address == 'l')
            address = NewTaOpLabel(&label_.label);
        else if (l.address == 'i')
            address = NewTaOpImmediate16(int32_t(l.value));
        // A 32-bit load replaces this with the pair A[0], A[1], so its expected lines name other
        // registers than the A[2] of the narrower loads.
        TaOp* result = GetTaOpReg(2, l.width == 8 ? 8 : 16);
        if (l.width == 32)
            result = NewTaOpRegPair(0);
        g.LoadThroughDataPointer(&node, l.width, address,
                                 GetTaOpReg(l.dp1 ? TaReg::DP1 : TaReg::DP0, 16), result,
                                 l.scratch ? GetTaOpReg(TaReg::GR, 16) : nullptr,
                                 l.codePointer ? GetTaOpReg(TaReg::CP, 16) : nullptr, l.codeSpace,
                                 offset.get());
        return out.Joined();
    }
    std::string Run(const Load& l) {
        RecordingContainer out;
        return Run(l, out);
    }

    NamedLabel label_{"L1"};
};

TEST_F(TaDataPointerLoadTest, DataMemoryOnMaxq20) {
    UseConfig maxq20({});
    struct Row {
        Load load;
        const char* code;
    };
    // Kind 28 with 0x100 and offset 4 gives 0x100 + 4 / 2 = 0x102, while kind 27 gives (0x100 + 4)
    // / 2 = 0x82. The byte access of kind 25 halves nothing: 0x100 + 3 = 0x103.
    const Row rows[] = {
        {{27, 16, 'l', 0, 0, false, false}, "MOVE DPC, #0x1C; MOVE DP[0], W:L1; MOVE A[2], @DP[0]"},
        {{25, 8, 'l', 0, 0, false, false}, "MOVE DPC, #0x18; MOVE DP[0], B:L1; MOVE A[2], @DP[0]"},
        // A word-addressed pointer halves only the offset, a byte pointer the sum.
        {{28, 16, 'i', 0x100, 4, false, false}, "MOVE DPC, #0x1C; MOVE DP[0], #0x102; MOVE A[2], @DP[0]"},
        {{27, 16, 'i', 0x100, 4, false, false}, "MOVE DPC, #0x1C; MOVE DP[0], #0x82; MOVE A[2], @DP[0]"},
        {{25, 8, 'i', 0x100, 3, false, false}, "MOVE DPC, #0x18; MOVE DP[0], #0x103; MOVE A[2], @DP[0]"},
        {{27, 8, 'r', 0, 0, false, false, true, true}, "MOVE DPC, #0x18; MOVE DP[1], A[6]; MOVE A[2], @DP[1]"},
        // Constants are not in code memory: the code-space flag is dropped.
        {{29, 16, 'r', 0, 0, false, true}, "MOVE DPC, #0x1C; MOVE DP[0], A[6]; MOVE A[2], @DP[0]"},
    };
    for (const Row& r : rows)
        EXPECT_EQ(Run(r.load), r.code) << r.code;

    RecordingContainer out;
    // The first read steps DP[1] up and the second steps it back, so the pointer ends at the
    // address it was loaded with. Both reads must carry the volatile flag, but the pointer set-up
    // before them must not.
    EXPECT_EQ(Run({27, 32, 'r', 0, 0, false, false, true, true, true}, out),
              "MOVE DPC, #0x1C; MOVE DP[1], A[6]; MOVE A[0], @DP[1]++; MOVE A[1], @DP[1]--");
    ASSERT_EQ(out.instructions.size(), 4u);
    EXPECT_FALSE(out.instructions[1]->HasFlags(TaInstr::kVolatile));
    EXPECT_TRUE(out.instructions[2]->HasFlags(TaInstr::kVolatile));
    EXPECT_TRUE(out.instructions[3]->HasFlags(TaInstr::kVolatile));
}

TEST_F(TaDataPointerLoadTest, CodeSpace) {
    {
        UseConfig maxq20({"--place_const_in_code", "--code_model=s"});
        // A word address is halved and gets the top bit: 0x1234 / 2 = 0x91A, then 0x891A. The byte
        // load below keeps 0x1234 as it is and takes its result from GRL instead of GR.
        EXPECT_EQ(Run({29, 16, 'i', 0x1234, 0, false, true}),
                  "MOVE DPC, #0x1C; MOVE DP[0], #0x891A; LCALL ?UTIL_MOVE_DP0; MOVE A[2], GR");
        EXPECT_EQ(Run({30, 8, 'i', 0x1234, 0, false, true, true, true}),
                  "MOVE DPC, #0x18; MOVE DP[1], #0x1234; LCALL ?UTIL_MOVE_DP1; MOVE A[2], GRL");
        // Both halves come back in GR, so the first must be moved to A[0] before the second call
        // overwrites it. For a label the halving and the top bit become an expression left to the
        // assembler.
        EXPECT_EQ(Run({29, 32, 'l', 0, 0, false, true}),
                  "MOVE DPC, #0x1C; MOVE DP[0], #LWRD(L1 >> 1 & 0x3FFF | 0x8000); "
                  "LCALL ?UTIL_MOVE_DP0_INC; MOVE A[0], GR; LCALL ?UTIL_MOVE_DP0_DEC; MOVE A[1], GR");
        // Without GR the routine's result has nowhere to go.
        EXPECT_EQ(Errors([&] { Run({29, 16, 'i', 0x1234, 0, false, true, false}); }),
                  Internal("GR not allocated!"));
    }
    UseConfig maxq68({"--core=MAXQ68", "--place_const_in_code"});
    // Through CP the word address is only halved, 0x1234 to 0x91A, without the top bit, and the
    // read is direct, with no routine call. A byte load uses the label unchanged and another DPC
    // value.
    EXPECT_EQ(Run({29, 16, 'i', 0x1234, 0, true, true}), "MOVE DPC, #0x58; MOVE CP, #0x91A; MOVE A[2], @CP");
    EXPECT_EQ(Run({29, 8, 'l', 0, 0, true, true}), "MOVE DPC, #0x18; MOVE CP, L1; MOVE A[2], @CP");
    // MAXQ68 data accesses leave DPC alone.
    EXPECT_EQ(Run({25, 8, 'l', 0, 0, false, false}), "MOVE DP[0], B:L1; MOVE A[2], @DP[0]");
}

} // namespace
