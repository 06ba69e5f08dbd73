// C++ declarations told from expressions: the answer of the tentative scan
// for token sequences in each caller's mode, the token stream left exactly as
// it was, and the replay of a cached declaration.

#include "frontend/scanner_support.h"
#include "parser/qor/decls.h"
#include "parser/qor/disambig.h"
#include "parser/qor/expr.h"
#include "parser/qor/exprutil.h"
#include "parser/qor/folding.h"
#include "parser/qor/lookup.h"

#include <string>
#include <tuple>
#include <vector>

namespace {

class DisambigTest : public ScannerTest {
protected:
    void SetUp() override {
        ScannerTest::SetUp();
        compute_int_kind_limits();
        exprutil_reset();
        exprutil_init_for_trans_unit();
    }
    void TearDown() override {
        expr_stack_top = nullptr;
        while (stop_token_stack != nullptr && stop_token_stack->next != nullptr)
            pop_stop_token_stack();
        ScannerTest::TearDown();
    }

    // T a type, a and g a variable and a function, P a class.
    static constexpr const char* declarations =
        "typedef int T; int a; int g(); struct P { int x; };\n";
    static constexpr int declaration_count = 4;

    // Opens the declarations followed by the text, in C++, and reads the
    // declarations; the first token of the text is current, looked up as a
    // declaration's caller looks it up.
    void OpenAfterDeclarations(const std::string& text) {
        TearDown();
        SetUp();
        CPlusPlus();
        Open(Lines(std::string(declarations) + text));
        get_token();
        for (int i = 0; i < declaration_count; ++i)
            scan_declaration(TRUE, FALSE, FALSE, FALSE, nullptr, nullptr);
        messages.seen.clear();
        token_starts_declaration(FALSE, FALSE);
    }

    using Token = std::tuple<int, uint32_t, uint32_t, unsigned, std::string, std::string>;

    // The current token and every one after it: kind, number, position,
    // name and lookup result (its kind and name).
    static std::vector<Token> Rest() {
        std::vector<Token> tokens;
        for (;;) {
            std::string header;
            std::string symbol;
            if (curr_token == tok_identifier) {
                header = curr_identifier_locator.header->text;
                if (a_symbol* found = curr_identifier_locator.symbol)
                    symbol = std::to_string(int(found->kind)) + " " + found->header->text;
            }
            tokens.emplace_back(int(curr_token), curr_token_tsn, curr_token_pos.seq,
                                unsigned(curr_token_pos.column), header, symbol);
            if (curr_token == tok_end_of_source)
                return tokens;
            get_token();
        }
    }

    // The answer for the text in the mode; the tokens after the scan must be
    // those a plain read gives.
    bool Answer(const std::string& text, unsigned mode) {
        OpenAfterDeclarations(text);
        std::vector<Token> plain = Rest();
        OpenAfterDeclarations(text);
        bool answer = token_sequence_is_type_id(mode) != FALSE;
        std::vector<Token> after = Rest();
        EXPECT_EQ(after, plain) << "the scan changed the tokens of: " << text;
        EXPECT_EQ(Tags(), "") << text;
        return answer;
    }
};

TEST_F(DisambigTest, AnswersForEachCallersMode) {
    struct Case {
        unsigned mode;
        const char* text;
        bool is_type_id;
    } cases[] = {
        // Statements and the first clause of for.
        {tsm_statement, "P p;", true},
        {tsm_statement, "T(x);", true},
        {tsm_statement, "T(a);", true}, // declares a new a
        {tsm_statement, "T(x) + 1;", false},
        {tsm_statement, "T(a) = 4;", true},
        {tsm_statement, "T(a)++;", false},
        {tsm_statement, "T(*p)[3];", true},
        {tsm_statement, "T(x), (y), *z;", true},
        {tsm_statement, "T(x)(int);", true},
        {tsm_statement, "T(g());", true}, // a function returning T
        {tsm_statement, "T(w)(a);", true}, // a parenthesized initializer
        {tsm_statement, "T(w)(T(a));", true}, // a function
        {tsm_statement, "T(w)(a, T(a));", true},
        {tsm_statement, "int(2.5) + 1;", false},
        {tsm_statement, "int();", false},
        {tsm_statement, "T(f)(int, ...) const throw();", true},
        {tsm_statement, "T(f)(int) throw;", false},
        {tsm_statement, "int f(int) throw;", true}, // no "(" after the type: no scan
        {tsm_statement, "T(x) = g(a, (1)), y = { 1, 2 };", true},
        {tsm_statement, "T(x)", false},
        // Conditions declare only with an "=" initializer.
        {tsm_if_condition, "T(x) = g())", true},
        {tsm_if_condition, "T(x))", false},
        {tsm_if_condition, "T(x) = g();", false},
        {tsm_for_loop_condition, "T(x) = g();", true},
        {tsm_for_loop_condition, "T(x) = g())", false},
        // Parenthesized operands: a type needs an operand after the ")".
        {tsm_paren_operand, "T)-a", true},
        {tsm_paren_operand, "T)(a)", true},
        {tsm_paren_operand, "T());", false},
        {tsm_paren_operand, "T()) a", true},
        {tsm_paren_operand, "T(a))", false},
        {tsm_paren_operand, "T(*)(int)) a", true},
        {tsm_paren_operand, "T(*)(int)) ;", false},
        // Operands of sizeof and the like.
        {tsm_type_operand, "T(*)[2])", true},
        {tsm_type_operand, "T())", true},
        {tsm_type_operand, "T(a))", false},
        {tsm_type_operand, "T(a)", false},
        // Parameter declarations.
        {tsm_parameter, "T(a))", true},
        {tsm_parameter, "T, int)", true},
        {tsm_parameter, "int, ...)", true},
        {tsm_parameter, "T(a) + 1)", false},
        // Template arguments end at "," or ">".
        {tsm_template_argument | tsm_single | tsm_abstract, "T(*)(int), 1>", true},
        {tsm_template_argument | tsm_single | tsm_abstract, "T(a)>", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.text) + " mode " + std::to_string(c.mode));
        EXPECT_EQ(Answer(c.text, c.mode), c.is_type_id);
    }
}

