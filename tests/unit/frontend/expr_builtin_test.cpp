// sizeof and __ALIGNOF__ over expression operands, the type-generic
// selection, the variable-argument operators and statement expressions
// outside functions, scanned from source text.

#include "frontend/scanner_support.h"
#include "parser/qor/expr.h"
#include "parser/qor/exprutil.h"
#include "parser/qor/folding.h"
#include "parser/qor/il.h"
#include "parser/qor/types.h"

#include <cstring>
#include <string>

namespace {

class BuiltinOperatorTest : public ScannerTest {
protected:
    void SetUp() override {
        ScannerTest::SetUp();
        compute_int_kind_limits();
        exprutil_reset();
        exprutil_init_for_trans_unit();
    }
    void TearDown() override {
        expr_stack_top = nullptr;
        while (stop_token_stack != nullptr && stop_token_stack->next != nullptr)
            pop_stop_token_stack();
        ScannerTest::TearDown();
    }

    // The text scanned as one expression in a context of the kind, by a
    // fresh scanner.
    an_operand Scan(const std::string& text, an_expr_stack_kind kind = esk_normal) {
        auto seen = messages.seen;
        a_boolean gnu = gnu_mode, gnu_c = gnu_c_mode;
        TearDown();
        SetUp();
        messages.seen = seen;
        gnu_mode = gnu;
        gnu_c_mode = gnu_c;
        Open(Lines(text));
        EnterVariableArgumentKeywords();
        get_token();
        an_expr_stack_entry entry;
        push_expr_stack(kind, &entry, TRUE);
        an_operand result;
        scan_expr_full(&result, nullptr, 0, 0);
        pop_expr_stack();
        return result;
    }

    // The target enters the variable-argument keywords.
    static void EnterVariableArgumentKeywords() {
        enter_keyword(tok_va_start, "va_start");
        enter_keyword(tok_va_arg, "va_arg");
        enter_keyword(tok_va_end, "va_end");
    }

