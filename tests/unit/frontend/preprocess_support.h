#pragma once

// A translation unit ready to preprocess: the scanner fixture with the
// predefined macros entered, and the preprocessing output caught in a
// temporary file.

#include "frontend/scanner_support.h"
#include "parser/qor/decl_spec.h"
#include "parser/qor/macro.h"
#include "parser/qor/preproc.h"

#include <cstdio>
#include <string>

class PreprocessTest : public ScannerTest {
protected:
    void SetUp() override {
        ScannerTest::SetUp();
        macro_init_for_trans_unit();
        reset_pp_output_state_for_test();
    }

    void TearDown() override {
        if (pp_output_file) {
            std::fclose(pp_output_file);
            pp_output_file = nullptr;
        }
        generate_pp_output = FALSE;
        preprocess_only = FALSE;
        pp_line_directives = FALSE;
        keep_comments = FALSE;
        command_line_macro_definitions = nullptr;
        command_line_macro_definition_count = 0;
        command_line_macro_undefinitions = nullptr;
        command_line_macro_undefinition_count = 0;
        no_path_in_file_macros = FALSE;
        gnu_mode = FALSE;
        gnu_c_mode = FALSE;
        set_language_extensions_mode(0);
        macro_expansion_depth = 0;
        ScannerTest::TearDown();
    }

    static void reset_pp_output_state_for_test() {
        pp_output_line_counter = 1;
        pp_output_at_line_start = TRUE;
        pp_line_written = FALSE;
        pp_blank_insertion_off = FALSE;
    }

    // The vendor extensions, and the GNU C mode (the dialect flags follow).
    static void Extensions(bool extensions, bool gnu) {
        gnu_mode = gnu;
        gnu_c_mode = gnu;
        set_language_extensions_mode(extensions ? 1 : 0);
    }

    // The macros every unit starts with (a fixed date and time).
    void Predefine() {
        init_keywords();
        enter_predefined_macros("Sat Dec  5 19:12:00 2026\n");
    }

    // Writes a file of the test's directory (a header to include).
    void Write(const std::string& name, const std::string& text) {
        std::ofstream(dir + "/" + name, std::ios::binary) << text;
    }

    // Opens the primary source with its directory as the search list of both
    // include forms.
    void OpenSource(const std::string& text, const std::string& name) {
        Predefine();
        Open(text, name);
        add_to_name_list(copy_directory_part(primary_source_file_name), &quoted_include_dirs,
                         &quoted_include_dirs_tail);
        angle_include_dirs = quoted_include_dirs;
    }

    // Runs f; TRUE when it ended the compilation.
    template <typename F> static bool Ends(F f) {
        try {
            f();
        } catch (const MsConsoleException&) {
            return true;
        }
        return false;
    }

    // The preprocessing output of the text (a preprocess-only run); stops
    // early when the compilation ends.
    std::string Output(const std::string& text, const std::string& name = "t.c") {
        preprocess_only = TRUE;
        generate_pp_output = TRUE;
        pp_output_file = std::tmpfile();
        OpenSource(text, name);
        pp_token_mode = TRUE;
        macro_expansion_enabled = TRUE;
        ended = Ends([] { start_preprocessing_output(); });
        std::fflush(pp_output_file);
        std::rewind(pp_output_file);
        std::string out;
        int c;
        while ((c = std::fgetc(pp_output_file)) != EOF)
            out += char(c);
        std::fclose(pp_output_file);
        pp_output_file = nullptr;
        return out;
    }

    // The output with its lines joined by blanks and blank lines dropped.
    std::string Flat(const std::string& text) {
        std::string out = Output(text);
        std::string flat;
        size_t start = 0;
        while (start < out.size()) {
            size_t end = out.find('\n', start);
            if (end == std::string::npos)
                end = out.size();
            std::string line = out.substr(start, end - start);
            if (line.find_first_not_of(" \t") != std::string::npos)
                flat += (flat.empty() ? "" : "|") + line;
            start = end + 1;
        }
        return flat;
    }

    // The tokens of the text as the parser would get them (macros expanded,
    // directives obeyed): their spellings, separated by blanks.
    std::string Tokens(const std::string& text) {
        OpenSource(Lines(text), "t.c");
        std::string out;
        ended = Ends([&] {
            while (!Last(get_token()))
                out += (out.empty() ? "" : " ") + Spelling();
        });
        return out;
    }

    // The tags seen, each with its kind: "w" warning, "e" error, "d"
    // discretionary error, "f" fatal, "r" remark, "c" command-line error.
    std::string Diagnostics() const {
        std::string out;
        for (const SeenMessage& m : messages.seen) {
            const char* kind = "?";
            switch (m.kind) {
            case MsMessageKind::Warning:
                kind = "w";
                break;
            case MsMessageKind::Error:
                kind = "e";
                break;
            case MsMessageKind::SoftError:
                kind = "d";
                break;
            case MsMessageKind::Fatal:
                kind = "f";
                break;
            case MsMessageKind::Remark:
                kind = "r";
                break;
            case MsMessageKind::CommandLineError:
                kind = "c";
                break;
            default:
                break;
            }
            out += (out.empty() ? "" : " ") + m.tag + kind;
        }
        return out;
    }

    // The last Output or Tokens ended the compilation.
    bool ended = false;
};
