/*
 * Gives parser tests a fixture whose setup builds the front-end scope first, then registers the
 * scalar types, and last points the shared console at a recording handler. Messages reported while
 * an action runs are rendered to text and collected, and Errors joins them into one string that a
 * test can compare. The static helpers build type entries by hand, without parsing any source.
 */
#pragma once

// A fresh IL with the MAXQ scalar types registered, and a recorder of the
// internal errors the bridge reports (the console ends the compilation at
// each one).

#include "console/MsConsole.h"
#include "console/MsMessage.h"
#include "frontend/il_scope_fixture.h"
#include "parser/maxq_types_support.h"
#include "parser/qor/types.h"
#include "parser/qor_specific/PaTypeQor.h"

#include <sstream>
#include <string>
#include <vector>

class PaIlTest : public IlScopeTest {
protected:
    class Recorder : public MsMessageHandler {
    public:
        std::vector<std::string> texts;
        void Handle(const MsMessage& message) override {
            if (message.Kind() == MsMessageKind::Dependency)
                return;
            std::ostringstream os;
            uint16_t column = 0;
            message.Render(column, 0, false, os);
            std::string text = os.str();
            // Trailing newlines are dropped so that expected texts can be written without them and
            // the '|' joins stay on one line.
            while (!text.empty() && text.back() == '\n')
                text.pop_back();
            texts.push_back(text);
        }
    };

    void SetUp() override {
        IlScopeTest::SetUp();
        RegisterMaxqScalarTypes();
        MsConsole::Instance().SetMessageHandler(&recorder_);
        MsConsole::Instance().Start();
        recorder_.texts.clear();
    }

    // Runs the action, which may end in an internal error; the messages it
    // reported, joined by '|'.
    template <class Action> std::string Errors(Action action) {
        recorder_.texts.clear();
        try {
            action();
        } catch (const MsConsoleException&) {
        }
        // The action may have ended in an exception, so the console is started again before the
        // next use; the texts are read only after that.
        MsConsole::Instance().Start();
        std::string joined;
        for (const std::string& text : recorder_.texts)
            joined += (joined.empty() ? "" : "|") + text;
        recorder_.texts.clear();
        return joined;
    }

    static PaType* Int(an_integer_kind kind) { return PaTypeOf(get_integer_type(kind)); }

    // A struct (or union) of the given fields, laid out one after the other.
    static a_type* Struct(std::vector<a_type*> fields, a_type_kind kind = tk_struct) {
        a_type* s = alloc_type(kind);
        a_field** tail = &s->variant.class_struct_union.field_list;
        uint64_t offset = 0;
        uint8_t alignment = 1;
        for (a_type* type : fields) {
            a_field* f = alloc_field();
            f->type = type;
            // Union members all start at 0; struct members follow each other with no padding, so
            // an odd-sized field can leave the next one unaligned.
            field_byte_offset(f) = kind == tk_union ? 0 : offset;
            field_container_offset(f) = field_byte_offset(f);
            *tail = f;
            tail = &f->next;
            uint64_t size = f_skip_typerefs(type)->size;
            offset = kind == tk_union ? (size > offset ? size : offset) : offset + size;
            uint8_t a = type_alignment(type);
            alignment = a > alignment ? a : alignment;
        }
        // Rounds the size up to a multiple of the largest field alignment: an offset of 5 with
        // alignment 2 gives (5 + 1) / 2 * 2 = 6. With no fields the size is 0 and the alignment 1.
        s->size = (offset + alignment - 1) / alignment * alignment;
        s->alignment = alignment;
        s->flags &= uint8_t(~tf_incomplete);
        return s;
    }

    static a_type* Typedef(a_type* type, const char* name) {
        a_type* t = alloc_type(tk_typeref);
        t->variant.typeref.type = type;
        t->source_corresp.name = const_cast<char*>(name);
        return t;
    }

    static a_type* InMemory(a_type* type, unsigned memory) {
        return f_make_qualified_type(type, tq_memory_attribute | (a_type_qualifier_set(memory) << 8));
    }

    Recorder recorder_;
};
