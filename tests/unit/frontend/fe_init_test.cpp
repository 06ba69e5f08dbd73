// The front end's initialisation and wrap-up: the keyword table of each
// language mode, the target settings, and a translation unit started from a
// source file and wrapped up.

#include "frontend/unit_fixture.h"
#include "parser/qor/fe_wrapup.h"
#include "parser/qor/folding.h"
#include "parser/qor/trans_corresp.h"
#include "parser/qor/trans_unit.h"
#include "util/GeOutputFiles.h"

#include <filesystem>
#include <fstream>

namespace {

// ---------------------------------------------------------------------------
// The keyword table

class KeywordTableTest : public ScannerTest {
protected:
    // Runs between the modes of one test as well as at its end, so a flag that one mode's setup
    // switched on cannot reach the keyword table of the next.
    void TearDown() override {
        c99_mode = FALSE;
        fixed_point_types_enabled = FALSE;
        ScannerTest::TearDown();
    }

    // The token code of the spelling's keyword entry; -1 when it has none.
    static int TokenOf(const char* name) {
        // The header is used without a null test, so the lookup must yield one even for a spelling
        // that is no keyword. Such a spelling, "class" in C for instance, finds no sk_keyword
        // symbol in the active list and ends at the -1 below.
        identifier_locator locator = null_locator;
        symbol_header* header =
            lookup_identifier_name_entry(name, uint32_t(std::strlen(name)), &locator);
        for (a_symbol* s = header->active; s != nullptr; s = s->next) {
            if (s->kind == sk_keyword)
                return int(s->variant.keyword.token_code);
        }
        return -1;
    }
};

TEST_F(KeywordTableTest, KeywordsOfEachLanguageMode) {
    // The setup member is a plain function pointer, so its lambdas cannot capture anything and
    // work on the global mode flags. A token of -1 means that the spelling has no keyword entry.
    // That differs from tok_unimplemented, which typeid and dynamic_cast get when run-time type
    // information is off: they are still keywords then.
    struct Case {
        const char* mode;
        void (*setup)();
        std::vector<std::pair<const char*, int>> words;
    } cases[] = {
        {"C",
         [] {},
         {{"int", tok_int},
          {"class", -1},
          {"new", -1},
          {"bool", -1},
          {"_Bool", tok_bool_c},
          {"inline", tok_inline},
          {"restrict", -1},
          {"_Complex", -1},
          {"__segment_begin", tok_segment_begin},
          {"__sfs", tok_segment_size}}},
        {"C++ without run-time type information",
         [] {
             CPlusPlus();
             rtti_enabled = FALSE;
         },
         {{"class", tok_class},
          {"new", tok_new},
          {"bool", tok_bool},
          {"typeid", tok_unimplemented},
          {"dynamic_cast", tok_unimplemented},
          {"namespace", tok_namespace}}},
        {"GNU C",
         [] {
             gnu_c_mode = TRUE;
             restrict_keyword_enabled = TRUE;
         },
         {{"inline", tok_inline},
          {"__inline", tok_inline},
          {"__inline__", tok_inline},
          {"typeof", tok_typeof},
          {"__typeof", tok_typeof},
          {"__typeof__", tok_typeof},
          {"__restrict", tok_restrict},
          {"__restrict__", tok_restrict},
          {"restrict", -1},
          {"__extension__", tok_extension}}},
        {"C99 with fixed-point types",
         [] {
             c99_mode = TRUE;
             fixed_point_types_enabled = TRUE;
         },
         {{"_Complex", tok_complex},
          {"__I__", tok_imaginary_i},
          {"inline", tok_inline},
          {"_Fract", tok_fract},
          {"__func__", tok_func}}},
    };
    // The mode flags must be set before init_keywords(), which enters the words according to them.
    // The TearDown() and SetUp() at the end of a turn give the next mode a fresh table, and after
    // the last turn they leave a fixture that the framework can tear down as usual.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mode);
        c.setup();
        init_keywords();
        for (const auto& [word, token] : c.words)
            EXPECT_EQ(TokenOf(word), token) << word;
        // The TearDown() of this class does not itself clear this flag, which the GNU C setup
        // switches on.
        restrict_keyword_enabled = FALSE;
        TearDown();
        SetUp();
    }
}

