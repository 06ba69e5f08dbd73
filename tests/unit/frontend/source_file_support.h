/*
 * Gives the source-file tests a way to build file entries and line ranges without reading any
 * input. The Enter helpers add entries to global tables, Lookup asks those tables for the file and
 * line of a sequence number, and the SourceFileTest fixture empties the tables before and after
 * each test. Because the state is global, entries must be made in the order in which a reader
 * would meet them.
 */
#pragma once

// Source-file entries and line ranges built by hand, as the input-file
// manager would make them while reading.

#include "frontend/il_test_support.h"
#include "parser/PaSourceLineSequenceQor.h"
#include "parser/qor/error.h"
#include "parser/qor/il.h"
#include "parser/qor/mem_manage.h"

#include <cstdio>
#include <fstream>
#include <string>
#include <unistd.h>

// Forgets every source-file entry and line range (their memory goes with the
// regions).
inline void ResetSourceFiles() {
    top_level_source_files = nullptr;
    line_range_list = nullptr;
    // Unlike the entries, the table is released by hand. Its size and count go to zero with it, so
    // that the next entry starts a new table.
    free_memory(line_range_table);
    line_range_table = nullptr;
    line_range_table_size = 0;
    line_range_table_count = 0;
    line_range_tail = nullptr;
    // A cache left filled could answer a query in the next test with an entry of this one.
    line_range_cache = a_line_range_cache{};
    PaSourceLineSequenceQor::HiddenRuns().clear();
    PaSourceLineSequenceQor::FileCache().clear();
}

inline a_source_file_entry* EnterFile(a_source_file_entry* parent, uint32_t first_seq,
                                      const char* name, const char* full_name,
                                      int32_t first_line = 1, a_boolean preinclude = FALSE,
                                      a_boolean system_header = FALSE,
                                      a_boolean internal_preinclude = FALSE) {
    a_source_file_entry* slot = nullptr;
    a_source_file_entry* e =
        enter_source_file(parent, first_seq, first_line, name, full_name, nullptr, &slot,
                          preinclude, FALSE, FALSE, internal_preinclude, FALSE, system_header);
    // The entry comes back both as the result and through the slot. EXPECT is used because ASSERT
    // can't stand in a function that returns a value.
    EXPECT_EQ(slot, e);
    return e;
}

// A #line region: no full name.
inline a_source_file_entry* EnterLineRegion(a_source_file_entry* parent, uint32_t first_seq,
                                            const char* name, int32_t line) {
    return EnterFile(parent, first_seq, name, nullptr, line);
}

struct LineAnswer {
    a_source_file_entry* file;
    int32_t line;
    a_boolean flag;
};

inline LineAnswer Lookup(uint32_t seq, int mode) {
    // The -1 values show up in a test if the lookup leaves an output unset. Mode 0 asks for the
    // logical position, which follows #line, and mode 1 for the physical one.
    LineAnswer a{nullptr, -1, -1};
    a.file = source_file_and_line_for_seq(seq, &a.line, &a.flag, mode);
    return a;
}

// A fresh file in the test's temporary directory.
inline std::string WriteTempFile(const std::string& name, const std::string& text) {
    std::string dir = ::testing::TempDir();
    std::string path =
        dir + (dir.empty() || dir.back() == '/' ? "" : "/") + name + "." + std::to_string(getpid());
    // The temporary stream is closed at the end of this statement, so the file is complete when
    // the path is returned. The process id in the name keeps parallel runs apart.
    std::ofstream(path, std::ios::binary) << text;
    return path;
}

class SourceFileTest : public IlTest {
protected:
    void SetUp() override {
        IlTest::SetUp();
        ResetSourceFiles();
        error_init_for_trans_unit();
    }
    void TearDown() override {
        ResetSourceFiles();
        error_init_for_trans_unit();
        IlTest::TearDown();
    }
};