    // The value of an integer constant result.
    static uint64_t Value(const an_operand& operand) {
        return operand.variant.constant.variant.integer_value;
    }
};

TEST_F(BuiltinOperatorTest, SizeofOfExpressions) {
    struct Case {
        const char* text;
        uint64_t value;
    } cases[] = {
        {"sizeof \"abc\"", 4},  {"sizeof 'a'", 2},     // a character constant is an int
        {"sizeof 1L", 4},       {"sizeof 1.0", 4},     // double has 32 bits
        {"sizeof (1) * 3", 6},                         // (sizeof (1)) * 3
        {"sizeof (1 + 2L)", 4}, {"sizeof (1 / 0)", 2}, // not evaluated
    };
    for (const Case& c : cases) {
        messages.seen.clear();
        an_operand result = Scan(c.text, esk_integral_constant);
        ASSERT_EQ(result.kind, ok_constant) << c.text << " " << Tags();
        EXPECT_EQ(Value(result), c.value) << c.text;
        EXPECT_EQ(skip_typerefs(result.type)->variant.integer.int_kind,
                  an_integer_kind(targ_size_t_int_kind))
            << c.text;
        EXPECT_EQ(Tags(), "") << c.text;
        EXPECT_EQ(curr_token, tok_end_of_source) << c.text;
    }
}

TEST_F(BuiltinOperatorTest, AlignofOfExpressions) {
    an_operand result = Scan("__ALIGNOF__ 1L", esk_integral_constant);
    ASSERT_EQ(result.kind, ok_constant) << Tags();
    EXPECT_EQ(Value(result), 2u);
    EXPECT_EQ(Scan("__ALIGNOF__ (\"a\")").kind, ok_constant);
    EXPECT_EQ(Tags(), "");
}

TEST_F(BuiltinOperatorTest, TheTypeGenericSelection) {
    struct Case {
        const char* text;
        uint64_t value;
    } cases[] = {
        // An integer argument counts as double.
        {"__c99_generic(1, , , 4, 5, 6, 7, 8, 9)", 4},
        {"__c99_generic(1.0f, , , 4, 5, 6, 7, 8, 9)", 5},
        {"__c99_generic(1.0f, 2.0L, , 4, 5, 6, 7, 8, 9)", 6},
        {"__c99_generic(1.0f, 2.0f, 3, 4, 5, 6, 7, 8, 9)", 4},
    };
    for (const Case& c : cases) {
        messages.seen.clear();
        an_operand result = Scan(c.text);
        ASSERT_EQ(result.kind, ok_constant) << c.text << " " << Tags();
        EXPECT_EQ(Value(result), c.value) << c.text;
        EXPECT_EQ(Tags(), "") << c.text;
    }
    // The selected candidate is missing.
    messages.seen.clear();
    EXPECT_EQ(Scan("__c99_generic(1.0f, , , 4)").kind, ok_error);
    EXPECT_EQ(Tags(), "Pz1032");
    messages.seen.clear();
    EXPECT_EQ(Scan("__c99_generic(\"s\", , , 4, 5, 6, 7, 8, 9)").kind, ok_error);
    EXPECT_EQ(Tags(), "Pz032");
}

TEST_F(BuiltinOperatorTest, VariableArgumentOperatorsInTheWrongPlace) {
    // Outside a function: a warning, then a va_list and a parameter that are
    // neither.
    an_operand start = Scan("va_start(1, 2)");
    EXPECT_EQ(start.kind, ok_error);
    EXPECT_EQ(Tags(), "Pz1163 Pz928 Pz928");
    messages.seen.clear();
    gnu_mode = TRUE;
    Scan("va_end(1)");
    EXPECT_EQ(Tags(), "Pz930");
    messages.seen.clear();
    an_operand in_constant = Scan("va_end(1)", esk_integral_constant);
    EXPECT_EQ(in_constant.kind, ok_error);
    EXPECT_EQ(Tags().substr(0, 5), "Pz930");
    EXPECT_EQ(curr_token, tok_end_of_source);
}

TEST_F(BuiltinOperatorTest, StatementExpressionsOutsideFunctions) {
    gnu_mode = gnu_c_mode = TRUE;
    an_operand result = Scan("({ 1; }) + 1");
    EXPECT_EQ(result.kind, ok_error);
    EXPECT_EQ(Tags(), "Pz1166");
    EXPECT_EQ(curr_token, tok_end_of_source);
}

} // namespace

namespace {

// Expressions inside a routine named f of type int(int).
class InFunctionTest : public BuiltinOperatorTest {
protected:
    // With locals: the parameter n (int) and the automatic variables ap
    // (char *) and local (int); with_ellipsis gives f a "...".
    an_operand ScanInFunction(const std::string& text, a_boolean with_locals = FALSE,
                              a_boolean with_ellipsis = FALSE) {
        auto seen = messages.seen;
        a_boolean extensions = language_extensions, gnu = gnu_mode, gnu_c = gnu_c_mode;
        a_boolean cplusplus = language_dialect == ld_cplusplus;
        TearDown();
        SetUp();
        messages.seen = seen;
        language_extensions = extensions;
        gnu_mode = gnu;
        gnu_c_mode = gnu_c;
        if (cplusplus)
            CPlusPlus();
        Open(Lines(text));
        EnterVariableArgumentKeywords();
        a_routine* routine = alloc_routine();
        routine->source_corresp.name = const_cast<char*>("f");
        a_type* type = alloc_type(tk_routine);
        type->variant.routine.return_type = get_integer_type(ik_int);
        type->variant.routine.extra_info->param_type_list =
            alloc_param_type(get_integer_type(ik_int));
        type->variant.routine.extra_info->flags3 |= rtf3_prototyped;
        if (with_ellipsis)
            type->variant.routine.extra_info->flags3 |= rtf3_has_ellipsis;
        routine->type = type;
        a_scope* scope = PushFunction(routine);
        levels_[curr_scope_depth].lookup_parent = 0;
        decl_scope_depth = curr_scope_depth;
        if (with_locals) {
            a_variable* n = alloc_variable(2);
            n->type = get_integer_type(ik_int);
            n->flags2 |= vf2_parameter;
            scope->function.parameters = n;
            Local("n", n);
            Local("ap",
                  make_variable(make_pointer_type(get_integer_type(ik_char)), 2, curr_scope_depth));
            Local("local", make_variable(get_integer_type(ik_int), 2, curr_scope_depth));
        }
        get_token();
        an_expr_stack_entry entry;
        push_expr_stack(esk_normal, &entry, TRUE);
        an_operand result;
        scan_expr_full(&result, nullptr, 0, 0);
        pop_expr_stack();
        return result;
    }

