// Overload resolution: the match level of one argument against one
// parameter, the comparison of two matches, and the choice among candidates
// (unique winner, ambiguity, error operands, ambiguity by inheritance).

#include "frontend/operand_fixture.h"
#include "parser/qor/overload.h"
#include "parser/qor/il.h"
#include "parser/qor/symbol_tbl.h"

#include <initializer_list>

namespace {

class OverloadTest : public OperandTest {
protected:
    void SetUp() override {
        OperandTest::SetUp();
        language_dialect = ld_cplusplus;
        // The records of earlier tests went with their regions.
        overload_reset();
    }

    static a_type* Ref(a_type* type) { return make_reference_type(type); }
    static a_type* Double() { return get_float_type(fk_double); }
    static a_type* Float() { return get_float_type(fk_float); }

    // A candidate whose matches have the given levels (no symbol).
    static an_overload_candidate* Candidate(std::initializer_list<int> levels,
                                            an_overload_candidate* next = nullptr) {
        an_overload_candidate* candidate = alloc_overload_candidate();
        an_arg_match** tail = &candidate->arg_matches;
        for (int level : levels) {
            an_arg_match* match = alloc_arg_match();
            match->match_level = level;
            match->user_conversion.std_conversion.needs_conversion = level != ml_exact;
            *tail = match;
            tail = &match->next;
        }
        candidate->next = next;
        return candidate;
    }

