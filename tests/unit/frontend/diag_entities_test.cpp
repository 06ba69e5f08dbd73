// Entity descriptions in message texts, and the context lines of
// diagnostics (instantiations, implicit generations, include chains).

#include "console/MsMessageFormatter.h"
#include "frontend/il_text_support.h"
#include "frontend/source_file_support.h"
#include "parser/PaFrontEndHooks.h"
#include "parser/qor/error.h"
#include "parser/qor/lexical.h"
#include "parser/qor/symbol_tbl.h"
#include "parser/qor/templates.h"

#include <sstream>

namespace {

IlTextFamilyRegistration family_registration;

MsMessageHandlerStdout plain_handler;
std::ostringstream plain_output;

class DiagEntitiesTest : public IlTextTest {
protected:
    void SetUp() override {
        IlTextTest::SetUp();
        ResetSourceFiles();
        error_init_for_trans_unit();
        sym_tbl_init();
        symbol_tbl_reset();
        symbol_tbl_init_for_trans_unit();
        levels_[0].number = file_scope_number;
        decl_scope_depth = 0;
        MsConsoleConcrete& console = MsConsoleConcrete::TheConsole();
        plain_handler.SetOutputStream(plain_output);
        console.SetMessageHandler(&plain_handler);
        plain_output.str("");
        include_context_option = FALSE;
        main_ = EnterFile(nullptr, 1, "main.c", "/src/main.c");
    }
    void TearDown() override {
        include_context_option = FALSE;
        decl_scope_depth = -1;
        ResetSourceFiles();
        IlTextTest::TearDown();
    }

    static a_symbol* Symbol(a_symbol_kind kind, const char* name, uint32_t line = 0) {
        identifier_locator locator = null_locator;
        symbol_header* header =
            lookup_identifier_name_entry(name, uint32_t(std::strlen(name)), &locator);
        return alloc_symbol(kind, header, a_source_position{line, 1});
    }

    // A variable (or field, or parameter) symbol with its IL entity.
    static a_symbol* VariableSymbol(const char* name, a_type* type, uint32_t line = 0) {
        a_symbol* symbol = Symbol(sk_variable, name, line);
        a_variable* variable = alloc_variable(0);
        variable->type = type;
        symbol->variant.variable.ptr = variable;
        vyr_enter_symbol_scope_info(&variable->source_corresp, symbol);
        return symbol;
    }

    static a_symbol* FieldSymbol(const char* name, a_type* type, a_type* class_type) {
        a_symbol* symbol = Symbol(sk_field, name);
        symbol->flags |= sf_parent_is_class;
        symbol->parent.class_type = class_type;
        a_field* field = alloc_field();
        field->type = type;
        symbol->variant.field.ptr = field;
        vyr_enter_symbol_scope_info(&field->source_corresp, symbol);
        return symbol;
    }

    static a_symbol* ClassSymbol(const char* name) {
        a_symbol* symbol = Symbol(sk_class_or_struct, name);
        a_type* type = Class(tk_struct, nullptr);
        symbol->variant.class_struct_union.type = type;
        symbol->variant.class_struct_union.extra_info = static_cast<a_class_symbol_supplement*>(
            alloc_in_region(0, sizeof(a_class_symbol_supplement)));
        *symbol->variant.class_struct_union.extra_info = a_class_symbol_supplement{};
        vyr_enter_symbol_scope_info(&type->source_corresp, symbol);
        return symbol;
    }

    static a_symbol* RoutineSymbol(const char* name, a_type* type) {
        a_symbol* symbol = Symbol(sk_routine, name);
        a_routine* routine = alloc_routine();
        routine->type = type;
        symbol->variant.routine.ptr = routine;
        vyr_enter_symbol_scope_info(&routine->source_corresp, symbol);
        return symbol;
    }

    // The message text with its fill-ins, as the console writes it.
    static std::string Expand(const char* text, a_symbol* n1, a_source_position* diag_pos = nullptr,
                              a_type* t1 = nullptr, a_scope_stack_entry* context = nullptr) {
        message_segment* list =
            diag_message(text, diag_pos, t1, nullptr, n1, nullptr, nullptr, nullptr, nullptr,
                         reinterpret_cast<uintptr_t>(context));
        static std::string out;
        out.clear();
        int column = 0;
        write_message_indented(
            list, column, 0, 0, [](char c) { out += c; }, FALSE);
        free_message_segments(list);
        out.pop_back(); // the newline
        return out;
    }