TEST_F(KeywordTableTest, GnuVariantsStayBelowFiftyCharacters) {
    // The longest variant adds two underscores on both sides: 45 + 4 = 49 characters, the most
    // that is accepted.
    std::string name(45, 'k');
    enter_gnu_keyword_variants(name.c_str(), tok_inline);
    EXPECT_EQ(TokenOf(("__" + name + "__").c_str()), tok_inline);
    // This name has 1 + 46 = 47 characters. A name that already starts with an underscore is
    // measured with the trailing pair alone, 47 + 2 = 49; with a leading pair too it would be 51
    // and fail the assertion.
    std::string underscored = "_" + std::string(46, 'u');
    enter_gnu_keyword_variants(underscored.c_str(), tok_inline);
    EXPECT_EQ(TokenOf((underscored + "__").c_str()), tok_inline);
    // One more character brings both names to the refused length: 46 + 4 = 50 here and 48 + 2 = 50
    // below.
    ExpectAssertion([&] { enter_gnu_keyword_variants((name + "x").c_str(), tok_inline); },
                    "enter_gnu_keyword_variants:");
    ExpectAssertion([&] { enter_gnu_keyword_variants((underscored + "x").c_str(), tok_inline); },
                    "enter_gnu_keyword_variants:");
}

// ---------------------------------------------------------------------------
// Target settings

TEST(TargetInitTest, SignednessAndSizeLimits) {
    // target_init() works on globals that outlive this test, so the base limit is saved here and
    // put back at the end, together with the other settings changed on the way.
    uint64_t saved_base = targ_size_base_limit;
    // A zero size or offset stands for "not set" and is replaced by 0x7FFFFFFF. In the second row
    // 100000 exceeds the limit of 65535 and is cut down to it, while the offset 5 stays. In the
    // third row 1000 is below the limit and stays, yet the result is still 65535: it is the limit
    // that is returned, not the object size.
    struct Case {
        uint64_t object_size;
        uint64_t base_offset;
        uint64_t result;
        uint64_t object_size_after;
        uint64_t base_offset_after;
    } cases[] = {
        {0, 0, 0x7FFFFFFF, 0x7FFFFFFF, 0x7FFFFFFF},
        {100000, 5, 65535, 65535, 5}, // size_t is the target's 16-bit unsigned int
        {1000, 0, 65535, 1000, 0x7FFFFFFF},
    };
    for (const Case& c : cases) {
        targ_largest_object_size = c.object_size;
        targ_largest_base_class_offset = c.base_offset;
        EXPECT_EQ(target_init(), c.result);
        EXPECT_EQ(targ_largest_object_size, c.object_size_after);
        EXPECT_EQ(targ_largest_base_class_offset, c.base_offset_after);
    }
    // target_init() carries the signedness of plain char into int_kind_is_signed, and
    // compute_int_kind_limits() derives the limits from that table, so the calls must come in this
    // order. A signed 8-bit char then has the maximum 127.
    targ_plain_char_is_signed = TRUE;
    target_init();
    EXPECT_EQ(int_kind_is_signed[ik_char], 1);
    compute_int_kind_limits();
    EXPECT_EQ(int_kind_max_value[ik_char], 127u);
    // The cast reads the stored minimum as a signed number. The values show a 16-bit int, and an
    // unsigned long of 32 bits on the next line.
    EXPECT_EQ(int64_t(int_kind_min_value[ik_int]), -32768);
    EXPECT_EQ(int_kind_max_value[ik_unsigned_long], 0xFFFFFFFFu);
    targ_plain_char_is_signed = FALSE;
    // Run again so that the table entry of plain char follows the flag back to unsigned; resetting
    // the flag alone would leave the entry signed.
    target_init();
    // The element after the last integer kind holds the marker 'o', which target_init() checks to
    // see that the table has the right length. With another value there it stops with an internal
    // error, so the marker has to be restored before anything calls it again.
    int_kind_is_signed[number_of_integer_kinds] = 'x';
    ExpectInternalError([] { target_init(); },
                        "target_init: initialization of int_kind_is_signed is not correct");
    int_kind_is_signed[number_of_integer_kinds] = 'o';
    targ_largest_object_size = 0;
    targ_largest_base_class_offset = 0;
    targ_size_base_limit = saved_base;
}

// ---------------------------------------------------------------------------
// A translation unit from start to wrap-up

class FrontEndRunTest : public WholeUnitTest {
protected:
    FrontEndRunTest() : WholeUnitTest("main.c") { remarks_ = false; }

    void SetUp() override {
        WholeUnitTest::SetUp();
        // The temporary stream closes at the end of this statement, so the text is on disk before
        // the front end opens the file. A test that needs another source writes the same path
        // again.
        std::ofstream(source) << "int x;\n";
        fe_one_time_init();
        // Both forms of #include search the same directories in these tests.
        angle_include_dirs = quoted_include_dirs;
    }

