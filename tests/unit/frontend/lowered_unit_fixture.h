#pragma once

// Units run through the front end and its wrap-up, which lowers them: the
// tags of the messages, and the routines and bodies the lowering left.

#include "frontend/il_render_support.h"
#include "frontend/unit_fixture.h"
#include "parser/qor/fe_wrapup.h"
#include "parser/qor/lower_name.h"

#include <cstring>
#include <sstream>
#include <string>

class LoweredUnitTest : public WholeUnitTest {
protected:
    explicit LoweredUnitTest(const char* file_name = "unit.c") : WholeUnitTest(file_name) {
        remarks_ = false;
    }

    // Parses the unit and, as the compile step does, wraps it up (the file
    // scope is lowered last). The tags of the parse but its warnings, then
    // those of the wrap-up after a "|" when it gave any.
    std::string Lower(Mode mode, const std::string& text) {
        // Earlier units of the test program counted their errors too.
        front_end_error_count = 0;
        std::istringstream parsed(Parse(mode, text));
        std::string tags;
        for (std::string tag; parsed >> tag;) {
            if (tag[0] != 'W')
                tags += (tags.empty() ? "" : " ") + tag;
        }
        if (front_end_error_count != 0)
            return tags;
        size_t before = messages.seen.size();
        try {
            fe_wrapup();
        } catch (const MsConsoleException&) {
        }
        for (size_t i = before; i < messages.seen.size(); ++i)
            tags += " |" + messages.seen[i].tag + "(" + messages.seen[i].text + ")";
        return tags;
    }
    // Parses a C++ unit and wraps it up: the tags of the parse, then an
    // internal error of the wrap-up as "?(text)".
    std::string LowerCplusplus(const std::string& text) {
        front_end_error_count = 0;
        std::string tags = Parse(CPlusPlus, text);
        if (front_end_error_count == 0) {
            try {
                fe_wrapup();
            } catch (const MsConsoleException&) {
            }
        }
        for (const SeenMessage& m : messages.seen) {
            if (m.kind == MsMessageKind::InternalError)
                tags += (tags.empty() ? "" : " ") + std::string("?(") + m.text + ")";
        }
        return tags;
    }
    // A file-scope routine by its source name (a mangled one keeps it aside).
    static a_routine* Routine(const char* name) {
        for (a_routine* r = primary_trans_unit->file_scope->routines; r != nullptr; r = r->next) {
            const char* source = (r->source_corresp.flags4 & scf4_mangled)
                                     ? r->source_corresp.alternate_name
                                     : r->source_corresp.name;
            if (source != nullptr && std::strcmp(source, name) == 0)
                return r;
        }
        return nullptr;
    }
    static a_scope* BodyScope(const char* name) {
        a_routine* r = Routine(name);
        if (r == nullptr || !(r->flags2 & rf2_has_own_region) ||
            region_block_lists[r->memory_region] == nullptr)
            return nullptr;
        return region_scopes[r->memory_region];
    }
    // The body of the routine as text.
    static std::string Body(const char* name = "f") {
        a_scope* scope = BodyScope(name);
        if (scope == nullptr || scope->assoc_statement == nullptr)
            return "no body";
        IlRender render;
        return render.Statement(scope->assoc_statement);
    }
};
