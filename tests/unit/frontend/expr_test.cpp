// Expression scanning of constant expressions: precedence and grouping,
// #if arithmetic, folding with its diagnostics, constant conversions and the
// nesting limit.

#include "frontend/scanner_support.h"
#include "parser/qor/expr.h"
#include "parser/qor/exprutil.h"
#include "parser/qor/folding.h"
#include "parser/qor/il.h"
#include "parser/vyr_fp.h"

#include <string>

namespace {

class ExprTest : public ScannerTest {
protected:
    void SetUp() override {
        ScannerTest::SetUp();
        compute_int_kind_limits();
        exprutil_reset();
        exprutil_init_for_trans_unit();
    }
    void TearDown() override {
        expr_stack_top = nullptr;
        in_if_expression = FALSE;
        while (stop_token_stack != nullptr && stop_token_stack->next != nullptr)
            pop_stop_token_stack();
        ScannerTest::TearDown();
    }

    // A fresh scanner on the text.
    void Reopen(const std::string& text) {
        auto seen = messages.seen;
        a_boolean gnu = gnu_mode, gnu_c = gnu_c_mode;
        TearDown();
        SetUp();
        messages.seen = seen;
        gnu_mode = gnu;
        gnu_c_mode = gnu_c;
        Open(text);
    }

    // The value of a #if expression (the scanner widens its integers).
    a_constant If(const std::string& text) {
        Reopen(Lines(text));
        in_if_expression = TRUE;
        get_token();
        a_constant result;
        scan_preprocessor_expression(&result);
        in_if_expression = FALSE;
        return result;
    }

    // The value of an integral constant expression (array bounds, case
    // labels).
    a_constant Integral(const std::string& text) {
        Reopen(Lines(text));
        get_token();
        a_constant result;
        scan_integral_constant_expression(&result);
        return result;
    }

    static int64_t Signed(const a_constant& c) { return int64_t(c.variant.integer_value); }

