/*
 * Checks the front end's message table, which is indexed by message number and holds null where a
 * number has no text. A small scanner of the placeholder syntax is first tried on good and bad
 * samples and then run over the texts of the table. The other tests pin chosen texts and null
 * entries by number, the offsets at which the message families begin, and the rule number that
 * ends a MISRA C text. They just read the table, so they can run in any order.
 */
#include "parser/qor/fe_messages.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace {

// Checks the placeholder syntax of a message text: "%%", or "%" followed by
// s[q], t, p[v] or n[a|f|o|p|t][d][T], each with an optional index 1 or 2.
// Returns an empty string when the text is well formed, else what is wrong.
std::string PlaceholderError(const char* text) {
    // At the end of a turn p stands on the last character consumed, and the loop's increment moves
    // past it. For "%sq1" it goes from '%' to 's', 'q' and '1'.
    for (const char* p = text; *p; ++p) {
        if (*p != '%')
            continue;
        // After a '%' at the very end this reads the terminator, which falls to the default case
        // and returns before p can move beyond the text.
        const char kind = *++p;
        switch (kind) {
        case '%':
            // Continues the loop rather than leaving the switch, so a digit after "%%" is plain
            // text and not an index.
            continue;
        case 's':
            if (p[1] == 'q')
                ++p;
            break;
        case 't':
            break;
        case 'p':
            if (p[1] == 'v')
                ++p;
            break;
        case 'n':
            // The test of p[1] is needed because strchr() also finds the terminator of its string,
            // so the end of the text would count as a match.
            if (p[1] && std::strchr("afopt", p[1]))
                ++p;
            if (p[1] == 'd')
                ++p;
            if (p[1] == 'T')
                ++p;
            break;
        default:
            // p is one past the '%', hence the - 1: "bad %x here" reports offset 4.
            return std::string("bad placeholder at offset ") + std::to_string(p - text - 1);
        }
        // Other digits are left as ordinary text, which is why "%n3 items" is accepted.
        if (p[1] == '1' || p[1] == '2')
            ++p;
    }
    return "";
}

TEST(FeMessagesTest, PlaceholderScannerRejectsBadTexts) {
    struct Case {
        const char* text;
        bool ok;
    } cases[] = {
        {"identifier %sq is undefined", true},
        {"%sq1 and %sq2, %s, %s1%s2", true},
        {"%t1 vs %t2 at %p and %pv", true},
        {"%n %nd1 %nfd %no2 %nod %npd2 %npT %nt %na", true},
        {"100%% sure, %n3 items", true},
        {"bad %x here", false},
        {"dangling %", false},
        {"%1", false},
        {"%d items", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(PlaceholderError(c.text).empty(), c.ok) << c.text;
}

TEST(FeMessagesTest, EveryTextHasValidPlaceholders) {
    for (int n = 0; n < fe_message_table_size; ++n) {
        if (const char* text = fe_message_texts[n]) {
            EXPECT_EQ(PlaceholderError(text), "") << "message " << n << ": " << text;
        }
    }
}

TEST(FeMessagesTest, KnownTexts) {
    struct Case {
        int number;
        const char* text;
    } cases[] = {
        {0, "unknown error"},
        {4, "out of memory"},
        {20, "identifier %sq is undefined"},
        {167, "argument of type %t1 is incompatible with parameter of type %t2"},
        {453, "detected during:"},
        {1127, "register \"%s\" used more than once"},
        {1344, "type attributes are incompatible with previous declaration"},
        {1377, "initialized variable can not have __no_init attribute, discarded"},
        {1390, "expected a \"}%%\""},
        {1400, "%pv"},
        {1433, "location address not allowed for constants"},
        {1440, "comments shall not be nested (MISRA C rule 9)"},
        {1472, "an lvalue is modified more than once without an intervening sequence point in "
               "this statement - the value of an expression shall be the same under any order "
               "of evaluation that the standard permits (MISRA C rule 46)"},
    };
    for (const Case& c : cases) {
        // Stops at a missing text before the comparison. Texts are compared as stored, with
        // placeholders unexpanded, so "%%" stays two characters.
        ASSERT_NE(fe_message_texts[c.number], nullptr) << c.number;
        EXPECT_STREQ(fe_message_texts[c.number], c.text) << c.number;
    }
}

TEST(FeMessagesTest, UnusedNumbersAndTheEndAreNull) {
    EXPECT_EQ(fe_message_texts[876], nullptr);  // Pz876
    EXPECT_EQ(fe_message_texts[1358], nullptr); // Pa015
    EXPECT_EQ(fe_message_texts[1546], nullptr); // after Pm112
}

// The console sees each family as a table that starts at a fixed entry, so
// that entry n of the family is its message n.
TEST(FeMessagesTest, FamilyTablesLineUp) {
    // The bases are chosen so that a family's message 1 is one entry further on: pm[7] is entry
    // 1433 + 7 = 1440. Entry 1433 itself is still pa[90].
    const char* const* pz = fe_message_texts;
    const char* const* pa = fe_message_texts + 1343;
    const char* const* pm = fe_message_texts + 1433;
    EXPECT_STREQ(pz[223], "function %sq declared implicitly");
    EXPECT_STREQ(pa[6], "old unsupported #pragma encountered");
    EXPECT_STREQ(pa[90], "location address not allowed for constants");
    EXPECT_STREQ(pm[7], "comments shall not be nested (MISRA C rule 9)");
    ASSERT_NE(pm[112], nullptr);
    // 37 is the length of the quoted beginning; the rest of the text is not compared.
    EXPECT_EQ(std::strncmp(pm[112], "the order of volatile accesses to %sq", 37), 0);
    EXPECT_EQ(pm[113], nullptr);
}

// Every MISRA C message names the rule it checks at its end.
TEST(FeMessagesTest, MisraTextsNameTheirRule) {
    // The range is pm[1] to pm[112] of the test above.
    for (int n = 1434; n <= 1545; ++n) {
        const char* text = fe_message_texts[n];
        if (!text)
            continue;
        const std::string s(text);
        const auto at = s.rfind("(MISRA C rule ");
        ASSERT_NE(at, std::string::npos) << "message " << n << ": " << s;
        EXPECT_EQ(s.back(), ')') << "message " << n;
        // 14 is the length of "(MISRA C rule ", and stoi() stops at the closing parenthesis: "46)"
        // gives 46.
        const int rule = std::stoi(s.substr(at + 14));
        EXPECT_TRUE(rule >= 1 && rule <= 127) << "message " << n;
    }
}

} // namespace
