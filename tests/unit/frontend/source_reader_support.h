#pragma once

// A fresh source reader in a temporary directory of its own: files written
// there, the file stack, the search lists and the console's messages.

#include "console/MsConsoleConcrete.h"
#include "console/MsMessage.h"
#include "frontend/source_file_support.h"
#include "parser/PaSourceLineSequenceQor.h"
#include "parser/qor/fe_init.h"
#include "parser/qor/host_envir.h"
#include "parser/qor/lexical.h"
#include "parser/qor/preproc.h"
#include "parser/qor/trans_unit.h"
#include "parser/qor_specific/PaQor.h"

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

// The front end's message families, known before anything starts the console.
inline const bool source_reader_families_registered = (PaQor::RegisterMessages(), true);

// One message as the console got it: tag, front-end position and text.
struct SeenMessage {
    std::string tag; // "Pz005"
    uint32_t seq;    // front-end sequence number, 0 for none
    uint32_t column;
    std::string text;
    MsMessageKind kind;
};

class SeenMessages : public MsMessageHandler {
public:
    std::vector<SeenMessage> seen;
    void Handle(const MsMessage& m) override {
        // The notes of files the front end opened are no diagnostics.
        if (m.Kind() == MsMessageKind::Dependency)
            return;
        std::ostringstream os;
        uint16_t column = 0;
        m.Render(column, 0, false, os);
        char tag[16];
        std::snprintf(tag, sizeof tag, "%c%c%03u", m.Id().first ? m.Id().first : '-',
                      m.Id().second ? m.Id().second : '-', m.Id().number);
        DiSourcePosition at = m.Range().Start();
        seen.push_back(SeenMessage{tag, PaSourceLineSequenceQor::ToFrontEndSeq(at.Number()),
                                   at.Column(), os.str(), m.Kind()});
    }
    // The tags seen, in order, separated by blanks.
    std::string Tags() const {
        std::string tags;
        for (const SeenMessage& m : seen)
            tags += (tags.empty() ? "" : " ") + m.tag;
        return tags;
    }
};

// Sends the console's messages to `messages`, from a clean start and without
// an error limit.
inline void CaptureConsoleMessages(SeenMessages* messages) {
    MsConsoleConcrete& console = MsConsoleConcrete::TheConsole();
    console.SetErrorLimit(0);
    console.SetMessageHandler(messages);
    console.Start();
    messages->seen.clear();
}

// A new directory below the test temporary directory, its name made from
// `stem`; a test that cannot make it fails.
inline void MakeTestDirectory(const char* stem, std::string* dir) {
    std::string pattern = ::testing::TempDir();
    if (pattern.empty() || pattern.back() != '/')
        pattern += '/';
    pattern += stem;
    pattern += "XXXXXX";
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    *dir = pattern;
}

// A logical line as fetch_source_line left it.
struct ReadLine {
    uint32_t seq;
    std::string text;
};

class SourceReaderTest : public SourceFileTest {
protected:
    void SetUp() override {
        SourceFileTest::SetUp();
        CaptureConsoleMessages(&messages);
        ASSERT_NO_FATAL_FAILURE(MakeTestDirectory("src", &dir));

        if (!initial_working_directory)
            initial_working_directory = absolute_path_name(".");
        ResetHostLists();
        host_envir_init_for_trans_unit();
        preproc_one_time_init();
        preproc_init_for_trans_unit();
        lexical_init();
        reset_scanner_globals();
        line_sequence_counter = 0;
        curr_line_seq_number = 0;
        curr_diag_pos = a_source_position{0, 0};
        gnu_mode = FALSE;
        multibyte_chars_enabled = FALSE;
        include_listing_file = nullptr;
        dependency_output_file = nullptr;
        preinclude_file_names = nullptr;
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
        ResetHostLists();
        host_envir_reset();
        include_suffixes = nullptr;
        implicit_include_suffixes = nullptr;
        primary_source_file_name = nullptr;
        gnu_mode = FALSE;
        std::error_code ignored;
        std::filesystem::remove_all(dir, ignored);
        SourceFileTest::TearDown();
    }

    // Empty search lists and included-name list, as at the start of a
    // compilation (whatever another test left of the unit registrations).
    static void ResetHostLists() {
        a_boolean closed = trans_unit_registration_closed;
        trans_unit_registration_closed = FALSE;
        host_envir_one_time_init();
        trans_unit_registration_closed = closed;
    }

    // The absolute name of a file of the test's directory.
    std::string Path(const std::string& relative) const { return dir + "/" + relative; }

    // Writes a file of the test's directory (making its directories).
    std::string Write(const std::string& relative, const std::string& text) const {
        std::string path = Path(relative);
        std::filesystem::create_directories(std::filesystem::path(path).parent_path());
        std::ofstream(path, std::ios::binary) << text;
        return path;
    }

    // The search lists as the bridge sets them: the command-line directories,
    // then the primary file's directory in front.
    void SetUpSearchLists(const std::string& primary, const std::vector<std::string>& dirs) {
        for (const std::string& d : dirs)
            append_to_name_list(Copy(d));
        angle_include_dirs = quoted_include_dirs;
        add_to_name_list(copy_directory_part(full_path_name(primary.c_str(), FALSE)),
                         &quoted_include_dirs, &quoted_include_dirs_tail);
    }

    // A string that lives as long as the test's regions.
    static const char* Copy(const std::string& text) {
        char* copy = static_cast<char*>(alloc_in_region(0, text.size() + 1));
        std::memcpy(copy, text.c_str(), text.size() + 1);
        return copy;
    }

    // The current logical line up to its end escape.
    static std::string CurrentLine() {
        std::string text;
        for (const char* p = line_buffer; *p; ++p)
            text += *p;
        return text;
    }

    // Reads every line that is left, popping files at their ends.
    static std::vector<ReadLine> ReadAll() {
        std::vector<ReadLine> lines;
        while (!fetch_source_line(TRUE, FALSE))
            lines.push_back(ReadLine{curr_line_seq_number, CurrentLine()});
        return lines;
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

    SeenMessages messages;
    std::string dir;
};
