// Built-in operator candidates: the operand-type patterns of each operator in
// C++ and in C, what each pattern code accepts, the names and type sets of the
// codes, the information line of a built-in candidate, and the match levels
// of operands against one alternative.

#include "frontend/operand_fixture.h"
#include "parser/qor/il.h"
#include "parser/qor/overload.h"

#include <string>

namespace {

class OperatorPatternTest : public OperandTest {
protected:
    void SetUp() override {
        OperandTest::SetUp();
        language_dialect = ld_cplusplus;
        overload_reset();
    }

    static a_type* Enum() {
        a_type* type = alloc_type(tk_integer);
        type->variant.integer.int_kind = ik_int;
        type->variant.integer.int_flags |= itf_enum;
        type->size = 2;
        type->alignment = 2;
        return type;
    }
    static a_type* Double() { return get_float_type(fk_double); }
    static a_type* Function() {
        a_type* type = alloc_type(tk_routine);
        type->variant.routine.return_type = Int();
        return type;
    }
};

struct a_pattern_case {
    int code;
    bool unary;
    const char* pattern;
};

TEST_F(OperatorPatternTest, PatternsOfTheCplusplusModes) {
    const a_pattern_case cases[] = {
        {5, true, "A;P"},
        {6, true, "A"},
        {7, true, "O;F"},
        {13, true, "I"},
        {14, true, "B"},
        {36, true, "La;O"},
        {37, true, "La;O"},
        {5, false, "AA;OD;DO"},
        {6, false, "AA;OD;=OO"},
        {7, false, "AA"},
        {8, false, "AA"},
        {9, false, "II"},
        {10, false, "II"},
        {11, false, "II"},
        {12, false, "II"},
        {26, false, "II"},
        {27, false, "II"},
        {16, false, "AA;=PP;=EE"},
        {17, false, "AA;=PP;=EE"},
        {32, false, "AA;=PP;=EE"},
        {33, false, "AA;=PP;=EE"},
        {30, false, "AA;=PP;=MM;=EE"},
        {31, false, "AA;=PP;=MM;=EE"},
        {18, false, "LaA;OD"},
        {19, false, "LaA;OD"},
        {20, false, "LaA"},
        {21, false, "LaA"},
        {22, false, "LiI"},
        {23, false, "LiI"},
        {24, false, "LiI"},
        {25, false, "LiI"},
        {28, false, "LiI"},
        {29, false, "LiI"},
        {34, false, "BB"},
        {35, false, "BB"},
        {36, false, "Lai;Oi"},
        {37, false, "Lai;Oi"},
        {39, false, "=OM"},
        {42, false, "OD;DO"},
        {43, false, "AA;=PP;=MM"},
        {44, false, "AA;=PP;=EE"},
        {45, false, "AA;=PP;=EE"},
    };
    for (const a_pattern_case& c : cases)
        EXPECT_STREQ(operand_type_pattern_for_operator(c.code, c.unary), c.pattern)
            << "operator " << c.code << (c.unary ? " unary" : " binary");
}

TEST_F(OperatorPatternTest, CHasNoBoolAndNoEnumerationCandidates) {
    language_dialect = ld_c;
    const a_pattern_case cases[] = {
        {14, true, "a;P;M"},
        {34, false, "aa;aP;aM;Pa;PP;PM;Ma;MP;MM"},
        {35, false, "aa;aP;aM;Pa;PP;PM;Ma;MP;MM"},
        {16, false, "AA;=PP"},
        {33, false, "AA;=PP"},
        {44, false, "AA;=PP"},
        {30, false, "AA;=PP;=MM"},
        {31, false, "AA;=PP;=MM"},
        // The others are those of C++.
        {5, false, "AA;OD;DO"},
        {36, true, "La;O"},
    };
    for (const a_pattern_case& c : cases)
        EXPECT_STREQ(operand_type_pattern_for_operator(c.code, c.unary), c.pattern)
            << "operator " << c.code;
}

TEST_F(OperatorPatternTest, OperatorsWithoutPatternsAreInternalErrors) {
    ExpectInternalError([] { operand_type_pattern_for_operator(8, TRUE); },
                        "operand_type_pattern_for_operator: bad unary op");
    ExpectInternalError([] { operand_type_pattern_for_operator(15, FALSE); },
                        "operand_type_pattern_for_operator: bad binary op");
    ExpectInternalError([] { operand_type_pattern_for_operator(41, FALSE); },
                        "operand_type_pattern_for_operator: bad binary op");
}

TEST_F(OperatorPatternTest, NamesAndTypeSetsOfTheCodes) {
    const struct {
        char code;
        const char* name;
        unsigned type_set;
    } cases[] = {
        {'A', "arithmetic", 3},        {'a', "arithmetic", 3}, {'B', "bool", 64},
        {'D', "integer", 256},         {'E', "enum", 128},     {'F', "pointer-to-function", 16},
        {'I', "integer", 1},           {'i', "integer", 1},    {'M', "pointer-to-member", 32},
        {'O', "pointer-to-object", 8}, {'P', "pointer", 4},
    };
    for (const auto& c : cases) {
        EXPECT_STREQ(name_for_type_code(c.code), c.name) << c.code;
        EXPECT_EQ(builtin_type_set_for_type_code(c.code), c.type_set) << c.code;
    }
    ExpectAssertion([] { name_for_type_code('Z'); }, "name_for_type_code: bad type code");
    ExpectAssertion([] { builtin_type_set_for_type_code('Z'); },
                    "builtin_type_set_for_type_code: bad type code");
    ExpectAssertion([] { type_matches_type_code(get_integer_type(ik_int), 'Z'); },
                    "type_matches_type_code: bad type code");
}

TEST_F(OperatorPatternTest, WhatEachCodeAccepts) {
    a_type* member_pointer = make_ptr_to_member_type(Int(), Struct(Int()));
    const struct {
        const char* what;
        a_type* type;
        const char* accepted; // the codes that accept the type
    } cases[] = {
        {"int", Int(), "AaBDIi"},
        {"bool", get_bool_type(), "AaBDIi"},
        {"enumeration", Enum(), "AaBDEIi"},
        {"double", Double(), "AaB"},
        {"int *", Pointer(Int()), "BOP"},
        {"void *", Pointer(get_void_type()), "BP"},
        {"function pointer", Pointer(Function()), "BFP"},
        {"pointer to member", member_pointer, "BM"},
        {"struct", Struct(Int()), ""},
    };
    const std::string codes = "AaBDEFIiMOP";
    for (const auto& c : cases) {
        std::string accepted;
        for (char code : codes)
            if (type_matches_type_code(c.type, code))
                accepted += code;
        EXPECT_EQ(accepted, c.accepted) << c.what;
    }
}

TEST_F(OperatorPatternTest, InformationLinesOfBuiltinCandidates) {
    const struct {
        int code;
        const char* pattern;
        const char* text;
    } cases[] = {
        {5, "AA", "arithmetic + arithmetic"},
        {30, "=PP", "pointer == pointer"},
        {42, "OD", "pointer-to-object[integer]"},
        {42, "DO", "integer[pointer-to-object]"},
        {43, "=MM", "expression ? pointer-to-member : pointer-to-member"},
        {6, "A", "- arithmetic"},
        {14, "B", "! bool"},
        {36, "Oi", "pointer-to-object ++ integer"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(builtin_operator_text(c.code, c.pattern), c.text) << c.pattern;
}

TEST_F(OperatorPatternTest, MatchLevelsOfNonClassOperands) {
    // One operand against a one-code alternative of unary "+" ("A") and
    // "!" ("B"), and the index of "[]" ("OD").
    const struct {
        const char* what;
        a_type* type;
        int code; // operator code
        a_boolean unary;
        const char* pattern;
        int level; // of the operand's match; ml_no_match: no candidate
    } cases[] = {
        {"int to A", Int(), 5, TRUE, "A", ml_exact},
        {"char to A is a promotion", Int(ik_char), 5, TRUE, "A", ml_promotion},
        {"enumeration to A is a promotion", Enum(), 5, TRUE, "A", ml_promotion},
        {"float to A is a promotion", get_float_type(fk_float), 5, TRUE, "A", ml_promotion},
        {"double to A", Double(), 5, TRUE, "A", ml_exact},
        {"bool to B", get_bool_type(), 14, TRUE, "B", ml_exact},
        {"int to B", Int(), 14, TRUE, "B", ml_standard_conversion},
        {"pointer to B", Pointer(Int()), 14, TRUE, "B", ml_standard_conversion},
        {"double to I", Double(), 13, TRUE, "I", ml_no_match},
    };
    for (const auto& c : cases) {
        an_operand_list_entry* operands = alloc_operand_list_entry();
        operands->operand = VariableOperand(StaticVariable(c.type));
        an_overload_candidate* candidates = nullptr;
        try_builtin_operands_match(FALSE, c.code, c.pattern, operands, &candidates, nullptr);
        if (c.level == ml_no_match) {
            EXPECT_EQ(candidates, nullptr) << c.what;
            continue;
        }
        ASSERT_NE(candidates, nullptr) << c.what;
        EXPECT_EQ(candidates->builtin_pattern, c.pattern) << c.what;
        EXPECT_EQ(candidates->arg_matches->match_level, c.level) << c.what;
        if (c.code == 14 && is_pointer_type(c.type)) {
            EXPECT_TRUE(candidates->arg_matches->user_conversion.std_conversion.is_boolean_conversion)
                << c.what;
        }
        free_overload_candidates(candidates);
    }
}

TEST_F(OperatorPatternTest, LowerCaseCodesPromoteOnlyEnumerations) {
    // The left operand of "+=" ("LaA"): a char stays as it is, an
    // enumeration is promoted.
    const struct {
        a_type* type;
        int level;
    } cases[] = {{Int(ik_char), ml_exact}, {Enum(), ml_promotion}};
    for (const auto& c : cases) {
        an_operand_list_entry* operands = alloc_operand_list_entry();
        operands->operand = VariableOperand(StaticVariable(c.type));
        operands->next = alloc_operand_list_entry();
        operands->next->operand = IntOperand(1);
        an_overload_candidate* candidates = nullptr;
        add_builtin_candidates(18, FALSE, operands, &candidates);
        ASSERT_NE(candidates, nullptr);
        EXPECT_EQ(candidates->next, nullptr);
        EXPECT_EQ(candidates->arg_matches->match_level, c.level);
        EXPECT_EQ(candidates->arg_matches->next->match_level, ml_exact);
        free_overload_candidates(candidates);
    }
    // "+=" needs an lvalue on the left: a constant has no candidate.
    an_operand_list_entry* operands = alloc_operand_list_entry();
    operands->operand = IntOperand(2);
    operands->next = alloc_operand_list_entry();
    operands->next->operand = IntOperand(1);
    an_overload_candidate* candidates = nullptr;
    add_builtin_candidates(18, FALSE, operands, &candidates);
    EXPECT_EQ(candidates, nullptr);
}

TEST_F(OperatorPatternTest, CommonTypeCandidatesOfTwoPointers) {
    // int * == int *: one "=PP" candidate of the common type; with the
    // "AA" alternative not matching, it is the only candidate.
    a_type* pointer = Pointer(Int());
    an_operand_list_entry* operands = alloc_operand_list_entry();
    operands->operand = VariableOperand(StaticVariable(pointer, "p"));
    operands->next = alloc_operand_list_entry();
    operands->next->operand = VariableOperand(StaticVariable(pointer, "q"));
    an_overload_candidate* candidates = nullptr;
    add_builtin_candidates(30, FALSE, operands, &candidates);
    ASSERT_NE(candidates, nullptr);
    EXPECT_EQ(candidates->next, nullptr);
    EXPECT_STREQ(candidates->builtin_pattern, "=PP;=MM;=EE");
    ASSERT_NE(candidates->builtin_param_type, nullptr);
    EXPECT_TRUE(identical_types(candidates->builtin_param_type, pointer));
    EXPECT_EQ(candidates->arg_matches->match_level, ml_exact);
    EXPECT_EQ(candidates->arg_matches->next->match_level, ml_exact);
    free_overload_candidates(candidates);
}

} // namespace
