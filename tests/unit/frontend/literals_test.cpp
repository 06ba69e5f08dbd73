// Numeric, character and string literals over the MAXQ sizes: 16-bit int,
// 32-bit long, no long long, unsigned 8-bit plain char, 16-bit wchar_t and
// all floating types 32-bit.

#include "frontend/scanner_support.h"
#include "parser/qor/literals.h"
#include "parser/qor/types.h"
#include "parser/vyr_fp.h"

#include <string>

namespace {

// Scans literals from short texts and checks the token, the constant and the diagnostics. Tests
// that try several literals call TearDown and SetUp themselves between them, so a setting made
// before such a restart may have to be made again.
class LiteralsTest : public ScannerTest {
protected:
    // Puts back unsigned plain char and big-endian byte order, which tests here change or rely on,
    // before the base class tears down.
    void TearDown() override {
        int_kind_is_signed[ik_char] = 0;
        targ_little_endian = FALSE;
        ScannerTest::TearDown();
    }

    // Looks through typedefs, so a wide character reports its underlying unsigned short. The
    // constant must have an integer type, since the variant is read unchecked.
    static an_integer_kind KindOf(const a_constant& c) {
        return f_skip_typerefs(c.type)->variant.integer.int_kind;
    }

    // The bytes of the current string constant, escaped: "a\0".
    static std::string Bytes() {
        std::string out;
        // Runs by length and not up to a null, so embedded nulls and the terminator show up in the
        // result.
        for (uint64_t i = 0; i < curr_constant.variant.string.length; ++i) {
            // Without the unsigned type, a byte such as 0xFF could turn negative and print as a
            // much longer octal number.
            unsigned char c = static_cast<unsigned char>(curr_constant.variant.string.value[i]);
            // A backslash is escaped too, so that a literal one cannot be mistaken for the start
            // of an escape.
            if (c >= ' ' && c < 127 && c != '\\') {
                out += char(c);
            } else {
                // The longest escape is a backslash, three octal digits and the null, five bytes
                // in all.
                char buffer[8];
                std::snprintf(buffer, sizeof buffer, "\\%o", c);
                out += buffer;
            }
        }
        return out;
    }

