#include "cmdline/ClMisrac.h"
#include "cmdline/ClParser.h"
#include "util/GeStream.h"

#include <gtest/gtest.h>

#include <sstream>

namespace {

class DebugOnlyFlag : public ClFlagArg {
public:
    DebugOnlyFlag(const char* name, const char* help) : ClFlagArg(name, 0, help) {
        debugOnly_ = true;
    }
};

class ListArg : public ClArgTwoParas, public ClSimpleHelp {
public:
    ListArg() : ClArgTwoParas("list", 'l'), ClSimpleHelp("flags file", "List file") {}
    void SetValues(const ClToken&, const ClToken&) override {}
};

std::string Blanks(int n) {
    return std::string(static_cast<std::size_t>(n), ' ');
}

TEST(ClHelpEntry, Layout) {
    ClStringArg commandFile(nullptr, 'f', true, "file", "Read command line options from file");
    ClStringArg tables("diagnostics_tables", 0, true, "file|directory",
                       "Dump diagnostic message tables to file");
    ClFlagArg debug("debug", 'r', "Generate debug information");
    ClFlagArg fits("abcdefghijklm", 0, "help");       // "--abcdefghijklm" is 15 columns
    ClFlagArg overflows("abcdefghijklmn", 0, "help"); // 16 columns
    ClStringArg attached(nullptr, 'o', false, "file", "Object file");
    ClStringArg both("out", 'o', false, "file", "Object file");
    ListArg list;
    ClMisrac::Arg misrac("misrac", 0, false, "arg,arg,...",
                         "Enable MISRA C diagnostics\n   i         Enable rule i\n   all       "
                         "Enable all rules");
    DebugOnlyFlag hidden("hidden", "Secret");

    struct {
        const ClArg* arg;
        std::string entry;
    } cases[] = {
        {&commandFile, "-f file" + Blanks(9) + "Read command line options from file"},
        {&tables, "--diagnostics_tables file|directory \n" + Blanks(16) +
                      "Dump diagnostic message tables to file"},
        {&debug, "--debug\n-r" + Blanks(14) + "Generate debug information"},
        {&fits, "--abcdefghijklm help"},
        {&overflows, "--abcdefghijklmn \n" + Blanks(16) + "help"},
        {&attached, "-ofile" + Blanks(10) + "Object file"},
        {&both, "--out=file\n-ofile" + Blanks(10) + "Object file"},
        {&list, "--list=flags file\n-lflags file" + Blanks(4) + "List file"},
        {&misrac, "--misrac=arg,arg,... \n" + Blanks(16) + "Enable MISRA C diagnostics\n" +
                      Blanks(16) + "   i         Enable rule i\n" + Blanks(16) +
                      "   all       Enable all rules"},
        {&hidden, "--hidden" + Blanks(8) + "*** ONLY VISIBLE IN DEBUG VERSION ***\n" + Blanks(16) +
                      "Secret"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.arg->DashedName());
        EXPECT_EQ(c.arg->HelpEntry(), c.entry);
    }
}

TEST(ClPrintHelp, SortedListingWithoutDebugOnlyOptions) {
    ClStringArg include(nullptr, 'I', true, "dir", "Include");
    ClFlagArg zeta("zeta", 0, "Z");
    ClFlagArg alpha("Alpha", 0, "A");
    ClFlagArg aUnderscoreB("a_b", 0, "U");
    ClFlagArg ab("ab", 0, "B");
    ClFlagArg core("core", 0, "C");
    ClFlagArg coreX("core_x", 0, "X");
    DebugOnlyFlag hidden("hidden", "H");

    ClAny inner;
    inner.AddArg(&coreX, false);
    inner.AddArg(&hidden, false);
    inner.AddArg(&core, false);
    ClAny top;
    top.AddArg(&include, true);
    top.AddArg(&zeta, false);
    top.Add(&inner);
    top.AddArg(&aUnderscoreB, false);
    top.AddArg(&ab, false);
    top.AddArg(&alpha, false);

    std::ostringstream os;
    top.PrintHelp(os);
    EXPECT_EQ(os.str(), "Available command line options:\n"
                        "--ab" +
                            Blanks(12) +
                            "B\n"
                            "--Alpha" +
                            Blanks(9) +
                            "A\n"
                            "--a_b" +
                            Blanks(11) +
                            "U\n"
                            "--core" +
                            Blanks(10) +
                            "C\n"
                            "--core_x" +
                            Blanks(8) +
                            "X\n"
                            "--zeta" +
                            Blanks(10) +
                            "Z\n"
                            "-I dir" +
                            Blanks(10) +
                            "Include\n"
                            "\n");
}

TEST(ClPrintHelp, EmptyListingAndColumnTrackedStream) {
    ClAny none;
    std::ostringstream os;
    {
        GeFreshColumns columns(os);
        os << "ab";
        none.PrintHelp(os);
        // The stream keeps its own column tracking afterwards.
        os << "c" << GeTabTo(3) << "d";
    }
    EXPECT_EQ(os.str(), "ab\nAvailable command line options:\n\nc  d");
}

} // namespace
