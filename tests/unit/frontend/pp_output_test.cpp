// Preprocessing output: line synchronization, separating blanks, comments,
// file marks and write failures; token lists turned back into text.

#include "frontend/preprocess_support.h"

#include <cstdio>
#include <string>

namespace {

class PpOutputTest : public PreprocessTest {};

TEST_F(PpOutputTest, GapsAreBridgedByLineFeedsUpToFiveLines) {
    pp_line_directives = TRUE;
    std::string out = Output("a\n#if 0\n1\n2\n3\n#endif\nb\n#if 0\n1\n2\n3\n4\n#endif\nc\n");
    std::string name = primary_source_file_name;
    EXPECT_EQ(out, "#line 1 \"" + name + "\"\na\n\n\n\n\n\nb\n#line 14 \"" + name + "\"\nc\n");
    TearDown();
    SetUp();
    // Without line directives nothing stands for the gaps.
    EXPECT_EQ(Output("a\n#if 0\n1\n#endif\nb\n"), "a\nb\n");
}

TEST_F(PpOutputTest, FileMarksOfIncludedFiles) {
    pp_line_directives = TRUE;
    Write("h.h", "int h;\n");
    std::string out = Output("#include \"h.h\"\nx\n");
    std::string name = primary_source_file_name;
    EXPECT_EQ(out,
              "#line 1 \"" + name + "\"\n#line 1 \"h.h\"\nint h;\n#line 2 \"" + name + "\"\nx\n");
}

TEST_F(PpOutputTest, FileNamesAreQuotedInLineDirectives) {
    pp_line_directives = TRUE;
    std::string out = Output("x\n", "a\\b\"c.c");
    EXPECT_NE(out.find("a\\\\b\\\"c.c\"\nx\n"), std::string::npos) << out;
}

TEST_F(PpOutputTest, SeparatingBlanks) {
    struct Case {
        const char* text;
        const char* output;
    } cases[] = {
        {"#define A +\na+A+b", "a+ + +b"},
        {"#define I(x) x\nI(a)I(b) f(I(c)) I(1)e I(x)+1", "a b f(c) 1 e x+1"},
        {"#define E 1e\n#define P +2\nE P", "1e +2"},
        {"#define W L\nW'a' W\"b\"", "L 'a' L \"b\""},
        {"#define C(a,b) a##b\nC(-,-)C(-,-)", "-- --"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(Flat(Lines(c.text)), c.output);
        TearDown();
        SetUp();
    }
}

TEST_F(PpOutputTest, Comments) {
    EXPECT_EQ(Output("a/* x */b // y\nc/* one\ntwo */d\n"), "a b \nc\n d\n");
    TearDown();
    SetUp();
    keep_comments = TRUE;
    EXPECT_EQ(Output("a/* x */b // y\n"), "a/* x */b // y\n");
}

TEST_F(PpOutputTest, AFailedWriteIsFatal) {
    preprocess_only = TRUE;
    generate_pp_output = TRUE;
    std::string path = dir + "/out.i";
    std::fclose(std::fopen(path.c_str(), "w"));
    pp_output_file = std::fopen(path.c_str(), "r");
    OpenSource("x\n", "t.c");
    pp_token_mode = TRUE;
    EXPECT_TRUE(Ends([] { start_preprocessing_output(); }));
    EXPECT_EQ(Diagnostics(), "Pz189f");
}

TEST_F(PpOutputTest, ASinkGetsTheCharactersWithTheirPositions) {
    static std::string seen;
    static a_boolean to_file = FALSE;
    static a_preprocessing_output_sink sink = {
        [](char c, a_source_position position) {
            seen += c;
            seen += std::to_string(position.column);
        },
        [] { seen += '|'; },
        [] { return to_file; },
    };
    seen.clear();
    preprocessing_output_sink = &sink;
    EXPECT_EQ(Output("#define A xy\n a A\n"), "");
    preprocessing_output_sink = nullptr;
    // The expansion's characters stand at the invocation.
    EXPECT_EQ(seen, " 1a2 3x4y4|");
}

TEST_F(PpOutputTest, RawListingShowsExpandedLines) {
    raw_listing_file = std::tmpfile();
    OpenSource("#define A (1)\nx A/**/y\nz\n", "t.c");
    std::string listed;
    while (get_token() != tok_end_of_source) {
        if (curr_token_pos.seq != 0 && Spelling() == "y")
            gen_expanded_raw_listing(FALSE);
        if (Spelling() == "z")
            gen_expanded_raw_listing(FALSE);
    }
    std::rewind(raw_listing_file);
    int c;
    while ((c = std::fgetc(raw_listing_file)) != EOF)
        listed += char(c);
    std::fclose(raw_listing_file);
    raw_listing_file = nullptr;
    // The comment alone does not make a line expanded.
    EXPECT_EQ(listed, "Xx (1)/**/y\n");
}

TEST_F(PpOutputTest, TokenListsAsText) {
    OpenSource("f ( a,\n    b ) ;\n", "t.c");
    token_cache cache;
    init_token_cache(&cache, FALSE);
    get_token();
    a_source_position start = curr_token_pos;
    while (curr_token != tok_end_of_source) {
        cache_curr_token(&cache);
        get_token();
    }
    begin_token_text(start, FALSE);
    token_list_to_string(cache.head);
    EXPECT_STREQ(token_text_copy(), "f ( a, b );");
    begin_token_text(start, TRUE);
    token_list_to_string(cache.head);
    EXPECT_STREQ(token_text_copy(), "f ( a,\n    b );");
}

} // namespace