    // The steps of process_translation_unit up to the parse, for the primary
    // unit.
    a_token_kind StartUnit() {
        // The order matters: the run is initialised before the unit's record is allocated, and the
        // record is in place before fe_trans_unit_init(), which takes no argument and finds the
        // unit through the globals. The result is the first token of the source.
        is_primary_translation_unit = TRUE;
        fe_run_init();
        trans_unit_registration_closed = TRUE;
        unit = static_cast<trans_unit_record*>(alloc_in_region(0, sizeof(trans_unit_record)));
        // The record's fields, its file scope and its link to a next unit among them, must start
        // out as zero.
        std::memset(unit, 0, sizeof *unit);
        primary_trans_unit = curr_trans_unit = unit;
        fe_trans_unit_init();
        return start_primary_source_and_record_version();
    }

    // Null until StartUnit() has run. Tests that call process_translation_unit() instead reach
    // their unit through primary_trans_unit.
    trans_unit_record* unit = nullptr;
};

TEST_F(FrontEndRunTest, AUnitIsStartedAndWrappedUp) {
    EXPECT_EQ(StartUnit(), tok_int);
    // The unit's file scope is the first level of its scope stack.
    ASSERT_EQ(curr_scope_depth, 0);
    EXPECT_EQ(scope_stack[0].kind, ssk_file);
    ASSERT_NE(unit->file_scope, nullptr);
    EXPECT_EQ(scope_stack[0].assoc_scope, unit->file_scope);
    EXPECT_EQ(region_scopes[file_scope_region], unit->file_scope);
    // The IL records the source, the version and the date.
    ASSERT_NE(il_header, nullptr);
    EXPECT_STREQ(il_header->front_end_version, "3.4.1");
    ASSERT_NE(il_header->primary_source_file, nullptr);
    EXPECT_EQ(il_header->primary_source_file, unit->primary_source_file);
    EXPECT_STREQ(unit->file_name, source.c_str());
    EXPECT_NE(il_header->compilation_date, nullptr);
    EXPECT_TRUE(il_header->not_cplusplus);
    // Made from the name of the source without its directory, with the suffix replaced: main.c
    // gives main.obj.
    EXPECT_STREQ(default_object_file_name, "main.obj");
    EXPECT_TRUE(in_front_end);
    ASSERT_NE(pragma_kind_table[pk_message], nullptr);
    EXPECT_EQ(messages.Tags(), "");

    // Has to come before fe_wrapup(). It leaves the file scope as the one level on the stack,
    // marked for the wrap-up.
    end_of_trans_unit();
    ASSERT_EQ(curr_scope_depth, 0);
    EXPECT_TRUE(scope_stack[0].flags5 & ssf5_wrap_up_file_scope) << "pushed again for the wrap-up";
    EXPECT_NE(unique_module_id(), nullptr);
    // Without errors the wrap-up also walks the file scope for needed
    // entities.
    int saved_errors = front_end_error_count;
    front_end_error_count = 0;
    fe_wrapup();
    front_end_error_count = saved_errors;
    // Depth -1 is the empty stack, since 0 is the file scope. The stack's storage and the blocks
    // of region 1 are checked after release_il_memory(), the step that must leave both pointers
    // null.
    EXPECT_EQ(curr_scope_depth, -1);
    EXPECT_EQ(curr_trans_unit, nullptr);
    EXPECT_EQ(il_header, nullptr);
    release_il_memory();
    EXPECT_EQ(scope_stack, nullptr);
    EXPECT_EQ(region_block_lists[1], nullptr);
}

TEST_F(FrontEndRunTest, TheTargetsPreincludeIsReadFirst) {
    // The setting holds source text, not a file name. StartUnit() has already consumed "long", so
    // the tokens collected below begin with the identifier z and run on into the "int x;" of the
    // file.
    target_builtin_preinclude = "long z;\n";
    EXPECT_EQ(StartUnit(), tok_long);
    std::string kinds;
    while (get_token() != tok_end_of_source)
        kinds += std::string(token_names[curr_token]) + " ";
    EXPECT_EQ(kinds, "identifier ; int identifier ; ");
}

TEST_F(FrontEndRunTest, TheUnitIsParsedToItsEnd) {
    process_translation_unit(primary_source_file_name, TRUE);
    // The streamed text is evaluated when the check fails, so seen[0] is not touched while the
    // list is empty.
    EXPECT_TRUE(messages.seen.empty()) << messages.seen[0].text;
    EXPECT_EQ(curr_token, tok_end_of_source);
    EXPECT_EQ(curr_trans_unit, primary_trans_unit);
    EXPECT_NE(primary_trans_unit, nullptr);
}

