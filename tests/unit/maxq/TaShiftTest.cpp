#include "maxq/maxq_support.h"

#include "target/maxq/TaCodeGenerator.h"

namespace {

class TaShiftTest : public MaxqTest {
protected:
    struct Shifter : TaArithmeticGenerator {
        explicit Shifter(EbkTransceiver* output) : TaCodeGeneratorBase(output) {}
    };
    // 'l' left, 'a' arithmetic right, 'r' logical right.
    std::string Shift(char kind, uint32_t amount, int32_t size) {
        RecordingContainer out;
        Shifter shifter(&out);
        TaOp* acc = GetTaOpReg(TaReg::Acc, 16);
        if (kind == 'l')
            shifter.ShiftLeft(acc, amount, size);
        else
            shifter.ShiftRight(acc, amount, size, kind == 'a');
        return out.Joined();
    }
};

TEST_F(TaShiftTest, Sequences) {
    struct Row {
        char kind;
        uint32_t amount;
        int32_t size;
        const char* code;
    };
    const Row rows[] = {
        {'l', 0, 16, ""},
        {'l', 0, 32, ""},
        {'l', 3, 8, "SLA2; SLA; AND #0xFF"},
        {'l', 9, 8, "MOVE Acc, #0x0; AND #0xFF"},
        {'l', 15, 16, "SLA4; SLA4; SLA4; SLA2; SLA"},
        {'l', 16, 16, "MOVE Acc, #0x0"},
        {'l', 5, 16, "SLA4; SLA"},
        {'a', 20, 16, "SRA4; SRA4; SRA4; SRA4"},
        {'a', 8, 8, "SRA4; SRA4"},
        {'a', 7, 8, "SRA4; SRA2; SRA"},
        {'a', 6, 16, "SRA4; SRA2"},
        {'r', 12, 16, "SR; SRA4; SRA4; SRA2; SRA"},
        {'r', 16, 16, "MOVE Acc, #0x0"},
        {'r', 8, 8, "MOVE Acc, #0x0"},
        {'r', 0, 8, ""},
    };
    for (const Row& r : rows)
        EXPECT_EQ(Shift(r.kind, r.amount, r.size), r.code) << r.kind << r.amount << "/" << r.size;

    // The logical shifts of the table, one string per amount.
    const char* logical16[] = {
        "SR", "SR; SR", "SR; SRA2", "SR; SRA2; SRA", "SR; SRA4", "SR; SRA4; SRA",
        "SR; SRA4; SRA2", "SR; SRA4; SRA2; SRA", "SR; SRA4; SRA4", "SR; SRA4; SRA4; SRA",
        "SR; SRA4; SRA4; SRA2", "SR; SRA4; SRA4; SRA2; SRA", "SR; SRA4; SRA4; SRA4",
        "SR; SRA4; SRA4; SRA4; SRA", "SR; SRA4; SRA4; SRA4; SRA2"};
    const char* logical8[] = {"SR",       "SR; SR",        "SR; SRA2",     "SR; SRA2; SR",
                              "SR; SRA4", "SR; SRA4; SRA", "SR; SRA4; SRA2"};
    for (uint32_t n = 1; n <= 15; ++n)
        EXPECT_EQ(Shift('r', n, 16), logical16[n - 1]) << n;
    for (uint32_t n = 1; n <= 7; ++n)
        EXPECT_EQ(Shift('r', n, 8), logical8[n - 1]) << n;

    for (char kind : {'l', 'a', 'r'})
        EXPECT_EQ(Errors([&] { Shift(kind, 3, 32); }), Internal("Illegal shift object size"));
}

} // namespace
