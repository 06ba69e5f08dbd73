// Token caches (re-readable and consumed streams, copying, splitting,
// balanced caching) and the source positions of modified text.

#include "frontend/preprocess_support.h"
#include "parser/qor/pragma.h"

#include <string>

namespace {

class TokenCacheTest : public ScannerTest {
protected:
    // Caches the current token and reads the next.
    void CacheAndGet(token_cache* cache) {
        // The order matters: cache_curr_token stores the token that is current, so reading first
        // would lose that token and store the one after it.
        cache_curr_token(cache);
        get_token();
    }

    // The spellings of a cache's records (pragma entries as "#").
    static std::string Records(const token_cache& cache) {
        std::string out;
        for (token_record* r = cache.head; r; r = r->next) {
            // A locator entry with a header gives the spelling of the name, as in "a"; other
            // entries give the name of their token kind, as in "end of source".
            std::string text = r->entry_kind == tre_pragmas ? "#"
                               : r->entry_kind == tre_locator && r->value.locator.header
                                   ? r->value.locator.header->text
                                   : token_names[r->kind];
            out += (out.empty() ? "" : " ") + text;
        }
        return out;
    }

    // The current token's name: an identifier's spelling also when it came
    // from a cache.
    static std::string Name() {
        if (curr_token == tok_identifier && curr_identifier_locator.header)
            return curr_identifier_locator.header->text;
        return Spelling();
    }

