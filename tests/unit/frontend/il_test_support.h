#pragma once

// A fresh set of memory regions and IL allocation state for each test.

#include "console/MsConsole.h"
#include "console/MsMessage.h"
#include "parser/qor/fe_init.h"
#include "parser/qor/il.h"
#include "parser/qor/il_alloc.h"
#include "parser/qor/mem_manage.h"
#include "parser/qor/scope_stk.h"
#include "parser/qor/trans_unit.h"

#include <gtest/gtest.h>

#include <cstring>
#include <sstream>
#include <string>
#include <vector>

// Keeps the text of every message the console sends.
class MessageRecorder : public MsMessageHandler {
public:
    std::vector<std::string> seen;
    void Handle(const MsMessage& m) override {
        std::ostringstream os;
        uint16_t column = 0;
        m.Render(column, 0, false, os);
        seen.push_back(os.str());
    }
};

// Takes the messages sent while no test listens: the console outlives the
// handlers that tests keep as members.
inline MessageRecorder& IdleHandler() {
    static MessageRecorder recorder;
    return recorder;
}

// Runs f, which must end the compilation with a front-end internal error
// whose text contains `text`.
template <typename F> void ExpectInternalError(F f, const std::string& text) {
    static MessageRecorder recorder;
    MsConsole::Instance().SetMessageHandler(&recorder);
    MsConsole::Instance().Start();
    recorder.seen.clear();
    EXPECT_THROW(f(), MsConsoleException) << text;
    ASSERT_EQ(recorder.seen.size(), 1u) << text;
    EXPECT_NE(recorder.seen[0].find("[Front end]: " + text), std::string::npos) << recorder.seen[0];
}

class IlTest : public ::testing::Test {
protected:
    void SetUp() override {
        mem_manage_one_time_init();
        init_memory_regions();
        il_alloc_one_time_init();
        is_primary_translation_unit = TRUE;
        switch_il_header_layout();
        lowering_in_progress = FALSE;
        template_arg_free_list = nullptr;
        language_dialect = ld_c;
        class_supplements_in_c = FALSE;
        curr_il_region = file_scope_region;
        scope_stack = nullptr;
        curr_scope_depth = -1;
        function_scope_depth = -1;
        curr_trans_unit = nullptr;
        primary_trans_unit = nullptr;
    }

    void TearDown() override {
        release_all_regions();
        EXPECT_EQ(free_block_list, nullptr) << "every block went back to the heap";
        MsConsole::Instance().SetMessageHandler(&IdleHandler());
        IdleHandler().seen.clear();
        is_primary_translation_unit = TRUE;
        switch_il_header_layout();
        curr_trans_unit = nullptr;
        primary_trans_unit = nullptr;
        scope_stack = nullptr;
        curr_scope_depth = -1;
        function_scope_depth = -1;
    }

    // Makes a new function-like region current.
    a_memory_region EnterFunctionRegion() {
        a_memory_region region = new_memory_region();
        set_current_region(region);
        return region;
    }

    // Overwrites the next bytes the region would hand out, so that a test can
    // see which bytes an allocator writes.
    static void DirtyNextBytes(a_memory_region region, size_t n) {
        a_memory_block* block = region_block_lists[region];
        size_t room = size_t(block->end - block->fill);
        std::memset(block->fill, 0xA5, n < room ? n : room);
    }

    static a_boolean InRegion(a_memory_region region, const void* p) {
        auto at = reinterpret_cast<uintptr_t>(p);
        for (a_memory_block* b = region_block_lists[region]; b; b = b->next) {
            if (at >= reinterpret_cast<uintptr_t>(b->start) &&
                at < reinterpret_cast<uintptr_t>(b->fill))
                return TRUE;
        }
        return FALSE;
    }
};
