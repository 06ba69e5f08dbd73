// The C operators on declared objects: result types with 16-bit int and
// 32-bit long, the diagnostics of arithmetic, shifts, comparisons, pointer
// arithmetic and assignments, and calls with their argument and format
// checks.

#include "frontend/scanner_support.h"
#include "parser/qor/decls.h"
#include "parser/qor/expr.h"
#include "parser/qor/exprutil.h"
#include "parser/qor/folding.h"
#include "parser/qor/il.h"
#include "parser/qor/types.h"

#include <string>

namespace {

class COperatorsTest : public ScannerTest {
protected:
    void SetUp() override {
        ScannerTest::SetUp();
        compute_int_kind_limits();
        exprutil_reset();
        exprutil_init_for_trans_unit();
        expr_call_init_for_trans_unit();
    }
    void TearDown() override {
        expr_stack_top = nullptr;
        prototypes_required = FALSE;
        while (stop_token_stack != nullptr && stop_token_stack->next != nullptr)
            pop_stop_token_stack();
        ScannerTest::TearDown();
    }

    // The declarations of every test.
    static constexpr const char* declarations =
        "int i; unsigned u; long l; unsigned long ul; char c; unsigned char uc;\n"
        "double d; float f; int *p; void *v; char *s; int a[4];\n"
        "int two(int, int); int old(); int printf(const char *, ...);\n"
        "int scanf(const char *, ...);\n";

    // Scans one expression statement after the declarations; the node's
    // type and the tags of the messages.
    an_expr_node* Statement(const std::string& expression, a_boolean gnu = FALSE,
                            int misra_rule = 0) {
        a_boolean prototypes = prototypes_required;
        TearDown();
        SetUp();
        prototypes_required = prototypes;
        if (misra_rule != 0)
            misra_enabled_rules.Add(misra_rule);
        gnu_mode = gnu_c_mode = gnu;
        Open(Lines(std::string(declarations) + expression + ";"));
        get_token();
        while (curr_token != tok_end_of_source && token_starts_declaration(FALSE, FALSE))
            scan_declaration(TRUE, FALSE, FALSE, FALSE, nullptr, nullptr);
        MarkFormatRoutines();
        messages.seen.clear();
        an_expr_node* node = scan_expression_statement_expr(FALSE, FALSE, FALSE);
        EXPECT_EQ(curr_token, tok_semicolon) << expression;
        return node;
    }

    // printf and scanf carry their format kinds, as the format pragmas set
    // them.
    static void MarkFormatRoutines() {
        for (const char* name : {"printf", "scanf"}) {
            identifier_locator locator = null_locator;
            symbol_header* header =
                lookup_identifier_name_entry(name, uint32_t(std::strlen(name)), &locator);
            for (a_symbol* symbol = header->active; symbol != nullptr; symbol = symbol->next) {
                if (symbol->kind != sk_routine)
                    continue;
                a_type* type = f_skip_typerefs(symbol->variant.routine.ptr->type);
                routine_format_kind(type->variant.routine.extra_info) = name[0] == 'p' ? 1 : 2;
            }
        }
    }

    // The tags without the no-effect warning every statement of an operator
    // without side effects gets.
    std::string EffectTags() {
        std::string tags;
        for (const SeenMessage& m : messages.seen) {
            if (m.tag != "Pz174")
                tags += (tags.empty() ? "" : " ") + m.tag;
        }
        return tags;
    }