TEST_F(FrontEndRunTest, DuplicateSourceFileNames) {
    // Locals: a static list would keep the pointer of an earlier run's name.
    const std::string again = dir + "/./main.c";
    // The list handed over starts at the second element, but the primary name is compared too:
    // "/./main.c" leads to the same file, and the message gives the primary's spelling.
    const char* names[] = {primary_source_file_name, "other.c", again.c_str()};
    set_source_file_list(names + 1, 2);
    EXPECT_TRUE(multiple_trans_units);
    // The error is recorded first and then ends the run by an exception, so the messages can be
    // examined afterwards.
    EXPECT_THROW(check_duplicate_source_file_names(), MsConsoleException);
    EXPECT_EQ(messages.Tags(), "Pz1104");
    EXPECT_NE(messages.seen[0].text.find("file name specified more than once: " + source),
              std::string::npos)
        << messages.seen[0].text;
    // Drops the list, which would otherwise point into the local array and string after the test
    // has ended.
    set_source_file_list(nullptr, 0);
    messages.seen.clear();
    check_duplicate_source_file_names();
    EXPECT_EQ(messages.Tags(), "");
}

TEST_F(FrontEndRunTest, DuplicateSourceFileNamesAreComparedExactly) {
    // Two names that differ in letter case are two files here.
    static std::string lower, upper, again;
    lower = dir + "/a.c";
    upper = dir + "/A.c";
    // Leaves the directory and enters it again by its last component: for a directory /t/u this is
    // /t/u/../u/a.c. It is the file of `lower` under another spelling, so comparing the texts of
    // the names would not find it.
    again = dir + "/../" + std::filesystem::path(dir).filename().string() + "/a.c";
    std::ofstream(lower) << "int a;\n";
    std::ofstream(upper) << "int b;\n";
    // Filled by assignment below because a static initialiser runs once and would keep the primary
    // name of an earlier run.
    static const char* names[] = {nullptr, nullptr, nullptr, nullptr};
    names[0] = primary_source_file_name;
    names[1] = lower.c_str();
    names[2] = upper.c_str();
    set_source_file_list(names + 1, 2);
    check_duplicate_source_file_names();
    EXPECT_EQ(messages.Tags(), "");
    // The second and third name the same file: the error names the second.
    names[2] = again.c_str();
    EXPECT_THROW(check_duplicate_source_file_names(), MsConsoleException);
    ASSERT_EQ(messages.Tags(), "Pz1104");
    EXPECT_NE(messages.seen[0].text.find("file name specified more than once: " + lower),
              std::string::npos)
        << messages.seen[0].text;
    set_source_file_list(nullptr, 0);
}

TEST_F(FrontEndRunTest, PreprocessingOutputIsOpenedAndClosed) {
    std::string output = dir + "/main.i";
    pp_output_file_name = output.c_str();
    open_preprocessing_output();
    ASSERT_NE(pp_output_file, nullptr);
    std::fputs("text\n", pp_output_file);
    StartUnit(); // the run's start opens nothing without the output requested
    end_of_trans_unit();
    fe_wrapup();
    // The wrap-up closes the file and clears the pointer, which also makes the text readable
    // below.
    EXPECT_EQ(pp_output_file, nullptr);
    // Closed whole; the name is the file's once the run keeps it.
    EXPECT_TRUE(GeOutputFiles::KeepTarget(output));
    std::ifstream in(output);
    std::string line;
    std::getline(in, line);
    EXPECT_EQ(line, "text");

    // The source itself may not be overwritten.
    pp_output_file_name = primary_source_file_name;
    EXPECT_THROW(open_preprocessing_output(), MsConsoleException);
    EXPECT_EQ(messages.Tags(), "Pz563");
    // The global must not keep pointing at a name that belongs to this test.
    pp_output_file_name = nullptr;
}

