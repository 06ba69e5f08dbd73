#pragma once

// A translation unit with the real scope stack and symbol table: the file
// scope pushed as the front end pushes it, levels pushed and popped through
// the scope-stack entry points, and the console's messages recorded.

#include "console/MsConsoleConcrete.h"
#include "frontend/il_test_support.h"
#include "parser/qor/error.h"
#include "parser/qor/il_walk.h"
#include "parser/qor/lookup.h"
#include "parser/qor/scope_stk.h"
#include "parser/qor/symbol_ref.h"
#include "parser/qor/symbol_tbl.h"
#include "parser/qor_specific/PaQor.h"

#include <cstring>
#include <sstream>
#include <string>
#include <vector>

// The front end's message families, registered before the console starts.
inline const bool scope_fixture_families_registered = (PaQor::RegisterMessages(), true);

// Keeps the kind, tag and text of every message the console sends.
class ScopeMessageRecorder : public MsMessageHandler {
public:
    std::vector<std::string> seen;
    void Handle(const MsMessage& m) override {
        std::ostringstream os;
        uint16_t column = 0;
        m.Render(column, 0, false, os);
        const char* kind = m.Kind() == MsMessageKind::Remark    ? "Remark"
                           : m.Kind() == MsMessageKind::Warning ? "Warning"
                                                                : "Error";
        seen.push_back(std::string(kind) + "[" + MsConsole::Instance().TagText(m.Id()) +
                       "]: " + os.str());
    }
};

class ScopeTest : public IlTest {
protected:
    void SetUp() override {
        IlTest::SetUp();
        il_per_unit_reset();
        reset_il_walk_state();
        unit_ = trans_unit_record{};
        unit_.file_scope_region = file_scope_region;
        curr_trans_unit = primary_trans_unit = &unit_;
        sym_tbl_init();
        symbol_tbl_reset();
        symbol_tbl_init_for_trans_unit();
        scope_stk_reset();
        scope_stk_init_for_trans_unit();
        set_current_region(file_scope_region);
        file_scope_ = new_il_region(sck_file, file_scope_number, nullptr);
        unit_.file_scope = file_scope_;
        push_file_scope(file_scope_, FALSE);
        MsConsoleConcrete& console = MsConsoleConcrete::TheConsole();
        console.SetErrorLimit(0);
        console.SetRemarksOn(true);
        console.SetMessageHandler(&recorder_);
        console.Start();
        recorder_.seen.clear();
    }

    void TearDown() override {
        MsConsoleConcrete::TheConsole().SetRemarksOn(false);
        free_memory(scope_stack);
        scope_stack_init_globals();
        language_dialect = ld_c;
        gnu_c_mode = FALSE;
        gnu_cplusplus_mode = FALSE;
        strict_mode = FALSE;
        used_before_set_check_enabled = TRUE;
        curr_object_lifetime = nullptr;
        set_symbol_name_space_kinds();
        IlTest::TearDown();
    }

    static void scope_stack_init_globals() { scope_stk_init_for_trans_unit(); }

    // C++ for the rest of the test (the file scope is pushed again so that
    // its linkage and lifetime are those of C++).
    void CPlusPlus() {
        language_dialect = ld_cplusplus;
        set_symbol_name_space_kinds();
        free_memory(scope_stack);
        scope_stk_init_for_trans_unit();
        push_file_scope(file_scope_, FALSE);
    }

    static symbol_header* Header(const char* text) {
        identifier_locator locator = null_locator;
        return lookup_identifier_name_entry(text, uint32_t(std::strlen(text)), &locator);
    }

    static identifier_locator Locator(const char* text, uint32_t seq = 1) {
        identifier_locator locator = null_locator;
        lookup_identifier_name_entry(text, uint32_t(std::strlen(text)), &locator);
        locator.position = a_source_position{seq, 1};
        return locator;
    }

    // A local variable symbol declared at the declaration level.
    a_symbol* DeclareVariable(const char* name, uint8_t storage = 2, uint32_t seq = 1) {
        identifier_locator locator = Locator(name, seq);
        a_symbol* symbol =
            declare_symbol_from_locator(sk_variable, &locator, decl_scope_depth, FALSE);
        a_variable* variable = alloc_variable(storage);
        variable->source_corresp.symbol = symbol;
        variable->source_corresp.name = const_cast<char*>(symbol->header->text);
        if (decl_scope_depth > 0)
            variable->flags2 |= vf2_local;
        symbol->variant.variable.ptr = variable;
        record_symbol_declaration(rk_declaration | rk_definition, symbol, locator.position, FALSE);
        return symbol;
    }

    a_symbol* DeclareTag(const char* name, a_symbol_kind kind = sk_class_or_struct) {
        identifier_locator locator = Locator(name);
        a_symbol* symbol = declare_symbol_from_locator(kind, &locator, decl_scope_depth, FALSE);
        a_type* type = alloc_type(kind == sk_union ? tk_union : tk_struct);
        type->source_corresp.symbol = symbol;
        symbol->variant.class_struct_union.type = type;
        return symbol;
    }

    // A class tag whose type has an empty class supplement.
    a_type* DeclareClass(const char* name) {
        a_type* type = DeclareTag(name)->variant.class_struct_union.type;
        type->kind = tk_class;
        auto* extra = static_cast<a_class_type_supplement*>(
            alloc_in_region(0, sizeof(a_class_type_supplement)));
        std::memset(extra, 0, sizeof *extra);
        type->variant.class_struct_union.extra_info = extra;
        return type;
    }

    static a_symbol* Lookup(const char* name, unsigned options = 0) {
        identifier_locator locator = Locator(name);
        return lookup_identifier_with_options(&locator, options);
    }

    static a_boolean OnList(a_symbol* list, a_symbol* symbol) {
        for (a_symbol* s = list; s != nullptr; s = s->next) {
            if (s == symbol)
                return TRUE;
        }
        return FALSE;
    }

    // Opens a function body (the routine with its own region).
    a_routine* PushFunction() {
        a_routine* routine = alloc_routine();
        push_scope(ssk_function, -1, nullptr, routine);
        return routine;
    }

    // The messages the console sent since the last call, joined.
    std::string Messages() {
        std::string all;
        for (const std::string& m : recorder_.seen)
            all += m + "\n";
        recorder_.seen.clear();
        return all;
    }

    static size_t Count(const std::string& text, const std::string& what) {
        size_t n = 0;
        for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1))
            ++n;
        return n;
    }

    a_scope* file_scope_ = nullptr;
    trans_unit_record unit_{};
    ScopeMessageRecorder recorder_;
};
