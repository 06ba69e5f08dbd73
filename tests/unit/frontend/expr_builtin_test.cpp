// sizeof and __ALIGNOF__ over expression operands, the type-generic
// selection, the variable-argument operators and statement expressions
// outside functions, scanned from source text.

#include "frontend/scanner_support.h"
#include "parser/qor/expr.h"
#include "parser/qor/exprutil.h"
#include "parser/qor/folding.h"
#include "parser/qor/il.h"
#include "parser/qor/types.h"

#include <string>

namespace {

class BuiltinOperatorTest : public ScannerTest {
protected:
    void SetUp() override {
        ScannerTest::SetUp();
        compute_int_kind_limits();
        exprutil_init_for_trans_unit();
    }
    void TearDown() override {
        expr_stack_top = nullptr;
        while (stop_token_stack != nullptr && stop_token_stack->next != nullptr)
            pop_stop_token_stack();
        ScannerTest::TearDown();
    }

    // The text scanned as one expression in a context of the kind, by a
    // fresh scanner.
    an_operand Scan(const std::string& text, an_expr_stack_kind kind = esk_normal) {
        auto seen = messages.seen;
        a_boolean gnu = gnu_mode, gnu_c = gnu_c_mode;
        TearDown();
        SetUp();
        messages.seen = seen;
        gnu_mode = gnu;
        gnu_c_mode = gnu_c;
        Open(Lines(text));
        // The target enters the variable-argument keywords.
        enter_keyword(tok_va_start, "va_start");
        enter_keyword(tok_va_end, "va_end");
        get_token();
        an_expr_stack_entry entry;
        push_expr_stack(kind, &entry, TRUE);
        an_operand result;
        scan_expr_full(&result, nullptr, 0, 0);
        pop_expr_stack();
        return result;
    }

    // The value of an integer constant result.
    static uint64_t Value(const an_operand& operand) {
        return operand.variant.constant.variant.integer_value;
    }
};

TEST_F(BuiltinOperatorTest, SizeofOfExpressions) {
    struct Case {
        const char* text;
        uint64_t value;
    } cases[] = {
        {"sizeof \"abc\"", 4},
        {"sizeof 'a'", 2},     // a character constant is an int
        {"sizeof 1L", 4},
        {"sizeof 1.0", 4},     // double has 32 bits
        {"sizeof (1) * 3", 6}, // (sizeof (1)) * 3
        {"sizeof (1 + 2L)", 4},
        {"sizeof (1 / 0)", 2}, // not evaluated
    };
    for (const Case& c : cases) {
        messages.seen.clear();
        an_operand result = Scan(c.text, esk_integral_constant);
        ASSERT_EQ(result.kind, ok_constant) << c.text << " " << Tags();
        EXPECT_EQ(Value(result), c.value) << c.text;
        EXPECT_EQ(skip_typerefs(result.type)->variant.integer.int_kind,
                  an_integer_kind(targ_size_t_int_kind))
            << c.text;
        EXPECT_EQ(Tags(), "") << c.text;
        EXPECT_EQ(curr_token, tok_end_of_source) << c.text;
    }
}

TEST_F(BuiltinOperatorTest, AlignofOfExpressions) {
    an_operand result = Scan("__ALIGNOF__ 1L", esk_integral_constant);
    ASSERT_EQ(result.kind, ok_constant) << Tags();
    EXPECT_EQ(Value(result), 2u);
    EXPECT_EQ(Scan("__ALIGNOF__ (\"a\")").kind, ok_constant);
    EXPECT_EQ(Tags(), "");
}

TEST_F(BuiltinOperatorTest, TheTypeGenericSelection) {
    struct Case {
        const char* text;
        uint64_t value;
    } cases[] = {
        // An integer argument counts as double.
        {"__c99_generic(1, , , 4, 5, 6, 7, 8, 9)", 4},
        {"__c99_generic(1.0f, , , 4, 5, 6, 7, 8, 9)", 5},
        {"__c99_generic(1.0f, 2.0L, , 4, 5, 6, 7, 8, 9)", 6},
        {"__c99_generic(1.0f, 2.0f, 3, 4, 5, 6, 7, 8, 9)", 4},
    };
    for (const Case& c : cases) {
        messages.seen.clear();
        an_operand result = Scan(c.text);
        ASSERT_EQ(result.kind, ok_constant) << c.text << " " << Tags();
        EXPECT_EQ(Value(result), c.value) << c.text;
        EXPECT_EQ(Tags(), "") << c.text;
    }
    // The selected candidate is missing.
    messages.seen.clear();
    EXPECT_EQ(Scan("__c99_generic(1.0f, , , 4)").kind, ok_error);
    EXPECT_EQ(Tags(), "Pz1032");
    messages.seen.clear();
    EXPECT_EQ(Scan("__c99_generic(\"s\", , , 4, 5, 6, 7, 8, 9)").kind, ok_error);
    EXPECT_EQ(Tags(), "Pz032");
}

TEST_F(BuiltinOperatorTest, VariableArgumentOperatorsInTheWrongPlace) {
    // Outside a function: a warning, then a va_list and a parameter that are
    // neither.
    an_operand start = Scan("va_start(1, 2)");
    EXPECT_EQ(start.kind, ok_error);
    EXPECT_EQ(Tags(), "Pz1163 Pz928 Pz928");
    messages.seen.clear();
    gnu_mode = TRUE;
    Scan("va_end(1)");
    EXPECT_EQ(Tags(), "Pz930");
    messages.seen.clear();
    an_operand in_constant = Scan("va_end(1)", esk_integral_constant);
    EXPECT_EQ(in_constant.kind, ok_error);
    EXPECT_EQ(Tags().substr(0, 5), "Pz930");
    EXPECT_EQ(curr_token, tok_end_of_source);
}

TEST_F(BuiltinOperatorTest, StatementExpressionsOutsideFunctions) {
    gnu_mode = gnu_c_mode = TRUE;
    an_operand result = Scan("({ 1; }) + 1");
    EXPECT_EQ(result.kind, ok_error);
    EXPECT_EQ(Tags(), "Pz1166");
    EXPECT_EQ(curr_token, tok_end_of_source);
}

} // namespace
