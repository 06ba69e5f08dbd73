// Function templates as overload candidates: their arguments deduced from
// a call's arguments, their ordering by how specialized they are, and the
// ranking of a template against a non-template with the same matches.

#include "frontend/operand_fixture.h"
#include "frontend/call_arguments.h"
#include "parser/qor/il.h"
#include "parser/qor/il_alloc.h"
#include "parser/qor/overload.h"
#include "parser/qor/symbol_tbl.h"
#include "parser/qor/templates.h"

#include <vector>

namespace {

// Builds templates, routine types and call arguments by hand, so that deduction and overload code
// runs without parsing any source. Template makes the parameters and hands their types to a
// builder function, which returns the prototype. The helpers that builders use are static because
// MaxOf is a free function and the capture-free lambdas in the tests must convert to a plain
// function pointer.
class FunctionTemplateTest : public OperandTest {
public:
    void SetUp() override {
        OperandTest::SetUp();
        language_dialect = ld_cplusplus;
        overload_reset();
    }

    // A type parameter of level 1 at the position.
    static template_param_record* TypeParam(int position) {
        a_type* type = alloc_type(tk_template_param);
        // The position is stored in the type as well as in the record below, both from the same
        // argument, so the two agree. Positions count from 1, as Template passes them.
        type->variant.template_param.extra_info->word_1 = uintptr_t(position);
        type->variant.template_param.extra_info->word_2 = 1;
        // The symbol gets its type before the record is made from it. Nothing here sets the
        // record's own variant.type, which TypeOf reads later, so it has to come from the symbol.
        a_symbol* symbol = alloc_symbol(sk_type, nullptr, null_source_position);
        symbol->variant.type.ptr = type;
        template_param_record* record = alloc_template_param_symbol_info(symbol);
        record->position = position;
        return record;
    }
    static a_type* TypeOf(template_param_record* param) { return param->variant.type; }

    static a_type* Routine(a_type* result, std::vector<a_type*> params,
                           a_boolean ellipsis = FALSE) {
        a_type* type = alloc_type(tk_routine);
        type->variant.routine.return_type = result;
        a_param_type** tail = &type->variant.routine.extra_info->param_type_list;
        for (a_type* p : params) {
            *tail = alloc_param_type(p);
            tail = &(*tail)->next;
        }
        type->variant.routine.extra_info->flags3 |= rtf3_prototyped;
        if (ellipsis)
            type->variant.routine.extra_info->flags3 |= rtf3_has_ellipsis;
        return type;
    }

    // template<class T1, ..., class Tn> result f(params), with the routine
    // type built by make from the parameters' types.
    static a_symbol* Template(int count, a_type* (*make)(const std::vector<a_type*>& parameters)) {
        // The parameter list and the prototype must share type nodes: make receives the types that
        // the list holds, so a parameter used twice, as in T mx(T, T), is one node seen from
        // several places.
        template_param_list* list = alloc_template_param_info();
        std::vector<a_type*> types;
        template_param_record** tail = &list->parameters;
        // Counting from 1 puts the type of position 1 at types[0], so builders write t[0] for the
        // first parameter and t[1] for the second. A builder may index no further than count - 1.
        for (int i = 1; i <= count; ++i) {
            template_param_record* record = TypeParam(i);
            *tail = record;
            tail = &record->next;
            types.push_back(TypeOf(record));
        }
        a_symbol* templ = alloc_symbol(sk_function_template, nullptr, null_source_position);
        templ->variant.template_info->param_list = list;
        a_routine* routine = alloc_routine();
        routine->type = make(types);
        templ->variant.template_info->prototype_routine = routine;
        return templ;
    }

    static a_type* Ptr(a_type* type) { return make_pointer_type(type); }
    static a_type* Ref(a_type* type) { return make_reference_type(type); }

    // entries_ owns the argument nodes through its unique_ptrs, so tests use the returned list
    // without freeing it.
    an_operand_list_entry* Args(std::vector<a_type*> types) {
        return MakeCallArguments(types, entries_);
    }

    // Compares structurally when the pointers differ, since types built by separate calls may be
    // distinct nodes. Two nulls are the same; a null against a type is different and does not
    // reach f_identical_types.
    static a_boolean Same(a_type* a, a_type* b) {
        return a == b || (a != nullptr && b != nullptr && f_identical_types(a, b, 0));
    }

