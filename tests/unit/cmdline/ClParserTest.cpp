#include "cmdline/ClParser.h"
#include "cmdline/ClMisrac.h"
#include "cmdline/ClTestSupport.h"

#include <gtest/gtest.h>

namespace {

class DebugOnlyFlag : public ClFlagArg {
public:
    DebugOnlyFlag(const char* name) : ClFlagArg(name, 0, "hidden") { debugOnly_ = true; }
};

// Offers the words to the parser as the command-line reader does.
void Offer(ClParser& parser, const std::vector<ClToken>& words) {
    for (std::size_t i = 0; i < words.size(); ++i) {
        const ClToken* next = i + 1 < words.size() ? &words[i + 1] : nullptr;
        if (parser.Match(words[i], next) == 2)
            ++i;
    }
}

std::vector<ClToken> Words(std::initializer_list<const char*> texts) {
    std::vector<ClToken> words;
    for (const char* t : texts)
        words.push_back(ClToken{t, DiSourceRange()});
    return words;
}

template <class F> std::string ParseErrorOf(F f) {
    try {
        f();
    } catch (const ClParser::ParseError& e) {
        return e.message;
    }
    return "(no error)";
}

TEST(ClArgParser, RepeatableOptionKeepsEveryValueInOrder) {
    ClStringArg define(nullptr, 'D', true, "symbol", "");
    ClMultiVal<ClStringArg> parser(&define, 0);
    Offer(parser, Words({"-DA", "-D", "B=1", "-D---x"}));
    ASSERT_EQ(parser.Occurrences().size(), 3u);
    EXPECT_TRUE(parser.Check());
    EXPECT_EQ(parser.Values(), (std::list<std::string>{"A", "B=1", "---x"}));
    EXPECT_EQ(define.Value(), "---x");
}

TEST(ClArgParser, SeparateValueWithThreeDashesLosesTwo) {
    PlacedTokens placed;
    ClStringArg opt("opt", 0, true, "v", "");
    ClOnce parser(&opt, 0);
    ClToken value = placed.At("---x", 2, 7);
    ASSERT_EQ(parser.Match(placed.At("--opt", 2, 1), &value), 2);
    const ClOccurrence& occurrence = parser.Occurrences().front();
    EXPECT_EQ(occurrence.value.text, "-x");
    EXPECT_EQ(Where(occurrence.value.range), "pos.txt:2:7-2:10");
    EXPECT_TRUE(occurrence.separate);
    parser.Check();
    EXPECT_EQ(opt.Value(), "-x");
}

TEST(ClArgParser, MissingSeparateParameter) {
    PlacedTokens placed;
    ClStringArg opt("opt", 0, true, "v", "");
    ClOnce parser(&opt, 0);
    try {
        parser.Match(placed.At("--opt", 4, 2), nullptr);
        ADD_FAILURE() << "no exception";
    } catch (const ClParser::ParseError& e) {
        EXPECT_EQ(e.message, "Option requires a separate parameter: --opt");
        EXPECT_EQ(Where(e.range), "pos.txt:4:2-4:6");
    }
}

TEST(ClArgParser, OnceRejectsASecondOccurrenceAtItsPlace) {
    PlacedTokens placed;
    ClStringArg core("core", 0, true, "core", "");
    ClOnce parser(&core, 0);
    parser.Match(placed.At("--core=a", 1, 1), nullptr);
    parser.Match(placed.At("--core=b", 3, 4), nullptr);
    try {
        parser.Check();
        ADD_FAILURE() << "no exception";
    } catch (const ClParser::ParseError& e) {
        EXPECT_EQ(e.message, "Option can only occur once: --core");
        EXPECT_EQ(Where(e.range), "pos.txt:3:4-3:11");
    }
    EXPECT_FALSE(core.IsGiven());
    EXPECT_EQ(core.Value(), "");
}

TEST(ClArgParser, RequiredAndOptionalWithoutOccurrence) {
    ClStringArg a("core", 'c', true, "core", "");
    EXPECT_FALSE(ClOnce(&a, 0).Check());
    EXPECT_TRUE(ClMulti(&a, 0).Check());
    EXPECT_EQ(ParseErrorOf([&] { ClOnce(&a, 1).Check(); }), "Missing option: --core/-c");
    EXPECT_EQ(ParseErrorOf([&] { ClMulti(&a, 1).Check(); }), "Missing option: --core/-c");

    ClAny group;
    group.AddArg(&a, false);
    EXPECT_FALSE(group.Check());
    ClAny multiGroup;
    multiGroup.AddArg(&a, true);
    EXPECT_TRUE(multiGroup.Check());
}

TEST(ClArgParser, RejectedValueBecomesArgParseError) {
    ClIntegerArg level(nullptr, 'z', "n", "", 0, 9, std::ios_base::dec);
    ClMulti parser(&level, 0);
    Offer(parser, Words({"-z3", "-z", "12x", "-z5"}));
    try {
        parser.Check();
        ADD_FAILURE() << "no exception";
    } catch (const ClArgParser::ParseError& e) {
        EXPECT_EQ(e.message, "Expected a decimal integer between 0 and 9: '12x'");
        std::ostringstream os;
        os << e.occurrence;
        EXPECT_EQ(os.str(), "-z 12x");
    }
    // The value parsed before the failure stays.
    EXPECT_EQ(level.Value(), 3);
}

TEST(ClArgParser, NameHidesDebugOnlyOptionsThatWereNotGiven) {
    DebugOnlyFlag hidden("hidden");
    ClOnce parser(&hidden, 0);
    EXPECT_EQ(parser.Name(), "");
    std::vector<ClArg*> help;
    parser.CollectHelp(help);
    EXPECT_TRUE(help.empty());
    Offer(parser, Words({"--hidden"}));
    parser.Check();
    EXPECT_EQ(parser.Name(), "--hidden");
}

TEST(ClGroupParser, DescribeAndIllegalCombination) {
    ClFlagArg a("a", 0, ""), b("b", 0, ""), c("c", 0, "");
    ClAny any;
    any.AddArg(&a, false);
    any.AddArg(&b, false);
    EXPECT_EQ(any.Name(), "Any combination of\n   --a\n   --b");

    ClOnlyOne one;
    one.Add(&any);
    one.AddArg(&c, false);
    EXPECT_EQ(one.Name(), "Any one of\n   Any combination of\n      --a\n      --b\n   --c");

    Offer(one, Words({"--b", "--c"}));
    EXPECT_EQ(ParseErrorOf([&] { one.Check(); }),
              "Illegal combination\nAny combination of\n   --a\n   --b\n  and\n--c");
}

TEST(ClGroupParser, OnlyOneAcceptsOneMember) {
    ClFlagArg a("a", 0, ""), b("b", 0, "");
    ClOnlyOne one;
    one.AddArg(&a, false);
    one.AddArg(&b, false);
    EXPECT_FALSE(one.Check());
    Offer(one, Words({"--b"}));
    EXPECT_TRUE(one.Check());
    EXPECT_TRUE(b.Value());

    ClFlagArg x("x", 0, ""), y("y", 0, "");
    ClOnlyOne both;
    both.AddArg(&x, false);
    both.AddArg(&y, false);
    Offer(both, Words({"--y", "--x"}));
    EXPECT_EQ(ParseErrorOf([&] { both.Check(); }), "Illegal combination\n--x\n  and\n--y");
}

TEST(ClGroupParser, MatchReturnsTheFirstHit) {
    ClStringArg first("opt", 0, true, "v", ""), second("opt", 0, true, "v", "");
    ClMulti firstParser(&first, 0), secondParser(&second, 0);
    ClAny group;
    group.Add(&firstParser);
    group.Add(&secondParser);
    ClToken next{"v1", {}};
    EXPECT_EQ(group.Match(ClToken{"--opt", {}}, &next), 2);
    EXPECT_EQ(group.Match(ClToken{"--other", {}}, nullptr), 0);
    EXPECT_EQ(firstParser.Occurrences().size(), 1u);
    EXPECT_TRUE(secondParser.Occurrences().empty());
}

TEST(ClGroupParser, CloneSharesOwnedMembers) {
    ClFlagArg a("a", 0, "");
    auto group = std::make_unique<ClAny>();
    group->AddArg(&a, true);
    std::unique_ptr<ClParser> clone = group->Clone();
    group.reset();
    EXPECT_EQ(clone->Match(ClToken{"--a", {}}, nullptr), 1);
    EXPECT_TRUE(clone->Check());
    EXPECT_TRUE(a.Value());
}

TEST(ClMultiVal, CloneCopiesOccurrencesAndValues) {
    ClStringArg s("s", 0, true, "v", "");
    ClMultiVal<ClStringArg> parser(&s, 0);
    Offer(parser, Words({"--s=1"}));
    parser.Check();
    auto clone = parser.Clone();
    auto* typed = dynamic_cast<ClMultiVal<ClStringArg>*>(clone.get());
    ASSERT_NE(typed, nullptr);
    EXPECT_EQ(typed->Values(), std::list<std::string>{"1"});
    EXPECT_EQ(typed->Occurrences().size(), 1u);
}

TEST(ClMultiVal, MisracKeepsTheSetAfterEachOccurrence) {
    ClMisrac::Arg misrac("misrac", 0, false, "arg,arg,...", "");
    ClMultiVal<ClMisrac::Arg> parser(&misrac, 0);
    Offer(parser, Words({"--misrac=1", "--misrac=2"}));
    parser.Check();
    ASSERT_EQ(parser.Values().size(), 2u);
    std::ostringstream first, last;
    ClMisrac::WriteRuleList(first, parser.Values().front());
    ClMisrac::WriteRuleList(last, misrac.Value());
    EXPECT_EQ(first.str(), "1");
    EXPECT_EQ(last.str(), "1-2");
}

} // namespace