// Several files: an entity of an earlier file whose name a later file gives
// to an entity that may correspond (one with external linkage) is marked as
// having a namesake in another unit when it cannot correspond itself.
TEST_F(FrontEndRunTest, NamesakesInLaterUnitsAreMarked) {
    // Against the second file, helper is a static function and an external one, word a typedef and
    // a variable, and RED an enumerator and a variable; none of these pairs can correspond. The
    // two declarations of shared can, and alone has no partner.
    std::ofstream(source) << "static int helper(void) { return 1; }\n"
                             "typedef int word;\n"
                             "enum colour { RED };\n"
                             "static int alone;\n"
                             "int shared;\n"
                             "int use(void) { return helper() + alone; }\n";
    static std::string second;
    second = dir + "/b.c";
    std::ofstream(second) << "int helper(void) { return 2; }\n"
                             "int word;\n"
                             "int RED;\n"
                             "int shared;\n";
    static const char* names[2];
    names[0] = primary_source_file_name;
    names[1] = second.c_str();
    set_source_file_list(names + 1, 1);
    front_end_error_count = 0;
    // One call handles the listed file as well: its unit is linked behind the primary one, which
    // the check of `next` below relies on.
    process_translation_unit(primary_source_file_name, TRUE);
    ASSERT_EQ(front_end_error_count, 0) << messages.Tags();
    ASSERT_NE(primary_trans_unit->next, nullptr);

    // Routines, variables, types and constants all carry this header, so one test of the flag
    // serves the four kinds.
    auto marked = [](const a_source_corresp& header) {
        return (header.flags2 & scf2_namesake_in_other_unit) != 0;
    };
    // Entities may be unnamed, so the name is tested before strcmp() sees it. The result is null
    // when nothing matches.
    auto routine = [](a_scope* scope, const char* name) -> a_routine* {
        for (a_routine* r = scope->routines; r != nullptr; r = r->next)
            if (r->source_corresp.name && std::strcmp(r->source_corresp.name, name) == 0)
                return r;
        return nullptr;
    };
    auto variable = [](a_scope* scope, const char* name) -> a_variable* {
        for (a_variable* v = scope->variables; v != nullptr; v = v->next)
            if (v->source_corresp.name && std::strcmp(v->source_corresp.name, name) == 0)
                return v;
        return nullptr;
    };
    a_scope* first = primary_trans_unit->file_scope;
    a_scope* later = primary_trans_unit->next->file_scope;
    a_type* word = nullptr;
    a_constant* red = nullptr;
    // The typedef is a tk_typeref type, while the enumeration is an integer type with itf_enum
    // set. RED is its one enumerator and therefore the head of the constant list.
    for (a_type* t = first->types; t != nullptr; t = t->next) {
        if (t->kind == tk_typeref && t->source_corresp.name &&
            std::strcmp(t->source_corresp.name, "word") == 0)
            word = t;
        if (t->kind == tk_integer && (t->variant.integer.int_flags & itf_enum))
            red = t->variant.integer.enum_constants;
    }
    // The pointers are dereferenced below, so a failed lookup has to end the test here.
    ASSERT_TRUE(routine(first, "helper") && word && red && variable(first, "alone") &&
                variable(first, "shared") && routine(later, "helper"));
    EXPECT_TRUE(marked(routine(first, "helper")->source_corresp));
    EXPECT_TRUE(marked(word->source_corresp));
    EXPECT_TRUE(marked(red->source_corresp));
    EXPECT_FALSE(marked(variable(first, "alone")->source_corresp)) << "no namesake";
    EXPECT_FALSE(marked(variable(first, "shared")->source_corresp)) << "corresponds";
    // The mark goes one way: the later helper stays unmarked although the earlier unit has that
    // name too.
    EXPECT_FALSE(marked(routine(later, "helper")->source_corresp));
}

// The request to remove unneeded entities: an error withdraws it; without
// one the wrap-up prunes the file scope, which keeps what the walks reached.
TEST_F(FrontEndRunTest, RemovalOfUnneededEntitiesIsWithdrawnByAnError) {
    for (int errors : {0, 1}) {
        SCOPED_TRACE(errors);
        if (errors != 0) {
            TearDown();
            SetUp();
        }
        remove_unneeded_entities = TRUE;
        front_end_error_count = 0;
        process_translation_unit(primary_source_file_name, TRUE);
        a_scope* scope = primary_trans_unit->file_scope;
        // The parse ran with a count of zero; setting the count by hand here lets the wrap-up see
        // an error without a faulty source.
        front_end_error_count = errors;
        fe_wrapup();
        front_end_error_count = 0;
        // Without an error the request survives the wrap-up, and with one the wrap-up clears it.
        // The variable x must remain in both runs.
        EXPECT_EQ(remove_unneeded_entities, errors == 0);
        ASSERT_NE(scope->variables, nullptr);
        EXPECT_STREQ(scope->variables->source_corresp.name, "x");
        remove_unneeded_entities = FALSE;
    }
}

} // namespace
