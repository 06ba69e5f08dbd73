// The token scanner: punctuators and alternative tokens, identifiers and
// keywords by language mode, comments, error tokens, positions, #if operands
// and the end of the input.

#include "frontend/scanner_support.h"
#include "parser/qor/pragma.h"

#include <string>
#include <vector>

namespace {

// The fixture adds nothing to ScannerTest. Its own name only groups the tests. Table-driven tests
// call TearDown and then SetUp at the end of each row, so the next row starts from a newly set up
// scanner; the framework's own TearDown then pairs with the last SetUp. Mode flags therefore have
// to be set inside the loop, after that SetUp and before the text is scanned.
class ScannerTokensTest : public ScannerTest {};

// Texts joins the spellings with blanks, so the expected string shows where each token ended. Rows
// with the same text differ only in mode: "a.*b" is four tokens in C but three in C++, where ".*"
// is one operator, and "<?" and ">?" are single tokens only in GNU mode. In "x..y" two periods do
// not make an ellipsis, so the scanner has to fall back to single ones.
TEST_F(ScannerTokensTest, LongestMatchSplitsPunctuators) {
    struct Case {
        const char* text;
        const char* tokens;
        bool cplusplus;
        bool gnu;
    } cases[] = {
        {"a+++b", "a ++ + b", false, false},
        {"x...y", "x ... y", false, false},
        {"x..y", "x . . y", false, false},
        {"a<<=b>>=c", "a <<= b >>= c", false, false},
        {"p->q->*r", "p -> q -> * r", false, false},
        {"p->q->*r", "p -> q ->* r", true, false},
        {"a.*b", "a . * b", false, false},
        {"a.*b", "a .* b", true, false},
        {"a::b", "a : : b", false, false},
        {"a::b", "a :: b", true, false},
        {"a!=b==c&&d||e", "a != b == c && d || e", false, false},
        {"a%=b^=c|=d&=e*=f/=g", "a %= b ^= c |= d &= e *= f /= g", false, false},
        {"a<?b>?c", "a < ? b > ? c", false, false},
        {"a<?b>?c", "a <? b >? c", false, true},
        {"f(x,y);[@]{~}", "f ( x , y ) ; [ @ ] { ~ }", false, false},
        {"a--b-=c", "a -- b -= c", false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        // Both flags are assigned in every row, also when they are off, so no row depends on what
        // the row before it chose.
        language_dialect = c.cplusplus ? ld_cplusplus : ld_c;
        gnu_mode = c.gnu;
        EXPECT_EQ(Texts(c.text), c.tokens);
        // Tags gives the diagnostics of the scan just made, so it has to come after Texts; here
        // splitting must not report anything.
        EXPECT_EQ(Tags(), "");
        TearDown();
        SetUp();
    }
}

// Kinds prints the token kind, not the spelling, so a digraph shows up as the punctuator it stands
// for: "<%" prints as "{". With alternative tokens off, the same characters fall apart into "<"
// and "%". In "a<:::b" the scanner takes "<:" and then "::"; in "a<::>" it takes "<:" and then
// ":>". The text "a<::b>" gives the same tokens in C and C++, but only C++ reports Pz722.
TEST_F(ScannerTokensTest, Digraphs) {
    struct Case {
        const char* text;
        const char* kinds;
        bool alternative;
        bool cplusplus;
        const char* tags;
    } cases[] = {
        {"<%a%><:b:>", "{ identifier } [ identifier ]", true, false, ""},
        {"<%a%><:b:>", "< % identifier % > < : identifier : >", false, false, ""},
        // "<::" is "[" then ":" unless a third ':' or a '>' follows.
        {"a<::b>", "identifier [ : identifier >", true, true, "Pz722"},
        {"a<:::b", "identifier [ :: identifier", true, true, ""},
        {"a<::>", "identifier [ ]", true, true, ""},
        {"a<::b>", "identifier [ : identifier >", true, false, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        alternative_tokens_enabled = c.alternative;
        language_dialect = c.cplusplus ? ld_cplusplus : ld_c;
        EXPECT_EQ(Kinds(c.text), c.kinds);
        EXPECT_EQ(Tags(), c.tags);
        TearDown();
        SetUp();
    }
}

TEST_F(ScannerTokensTest, DigraphHashInDirectiveLines) {
    alternative_tokens_enabled = TRUE;
    // "%:%:" has to be matched as a whole, or it would come out as two "#" tokens. The plain "#"
    // and "##" in the same line show that both spellings give the same kinds.
    EXPECT_EQ(DirectiveLineKinds("%:a %:%:b #c ##d"),
              "# identifier ## identifier # identifier ## identifier");
    // In a directive line the line end is a token of its own, and it is the one left current after
    // the scan.
    EXPECT_EQ(curr_token, tok_newline);
}

TEST_F(ScannerTokensTest, HashOutsideDirectives) {
    // In the middle of a line: an error token; at the start of a line of a
    // skipped group: a "#" token.
    Open("a # b\n");
    EXPECT_EQ(get_token(), tok_identifier);
    EXPECT_EQ(get_token(), tok_error);
    // The error number is the numeric part of the tag: 10 here goes with Pz010 below.
    EXPECT_EQ(curr_token_error_number, 10);
    EXPECT_EQ(get_token(), tok_identifier);
    EXPECT_EQ(Tags(), "Pz010");
    ASSERT_EQ(messages.seen.size(), 1u);
    // Columns count from 1, so the "#" of "a # b" is in column 3.
    EXPECT_EQ(messages.seen[0].column, 3u);

    TearDown();
    SetUp();
    // The leading blanks do not stop the "#" from counting as the start of the line, and the word
    // behind it still gets its keyword kind.
    skipping_group = TRUE;
    EXPECT_EQ(Kinds("  # else\n"), "# else");
    EXPECT_EQ(Tags(), "");
}

TEST_F(ScannerTokensTest, InvalidCharactersAreErrorTokens) {
    // Each bad character becomes one error token and scanning goes on behind it: three bad
    // characters among four names give seven tokens and three diagnostics. The blank after \x7f
    // matters to the test itself, because a hex escape takes every hex digit that follows and
    // would swallow the "d".
    EXPECT_EQ(Kinds("a $ b \\ c\x7f d"), "identifier error identifier error identifier error "
                                         "identifier");
    EXPECT_EQ(Tags(), "Pz007 Pz007 Pz007");

    // Preprocessing tokens keep the number without a diagnostic.
    TearDown();
    SetUp();
    // In this mode the caller learns what was wrong only from curr_token_error_number, as nothing
    // is sent to the console.
    pp_token_mode = TRUE;
    EXPECT_EQ(First("$"), tok_error);
    EXPECT_EQ(curr_token_error_number, 7);
    EXPECT_EQ(Tags(), "");
}

// Every row scans the same ten words, so the expected strings can be compared word by word. Plain
// C knows only "int" among them. The extensions add "inline" and "_Bool", while "restrict" has a
// switch of its own. "and" stays an identifier in C++ until alternative tokens are on, and then
// has the kind of "&&".
TEST_F(ScannerTokensTest, KeywordsByLanguage) {
    const char* text = "class new bool int wchar_t typeid and inline _Bool restrict";
    struct Case {
        const char* name;
        // A plain function pointer is enough because the lambdas capture nothing; they can reach
        // only globals and helpers that need no object.
        void (*setup)();
        const char* kinds;
        const char* tags;
    } cases[] = {
        {"C", [] {},
         "identifier identifier identifier int identifier identifier identifier "
         "identifier identifier identifier",
         ""},
        {"C with extensions", [] { language_extensions = TRUE; },
         "identifier identifier identifier int identifier identifier identifier inline _Bool "
         "identifier",
         ""},
        {"C with restrict", [] { restrict_keyword_enabled = TRUE; },
         "identifier identifier identifier int identifier identifier identifier identifier "
         "identifier restrict",
         ""},
        {"C++", [] { CPlusPlus(); },
         "class new bool int wchar_t typeid identifier inline identifier identifier", ""},
        {"C++ with alternative tokens",
         [] {
             CPlusPlus();
             alternative_tokens_enabled = TRUE;
         },
         "class new bool int wchar_t typeid && inline identifier identifier", ""},
        {"C source behind C++ keywords",
         [] {
             CPlusPlus();
             // The order matters: the keywords are entered while the dialect is still C++, and
             // only then is the dialect turned to C. The C++ words are thus already in the table
             // when the scan starts, and the scanner has to turn them down itself. The result has
             // to equal that of the plain C row.
             init_keywords();
             language_dialect = ld_c;
             only_c_mode = TRUE;
         },
         "identifier identifier identifier int identifier identifier identifier identifier "
         "identifier identifier",
         ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        c.setup();
        EXPECT_EQ(Kinds(text), c.kinds);
        EXPECT_EQ(Tags(), c.tags);
        // One row turns this switch on; clearing it after each row keeps "restrict" from being a
        // keyword in the rows that follow.
        restrict_keyword_enabled = FALSE;
        TearDown();
        SetUp();
    }
}

TEST_F(ScannerTokensTest, ReservedWordsCarryTheirDiagnostic) {
    CPlusPlus();
    namespaces_enabled = FALSE;
    Open("namespace\n");
    identifier_locator locator = null_locator;
    // The keyword is found through the ordinary identifier lookup: a reserved word is a symbol of
    // kind sk_keyword under its name. The length passed, 9, is that of "namespace" without the
    // terminating zero.
    a_symbol* symbol = find_or_enter_identifier("namespace", 9, &locator);
    ASSERT_NE(symbol, nullptr);
    ASSERT_EQ(symbol->kind, sk_keyword);
    EXPECT_EQ(symbol->variant.keyword.token_code, uint32_t(tok_unimplemented));
    // For a word that is not implemented, word_1 holds the number of the diagnostic still to be
    // given; zero means there is none left. The test clears it by hand instead of letting a first
    // scan report it.
    EXPECT_EQ(symbol->variant.keyword.word_1, 560u);
    // Once reported, the word is an identifier without further diagnostics.
    symbol->variant.keyword.word_1 = 0;
    EXPECT_EQ(get_token(), tok_identifier);
    EXPECT_EQ(Tags(), "");
}

// "asm" is lost in strict mode while "__asm" is a keyword either way. The segment operators and
// "__func__" need the extensions, and "__sfe" is another spelling of the kind named
// "__segment_end".
TEST_F(ScannerTokensTest, DialectFiltersOfSingleKeywords) {
    struct Case {
        const char* text;
        const char* kinds;
        bool strict;
        bool extensions;
    } cases[] = {
        {"asm __asm", "asm asm", false, false},
        {"asm __asm", "identifier asm", true, false},
        {"__segment_begin __sfe __func__", "identifier identifier identifier", false, false},
        {"__segment_begin __sfe __func__", "__segment_begin __segment_end __func__", false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        strict_mode = c.strict;
        language_extensions = c.extensions;
        EXPECT_EQ(Kinds(c.text), c.kinds);
        TearDown();
        SetUp();
    }
}

TEST_F(ScannerTokensTest, UnavailableMakersKeywords) {
    // A memory attribute keyword that needs the extended language: an
    // identifier without it, reported once.
    init_keywords();
    // The keyword is entered by hand after init_keywords, and its flags are then changed on the
    // symbol before the scan reads them.
    a_symbol* keyword = enter_keyword(tok_vyr_memory_attribute, "__xdata");
    keyword->variant.keyword.flags |= kwf_needs_extensions;
    // word_2 carries a pointer to the text that ends the message, stored as an integer, so the
    // text has to outlive the scan; a string literal does. With " (use -e)" the message ends in
    // "disabled (use -e)".
    keyword->variant.keyword.word_2 = reinterpret_cast<uintptr_t>(" (use -e)");
    EXPECT_EQ(Kinds("__xdata __xdata"), "identifier identifier");
    // The word occurs twice in the text but is reported a single time.
    ASSERT_EQ(messages.seen.size(), 1u);
    EXPECT_EQ(messages.seen[0].tag, "Pa031");
    EXPECT_EQ(messages.seen[0].kind, MsMessageKind::Warning);
    EXPECT_NE(messages.seen[0].text.find("\"__xdata\" used with Vyr extended language disabled "
                                         "(use -e)"),
              std::string::npos)
        << messages.seen[0].text;

    // Not available at all: with the extensions on the keyword is dropped.
    TearDown();
    SetUp();
    language_extensions = TRUE;
    init_keywords();
    keyword = enter_keyword(tok_vyr_memory_attribute, "__xdata");
    keyword->variant.keyword.flags |= kwf_unavailable;
    // A dropped keyword leaves no token at all: four words go in and two come out. Here too, two
    // uses give one diagnostic.
    EXPECT_EQ(Texts("a __xdata b __xdata"), "a b");
    EXPECT_EQ(Tags(), "Pa043");
    EXPECT_EQ(messages.seen[0].kind, MsMessageKind::SoftError);

    // Available: the token carries the keyword's locator.
    TearDown();
    SetUp();
    init_keywords();
    enter_keyword(tok_vyr_memory_attribute, "__xdata");
    EXPECT_EQ(First("__xdata"), tok_vyr_memory_attribute);
    // The token kind is shared by all memory attribute keywords entered with it, so the locator's
    // header is what tells which word was read.
    EXPECT_EQ(std::string(curr_identifier_locator.header->text), "__xdata");
}

TEST_F(ScannerTokensTest, VaArgsOutsideMacros) {
    gnu_mode = TRUE;
    EXPECT_EQ(Kinds("__VA_ARGS__"), "identifier");
    // The name is reported but still delivered as an identifier, so the scan can go on.
    EXPECT_EQ(Tags(), "Pz969");
}

TEST_F(ScannerTokensTest, GnuKeywordSpellings) {
    gnu_c_mode = TRUE;
    gnu_mode = TRUE;
    language_extensions = TRUE;
    // Several spellings share one kind: "__typeof" and "typeof" both print as "__typeof__".
    // "__restrict__" stays an identifier here; this test does not turn on
    // restrict_keyword_enabled.
    EXPECT_EQ(Kinds("__inline__ __typeof typeof __attribute__ __restrict__ __asm__"),
              "inline __typeof__ __typeof__ __attribute__ identifier asm");
}

TEST_F(ScannerTokensTest, KeywordsInDirectiveLinesStayIdentifiers) {
    // Names are looked up (for macros) but keywords are not recognised.
    OpenDirectiveLine("int x");
    ASSERT_EQ(get_token(), tok_identifier);
    // A non-null header shows that the name was looked up; the same field is null below, where the
    // lookup is skipped.
    EXPECT_NE(curr_identifier_locator.header, nullptr);
    EXPECT_EQ(get_token(), tok_identifier);
    EXPECT_EQ(get_token(), tok_newline);

    // Raw preprocessing tokens without macro expansion: no lookup at all.
    TearDown();
    SetUp();
    pp_token_mode = TRUE;
    macro_expansion_enabled = FALSE;
    OpenDirectiveLine("int x");
    ASSERT_EQ(get_token(), tok_identifier);
    EXPECT_EQ(curr_identifier_locator.header, nullptr);
    // The switch is a global that this test turned off, so it is put back by hand before the test
    // ends.
    macro_expansion_enabled = TRUE;
}

TEST_F(ScannerTokensTest, IfExpressionOperands) {
    CPlusPlus();
    in_if_expression = TRUE;
    OpenDirectiveLine("undefined_name true 1 'a'");
    // A name that is not a macro counts as 0 in an #if expression. It arrives as an integer
    // constant of type long, and only the flag checked below tells it from a written 0.
    ASSERT_EQ(get_token(), tok_int_constant);
    EXPECT_EQ(curr_constant.variant.integer_value, 0u);
    EXPECT_EQ(curr_constant.type, get_integer_type(ik_long));
    EXPECT_TRUE(curr_constant.flags & cf_from_undefined_identifier);
    // "true" keeps its own token kind, but its value and type are delivered in curr_constant as
    // for a number, so an evaluator can read both in the same way.
    ASSERT_EQ(get_token(), tok_true);
    EXPECT_EQ(curr_constant.variant.integer_value, 1u);
    EXPECT_EQ(curr_constant.type, get_bool_type());
    EXPECT_TRUE(curr_constant.flags & cf_octal_hex_or_bool);
    // Integer constants are widened to long.
    ASSERT_EQ(get_token(), tok_int_constant);
    EXPECT_EQ(curr_constant.type, get_integer_type(ik_long));
    ASSERT_EQ(get_token(), tok_char_constant);
    EXPECT_EQ(curr_constant.type, get_integer_type(ik_char));
    EXPECT_EQ(get_token(), tok_newline);
    // The end of the directive is not passed: asking again gives the newline again, not a token of
    // the next line.
    EXPECT_EQ(get_token(), tok_newline);
}

TEST_F(ScannerTokensTest, Comments) {
    struct Case {
        const char* text;
        const char* tokens;
        const char* tags;
        bool strict;
    } cases[] = {
        {"a/* x */b", "a b", "", false},
        {"a/* x /* y /* z */b", "a b", "Pz009 Pz009", false},
        {"a/* x\n y\n */b", "a b", "", false},
        {"a // x */ y\nb", "a b", "", false},
        {"a // x\nb", "a / / x b", "", true},
        {"a/*/ x */b", "a b", "", false},
        {"a /* never closed\n", "a", "Pz006", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        strict_mode = c.strict;
        EXPECT_EQ(Texts(c.text), c.tokens);
        EXPECT_EQ(Tags(), c.tags);
        TearDown();
        SetUp();
    }
}

TEST_F(ScannerTokensTest, MisraCommentRules) {
    struct Case {
        const char* text;
        const char* tags;
    } cases[] = {
        {"/* x = 1;   */ a", "Pm008"},
        {"/* if (a) { }\n*/ a", "Pm008"},
        {"/* x = 1; y */ a", ""},
        {"/* a /* b */ c", "Pm007"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        misra_enabled_rules.Add(9);
        misra_enabled_rules.Add(10);
        // The scan is made only for its diagnostics; the returned text is not needed.
        Texts(c.text);
        EXPECT_EQ(Tags(), c.tags);
        TearDown();
        SetUp();
    }
}

TEST_F(ScannerTokensTest, LintCommentsRecordPragmas) {
    struct Case {
        const char* text;
        int kind; // 0: none
        uint32_t count;
    } cases[] = {
        {"/* VARARGS2 */ f", pk_varargs, 2},
        {"/*VARARGS*/ f", pk_varargs, 0},
        {"/* VARARGS 12 */ f", pk_varargs, 12},
        {"/* VARARGS99999 */ f", pk_varargs, 0},
        {"// ARGSUSED\nf", pk_argsused, 0},
        {"/*\tNOTREACHED */ f", pk_notreached, 0},
        {"/* ARGSUSEDX */ f", 0, 0},
        {"/* x ARGSUSED */ f", 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(First(c.text), tok_identifier);
        if (c.kind == 0) {
            EXPECT_EQ(curr_token_pragmas, nullptr);
        } else {
            ASSERT_NE(curr_token_pragmas, nullptr);
            EXPECT_EQ(curr_token_pragmas->description->kind, c.kind);
            EXPECT_EQ(curr_token_pragmas->count, c.count);
            EXPECT_EQ(curr_token_pragmas->next, nullptr);
            EXPECT_EQ(curr_token_pragmas->name_position.seq, 1u);
            // Nothing binds it: the next token drops it silently.
            EXPECT_EQ(get_token(), tok_end_of_source);
            EXPECT_EQ(curr_token_pragmas, nullptr);
        }
        EXPECT_EQ(Tags(), "");
        TearDown();
        SetUp();
    }
}

TEST_F(ScannerTokensTest, PositionsFollowPhysicalLines) {
    // A splice and a trigraph move the columns of what follows them.
    Open("ab \\\n  cd ?\?= ef\n\n  gh");
    struct Expected {
        const char* text;
        uint32_t seq;
        uint16_t column;
        uint16_t end_column;
    } expected[] = {
        {"ab", 1, 1, 2},
        {"cd", 2, 3, 4},
        {"ef", 2, 10, 11},
        {"gh", 4, 3, 4},
    };
    for (const Expected& e : expected) {
        SCOPED_TRACE(e.text);
        a_token_kind kind = get_token();
        // The trigraph stands for "#", which in the middle of a line is an error token; it is
        // stepped over here and accounts for the Pz010 expected at the end.
        if (kind == tok_error)
            kind = get_token();
        ASSERT_EQ(kind, tok_identifier);
        EXPECT_EQ(Spelling(), e.text);
        EXPECT_EQ(curr_token_pos.seq, e.seq);
        EXPECT_EQ(curr_token_pos.column, e.column);
        EXPECT_EQ(curr_token_end_pos.column, e.end_column);
        EXPECT_EQ(curr_diag_pos.column, e.column);
    }
    // The end of the input: one past the last line, and delivered again.
    EXPECT_EQ(get_token(), tok_end_of_source);
    uint32_t tsn = curr_token_tsn;
    EXPECT_EQ(get_token(), tok_end_of_source);
    // The end token may be asked for again, and each delivery still gets a new, higher sequence
    // number.
    EXPECT_GT(curr_token_tsn, tsn);
    EXPECT_EQ(Tags(), "Pz010 Pz001");
}

TEST_F(ScannerTokensTest, PositionsOnALineSplicedManyTimesInAnyOrder) {
    // One logical line over 2,000 physical lines: each token keeps its own
    // line, whether its position is asked in source order or after a later
    // one.
    std::string text;
    // Every line but the last ends in a backslash, so all 2,000 names belong to one logical line,
    // each in column 3 of its own physical line.
    constexpr int lines = 2000;
    for (int i = 0; i < lines; ++i)
        text += "  t" + std::to_string(i) + (i + 1 < lines ? " \\\n" : "\n");
    Open(text);
    std::vector<const char*> starts;
    for (int i = 0; i < lines; ++i) {
        ASSERT_EQ(get_token(), tok_identifier);
        ASSERT_EQ(curr_token_pos.seq, uint32_t(i + 1));
        ASSERT_EQ(curr_token_pos.column, 3);
        // The pointers are kept to ask for positions later. The loop stops at the last name, so no
        // further line is fetched in between.
        starts.push_back(curr_token_text);
    }
    // The order jumps ahead, to the last line, back to the first and then around the middle, so a
    // lookup that only moves forward from its last answer would fail. Asking one character behind
    // the start gives column 4.
    for (int i : {5, 1999, 0, 1000, 999, 1001, 3}) {
        SCOPED_TRACE(i);
        a_source_position position = position_of_char(starts[size_t(i)] + 1);
        EXPECT_EQ(position.seq, uint32_t(i + 1));
        EXPECT_EQ(position.column, 4);
    }
    EXPECT_EQ(Tags(), "");
}

TEST_F(ScannerTokensTest, ReplacementTextsAreScannedInPlace) {
    // A modification replaces "X" by its own text, as a macro expansion
    // does; scanning enters the text at the mark and comes back behind the
    // replaced character.
    Open("a X b\n");
    // The line has to be in line_buffer before a modification can be placed on it; the "X" is at
    // index 2.
    fetch_source_line(TRUE, FALSE);
    // The text is the four characters "1 +c", as text + 4 is passed as its end; the two bytes
    // behind them are not part of it. It is static because the modification keeps pointers into
    // it.
    static char text[] = "1 +c\0\3";
    a_source_line_modif* m = add_source_line_modif(line_buffer + 2, 1, text, text + 4);
    // Tokens of the replacement report this position, so "1", "+" and "c" are all in column 3,
    // that of the "X", while "b" keeps its own column 5.
    m->cached_position = a_source_position{1, 3};
    // The replaced character is overwritten in the buffer by a newline, which serves as the mark.
    EXPECT_EQ(line_buffer[2], '\n');
    struct Expected {
        a_token_kind kind;
        uint16_t column;
    } expected[] = {
        {tok_identifier, 1}, {tok_int_constant, 3}, {tok_plus, 3},
        {tok_identifier, 3}, {tok_identifier, 5},
    };
    for (const Expected& e : expected) {
        EXPECT_EQ(get_token(), e.kind);
        EXPECT_EQ(curr_token_pos.seq, 1u);
        EXPECT_EQ(curr_token_pos.column, e.column);
    }
    // Removing the modification puts the saved character back into the line, so it has to come
    // before the modification is freed.
    rem_source_line_modif(m);
    EXPECT_EQ(line_buffer[2], 'X');
    free_source_line_modif(m);

    // A modification marked as a stop ends the stream at its end.
    TearDown();
    SetUp();
    Open("a X b\n");
    fetch_source_line(TRUE, FALSE);
    static char stop_text[] = "c\0\3";
    m = add_source_line_modif(line_buffer + 2, 1, stop_text, stop_text + 1);
    m->cached_position = a_source_position{1, 3};
    m->flags |= slmf_stop;
    // This first identifier is "a"; the next is "c" from the replacement. The "b" behind the mark
    // is never delivered.
    EXPECT_EQ(get_token(), tok_identifier);
    EXPECT_EQ(get_token(), tok_identifier);
    EXPECT_EQ(std::string(curr_identifier_locator.header->text), "c");
    EXPECT_EQ(get_token(), tok_end_of_source);
    EXPECT_EQ(curr_token_pos.column, 3);
    EXPECT_EQ(get_token(), tok_end_of_source);
}

TEST_F(ScannerTokensTest, CommentsLeaveTheListingText) {
    // For the listing a comment becomes one blank; the scanner's positions
    // stay those of the source.
    raw_listing_enabled = TRUE;
    Open("a /* c */ b\n");
    get_token();
    EXPECT_EQ(get_token(), tok_identifier);
    // The comment takes columns 3 to 9, so "b" is in column 11, although the listing text gets
    // shorter.
    EXPECT_EQ(curr_token_pos.column, 11);
    ASSERT_NE(source_line_modif_list, nullptr);
    a_source_line_modif* m = source_line_modif_list;
    EXPECT_EQ(m->line_loc, line_buffer + 2);
    EXPECT_EQ(m->length, 7);
    EXPECT_EQ(m->saved_char, '/');
    EXPECT_EQ(std::string(m->text_start, m->text_end), " ");
    EXPECT_TRUE(m->flags & slmf_not_expansion);
    raw_listing_enabled = FALSE;

    // What the macro expander blanks out covers the comments in it.
    TearDown();
    SetUp();
    Open("f ( /* c */ x)\n");
    get_token();
    // Blanking starts at "f", index 0. The second of the two calls that follow passes the comment
    // on its way to "x".
    blank_out_start = curr_token_text;
    get_token();
    get_token();
    ASSERT_NE(source_line_modif_list, nullptr);
    m = source_line_modif_list;
    EXPECT_EQ(m->line_loc, line_buffer);
    // One modification with an empty text covers indexes 0 to 10, from "f" to the end of the
    // comment, instead of a separate one for the comment. The start then moves to index 11, so the
    // next stretch begins right behind it.
    EXPECT_EQ(m->length, 11);
    EXPECT_EQ(m->text_start, m->text_end);
    EXPECT_EQ(m->next, nullptr);
    EXPECT_EQ(blank_out_start, line_buffer + 11);
    blank_out_start = nullptr;
}

TEST_F(ScannerTokensTest, IdentifiersAreEnteredOnce) {
    Open("alpha beta alpha\n");
    get_token();
    symbol_header* first = curr_identifier_locator.header;
    EXPECT_EQ(curr_identifier_locator.position.column, 1);
    get_token();
    symbol_header* second = curr_identifier_locator.header;
    get_token();
    // Both uses of "alpha" share one header, so names can be compared by pointer. The position
    // belongs to the single use and differs: 1 and 12.
    EXPECT_EQ(curr_identifier_locator.header, first);
    EXPECT_NE(second, first);
    EXPECT_EQ(std::string(first->text), "alpha");
    EXPECT_EQ(curr_identifier_locator.position.column, 12);
}

TEST_F(ScannerTokensTest, TokenNamesAndOperatorNames) {
    EXPECT_STREQ(token_names[tok_identifier], "identifier");
    EXPECT_STREQ(token_names[tok_ellipsis], "...");
    EXPECT_STREQ(token_names[tok_auto], "auto");
    EXPECT_STREQ(token_names[tok_colon_colon], "::");
    EXPECT_STREQ(token_names[tok_removed_default_arg], "removed default arg");
    // The entry behind the last kind is a sentinel; if a name were missing from or added to the
    // table alone, it would no longer line up here.
    EXPECT_STREQ(token_names[number_of_token_kinds], "last");
    EXPECT_STREQ(opname_names[opname_kind_for_token[tok_arrow_star]], "->*");
    EXPECT_STREQ(opname_names[opname_kind_for_token[tok_lparen]], "()");
    EXPECT_STREQ(opname_names[opname_kind_for_token[tok_max]], ">?");
    // Zero means that the token is not an operator that can be named.
    EXPECT_EQ(opname_kind_for_token[tok_semicolon], 0);
    // The cast matters wherever plain char is signed, since a negative value would index in front
    // of the table.
    EXPECT_EQ(spacing_class_table[static_cast<unsigned char>('a')], 2);
    EXPECT_EQ(spacing_class_table[static_cast<unsigned char>('.')], 2);
    EXPECT_EQ(spacing_class_table[static_cast<unsigned char>('(')], 1);
    EXPECT_EQ(spacing_class_table[static_cast<unsigned char>('+')], 3);
}

} // namespace