    std::vector<std::unique_ptr<an_operand_list_entry>> entries_;
};

// template<class T> T mx(T, T)
a_type* MaxOf(const std::vector<a_type*>& t) {
    // T appears in both parameters, so each argument deduces it separately and the results have to
    // agree. int and long give two different answers and the deduction fails.
    return FunctionTemplateTest::Routine(t[0], {t[0], t[0]});
}

// Runs deduction alone, without viability or ranking. Where a row expects a result, it is checked
// twice: the deduced T against the expected type, and the returned routine type for leftover
// template parameters.
TEST_F(FunctionTemplateTest, CallArgumentsDeduceTheSpecializationsType) {
    a_type* Long = Int(ik_long);
    a_type* Char = Int(ik_unsigned_char);
    a_type* Fn = Routine(Int(), {Long});
    struct Case {
        const char* what;
        a_type* (*make)(const std::vector<a_type*>&);
        std::vector<a_type*> arguments;
        a_type* deduced; // T, or null when deduction fails
    };
    // The rows differ in what is adjusted before matching. By value, the argument loses its
    // top-level const, so const int gives T = int. Through a pointer or reference the const lies
    // inside the type and stays: const int * against T * gives T = const int. When the parameter
    // spells the const itself, as const T & does, const int gives T = int.
    const std::vector<Case> cases = {
        {"mx(int, int)", MaxOf, {Int(), Int()}, Int()},
        {"mx(long, long)", MaxOf, {Long, Long}, Long},
        {"mx(unsigned char, unsigned char)", MaxOf, {Char, Char}, Char},
        {"mx(int, long) deduces two types for T", MaxOf, {Int(), Long}, nullptr},
        {"mx(const int, int): a value parameter drops top-level const",
         MaxOf,
         {Const(Int()), Int()},
         Int()},
        {"mx(int in a memory, int): the memory is no part of T",
         MaxOf,
         {make_qualified_type(Int(), tq_memory_attribute | (9u << 8)), Int()},
         Int()},
        {"g(T *) from int *",
         [](auto& t) { return Routine(Int(), {Ptr(t[0])}); },
         {Ptr(Int())},
         Int()},
        {"g(T *) from an array decays",
         [](auto& t) { return Routine(Int(), {Ptr(t[0])}); },
         {Array(Long, 5)},
         Long},
        {"g(T *) from a function decays: T is the function type",
         [](auto& t) { return Routine(Int(), {Ptr(t[0])}); },
         {Fn},
         Fn},
        {"k(T) from a function: T is a pointer to it",
         [](auto& t) { return Routine(Int(), {t[0]}); },
         {Fn},
         Ptr(Fn)},
        {"g(T *) from int fails",
         [](auto& t) { return Routine(Int(), {Ptr(t[0])}); },
         {Int()},
         nullptr},
        {"g(T *) from const int * keeps const",
         [](auto& t) { return Routine(Int(), {Ptr(t[0])}); },
         {Ptr(Const(Int()))},
         Const(Int())},
        {"g(const T *) from int *",
         [](auto& t) { return Routine(Int(), {Ptr(Const(t[0]))}); },
         {Ptr(Int())},
         Int()},
        {"swap2(T &, T &) from two longs",
         [](auto& t) {
             return Routine(get_void_type(), {Ref(t[0]), Ref(t[0])});
         },
         {Long, Long},
         Long},
        {"h(T &) from const int keeps const",
         [](auto& t) { return Routine(Int(), {Ref(t[0])}); },
         {Const(Int())},
         Const(Int())},
        {"h(const T &) from int",
         [](auto& t) { return Routine(Int(), {Ref(Const(t[0]))}); },
         {Int()},
         Int()},
        {"h(const T &) from const int",
         [](auto& t) { return Routine(Int(), {Ref(Const(t[0]))}); },
         {Const(Int())},
         Int()},
        {"len(T (*)[5]) from int (*)[5]",
         [](auto& t) { return Routine(Int(), {Ptr(Array(t[0], 5))}); },
         {Ptr(Array(Int(), 5))},
         Int()},
        {"k(T, int): a plain parameter deduces nothing",
         [](auto& t) {
             // The second parameter does not mention T, so its char argument neither contributes
             // to the deduction nor conflicts with it, although char is not int. T = long comes
             // from the first argument alone.
             return Routine(Int(), {t[0], Int()});
         },
         {Long, Int(ik_char)},
         Long},
    };
    for (const Case& c : cases) {
        a_symbol* templ = Template(1, c.make);
        a_type* prototype = templ->variant.template_info->prototype_routine->type;
        a_template_arg* deduced = nullptr;
        a_type* type = function_template_call_argument_deduction(prototype, templ,
                                                                 Args(c.arguments), &deduced);
        if (c.deduced == nullptr) {
            EXPECT_EQ(type, nullptr) << c.what;
            continue;
        }
        ASSERT_NE(type, nullptr) << c.what;
        ASSERT_NE(deduced, nullptr) << c.what;
        EXPECT_TRUE(Same(deduced->variant.type, c.deduced)) << c.what;
        // Shows that T was replaced throughout the returned type, not merely recorded in the
        // argument list.
        EXPECT_FALSE(type_tree_is_dependent(type)) << c.what;
    }
}

// Looks inside the type that deduction returns: for two long arguments T mx(T, T) has to become
// long(long, long), in the result as well as in the parameters.
TEST_F(FunctionTemplateTest, TheSpecializationsParametersAreTheSubstitutedOnes) {
    a_symbol* templ = Template(1, MaxOf);
    a_template_arg* deduced = nullptr;
    a_type* type = function_template_call_argument_deduction(
        templ->variant.template_info->prototype_routine->type, templ,
        Args({Int(ik_long), Int(ik_long)}), &deduced);
    ASSERT_NE(type, nullptr);
    type = skip_typerefs(type);
    EXPECT_TRUE(Same(type->variant.routine.return_type, Int(ik_long)));
    for (a_param_type* p = type->variant.routine.extra_info->param_type_list; p != nullptr;
         p = p->next)
        EXPECT_TRUE(Same(p->type, Int(ik_long)));
}

TEST_F(FunctionTemplateTest, ViabilityOfATemplateCandidate) {
    // mx(1) for T mx(T, T) is too few arguments; mx(1, 2) is viable with
    // exact matches and keeps its deduced arguments.
    a_symbol* templ = Template(1, MaxOf);
    // One list serves the three calls. A call that is not viable adds nothing, so the list stays
    // null through the first two, and whatever is there after the third came from the third.
    an_overload_candidate* candidates = nullptr;
    determine_function_viability(Args({Int()}), templ, TRUE, TRUE, &candidates);
    EXPECT_EQ(candidates, nullptr);
    determine_function_viability(Args({Int(), Int(ik_long)}), templ, TRUE, TRUE, &candidates);
    EXPECT_EQ(candidates, nullptr);
    determine_function_viability(Args({Int(), Int()}), templ, TRUE, TRUE, &candidates);
    ASSERT_NE(candidates, nullptr);
    EXPECT_TRUE(candidates->is_function_template);
    ASSERT_NE(candidates->deduced_template_args, nullptr);
    EXPECT_TRUE(Same(candidates->deduced_template_args->variant.type, Int()));
    int count = 0;
    for (an_arg_match* m = candidates->arg_matches; m != nullptr; m = m->next, ++count)
        EXPECT_EQ(m->match_level, ml_exact);
    EXPECT_EQ(count, 2);
    free_overload_candidates(candidates);
}

TEST_F(FunctionTemplateTest, ExplicitArgumentsAreSubstitutedBeforeDeduction) {
    // max2<long>(70000L, 3): T is long, so 3 converts to long; without the
    // explicit argument the two arguments disagree.
    a_symbol* templ = Template(1, MaxOf);
    auto explicit_list = [](std::vector<a_type*> types) {
        a_template_arg* first = nullptr;
        a_template_arg** tail = &first;
        for (a_type* type : types) {
            a_template_arg* arg = alloc_template_arg(tak_type);
            arg->variant.type = type;
            *tail = arg;
            tail = &arg->next;
        }
        return first;
    };
    an_operand_list_entry* args = Args({Int(ik_long), Int()});
    an_overload_candidate* candidates = nullptr;
    determine_function_viability(args, templ, TRUE, TRUE, &candidates);
    EXPECT_EQ(candidates, nullptr);
    // With T fixed as long the parameters are (long, long). The first argument matches exactly and
    // int reaches long by a standard conversion, a pair that deduction alone had rejected just
    // above.
    determine_function_viability(args, templ, TRUE, TRUE, &candidates, TRUE, FALSE, FALSE, TRUE,
                                 explicit_list({Int(ik_long)}));
    ASSERT_NE(candidates, nullptr);
    EXPECT_TRUE(candidates->has_explicit_template_args);
    ASSERT_NE(candidates->deduced_template_args, nullptr);
    EXPECT_TRUE(Same(candidates->deduced_template_args->variant.type, Int(ik_long)));
    ASSERT_NE(candidates->arg_matches, nullptr);
    EXPECT_EQ(candidates->arg_matches->match_level, ml_exact);
    ASSERT_NE(candidates->arg_matches->next, nullptr);
    EXPECT_EQ(candidates->arg_matches->next->match_level, ml_standard_conversion);
    free_overload_candidates(candidates);
    // The freed list must not be reached again, and the calls below add to whatever the pointer
    // holds.
    candidates = nullptr;
    // More explicit arguments than parameters: no candidate; explicit
    // arguments leave out a non-template.
    determine_function_viability(args, templ, TRUE, TRUE, &candidates, TRUE, FALSE, FALSE, TRUE,
                                 explicit_list({Int(ik_long), Int()}));
    EXPECT_EQ(candidates, nullptr);
    // As a plain function, int(long, long) could take the (long, int) arguments, so its absence
    // from the list comes from the explicit template arguments and not from a mismatch.
    a_routine* plain = alloc_routine();
    plain->type = Routine(Int(), {Int(ik_long), Int(ik_long)});
    a_symbol* function = alloc_symbol(sk_routine, nullptr, null_source_position);
    function->variant.routine.ptr = plain;
    add_candidates_from_symbol(args, function, TRUE, &candidates, FALSE, TRUE,
                               explicit_list({Int(ik_long)}));
    EXPECT_EQ(candidates, nullptr);
}

// mx<int> and int(int, int) match (int, int) equally well, so the conversions cannot decide and
// the tie goes to the non-template.
TEST_F(FunctionTemplateTest, ANonTemplateWithEqualMatchesIsChosenOverATemplate) {
    a_symbol* templ = Template(1, MaxOf);
    a_routine* plain = alloc_routine();
    plain->type = Routine(Int(), {Int(), Int()});
    a_symbol* function = alloc_symbol(sk_routine, nullptr, null_source_position);
    function->variant.routine.ptr = plain;
    // Candidates go in at the head of the list, so the two orders put the plain function first
    // once and last once. The choice must not depend on that.
    for (int order = 0; order < 2; ++order) {
        an_overload_candidate* candidates = nullptr;
        an_operand_list_entry* args = Args({Int(), Int()});
        if (order == 0) {
            determine_function_viability(args, templ, TRUE, TRUE, &candidates);
            determine_function_viability(args, function, TRUE, TRUE, &candidates);
        } else {
            determine_function_viability(args, function, TRUE, TRUE, &candidates);
            determine_function_viability(args, templ, TRUE, TRUE, &candidates);
        }
        ASSERT_NE(candidates, nullptr);
        a_boolean error_ambiguity = FALSE;
        a_boolean ambiguous = FALSE;
        // Reduces the list in place: the winner remains as its sole element, which is why the list
        // is checked again for null and for a next entry.
        select_best_candidate(&candidates, nullptr, &error_ambiguity, &ambiguous);
        EXPECT_FALSE(ambiguous) << order;
        ASSERT_NE(candidates, nullptr);
        EXPECT_EQ(candidates->routine_symbol, function) << order;
        EXPECT_EQ(candidates->next, nullptr);
        free_overload_candidates(candidates);
    }
}

TEST_F(FunctionTemplateTest, OrderingOfPairsOfFunctionTemplates) {
    struct Case {
        const char* what;
        a_type* (*first)(const std::vector<a_type*>&);
        a_type* (*second)(const std::vector<a_type*>&);
        int count_first, count_second;
        // 1 when the first is more specialized, -1 when the second is, 0 when neither beats the
        // other.
        int order; // function_template_is_more_specialized(first, second)
    };
    auto by_value = [](auto& t) { return Routine(Int(), {t[0]}); };
    auto by_pointer = [](auto& t) { return Routine(Int(), {Ptr(t[0])}); };
    auto by_ref = [](auto& t) { return Routine(Int(), {Ref(t[0])}); };
    auto by_const_ref = [](auto& t) { return Routine(Int(), {Ref(Const(t[0]))}); };
    auto pointer_and_value = [](auto& t) { return Routine(Int(), {Ptr(t[0]), t[1]}); };
    auto value_and_pointer = [](auto& t) { return Routine(Int(), {t[0], Ptr(t[1])}); };
    auto two_values = [](auto& t) { return Routine(Int(), {t[0], t[1]}); };
    auto same_twice = [](auto& t) { return Routine(Int(), {t[0], t[0]}); };
    auto int_and_value = [](auto& t) { return Routine(Int(), {Int(), t[0]}); };
    auto long_and_value = [](auto& t) { return Routine(Int(), {Int(ik_long), t[0]}); };
    // One template is more specialized when the other accepts its parameters but not the reverse.
    // T takes any U *, while T * cannot take a plain U, so T * wins. (T, U) takes a repeated (X,
    // X), while (T, T) cannot take (X, Y). Where each side wins at one position, as (T *, U) and
    // (T, U *) do, the pair is unordered.
    const std::vector<Case> cases = {
        {"T * against T", by_pointer, by_value, 1, 1, 1},
        {"T against T *", by_value, by_pointer, 1, 1, -1},
        {"const T & against T &", by_const_ref, by_ref, 1, 1, 1},
        {"T & against const T &", by_ref, by_const_ref, 1, 1, -1},
        {"T against T: neither", by_value, by_value, 1, 1, 0},
        {"const T *const & against T *",
         [](auto& t) { return Routine(Int(), {Ref(Const(Ptr(Const(t[0]))))}); }, by_pointer, 1, 1,
         1},
        {"T *const & against const T *const &",
         [](auto& t) { return Routine(Int(), {Ref(Const(Ptr(t[0])))}); },
         [](auto& t) { return Routine(Int(), {Ref(Const(Ptr(Const(t[0]))))}); }, 1, 1, -1},
        {"(T *, U) against (T, U *): unordered", pointer_and_value, value_and_pointer, 2, 2, 0},
        {"(T, T) against (T, U)", same_twice, two_values, 1, 2, 1},
        {"(T *, U) against (T, U)", pointer_and_value, two_values, 2, 2, 1},
        {"(int, T) against (long, T): unordered", int_and_value, long_and_value, 1, 1, 0},
    };
    for (const Case& c : cases) {
        a_symbol* a = Template(c.count_first, c.first);
        a_symbol* b = Template(c.count_second, c.second);
        EXPECT_EQ(function_template_is_more_specialized(a, b), c.order) << c.what;
        // Swapping the arguments has to flip the sign, and an unordered pair stays 0 both ways
        // round.
        EXPECT_EQ(function_template_is_more_specialized(b, a), -c.order) << c.what;
    }
}

TEST_F(FunctionTemplateTest, TheMoreSpecializedTemplateCandidateRanksHigher) {
    // kind(T) and kind(T *) for an int * argument: both match exactly, the
    // second is more specialized.
    a_symbol* by_value = Template(1, [](auto& t) { return Routine(Int(), {t[0]}); });
    a_symbol* by_pointer = Template(1, [](auto& t) { return Routine(Int(), {Ptr(t[0])}); });
    an_operand_list_entry* args = Args({Ptr(Int())});
    an_overload_candidate* candidates = nullptr;
    determine_function_viability(args, by_value, TRUE, TRUE, &candidates);
    determine_function_viability(args, by_pointer, TRUE, TRUE, &candidates);
    ASSERT_NE(candidates, nullptr);
    ASSERT_NE(candidates->next, nullptr);
    an_overload_candidate* pointer_candidate = candidates; // added last, at the head
    // A positive result means that the first candidate is better. The argument matches alone
    // compare equal, since either template's parameter becomes int *, so the difference comes from
    // the ordering of the templates.
    EXPECT_GT(compare_candidates(pointer_candidate, candidates->next), 0);
    EXPECT_LT(compare_candidates(candidates->next, pointer_candidate), 0);
    EXPECT_EQ(compare_arg_matches(pointer_candidate->arg_matches, candidates->next->arg_matches),
              0);
    free_overload_candidates(candidates);
}

// An added template is weighed against what the list already holds; of T and T *, T * has to be
// left whichever arrives first.
TEST_F(FunctionTemplateTest, LessSpecializedCandidatesAreDiscarded) {
    a_symbol* by_value = Template(1, [](auto& t) { return Routine(Int(), {t[0]}); });
    a_symbol* by_pointer = Template(1, [](auto& t) { return Routine(Int(), {Ptr(t[0])}); });
    a_symbol* by_ref = Template(1, [](auto& t) { return Routine(Int(), {Ref(t[0])}); });
    for (int order = 0; order < 2; ++order) {
        a_template_candidate* list = nullptr;
        discard_less_specialized_candidates(&list, order == 0 ? by_value : by_pointer, nullptr);
        discard_less_specialized_candidates(&list, order == 0 ? by_pointer : by_value, nullptr);
        a_symbol* chosen = nullptr;
        a_template_arg* args = nullptr;
        // Starts as the opposite of the expected value, so the check below also shows that the
        // call sets it.
        a_boolean ambiguous = TRUE;
        // by_value is passed in both rounds although by_pointer is expected, so the chosen symbol
        // has to come from the list. The call also leaves the list empty.
        select_unique_template_match(&list, by_value, &chosen, &args, &ambiguous);
        EXPECT_EQ(chosen, by_pointer) << order;
        EXPECT_FALSE(ambiguous) << order;
        EXPECT_EQ(list, nullptr);
    }
    // T and T &: unordered, both stay.
    a_template_candidate* list = nullptr;
    discard_less_specialized_candidates(&list, by_value, nullptr);
    discard_less_specialized_candidates(&list, by_ref, nullptr);
    a_symbol* chosen = nullptr;
    a_template_arg* args = nullptr;
    a_boolean ambiguous = FALSE;
    select_unique_template_match(&list, by_value, &chosen, &args, &ambiguous);
    EXPECT_TRUE(ambiguous);
    // The ambiguity is handed back in the flag; no message is issued for it.
    EXPECT_EQ(Tags(), std::vector<std::string>{});
}

// Calls the pointer step of deduction directly with a hand-made parameter list, so no template
// symbol or call argument is involved.
TEST_F(FunctionTemplateTest, PointerDeductionThroughQualificationAlongTheChain) {
    template_param_record* t = TypeParam(1);
    template_param_list* params = alloc_template_param_info();
    params->parameters = t;
    a_type* T = TypeOf(t);
    struct Case {
        const char* what;
        a_type* concrete;
        a_type* pattern;
        unsigned options;
        a_boolean matches;
    };
    // Without an option the pattern may carry const that the concrete type lacks: int * * against
    // const T * * gives T = int. The converse, const int * * against T * *, fails unless the
    // reversed option swaps the direction, and then T is int, without the const. The last two rows
    // fail because the concrete type has fewer pointer levels than the pattern.
    const std::vector<Case> cases = {
        {"const T * * from int * *", Ptr(Ptr(Int())), Ptr(Ptr(Const(T))), 0, TRUE},
        {"T * * from const int * * fails", Ptr(Ptr(Const(Int()))), Ptr(Ptr(T)), 0, FALSE},
        {"reversed: T * * from const int * *", Ptr(Ptr(Const(Int()))), Ptr(Ptr(T)),
         dtao_pointer_similarity_reversed, TRUE},
        {"T * from int fails", Int(), Ptr(T), 0, FALSE},
        {"T * * from int * fails", Ptr(Int()), Ptr(Ptr(T)), 0, FALSE},
    };
    for (const Case& c : cases) {
        a_template_arg* args = nullptr;
        EXPECT_EQ(deduce_from_pointer_types(c.concrete, c.pattern, &args, params, c.options),
                  c.matches)
            << c.what;
        if (c.matches) {
            ASSERT_NE(args, nullptr) << c.what;
            EXPECT_TRUE(Same(args->variant.type, Int())) << c.what;
        }
    }
    EXPECT_TRUE(deduce_template_args_for_conversion(Ptr(Int()), Ptr(T), params));
    EXPECT_FALSE(deduce_template_args_for_conversion(Int(), Ptr(T), params));
}

TEST_F(FunctionTemplateTest, ArgumentsPastTheParametersNeedAnEllipsis) {
    a_symbol* with_ellipsis = Template(1, [](auto& t) { return Routine(Int(), {t[0]}, TRUE); });
    a_template_arg* deduced = nullptr;
    // T comes from the first argument, int; the long and char after it fall to the ellipsis and
    // cannot contradict it.
    a_type* type = function_template_call_argument_deduction(
        with_ellipsis->variant.template_info->prototype_routine->type, with_ellipsis,
        Args({Int(), Int(ik_long), Int(ik_char)}), &deduced);
    ASSERT_NE(type, nullptr);
    EXPECT_TRUE(Same(deduced->variant.type, Int()));
    // Surplus arguments of a template without one are not viable.
    a_symbol* without = Template(1, MaxOf);
    // Three ints would agree on T = int, so it is the count, three arguments for two parameters,
    // that rules the template out.
    an_overload_candidate* candidates = nullptr;
    determine_function_viability(Args({Int(), Int(), Int()}), without, TRUE, TRUE, &candidates);
    EXPECT_EQ(candidates, nullptr);
}

} // namespace
