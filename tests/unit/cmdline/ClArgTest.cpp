#include "cmdline/ClArg.h"
#include "cmdline/ClParser.h"
#include "cmdline/ClTestSupport.h"

#include <gtest/gtest.h>

#include <climits>
#include <stdexcept>

namespace {

class TwoParas : public ClArgTwoParas, public ClSimpleHelp {
public:
    TwoParas(const char* name, char letter) : ClArgTwoParas(name, letter), ClSimpleHelp("", "") {}
    void SetValues(const ClToken& attached, const ClToken& separate) override {
        this->attached = attached.text;
        this->separate = separate.text;
    }
    std::string attached, separate;
};

struct MatchCase {
    const char* arg;
    const char* token;
    int result;
    const char* value;
};

TEST(ClArgMatch, LongAndShortForms) {
    ClStringArg include(nullptr, 'I', true, "dir", "");
    ClStringArg core("core", 0, true, "core", "");
    ClStringArg out("out", 'o', false, "file", "");
    ClFlagArg debug("debug", 'r', "");
    TwoParas list("list", 'l');
    std::map<std::string, ClArg*> args = {
        {"I", &include}, {"core", &core}, {"out", &out}, {"debug", &debug}, {"list", &list}};

    const MatchCase cases[] = {
        {"I", "-Ifoo", 1, "foo"},
        {"I", "-I", 2, ""},
        {"I", "--I", 0, ""},
        {"I", "I", 0, ""},
        {"core", "--core", 2, ""},
        {"core", "--core=", 1, ""},
        {"core", "--core=maxq20", 1, "maxq20"},
        {"core", "--core#maxq20", 1, "maxq20"},
        {"core", "--core=a=b", 1, "a=b"},
        {"core", "--core2", 0, ""},
        {"core", "--cor", 0, ""},
        {"core", "-core", 0, ""},
        {"core", "core", 0, ""},
        {"out", "--out", 1, ""},
        {"out", "-o", 1, ""},
        {"out", "-ox.r66", 1, "x.r66"},
        {"debug", "--debug", 1, ""},
        {"debug", "-r", 1, ""},
        {"debug", "--debug=", 1, ""},
        {"debug", "--debug=x", 1, "x"},
        {"debug", "-rx", 1, "x"},
        {"list", "-l", 2, ""},
        {"list", "-lA", 2, "A"},
        {"list", "--list", 2, ""},
        {"list", "--list=A", 2, "A"},
        {"list", "--lis", 0, ""},
    };
    for (const MatchCase& c : cases) {
        SCOPED_TRACE(std::string(c.arg) + " " + c.token);
        ClToken value{"untouched", DiSourceRange()};
        int r = args.at(c.arg)->Match(ClToken{c.token, DiSourceRange()}, value);
        EXPECT_EQ(r, c.result);
        if (r != 0) {
            EXPECT_EQ(value.text, c.value);
            EXPECT_TRUE(value.range.IsEmpty());
        }
    }
}

TEST(ClArgMatch, ValueRangeStartsAfterTheCutText) {
    PlacedTokens placed;
    ClStringArg core("core", 'c', true, "core", "");
    ClToken value;

    ASSERT_EQ(core.Match(placed.At("--core=maxq20", 3, 5), value), 1);
    EXPECT_EQ(Where(value.range), "pos.txt:3:12-3:17");
    ASSERT_EQ(core.Match(placed.At("-cmaxq20", 4, 1), value), 1);
    EXPECT_EQ(Where(value.range), "pos.txt:4:3-4:8");
}

TEST(ClArgDashedName, NamesAndLetters) {
    EXPECT_EQ(ClFlagArg("debug", 'r', "").DashedName(), "--debug/-r");
    EXPECT_EQ(ClFlagArg("core", 0, "").DashedName(), "--core");
    EXPECT_EQ(ClStringArg(nullptr, 'I', true, "dir", "").DashedName(), "-I");
}

struct IntegerCase {
    const char* text;
    int min, max;
    std::ios_base::fmtflags radix;
    int value;         // when error is null
    const char* error; // the exception text
};

TEST(GeParseInteger, ValuesAndMessages) {
    const auto dec = std::ios_base::dec, oct = std::ios_base::oct, hex = std::ios_base::hex;
    const auto prefix = std::ios_base::fmtflags();
    const IntegerCase cases[] = {
        {"12", 0, 99, dec, 12, nullptr},
        {" 12", 0, 99, dec, 12, nullptr},
        {"-7", -10, 10, dec, -7, nullptr},
        {"+7", -10, 10, dec, 7, nullptr},
        {"12 ", 0, 99, dec, 0, "Expected a decimal integer between 0 and 99: '12 '"},
        {"x", 0, 9, dec, 0, "Expected a decimal integer between 0 and 9: 'x'"},
        {"", 0, 9, dec, 0, "Expected a decimal integer between 0 and 9: ''"},
        {"100", 0, 99, dec, 0, "Expected a decimal integer between 0 and 99: '100'"},
        {"-1", 0, INT_MAX, dec, 0, "Expected a decimal integer greater than or equal to 0: '-1'"},
        {"10", INT_MIN, 9, dec, 0, "Expected a decimal integer less than or equal to 9: '10'"},
        {"0x1f", INT_MIN, INT_MAX, prefix, 31, nullptr},
        {"0X1F", INT_MIN, INT_MAX, prefix, 31, nullptr},
        {"010", INT_MIN, INT_MAX, prefix, 8, nullptr},
        {"08", INT_MIN, INT_MAX, prefix, 0, "Expected an integer: '08'"},
        {"99999999999", INT_MIN, INT_MAX, prefix, 0, "Expected an integer: '99999999999'"},
        {"ff", 0, 255, hex, 255, nullptr},
        {"100", 0, 255, hex, 0, "Expected a hexadecimal integer between 0 and ff: '100'"},
        {"17", 0, 15, oct, 15, nullptr},
        {"8", 0, 8, oct, 0, "Expected an octal integer between 0 and 10: '8'"},
    };
    for (const IntegerCase& c : cases) {
        SCOPED_TRACE(std::string("'") + c.text + "'");
        if (!c.error) {
            EXPECT_EQ(GeParseInteger(c.text, c.min, c.max, c.radix), c.value);
            continue;
        }
        try {
            GeParseInteger(c.text, c.min, c.max, c.radix);
            ADD_FAILURE() << "no exception";
        } catch (const std::invalid_argument& e) {
            EXPECT_STREQ(e.what(), c.error);
        }
    }
}

TEST(ClIntegerArg, StoresOnlyAcceptedValues) {
    ClIntegerArg level(nullptr, 'z', "n", "", 0, 9, std::ios_base::dec);
    level.SetValue("7");
    EXPECT_EQ(level.Value(), 7);
    EXPECT_THROW(level.SetValue("10"), std::invalid_argument);
    EXPECT_EQ(level.Value(), 7);
}

TEST(ClFlagArg, InvertsAndRejectsText) {
    ClFlagArg flag("mfc", 0, "");
    ClMulti parser(&flag, 0);
    parser.Match(ClToken{"--mfc=", {}}, nullptr);
    EXPECT_EQ(parser.Check(), true);
    EXPECT_TRUE(flag.Value());
    EXPECT_TRUE(flag.IsGiven());

    ClFlagArg twice("mfc", 0, "");
    ClMulti twiceParser(&twice, 0);
    twiceParser.Match(ClToken{"--mfc", {}}, nullptr);
    twiceParser.Match(ClToken{"--mfc", {}}, nullptr);
    twiceParser.Check();
    EXPECT_FALSE(twice.Value());

    ClFlagArg bad("mfc", 0, "");
    try {
        bad.SetValue("x");
        ADD_FAILURE() << "no exception";
    } catch (const std::invalid_argument& e) {
        EXPECT_STREQ(e.what(), "Illegal characters");
    }
    EXPECT_FALSE(bad.Value());
}

TEST(ClStringSetArg, SplitKeepsTheLastPieceOnly) {
    struct {
        const char* text;
        const char* pieces;
    } cases[] = {
        {"a,,b", "a|b"}, {",a", "a"}, {"a,", "a|"}, {"", ""}, {"a", "a"}, {",,", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        ClStringSetArg arg("set", 0, "list", "", ',');
        arg.SetValue(c.text);
        std::list<std::string> pieces{"before"};
        arg.Split(pieces);
        ASSERT_EQ(pieces.front(), "before");
        pieces.pop_front();
        std::string joined;
        for (const std::string& p : pieces)
            joined += (&p == &pieces.front() ? "" : "|") + p;
        EXPECT_EQ(joined, c.pieces);
        // The empty text and ",," give exactly one (empty) piece.
        if (std::string(c.pieces).empty()) {
            EXPECT_EQ(pieces.size(), 1u);
        }
    }
}

TEST(ClFuncArg, PassesTheTextToTheCallback) {
    std::vector<std::string> seen;
    ClFuncArg arg("define", 'D', true, "symbol", "",
                  [&](const std::string& text) { seen.push_back(text); });
    arg.SetValue("X=1");
    arg.SetValue("");
    EXPECT_EQ(seen, (std::vector<std::string>{"X=1", ""}));
    EXPECT_EQ(arg.Value(), "");
}

TEST(ClArgTwoParas, ParseRecoversTheAttachedValue) {
    TwoParas list("list", 'l');
    ClMulti parser(&list, 0);
    ClToken file{"out.lst", {}};
    ASSERT_EQ(parser.Match(ClToken{"-lAN", {}}, &file), 2);
    parser.Check();
    EXPECT_EQ(list.attached, "AN");
    EXPECT_EQ(list.separate, "out.lst");
}

TEST(ClOccurrence, PrintsTheSeparateValue) {
    std::ostringstream os;
    os << ClOccurrence{{"-z", {}}, {"12x", {}}, true} << '/'
       << ClOccurrence{{"--core=x", {}}, {"x", {}}, false};
    EXPECT_EQ(os.str(), "-z 12x/--core=x");
}

} // namespace