// An identifier the scan looked up goes back without its lookup result, so
// that the real parse looks it up where it stands: the second T and the a
// are looked up only to see whether a parameter declaration starts.
TEST_F(DisambigTest, LookupsMadeByTheScanAreUndone) {
    for (const char* text : {"T(w)(T(a));", "T(w)(a);"}) {
        SCOPED_TRACE(text);
        OpenAfterDeclarations(text);
        ASSERT_TRUE(token_sequence_is_type_id(tsm_statement));
        std::vector<std::string> symbols;
        for (Token& t : Rest())
            symbols.push_back(std::get<5>(t));
        ASSERT_GE(symbols.size(), 6u);
        EXPECT_EQ(symbols[0], std::to_string(int(sk_type)) + " T");
        for (size_t i = 1; i < symbols.size(); ++i)
            EXPECT_EQ(symbols[i], "") << "token " << i;
    }
}

TEST_F(DisambigTest, ReplayStopsAtTheDeclaratorName) {
    struct Case {
        const char* text;
        bool friend_seen;
    } cases[] = {
        {"friend int a;", true},
        {"int a = 3;", false},
        {"static T *a;", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        OpenAfterDeclarations(c.text);
        // The cached declaration, its name looked up as the template code
        // caches it.
        token_cache cache;
        init_token_cache(&cache, TRUE);
        a_symbol* expected = nullptr;
        while (curr_token != tok_end_of_source) {
            if (curr_token == tok_identifier && std::string(curr_identifier_locator.header->text) == "a")
                expected = lookup_identifier_with_options(&curr_identifier_locator, 0);
            cache_curr_token(&cache);
            get_token();
        }
        append_end_of_source_token(&cache);
        ASSERT_NE(expected, nullptr);
        a_boolean friend_seen = !c.friend_seen;
        EXPECT_EQ(fundamental_symbol(disambiguate_cached_tokens(&cache, &friend_seen)), expected);
        EXPECT_EQ(friend_seen != FALSE, c.friend_seen);
        EXPECT_EQ(Tags(), "");
        while (curr_token != tok_end_of_source)
            get_token();
    }
}

// After "class" in a template head: "__memory_of ( ... )" groups are skipped
// only with the language extensions.
TEST_F(DisambigTest, MemoryOfGroupsNeedTheExtensions) {
    for (bool extensions : {true, false}) {
        SCOPED_TRACE(extensions ? "extensions" : "no extensions");
        OpenAfterDeclarations("__memory_of(a) __memory_of((a)) C;");
        language_extensions = extensions;
        disambiguate_without_token_list();
        ASSERT_EQ(curr_token, tok_identifier);
        EXPECT_EQ(std::string(curr_identifier_locator.header->text),
                  extensions ? "C" : "__memory_of");
        language_extensions = FALSE;
    }
}

} // namespace

namespace {

TEST(TokenStartsExpression, KeywordsAndOperators) {
    struct Case {
        a_token_kind token;
        bool in_c;
        bool in_cplusplus;
    } cases[] = {
        {tok_identifier, true, true},   {tok_lparen, true, true},
        {tok_minus, true, true},        {tok_exclam, true, true},
        {tok_sizeof, true, true},       {tok_this, true, true},
        {tok_colon_colon, true, true},  {tok_gnu_null, true, true},
        {tok_int, false, true},         {tok_bool_c, false, true},
        {tok_wchar_t, false, true},     {tok_and_and, false, false},
        {tok_typeof, false, false},     {tok_extension, false, false},
        {tok_nan, false, false},        {tok_semicolon, false, false},
        {tok_rparen, false, false},     {tok_lbrace, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(token_names[c.token]);
        language_dialect = ld_c;
        EXPECT_EQ(token_starts_expression(c.token) != FALSE, c.in_c);
        language_dialect = ld_cplusplus;
        EXPECT_EQ(token_starts_expression(c.token) != FALSE, c.in_cplusplus);
    }
    language_dialect = ld_c;
}

} // namespace
