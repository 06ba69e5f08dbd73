// Data generation from a C unit: the segment of each kind of object, its
// lines, its label and the start-up routines it requires.

#include "backend/unit_pipeline.h"

#include <gtest/gtest.h>

#include <iterator>
#include <sstream>
#include <string>
#include <vector>

namespace {

using unit_pipeline::Register;
using unit_pipeline::Result;

// A name is the whole rest of its PART line, including a suffix such as " ROOT". The lines are the
// report lines that follow it up to the next PART line, without the LABEL lines.
struct Part {
    std::string name;
    std::vector<std::string> lines;
};

struct Module {
    std::vector<Part> parts;
    std::vector<std::string> labels;
    std::string text;

    // Reads the report once from top to bottom. A LABEL line goes to the labels wherever it
    // stands, without ending the current part, and another line before the first PART is dropped.
    explicit Module(const std::string& report) : text(report) {
        std::istringstream in(report);
        for (std::string line; std::getline(in, line);) {
            // A search that may match only at position 0 is a prefix test. The 5 cut off here, and
            // the 6 below, are the lengths of "PART " and "LABEL ".
            if (line.rfind("PART ", 0) == 0)
                parts.push_back({line.substr(5), {}});
            else if (line.rfind("LABEL ", 0) == 0)
                labels.push_back(line.substr(6));
            else if (!parts.empty())
                parts.back().lines.push_back(line);
        }
        // The stack segment's part, made empty at every module start, holds
        // no data.
        std::erase_if(parts, [](const Part& p) { return p.name == "CSTACK" && p.lines.empty(); });
    }
    // The lines of the only part of that name (an empty list when there is
    // not exactly one).
    std::vector<std::string> Lines(const std::string& name) const {
        const Part* found = nullptr;
        for (const Part& part : parts) {
            if (part.name != name)
                continue;
            // A second match returns one marker line with the segment's name, so a comparison with
            // expected lines fails and shows why. A missing part gives an empty list.
            if (found)
                return {"<more than one part " + name + ">"};
            found = &part;
        }
        return found ? found->lines : std::vector<std::string>{};
    }
    // Compares the whole text after "LABEL ": name, segment and offset, as in "z DATA16_Z+0".
    bool HasLabel(const std::string& label) const {
        for (const std::string& l : labels)
            if (l == label)
                return true;
        return false;
    }
};

using Lines = std::vector<std::string>;

// The units, run once before the tests.
const size_t kUnit0 = Register("int z;\nint zeros = 0;\n");
// An uninitialized int as in kUnit0, but in the small data model, which moves it from DATA16_Z to
// DATA8_Z.
const size_t kUnit1 = Register("int z;\n", {"--data_model=s"});
const size_t kUnit2 = Register("int i = 5;\n");
const size_t kUnit3 = Register("char c = 'x';\n", {"--data_model=s"});
const size_t kUnit4 = Register("void f(void) {}\nvoid (*fp)(void) = f;\n");
const size_t kUnit5 = Register("const int k = 3;\n", {"--place_const_in_code"});
const size_t kUnit6 = Register("const int k = 3;\n");
// The addresses come back in decimal in the part names: 0x10 as @16, 0x31 as @49 and 0x200 as
// @512. The object n has no address and goes to the default segment.
const size_t kUnit7 = Register("__no_init int n;\n__no_init __io int r @ 0x10;\n__no_init char b @ 0x31;\n"
                     "const int lk @ 0x200 = 7;\n",
                     {"--place_const_in_code"});
const size_t kUnit8 = Register("#pragma dataseg=MYDATA\n__no_init int d;\n#pragma dataseg=default\n"
                     "__no_init int e;\n__no_init char g @ \"OTHER\";\n");
const size_t kUnit9 = Register("#pragma constseg=MYCONST\nconst char k = 1;\n",
                            {"--place_const_in_code"});
const size_t kUnit10 = Register("__root __no_init int kept;\n");

TEST(DataGeneration, ZeroedVariablesAreClearedAtStartUp) {
    Module large(Result(kUnit0));
    // Each variable has a part of its own, both with the same name. Lines() would return its
    // marker here, so the parts are checked one by one.
    ASSERT_EQ(large.parts.size(), 2u) << large.text;
    for (const Part& part : large.parts) {
        EXPECT_EQ(part.name, "DATA16_Z");
        // The number after the bar is the line's size in bytes: a REQUIRE takes none, the int
        // takes two.
        EXPECT_EQ(part.lines, (Lines{"\tREQUIRE ?cstart_init_zero|0", "        DS8 2|2"}));
    }
    EXPECT_TRUE(large.HasLabel("z DATA16_Z+0"));
    EXPECT_TRUE(large.HasLabel("zeros DATA16_Z+0")) << "an initializer of zeros only is zeroed";

    Module small(Result(kUnit1));
    EXPECT_EQ(small.Lines("DATA8_Z"),
              (Lines{"\tREQUIRE ?cstart_init_data8_zero|0", "        DS8 2|2"}))
        << small.text;
}

TEST(DataGeneration, InitializedVariablesAreCopiedFromTheirInitializers) {
    Module m(Result(kUnit2));
    // The variable's own part just reserves space. Its two requests name the start-up copy routine
    // and the label of the initial value, which lies in DATA16_ID.
    EXPECT_EQ(m.Lines("DATA16_I"),
              (Lines{"\tREQUIRE ?cstart_init_copy|0", "        DS8 2|2",
                     "\tREQUIRE `<Initializer for i>`|0"}))
        << m.text;
    EXPECT_EQ(m.Lines("DATA16_ID"), (Lines{"        DC16 5|2"}));
    EXPECT_TRUE(m.HasLabel("i DATA16_I+0"));
    EXPECT_TRUE(m.HasLabel("<Initializer for i> DATA16_ID+0")) << m.text;

    Module small(Result(kUnit3));
    EXPECT_EQ(small.Lines("DATA8_I"),
              (Lines{"\tREQUIRE ?cstart_init_data8_copy|0", "        DS8 1|1",
                     "\tREQUIRE `<Initializer for c>`|0"}))
        << small.text;
    // The character 'x' is 120 in ASCII.
    EXPECT_EQ(small.Lines("DATA8_ID"), (Lines{"        DC8 120|1"}));
}

// The data lines of initial values, one item per line on MAXQ.
struct Case {
    const char* source;
    Lines lines;
};
// Some rows worked out: "ab" takes 3 bytes with its terminator, so big[12] leaves 9 zero bytes,
// written as a line of 8 and a line of 1. In sp a zero byte fills the gap before the 2-aligned
// int. The bit-fields give 5 + (2 << 3) = 21 in the first byte. The offset of y[2] is 2 * 2 = 4
// bytes.
const Case kCases[] = {
    {"char s[] = \"ab\";", {"        DC8 \"ab\"|3"}},
    {"char q[] = \"a\\\"b\\\\\\n\";", {"        DC8 \"a\\\"b\\\\\\012\"|6"}},
    {"char t[3] = \"ab\";", {"        DC8 \"ab\"|3"}},
    {"char u[4] = \"ab\";", {"        DC8 \"ab\"|3", "        DC8 0|1"}},
    {"char big[12] = \"ab\";",
     {"        DC8 \"ab\"|3", "        DC8 0, 0, 0, 0, 0, 0, 0, 0|8", "        DC8 0|1"}},
    {"struct { char c; int i; } sp = {1, 2};",
     {"        DC8 1|1", "        DC8 0|1", "        DC16 2|2"}},
    {"int a[3] = {1};", {"        DC16 1|2", "        DC8 0, 0, 0, 0|4"}},
    {"long l = -2;", {"        DC32 -2|4"}},
    {"signed char m = -1;", {"        DC8 -1|1"}},
    {"struct { unsigned a:3, b:5; } bf = {5, 2};", {"        DC8 21|1", "        DC8 0|1"}},
    // A pointer into word memory holds a word address; one into byte
    // memory the byte address.
    {"int zv; int *pz = &zv;", {"        DC16 W:zv|2"}},
    {"int y[4]; int *py = &y[2];", {"        DC16 W:y + 4H|2"}},
    {"char cv; char *pc = &cv;", {"        DC16 cv|2"}},
};
// Registers one unit per row in table order, so that unit i belongs to kCases[i].
std::vector<size_t> RegisterTable() {
    std::vector<size_t> units;
    for (const Case& c : kCases)
        units.push_back(Register(c.source));
    return units;
}
// Must stay below kCases: objects of one source file are initialized from top to bottom, and the
// table has to be filled before it is walked.
const std::vector<size_t> kTableUnits = RegisterTable();

TEST(DataGeneration, DataLinesOfInitialValues) {
    for (size_t i = 0; i < std::size(kCases); ++i) {
        const Case& c = kCases[i];
        Module m(Result(kTableUnits[i]));
        // The last initializer part holds the variable of interest.
        const Part* values = nullptr;
        // The loop has no break, so a later DATA16_ID part replaces an earlier one.
        for (const Part& part : m.parts)
            if (part.name == "DATA16_ID")
                values = &part;
        // Ends the test before a null pointer is used; a mere mismatch in the lines below lets the
        // remaining rows run.
        ASSERT_NE(values, nullptr) << c.source << "\n" << m.text;
        EXPECT_EQ(values->lines, c.lines) << c.source;
    }
}

TEST(DataGeneration, CodeAddressesAreWordAddresses) {
    Module m(Result(kUnit4));
    Lines values = m.Lines("DATA16_ID");
    // The size must be certain before values[0] is read.
    ASSERT_EQ(values.size(), 1u) << m.text;
    EXPECT_EQ(values[0].rfind("        DC16 ", 0), 0u) << values[0];
    // The function's byte address is halved in the assembler text. Just the start and the end of
    // the line are compared, which leaves the text in front of the name open.
    EXPECT_NE(values[0].find("f/2|2"), std::string::npos) << values[0];
}

TEST(DataGeneration, ConstantsInCodeOrCopiedLikeData) {
    Module code(Result(kUnit5));
    EXPECT_EQ(code.Lines("DATA16_C"), (Lines{"        DC16 3|2"})) << code.text;
    // With the constant in code there is no variable part, no separate initializer and no start-up
    // request.
    EXPECT_EQ(code.parts.size(), 1u);

    Module data(Result(kUnit6));
    EXPECT_EQ(data.Lines("DATA16_I"),
              (Lines{"\tREQUIRE ?cstart_init_copy|0", "        DS8 2|2",
                     "\tREQUIRE `<Initializer for k>`|0"}))
        << data.text;
    EXPECT_EQ(data.Lines("DATA16_ID"), (Lines{"        DC16 3|2"}));
}

TEST(DataGeneration, NoInitAndLocatedObjects) {
    Module m(Result(kUnit7));
    // A __no_init object reserves its bytes without any REQUIRE line, so no start-up routine
    // touches it.
    EXPECT_EQ(m.Lines("DATA16_N"), (Lines{"        DS8 2|2"})) << m.text;
    EXPECT_EQ(m.Lines("DATA16_SFR@16"), (Lines{"        DS8 2|2"}));
    EXPECT_EQ(m.Lines("DATA16_AN@49"), (Lines{"        DS8 1|1"}));
    EXPECT_EQ(m.Lines("DATA16_AC@512"), (Lines{"        DC16 7|2"}));
    // The label names the segment without the address that the part name carries.
    EXPECT_TRUE(m.HasLabel("r DATA16_SFR+0"));
}

TEST(DataGeneration, SegmentsOfPragmasAndDeclarations) {
    Module m(Result(kUnit8));
    EXPECT_EQ(m.Lines("MYDATA"), (Lines{"        DS8 2|2"})) << m.text;
    EXPECT_EQ(m.Lines("DATA16_N"), (Lines{"        DS8 2|2"}));
    EXPECT_EQ(m.Lines("OTHER"), (Lines{"        DS8 1|1"}));

    Module constant(Result(kUnit9));
    EXPECT_EQ(constant.Lines("MYCONST"), (Lines{"        DC8 1|1"})) << constant.text;
}

TEST(DataGeneration, RootObjectsAreKept) {
    Module m(Result(kUnit10));
    ASSERT_EQ(m.parts.size(), 1u) << m.text;
    // The suffix belongs to the compared name; without __root the part would be plain DATA16_N.
    EXPECT_EQ(m.parts[0].name, "DATA16_N ROOT");
}

} // namespace