    // The tokens read up to and including the kind.
    std::string ReadThrough(a_token_kind last, int limit = 20) {
        std::string out;
        // The limit ends the loop when the wanted token does not turn up: the caller then compares
        // against 20 spellings and fails, where an open loop would hang.
        for (int k = 0; k < limit; ++k) {
            out += (out.empty() ? "" : " ") + Name();
            if (curr_token == last)
                break;
            // The break above comes before this read, so the token of the wanted kind is still
            // current when the function returns.
            get_token();
        }
        return out;
    }
};

TEST_F(TokenCacheTest, AnInsertedCacheIsReadInPlaceThenTheCurrentTokenReturns) {
    Open("a b x y\n");
    token_cache cache;
    // TRUE makes the cache reusable, which the two rounds below need: they insert the same records
    // twice.
    init_token_cache(&cache, TRUE);
    get_token();
    CacheAndGet(&cache);
    CacheAndGet(&cache);
    append_end_of_source_token(&cache);
    // Two CacheAndGet calls have stored a and b, so x is current and not in the cache. Its number
    // is kept to show that this very token returns after each round.
    uint32_t x_tsn = curr_token_tsn;
    for (int round = 0; round < 2; ++round) {
        // Inserting sets x aside and makes the cached a current at once, which is why ReadThrough
        // can start without a get_token.
        insert_cached_tokens_into_stream(&cache);
        EXPECT_EQ(ReadThrough(tok_end_of_source), "a b end of source");
        EXPECT_EQ(get_token(), tok_identifier);
        EXPECT_EQ(Name(), "x");
        EXPECT_EQ(curr_token_tsn, x_tsn) << "the token that was current comes back";
    }
    EXPECT_EQ(Records(cache), "a b end of source") << "read in place, not consumed";
    EXPECT_EQ(get_token(), tok_identifier);
    EXPECT_EQ(Name(), "y");
    EXPECT_EQ(Tags(), "");
}

// Edge case of a cache without a token in front of its marker: the marker is delivered once, then
// x, which was current at the insertion, and then the rest of the line.
TEST_F(TokenCacheTest, ACacheOfOnlyTheEndMarkerGivesEndOfSourceOnce) {
    Open("x y\n");
    get_token();
    token_cache cache;
    init_token_cache(&cache, TRUE);
    append_end_of_source_token(&cache);
    insert_cached_tokens_into_stream(&cache);
    EXPECT_EQ(curr_token, tok_end_of_source);
    EXPECT_EQ(get_token(), tok_identifier);
    EXPECT_EQ(Name(), "x");
    EXPECT_EQ(get_token(), tok_identifier);
    EXPECT_EQ(Spelling(), "y");
}

TEST_F(TokenCacheTest, ReinsertedTokensAreDeliveredAgainAsConsumedOnes) {
    Open("a ( b ) ; x\n");
    get_token();
    token_cache cache;
    init_token_cache(&cache, TRUE);
    cache_tokens_until_delimiter(&cache, FALSE, FALSE);
    EXPECT_EQ(Records(cache), "a ( b ) end of source");
    // The stream is unchanged: the stretch comes again, then ";".
    EXPECT_EQ(ReadThrough(tok_semicolon), "a ( b ) ;");
    // By the time the semicolon is current the reinserted tokens are used up, so the x that
    // follows is read from the source line.
    EXPECT_FALSE(tokens_pending);
    EXPECT_EQ(get_token(), tok_identifier);
    EXPECT_EQ(Spelling(), "x");
}

TEST_F(TokenCacheTest, CopyingTakesThePragmasBeforeTheFirstTokenNotBeforeTheStop) {
    Open("a b c d e\n");
    token_cache cache;
    init_token_cache(&cache, TRUE);
    uint32_t tsn[5];
    get_token();
    for (int k = 0; k < 5; ++k) {
        tsn[k] = curr_token_tsn;
        // A pragma waits for b and one for d.
        if (k == 1 || k == 3)
            new_pending_pragma_of_kind(pk_argsused, curr_token_pos);
        CacheAndGet(&cache);
    }
    append_end_of_source_token(&cache);
    EXPECT_EQ(Records(cache), "a # b c # d e end of source");
    token_cache copy;
    init_token_cache(&copy, FALSE);
    copy_tokens_from_cache(tsn[1], tsn[3], &cache, &copy);
    EXPECT_EQ(Records(copy), "# b c");
    // The copy shares the pragma's tokens without owning them.
    EXPECT_FALSE(copy.head->value.pragmas->flags & ppf_owns_tokens);
    token_cache rest;
    init_token_cache(&rest, FALSE);
    // A stop value that matches no token copies the rest of the cache; the end marker is left out.
    copy_tokens_from_cache(tsn[2], 0xFFFFFFFFu, &cache, &rest);
    EXPECT_EQ(Records(rest), "c # d e") << "up to the end-of-source marker";
    // A start that is not in the cache is an internal error and not an empty copy.
    ExpectInternalError([&] { copy_tokens_from_cache(999, tsn[2], &cache, &rest); },
                        "copy_tokens_from_cache: first_tsn missing");
}

// The number passed names the first token to move; with the fourth argument TRUE the token in
// front of it moves as well. After a split both halves end with an end-of-source marker.
TEST_F(TokenCacheTest, SplittingMovesTheTailWithItsPragmas) {
    Open("a b c d\n");
    token_cache cache;
    init_token_cache(&cache, TRUE);
    uint32_t tsn[4];
    get_token();
    for (int k = 0; k < 4; ++k) {
        tsn[k] = curr_token_tsn;
        if (k == 2)
            new_pending_pragma_of_kind(pk_argsused, curr_token_pos);
        CacheAndGet(&cache);
    }
    append_end_of_source_token(&cache);
    token_cache tail;
    init_token_cache(&tail, TRUE);
    split_token_cache(&cache, &tail, 999, FALSE, TRUE); // quiet: nothing happens
    EXPECT_EQ(Records(cache), "a b # c d end of source");
    // With the token before it, and the pragma entry before that one.
    split_token_cache(&cache, &tail, tsn[3], TRUE, FALSE);
    EXPECT_EQ(Records(cache), "a b end of source");
    EXPECT_EQ(Records(tail), "# c d end of source");

    token_cache again;
    init_token_cache(&again, TRUE);
    split_token_cache(&tail, &again, tsn[3], FALSE, FALSE);
    EXPECT_EQ(Records(tail), "# c end of source");
    EXPECT_EQ(Records(again), "d end of source");
    // This cache holds just d and the marker, so a split at d would leave nothing in front of it.
    ExpectAssertion([&] { split_token_cache(&again, &tail, tsn[3], FALSE, FALSE); },
                    "split_token_cache: no token before the split");

    token_cache plain;
    init_token_cache(&plain, FALSE);
    // The empty list shows that the check for a reusable cache comes before the search for the
    // token.
    plain.head = plain.tail = nullptr;
    ExpectAssertion([&] { split_token_cache(&plain, &again, tsn[0], FALSE, FALSE); },
                    "split_token_cache: cache not reusable");
}

TEST_F(TokenCacheTest, RawTextLeftForTheParserIsSkippedWithPz012) {
    Open("a b c\n");
    // The mode is set before the first read, so a and b are cached as raw text. It has to be off
    // again at the push back, because it is the parser's mode that cannot take raw entries.
    pp_token_mode = TRUE;
    get_token();
    token_cache cache;
    init_token_cache(&cache, FALSE);
    CacheAndGet(&cache);
    CacheAndGet(&cache);
    EXPECT_EQ(cache.head->entry_kind, tre_raw_text);
    pp_token_mode = FALSE;
    // c is current; the raw a and b go back in front of it.
    push_back_tokens(&cache);
    EXPECT_EQ(Name(), "c");
    EXPECT_EQ(Tags(), "Pz012");
    ASSERT_EQ(messages.seen.size(), 1u);
    // The letters of "a b c" stand in columns 1, 3 and 5, so the message points at c.
    EXPECT_EQ(messages.seen[0].column, 5u) << "reported at the token the parse restarts at";
}

TEST_F(TokenCacheTest, BalancedStretches) {
    struct Case {
        const char* text;
        const char* cached;
        const char* current;
    } cases[] = {
        // Groups are cached whole; the stop token is not cached.
        {"a ( ; ) [ ; ] { ; } ; z", "a ( ; ) [ ; ] { ; }", ";"},
        // An unmatched "}" inside a parenthesized group ends the stretch.
        {"a ( b } c ; z", "a ( b", "}"},
        // At the top level a "}" is an ordinary token.
        {"a } b ; z", "a } b", ";"},
        {"a ( b", "a ( b", "end of source"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        Open(Lines(c.text));
        get_token();
        token_cache cache;
        init_token_cache(&cache, FALSE);
        // The set is indexed by token kind: zero entries let a token through and a nonzero one
        // stops at it.
        uint8_t stop[number_of_token_kinds] = {};
        stop[tok_semicolon] = 1;
        cache_tokens_until_stop_set(&cache, stop);
        EXPECT_EQ(Records(cache), c.cached);
        EXPECT_EQ(Spelling(), c.current);
        // The framework runs SetUp and TearDown once for the whole test, so the loop calls them
        // itself to give the next text a fresh scanner.
        TearDown();
        SetUp();
    }
}

TEST_F(TokenCacheTest, FunctionBodies) {
    Open("{ a { b } } x\n");
    get_token();
    token_cache cache;
    init_token_cache(&cache, FALSE);
    uint8_t flags = 0;
    uint32_t first = 0;
    uint32_t last = 0;
    a_source_position brace = null_source_position;
    a_source_position end = null_source_position;
    EXPECT_TRUE(cache_function_body_tokens(&cache, FALSE, &flags, &first, &last, &brace, &end));
    EXPECT_EQ(Records(cache), "{ a { b } } end of source");
    EXPECT_EQ(curr_token, tok_rbrace) << "the closing brace stays current";
    EXPECT_EQ(flags, 0);
    EXPECT_EQ(brace.column, 1);
    // In "{ a { b } } x" the braces stand in columns 1, 5, 9 and 11; the position is that of the
    // outer closing brace, not of the inner one in column 9.
    EXPECT_EQ(end.column, 11);
    EXPECT_EQ(last, curr_token_tsn);
    TearDown();
    SetUp();

    // Cut off by the end of the input.
    Open("{ a ;\n");
    get_token();
    init_token_cache(&cache, FALSE);
    EXPECT_FALSE(cache_function_body_tokens(&cache, FALSE, &flags, &first, &last, &brace, &end));
    // A cut-off body returns FALSE, yet the tokens read so far stay in the cache and are closed
    // with a marker.
    EXPECT_TRUE(flags & cfb_incomplete);
    EXPECT_EQ(Records(cache), "{ a ; end of source");
    TearDown();
    SetUp();

    // A constructor initializer only where allowed.
    Open(": m ( n ) { } x\n");
    get_token();
    init_token_cache(&cache, FALSE);
    EXPECT_FALSE(cache_function_body_tokens(&cache, FALSE, &flags, &first, &last, &brace, &end));
    // The refusal happens before anything is cached or read, so the next call can start at the
    // same colon.
    EXPECT_EQ(cache.head, nullptr);
    EXPECT_TRUE(cache_function_body_tokens(&cache, TRUE, &flags, &first, &last, &brace, &end));
    EXPECT_EQ(Records(cache), ": m ( n ) { } end of source");
}

TEST_F(TokenCacheTest, ReReadingWithCoalescedNamesCopiesTheCachedRecords) {
    Open("f ( a , ( b ) ) ; x\n");
    token_cache source;
    init_token_cache(&source, TRUE);
    get_token();
    // The loop leaves the scanner's own end of source uncached; the marker appended next is
    // therefore the single one in the source cache.
    while (curr_token != tok_end_of_source)
        CacheAndGet(&source);
    append_end_of_source_token(&source);
    insert_cached_tokens_into_stream(&source);
    uint8_t stop[number_of_token_kinds] = {};
    stop[tok_semicolon] = 1;
    token_cache target;
    init_token_cache(&target, FALSE);
    // The stop token is returned and not cached, so the target ends with the last parenthesis.
    EXPECT_EQ(cache_token_stream_coalesce_identifiers(&target, stop, &source), tok_semicolon);
    EXPECT_EQ(Records(target), "f ( a , ( b ) )");
    ExpectAssertion([&] { cache_token_stream_coalesce_identifiers(&target, stop, nullptr); },
                    "cache_token_stream_coalesce_identifiers: no source cache specified");
}

// ---------------------------------------------------------------------------
// Positions of modified text

class PositionTest : public PreprocessTest {
protected:
    // The position of the first token whose spelling is the text.
    a_source_position PositionOf(const std::string& text, const std::string& token) {
        OpenSource(Lines(text), "t.c");
        while (!Last(get_token())) {
            if (Spelling() == token)
                return curr_token_pos;
        }
        // The failure is recorded here; the null position returned afterwards just lets the caller
        // go on.
        ADD_FAILURE() << token << " not found";
        return null_source_position;
    }
};

TEST_F(PositionTest, SplicesTrigraphsAndExpansions) {
    struct Case {
        const char* text;
        const char* token;
        uint32_t seq;
        uint16_t column;
    } cases[] = {
        // The second physical line of a spliced line, counted from the
        // splice.
        {"a \\\n  b", "b", 2, 3},
        // Two columns more after a trigraph.
        {"a?\?!b c", "c", 1, 7},
        // A token of an expansion stands at the invocation.
        {"#define A B\n#define B x\n  A", "x", 3, 3},
        {"#define F(p) [p]\n F ( y\n )", "y", 2, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        a_source_position at = PositionOf(c.text, c.token);
        EXPECT_EQ(at.seq, c.seq);
        EXPECT_EQ(at.column, c.column);
        TearDown();
        SetUp();
    }
}

TEST_F(PositionTest, TheEndOfAnExpansionIsTheEndOfTheOutermostInvocation) {
    OpenSource("#define G(q) <q>\n#define F(p) G(p)\nz F ( 1 ) w\n", "t.c");
    // Reads past z up to the first token that comes out of G, which lies two invocations deep.
    while (get_token() != tok_lt) {
    }
    a_source_position start = null_source_position;
    a_source_position end = null_source_position;
    a_source_line_modif* m = conv_line_loc_to_source_pos(curr_token_text, &start, &end);
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(start.column, 3) << "the outer invocation's name";
    // In "z F ( 1 ) w" the name F is in column 3 and the closing parenthesis in column 9.
    EXPECT_EQ(end.column, 9) << "its closing parenthesis";
}

TEST_F(PositionTest, RemovingTheLineStartModificationRestoresNothing) {
    Open("abc\n");
    fetch_source_line(TRUE, FALSE);
    // The array is static because the lambda below uses it without capturing it.
    static char text[] = {'x', '\0', lexical_escape_end_of_modif};
    // A null place puts the modification at the start of the line, for which there is a single
    // slot; the second call below fails while the first one is still registered.
    a_source_line_modif* m = add_source_line_modif(nullptr, 0, text, text + 1);
    EXPECT_EQ(line_start_source_line_modif, m);
    ExpectInternalError([] { add_source_line_modif(nullptr, 0, text, text + 1); },
                        "add_source_line_modif: more than one line_start_source_line_modif");
    rem_source_line_modif(m);
    EXPECT_EQ(line_start_source_line_modif, nullptr);
    EXPECT_EQ(std::string(line_buffer, 3), "abc");
    // Removing takes the modification out of use but leaves the record to the caller, who frees it
    // last.
    free_source_line_modif(m);
}

} // namespace
