/*
 * Exercises the host side of the front end: path names, opening of source and output files, the
 * include search, included-file records, module identifiers and termination signals. The include
 * tests write real files, set up the search lists and push files on the source stack; a search
 * then depends on that stack, and pops undo the pushes. An operation expected to end the
 * compilation is run through Ends, and its message is usually read from messages.seen. Names, the
 * current unit and the working directory are process-wide, so a test that changes directory or
 * points at a local puts things back.
 */
#include "console/MsMessageFormatter.h"
#include "frontend/source_reader_support.h"
#include "parser/qor/error.h"
#include "parser/qor/il.h"
#include "parser/qor/il_alloc.h"
#include "parser/qor/trans_unit.h"
#include "util/GeOutputFiles.h"

#include <csignal>
#include <cstring>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Find searches without pushing anything, so a test can ask several questions from one position in
// the include stack; OpenPrimary and Include are what move that position.
class HostEnvirTest : public SourceReaderTest {
protected:
    // Pushes the primary source file (without reading from it).
    void OpenPrimary(const std::string& path) {
        // The global keeps a bare pointer, so it gets a copy and not the buffer of a string that
        // may be a temporary.
        primary_source_file_name = Copy(path);
        ASSERT_TRUE(open_source_file_for_input(primary_source_file_name, 0));
    }
    // Makes an included file current, found as the directive would find it.
    void Include(const std::string& name, unsigned flags = osf_include) {
        ASSERT_TRUE(open_source_file_for_input(Copy(name), flags | osf_include)) << name;
    }
    // What a search for the name finds: the absolute name, or "Pz..." when it
    // ends the compilation.
    std::string Find(const std::string& name, bool angle, bool next = false) {
        const char* full = nullptr;
        const char* opened = nullptr;
        a_search_dir_entry* found_in = nullptr;
        FILE* file = nullptr;
        // An earlier search may have left messages behind. Comparing the count tells whether this
        // one added its own; if it ended without a message the answer is "ended".
        size_t before = messages.seen.size();
        if (Ends([&] {
                file = open_include_file(name.c_str(), TRUE, angle, next, FALSE, &full, &opened,
                                         &found_in);
            }))
            return messages.seen.size() > before ? messages.seen.back().tag : "ended";
        std::fclose(file);
        return full;
    }
};

// ---------------------------------------------------------------------------
// Path names

TEST_F(HostEnvirTest, PathNameParts) {
    // The extension starts at the last dot of the base name, so x.tar.gz has .gz and the dot in
    // dir.d/noext does not count. The directory part keeps its final slash.
    struct Case {
        const char* path;
        const char* base;
        const char* extension;
        const char* directory;
    } cases[] = {
        {"dir/sub/file.c", "file.c", ".c", "dir/sub/"},
        {"/abs/x.tar.gz", "x.tar.gz", ".gz", "/abs/"},
        {"noext", "noext", "", ""},
        {"dir.d/noext", "noext", "", "dir.d/"},
        {"-", "-", "", ""},
        // A backslash is an ordinary character of a name on this host.
        {"a\\b.h", "a\\b.h", ".h", ""},
        {"c:x.h", "c:x.h", ".h", ""},
    };
    for (const Case& c : cases) {
        EXPECT_STREQ(base_file_name(c.path), c.base) << c.path;
        EXPECT_STREQ(file_name_extension(c.path), c.extension) << c.path;
        EXPECT_STREQ(interned_directory_part(c.path), c.directory) << c.path;
        EXPECT_STREQ(copy_directory_part(c.path), c.directory) << c.path;
    }
    // Equal directory parts are one string.
    EXPECT_EQ(interned_directory_part("dir/sub/a.h"), interned_directory_part("dir/sub/b.h"));
    // These compare addresses, not text: interned parts can be tested for equality by pointer.
    EXPECT_NE(interned_directory_part("dir/sub/a.h"), interned_directory_part("dir/a.h"));

    // The directory is dropped along with the old extension; a name without one just gains the new
    // one.
    EXPECT_STREQ(replace_file_extension("dir/name.c", ".obj"), "name.obj");
    EXPECT_STREQ(replace_file_extension("noext", ".i"), "noext.i");
    // A slash is put in between just where it is missing, and an empty directory adds none, since
    // /a.h would name a file in the root.
    EXPECT_STREQ(make_path_name("inc", "a.h", nullptr)->data, "inc/a.h");
    EXPECT_STREQ(make_path_name("inc/", "a.h", nullptr)->data, "inc/a.h");
    EXPECT_STREQ(make_path_name("", "a.h", nullptr)->data, "a.h");
    EXPECT_TRUE(is_absolute_path_name("/x"));
    EXPECT_FALSE(is_absolute_path_name("x/y"));
    EXPECT_FALSE(is_absolute_path_name("c:\\x"));
}

