#pragma once

// A translation unit ready to scan: the IL and its file scope, the
// identifier table with the keywords of the chosen language, the scanner's
// state, and a source file of the test's own text in a temporary directory.

#include "frontend/il_scope_fixture.h"
#include "frontend/source_reader_support.h"
#include "parser/PaMisra.h"
#include "parser/qor/fe_init.h"
#include "parser/qor/lexical.h"
#include "parser/qor/pragma.h"
#include "parser/qor/symbol_tbl.h"

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

class ScannerTest : public IlScopeTest {
protected:
    void SetUp() override {
        IlScopeTest::SetUp();
        ResetSourceFiles();
        error_init_for_trans_unit();
        CaptureConsoleMessages(&messages);
        ASSERT_NO_FATAL_FAILURE(MakeTestDirectory("scan", &dir));

        if (!initial_working_directory)
            initial_working_directory = absolute_path_name(".");
        a_boolean closed = trans_unit_registration_closed;
        trans_unit_registration_closed = FALSE;
        host_envir_one_time_init();
        host_envir_init_for_trans_unit();
        preproc_one_time_init();
        preproc_init_for_trans_unit();
        sym_tbl_init();
        symbol_tbl_reset();
        symbol_tbl_init_for_trans_unit();
        levels_[0].number = file_scope_number;
        levels_[0].lookup_parent = -1;
        decl_scope_depth = 0;
        reset_lexical_state();
        lexical_init();
        trans_unit_registration_closed = closed;
        lexical_init_for_trans_unit();
        init_pragma_kind_descriptions();
        token_sequence_counter = 0;
        line_sequence_counter = 0;
        curr_line_seq_number = 0;
        curr_diag_pos = null_source_position;
        primary_source_file_name = nullptr;
        PaSourceLineSequenceQor::PrimaryIncludeDepth = 0;
    }

    void TearDown() override {
        reset_scanner_globals();
        free_memory(line_buffer);
        line_buffer = nullptr;
        line_buffer_size = 0;
        curr_char_loc = nullptr;
        curr_line_seq_number = 0;
        line_sequence_counter = 0;
        include_suffixes = nullptr;
        implicit_include_suffixes = nullptr;
        primary_source_file_name = nullptr;
        host_envir_reset();
        misra_enabled_rules.Clear();
        gnu_mode = FALSE;
        gnu_c_mode = FALSE;
        gnu_cplusplus_mode = FALSE;
        language_extensions = FALSE;
        strict_mode = FALSE;
        only_c_mode = FALSE;
        alternative_tokens_enabled = FALSE;
        bool_is_keyword_type = FALSE;
        wchar_t_is_keyword_type = FALSE;
        rtti_enabled = TRUE;
        namespaces_enabled = TRUE;
        in_if_expression = FALSE;
        in_directive_line = FALSE;
        skipping_group = FALSE;
        pp_token_mode = FALSE;
        curr_identifier_locator = null_locator;
        decl_scope_depth = -1;
        std::error_code ignored;
        std::filesystem::remove_all(dir, ignored);
        ResetSourceFiles();
        error_init_for_trans_unit();
        IlScopeTest::TearDown();
    }

    // C++ with the switches the C++ dialects set.
    static void CPlusPlus() {
        language_dialect = ld_cplusplus;
        bool_is_keyword_type = TRUE;
        wchar_t_is_keyword_type = TRUE;
    }

    // The text as a file: with a newline at its end.
    static std::string Lines(const std::string& text) {
        return !text.empty() && text.back() == '\n' ? text : text + "\n";
    }

    // Enters the keywords of the language chosen and opens the text as the
    // primary source file.
    void Open(const std::string& text, const std::string& name = "t.c") {
        init_keywords();
        std::string path = dir + "/" + name;
        std::ofstream(path, std::ios::binary) << text;
        char* copy = static_cast<char*>(alloc_in_region(0, path.size() + 1));
        std::memcpy(copy, path.c_str(), path.size() + 1);
        primary_source_file_name = copy;
        ASSERT_TRUE(open_source_file_for_input(primary_source_file_name, 0));
    }

    // Opens the text and reads its first line as a directive line (as the
    // directive processor does after the "#").
    void OpenDirectiveLine(const std::string& text) {
        Open(Lines(text));
        fetch_source_line(TRUE, FALSE);
        in_directive_line = TRUE;
    }

    // The token kinds up to the newline token of a directive line.
    std::string DirectiveLineKinds(const std::string& text) {
        OpenDirectiveLine(text);
        std::string out;
        while (!Last(get_token()))
            out += std::string(out.empty() ? "" : " ") + token_names[curr_token];
        return out;
    }

    // The spelling of the current token (its kind's name when it has no text).
    static std::string Spelling() {
        if (curr_token_text && curr_token != tok_end_of_source)
            return std::string(curr_token_text, curr_token_length);
        return token_names[curr_token];
    }

    // The token ends what Texts and Kinds read.
    static bool Last(a_token_kind kind) { return kind == tok_end_of_source || kind == tok_newline; }

    // Scans the text to its end (or to a newline token): the spellings,
    // separated by blanks.
    std::string Texts(const std::string& text) {
        Open(Lines(text));
        std::string out;
        while (!Last(get_token()))
            out += (out.empty() ? "" : " ") + Spelling();
        return out;
    }

    // The same with the token kinds' names.
    std::string Kinds(const std::string& text) {
        Open(Lines(text));
        std::string out;
        while (!Last(get_token()))
            out += std::string(out.empty() ? "" : " ") + token_names[curr_token];
        return out;
    }

    // The first token of the text.
    a_token_kind First(const std::string& text) {
        Open(Lines(text));
        return get_token();
    }

    // The tags of the messages seen, separated by blanks.
    std::string Tags() const { return messages.Tags(); }

    SeenMessages messages;
    std::string dir;
};