    // Counts elements, not bytes: L"ab" has 3 elements, terminator included, but takes 6 bytes.
    static uint64_t ArrayLength(const a_constant& c) {
        return f_skip_typerefs(c.type)->variant.array.number_of_elements;
    }
};

// Shares the kind column with the real kinds. Integer kinds serve as array indexes, so a negative
// number cannot be one of them.
constexpr int error_kind = -1;

// A plain decimal number tries int, long and then unsigned long, so 40000 is long. A hexadecimal
// one also tries unsigned int, so 0xFFFF ends there. 4294967296 needs 33 bits and fits none of
// them.
TEST_F(LiteralsTest, IntegerKindsFollowTheTargetSizes) {
    struct Case {
        const char* text;
        int kind; // error_kind: the error constant
        uint64_t value;
        const char* tags;
        // Compared for good constants alone, like the value; rows with an error constant leave
        // both at 0.
        uint8_t flags;
    } cases[] = {
        {"32767", ik_int, 32767, "", 0},
        {"32768", ik_long, 32768, "", 0},
        {"40000", ik_long, 40000, "", 0},
        {"40000u", ik_unsigned_int, 40000, "", 0},
        {"65536U", ik_unsigned_long, 65536, "", 0},
        {"40000L", ik_long, 40000, "", 0},
        {"0x7FFF", ik_int, 0x7FFF, "", cf_octal_hex_or_bool},
        {"0xFFFF", ik_unsigned_int, 0xFFFF, "", cf_octal_hex_or_bool},
        {"0x10000", ik_long, 0x10000, "", cf_octal_hex_or_bool},
        {"2147483648", ik_unsigned_long, 2147483648u, "", 0},
        {"4294967295", ik_unsigned_long, 4294967295u, "", 0},
        {"4294967296", error_kind, 0, "Pz023", 0},
        {"18446744073709551616", error_kind, 0, "Pz023", 0},
        {"017", ik_int, 15, "", cf_octal_hex_or_bool},
        {"0", ik_int, 0, "", cf_octal_hex_or_bool | cf_single_digit_zero},
        {"08", error_kind, 0, "Pz024", 0},
        {"0x", error_kind, 0, "Pz022", 0},
        {"1LL", ik_long, 1, "Pa032", 0},
        {"1ul", ik_unsigned_long, 1, "", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        // A faulty number still comes back as an integer token with its full spelling; the error
        // shows in the constant and the diagnostics.
        ASSERT_EQ(First(c.text), tok_int_constant);
        EXPECT_EQ(Spelling(), c.text);
        if (c.kind == error_kind) {
            EXPECT_EQ(curr_constant.kind, ck_error);
        } else {
            ASSERT_EQ(curr_constant.kind, ck_integer);
            EXPECT_EQ(KindOf(curr_constant), c.kind);
            EXPECT_EQ(curr_constant.variant.integer_value, c.value);
            EXPECT_EQ(curr_constant.flags, c.flags);
        }
        EXPECT_EQ(Tags(), c.tags);
        // Gives the next case a fresh scanner and an empty message list. The framework's own SetUp
        // and TearDown enclose the whole test, so the calls stay paired.
        TearDown();
        SetUp();
    }
}

TEST_F(LiteralsTest, DiagnosticsNameTheCharacterAtFault) {
    Open("x = 0178;\n");
    // Steps over the x and the equals sign.
    get_token();
    get_token();
    EXPECT_EQ(get_token(), tok_int_constant);
    ASSERT_EQ(messages.seen.size(), 1u);
    EXPECT_EQ(messages.seen[0].tag, "Pz024");
    // The number starts in column 5 and its digits 0, 1, 7 and 8 fill columns 5 to 8. The message
    // points to the 8, which is not octal, and not to the start of the token.
    EXPECT_EQ(messages.seen[0].column, 8u);
    EXPECT_EQ(curr_token_pos.column, 5);
    EXPECT_EQ(curr_token_end_pos.column, 8);
}

TEST_F(LiteralsTest, LongLongIsNonstandardWhereItExists) {
    targ_has_long_long = TRUE;
    targ_sizeof_long_long = 8;
    strict_mode = TRUE;
    EXPECT_EQ(First("1LL"), tok_int_constant);
    EXPECT_EQ(KindOf(curr_constant), ik_long_long);
    EXPECT_EQ(Tags(), "Pz450");
    TearDown();
    SetUp();
    targ_has_long_long = TRUE;
    targ_sizeof_long_long = 8;
    strict_mode = TRUE;
    // In strict mode only an "ll" suffix reaches long long.
    EXPECT_EQ(First("4294967296"), tok_int_constant);
    // The value is 2 to the power of 32, one more than unsigned long can hold. An eight-byte long
    // long exists here, but without the suffix it is not considered.
    EXPECT_EQ(curr_constant.kind, ck_error);
    EXPECT_EQ(Tags(), "Pz023");
    // Put back by hand, because the TearDown of this class does not cover them.
    targ_has_long_long = FALSE;
    targ_sizeof_long_long = 4;
}

// All floating types have 32 bits here, so 1e39f is beyond the largest value, about 3.4e38.
// 0x1.000001p0 is 1 plus 2 to the power of -24, one bit more than the fraction holds, and is
// rounded to 1 with a diagnostic.
TEST_F(LiteralsTest, FloatingConstants) {
    struct Case {
        const char* text;
        int kind; // error_kind: the error constant
        const char* value;
        const char* tags;
        bool extensions;
    } cases[] = {
        {"1.5", fk_double, "1.5", "", false},
        {"1.5f", fk_float, "1.5", "", false},
        {".25L", fk_long_double, "2.5E-1", "", false},
        {"1e3", fk_double, "1000", "", false},
        {"1e+", error_kind, nullptr, "Pz166", false},
        {"1e39f", error_kind, nullptr, "Pz030", false},
        {"0.NaNf", fk_float, "0.NaN", "", false},
        {"0x1.8p1", fk_double, "3", "", true},
        {"0x1.p", error_kind, nullptr, "Pz166", true},
        {"0x1.000001p0", fk_double, "1", "Pz1046", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        // Has to be set before the text is scanned; the hexadecimal forms are tried with the
        // extensions on.
        language_extensions = c.extensions;
        ASSERT_EQ(First(c.text), tok_float_constant);
        if (c.kind == error_kind) {
            EXPECT_EQ(curr_constant.kind, ck_error);
        } else {
            ASSERT_EQ(curr_constant.kind, ck_float);
            EXPECT_EQ(f_skip_typerefs(curr_constant.type)->variant.floating.float_kind, c.kind);
            std::string value =
                vyr_fp_to_text(&curr_constant.variant.float_value, nullptr, nullptr, nullptr);
            // Compares just the leading characters, so a rendering with further digits passes as
            // well.
            EXPECT_EQ(value.substr(0, std::strlen(c.value)), c.value) << value;
        }
        EXPECT_EQ(Tags(), c.tags);
        TearDown();
        SetUp();
    }
}

TEST_F(LiteralsTest, NumbersEndWherePreprocessingNumbersGoOn) {
    // A number ends where its own grammar does, and the rest starts a new token: 1.2.3 gives 1.2
    // and .3. The NaN form is not taken when more identifier characters follow its suffix, which
    // leaves 0. and NaNfx.
    EXPECT_EQ(Texts("1.2.3 0.NaNfx 12ab"), "1.2 .3 0. NaNfx 12 ab");
    EXPECT_EQ(Tags(), "");

    TearDown();
    SetUp();
    strict_mode = TRUE;
    // Strict mode takes the whole preprocessing number as one token and reports it.
    EXPECT_EQ(Texts("1.2.3 x"), "1.2.3 x");
    EXPECT_EQ(Tags(), "Pz019");
    TearDown();
    SetUp();
    strict_mode = TRUE;
    ASSERT_EQ(First("1.25.3"), tok_float_constant);
    ASSERT_EQ(curr_constant.kind, ck_float);
    // The constant keeps the value of the valid part, 1.25, although the token runs on to the
    // second point and the 3.
    EXPECT_EQ(
        std::string(vyr_fp_to_text(&curr_constant.variant.float_value, nullptr, nullptr, nullptr))
            .substr(0, 4),
        "1.25");

    TearDown();
    SetUp();
    pp_token_mode = TRUE;
    // A sign after an e belongs to a preprocessing number, so this is one token, and its odd form
    // is not diagnosed at this stage.
    EXPECT_EQ(First("0x1e+5.x"), tok_pp_number);
    EXPECT_EQ(Spelling(), "0x1e+5.x");
    EXPECT_EQ(Tags(), "");
}

// Two characters fill the 16-bit int with the first in the high byte: 'ab' is 97 * 256 + 98 =
// 24930. A third does not fit and gives the error constant. '\x100' is cut to its low 8 bits,
// which are 0.
TEST_F(LiteralsTest, CharacterConstants) {
    struct Case {
        const char* text;
        int kind; // error_kind: the error constant
        uint64_t value;
        const char* tags;
        bool cplusplus;
    } cases[] = {
        {"'a'", ik_int, 'a', "", false},
        {"'a'", ik_char, 'a', "", true},
        {"'ab'", ik_int, 'a' * 256 + 'b', "", false},
        {"'ab'", ik_int, 'a' * 256 + 'b', "", true},
        {"'abc'", error_kind, 0, "Pz026", false},
        {"'\\n'", ik_int, 10, "", false},
        {"'\\101'", ik_int, 65, "", false},
        {"'\\x41'", ik_int, 0x41, "", false},
        {"'\\377'", ik_int, 255, "", false},
        {"'\\x100'", ik_int, 0, "Pz027", false},
        {"'\\q'", ik_int, 'q', "Pz192", false},
        {"'\\e'", ik_int, 'e', "Pz192", false},
        {"'\\x'", ik_int, 'x', "Pz022", false},
        {"'\\''", ik_int, '\'', "", false},
        {"''", error_kind, 0, "Pz025", false},
        {"'a", error_kind, 0, "Pz008", false},
        {"L'ab'", ik_unsigned_short, 'a', "Pz026", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        // The dialect decides the type of a single character, int in C and char in C++; two
        // characters give an int in both.
        language_dialect = c.cplusplus ? ld_cplusplus : ld_c;
        ASSERT_EQ(First(c.text), tok_char_constant);
        if (c.kind == error_kind) {
            EXPECT_EQ(curr_constant.kind, ck_error);
        } else {
            ASSERT_EQ(curr_constant.kind, ck_integer);
            EXPECT_EQ(KindOf(curr_constant), c.kind);
            EXPECT_EQ(curr_constant.variant.integer_value, c.value);
        }
        EXPECT_EQ(Tags(), c.tags);
        TearDown();
        SetUp();
    }
}

TEST_F(LiteralsTest, CharacterValuesTakeTheSignOfPlainChar) {
    int_kind_is_signed[ik_char] = 1;
    ASSERT_EQ(First("'\\377'"), tok_char_constant);
    // The byte 0xFF is sign-extended to the full width of the stored value, which is unsigned and
    // therefore cast for the comparison.
    EXPECT_EQ(int64_t(curr_constant.variant.integer_value), -1);
    TearDown();
    SetUp();
    // Set again, since TearDown has just made plain char unsigned.
    int_kind_is_signed[ik_char] = 1;
    // The first character is sign-extended, the value cut to 16-bit int.
    ASSERT_EQ(First("'\\377a'"), tok_char_constant);
    // The -1 of the first character is shifted up and 0x61 for the a is added: -256 + 97 = -159,
    // or 0xFF61 in 16 bits.
    EXPECT_EQ(int64_t(curr_constant.variant.integer_value), int64_t(int16_t(0xFF61)));
    TearDown();
    SetUp();
    gnu_mode = TRUE;
    ASSERT_EQ(First("'\\e'"), tok_char_constant);
    // GNU mode knows this escape as character 27. Elsewhere it stands for the letter e and draws a
    // diagnostic, as in CharacterConstants.
    EXPECT_EQ(curr_constant.variant.integer_value, 27u);
    EXPECT_EQ(Tags(), "");
}

// Adjacent literals are joined before a single terminator is added: "ab" "cd" has 5 elements. One
// wide part makes the result wide, whichever comes first. Wide characters show their high byte
// first, as the target is big-endian.
TEST_F(LiteralsTest, StringLiterals) {
    struct Case {
        const char* text;
        const char* bytes; // null: the error constant
        uint64_t elements;
        const char* tags;
        bool gnu;
    } cases[] = {
        {"\"ab\"", "ab\\0", 3, "", false},
        {"\"a\\tb\\0c\"", "a\\11b\\0c\\0", 6, "", false},
        {"\"\"", "\\0", 1, "", false},
        {"\"ab\" \"cd\"", "abcd\\0", 5, "", false},
        {"\"a\"\n\"b\"\n\"c\"", "abc\\0", 4, "", false},
        {"\"\\x100\"", "\\0\\0", 2, "Pz027", false},
        {"L\"ab\"", "\\0a\\0b\\0\\0", 3, "", false},
        {"\"a\" L\"b\"", "\\0a\\0b\\0\\0", 3, "Pz1282", false},
        {"L\"a\" \"b\"", "\\0a\\0b\\0\\0", 3, "Pz1282", false},
        {"\"a\" L\"b\"", "\\0a\\0b\\0\\0", 3, "", true},
        {"\"ab", nullptr, 0, "Pz008", false},
        {"\"ab\" \"cd", nullptr, 0, "Pz008", false},
        {"\"ab\ncd\"", "ab\\12cd\\0", 6, "", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        // Also lets a string run over a line end, which then appears as the byte \12.
        gnu_mode = c.gnu;
        ASSERT_EQ(First(c.text), tok_string_literal);
        if (!c.bytes) {
            EXPECT_EQ(curr_constant.kind, ck_error);
        } else {
            ASSERT_EQ(curr_constant.kind, ck_string);
            EXPECT_EQ(Bytes(), c.bytes);
            EXPECT_EQ(ArrayLength(curr_constant), c.elements);
        }
        EXPECT_EQ(Tags(), c.tags);
        TearDown();
        SetUp();
    }
}

// The joined literal starts at its first part, column 3 of the first line, and ends at the closing
// quote of the second, column 6 of the next line.
TEST_F(LiteralsTest, JoinedLiteralSpansItsPartsAndKeepsWhatFollows) {
    Open("x \"ab\"\n  \"cd\" y\n");
    EXPECT_EQ(get_token(), tok_identifier);
    uint32_t x_tsn = curr_token_tsn;
    ASSERT_EQ(get_token(), tok_string_literal);
    EXPECT_EQ(Bytes(), "abcd\\0");
    EXPECT_EQ(curr_token_pos.seq, 1u);
    EXPECT_EQ(curr_token_pos.column, 3);
    EXPECT_EQ(curr_token_end_pos.seq, 2u);
    EXPECT_EQ(curr_token_end_pos.column, 6);
    EXPECT_EQ(curr_token_tsn, x_tsn + 1);
    // The identifier behind the last part must survive the search for further parts to join.
    ASSERT_EQ(get_token(), tok_identifier);
    EXPECT_EQ(std::string(curr_identifier_locator.header->text), "y");
    // The literal carries the number of its first part, x + 1. The second part used up x + 2, so y
    // gets x + 3.
    EXPECT_EQ(curr_token_tsn, x_tsn + 3);
    EXPECT_EQ(get_token(), tok_end_of_source);
}

TEST_F(LiteralsTest, NoConcatenationInPreprocessingTokens) {
    pp_token_mode = TRUE;
    // Joining belongs to a later phase, so the two strings stay separate. The unclosed character
    // constant becomes an error token without a message.
    EXPECT_EQ(Kinds("\"a\" \"b\" 'c"), "string literal string literal error");
    EXPECT_EQ(Tags(), "");
}

TEST_F(LiteralsTest, MisraRulesOnLiterals) {
    struct Case {
        const char* text;
        unsigned rule;
        // With rule 5 enabled, '\q' yields its MISRA tag alone, without the Pz192 seen in
        // CharacterConstants. 00 passes rule 19 although it is written in octal form.
        const char* tags;
    } cases[] = {
        {"017", 19, "Pm015"},    {"00", 19, ""},          {"'\\q'", 5, "Pm003"},
        {"\"a$b\"", 5, "Pm003"}, {"L\"ab\"", 8, "Pm006"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        misra_enabled_rules.Add(c.rule);
        // The token is ignored, because the diagnostics alone matter here.
        First(c.text);
        EXPECT_EQ(Tags(), c.tags);
        TearDown();
        SetUp();
    }
}

TEST_F(LiteralsTest, LinkageNameConstants) {
    make_linkage_name_constants();
    EXPECT_EQ(std::string(linkage_name_constants[2].variant.string.value), "C++");
    // The three characters of C++ and the terminating null; the length of 2 for C below counts its
    // null as well.
    EXPECT_EQ(ArrayLength(linkage_name_constants[2]), 4u);
    EXPECT_EQ(std::string(linkage_name_constants[3].variant.string.value), "C");
    EXPECT_EQ(linkage_name_constants[3].variant.string.length, 2u);
}

} // namespace