    // The type of the expression's value (what its node computes).
    static std::string TypeOf(an_expr_node* node) {
        int length = 0;
        const char* text = type_text_for_name(node->type, &length);
        return std::string(text, size_t(length));
    }
};

TEST_F(COperatorsTest, ResultTypesWithSixteenBitInt) {
    struct Case {
        const char* expression;
        const char* type;
    } cases[] = {
        {"c + c", "int"},
        {"uc + uc", "int"}, // unsigned char fits int
        {"i + u", "unsigned int"},
        {"l + u", "long"}, // long holds every unsigned int
        {"l + ul", "unsigned long"},
        {"i * d", "double"},
        {"f + f", "float"},
        {"i < u", "int"},
        {"c << l", "int"}, // shifts take the promoted left type
        {"u >> i", "unsigned int"},
        {"i && d", "int"},
        {"i ? f : l", "float"},
        {"i ? p : 0", "int *"},
        {"i ? v : p", "void *"}, // the void pointer wins
        {"i ? 1 : 2.0", "double"},
        {"p + 1", "int *"},
        {"1 + p", "int *"},
        {"p - p", "long"},
        {"a[1]", "int"},
        {"-uc", "int"},
        {"~u", "unsigned int"},
        {"!d", "int"},
        {"i = d", "int"},
        {"(i, d)", "double"},
        {"two(1, 2)", "int"},
    };
    for (const Case& c : cases) {
        an_expr_node* node = Statement(c.expression);
        EXPECT_EQ(TypeOf(node), c.type) << c.expression;
        EXPECT_EQ(EffectTags(), "") << c.expression;
    }
}

TEST_F(COperatorsTest, Diagnostics) {
    struct Case {
        const char* expression;
        const char* tags;
        bool gnu;
    } cases[] = {
        {"i / 0", "Pz039", false},
        {"i % 0", "Pz179", false},
        {"i <<= 100", "Pz063", false},
        {"i <<= -1", "Pz062", false},
        {"i << 16", "Pz063", false}, // the count against 16-bit int
        {"u < 0", "Pz186", false},
        {"0 > u", "Pz186", false},
        {"u > 0", "", false}, // not pointless
        {"u == -1", "Pz514 Pz068", false},
        {"uc > 300", "Pa084", false},
        {"uc < 300", "", false},
        {"v + 1", "Pz852", false},
        {"v + 1", "Pz1143", true},
        {"p - s", "Pz042", false},
        {"p == v", "", false},
        {"i ? p : v", "", false},
        {"i ? v : p", "", false},
        {"p < v", "Pz042", false}, // ordered: void is an incomplete type
        {"i ? p : s", "Pz042", false},
        {"(i = 1) = 2", "Pz137", false},
        {"(two(1, 2), i) = 1", "Pz137", false},
        {"(two(1, 2), i) = 1", "", true}, // GNU C: the comma yields an lvalue
        {"v += 1", "Pz852", false},
        {"v += 1", "Pz1143", true},
        {"(unsigned char)i > 300", "Pa084", false},
        {"uc != 300", "Pa084", false},
        {"c > 200", "", false},
        {"d % 2", "Pz031", false},
        {"p * 2", "Pz032", false},
        {"~d", "Pz031", false},
        {"*i", "Pz075", false},
        {"&1", "Pz158", false},
        {"i + 1 = 2", "Pz137", false},
        {"a = p", "Pz137", false},
        {"i = p", "Pz513", false},
        {"p = 5", "Pz513", false},
        {"c = 300", "Pz069", false},
        {"p = (int *)l", "Pz1053", false}, // 32-bit long to a 16-bit pointer
        {"c = (char)p", "Pz767", false},
        {"i + 1", "", false},
    };
    for (const Case& c : cases) {
        Statement(c.expression, c.gnu);
        EXPECT_EQ(EffectTags(), c.tags) << c.expression << (c.gnu ? " (GNU)" : "");
    }
    // At run time a division by zero or a too large shift count is only a
    // warning; the value is not folded.
    for (const char* expression : {"i / 0", "i <<= 100"}) {
        an_expr_node* node = Statement(expression);
        ASSERT_FALSE(messages.seen.empty()) << expression;
        EXPECT_EQ(messages.seen[0].kind, MsMessageKind::Warning) << expression;
        EXPECT_NE(node->kind, enk_constant) << expression;
    }
}

TEST_F(COperatorsTest, PointerArithmeticIsReportedOnceUnderMisraRule101) {
    for (const char* expression : {"p + 1", "1 + p", "p - 1", "p - p", "p += 1"}) {
        Statement(expression, FALSE, 101);
        EXPECT_EQ(EffectTags(), "Pm088") << expression;
    }
    Statement("a[1]", FALSE, 101);
    EXPECT_EQ(EffectTags(), "");
}

TEST_F(COperatorsTest, NoEffect) {
    Statement("i + 1");
    EXPECT_EQ(Tags(), "Pz174");
    for (const char* effect : {"i = 1", "i++", "two(1, 2)", "(void)i", "(i = 1, i = 2)"}) {
        Statement(effect);
        EXPECT_EQ(Tags(), "") << effect;
    }
}

TEST_F(COperatorsTest, Calls) {
    struct Case {
        const char* expression;
        const char* tags;
    } cases[] = {
        {"two(1, 2)", ""},
        {"two(1)", "Pz165"},
        {"two(1, 2, 3)", "Pz140"},
        {"two(p, 2)", "Pz167"},
        {"old(1, 2)", ""},
        {"h()", "Pz223"},
        {"printf(\"%d %s\", i, s)", ""},
        {"printf(\"%d\\n\", d)", "Pz181"},
        {"printf(\"%x\", -1)", ""}, // hexadecimal ignores signedness
        {"printf(\"%d %d\", i)", "Pz224"},
        {"printf(\"%d\", i, i)", "Pz225"},
        {"printf(\"%hhd\", c)", "Pz721"},
        {"printf(\"%q\", i)", "Pz226"},
        {"printf(\"%p\", p)", ""},
        {"scanf(\"%d\", &i)", ""},
        {"scanf(\"%d\", i)", "Pz181"},
        {"scanf(\"%lf %f\", &d, &f)", ""},
        {"i(1)", "Pz109"},
    };
    for (const Case& c : cases) {
        Statement(c.expression);
        EXPECT_EQ(EffectTags(), c.tags) << c.expression;
    }
    // An undeclared routine is an error when prototypes are required.
    prototypes_required = TRUE;
    Statement("h()");
    EXPECT_EQ(Tags(), "Pz223 Pa045");
    ASSERT_EQ(messages.seen.size(), 2u);
    EXPECT_EQ(messages.seen[0].kind, MsMessageKind::Error);
    Statement("old(1)");
    EXPECT_EQ(Tags(), "Pa045") << "a called routine without prototype";
}

} // namespace
