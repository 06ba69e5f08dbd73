// The output settings and options, the command-line text, the file stream,
// the list-file header and the memory usage lines.
#include "output_support.h"

#include "assembler/OgFileStream.h"
#include "cmdline/ClLine.h"
#include "output/OgMemoryUsage.h"
#include "output/OgSubSystem.h"
#include "setup/SuSetupOptions.h"

#include <unistd.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>

namespace fs = std::filesystem;

namespace {

// Checks the output settings and their options, the echoed command line, file streams, the
// list-file header and the memory usage lines, mostly by comparing whole strings. The tests share
// a fixture that runs the base set-up first and then makes a directory named from the process id
// and the test name, so that tests running side by side do not meet each other's files. The
// command-line and file stream tests work in that directory, while the others build their objects
// in memory. Refused input shows as an exception, and the file stream test also reads the message
// text that the base fixture's recorder kept.
class SettingsTest : public OutputTest {
protected:
    void SetUp() override {
        OutputTest::SetUp();
        dir = fs::path(::testing::TempDir()) /
              ("ogset" + std::to_string(::getpid()) +
               std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
        // An earlier process with the same id may have left this directory behind, and its files
        // would upset the checks on which files exist. Removing a path that is not there does
        // nothing, so a first run passes here too.
        fs::remove_all(dir);
        fs::create_directories(dir);
    }
    void TearDown() override { fs::remove_all(dir); }
    std::string Path(const std::string& name) const { return (dir / name).string(); }

    fs::path dir;
};

// The source range stays at its default because the tests look at values and message texts, not at
// positions.
ClToken Token(const std::string& text) {
    return ClToken{text, DiSourceRange()};
}

TEST_F(SettingsTest, ListFileLetters) {
    struct Case {
        const char* letters;
        int32_t kind;
        uint8_t withCode, diagnostics, headers;
    };
    // N and H may come in either order after the kind letter, or without one: "NH" keeps kind 2,
    // as the empty text does. A, B and C differ from their lower-case forms in withCode alone.
    const Case cases[] = {
        {"", 2, 1, 1, 0},   {"c", 2, 0, 1, 0},   {"C", 2, 1, 1, 0}, {"D", 3, 1, 1, 0},
        {"E", 4, 1, 1, 0},  {"a", 0, 0, 1, 0},   {"A", 0, 1, 1, 0}, {"b", 1, 0, 1, 0},
        {"B", 1, 1, 1, 0},  {"N", 2, 1, 0, 0},   {"H", 2, 1, 1, 1}, {"NH", 2, 1, 0, 1},
        {"AN", 0, 1, 0, 0}, {"cHN", 2, 0, 0, 1},
    };
    // One argument object serves all cases, so values left over from the previous letters would
    // show. "AN" comes after "NH" and expects the header flag back at 0.
    OgCompilerListFileArg arg("l", 0, "", "");
    for (const Case& c : cases) {
        arg.SetValues(Token(c.letters), Token("out"));
        const OgListFileRequest& r = arg.Value();
        EXPECT_EQ(r.kind, c.kind) << c.letters;
        EXPECT_EQ(r.withCode, c.withCode) << c.letters;
        EXPECT_EQ(r.includeDiagnostics, c.diagnostics) << c.letters;
        EXPECT_EQ(r.includeHeaderLines, c.headers) << c.letters;
        EXPECT_EQ(r.fileName, "out");
    }
    // A kind letter counts in first place only, so the A in "NA" is refused. The message quotes
    // the rest of the text from the first bad letter on: "AxN" gives 'xN', although N by itself
    // would be legal.
    const std::pair<const char*, const char*> errors[] = {{"x", "illegal flag(s): 'x'"},
                                                          {"CNx", "illegal flag(s): 'x'"},
                                                          {"NA", "illegal flag(s): 'A'"},
                                                          {"AxN", "illegal flag(s): 'xN'"}};
    for (const auto& [letters, text] : errors) {
        try {
            arg.SetValues(Token(letters), Token("out"));
            // Reached only when SetValues returns. EXPECT_THROW would check the type but not the
            // message that the handler compares.
            ADD_FAILURE() << letters;
        } catch (const std::invalid_argument& e) {
            EXPECT_STREQ(e.what(), text);
        }
    }
}

TEST_F(SettingsTest, PublicEquatesAndLongNames) {
    OgSymDefArg equ("public_equ", 0, "", "");
    equ.SetValue("NAME");
    // A name without an equals sign gets the value 0.
    EXPECT_EQ(equ.Value(), (OgSymDefArg::ValueType{"NAME", 0}));
    equ.SetValue("X=0x10");
    EXPECT_EQ(equ.Value(), (OgSymDefArg::ValueType{"X", 16}));
    equ.SetValue("Y=-2147483648");
    // The value has to fit a signed 32-bit integer. The lowest one is taken, and 2147483648, one
    // above the highest, throws below.
    EXPECT_EQ(equ.Value().second, INT32_MIN);
    // With a second equals sign the text is refused as a whole instead of being cut at one of
    // them.
    EXPECT_THROW(equ.SetValue("Z=1=2"), std::invalid_argument);
    EXPECT_THROW(equ.SetValue("Z=2147483648"), std::invalid_argument);

    // The last argument is the longest length allowed, itself included: three characters pass and
    // four throw.
    OgMaxStringArg name("module_name", 0, "", "", 3);
    name.SetValue("abc");
    EXPECT_EQ(name.Value(), "abc");
    try {
        name.SetValue("abcd");
        ADD_FAILURE();
    } catch (const std::invalid_argument& e) {
        EXPECT_STREQ(e.what(), "Parameter cannot have more than 3 characters");
    }
}

TEST_F(SettingsTest, Setters) {
    OgSettingsConcrete s;
    EXPECT_EQ(s.directiveWords.size(), 22u);
    EXPECT_EQ(s.directiveWords[OgDirective::ORG], "ORG");
    EXPECT_EQ(s.directiveWords[OgDirective::ERROR], "ERROR");
    s.SetPelixLevel(2);
    // Packs the three flags into one number, so that a single check covers them. Level 2 also sets
    // the flag of level 1, which gives 1 + 2 = 3 with the third flag clear.
    EXPECT_EQ(s.pelixLevel1 + 2 * s.pelixLevel2 + 4 * s.pelixLevel3, 3);
    s.SetPelixLevel(0); // flags stay set
    EXPECT_EQ(s.pelixLevel2, 1);
    EXPECT_THROW(s.SetPelixLevel(4), MsConsoleException);
    EXPECT_THROW(s.SetPelixLevel(-1), MsConsoleException);
    s.SetElfOutput(true);
    // Turning ELF output on sets the label name flag as well, without a call of its own.
    EXPECT_EQ(s.elfLabelNames, 1);
    s.SetTypeBitB(70);
    // The vector grows just far enough to hold the index: bit 70 needs 71 elements.
    EXPECT_EQ(s.typeBitsB.size(), 71u);
    EXPECT_TRUE(s.typeBitsB[70]);
    s.SetAttributeNameTable(9, 0);
    s.SetAttributeNameTable(9, 3);
    // The second argument is a bit number and the calls add up: bits 0 and 3 give 1 + 8 = 9. That
    // the key is 9 too is chance.
    EXPECT_EQ(s.attributeNameTables.at(9), 9);
    s.SetModeDirectiveText(3, "\tMODE3");
    EXPECT_EQ(s.ModeDirectiveText(3), "\tMODE3");
    // A mode the target gave no text for is an internal check.
    EXPECT_THROW(s.ModeDirectiveText(2), MsConsoleException);
    EXPECT_THROW(s.ModeDirectiveText(-1), MsConsoleException);
}

TEST_F(SettingsTest, CommandLineText) {
    // The temporary streams close at the end of their statements, so both files are complete on
    // disk before the command line is read.
    std::ofstream(Path("more.xcl")) << "-e \"two words\"\n-f " << Path("inner.xcl") << "\n";
    std::ofstream(Path("inner.xcl")) << "--x=(1)\n";
    SuCommandFileArg commandFiles;
    std::string file = Path("more.xcl");
    const char* argv[] = {"yemmaxq", "a.c", "-f", file.c_str(), "tab\there", "q\"uote", "last"};
    ClLine line(7, argv, &commandFiles);
    // The program name is left out, and the contents of a command file follow its name in
    // parentheses, nested for the inner file. A word with a space, a tab, a quote or parentheses
    // of its own is put in quotes, so "--x=(1)" cannot be taken for the contents of a file.
    EXPECT_EQ(OgCommandLineText(line), "a.c -f " + file + " (-e \"two words\" -f " +
                                           Path("inner.xcl") +
                                           " (\"--x=(1)\")) \"tab\\there\" \"q\\\"uote\" last");
}

TEST_F(SettingsTest, FileStream) {
    {
        OgFileStream kept(Path("kept.txt"));
        kept.Stream() << "text";
        kept.Commit();
        // A commit ends the use of the stream: neither a second commit nor more writing is
        // accepted.
        EXPECT_THROW(kept.Commit(), MsConsoleException);
        EXPECT_THROW(kept.Stream(), MsConsoleException);
    }
    EXPECT_TRUE(fs::exists(Path("kept.txt")));
    {
        OgFileStream dropped(Path("dropped.txt"));
        // No commit follows, so the destructor at the end of this block must leave no file behind,
        // although text was written.
        dropped.Stream() << "half";
    }
    EXPECT_FALSE(fs::exists(Path("dropped.txt")));
    {
        OgFileStream out("-");
        out.Commit();
    }
    // The file is opened in the constructor, so a missing directory fails here and not at the
    // first write.
    EXPECT_THROW(OgFileStream(Path("no/such/dir/x")), MsConsoleException);
    // Has to be an ASSERT: back() on an empty vector is undefined.
    ASSERT_FALSE(messages->texts.empty());
    EXPECT_EQ(messages->texts.back(),
              "Og002: Couldn't open file \"" + Path("no/such/dir/x") +
                  "\" for writing: No such file or directory\n");
}

TEST_F(SettingsTest, ListingHeader) {
    std::tm time{};
    // Years count from 1900 and months from 0, so 126 and 2 stand for March 2026. A fixed time
    // keeps the text independent of the clock.
    time.tm_year = 126;
    time.tm_mon = 2;
    time.tm_mday = 7;
    time.tm_hour = 9;
    time.tm_min = 5;
    time.tm_sec = 3;
    OgListingHeader header("//", '/');
    header.titleLines = {"Vyr MAXQ C Compiler", "Second title"};
    header.footer = "Footer";
    std::string text = header.FormatAt(time);
    std::string border(78, '/');
    // Pads the middle so that the row is 78 columns wide. Both texts together must not exceed 78
    // characters, or the unsigned subtraction wraps round.
    auto line = [](const std::string& left, const std::string& right) {
        return left + std::string(78 - left.size() - right.size(), ' ') + right + "\n";
    };
    std::string empty = line("//", "/");
    EXPECT_EQ(text, border + "\n" + empty +
                        line("// Vyr MAXQ C Compiler", "07/Mar/2026  09:05:03 /") +
                        line("// Second title", " /") + empty + empty + line("//", "Footer /") +
                        border + "\n\n");

    // A title that leaves no room for the date puts it on a line of its own.
    OgListingHeader wide;
    // With "# " in front the title takes 62 columns, and the date with its closing sign needs 23
    // more. That makes 85, too many for 78.
    wide.titleLines = {std::string(60, 'T')};
    wide.optionNames = {"Source file", "Command line"};
    wide.optionValues = {"a.c", "a,b,c"};
    text = wide.FormatAt(time);
    // Both rows are searched as one string, which also proves that the date row stands directly
    // above the title.
    EXPECT_NE(
        text.find(line("#", "07/Mar/2026  09:05:03 #") + line("# " + std::string(60, 'T'), " #")),
        std::string::npos);
    // Names are padded to the longest one, so the shorter "Source file" gets one more space before
    // its equals sign.
    EXPECT_NE(text.find(line("#    Source file  =  a.c", "#")), std::string::npos);
    EXPECT_NE(text.find(line("#    Command line =  a,b,c", "#")), std::string::npos);
}

TEST_F(SettingsTest, WrappingValues) {
    // Rows are filled with spaces to the width of 10, the last one too. A comma stays at the end
    // of its row, as in "a,b,c,d,e," with exactly 10 characters, and a word without a place to
    // break is cut at the width.
    const std::pair<std::string, std::string> cases[] = {
        {"short", "short     "},
        {"one two three", "one two   \nthree     "},
        {"a,b,c,d,e,f,g", "a,b,c,d,e,\nf,g       "},
        {"abcdefghijklmn", "abcdefghij\nklmn      "},
        {"a=bcdefghijk", "a=bcdefghi\njk        "}, // a break would leave under half
    };
    for (const auto& [value, wrapped] : cases)
        EXPECT_EQ(OgWrapValue(value, 10), wrapped) << value;
}

// Counts words of two bytes.
struct WordUnits : OgSetupAccessor::MemoryUsageCustomizer {
    // Rounds up, so a single byte still counts as one word: (1 + 1) / 2 = 1.
    uint32_t ConvertCount(int32_t, uint32_t count) const override { return (count + 1) / 2; }
    std::string UnitSingular(int32_t) const override { return "word"; }
    std::string UnitPlural(int32_t) const override { return "words"; }
};

TEST_F(SettingsTest, MemoryUsageLines) {
    FakeAssemblerFactory factory;
    OgOutputConcrete output(TestSettings(factory));
    output.StartModule(OgModuleRecord());
    OgSetupAccessor::MemoryUsageCustomizer bytes;
    std::vector<OgSegmentPartConcrete*> none;
    EXPECT_EQ(OgMemoryUsageLines(none, bytes), std::vector<std::string>{" 0 bytes of memory"});
    EXPECT_TRUE(OgSegmentUsageLines(none, bytes).empty());

    auto part = [&](const char* name, int32_t type, int weak, uint32_t size) {
        // A size of 0 adds no text, so that part stays empty and must not appear among the segment
        // lines.
        OgSegmentPart* p = output.NewNormalSegmentPart(name, 1, type, weak, 2, 0);
        if (size)
            p->AddText("\tX", size);
        return dynamic_cast<OgSegmentPartConcrete*>(p);
    };
    std::vector<OgSegmentPartConcrete*> one = {part("CODE", 1, 0, 1)};
    EXPECT_EQ(OgMemoryUsageLines(one, bytes), std::vector<std::string>{" 1 byte of CODE memory"});

    std::vector<OgSegmentPartConcrete*> parts = {
        part("DATA16_Z", 3, 0, 1000), part("DATA16_N", 3, 0, 234), part("SHARED", 3, 1, 56),
        part("WEAKCONST", 2, 2, 6),   part("CODE", 1, 0, 10),      part("EMPTY", 1, 0, 0)};
    // DATA adds up 1000 + 234. The 56 bytes of SHARED and the 6 of WEAKCONST have a nonzero weak
    // argument and are counted apart, which leaves CONST at 0. Numbers are aligned to the widest
    // one, "1 234".
    EXPECT_EQ(OgMemoryUsageLines(parts, bytes),
              (std::vector<std::string>{"    10 bytes of CODE  memory",
                                        "     0 bytes of CONST memory (+  6 bytes shared)",
                                        " 1 234 bytes of DATA  memory (+ 56 bytes shared)"}));
    // Sorted by segment name, not in the order of the parts: DATA16_N comes before DATA16_Z here.
    EXPECT_EQ(OgSegmentUsageLines(parts, bytes),
              (std::vector<std::string>{
                  "    10 bytes in segment CODE", "   234 bytes in segment DATA16_N",
                  " 1 000 bytes in segment DATA16_Z", "    56 bytes in segment SHARED",
                  "     6 bytes in segment WEAKCONST"}));
    WordUnits words;
    EXPECT_EQ(OgMemoryUsageLines(one, words), std::vector<std::string>{" 1 word of CODE memory"});
    EXPECT_EQ(OgGroupedNumber(1234567), "1 234 567");
    EXPECT_EQ(OgGroupedNumber(123), "123");
}

TEST_F(SettingsTest, ListingHeaderLines) {
    OgSettingsConcrete settings;
    settings.AddTitleLine("Title");
    settings.SetFooter("Foot");
    settings.AddOptionLine("__rt_version", "2");
    settings.AddOptionLine("Source file", "a.c");
    OgModuleRecord module;
    OgListingHeader plain;
    OgFillListingHeader(plain, settings, "a.lst", module);
    EXPECT_EQ(plain.optionNames,
              (std::vector<std::string>{"__rt_version", "Source file", "List file"}));
    EXPECT_EQ(plain.optionValues.back(), "a.lst");
    EXPECT_EQ(plain.titleLines, std::vector<std::string>{"Title"});
    EXPECT_EQ(plain.footer, "Foot");

    module.enabledMisraRules.Add(1);
    module.enabledMisraRules.Add(2);
    module.enabledMisraRules.Add(5);
    module.checkedMisraRules.Add(1);
    module.checkedMisraRules.Add(2);
    module.checkedMisraRules.Add(5);
    OgListingHeader misra;
    OgFillListingHeader(misra, settings, "a.lst", module);
    // Two lines from the settings, three about the rules and one more make six. The checks below
    // index into the vector, so a wrong size has to stop the test.
    ASSERT_EQ(misra.optionNames.size(), 6u);
    EXPECT_EQ(misra.optionNames[2], "Enabled MISRA C rules");
    // Neighbouring rule numbers are joined to a range: 1, 2 and 5 give "1-2,5". All enabled rules
    // are also checked, so the "Not checked" value is empty.
    EXPECT_EQ(misra.optionValues[2], "1-2,5");
    EXPECT_EQ(misra.optionNames[3], "  Checked");
    EXPECT_EQ(misra.optionNames[4], "  Not checked");
    EXPECT_EQ(misra.optionValues[4], "");
}

} // namespace