    // Enters the variable under the name at the function level.
    void Local(const char* name, a_variable* variable) {
        a_symbol* symbol =
            enter_symbol_for_name(name, uint32_t(std::strlen(name)), sk_variable, curr_scope_depth);
        symbol->variant.variable.ptr = variable;
        variable->source_corresp.name = const_cast<char*>(name);
    }

    // The text a variable made for a function name is initialized with.
    static std::string InitialText(const an_operand& operand) {
        a_variable* variable = nullptr;
        if (operand.kind == ok_constant)
            address_constant_target_variable(const_cast<a_constant*>(&operand.variant.constant),
                                             &variable);
        if (variable == nullptr || variable->initializer.constant == nullptr)
            return "<none>";
        return variable->initializer.constant->variant.string.value;
    }
};

TEST_F(InFunctionTest, FuncIsAStaticArrayOfConstChar) {
    language_extensions = TRUE;
    an_operand result = ScanInFunction("__func__");
    ASSERT_EQ(result.kind, ok_constant) << Tags();
    EXPECT_EQ(result.value_kind, vk_lvalue);
    EXPECT_EQ(InitialText(result), "f");
    a_type* type = skip_typerefs(result.type);
    ASSERT_EQ(type->kind, tk_array);
    EXPECT_EQ(type->variant.array.number_of_elements, 2u);
    EXPECT_TRUE(qualifiers_include_any(accumulated_type_qualifiers(array_element_type(type), FALSE),
                                       tq_const));
    EXPECT_EQ(Tags(), "");
}

TEST_F(InFunctionTest, TheVariableIsMadeOncePerFunction) {
    language_extensions = TRUE;
    ScanInFunction("__func__ == __func__");
    int made = 0;
    for (a_variable* v = innermost_function_scope->variables; v != nullptr; v = v->next)
        made +=
            v->source_corresp.name != nullptr && std::string(v->source_corresp.name) == "__func__";
    EXPECT_EQ(made, 1);
    EXPECT_EQ(Tags(), "");
}

TEST_F(InFunctionTest, GnuCFunctionNamesAreStringLiterals) {
    gnu_mode = gnu_c_mode = TRUE;
    an_operand result = ScanInFunction("__FUNCTION__ \"_x\"");
    ASSERT_EQ(result.kind, ok_constant) << Tags();
    EXPECT_FALSE(result.is_string_literal);
    a_constant* literal = result.variant.constant.variant.address.constant;
    EXPECT_EQ(std::string(literal->variant.string.value), "f_x");
    EXPECT_EQ(curr_token, tok_end_of_source);
}

TEST_F(InFunctionTest, PrettyFunctionNamesTheSignatureInCPlusPlus) {
    CPlusPlus();
    an_operand result = ScanInFunction("__PRETTY_FUNCTION__");
    ASSERT_EQ(result.kind, ok_constant) << Tags();
    EXPECT_EQ(InitialText(result), "int f(int)");
}

TEST_F(InFunctionTest, NotInIntegralConstantExpressions) {
    language_extensions = TRUE;
    Open(Lines("__func__"));
    get_token();
    a_routine* routine = alloc_routine();
    routine->source_corresp.name = const_cast<char*>("f");
    routine->type = alloc_type(tk_routine);
    PushFunction(routine);
    an_expr_stack_entry entry;
    push_expr_stack(esk_integral_constant, &entry, TRUE);
    an_operand result;
    scan_expr_full(&result, nullptr, 0, 0);
    pop_expr_stack();
    EXPECT_EQ(result.kind, ok_error);
    EXPECT_EQ(Tags(), "Pz031");
}

} // namespace