    static std::string Output() {
        std::string text = plain_output.str();
        plain_output.str("");
        return text;
    }

    a_source_file_entry* main_ = nullptr;
};

// ---------------------------------------------------------------------------
// Entity descriptions

TEST_F(DiagEntitiesTest, KindWordsFollowTheLanguage) {
    struct Case {
        bool cplusplus;
        bool of_class; // the class symbol, else its field
        const char* text;
        const char* expected;
    } cases[] = {
        {false, false, "%n", "field \"x\""},      {false, true, "%n", "struct \"S\""},
        {false, false, "%nf", "field \"int x\""}, {true, false, "%n", "member \"S::x\""},
        {true, true, "%n", "class \"S\""},        {true, false, "%nf", "\"int S::x\""},
        {true, false, "%no", "\"S::x\""},
    };
    for (const Case& c : cases) {
        language_dialect = c.cplusplus ? ld_cplusplus : ld_c;
        il_per_unit_reset();
        a_symbol* s = ClassSymbol("S");
        a_symbol* x = FieldSymbol("x", Int(), s->variant.class_struct_union.type);
        EXPECT_EQ(Expand(c.text, c.of_class ? s : x), c.expected)
            << c.text << (c.cplusplus ? " C++" : " C");
    }
}

TEST_F(DiagEntitiesTest, SymbolsByKindAndOption) {
    a_symbol* v = VariableSymbol("v", Array(Ptr(Int(ik_char)), 3), 2);
    a_symbol* f = RoutineSymbol("f", Routine(Ptr(Int()), {Int(), get_float_type(fk_double)}));
    a_symbol* p = VariableSymbol("p", Int());
    p->variant.variable.ptr->param_type = alloc_param_type(Int());
    a_symbol* h = VariableSymbol("h", Int());
    h->variant.variable.ptr->flags2 |= vf2_handler_variable;
    a_symbol* projection = Symbol(sk_projection, "v");
    projection->variant.projection.extra_info =
        static_cast<a_projection_record*>(alloc_in_region(0, sizeof(a_projection_record)));
    projection->variant.projection.extra_info->projected = v;
    a_symbol* keyword = Symbol(sk_keyword, "while");
    a_symbol* label = Symbol(sk_label, "done");
    a_symbol* type = Symbol(sk_type, "T");
    a_symbol* macro = Symbol(sk_macro, "M");
    struct Case {
        const char* text;
        a_symbol* symbol;
        const char* expected;
    } cases[] = {
        {"%n", v, "variable \"v\""},
        {"%nf", v, "\"char *v[3]\""},
        {"%no", v, "\"v\""},
        {"%n", f, "function \"f\""},
        {"%np", f, "function \"f(int, double)\""},
        {"%nf", f, "\"int *f(int, double)\""},
        {"%n", p, "parameter \"p\""},
        {"%n", h, "handler parameter \"h\""},
        {"%n", projection, "variable \"v\""},
        {"%n", keyword, "keyword \"while\""},
        {"%no", keyword, "\"while\""},
        {"%n", label, "label \"done\""},
        {"%n", type, "type \"T\""},
        {"%n", macro, "macro \"M\""},
        {"%nd", v, "variable \"v\" (declared at line 2)"},
    };
    a_source_position here = {3, 1};
    for (const Case& c : cases)
        EXPECT_EQ(Expand(c.text, c.symbol, &here), c.expected) << c.text;

    // A declaration in another file names the file.
    a_source_file_entry* header = EnterFile(main_, 5, "a.h", "/src/a.h");
    end_source_file(header, 20);
    a_symbol* w = VariableSymbol("w", Int(), 16);
    EXPECT_EQ(Expand("%nd", w, &here), "variable \"w\" (declared at line 12 of \"a.h\")");

    // A projection of a projection cannot be described.
    a_symbol* twice = Symbol(sk_projection, "v");
    twice->variant.projection.extra_info =
        static_cast<a_projection_record*>(alloc_in_region(0, sizeof(a_projection_record)));
    twice->variant.projection.extra_info->projected = projection;
    ExpectInternalError([&] { Expand("%n", twice); },
                        "form_symbol_summary: projection of projection kind");
}

TEST_F(DiagEntitiesTest, TypeFillInsAreQuoted) {
    a_type* t = Ptr(Routine(Int(), {Int()}));
    EXPECT_EQ(Expand("type %t here", nullptr, nullptr, t), "type \"int (*)(int)\" here");
    EXPECT_EQ(Expand("%t", nullptr, nullptr, get_bool_type()), "\"_Bool\"");
    int length = 0;
    const char* text = type_text_for_name(Ptr(Int(ik_long)), &length);
    EXPECT_EQ(std::string(text, size_t(length)), "long *");

    // Through the console, with the typedef names of the types kept only for
    // the message that asks for it.
    a_type* name = Typedef(Int(), "a_long_name_for_an_int");
    a_source_position at = {2, 1};
    const std::string where = "\n\"/src/main.c\",2  Error[Pa073]: invalid type conversion ";
    diag_at_type2_pos_typedefs(es_error, 1416, &at, nullptr, Ptr(name), Int());
    EXPECT_EQ(Output(), where + "(from\n          \"a_long_name_for_an_int *\" to \"int\")\n")
        << "the quoted type moves whole to the next line";
    diag_at_type2(es_error, 1416, &at, Ptr(name), Int());
    EXPECT_EQ(Output(), where + "(from \"int *\" to \"int\")\n");
}

TEST_F(DiagEntitiesTest, ClassTemplateInstanceArguments) {
    CPlusPlus();
    // template <class T> class A; and its instance for int.
    a_symbol* templ = Symbol(sk_class_template, "A");
    templ->variant.template_info = alloc_template_symbol_supplement(sk_class_template);
    a_template* entry = alloc_template();
    entry->params = alloc_template_param_list();
    a_template_param* param = alloc_template_param();
    param->source_corresp.name = Name("T");
    entry->params->first = param;
    templ->variant.template_info->il_template_entry = entry;
    a_symbol* instance = ClassSymbol("A");
    a_type* instance_type = instance->variant.class_struct_union.type;
    instance->variant.class_struct_union.extra_info->class_template = templ;
    a_template_arg* arg = alloc_template_arg(tak_type);
    arg->variant.type = Int();
    instance_type->variant.class_struct_union.extra_info->template_args_1 = arg;
    EXPECT_EQ(Expand("%nt", instance), "class \"A [with T=int]\"");
    EXPECT_EQ(Expand("%n", instance), "class \"A<int>\"");
}

// ---------------------------------------------------------------------------
// Context lines

class ContextLinesTest : public DiagEntitiesTest {
protected:
    void SetUp() override {
        DiagEntitiesTest::SetUp();
        CPlusPlus();
    }
    // An instantiation level for a class instance, requested at the line.
    void PushInstantiation(const char* name, uint32_t line) {
        a_scope_stack_entry& level = PushLevel(ssk_template_instantiation);
        level.instantiated_symbol = ClassSymbol(name);
        level.start_position = a_source_position{line, 1};
    }
    void Clear() {
        while (curr_scope_depth > 0)
            PopLevel();
    }
    std::string Error() {
        a_source_position at = {2, 5};
        error_at_str(20, &at, "x");
        return Output();
    }
    const std::string primary =
        "\n\"/src/main.c\",2  Error[Pz020]: identifier \"x\" is undefined\n";
};

TEST_F(ContextLinesTest, InstantiationsInnermostFirst) {
    PushInstantiation("Outer", 7);
    EXPECT_EQ(Error(),
              primary + "          detected during instantiation of class \"Outer\" at line 7\n");
    // A multi-line message gets its context after its information lines.
    a_source_position at = {2, 5};
    plain_error_at_str(20, &at, "x");
    diag_info_str(35, "info");
    finish_diag_info();
    EXPECT_EQ(Output(),
              primary + "            #error directive: info\n"
                        "          detected during instantiation of class \"Outer\" at line 7\n");
    PushInstantiation("Inner", 9);
    EXPECT_EQ(Error(), primary + "          detected during:\n"
                                 "            instantiation of class \"Inner\" at line 9\n"
                                 "            instantiation of class \"Outer\" at line 7\n");

    // Levels that give no line: marked, prototype instantiations, ordinary
    // function bodies. An implicitly generated function gives one.
    Clear();
    PushInstantiation("Hidden", 3);
    scope_stack[curr_scope_depth].flags |= ssf_no_context_line;
    PushInstantiation("Prototype", 4);
    scope_stack[curr_scope_depth].flags2 |= ssf2_prototype_instantiation;
    a_routine_info ordinary{0, RoutineSymbol("f", Routine(Int(), {}))};
    PushLevel(ssk_function).routine_info = &ordinary;
    EXPECT_EQ(Error(), primary);
    EXPECT_FALSE(has_instantiation_context(dlk_primary));
    a_routine_info generated{rif_implicitly_generated, RoutineSymbol("g", Routine(Int(), {}))};
    a_scope_stack_entry& level = PushLevel(ssk_function);
    level.routine_info = &generated;
    level.start_position = a_source_position{6, 1};
    EXPECT_EQ(Error(),
              primary + "          detected during implicit generation of \"int g()\" at line 6\n")
        << "the full declaration shows that it is a function";
    EXPECT_FALSE(has_instantiation_context(dlk_context_line));

    // A function template without an instance symbol.
    Clear();
    a_scope_stack_entry& templ = PushLevel(ssk_template_instantiation);
    templ.template_symbol = Symbol(sk_function_template, "h");
    templ.template_symbol->variant.template_info =
        alloc_template_symbol_supplement(sk_function_template);
    templ.start_position = a_source_position{5, 1};
    EXPECT_EQ(Error(), primary + "          detected during instantiation of \"h\" at line 5\n");
    templ.template_symbol = nullptr;
    ExpectAssertion([&] { Error(); }, "include_in_context_output:");
    Clear();
}

TEST_F(ContextLinesTest, TheLimitLeavesOutTheMiddle) {
    const char* names[] = {"A", "B", "C", "D", "E", "F", "G", "H", "I", "J", "K", "L"};
    auto expected = [&](int n) {
        std::string text = primary + "          detected during:\n";
        for (int k = n; k >= 1; --k) {
            int index = n - k + 1; // innermost first
            if (n > 11 && index > 5 && index <= n - 5) {
                if (index == 6)
                    text += "            [ " + std::to_string(n - 10) +
                            " instantiation contexts not shown ]\n";
                continue;
            }
            text += "            instantiation of class \"" + std::string(names[k - 1]) +
                    "\" at line " + std::to_string(k + 2) + "\n";
        }
        return text;
    };
    for (int n : {11, 12}) {
        Clear();
        for (int k = 1; k <= n; ++k)
            PushInstantiation(names[k - 1], uint32_t(k + 2));
        EXPECT_EQ(Error(), expected(n)) << n;
    }
    Clear();
}

TEST_F(ContextLinesTest, IncludeChain) {
    // main.c includes a.h at line 3; a.h includes b.h at its line 2.
    a_source_file_entry* a = EnterFile(main_, 4, "a.h", "/src/a.h");
    a_source_file_entry* b = EnterFile(a, 6, "b.h", "/src/b.h");
    end_source_file(b, 8);
    resume_source_file(a, 9, 3);
    end_source_file(a, 9);
    resume_source_file(main_, 10, 4);
    PushInstantiation("NotShown", 2);
    include_context_option = TRUE;
    a_source_position in_b = {7, 1};
    error_at_str(20, &in_b, "y");
    EXPECT_EQ(Output(), "\n\"/src/b.h\",2  Error[Pz020]: identifier \"y\" is undefined\n"
                        "          included from:\n"
                        "            \"a.h\", line 2\n"
                        "            \"main.c\", line 3\n");
    // A message in the primary file has no include lines.
    EXPECT_EQ(Error(), primary);
    Clear();
}

} // namespace