    static int Count(an_overload_candidate* list) {
        int n = 0;
        for (; list != nullptr; list = list->next)
            ++n;
        return n;
    }
};

struct a_level_case {
    const char* what;
    a_type* (*argument)(); // an lvalue of this type
    a_type* (*parameter)();
    int level;
};

TEST_F(OverloadTest, LevelsOfLvalueArguments) {
    const a_level_case cases[] = {
        {"int to int", [] { return Int(); }, [] { return Int(); }, ml_exact},
        {"const int to int", [] { return Const(Int()); }, [] { return Int(); }, ml_exact},
        {"char to int", [] { return Int(ik_char); }, [] { return Int(); }, ml_promotion},
        {"short to int", [] { return Int(ik_short); }, [] { return Int(); }, ml_promotion},
        {"bool to int", [] { return get_bool_type(); }, [] { return Int(); }, ml_promotion},
        {"unsigned short to unsigned", [] { return Int(ik_unsigned_short); },
         [] { return Int(ik_unsigned_int); }, ml_promotion},
        {"unsigned short to int", [] { return Int(ik_unsigned_short); }, [] { return Int(); },
         ml_standard_conversion},
        {"float to double", [] { return Float(); }, [] { return Double(); }, ml_promotion},
        {"int to long", [] { return Int(); }, [] { return Int(ik_long); },
         ml_standard_conversion},
        {"unsigned to int", [] { return Int(ik_unsigned_int); }, [] { return Int(); },
         ml_standard_conversion},
        {"double to int", [] { return Double(); }, [] { return Int(); }, ml_standard_conversion},
        {"int * to const int *", [] { return Pointer(Int()); },
         [] { return Pointer(Const(Int())); }, ml_exact},
        {"int * to void *", [] { return Pointer(Int()); },
         [] { return Pointer(get_void_type()); }, ml_standard_conversion},
        {"int * to bool", [] { return Pointer(Int()); }, [] { return get_bool_type(); },
         ml_standard_conversion},
        {"int * to int", [] { return Pointer(Int()); }, [] { return Int(); }, ml_no_match},
        {"const int * to int *", [] { return Pointer(Const(Int())); },
         [] { return Pointer(Int()); }, ml_no_match},
        {"int to int &", [] { return Int(); }, [] { return Ref(Int()); }, ml_exact},
        {"int to const int &", [] { return Int(); }, [] { return Ref(Const(Int())); }, ml_exact},
        {"const int to int &", [] { return Const(Int()); }, [] { return Ref(Int()); },
         ml_no_match},
        {"long to const int &", [] { return Int(ik_long); }, [] { return Ref(Const(Int())); },
         ml_standard_conversion},
        {"long to int &", [] { return Int(ik_long); }, [] { return Ref(Int()); }, ml_no_match},
        {"int[3] to int *", [] { return Array(Int(), 3); }, [] { return Pointer(Int()); },
         ml_exact},
        {"int[3] to int *&", [] { return Array(Int(), 3); }, [] { return Ref(Pointer(Int())); },
         ml_no_match},
    };
    for (const a_level_case& c : cases) {
        an_arg_match match{};
        determine_arg_match_level(nullptr, c.argument(), c.parameter(), FALSE, &match);
        EXPECT_EQ(match.match_level, c.level) << c.what;
    }
}

TEST_F(OverloadTest, QualificationAndBooleanFlagsAreRecorded) {
    an_arg_match qualified{};
    determine_arg_match_level(nullptr, Pointer(Int()), Pointer(Const(Int())), FALSE, &qualified);
    EXPECT_TRUE(qualified.user_conversion.std_conversion.adds_qualification);
    an_arg_match to_bool{};
    determine_arg_match_level(nullptr, Pointer(Int()), get_bool_type(), FALSE, &to_bool);
    EXPECT_TRUE(to_bool.user_conversion.std_conversion.is_boolean_conversion);
    an_arg_match error{};
    determine_arg_match_level(nullptr, get_error_type(), Int(), FALSE, &error);
    EXPECT_EQ(error.match_level, ml_error_operand);
}

TEST_F(OverloadTest, RvaluesBindOnlyConstReferences) {
    an_operand three = IntOperand(3);
    an_arg_match plain{};
    determine_arg_match_level(&three, nullptr, Ref(Int()), FALSE, &plain);
    EXPECT_EQ(plain.match_level, ml_no_match);
    an_arg_match to_const{};
    determine_arg_match_level(&three, nullptr, Ref(Const(Int())), FALSE, &to_const);
    EXPECT_EQ(to_const.match_level, ml_exact);
    // A null pointer constant converts to any pointer.
    an_operand zero = IntOperand(0);
    an_arg_match null{};
    determine_arg_match_level(&zero, nullptr, Pointer(Int(ik_char)), FALSE, &null);
    EXPECT_EQ(null.match_level, ml_standard_conversion);
}

TEST_F(OverloadTest, ComparingMatches) {
    // The qualification-adding pointer loses to the identity, a reference to
    // const loses to a plain reference, void * beats bool.
    an_arg_match same{}, qualified{};
    determine_arg_match_level(nullptr, Pointer(Int()), Pointer(Int()), FALSE, &same);
    determine_arg_match_level(nullptr, Pointer(Int()), Pointer(Const(Int())), FALSE, &qualified);
    EXPECT_GT(compare_arg_matches(&same, &qualified), 0);
    EXPECT_LT(compare_arg_matches(&qualified, &same), 0);
    an_arg_match ref{}, const_ref{};
    determine_arg_match_level(nullptr, Int(), Ref(Int()), FALSE, &ref);
    determine_arg_match_level(nullptr, Int(), Ref(Const(Int())), FALSE, &const_ref);
    EXPECT_GT(compare_arg_matches(&ref, &const_ref), 0);
    an_arg_match to_void{}, to_bool{};
    determine_arg_match_level(nullptr, Pointer(Int()), Pointer(get_void_type()), FALSE, &to_void);
    determine_arg_match_level(nullptr, Pointer(Int()), get_bool_type(), FALSE, &to_bool);
    EXPECT_GT(compare_arg_matches(&to_void, &to_bool), 0);
    // Levels first; a missing match compares equal to anything.
    an_arg_match promotion{}, conversion{}, none{};
    promotion.match_level = ml_promotion;
    conversion.match_level = ml_standard_conversion;
    none.match_level = ml_no_match;
    EXPECT_GT(compare_arg_matches(&promotion, &conversion), 0);
    EXPECT_EQ(compare_arg_matches(&none, &promotion), 0);
    // The deprecated string conversion and a memory change make a match worse.
    an_arg_match plain{}, deprecated{};
    deprecated.user_conversion.std_conversion.is_deprecated_string_conversion = 1;
    EXPECT_GT(compare_arg_matches(&plain, &deprecated), 0);
    an_arg_match moved{};
    moved.user_conversion.std_conversion.memory_attribute_changed = 1;
    EXPECT_LT(compare_arg_matches(&moved, &plain), 0);
}

TEST_F(OverloadTest, BestCandidateIsUnique) {
    a_boolean error_ambiguity = FALSE, ambiguous = FALSE;
    // Better at one position, as good at the other.
    an_overload_candidate* b = Candidate({ml_promotion, ml_promotion});
    an_overload_candidate* a = Candidate({ml_exact, ml_promotion}, b);
    an_overload_candidate* list = a;
    select_best_candidate(&list, nullptr, &error_ambiguity, &ambiguous);
    ASSERT_EQ(Count(list), 1);
    EXPECT_EQ(list, a);
    EXPECT_FALSE(ambiguous);
    EXPECT_FALSE(error_ambiguity);
    free_overload_candidates(list);
}

TEST_F(OverloadTest, CrossedCandidatesAreAmbiguous) {
    a_boolean error_ambiguity = FALSE, ambiguous = FALSE;
    // Each better at one position; a third worse everywhere is not shown.
    an_overload_candidate* list = Candidate(
        {ml_exact, ml_standard_conversion},
        Candidate({ml_standard_conversion, ml_exact},
                  Candidate({ml_standard_conversion, ml_standard_conversion})));
    select_best_candidate(&list, nullptr, &error_ambiguity, &ambiguous);
    EXPECT_TRUE(ambiguous);
    EXPECT_FALSE(error_ambiguity);
    EXPECT_EQ(Count(list), 2);
    free_overload_candidates(list);
    // Two equal candidates.
    list = Candidate({ml_standard_conversion}, Candidate({ml_standard_conversion}));
    select_best_candidate(&list, nullptr, &error_ambiguity, &ambiguous);
    EXPECT_TRUE(ambiguous);
    EXPECT_EQ(Count(list), 2);
    free_overload_candidates(list);
}

TEST_F(OverloadTest, ErrorOperandsMakeSilentAmbiguities) {
    a_boolean error_ambiguity = FALSE, ambiguous = FALSE;
    an_overload_candidate* list =
        Candidate({ml_error_operand, ml_exact}, Candidate({ml_error_operand, ml_exact}));
    select_best_candidate(&list, nullptr, &error_ambiguity, &ambiguous);
    EXPECT_TRUE(error_ambiguity);
    EXPECT_EQ(list, nullptr);
    // The other position still decides.
    list = Candidate({ml_error_operand, ml_standard_conversion},
                     Candidate({ml_error_operand, ml_exact}));
    select_best_candidate(&list, nullptr, &error_ambiguity, &ambiguous);
    EXPECT_FALSE(error_ambiguity);
    EXPECT_FALSE(ambiguous);
    ASSERT_EQ(Count(list), 1);
    EXPECT_EQ(list->arg_matches->next->match_level, ml_exact);
    free_overload_candidates(list);
}

TEST_F(OverloadTest, AmbiguityByInheritanceKeepsTheCandidates) {
    a_symbol ambiguous_symbol{};
    ambiguous_symbol.kind = sk_member_function;
    ambiguous_symbol.lookup_flags = slf_ambiguous;
    a_boolean error_ambiguity = FALSE, ambiguous = FALSE;
    an_overload_candidate* inherited = Candidate({});
    inherited->routine_symbol = &ambiguous_symbol;
    an_overload_candidate* list = Candidate({ml_exact}, inherited);
    select_best_candidate(&list, nullptr, &error_ambiguity, &ambiguous);
    EXPECT_TRUE(ambiguous);
    EXPECT_FALSE(error_ambiguity);
    EXPECT_EQ(Count(list), 2);
    free_overload_candidates(list);
    // Alone, it is ambiguous too.
    list = Candidate({});
    list->routine_symbol = &ambiguous_symbol;
    select_best_candidate(&list, nullptr, &error_ambiguity, &ambiguous);
    EXPECT_TRUE(ambiguous);
    EXPECT_EQ(Count(list), 1);
    free_overload_candidates(list);
}

TEST_F(OverloadTest, NoCandidateLeavesAnEmptyList) {
    a_boolean error_ambiguity = TRUE, ambiguous = TRUE;
    an_overload_candidate* list = nullptr;
    select_best_candidate(&list, nullptr, &error_ambiguity, &ambiguous);
    EXPECT_EQ(list, nullptr);
    EXPECT_FALSE(ambiguous);
    EXPECT_FALSE(error_ambiguity);
}

} // namespace