TEST_F(HostEnvirTest, FullPathNames) {
    std::string cwd = initial_working_directory;
    EXPECT_STREQ(full_path_name("-", FALSE), "-");
    EXPECT_EQ(std::string(full_path_name("a/./b/../c.h", FALSE)), cwd + "/a/c.h");
    EXPECT_STREQ(full_path_name("/x//y/./z/../w.h", FALSE), "/x/y/w.h");
    EXPECT_STREQ(full_path_name("/../..", FALSE), "/");
    // No limit on the length of a name.
    std::string deep = "/" + std::string(300, 'd') + "/" + std::string(300, 'e') + "/f.c";
    EXPECT_EQ(std::string(full_path_name(deep.c_str(), FALSE)), deep);
    char* heap = full_path_name("/p/q.c", TRUE);
    EXPECT_STREQ(heap, "/p/q.c");
    free_memory(heap);
}

TEST_F(HostEnvirTest, FileNamesDenoteTheSameFile) {
    std::string t = Write("t.c", "int t;\n");
    Write("T.c", "int T;\n");
    Write("sub/u.h", "\n");
    // A symbolic link and a hard link have names of their own, so the rows that use them pass when
    // the files themselves are compared and not their names.
    ASSERT_EQ(symlink(t.c_str(), Path("link.c").c_str()), 0);
    ASSERT_EQ(link(t.c_str(), Path("hard.c").c_str()), 0);
    struct Case {
        std::string a;
        std::string b;
        bool equal;
    } cases[] = {
        {t, Path("./t.c"), true},
        {t, Path("sub/../t.c"), true},
        {t, Path("link.c"), true},
        {t, Path("hard.c"), true},
        // Names that differ in case are two files here.
        {t, Path("T.c"), false},
        {t, Path("sub/u.h"), false},
        // Names of files that do not exist are compared in their canonical
        // form, exactly.
        {Path("none/../x.h"), Path("x.h"), true},
        {Path("x.h"), Path("X.h"), false},
        {"-", "-", true},
        {"-", t, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(file_names_equal(c.a.c_str(), c.b.c_str()) != 0, c.equal) << c.a << " " << c.b;
}

// ---------------------------------------------------------------------------
// Opening files

TEST_F(HostEnvirTest, OpeningSourceFilesIsCounted) {
    std::string file = Write("a.c", "int a;\n");
    std::filesystem::create_directories(Path("adir"));
    struct Case {
        std::string name;
        bool opens;
        bool open_failed;
        bool not_regular;
        bool empty;
    } cases[] = {
        {file, true, false, false, false},
        {"", false, false, false, true},
        {Path("missing.c"), false, true, false, false},
        {Path("adir"), false, false, true, false},
    };
    for (const Case& c : cases) {
        // The counters run on through the process, so the test looks at how far they move. One of
        // the two goes up by one per call, and an empty name counts as a failure.
        unsigned opened = source_files_opened;
        unsigned failed = source_files_failed;
        // -1 counts as set in the checks below, so a flag that the call leaves alone fails the
        // rows that expect it clear.
        a_boolean open_failed = -1, not_regular = -1, empty = -1;
        FILE* f = open_source_file(c.name.c_str(), &open_failed, &not_regular, &empty);
        EXPECT_EQ(f != nullptr, c.opens) << c.name;
        EXPECT_EQ(open_failed != 0, c.open_failed) << c.name;
        EXPECT_EQ(not_regular != 0, c.not_regular) << c.name;
        EXPECT_EQ(empty != 0, c.empty) << c.name;
        EXPECT_EQ(source_files_opened, opened + (c.opens ? 1 : 0)) << c.name;
        EXPECT_EQ(source_files_failed, failed + (c.opens ? 0 : 1)) << c.name;
        if (f)
            std::fclose(f);
    }
}

TEST_F(HostEnvirTest, OutputNeverOverwritesTheSource) {
    std::string source = Write("t.c", "int t;\n");
    ASSERT_EQ(symlink(source.c_str(), Path("link.c").c_str()), 0);
    ASSERT_EQ(link(source.c_str(), Path("hard.c").c_str()), 0);
    // Relative names are wanted below, so the test moves into the fixture's directory and goes
    // back at the end.
    std::string cwd = initial_working_directory;
    ASSERT_EQ(chdir(dir.c_str()), 0);
    primary_source_file_name = "t.c";
    std::filesystem::create_directories(Path("sub"));
    // Six ways to reach t.c, by relative and absolute name, by symbolic link and by hard link. A
    // refusal sets invalid and leaves failed clear, which tells it from an open that went wrong.
    for (const std::string& name :
         {std::string("t.c"), std::string("./t.c"), std::string("sub/../t.c"),
          std::string("link.c"), std::string("hard.c"), source}) {
        a_boolean failed = FALSE, invalid = FALSE;
        EXPECT_EQ(open_output_file(name.c_str(), FALSE, FALSE, &failed, &invalid), nullptr) << name;
        EXPECT_TRUE(invalid) << name;
        EXPECT_FALSE(failed) << name;
    }
    // Opening for writing would have emptied the file, so its text shows that no attempt got that
    // far.
    std::ifstream in(source);
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_EQ(text, "int t;\n");

    // Another name is opened (with the mode asked for); the file takes its
    // name when it is kept, not before.
    a_boolean failed = FALSE, invalid = FALSE;
    FILE* out = open_output_file("t.i", FALSE, TRUE, &failed, &invalid);
    ASSERT_NE(out, nullptr);
    EXPECT_FALSE(invalid);
    std::fputs("x", out);
    std::rewind(out);
    EXPECT_EQ(std::fgetc(out), 'x');
    EXPECT_TRUE(close_output_file(out));
    // A closed file is still not visible under its name; KeepTarget is what puts it there, so a
    // run that stops early leaves no t.i.
    EXPECT_FALSE(is_regular_file("t.i"));
    EXPECT_TRUE(GeOutputFiles::KeepTarget("t.i"));
    EXPECT_TRUE(is_regular_file("t.i"));
    EXPECT_EQ(open_output_file("nodir/t.i", FALSE, FALSE, &failed, &invalid), nullptr);
    EXPECT_TRUE(failed);
    EXPECT_FALSE(invalid);
    ASSERT_EQ(chdir(cwd.c_str()), 0);
}

TEST_F(HostEnvirTest, DirectoryTests) {
    std::string file = Write("f.c", "\n");
    EXPECT_TRUE(is_directory(dir.c_str()));
    // A trailing slash is enough to be taken for a directory, even though nothing here creates
    // not/there.
    EXPECT_TRUE(is_directory("not/there/"));
    EXPECT_FALSE(is_directory(file.c_str()));
    EXPECT_TRUE(is_regular_file(file.c_str()));
    EXPECT_FALSE(is_regular_file(dir.c_str()));
    time_t when = 0;
    EXPECT_TRUE(is_existing_regular_file(file.c_str(), &when));
    EXPECT_NE(when, 0);

    std::string missing = Path("nowhere");
    EXPECT_TRUE(Ends([&] { change_directory(missing.c_str()); }));
    ASSERT_EQ(messages.seen.size(), 1u);
    EXPECT_EQ(messages.seen[0].tag, "Pz641");
    EXPECT_NE(messages.seen[0].text.find("\"" + missing + "\" is not a valid directory"),
              std::string::npos)
        << messages.seen[0].text;
}

// ---------------------------------------------------------------------------
// The include search

TEST_F(HostEnvirTest, IncludeSearchOrder) {
    // main/main.c includes ../inc/b.h, which includes sub/c.h; -I I1 -I I2.
    std::string main = Write("main/main.c", "\n");
    // The same names are placed in several directories, so the path that is found tells which
    // directory won: a.h exists in main, inc and I1.
    Write("main/a.h", "\n");
    Write("main/p.h", "\n");
    Write("inc/b.h", "\n");
    Write("inc/a.h", "\n");
    Write("inc/o.h", "\n");
    Write("inc/sub/c.h", "\n");
    Write("I1/a.h", "\n");
    Write("I1/q.h", "\n");
    Write("I1/n.h", "\n");
    Write("I2/q.h", "\n");
    Write("I2/n.h", "\n");
    Write("I2/r.h", "\n");
    SetUpSearchLists(main, {Path("I1"), Path("I2")});
    OpenPrimary(main);
    struct Case {
        const char* name;
        bool angle;
        const char* found;
    } from_main[] = {
        {"a.h", false, "main/a.h"}, // the primary file's directory first
        {"q.h", false, "I1/q.h"},   // then the command-line directories in order
        {"r.h", false, "I2/r.h"},
        {"a.h", true, "I1/a.h"}, // angle brackets: the command-line directories only
        {"p.h", true, "Pz005"},
        {"none.h", false, "Pz005"},
    };
    // An expected value beginning with P is a message tag; the rest are paths under the fixture's
    // directory. Relative names in the table must therefore not begin with a capital P.
    for (const Case& c : from_main)
        EXPECT_EQ(Find(c.name, c.angle), c.found[0] == 'P' ? c.found : Path(c.found))
            << c.name << (c.angle ? " <>" : " \"\"");

    // ../inc/b.h is found from main/, then sub/c.h from inc/. Quoted searches now go through
    // inc/sub, inc, main, I1 and I2 in that order.
    Include("../inc/b.h");
    Include("sub/c.h");
    Case from_c[] = {
        {"a.h", false, "inc/a.h"}, // an outer includer's directory before the primary's
        {"o.h", false, "inc/o.h"}, {"p.h", false, "main/p.h"},
        {"q.h", false, "I1/q.h"},  {"a.h", true, "I1/a.h"},
    };
    for (const Case& c : from_c)
        EXPECT_EQ(Find(c.name, c.angle), c.found[0] == 'P' ? c.found : Path(c.found))
            << c.name << (c.angle ? " <>" : " \"\"");
    pop_source_file();
    pop_source_file();
    // Back in the primary file, its directory heads the search again.
    EXPECT_EQ(Find("a.h", false), Path("main/a.h"));

    // #include_next goes on after the directory where the current file was
    // found; in the primary file (not found through a directory) there is
    // nothing to go on with.
    EXPECT_EQ(Find("n.h", false, true), "Pz182");
    // Found in I1, so #include_next continues with I2. The starting point belongs to the current
    // file and not to the name asked for, which is why q.h, though also in I1, is found in I2.
    Include("n.h");
    EXPECT_EQ(curr_source_file_entry()->full_name, Path("I1/n.h"));
    EXPECT_EQ(Find("n.h", false, true), Path("I2/n.h"));
    EXPECT_EQ(Find("q.h", false, true), Path("I2/q.h"));
    // Now the current file comes from I2, the last directory, and nothing is left to search.
    Include("n.h", osf_include_next);
    EXPECT_EQ(curr_source_file_entry()->full_name, Path("I2/n.h"));
    EXPECT_EQ(Find("n.h", false, true), "Pz182");
    pop_source_file();
    pop_source_file();
    pop_source_file();
    // The three pops removed both n.h files and the primary file; -1 is the depth of an empty
    // stack.
    EXPECT_EQ(source_file_stack_depth, -1);
}

TEST_F(HostEnvirTest, AngleIncludeWithoutDirectoriesStops) {
    std::string main = Write("main.c", "\n");
    Write("a.h", "\n");
    SetUpSearchLists(main, {});
    OpenPrimary(main);
    // An empty list gets its own message instead of Pz005. The quoted form below still finds a.h,
    // because the primary file's directory is on the quoted list.
    EXPECT_EQ(Find("a.h", true), "Pz182");
    EXPECT_NE(messages.seen.back().text.find(
                  "could not open source file \"a.h\" (no directories in search list)"),
              std::string::npos)
        << messages.seen.back().text;
    EXPECT_EQ(Find("a.h", false), Path("a.h"));
}

TEST_F(HostEnvirTest, MissingHeaderStopsTheCompilation) {
    std::string main = Write("main.c", "#include \"missing.h\"\n");
    SetUpSearchLists(main, {Path("inc")});
    OpenPrimary(main);
    // Reads the line holding the directive, because the message prints it. Column 10, set next, is
    // the opening quote: #include and a space take nine columns, and with the two-space indent the
    // caret stands after eleven blanks.
    ASSERT_FALSE(fetch_source_line(TRUE, FALSE));
    curr_diag_pos = a_source_position{1, 10};
    unsigned failed = source_files_failed;
    // As the user sees it.
    MsMessageHandlerStdout plain;
    std::ostringstream text;
    plain.SetOutputStream(text);
    // The collecting handler is replaced for a while so that the finished text can be compared. It
    // has to be put back before plain goes out of scope, since the console was given its address.
    MsConsoleConcrete::TheConsole().SetMessageHandler(&plain);
    EXPECT_TRUE(Ends([] { open_source_file_for_input("missing.h", osf_include); }));
    EXPECT_EQ(text.str(), "\n  #include \"missing.h\"\n           ^\n\"" + main +
                              "\",1  Fatal error[Pz005]: could not open source file\n"
                              "          \"missing.h\": No such file or directory\n"
                              "Fatal error detected, aborting.\n");
    // Both directories were tried.
    EXPECT_EQ(source_files_failed, failed + 2);
    MsConsoleConcrete::TheConsole().SetMessageHandler(&messages);
}

TEST_F(HostEnvirTest, SuffixesOfHeaderNames) {
    std::string main = Write("main.c", "\n");
    Write("D1/iostream.stdh", "\n");
    Write("D2/iostream", "\n");
    Write("D1/vector", "\n");
    Write("D1/vector.stdh", "\n");
    Write("D2/x.CXX", "\n");
    Write("D2/x.CPP", "\n");
    // There is no plain.h, so the search for that name below would succeed if a suffix were added
    // to a name that has an extension.
    Write("D2/plain.h.stdh", "\n");
    SetUpSearchLists(main, {Path("D1"), Path("D2")});
    OpenPrimary(main);
    // A name without extension is tried with each suffix in one directory
    // before the next directory.
    EXPECT_EQ(Find("iostream", true), Path("D1/iostream.stdh"));
    EXPECT_EQ(Find("vector", true), Path("D1/vector"));
    // A name with an extension is tried as it is.
    EXPECT_EQ(Find("plain.h", true), "Pz005");

    // Template definition files: x.C, x.CPP, x.CXX, x.CC in each directory;
    // none is no error.
    const char* full = nullptr;
    const char* opened = nullptr;
    a_search_dir_entry* found_in = nullptr;
    size_t seen = messages.seen.size();
    // The extension of x.h is replaced. D1 has no match; D2 has both x.CPP and x.CXX, and .CPP is
    // tried earlier. found_in then names the second entry of the angle list.
    FILE* f = open_include_file("x.h", TRUE, TRUE, FALSE, TRUE, &full, &opened, &found_in);
    ASSERT_NE(f, nullptr);
    std::fclose(f);
    EXPECT_EQ(std::string(full), Path("D2/x.CPP"));
    EXPECT_EQ(found_in, angle_include_dirs->next);
    // Null with no new message: unlike an ordinary include that is missing, this one lets the
    // compilation go on.
    EXPECT_EQ(open_include_file("y.h", TRUE, TRUE, FALSE, TRUE, &full, &opened, &found_in),
              nullptr);
    EXPECT_EQ(messages.seen.size(), seen);
}

TEST_F(HostEnvirTest, StandardInputIsTheNameMinus) {
    const char* full = nullptr;
    const char* opened = nullptr;
    a_search_dir_entry* found_in = nullptr;
    EXPECT_EQ(open_include_file("-", FALSE, FALSE, FALSE, FALSE, &full, &opened, &found_in), stdin);
    EXPECT_STREQ(full, "-");
    EXPECT_STREQ(opened, "-");
}

TEST_F(HostEnvirTest, SearchListEntriesFollowTheFileStack) {
    std::string main = Write("m/main.c", "\n");
    Write("m/a/x.h", "\n");
    Write("m/a/b/y.h", "\n");
    SetUpSearchLists(main, {Path("I")});
    OpenPrimary(main);
    auto fronts = [] {
        std::string s;
        for (a_search_dir_entry* e = quoted_include_dirs; e; e = e->next)
            s += std::string(e->name) + "|";
        return s;
    };
    std::string base = Path("m/") + "|" + Path("I") + "|";
    EXPECT_EQ(fronts(), base);
    // Each include puts its file's directory in front: x.h adds m/a/ and y.h, found from there,
    // adds m/a/b/. The pops take them off in reverse, and the angle list still starts at I.
    Include("a/x.h");
    Include("b/y.h");
    EXPECT_EQ(fronts(), Path("m/a/b/") + "|" + Path("m/a/") + "|" + base);
    EXPECT_EQ(angle_include_dirs->name, Path("I"));
    pop_source_file();
    EXPECT_EQ(fronts(), Path("m/a/") + "|" + base);
    pop_source_file();
    EXPECT_EQ(fronts(), base);
    // A front that does not match the including file is a broken invariant.
    push_file_directory("/elsewhere/");
    // Two entries have been pushed and the name given matches neither, so the pop stops with an
    // internal error instead of removing the wrong directory.
    push_file_directory("/other/");
    ExpectInternalError([] { pop_file_directory("/mismatch/"); },
                        "assertion failed: pop_file_directory:");
}

// ---------------------------------------------------------------------------
// The included-name list

TEST_F(HostEnvirTest, IncludedNamesAndSkipping) {
    std::string a = Write("a.h", "\n");
    Write("b.h", "\n");
    ASSERT_EQ(symlink(a.c_str(), Path("alias.h").c_str()), 0);
    an_included_file_record* first = nullptr;
    an_included_file_record* again = nullptr;
    // The last argument says whether a missing name is entered. With FALSE the record pointer
    // stays null; with TRUE the call still returns false, meaning not there before, but hands back
    // the new record.
    EXPECT_FALSE(find_include_file_entry(a.c_str(), &first, FALSE));
    EXPECT_EQ(first, nullptr);
    EXPECT_FALSE(find_include_file_entry(a.c_str(), &first, TRUE));
    ASSERT_NE(first, nullptr);
    // The alias is a link to a.h, so it leads to the existing record and not to a second one.
    EXPECT_TRUE(find_include_file_entry(Path("./alias.h").c_str(), &again, FALSE));
    EXPECT_EQ(again, first);
    an_included_file_record* other = nullptr;
    EXPECT_FALSE(enter_include_file_name(Path("b.h").c_str(), &other));
    EXPECT_NE(other, first);
    EXPECT_EQ(first->next, other);

    struct Case {
        uint8_t flags;
        const char* guard;
        bool skippable;
    } cases[] = {
        {iff_once, nullptr, true},
        {iff_once | iff_ifndef_guard, "H", true},
        {0, nullptr, false},
        {iff_guarded, nullptr, false},                // wholly guarded, but no guard macro kind
        {iff_ifndef_guard, "H", false},               // guard seen, but not wholly enclosing
        {iff_guarded | iff_ifndef_guard, "H", false}, // #ifndef H: H is not a macro here
        {iff_guarded | iff_ifdef_guard, "H", true},   // #ifdef H with H undefined
    };
    // One record is reused, with its flags and guard overwritten for each row. iff_once is enough
    // by itself, while a guard needs both the wholly-guarded flag and the right state of its
    // macro.
    for (const Case& c : cases) {
        first->flags = c.flags;
        first->guard_macro_name = c.guard;
        EXPECT_EQ(included_file_is_skippable(first) != 0, c.skippable) << int(c.flags);
    }
}

// ---------------------------------------------------------------------------
// Module identifier, CRC, character constants

TEST_F(HostEnvirTest, Crc32) {
    EXPECT_EQ(crc32_of_string("", 0), 0u);
    EXPECT_EQ(crc32_of_string("123456789", 0), 0xCBF43926u);
    // A result can be passed back in as the start value, so a string may be hashed in pieces.
    EXPECT_EQ(crc32_of_string("6789", crc32_of_string("12345", 0)), 0xCBF43926u);
}

TEST_F(HostEnvirTest, UniqueModuleIdentifier) {
    // A minimal translation unit on the stack, holding just a file scope and its lists.
    // curr_trans_unit points at it until the end of the test, where it is cleared.
    a_scope file_scope{};
    file_scope.kind = sck_file;
    trans_unit_record unit{};
    unit.file_scope = &file_scope;
    curr_trans_unit = &unit;
    a_routine* local = alloc_routine();
    local->storage_kind = 1; // static: not external
    local->source_corresp.name = const_cast<char*>("helper");
    // An external routine the unit only declares (as a header's prototypes
    // are) is skipped: another unit may define it.
    a_routine* declared = alloc_routine();
    declared->storage_kind = 3;
    declared->source_corresp.name = const_cast<char*>("_Mul32u");
    a_routine* routine = alloc_routine();
    routine->storage_kind = 3;
    routine->source_corresp.name = const_cast<char*>("main");
    routine->source_corresp.flags3 |= scf3_defined;
    // The two routines to be skipped come first, so main is reached by passing over a static one
    // and a declared one.
    local->next = declared;
    declared->next = routine;
    file_scope.routines = local;

    primary_source_file_name = "dir/foo.c";
    // 5 is the length of foo.c, whose dot becomes an underscore and whose directory is dropped;
    // main is the first external routine defined.
    EXPECT_STREQ(unique_module_id(), "_5_foo_c_main");
    // Once the identifier has been made it can no longer be preset; presetting has to come before
    // the first use.
    ExpectInternalError([] { preset_unique_module_id("x"); },
                        "assertion failed: preset_unique_module_id:");

    // Forgets the identifier of the previous unit, so that the next call works it out afresh.
    host_envir_init_for_trans_unit();
    routine->source_corresp.name = const_cast<char*>("handle_interrupt");
    primary_source_file_name = "t.c";
    char expected[32];
    // This longer name goes in as eight hex digits of its CRC instead of being spelled out as main
    // was.
    std::snprintf(expected, sizeof expected, "_3_t_c_%08x", crc32_of_string("handle_interrupt", 0));
    EXPECT_STREQ(unique_module_id(), expected);

    host_envir_init_for_trans_unit();
    preset_unique_module_id("given");
    EXPECT_STREQ(unique_module_id(), "given");

    // Variables count when no routine does; an unnamed one is a broken
    // invariant.
    host_envir_init_for_trans_unit();
    // Cuts the list after the static routine, so no routine qualifies and the variable is
    // considered.
    local->next = nullptr;
    a_variable* variable = alloc_variable(3);
    variable->source_corresp.name = const_cast<char*>("v");
    file_scope.variables = variable;
    EXPECT_STREQ(first_external_entity_name(&file_scope), "v");
    variable->source_corresp.name = nullptr;
    ExpectInternalError([&] { first_external_entity_name(&file_scope); },
                        "assertion failed: first_external_entity_name:");
    file_scope.variables = nullptr;

    // Without an external entity: the source's time and the working
    // directory, hashed.
    std::string source = Write("m.c", "\n");
    primary_source_file_name = Copy(source);
    // The hash depends on when and where the test runs, so just the shape is checked: seven
    // characters of prefix and eight hex digits make 15.
    std::string id = unique_module_id();
    EXPECT_EQ(id.substr(0, 7), "_3_m_c_");
    EXPECT_EQ(id.size(), 15u);
    EXPECT_EQ(id.find_first_not_of("0123456789abcdef", 7), std::string::npos) << id;
    curr_trans_unit = nullptr;
}

TEST_F(HostEnvirTest, MulticharacterConstants) {
    const unsigned char ab[] = {'a', 'b'};
    a_boolean saved = targ_little_endian;
    targ_little_endian = FALSE;
    // Big-endian puts the first character in the high byte: 0x61, then 0x62. Little-endian
    // reverses them.
    EXPECT_EQ(multichar_constant_value(ab, 2), 0x6162u);
    targ_little_endian = TRUE;
    EXPECT_EQ(multichar_constant_value(ab, 2), 0x6261u);
    targ_little_endian = saved;
    a_boolean invalid = FALSE;
    EXPECT_EQ(multibyte_char_length("abc", &invalid), 1);
    EXPECT_FALSE(invalid);
}

// ---------------------------------------------------------------------------
// Interrupts

TEST_F(HostEnvirTest, ErrorSummary) {
    struct Case {
        unsigned long errors;
        unsigned long catastrophes;
        const char* name;
        const char* text;
    } cases[] = {
        {0, 0, "t.c", ""},
        {1, 0, "t.c", "1 error detected in the compilation of \"t.c\".\n"},
        {2, 1, "t.c",
         "2 errors and 1 catastrophic error detected in the compilation of \"t.c\".\n"},
        {0, 3, "-", "3 catastrophic errors detected in this compilation.\n"},
        {12, 0, "", "12 errors detected in this compilation.\n"},
    };
    // Zero counts are left out, with no text at all when both are zero; one takes the singular,
    // and the name - or an empty name becomes "this compilation".
    for (const Case& c : cases) {
        char buffer[200];
        size_t n = format_error_summary(buffer, sizeof buffer, c.errors, c.catastrophes, c.name);
        EXPECT_EQ(std::string(buffer, n), c.text);
    }
    char small[8];
    // Eight bytes hold seven characters and the terminator. The return value is the length stored,
    // not the length the full text would have had.
    EXPECT_EQ(format_error_summary(small, sizeof small, 5, 0, "t.c"), 7u);
    EXPECT_STREQ(small, "5 error");
}

TEST_F(HostEnvirTest, InterruptRemovesUnfinishedOutputAndExits4) {
    std::string source = Write("t.c", "\n");
    std::string output = Path("t.i");
    std::string kept = Path("kept.i");
    // Runs in the child process that EXPECT_EXIT starts, so the handlers, the globals and the
    // signal do not touch the test process. The files it makes are on disk and are examined after
    // it has ended.
    auto interrupted_run = [&] {
        primary_source_file_name = "t.c";
        front_end_error_count = 2;
        catastrophe_count = 0;
        a_boolean failed = FALSE, invalid = FALSE;
        FILE* done = open_output_file(kept.c_str(), FALSE, FALSE, &failed, &invalid);
        std::fputs("complete\n", done);
        close_output_file(done);
        GeOutputFiles::KeepTarget(kept);
        FILE* out = open_output_file(output.c_str(), FALSE, FALSE, &failed, &invalid);
        std::fputs("half", out);
        std::fflush(out);
        host_envir_early_init();
        std::raise(SIGINT);
    };
    // The anchors make the pattern cover the whole error output: the summary for two errors and
    // the closing line.
    EXPECT_EXIT(interrupted_run(), ::testing::ExitedWithCode(4),
                "^\n2 errors detected in the compilation of \"t.c\".\nCompilation terminated.\n$");
    EXPECT_FALSE(std::filesystem::exists(output));
    EXPECT_TRUE(std::filesystem::exists(kept));
    EXPECT_TRUE(std::filesystem::exists(source));
    // The unfinished output's temporary went too.
    for (const auto& entry : std::filesystem::directory_iterator(dir))
        EXPECT_NE(entry.path().filename().string()[0], '.') << entry.path();
}

TEST_F(HostEnvirTest, AnIgnoredInterruptHangupOrQuitStaysIgnored) {
    // A background or nohup run ignores these from the start; SIGTERM is
    // always handled.
    for (int ignored : {SIGINT, SIGHUP, SIGQUIT}) {
        // This test changes handlers in its own process, so the four dispositions are saved and
        // put back.
        struct sigaction saved[4] {};
        for (int i = 0; i < 4; ++i)
            sigaction(kGeTerminationSignals[i], nullptr, &saved[i]);
        std::signal(ignored, SIG_IGN);
        // SIGTERM is ignored beforehand too, which shows that the initialization takes it over
        // regardless.
        std::signal(SIGTERM, SIG_IGN);
        host_envir_early_init();
        for (int i = 0; i < 4; ++i) {
            int signal_number = kGeTerminationSignals[i];
            struct sigaction now {};
            sigaction(signal_number, nullptr, &now);
            if (signal_number == ignored)
                EXPECT_EQ(now.sa_handler, SIG_IGN) << signal_number;
            else
                EXPECT_EQ(now.sa_handler, &terminate_on_signal) << signal_number;
            // Restored as soon as it has been checked, so the next round begins from the original
            // dispositions.
            sigaction(signal_number, &saved[i], nullptr);
        }
    }
}

} // namespace
