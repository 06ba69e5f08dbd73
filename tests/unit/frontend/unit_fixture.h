#pragma once

// Whole translation units run through the front end: a source file of the
// test's own text in a temporary directory, the language mode to parse it
// in, the tags of the messages it gives, and the reset of every global the
// front end leaves set after a unit.

#include "frontend/scanner_support.h"
#include "parser/PaMisra.h"
#include "parser/qor/decl_spec.h"
#include "parser/qor/fe_init.h"
#include "parser/qor/fe_wrapup.h"
#include "parser/qor/statements_internal.h"
#include "parser/qor/templates.h"
#include "parser/qor/trans_unit.h"

#include <cstdlib>
#include <filesystem>
#include <initializer_list>
#include <fstream>
#include <string>

class WholeUnitTest : public ::testing::Test {
public:
    // ExtendedC is C with the language extensions ("-e").
    enum Mode { C, StrictC, GnuC, ExtendedC, CPlusPlus, StrictCPlusPlus, GnuCPlusPlus };

protected:
    explicit WholeUnitTest(const char* file_name = "unit.c") : file_name_(file_name) {}

    void SetUp() override {
        MsConsoleConcrete::TheConsole().SetRemarksOn(remarks_ ? true : false);
        CaptureConsoleMessages(&messages);
        ASSERT_NO_FATAL_FAILURE(MakeTestDirectory("unit", &dir));
        source = dir + "/" + file_name_;
        ResetSourceFiles();
        if (!initial_working_directory)
            initial_working_directory = absolute_path_name(".");
        trans_unit_registration_closed = FALSE;
        reset_trans_unit_list();
        // Symbols of earlier tests live in regions that are gone.
        no_scope_symbols = no_scope_symbols_tail = nullptr;
        primary_source_file_name = source.c_str();
    }

    void TearDown() override {
        misra_enabled_rules.Clear();
        MsConsoleConcrete::TheConsole().SetRemarksOn(false);
        reset_scanner_globals();
        // The scanner's line buffer is the heap's, not a region's.
        free_memory(line_buffer);
        line_buffer = nullptr;
        line_buffer_size = 0;
        curr_char_loc = nullptr;
        release_il_memory();
        // The routines' local entities of the unit lived in its released memory.
        local_entity_list = nullptr;
        // So are the jumps and labels of a body the unit left unfinished.
        control_flow_reset_for_unit();
        stop_token_stack = nullptr;
        include_suffixes = nullptr;
        implicit_include_suffixes = nullptr;
        quoted_include_dirs = quoted_include_dirs_tail = angle_include_dirs = nullptr;
        host_envir_reset();
        primary_source_file_name = nullptr;
        set_source_file_list(nullptr, 0);
        reset_trans_unit_list();
        trans_unit_registration_closed = FALSE;
        il_header = nullptr;
        is_primary_translation_unit = TRUE;
        switch_il_header_layout();
        target_builtin_preinclude = nullptr;
        language_dialect = ld_c;
        bool_is_keyword_type = FALSE;
        wchar_t_is_keyword_type = FALSE;
        gnu_c_mode = gnu_cplusplus_mode = gnu_mode = FALSE;
        set_default_strict_mode(FALSE);
        set_default_extensions_mode(FALSE);
        targ_pragma_pack_allowed = FALSE;
        default_bitfield_layout_style = 0;
        targ_ptrdiff_t_min = -1 - targ_ptrdiff_t_max;
        targ_minimum_pack_alignment = 1;
        targ_maximum_pack_alignment = 128;
        curr_scope_depth = -1;
        ResetSourceFiles();
        error_init_for_trans_unit();
        std::error_code ignored;
        std::filesystem::remove_all(dir, ignored);
    }

    void Reset() {
        TearDown();
        SetUp();
    }

    // A unit and the tags its parse must give.
    struct TagCase {
        Mode mode;
        const char* text;
        const char* tags;
    };
    // Parses each case as a unit of its own and compares its tags.
    void ExpectTags(std::initializer_list<TagCase> cases) {
        for (const TagCase& c : cases) {
            SCOPED_TRACE(std::string(c.text) + " (mode " + std::to_string(int(c.mode)) + ")");
            EXPECT_EQ(Parse(c.mode, c.text), c.tags);
            Reset();
        }
    }

    // Sets the switches of the mode. The strict and extension modes are set
    // again after the one-time initialization, which reads them.
    static void SetMode(Mode mode) {
        if (mode == CPlusPlus || mode == StrictCPlusPlus || mode == GnuCPlusPlus) {
            language_dialect = ld_cplusplus;
            bool_is_keyword_type = TRUE;
            wchar_t_is_keyword_type = TRUE;
        }
        if (mode == GnuC)
            gnu_c_mode = gnu_mode = TRUE;
        if (mode == GnuCPlusPlus)
            gnu_cplusplus_mode = gnu_mode = TRUE;
        set_default_strict_mode(mode == StrictC || mode == StrictCPlusPlus);
        set_default_extensions_mode(mode == ExtendedC);
    }

    // Parses the text as a whole unit in the mode; returns the tags of the
    // messages, each with its level ("W" warning, "R" remark, "E" error, "D"
    // discretionary error, "?" other, followed by its text).
    std::string Parse(Mode mode, const std::string& text) {
        std::ofstream(source) << text << "\n";
        SetMode(mode);
        fe_one_time_init();
        angle_include_dirs = quoted_include_dirs;
        set_default_strict_mode(mode == StrictC || mode == StrictCPlusPlus);
        set_default_extensions_mode(mode == ExtendedC);
        messages.seen.clear();
        try {
            process_translation_unit(primary_source_file_name, TRUE);
            // The instances' definitions are made by the wrap-up that
            // follows the units.
            if (template_wrapup_ && language_dialect == ld_cplusplus && !preprocess_only)
                instantiate_pending_templates_at_wrapup();
        } catch (const MsConsoleException&) {
        }
        std::string tags;
        for (const SeenMessage& m : messages.seen) {
            if (!remarks_ && m.kind == MsMessageKind::Remark)
                continue;
            // Parts of the compiler that come later say that they are
            // missing; that is no diagnostic of the unit.
            if (!show_missing_parts_ && m.kind == MsMessageKind::InternalError &&
                m.text.find("not available yet") != std::string::npos)
                continue;
            const char* level = m.kind == MsMessageKind::Warning     ? "W"
                                : m.kind == MsMessageKind::Remark    ? "R"
                                : m.kind == MsMessageKind::Error     ? "E"
                                : m.kind == MsMessageKind::SoftError ? "D"
                                                                     : "?";
            tags += (tags.empty() ? "" : " ") + std::string(level) + m.tag;
            if (*level == '?')
                tags += "(" + m.text + ")";
        }
        return tags;
    }

    // Remarks are issued and listed.
    bool remarks_ = true;
    // The internal errors of missing parts are listed too.
    bool show_missing_parts_ = false;
    // The template wrap-up runs after the unit.
    bool template_wrapup_ = false;

    // Static: the console keeps the handler after the test.
    static inline SeenMessages messages;
    std::string dir;
    std::string source;

private:
    const char* file_name_;
};
