/*
 * Lets a test build IL nodes by hand and compare the text written for them. SetUp prepares an
 * output control block whose callback appends to a string; static builders allocate the types and
 * constants. TypeText and ConstantText both go through Text, which empties the string, runs the
 * writer and returns a copy. Flags that a test sets on the block stay in force for its later
 * calls, so tests switch them back between checks.
 */
#pragma once

// Types, constants and entities built by hand, and their text as the IL-to-text
// code writes it.

#include "console/MsConsoleConcrete.h"
#include "frontend/il_scope_fixture.h"
#include "parser/qor/il_to_str.h"
#include "parser/qor/types.h"
#include "parser/qor_specific/PaQor.h"

#include <cstring>
#include <string>
#include <vector>

// The message families must be registered before anything starts the
// console: each test file that uses this fixture registers them once.
struct IlTextFamilyRegistration {
    // A namespace-scope object of this type runs this during static initialization, so the
    // families exist before SetUp starts the console.
    IlTextFamilyRegistration() { PaQor::RegisterMessages(); }
};

class IlTextTest : public IlScopeTest {
protected:
    void SetUp() override {
        IlScopeTest::SetUp();
        MsConsoleConcrete& console = MsConsoleConcrete::TheConsole();
        console.SetErrorLimit(0);
        console.Start();
        // This call leaves output_text empty, so the callback and its data are installed after it.
        init_output_control_block(&block_);
        block_.output_text = [](const char* text, an_output_control_block* b) {
            static_cast<std::string*>(b->output_data)->append(text);
        };
        block_.output_data = &text_;
    }
    // init_output_control_block copies expand_typedefs_in_output into the block, so a TRUE left
    // behind would change what the next test writes.
    void TearDown() override {
        language_dialect = ld_c;
        expand_typedefs_in_output = FALSE;
        IlScopeTest::TearDown();
    }

    // Tests call this before building their nodes; the dialect is set first so that the reset
    // already runs as C++.
    static void CPlusPlus() {
        language_dialect = ld_cplusplus;
        il_per_unit_reset();
    }

    // What render writes through the fixture's block.
    template <typename F> std::string Text(F render) {
        text_.clear();
        render(&block_);
        return text_;
    }
    std::string TypeText(a_type* type) {
        return Text([&](an_output_control_block* b) { form_type(type, b); });
    }
    std::string ConstantText(a_constant* constant, a_boolean need_paren = FALSE) {
        return Text([&](an_output_control_block* b) { form_constant(constant, need_paren, b); });
    }

    static char* Name(const char* text) { return copy_il_string(file_scope_region, text); }

    static a_type* Int(an_integer_kind kind = ik_int) { return get_integer_type(kind); }
    static a_type* Const(a_type* type) { return make_qualified_type(type, tq_const); }
    static a_type* Ptr(a_type* type) { return make_pointer_type(type); }

    static a_type* Typedef(a_type* type, const char* name, a_type_qualifier_set q = 0) {
        a_type* t = alloc_type(tk_typeref);
        t->variant.typeref.type = type;
        t->variant.typeref.qualifiers = q;
        t->source_corresp.name = Name(name);
        return t;
    }

    // A count of 0 is written as "[]" unless flags holds atf_explicit_zero_bound, which gives
    // "[0]". The size is computed last, from the element type and count.
    static a_type* Array(a_type* element, uint64_t count, uint8_t flags = 0) {
        a_type* t = alloc_type(tk_array);
        t->variant.array.element_type = element;
        t->variant.array.number_of_elements = count;
        t->variant.array.array_flags |= flags;
        set_type_size(t);
        return t;
    }

    // The size and the cleared flag make the class complete without a definition. A null name
    // leaves it unnamed.
    static a_type* Class(a_type_kind kind, const char* name) {
        a_type* t = alloc_type(kind);
        if (name != nullptr)
            t->source_corresp.name = Name(name);
        t->size = 2;
        t->flags &= uint8_t(~tf_incomplete);
        return t;
    }

    // A routine type; prototyped unless asked otherwise.
    static a_type* Routine(a_type* result, std::vector<a_type*> params, bool prototyped = true,
                           bool ellipsis = false) {
        a_type* t = alloc_type(tk_routine);
        t->variant.routine.return_type = result;
        // tail points at the link to fill next, which keeps the parameters in order and needs no
        // special case for the first.
        a_param_type** tail = &t->variant.routine.extra_info->param_type_list;
        for (a_type* p : params) {
            *tail = alloc_param_type(p);
            tail = &(*tail)->next;
        }
        if (prototyped)
            t->variant.routine.extra_info->flags3 |= rtf3_prototyped;
        if (ellipsis)
            t->variant.routine.extra_info->flags3 |= rtf3_has_ellipsis;
        return t;
    }

    static a_constant* IntConstant(int64_t value, an_integer_kind kind = ik_int) {
        a_constant* c = alloc_constant(ck_integer);
        c->type = get_integer_type(kind);
        c->variant.integer_value = uint64_t(value);
        return c;
    }

    static a_constant* StringConstant(const std::string& text) {
        a_constant* c = alloc_constant(ck_string);
        // Type and length both count the terminating null, so "a?" has length 3. The text itself
        // must hold no null character, because it is copied as a C string.
        c->type = get_string_literal_type(text.size() + 1, 0);
        c->variant.string.length = text.size() + 1;
        c->variant.string.value = Name(text.c_str());
        return c;
    }

    an_output_control_block block_{};
    std::string text_;
};
