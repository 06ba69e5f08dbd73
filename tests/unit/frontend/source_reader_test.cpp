/*
 * Feeds small files written to a temporary directory through the source reader and compares the
 * logical lines, sequence numbers, messages and file stack with what is expected. A test opens a
 * primary file, then calls fetch_source_line until it returns TRUE; each FALSE leaves one logical
 * line in line_buffer, its number in curr_line_seq_number and its changes in orig_modif_list. The
 * reader lives in global state, so the fixture resets it around each test, and tests that open
 * several primary files reset parts of it themselves. Includes are followed by hand, because no
 * preprocessor runs here.
 */
#include "frontend/source_reader_support.h"
#include "parser/PaFrontEndHooks.h"
#include "parser/PaMisra.h"
#include "parser/qor/error.h"
#include "parser/qor/il.h"

#include <cstdio>
#include <string>
#include <vector>

namespace {

class SourceReaderLinesTest : public SourceReaderTest {
protected:
    // The enabled rules are global, so a rule added by one test would otherwise add messages to
    // the tests after it.
    void TearDown() override {
        misra_enabled_rules.Clear();
        SourceReaderTest::TearDown();
    }
    // Opens a primary source file with the text.
    void OpenPrimary(const std::string& name, const std::string& text) {
        std::string path = Write(name, text);
        // The global keeps a pointer, so it gets a region copy that outlives the local string. The
        // search lists are set from the same path, which lets a later include name a file of the
        // test directory without its path.
        primary_source_file_name = Copy(path);
        SetUpSearchLists(path, {});
        ASSERT_TRUE(open_source_file_for_input(primary_source_file_name, 0));
    }
    // Follows #include lines as the preprocessor will: the named file becomes
    // the current input after its directive line.
    std::vector<ReadLine> ReadAllFollowingIncludes() {
        // The line is recorded before the include is opened, since opening changes the current
        // input. The prefix "#include " has nine characters, so substr(9) is the bare file name,
        // written without quotes in these tests.
        std::vector<ReadLine> lines;
        while (!fetch_source_line(TRUE, FALSE)) {
            std::string text = CurrentLine();
            lines.push_back(ReadLine{curr_line_seq_number, text});
            if (text.rfind("#include ", 0) == 0)
                open_source_file_for_input(Copy(text.substr(9)), osf_include | osf_guard_detection);
        }
        return lines;
    }
    // "file:line" of a sequence number.
    static std::string Where(uint32_t seq) {
        // Maps a sequence number back to a physical line of the file it was read from. Only the
        // base name is kept, so expectations such as "n.c:1" don't depend on the temporary
        // directory. A number that belongs to no file gives "?".
        int32_t line = 0;
        a_boolean past = FALSE;
        a_source_file_entry* e = source_file_and_line_for_seq(seq, &line, &past, 0);
        if (!e)
            return "?";
        return std::string(base_file_name(e->full_name ? e->full_name : e->file_name)) + ":" +
               std::to_string(line);
    }
    // The notes of the current line: "type@offset=value".
    static std::string Notes() {
        // A note's address points into line_buffer, so the difference is its offset in the logical
        // line. As the tests show, type 0 is a trigraph with its third character as value, type 1
        // a splice with the sequence number of the line joined on, and type 2 a string continued
        // on the next line, also with that line's number.
        std::string s;
        for (an_orig_line_modif* m = orig_modif_list; m; m = m->next)
            s += (s.empty() ? "" : " ") + std::to_string(m->type) + "@" +
                 std::to_string(m->address - line_buffer) + "=" + std::to_string(m->value);
        return s;
    }
};

// Each line ends in a bar, so an empty file gives an empty string while an empty line would still
// show, as in "1:|".
std::string Lines(const std::vector<ReadLine>& lines) {
    std::string s;
    for (const ReadLine& l : lines)
        s += std::to_string(l.seq) + ":" + l.text + "|";
    return s;
}

// ---------------------------------------------------------------------------
// Logical lines

TEST_F(SourceReaderLinesTest, LogicalLines) {
    // A splice uses up the numbers of the lines it joins, so "a\", "b", "c" reads as 1:ab and 3:c.
    // The \? escapes keep the compiler from replacing the trigraphs itself. The nul case needs an
    // explicit length, because a plain literal would stop at the first nul; both nuls become
    // blanks but are reported once. Ctrl-Z ends the input, so "junk" is not read.
    struct Case {
        const char* name;
        std::string text;
        const char* lines;
        const char* tags;
    } cases[] = {
        {"plain", "a\nb\n", "1:a|2:b|", ""},
        {"empty", "", "", ""},
        {"splice", "a\\\nb\nc\n", "1:ab|3:c|", ""},
        {"two splices", "a\\\n\\\nb\n", "1:ab|", ""},
        {"trigraphs", "??\?=?\?(?\?)?\?'?\?<?\?!?\?>?\?-??x?\n", "1:?#[]^{|}~??x?|", ""},
        {"trigraph splice", "x ?\?/\ny\n", "1:x y|", ""},
        // This host's line end is LF: CR LF is reported once.
        {"cr lf", "a\r\nb\r\n", "1:a|2:b|", "Pa050"},
        {"cr cr lf", "a\r\r\n", "1:a|", "Pa050"},
        {"splice cr lf", "a\\\r\nb\n", "1:ab|", "Pa050"},
        {"lone cr", "a\rb\n", "1:a\rb|", ""},
        {"no newline", "a\nlast", "1:a|2:last|", "Pz001"},
        {"ends in splice", "a\\\n", "1:a|", "Pz002"},
        {"nul", std::string("a\0b\0\n", 5), "1:a b |", "Pz861"},
        {"ctrl z",
         "a\n\x1a"
         "junk\n",
         "1:a|", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Every row starts with no messages and with numbering from 1, which the expected strings
        // rely on.
        messages.seen.clear();
        line_sequence_counter = 0;
        reset_scanner_globals();
        OpenPrimary(std::string(c.name) + ".c", c.text);
        EXPECT_EQ(Lines(ReadAll()), c.lines);
        EXPECT_EQ(messages.Tags(), c.tags);
        EXPECT_TRUE(end_of_input_reached);
        // Reading on past the end gives the end again.
        EXPECT_TRUE(fetch_source_line(TRUE, FALSE));
        // Drops the search lists and file entries of this row, so that the next primary file is
        // again the first one.
        ResetHostLists();
        ResetSourceFiles();
    }
}

TEST_F(SourceReaderLinesTest, PositionsOfReadingDiagnostics) {
    struct Case {
        const char* name;
        std::string text;
        const char* tag;
        uint32_t seq;
        uint32_t column;
        MsMessageKind kind;
    } cases[] = {
        {"nul after splice", std::string("ab\\\ncd\0x\n", 9), "Pz861", 2, 3, MsMessageKind::Error},
        {"nul after trigraph", std::string("?\?=\0\n", 5), "Pz861", 1, 4, MsMessageKind::Error},
        {"cr", "ab\r\n", "Pa050", 1, 3, MsMessageKind::Warning},
        {"no newline", "\nabc", "Pz001", 2, 4, MsMessageKind::Warning},
        {"backslash", "ab\\\n", "Pz002", 1, 3, MsMessageKind::Error},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        messages.seen.clear();
        line_sequence_counter = 0;
        reset_scanner_globals();
        OpenPrimary(std::string(c.name) + ".c", c.text);
        ReadAll();
        // Must be fatal, as the checks below index the first message.
        ASSERT_EQ(messages.seen.size(), 1u);
        EXPECT_EQ(messages.seen[0].tag, c.tag);
        EXPECT_EQ(messages.seen[0].seq, c.seq);
        EXPECT_EQ(messages.seen[0].column, c.column);
        EXPECT_EQ(messages.seen[0].kind, c.kind);
        ResetHostLists();
        ResetSourceFiles();
    }
}

TEST_F(SourceReaderLinesTest, SplicesAndTrigraphsAreNoted) {
    OpenPrimary("n.c", "a?\?=b\\\ncd?\?/\nef\ng\n");
    ASSERT_FALSE(fetch_source_line(TRUE, FALSE));
    EXPECT_EQ(CurrentLine(), "a#bcdef");
    EXPECT_EQ(curr_line_seq_number, 1u);
    // Trigraph at 1 ('='), splice at 3 to line 2, trigraph at 5 ('/') and the
    // splice it ends in, to line 3.
    EXPECT_EQ(Notes(), "0@1=61 1@3=2 0@5=47 1@5=3");
    // Each physical line is numbered and indexed in its file.
    EXPECT_EQ(Where(1), "n.c:1");
    EXPECT_EQ(Where(3), "n.c:3");
    ASSERT_FALSE(fetch_source_line(TRUE, FALSE));
    EXPECT_EQ(CurrentLine(), "g");
    EXPECT_EQ(curr_line_seq_number, 4u);
    EXPECT_EQ(Notes(), "");
    EXPECT_EQ(curr_source_file_entry()->line_number, 4);
}

TEST_F(SourceReaderLinesTest, FirstTrigraphOfALineUnderMisraRule7) {
    misra_enabled_rules.Add(7);
    OpenPrimary("m.c", "x ?\?( ?\?)\n?\?=define A\n");
    ReadAll();
    ASSERT_EQ(messages.Tags(), "Pm004 Pm004");
    EXPECT_EQ(messages.seen[0].seq, 1u);
    EXPECT_EQ(messages.seen[0].column, 3u);
    EXPECT_EQ(messages.seen[1].seq, 2u);
    EXPECT_EQ(messages.seen[1].column, 1u);
    EXPECT_EQ(messages.seen[0].kind, MsMessageKind::SoftError);
}

TEST_F(SourceReaderLinesTest, BackslashAtTheEndIsAWarningInGnuMode) {
    // The same text outside GNU mode gives an error, as the "backslash" row of the positions test
    // shows.
    gnu_mode = TRUE;
    OpenPrimary("g.c", "a\\\n");
    ReadAll();
    ASSERT_EQ(messages.Tags(), "Pz002");
    EXPECT_EQ(messages.seen[0].kind, MsMessageKind::Warning);
}

TEST_F(SourceReaderLinesTest, LongLinesGrowTheBuffer) {
    // The logical line is 10000 characters plus "y#z". The splice note sits at offset 10000 and
    // the trigraph at 10001, after the "y". Since Notes subtracts the present line_buffer,
    // addresses left pointing into an old buffer would show up as wrong offsets.
    std::string longer(10000, 'x');
    OpenPrimary("long.c", longer + "\\\ny?\?=z\nshort\n");
    ASSERT_FALSE(fetch_source_line(TRUE, FALSE));
    EXPECT_EQ(CurrentLine(), longer + "y#z");
    EXPECT_GT(line_buffer_size, 10004u);
    // The notes moved with the buffer.
    EXPECT_EQ(Notes(), "1@10000=2 0@10001=61");
    EXPECT_EQ(curr_char_loc, line_buffer);
    ASSERT_FALSE(fetch_source_line(TRUE, FALSE));
    EXPECT_EQ(CurrentLine(), "short");
}

TEST_F(SourceReaderLinesTest, StandardInput) {
    std::string path = Write("in.c", "from\nstdin\n");
    // The reader takes "-" as standard input, so the process's stdin is redirected to a prepared
    // file first.
    ASSERT_NE(std::freopen(path.c_str(), "rb", stdin), nullptr);
    primary_source_file_name = "-";
    SetUpSearchLists("-", {});
    ASSERT_TRUE(open_source_file_for_input("-", 0));
    EXPECT_STREQ(curr_source_file_entry()->full_name, "-");
    EXPECT_STREQ(top_level_source_files->file_name, "-");
    EXPECT_EQ(Lines(ReadAll()), "1:from|2:stdin|");
    // Moves stdin off the temporary file, which TearDown deletes, and leaves later reads an empty
    // input.
    std::freopen("/dev/null", "rb", stdin);
}

// ---------------------------------------------------------------------------
// The file stack

TEST_F(SourceReaderLinesTest, ClosedIncludersAreReopenedWhereTheyStopped) {
    // f0.c includes f1.h, which includes f2.h ... f11.h, each between two
    // lines of its own.
    constexpr int files = 12;
    for (int k = 0; k < files; ++k) {
        std::string text = "first " + std::to_string(k) + "\n";
        if (k + 1 < files)
            text += "#include f" + std::to_string(k + 1) + ".h\n";
        text += "last " + std::to_string(k) + "\n";
        Write("f" + std::to_string(k) + (k ? ".h" : ".c"), text);
    }
    // Writes f0.c again with the same text as the loop did, then opens it as the primary file.
    OpenPrimary("f0.c", "first 0\n#include f1.h\nlast 0\n");
    std::vector<ReadLine> lines;
    bool deepest_seen = false;
    while (!fetch_source_line(TRUE, FALSE)) {
        std::string text = CurrentLine();
        lines.push_back(ReadLine{curr_line_seq_number, text});
        if (text.rfind("#include ", 0) == 0)
            open_source_file_for_input(Copy(text.substr(9)), osf_include);
        // The primary file is at depth 0, so depth 11 means f11.h is current and entries 0 to 10
        // are its includers. The flag is needed because the depth stays 11 while the lines of
        // f11.h are read.
        if (source_file_stack_depth == files - 1 && !deepest_seen) {
            deepest_seen = true;
            // Eight includers stay open; the deeper ones are closed.
            for (int k = 0; k < files - 1; ++k)
                EXPECT_EQ(source_file_stack[k].file == nullptr, k >= 8) << k;
        }
    }
    EXPECT_TRUE(deepest_seen);
    // Twelve files of three lines each, less the include line the innermost lacks: 35 lines.
    ASSERT_EQ(lines.size(), size_t(3 * files - 1));
    for (size_t n = 0; n < lines.size(); ++n)
        EXPECT_EQ(lines[n].seq, n + 1);
    // Going in: first k, then the include line; coming out: last k.
    for (int k = 0; k < files; ++k) {
        // Two lines of each outer file come before the first line of file k, so f3.h starts at
        // index 6. On the way out the order is reversed: "last 0" is at index 34 and "last 11" at
        // 23.
        const ReadLine& first = lines[2 * k];
        EXPECT_EQ(first.text, "first " + std::to_string(k));
        EXPECT_EQ(Where(first.seq), "f" + std::to_string(k) + (k ? ".h" : ".c") + ":1");
        const ReadLine& last = lines[lines.size() - 1 - k];
        EXPECT_EQ(last.text, "last " + std::to_string(k));
        EXPECT_EQ(Where(last.seq), "f" + std::to_string(k) + (k ? ".h" : ".c") + ":" +
                                       std::to_string(k + 1 < files ? 3 : 2));
    }
}

TEST_F(SourceReaderLinesTest, TheEleventhCopyOfAFileIsRecursion) {
    Write("r.h", "\n");
    OpenPrimary("main.c", "\n");
    // Opening without reading or popping stacks the copies on each other, so the text of r.h needs
    // no include of its own. Ten copies are accepted; the next one ends the compilation with an
    // exception, which Ends turns into TRUE.
    for (int k = 0; k < 10; ++k)
        ASSERT_TRUE(open_source_file_for_input("r.h", osf_include)) << k;
    EXPECT_TRUE(curr_source_file_entry()->flags & sfs_already_on_stack);
    EXPECT_TRUE(Ends([] { open_source_file_for_input("r.h", osf_include); }));
    ASSERT_EQ(messages.Tags(), "Pz003");
    EXPECT_NE(messages.seen[0].text.find("#include file \"r.h\" includes itself"),
              std::string::npos);
}

TEST_F(SourceReaderLinesTest, EndOfFileClosesItsConditionals) {
    Write("h.h", "x\n");
    OpenPrimary("main.c", "a\n");
    a_source_position outer = {1, 1};
    // Pushed before the header is opened, so it belongs to the primary file. The depth is an
    // index, -1 when nothing is open: the header starts with base 0, and what it pushes lies above
    // that.
    push_conditional(&outer);
    ASSERT_TRUE(open_source_file_for_input("h.h", osf_include));
    EXPECT_EQ(file_if_base, 0);
    ASSERT_FALSE(fetch_source_line(TRUE, FALSE));
    a_source_position inner = {1, 1};
    push_conditional(&inner);
    push_conditional(&inner);
    // The header has no line left, so this call pops it, reports what it left open and goes on to
    // the primary file's "a".
    ASSERT_FALSE(fetch_source_line(TRUE, FALSE));
    EXPECT_EQ(CurrentLine(), "a");
    // The header's two conditionals are reported when it ends; the primary
    // file's stays open.
    EXPECT_EQ(messages.Tags(), "Pz037 Pz037");
    EXPECT_EQ(pp_if_depth, 0);
    EXPECT_EQ(file_if_base, -1);
}

TEST_F(SourceReaderLinesTest, GuardStateDecidesWhetherTheFileIsWhollyGuarded) {
    Write("g.h", "\n");
    OpenPrimary("main.c", "\n");
    // A file counts as guarded when nothing was seen, the guard was closed or the once state was
    // set, and then only if no token lay outside it. An open guard at the end of the file does not
    // count.
    struct Case {
        uint8_t state;
        bool token_outside;
        bool guarded;
    } cases[] = {
        {igs_nothing_seen, false, true}, {igs_guard_closed, false, true},
        {igs_once, false, true},         {igs_guard_closed, true, false},
        {igs_guard_open, false, false},  {igs_not_guarded, false, false},
    };
    for (const Case& c : cases) {
        // Set to TRUE so that both effects are visible: opening the file clears it for the new
        // file, and popping restores the includer's value.
        token_outside_directive_seen = TRUE;
        ASSERT_TRUE(open_source_file_for_input("g.h", osf_include | osf_guard_detection));
        EXPECT_FALSE(token_outside_directive_seen);
        set_include_guard_state(c.state);
        token_outside_directive_seen = c.token_outside;
        // Fetched before the pop, after which the current entry is the includer's.
        an_included_file_record* record = curr_source_file_entry()->included_record;
        pop_source_file();
        EXPECT_EQ((record->flags & iff_guarded) != 0, c.guarded) << int(c.state);
        // The includer's flag comes back.
        EXPECT_TRUE(token_outside_directive_seen);
    }
    // A file without guard detection always reads as not guarded.
    EXPECT_EQ(include_guard_state(), igs_not_guarded);
}

TEST_F(SourceReaderLinesTest, APragmaOnceFileIsNotReadAgain) {
    Write("once.h", "x\n");
    OpenPrimary("main.c", "#include once.h\n#include once.h\nend\n");
    std::vector<ReadLine> lines;
    while (!fetch_source_line(TRUE, FALSE)) {
        std::string text = CurrentLine();
        lines.push_back(ReadLine{curr_line_seq_number, text});
        // Sets the once flag by hand on the first opening. The second opening returns FALSE, so
        // the && skips the assignment, which would otherwise mark the includer's entry, and
        // reading goes on in main.c.
        if (text.rfind("#include ", 0) == 0 &&
            open_source_file_for_input(Copy(text.substr(9)), osf_include | osf_guard_detection))
            curr_source_file_entry()->included_record->flags |= iff_once;
    }
    EXPECT_EQ(Lines(lines), "1:#include once.h|2:x|3:#include once.h|4:end|");
}

TEST_F(SourceReaderLinesTest, PreincludesComeFirst) {
    Write("p1.h", "p1\n");
    Write("p2.h", "p2\n");
    // Built first so that p1.h can be linked to it, and kept to check the return value below: the
    // entry still to be opened after p1.h.
    a_search_dir_entry* second = alloc_include_name_list(Copy(Path("p2.h")));
    preinclude_file_names = alloc_include_name_list(Copy(Path("p1.h")));
    preinclude_file_names->next = second;
    OpenPrimary("main.c", "main\n");
    mark_preinclude_list_pending();
    EXPECT_EQ(open_next_source_file(), second);
    std::vector<ReadLine> lines = ReadAll();
    EXPECT_EQ(Lines(lines), "1:p1|2:p2|3:main|");
    EXPECT_EQ(Where(3), "main.c:1");
    a_source_file_entry* p1 = top_level_source_files->first_child;
    ASSERT_NE(p1, nullptr);
    EXPECT_TRUE(p1->flags & sff_preinclude);

    // A preinclude that cannot be found stops the compilation.
    reset_scanner_globals();
    // gone.h is never written, so opening it must fail.
    preinclude_file_names = alloc_include_name_list(Copy(Path("gone.h")));
    OpenPrimary("main2.c", "\n");
    mark_preinclude_list_pending();
    EXPECT_TRUE(Ends([] { open_next_source_file(); }));
    EXPECT_EQ(messages.Tags(), "Pz005");
}

TEST_F(SourceReaderLinesTest, MemoryTextLinesAreHidden) {
    PaSourceLineSequenceQor::HiddenRuns().clear();
    // The text has to be set before a file is opened with osf_memory_text, which reads it instead
    // of a file on disk.
    set_memory_text("#x\r\nint a;\n");
    OpenPrimary("main.c", "main\n");
    ASSERT_TRUE(
        open_source_file_for_input("internal preinclude.h", osf_memory_text | osf_preinclude));
    EXPECT_EQ(Lines(ReadAll()), "1:#x|2:int a;|3:main|");
    // No Pa050 for the memory text's CR LF.
    EXPECT_EQ(messages.Tags(), "");
    // The two memory lines have front-end numbers but no outside number, hence 0. The first line
    // of main.c is number 3 in the front end and 1 outside.
    EXPECT_EQ(PaSourceLineSequenceQor::FromFrontEndSeq(2), 0u);
    EXPECT_EQ(PaSourceLineSequenceQor::FromFrontEndSeq(3), 1u);
    set_memory_text(nullptr);
    PaSourceLineSequenceQor::HiddenRuns().clear();
}

TEST_F(SourceReaderLinesTest, IncludeListingAndDependencyLines) {
    Write("a.h", "#include b.h\n");
    Write("b.h", "b\n");
    Write("once.h", "\n");
    FILE* listing = std::tmpfile();
    FILE* deps = std::tmpfile();
    include_listing_file = listing;
    dependency_output_file = deps;
    dependency_target_name = "main.o";
    OpenPrimary("main.c", "#include a.h\n#include once.h\n#include once.h\n");
    std::vector<ReadLine> lines;
    while (!fetch_source_line(TRUE, FALSE)) {
        std::string text = CurrentLine();
        // The order of the conditions matters: the include is opened for every directive, and the
        // flag is set only when that succeeded and the file is once.h.
        if (text.rfind("#include ", 0) == 0 &&
            open_source_file_for_input(Copy(text.substr(9)), osf_include | osf_guard_detection) &&
            text == "#include once.h")
            curr_source_file_entry()->included_record->flags |= iff_once;
    }
    // Reads a stream from its start and closes it, which also deletes a tmpfile, so it can be used
    // once per stream.
    auto contents = [](FILE* f) {
        std::rewind(f);
        std::string s;
        for (int c; (c = std::fgetc(f)) != EOF;)
            s += static_cast<char>(c);
        std::fclose(f);
        return s;
    };
    // Cleared before the streams are closed, so the reader is not left with a closed stream.
    include_listing_file = nullptr;
    dependency_output_file = nullptr;
    dependency_target_name = nullptr;
    // The listing leaves out the primary file, indents b.h by one blank for its nesting, and names
    // once.h twice although the second include is not read. The dependency output starts with the
    // primary file and names once.h once.
    EXPECT_EQ(contents(listing), Path("a.h") + "\n " + Path("b.h") + "\n" + Path("once.h") + "\n" +
                                     Path("once.h") + "\n");
    EXPECT_EQ(contents(deps), "main.o: " + Path("main.c") + "\nmain.o: " + Path("a.h") +
                                  "\nmain.o: " + Path("b.h") + "\nmain.o: " + Path("once.h") +
                                  "\n");
}

TEST_F(SourceReaderLinesTest, RawListingKeepsThePrimaryFileLines) {
    raw_listing_enabled = TRUE;
    PaSourceLineSequenceQor::SourceLineTexts().clear();
    Write("h.h", "in header\n");
    OpenPrimary("main.c", "one\n#include h.h\nthr?\?=e\n");
    ReadAllFollowingIncludes();
    raw_listing_enabled = FALSE;
    std::string kept;
    for (const auto& [seq, text] : PaSourceLineSequenceQor::SourceLineTexts())
        kept += std::to_string(seq) + ":" + text + "|";
    // Number 3 is missing because that line came from the header. The trigraph is kept as written
    // in the file, not as the reader replaced it.
    EXPECT_EQ(kept, "1:one|2:#include h.h|4:thr?\?=e|");
    EXPECT_EQ(PaSourceLineSequenceQor::PrimaryIncludeDepth, 0);
    PaSourceLineSequenceQor::SourceLineTexts().clear();
}

TEST_F(SourceReaderLinesTest, StringLiteralsGoOnOnTheNextLine) {
    OpenPrimary("s.c", "s = \"ab\ncd\" x\nnext\n");
    ASSERT_FALSE(fetch_source_line(TRUE, FALSE));
    EXPECT_EQ(CurrentLine(), "s = \"ab");
    // Offset 7 is the end of the text read so far, inside the open literal. The continuation puts
    // a backslash and an "n" there in place of the line end, appends the next line, and leaves
    // curr_char_loc just after the closing quote.
    curr_char_loc = line_buffer + 7;
    EXPECT_TRUE(continue_string_on_next_line());
    EXPECT_EQ(CurrentLine(), "s = \"ab\\ncd\" x");
    EXPECT_STREQ(curr_char_loc, " x");
    EXPECT_EQ(Notes(), "2@7=2");
    // The joined line keeps its first number; the line appended took number 2, so the next fetch
    // gives 3.
    EXPECT_EQ(curr_line_seq_number, 1u);
    ASSERT_FALSE(fetch_source_line(TRUE, FALSE));
    EXPECT_EQ(CurrentLine(), "next");
    EXPECT_EQ(curr_line_seq_number, 3u);

    // At the end of the file the literal stays open.
    reset_scanner_globals();
    OpenPrimary("t.c", "\"open\n");
    ASSERT_FALSE(fetch_source_line(TRUE, FALSE));
    // Five characters, the quote and "open", put the position at the end of the line. With no next
    // line the call returns FALSE and changes neither the text nor the notes.
    curr_char_loc = line_buffer + 5;
    EXPECT_FALSE(continue_string_on_next_line());
    EXPECT_EQ(CurrentLine(), "\"open");
    EXPECT_EQ(Notes(), "");
}

} // namespace
