// Token look-ahead and error recovery: peeking, pushing back, expecting a
// token, and skipping to the stop tokens of the enclosing parse.

#include "frontend/scanner_support.h"

#include <string>
#include <utility>
#include <vector>

namespace {

// Drives the scanner over short source texts and checks what looking ahead, pushing back and
// recovering from errors leave in the global current-token state. Tests open a text, and those
// that check a single current token call get_token once before using the routine under test. Stop
// tokens are counted in the top entry of stop_token_stack, so additions are paired with removals;
// diagnostics gather in Tags() and messages.seen in the order reported.
class LookAheadTest : public ScannerTest {
protected:
    // The current token's spelling.
    static std::string Here() { return Spelling(); }
};

// Reads to the end of the opened source, so the text must be opened again for another pass. The
// end token itself is not recorded.
std::vector<std::pair<int, uint32_t>> ReadAll() {
    std::vector<std::pair<int, uint32_t>> tokens;
    while (get_token() != tok_end_of_source)
        tokens.emplace_back(curr_token, curr_token_tsn);
    return tokens;
}

TEST_F(LookAheadTest, PeekingChangesNothing) {
    const std::string text = "a = f(b, \"s\" \"t\") + 1;\n";
    Open(text);
    std::vector<std::pair<int, uint32_t>> plain = ReadAll();

    // The second pass needs a fresh scanner: sequence numbers are part of the pairs compared at
    // the end, so both passes must number their tokens alike.
    TearDown();
    SetUp();
    Open(text);
    std::vector<std::pair<int, uint32_t>> peeked;
    a_token_kind expected_next = tok_error;
    uint32_t expected_tsn = 0;
    for (bool first = true; get_token() != tok_end_of_source; first = false) {
        // The first token has no earlier peek to be compared with.
        if (!first) {
            EXPECT_EQ(curr_token, expected_next);
            EXPECT_EQ(curr_token_tsn, expected_tsn);
        }
        peeked.emplace_back(curr_token, curr_token_tsn);
        a_token_kind kind = curr_token;
        uint32_t tsn = curr_token_tsn;
        expected_next = peek_next_token(&expected_tsn);
        // The current token is unchanged, and a second peek agrees.
        EXPECT_EQ(curr_token, kind);
        EXPECT_EQ(curr_token_tsn, tsn);
        uint32_t again = 0;
        EXPECT_EQ(peek_next_token(&again), expected_next);
        EXPECT_EQ(again, expected_tsn);
    }
    // The last prediction was made at the semicolon, where the peek already saw the end.
    EXPECT_EQ(expected_next, tok_end_of_source);
    EXPECT_EQ(peeked, plain);
    EXPECT_EQ(Tags(), "");
}

TEST_F(LookAheadTest, PeekTwoAhead) {
    Open("a :: b c\n");
    get_token();
    // Starts as a kind neither peek should give, so a call that left it unwritten would show.
    a_token_kind second = tok_eq;
    EXPECT_EQ(peek_next_token_and_value(tok_colon, &second), tok_colon);
    EXPECT_EQ(second, tok_colon);
    // The next token is a colon, not the identifier asked for, so the second kind comes back as
    // tok_error.
    EXPECT_EQ(peek_next_token_and_value(tok_identifier, &second), tok_colon);
    EXPECT_EQ(second, tok_error);
    // The token read again from the look-ahead has no text.
    EXPECT_EQ(curr_token, tok_identifier);
    EXPECT_EQ(curr_token_text, nullptr);
    EXPECT_EQ(std::string(curr_identifier_locator.header->text), "a");
    EXPECT_EQ(get_token(), tok_colon);
    EXPECT_EQ(get_token(), tok_colon);
    EXPECT_EQ(get_token(), tok_identifier);
    EXPECT_EQ(std::string(curr_identifier_locator.header->text), "b");
}

TEST_F(LookAheadTest, PushBackDeliversTheTokenTwice) {
    Open("a b\n");
    get_token();
    uint32_t tsn = curr_token_tsn;
    push_back_curr_token();
    EXPECT_EQ(Here(), "a");
    EXPECT_EQ(get_token(), tok_identifier);
    EXPECT_EQ(curr_token_tsn, tsn);
    EXPECT_EQ(std::string(curr_identifier_locator.header->text), "a");
    EXPECT_EQ(get_token(), tok_identifier);
    EXPECT_EQ(Here(), "b");
}

TEST_F(LookAheadTest, ExpectAndAccept) {
    Open("; x y ; z ) w\n");
    get_token();
    EXPECT_TRUE(accept_token(tok_semicolon));
    // The current token is now x; a failed accept leaves it in place.
    EXPECT_FALSE(accept_token(tok_semicolon));
    EXPECT_EQ(Here(), "x");
    add_stop_token(tok_semicolon);
    // Not there: reported, skipped to the stop token, not found.
    EXPECT_FALSE(expect_token(tok_rparen, 18));
    EXPECT_EQ(Here(), ";");
    EXPECT_EQ(Tags(), "Pz018");
    remove_stop_token(tok_semicolon);
    get_token();
    // Found while recovering: consumed.
    EXPECT_TRUE(expect_token(tok_rparen, 18));
    EXPECT_EQ(Here(), "w");
    EXPECT_EQ(Tags(), "Pz018 Pz018");
    ASSERT_EQ(messages.seen.size(), 2u);
    // Column 9 is z, the token current when the parenthesis was expected, not the place where it
    // was found.
    EXPECT_EQ(messages.seen[1].column, 9u);
    EXPECT_TRUE(expect_token_no_consume(tok_identifier, 40));
    EXPECT_EQ(Here(), "w");
}

TEST_F(LookAheadTest, ExpectStopsAtAnEnclosingStopToken) {
    Open("} ;\n");
    get_token();
    add_stop_token(tok_rbrace);
    // The brace is already a stop token, so nothing is skipped and the semicolon right behind it
    // is not reached.
    EXPECT_FALSE(expect_token(tok_semicolon, 65));
    EXPECT_EQ(Here(), "}");
    EXPECT_EQ(Tags(), "Pz065");
    remove_stop_token(tok_rbrace);
}

TEST_F(LookAheadTest, SkippingPassesWholeGroups) {
    struct Case {
        const char* text;
        const char* stop_at; // the spelling of the token where skipping stops
        int next;            // the token kind after it
    } cases[] = {
        {"a ( b ; c ) ; d", ";", tok_identifier},
        {"a [ ; ] { ; } ; d", ";", tok_identifier},
        {"template < a ; b > ; d", ";", tok_identifier},
        {"a < b ; c > ; d", ";", tok_identifier},
        {"a , b ; d", ",", tok_identifier},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        CPlusPlus();
        Open(Lines(c.text));
        get_token();
        add_stop_token(tok_semicolon);
        add_stop_token(tok_comma);
        // The result counts the lines passed, which is zero for these one-line texts.
        EXPECT_EQ(skip_to_stop_token(), 0);
        EXPECT_EQ(Here(), c.stop_at);
        EXPECT_EQ(curr_diag_pos.column, curr_token_pos.column);
        remove_stop_token(tok_semicolon);
        remove_stop_token(tok_comma);
        // In the bracket and brace case the inner semicolons are followed by ] and }, so an
        // identifier here shows that the outer one was reached.
        EXPECT_EQ(int(get_token()), c.next);
        EXPECT_EQ(Tags(), "");
        TearDown();
        SetUp();
    }
}

TEST_F(LookAheadTest, SkipIgnoringCommaAndToStatementEnd) {
    Open("a , b ; c ) d\n");
    get_token();
    add_stop_token(tok_comma);
    add_stop_token(tok_semicolon);
    skip_to_stop_token_ignoring_comma();
    EXPECT_EQ(Here(), ";");
    // The comma is ignored only during the skip; its count is back afterwards, so the removal
    // below still balances.
    EXPECT_EQ(stop_token_stack->stop_token_array[tok_comma], 1);
    remove_stop_token(tok_comma);
    remove_stop_token(tok_semicolon);
    // Starts on the semicolon, yet goes past it and c to the unmatched parenthesis.
    skip_to_statement_end();
    EXPECT_EQ(Here(), ")");
}

TEST_F(LookAheadTest, LongSkipsSayWhereParsingRestarts) {
    Open("a\nb\n\n;\nc\n\n\n;\n");
    get_token();
    add_stop_token(tok_semicolon);
    EXPECT_EQ(skip_to_stop_token(), 3);
    EXPECT_EQ(Tags(), "Pz012");
    ASSERT_EQ(messages.seen.size(), 1u);
    EXPECT_EQ(messages.seen[0].seq, 4u);
    get_token();
    EXPECT_EQ(skip_tokens_to_stop_set(stop_token_stack->stop_token_array, TRUE), 3);
    EXPECT_EQ(Tags(), "Pz012");
    remove_stop_token(tok_semicolon);
}

TEST_F(LookAheadTest, FlushStopsAtTheMatchingTokenOrAfterAFewLines) {
    Open("( a ( b ) [ ) ] ) x\n( a\nb\nc\nd\n{\n\n\n\ne\n");
    get_token();
    flush_until_matching_token();
    EXPECT_EQ(Here(), ")");
    // The parenthesis at column 13 lies inside the brackets and does not count as the match.
    EXPECT_EQ(curr_token_pos.column, 17);
    get_token();
    EXPECT_EQ(Here(), "x");
    get_token();
    flush_until_matching_token();
    EXPECT_EQ(Here(), "d");
    EXPECT_EQ(curr_token_pos.seq, 5u);
    get_token();
    // A brace group looks further.
    flush_until_matching_token();
    EXPECT_EQ(curr_token, tok_end_of_source);
}

TEST_F(LookAheadTest, DoubleGreaterOfNestedTemplateArguments) {
    CPlusPlus();
    Open(">> x >>\n");
    get_token();
    // No template is parsed here; the count is set by hand so that one >> closes two argument
    // lists.
    levels_[0].nested_template_arg_list_count = 2;
    split_double_greater();
    EXPECT_EQ(curr_token, tok_gt);
    EXPECT_EQ(curr_token_pos.column, 1);
    EXPECT_EQ(Tags(), "Pz868");
    EXPECT_EQ(get_token(), tok_gt);
    EXPECT_EQ(curr_token_pos.column, 2);
    EXPECT_EQ(get_token(), tok_identifier);
    // Reading alone does not split: the second >> arrives whole even though the count is still 2.
    EXPECT_EQ(get_token(), tok_shift_right);
    levels_[0].nested_template_arg_list_count = 1;
    split_double_greater();
    EXPECT_EQ(Tags(), "Pz868 Pz439");
    levels_[0].nested_template_arg_list_count = 0;
}

TEST_F(LookAheadTest, StopTokenStack) {
    Open("a\n");
    stop_token_entry* bottom = stop_token_stack;
    add_stop_token(tok_semicolon);
    push_stop_token_stack();
    EXPECT_NE(stop_token_stack, bottom);
    // A pushed entry starts with zero counts, hiding the semicolon added below it.
    EXPECT_EQ(stop_token_stack->stop_token_array[tok_semicolon], 0);
    check_all_stop_token_entries_are_reset(stop_token_stack);
    pop_stop_token_stack();
    EXPECT_EQ(stop_token_stack, bottom);
    // The bottom entry still counts the semicolon, so the check that passed for the pushed entry
    // fails here.
    ExpectAssertion([] { check_all_stop_token_entries_are_reset(stop_token_stack); },
                    "check_all_stop_token_entries_are_reset:");
    remove_stop_token(tok_semicolon);
    ExpectInternalError([] { pop_stop_token_stack(); }, "pop_stop_token_stack: too many pops");
}

} // namespace