    static a_constant Integer(int64_t value, an_integer_kind kind) {
        a_constant c;
        set_integer_constant(&c, uint32_t(uint64_t(value)), uint32_t(uint64_t(value) >> 32), kind);
        return c;
    }
};

TEST_F(ExprTest, PreprocessorArithmetic) {
    struct Case {
        const char* text;
        int64_t value;
        const char* tags;
    } cases[] = {
        {"(-1)/2 == 0", 1, ""},
        {"-1 < 0u", 0, "Pz068"}, // -1 becomes the largest unsigned long
        {"-1 < 0", 1, ""},
        {"1 + 2 * 3", 7, ""},
        {"10 - 4 - 3", 3, ""}, // left to right
        {"2 * 3 % 4", 2, ""},
        {"1 << 4 | 1", 17, ""},
        {"6 & 3 ^ 1", 3, ""}, // & binds tighter than ^
        {"1 | 2 ^ 3", 1, ""},
        {"1 ? 2 : 0 ? 3 : 4", 2, ""},
        {"0 ? 2 : 0 ? 3 : 4", 4, ""}, // right to left
        {"~0 == -1", 1, ""},
        {"!5 + !0", 1, ""},
        {"-1 >> 1", -1, ""},
        {"(2 > 1) + (1 >= 1) + (0 != 0) + (3 <= 2)", 2, ""},
        {"32767 + 1", 32768, ""}, // #if arithmetic is long
        {"0 && 1 / 0", 0, ""},    // not evaluated: no division error
        {"1 || 1 % 0", 1, ""},
        {"1 ? 2 : 1 / 0", 2, ""},
        {"UNDEFINED + 1", 1, ""},
        {"'A' == 65", 1, ""},
    };
    for (const Case& c : cases) {
        messages.seen.clear();
        a_constant value = If(c.text);
        ASSERT_EQ(value.kind, ck_integer) << c.text << " " << Tags();
        EXPECT_EQ(Signed(value), c.value) << c.text;
        EXPECT_EQ(Tags(), c.tags) << c.text;
        EXPECT_EQ(curr_token, tok_end_of_source) << c.text;
        EXPECT_EQ(expr_stack_top, nullptr);
    }
}

TEST_F(ExprTest, PreprocessorErrors) {
    struct Case {
        const char* text;
        const char* tags;
        bool error_constant;
    } cases[] = {
        {"1 / 0", "Pz039", true},
        {"1 % 0", "Pz179", true},
        {"2147483647 + 1", "Pz061", false}, // a warning; the value wraps
        {"1.0", "Pz031", true},
        {"\"s\"", "Pz031", true},
        {"1 << -1", "Pz062", true},
        {"(1, 2)", "Pz057", true},
        {"1 +", "Pz029", true},
        {"(1", "Pz018", false},
    };
    for (const Case& c : cases) {
        messages.seen.clear();
        a_constant value = If(c.text);
        EXPECT_EQ(Tags(), c.tags) << c.text;
        EXPECT_EQ(value.kind == ck_error, c.error_constant) << c.text;
    }
    messages.seen.clear();
    EXPECT_EQ(Signed(If("2147483647 + 1")), INT32_MIN);
}

TEST_F(ExprTest, IntegralConstantFoldingWithSixteenBitInt) {
    struct Case {
        const char* text;
        int64_t value;
        const char* tags;
    } cases[] = {
        {"32767 + 1", -32768, "Pz061"},
        {"-32767 - 2", 32767, "Pz061"},
        {"200 * 200", 40000 - 65536, "Pz061"},
        {"65535u + 1u", 0, ""}, // unsigned wrap-around is silent
        {"0u - 1u", 65535, ""},
        {"-1 >> 1", -1, ""},
        {"(-7) / 2", -3, ""},
        {"(-7) % 2", -1, ""},
        {"1 << 15", -32768, ""}, // a left shift only reduces to the width
        {"1 ? 2 : 3", 2, ""},
        {"~0u", 65535, ""},
        {"-(-32767 - 1)", -32768, "Pz061"},
    };
    for (const Case& c : cases) {
        messages.seen.clear();
        a_constant value = Integral(c.text);
        ASSERT_EQ(value.kind, ck_integer) << c.text << " " << Tags();
        EXPECT_EQ(Signed(value), c.value) << c.text;
        EXPECT_EQ(Tags(), c.tags) << c.text;
    }
}

TEST_F(ExprTest, ConstantRequiredTurnsFoldingErrorsIntoErrorConstants) {
    struct Case {
        const char* text;
        const char* tags;
    } cases[] = {
        {"1 / 0", "Pz039"},
        {"1 << 40", "Pz063"},
        {"1 << 16", "Pz063"},
        {"1 = 2", "Pz057"},
    };
    for (const Case& c : cases) {
        messages.seen.clear();
        a_constant value = Integral(c.text);
        EXPECT_EQ(value.kind, ck_error) << c.text;
        EXPECT_EQ(Tags(), c.tags) << c.text;
    }
}

TEST_F(ExprTest, GnuModeShiftCountIsAWarning) {
    gnu_mode = gnu_c_mode = TRUE;
    a_constant value = Integral("1 << 40");
    EXPECT_EQ(Tags(), "Pz063");
    ASSERT_EQ(value.kind, ck_integer);
    EXPECT_EQ(value.variant.integer_value, 0u);
    messages.seen.clear();
    value = Integral("(-1) >> 20");
    EXPECT_EQ(Signed(value), -1);
}

TEST_F(ExprTest, OutsideConstantContextsAFoldingErrorIsAWarningAndNotFolded) {
    a_constant one = Integer(1, ik_int);
    a_constant zero = Integer(0, ik_int);
    a_constant result;
    a_boolean not_folded = FALSE;
    a_source_position position = {1, 1};
    binary_operation(31, &one, &zero, get_integer_type(ik_int), &result, FALSE, TRUE, &not_folded,
                     nullptr, &position);
    EXPECT_TRUE(not_folded);
    EXPECT_EQ(Tags(), "Pz039");
    EXPECT_EQ(messages.seen[0].kind, MsMessageKind::Warning);
    // Where nothing may be reported the operation is only left unfolded.
    messages.seen.clear();
    binary_operation(31, &one, &zero, get_integer_type(ik_int), &result, TRUE, FALSE, &not_folded,
                     nullptr, &position);
    EXPECT_TRUE(not_folded);
    EXPECT_EQ(Tags(), "");
}

TEST_F(ExprTest, IntegerConversions) {
    struct Case {
        int64_t value;
        an_integer_kind from, to;
        a_boolean implicit;
        int64_t result;
        const char* tags;
    } cases[] = {
        {300, ik_int, ik_unsigned_char, TRUE, 44, "Pz069"},
        {-1, ik_int, ik_unsigned_char, TRUE, 255, "Pz068"},
        {-200, ik_int, ik_signed_char, TRUE, 56, "Pz069"},
        {200, ik_int, ik_signed_char, TRUE, -56, "Pz068"},
        {65535, ik_unsigned_int, ik_int, TRUE, -1, "Pz068"},
        {300, ik_int, ik_unsigned_char, FALSE, 44, ""}, // explicit casts are silent
        {-1, ik_int, ik_unsigned_long, FALSE, 0xFFFFFFFF, ""},
        {-1, ik_int, ik_long, TRUE, -1, ""},
        {70000, ik_long, ik_int, TRUE, 70000 - 65536, "Pz069"},
    };
    a_source_position position = {1, 1};
    for (const Case& c : cases) {
        messages.seen.clear();
        a_constant constant = Integer(c.value, c.from);
        a_boolean not_folded = FALSE;
        type_change_constant(&constant, get_integer_type(c.to), c.implicit, FALSE, TRUE, FALSE,
                             FALSE, &not_folded, &position);
        EXPECT_FALSE(not_folded) << c.value;
        EXPECT_EQ(Signed(constant), c.result) << c.value;
        EXPECT_EQ(constant.type, get_integer_type(c.to));
        EXPECT_EQ(Tags(), c.tags) << c.value;
        EXPECT_EQ((constant.flags & cf_value_changed) != 0, *c.tags != 0) << c.value;
    }
    // ~0u keeps its bit-pattern mark: no sign-change warning.
    messages.seen.clear();
    a_constant complement = Integral("~0u");
    a_boolean not_folded = FALSE;
    type_change_constant(&complement, get_integer_type(ik_int), TRUE, FALSE, TRUE, FALSE, FALSE,
                         &not_folded, &position);
    EXPECT_EQ(Signed(complement), -1);
    EXPECT_EQ(Tags(), "");
}

TEST_F(ExprTest, IntegerToPointer) {
    a_source_position position = {1, 1};
    a_type* pointer = make_pointer_type(get_integer_type(ik_int));
    a_constant five = Integer(5, ik_int);
    a_boolean not_folded = FALSE;
    type_change_constant(&five, pointer, TRUE, FALSE, TRUE, FALSE, FALSE, &not_folded, &position);
    EXPECT_EQ(Tags(), "Pz152");
    EXPECT_TRUE(five.flags & cf_not_plain_address);
    EXPECT_FALSE(is_null_pointer_constant(&five));
    messages.seen.clear();
    a_constant cast = Integer(5, ik_int);
    type_change_constant(&cast, pointer, FALSE, FALSE, TRUE, FALSE, FALSE, &not_folded, &position);
    EXPECT_EQ(Tags(), "");
    EXPECT_TRUE(cast.flags & cf_explicit_cast);
    a_constant zero = Integer(0, ik_int);
    type_change_constant(&zero, pointer, TRUE, FALSE, TRUE, FALSE, FALSE, &not_folded, &position);
    EXPECT_EQ(Tags(), "");
    EXPECT_TRUE(is_null_pointer_constant(&zero)); // C keeps the mark for (int *)0
}

TEST_F(ExprTest, FloatingConversionsOutOfRange) {
    a_source_position position = {1, 1};
    a_constant big;
    clear_constant(&big, ck_float);
    big.type = get_float_type(fk_double);
    a_boolean error = FALSE;
    vyr_fp_from_text(fk_double, "1e20", &big.variant.float_value, &error);
    a_boolean not_folded = FALSE;
    type_change_constant(&big, get_integer_type(ik_long), TRUE, TRUE, TRUE, FALSE, FALSE,
                         &not_folded, &position);
    EXPECT_EQ(big.kind, ck_error);
    EXPECT_EQ(Tags(), "Pz173");

    messages.seen.clear();
    a_constant small;
    clear_constant(&small, ck_float);
    small.type = get_float_type(fk_double);
    vyr_fp_from_text(fk_double, "-2.75", &small.variant.float_value, &error);
    type_change_constant(&small, get_integer_type(ik_int), TRUE, TRUE, TRUE, FALSE, FALSE,
                         &not_folded, &position);
    ASSERT_EQ(small.kind, ck_integer);
    EXPECT_EQ(Signed(small), -2);
    EXPECT_EQ(Tags(), "");
}

TEST_F(ExprTest, DeepNestingEndsTheCompilationInsteadOfTheStack) {
    struct Case {
        const char* open;
        const char* close;
    } cases[] = {
        {"(\n", ")\n"},
        {"-\n", ""},
        {"1 ? 1 :\n", ""},
    };
    for (const Case& c : cases) {
        messages.seen.clear();
        std::string text;
        for (int i = 0; i < 100000; ++i)
            text += c.open;
        text += "1\n";
        for (int i = 0; i < 100000 && *c.close; ++i)
            text += c.close;
        Reopen(text);
        get_token();
        a_constant result;
        EXPECT_THROW(scan_integral_constant_expression(&result), MsConsoleException) << c.open;
        EXPECT_EQ(Tags(), "Pz143") << c.open;
        expr_stack_top = nullptr;
    }
}

} // namespace