namespace {

TEST_F(InFunctionTest, CompoundLiteralsInAFunctionAreObjects) {
    language_extensions = TRUE;
    an_operand result = ScanInFunction("(int[]){1, 2, 3}");
    ASSERT_EQ(result.kind, ok_expression) << Tags();
    EXPECT_EQ(result.value_kind, vk_lvalue);
    a_type* type = skip_typerefs(result.type);
    ASSERT_EQ(type->kind, tk_array);
    EXPECT_EQ(type->variant.array.number_of_elements, 3u);
    an_expr_node* node = result.variant.expr;
    ASSERT_EQ(node->kind, enk_dynamic_init);
    EXPECT_TRUE(node->variant.dynamic_init.flags & dinf_address);
    EXPECT_TRUE(node->variant.dynamic_init.dynamic_init->flags2 & dif2_compound_literal);
    EXPECT_EQ(Tags(), "");
}

TEST_F(InFunctionTest, CompoundLiteralsOfFunctionTypeAreRefused) {
    language_extensions = TRUE;
    an_operand result = ScanInFunction("(int (void)){0}");
    EXPECT_EQ(result.kind, ok_error);
    EXPECT_EQ(Tags(), "Pz977");
    EXPECT_EQ(curr_token, tok_end_of_source);
}

} // namespace

namespace {

TEST_F(InFunctionTest, VaArgFetchesThePromotedType) {
    an_operand result = ScanInFunction("va_arg(ap, char)", TRUE, TRUE);
    ASSERT_EQ(result.kind, ok_expression) << Tags();
    EXPECT_EQ(Tags(), "Pz1145");
    EXPECT_EQ(result.type, get_integer_type(ik_char));
    an_expr_node* cast = result.variant.expr;
    ASSERT_EQ(cast->kind, enk_operation);
    EXPECT_EQ(cast->variant.operation.op, eok_cast);
    an_expr_node* fetch = cast->variant.operation.operands;
    EXPECT_EQ(fetch->variant.operation.op, 133);
    EXPECT_EQ(fetch->type, get_integer_type(ik_int));

    messages.seen.clear();
    an_operand plain = ScanInFunction("va_arg(ap, int)", TRUE, TRUE);
    ASSERT_EQ(plain.kind, ok_expression);
    EXPECT_EQ(plain.variant.expr->variant.operation.op, 133);
    EXPECT_EQ(Tags(), "");

    messages.seen.clear();
    EXPECT_EQ(ScanInFunction("va_arg(ap, int[2])", TRUE, TRUE).kind, ok_error);
    EXPECT_EQ(Tags(), "Pz929");
}

TEST_F(InFunctionTest, VaStartNeedsAParameterAndAnEllipsis) {
    an_operand started = ScanInFunction("va_start(ap, n)", TRUE, TRUE);
    ASSERT_EQ(started.kind, ok_expression) << Tags();
    EXPECT_EQ(started.variant.expr->variant.operation.op, 132);
    EXPECT_EQ(started.type, get_void_type());
    EXPECT_EQ(Tags(), "");

    messages.seen.clear();
    EXPECT_EQ(ScanInFunction("va_start(ap, local)", TRUE, TRUE).kind, ok_error);
    EXPECT_EQ(Tags(), "Pz928");

    // A prototyped function without "...": a warning, an error in GNU mode.
    messages.seen.clear();
    ScanInFunction("va_start(ap, n)", TRUE, FALSE);
    EXPECT_EQ(Tags(), "Pz1163");
    EXPECT_EQ(messages.seen[0].kind, MsMessageKind::Warning);
}

} // namespace
