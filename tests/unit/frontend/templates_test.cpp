// Template argument lists: equivalence under each option bit, the check of
// arguments against parameters, the substitution of arguments into array
// bounds, the deduction of arguments from types, and which of two partial
// specializations an instance is made from.

#include "frontend/il_scope_fixture.h"
#include "frontend/unit_fixture.h"
#include "parser/qor/decls.h"
#include "parser/qor/folding.h"
#include "parser/qor/il.h"
#include "parser/qor/il_alloc.h"
#include "parser/qor/symbol_tbl.h"
#include "parser/qor/templates.h"
#include "parser/qor/types.h"

#include <functional>
#include <string>
#include <vector>

namespace {

// Builds parameters, argument lists, types and expressions by hand and passes them to the
// functions that compare, check, substitute and deduce template arguments and decide on instances;
// only PartialOrderingTest parses source text. The parameter helpers return records whose type or
// constant a test then places in a pattern, which is how the code under test finds its way from a
// use of T or N back to the parameter. Arguments and records are chained through their next
// fields, so a node can be in one list at a time and the tests make new nodes for each call. The
// instantiation mode is a global that one test changes and sets back.
class TemplatesTest : public IlScopeTest {
protected:
    void SetUp() override {
        IlScopeTest::SetUp();
        language_dialect = ld_cplusplus;
    }

    static a_type* Int() { return get_integer_type(ik_int); }
    static a_type* Long() { return get_integer_type(ik_long); }

    // Without a type the constant keeps the one make_int_constant_of_value gave it. The matching
    // test relies on that being int: Value(3) is accepted for a parameter of type T when T is int
    // and refused when T is long.
    static a_constant* Value(int64_t v, a_type* type = nullptr) {
        a_constant* c = alloc_constant(ck_integer);
        make_int_constant_of_value(v, c);
        if (type != nullptr)
            c->type = type;
        return c;
    }

    static a_template_arg* TypeArg(a_type* type) {
        a_template_arg* arg = alloc_template_arg(tak_type);
        arg->variant.type = type;
        return arg;
    }
    static a_template_arg* ValueArg(a_constant* constant) {
        a_template_arg* arg = alloc_template_arg(tak_nontype);
        arg->variant.constant = constant;
        return arg;
    }
    // Flag 0x01 says that the union holds the number itself and not a pointer, so variant.type may
    // not be followed while the flag is set. Deduction delivers array bounds in this form, and
    // template_args_match_params later replaces it by a real constant and clears the flag.
    static a_template_arg* RawArg(int64_t v) {
        a_template_arg* arg = alloc_template_arg(tak_nontype);
        arg->flags |= 0x01;
        arg->variant.type = reinterpret_cast<a_type*>(v);
        return arg;
    }
    // Links the given nodes in place and returns the first, or null for no arguments. The loop
    // tests i + 1 < size because size - 1 would wrap around for an empty vector. The next field of
    // the last node is left as allocated.
    static a_template_arg* List(std::vector<a_template_arg*> args) {
        for (size_t i = 0; i + 1 < args.size(); ++i)
            args[i]->next = args[i + 1];
        return args.empty() ? nullptr : args[0];
    }

    // Parameters of level 1: a type parameter, or a value parameter of the
    // given type.
    template_param_record* TypeParam(int position) {
        a_type* type = alloc_type(tk_template_param);
        // The position is stored in the type as well as in the record below, and the two have to
        // agree. Positions count from 1.
        type->variant.template_param.extra_info->word_1 = uintptr_t(position);
        type->variant.template_param.extra_info->word_2 = 1;
        a_symbol* symbol = alloc_symbol(sk_type, nullptr, null_source_position);
        symbol->variant.type.ptr = type;
        template_param_record* record = alloc_template_param_symbol_info(symbol);
        record->position = position;
        return record;
    }
    template_param_record* ValueParam(int position, a_type* type) {
        a_constant* constant = alloc_constant(ck_template_param);
        constant->type = type;
        a_symbol* symbol = alloc_symbol(sk_constant, nullptr, null_source_position);
        symbol->variant.constant = constant;
        // A value parameter has no position in its constant; the constant leads to its record only
        // through this symbol. A parameter constant without the link belongs to no list, which
        // later tests use to get a bound that stays dependent.
        constant->source_corresp.symbol = symbol;
        template_param_record* record = alloc_template_param_symbol_info(symbol);
        record->position = position;
        return record;
    }
    // Chains the records in the order given. Their positions were fixed when they were made, so
    // the caller has to pass them in that order, starting with position 1.
    static template_param_list* Params(std::vector<template_param_record*> records) {
        template_param_list* list = alloc_template_param_info();
        for (size_t i = 0; i + 1 < records.size(); ++i)
            records[i]->next = records[i + 1];
        list->parameters = records.empty() ? nullptr : records[0];
        return list;
    }
};

// The options are a bit mask. In these cases 1 lets an error type or value match, 2 makes lists of
// different shape unequal where they would otherwise be an internal error, 4 lets a missing type
// or value match, 8 is given for a typedef, and 16 looks through a conversion of a parameter.
TEST_F(TemplatesTest, ListEquivalenceFollowsEachOptionBit) {
    a_type* typedef_int = alloc_type(tk_typeref);
    typedef_int->variant.typeref.type = Int();
    a_constant* param = alloc_constant(ck_template_param);
    param->type = Int();
    a_symbol* param_symbol = alloc_symbol(sk_constant, nullptr, null_source_position);
    param->source_corresp.symbol = param_symbol;
    // Stands for (long)N: a parameter constant of kind 4 whose operand is the constant of N
    // itself. It equals plain N only when bit 16 is given.
    a_constant* through_cast = alloc_constant(ck_template_param);
    through_cast->type = Long();
    through_cast->variant.template_param.kind = 4;
    through_cast->variant.template_param.operand_1.constant = param;
    a_constant* error_value = alloc_constant(ck_error);
    struct Case {
        const char* what;
        // Functions and not finished lists, so that the nodes are made when the case runs and no
        // two cases share a next chain.
        std::function<a_template_arg*()> a, b;
        int options;
        a_boolean expected;
    };
    const std::vector<Case> cases = {
        {"same type", [&] { return TypeArg(Int()); }, [&] { return TypeArg(Int()); }, 0, TRUE},
        {"other type", [&] { return TypeArg(Int()); }, [&] { return TypeArg(Long()); }, 0, FALSE},
        {"missing type", [&] { return TypeArg(nullptr); }, [&] { return TypeArg(Int()); }, 0,
         FALSE},
        {"missing type, bit 4", [&] { return TypeArg(nullptr); }, [&] { return TypeArg(Int()); }, 4,
         TRUE},
        {"both missing", [&] { return TypeArg(nullptr); }, [&] { return TypeArg(nullptr); }, 0,
         TRUE},
        {"error type", [&] { return TypeArg(get_error_type()); }, [&] { return TypeArg(Int()); }, 0,
         FALSE},
        {"error type, bit 1", [&] { return TypeArg(get_error_type()); },
         [&] { return TypeArg(Int()); }, 1, TRUE},
        {"typedef, bit 8", [&] { return TypeArg(typedef_int); }, [&] { return TypeArg(Int()); }, 8,
         TRUE},
        {"equal values", [&] { return ValueArg(Value(3)); }, [&] { return ValueArg(Value(3)); }, 0,
         TRUE},
        {"other values", [&] { return ValueArg(Value(3)); }, [&] { return ValueArg(Value(4)); }, 0,
         FALSE},
        {"missing value, bit 4", [&] { return ValueArg(nullptr); },
         [&] { return ValueArg(Value(3)); }, 4, TRUE},
        {"error value", [&] { return ValueArg(error_value); }, [&] { return ValueArg(Value(3)); },
         0, FALSE},
        {"error value, bit 1", [&] { return ValueArg(error_value); },
         [&] { return ValueArg(Value(3)); }, 1, TRUE},
        {"parameter through a conversion", [&] { return ValueArg(param); },
         [&] { return ValueArg(through_cast); }, 0, FALSE},
        {"parameter through a conversion, bit 16", [&] { return ValueArg(param); },
         [&] { return ValueArg(through_cast); }, 16, TRUE},
        {"kinds differ, bit 2", [&] { return TypeArg(Int()); }, [&] { return ValueArg(Value(3)); },
         2, FALSE},
        {"lengths differ, bit 2",
         [&] {
             return List({TypeArg(Int()), TypeArg(Int())});
         },
         [&] { return TypeArg(Int()); }, 2, FALSE},
        {"empty lists, bit 2", [&] { return nullptr; }, [&] { return nullptr; }, 2, TRUE},
        {"second pair decides",
         [&] {
             // The first pair is equal, so the answer hangs on 1 against 2; a comparison that
             // stopped after the first pair would wrongly give TRUE.
             return List({TypeArg(Int()), ValueArg(Value(1))});
         },
         [&] {
             return List({TypeArg(Int()), ValueArg(Value(2))});
         },
         0, FALSE},
    };
    for (const Case& c : cases)
        EXPECT_EQ(equiv_template_arg_lists(c.a(), c.b(), c.options), c.expected) << c.what;
}

// Callers that pass no bit 2 promise lists of the same shape. A null list against a list, a type
// against a value, and two arguments against one each break that promise and have to stop with
// their own message.
TEST_F(TemplatesTest, InconsistentListsAreInternalErrorsUnlessLenient) {
    ExpectAssertion([&] { equiv_template_arg_lists(nullptr, TypeArg(Int()), 0); },
                    "equiv_template_arg_lists:  NULL arg list");
    ExpectInternalError([&] { equiv_template_arg_lists(TypeArg(Int()), ValueArg(Value(1)), 0); },
                        "equiv_template_arg_lists: arg inconsistency");
    ExpectInternalError(
        [&] {
            equiv_template_arg_lists(List({TypeArg(Int()), TypeArg(Int())}), TypeArg(Int()), 0);
        },
        "equiv_template_arg_lists: unequal arg list lengths");
}

TEST_F(TemplatesTest, ArgumentsMatchOnlyWhenEveryOneIsAcceptable) {
    // template<class T, F f, T v>: a raw integer for a floating parameter
    // fails, and a later dependent parameter that matches does not undo it.
    a_type* floating = get_float_type(fk_float);
    template_param_record* t = TypeParam(1);
    // The third parameter has type T, which becomes int and accepts the value 3. Only the raw 5
    // for the floating parameter is wrong, so the result shows whether a failure in the middle
    // survives a later success.
    template_param_list* failing =
        Params({t, ValueParam(2, floating), ValueParam(3, t->variant.type)});
    a_symbol* templ = alloc_symbol(sk_class_template, nullptr, null_source_position);
    EXPECT_FALSE(template_args_match_params(List({TypeArg(Int()), RawArg(5), ValueArg(Value(3))}),
                                            templ, failing));
    // template<class T, int i, T v>: every argument is acceptable, and the raw
    // integer becomes a constant of the parameter's type.
    template_param_record* u = TypeParam(1);
    template_param_list* passing =
        Params({u, ValueParam(2, Int()), ValueParam(3, u->variant.type)});
    // The list is kept in a variable because the check rewrites it: the raw 5 is replaced in its
    // own node.
    a_template_arg* args = List({TypeArg(Int()), RawArg(5), ValueArg(Value(3))});
    EXPECT_TRUE(template_args_match_params(args, templ, passing));
    a_constant* converted = args->next->variant.constant;
    ASSERT_NE(converted, nullptr);
    EXPECT_EQ(converted->kind, ck_integer);
    EXPECT_EQ(converted->type, Int());
    EXPECT_EQ(converted->variant.integer_value, 5u);
    // With the flag cleared the union is read as a pointer again; a flag left set would make the
    // new constant's address look like a number.
    EXPECT_FALSE(args->next->flags & 0x01);
    // A value whose type differs from the substituted dependent type fails.
    template_param_record* w = TypeParam(1);
    template_param_list* dependent =
        Params({w, ValueParam(2, Int()), ValueParam(3, w->variant.type)});
    // T is long here while Value(3) is an int constant. The raw 1 is acceptable for the int
    // parameter, so the refusal comes from the third argument.
    EXPECT_FALSE(template_args_match_params(List({TypeArg(Long()), RawArg(1), ValueArg(Value(3))}),
                                            templ, dependent));
    // Missing arguments are never acceptable.
    template_param_record* x = TypeParam(1);
    // A type argument without a type is what padding and list creation leave for a parameter not
    // yet deduced; it must not pass as a finished argument.
    EXPECT_FALSE(template_args_match_params(List({TypeArg(nullptr)}), templ, Params({x})));
}

TEST_F(TemplatesTest, ArrayBoundsAreSubstituted) {
    // T a[N] for template<class T, int N>.
    template_param_record* t = TypeParam(1);
    template_param_record* n = ValueParam(2, Int());
    template_param_list* params = Params({t, n});
    a_type* dependent = alloc_type(tk_array);
    dependent->variant.array.element_type = t->variant.type;
    // The flag says that the bound is the constant in bound_constant and not a number in
    // number_of_elements. Substitution clears it once the bound is known.
    dependent->variant.array.array_flags = atf_constant_bound;
    dependent->variant.array.bound_constant = n->variant.constant;
    // No symbol is set, so this constant is not a parameter of the list and substitution can't
    // replace it.
    a_constant* other_param = alloc_constant(ck_template_param);
    other_param->type = Int();
    struct Case {
        const char* what;
        a_type* element;
        a_constant* bound;
        a_boolean fails;
        uint64_t count;      // when the bound became a number
        a_boolean dependent; // when the bound is still a parameter
    };
    // A bound has to be a positive number, so 0, -1 and an error constant fail, and so does an
    // array of void. A bound that is still a parameter is no failure: whether it is acceptable
    // can't be told yet.
    const std::vector<Case> cases = {
        {"int[4]", Int(), Value(4), FALSE, 4, FALSE},
        {"long[1]", Long(), Value(1), FALSE, 1, FALSE},
        {"bound 0", Int(), Value(0), TRUE, 0, FALSE},
        {"negative bound", Int(), Value(-1), TRUE, 0, FALSE},
        {"error bound", Int(), alloc_constant(ck_error), TRUE, 0, FALSE},
        {"void element", get_void_type(), Value(2), TRUE, 0, FALSE},
        {"bound still a parameter", Int(), other_param, FALSE, 0, TRUE},
    };
    for (const Case& c : cases) {
        a_boolean error = FALSE;
        a_type* result = substitute_array_type(
            0, dependent, List({TypeArg(c.element), ValueArg(c.bound)}), params, nullptr, &error);
        EXPECT_EQ(error, c.fails) << c.what;
        // A failure is reported twice, by the error flag and by a null result; there is then no
        // type to look at.
        if (c.fails) {
            EXPECT_EQ(result, nullptr) << c.what;
            continue;
        }
        ASSERT_NE(result, nullptr) << c.what;
        // The pattern is used again by the next case, so substitution must deliver a new type and
        // leave the dependent one alone.
        EXPECT_NE(result, dependent) << c.what;
        EXPECT_EQ(result->variant.array.element_type, c.element) << c.what;
        if (c.dependent) {
            EXPECT_TRUE(result->variant.array.array_flags & atf_constant_bound) << c.what;
            EXPECT_EQ(result->variant.array.bound_constant, other_param) << c.what;
        } else {
            EXPECT_FALSE(result->variant.array.array_flags & atf_constant_bound) << c.what;
            EXPECT_EQ(result->variant.array.number_of_elements, c.count) << c.what;
            // The size must be worked out anew from the substituted element: int[4] is four times
            // the size of int.
            EXPECT_EQ(result->size, c.count * c.element->size) << c.what;
        }
    }
    // An array that depends on no substituted parameter is kept as it is.
    a_type* plain = alloc_type(tk_array);
    plain->variant.array.element_type = Long();
    plain->variant.array.number_of_elements = 3;
    set_array_type_size(plain, TRUE);
    a_boolean error = FALSE;
    // The arguments int and 2 are given, yet long[3] mentions neither T nor N. Getting the very
    // same pointer back shows that no needless copy is made.
    EXPECT_EQ(substitute_array_type(0, plain, List({TypeArg(Int()), ValueArg(Value(2))}), params,
                                    nullptr, &error),
              plain);
    EXPECT_FALSE(error);
}

TEST_F(TemplatesTest, ValueDependentBoundsAreFoldedForTheArguments) {
    // Set up before any bound is folded; the two tests that evaluate bound expressions both start
    // with this call.
    compute_int_kind_limits();
    // char a[e] for template<int N, int M> and an expression e of N and M.
    template_param_record* n = ValueParam(1, Int());
    template_param_record* m = ValueParam(2, Int());
    template_param_list* params = Params({n, m});
    auto leaf = [](a_constant* c) {
        an_expr_node* node = alloc_expr_node(enk_constant);
        node->type = c->type;
        node->variant.constant = c;
        return node;
    };
    // Builds an operation node over at least one operand and chains the operands through next. An
    // operand node can therefore have only one place in one expression.
    auto op = [](unsigned kind, std::vector<an_expr_node*> operands) {
        an_expr_node* node = alloc_expr_node(enk_operation);
        node->type = get_integer_type(ik_int);
        node->variant.operation.op = an_expr_operator_kind(kind);
        for (size_t i = 0; i + 1 < operands.size(); ++i)
            operands[i]->next = operands[i + 1];
        node->variant.operation.operands = operands[0];
        return node;
    };
    // N, M and k make a new leaf at each use because op writes into the next field of its
    // operands. In N > 2 ? N << 1 : -N one shared leaf would have its chain overwritten.
    auto N = [&] { return leaf(n->variant.constant); };
    auto M = [&] { return leaf(m->variant.constant); };
    auto k = [&](int64_t v) { return leaf(Value(v)); };
    // The operator codes used in the bounds. The generic addition is the code that the operations
    // test passes for t + i, whose operands have no known type; once N and M have int values it
    // must fold like the plain one.
    constexpr unsigned add = 28, subtract = 29, multiply = 30, greater = 34, shift_left = 116,
                       negate = 1, conditional = 127, generic_add = 142;
    struct Case {
        const char* what;
        an_expr_node* bound;
        int64_t n, m;
        a_boolean fails;
        uint64_t count;
    };
    // With N = 3 and M = 0 the first bound is 3 * 2 + 1 = 7. The conditional gives 3 << 1 = 6 for
    // N = 3 and -(-4) = 4 for N = -4, so both branches are taken once. N - M with 2 and 2 gives 0,
    // which is no valid bound.
    const std::vector<Case> cases = {
        {"N * 2 + 1", op(add, {op(multiply, {N(), k(2)}), k(1)}), 3, 0, FALSE, 7},
        {"N - M", op(subtract, {N(), M()}), 5, 2, FALSE, 3},
        {"N - M is 0", op(subtract, {N(), M()}), 2, 2, TRUE, 0},
        {"N > 2 ? N << 1 : -N, N = 3",
         op(conditional,
            {op(greater, {N(), k(2)}), op(shift_left, {N(), k(1)}), op(negate, {N()})}),
         3, 0, FALSE, 6},
        {"N > 2 ? N << 1 : -N, N = -4",
         op(conditional,
            {op(greater, {N(), k(2)}), op(shift_left, {N(), k(1)}), op(negate, {N()})}),
         -4, 0, FALSE, 4},
        {"generic N + M", op(generic_add, {N(), M()}), 1, 1, FALSE, 2},
    };
    for (const Case& c : cases) {
        a_constant* bound = alloc_constant(ck_template_param);
        // Kind 1 marks a parameter constant whose value is an expression, held in operand_1.expr.
        set_template_param_constant_kind(bound, 1);
        bound->variant.template_param.operand_1.expr = c.bound;
        bound->type = Int();
        a_type* dependent = alloc_type(tk_array);
        dependent->variant.array.element_type = get_integer_type(ik_char);
        dependent->variant.array.array_flags = atf_constant_bound;
        dependent->variant.array.bound_constant = bound;
        a_boolean error = FALSE;
        // The list has one argument for each parameter, also where the expression uses N alone; M
        // is then just 0.
        a_type* result =
            substitute_array_type(0, dependent, List({ValueArg(Value(c.n)), ValueArg(Value(c.m))}),
                                  params, nullptr, &error);
        EXPECT_EQ(error, c.fails) << c.what;
        if (c.fails)
            continue;
        ASSERT_NE(result, nullptr) << c.what;
        EXPECT_FALSE(result->variant.array.array_flags & atf_constant_bound) << c.what;
        EXPECT_EQ(result->variant.array.number_of_elements, c.count) << c.what;
    }
    // A bound that also depends on a parameter of another list stays
    // dependent.
    a_constant* outer = alloc_constant(ck_template_param);
    outer->type = Int();
    a_constant* bound = alloc_constant(ck_template_param);
    set_template_param_constant_kind(bound, 1);
    bound->variant.template_param.operand_1.expr = op(add, {N(), leaf(outer)});
    bound->type = Int();
    a_type* dependent = alloc_type(tk_array);
    dependent->variant.array.element_type = get_integer_type(ik_char);
    dependent->variant.array.array_flags = atf_constant_bound;
    dependent->variant.array.bound_constant = bound;
    a_boolean error = FALSE;
    a_type* result = substitute_array_type(
        0, dependent, List({ValueArg(Value(1)), ValueArg(Value(1))}), params, nullptr, &error);
    EXPECT_FALSE(error);
    ASSERT_NE(result, nullptr);
    // N is known to be 1 but the other operand is not, so the sum can't be folded. The bound has
    // to stay a constant expression without an error, to be settled by a later substitution.
    EXPECT_TRUE(result->variant.array.array_flags & atf_constant_bound);
}

TEST_F(TemplatesTest, SizesAndAlignmentsOfTypeParametersAreComputedForTheArguments) {
    compute_int_kind_limits();
    // char a[q] for template<class T> and q one of sizeof(T), __ALIGNOF__(T),
    // sizeof(T) + 1.
    template_param_record* t = TypeParam(1);
    template_param_list* params = Params({t});
    // Makes a constant that asks something about T: the cases use sub-kind 6 for its size and 7
    // for its alignment. The type asked about is in operand_1.type, so substitution has to replace
    // a type and not a value.
    auto query = [&](uint8_t sub_kind) {
        a_constant* c = alloc_constant(ck_template_param);
        set_template_param_constant_kind(c, sub_kind);
        c->variant.template_param.operand_1.type = t->variant.type;
        c->type = Int();
        return c;
    };
    // Wraps the query in an addition, itself held in a constant of kind 1. Folding must then
    // evaluate a dependent constant nested inside an expression, not just one standing alone as
    // the bound.
    auto plus_one = [&](a_constant* c) {
        an_expr_node* left = alloc_expr_node(enk_constant);
        left->type = Int();
        left->variant.constant = c;
        an_expr_node* right = alloc_expr_node(enk_constant);
        right->type = Int();
        right->variant.constant = Value(1);
        left->next = right;
        an_expr_node* sum = alloc_expr_node(enk_operation);
        sum->type = Int();
        sum->variant.operation.op = 28;
        sum->variant.operation.operands = left;
        a_constant* e = alloc_constant(ck_template_param);
        set_template_param_constant_kind(e, 1);
        e->variant.template_param.operand_1.expr = sum;
        e->type = Int();
        return e;
    };
    // An array argument tells a size from an element size: sizeof must give twice the size of
    // long. It needs set_array_type_size first, since the query reads a size that has to be there.
    a_type* pair = alloc_type(tk_array);
    pair->variant.array.element_type = Long();
    pair->variant.array.number_of_elements = 2;
    set_array_type_size(pair, TRUE);
    struct Case {
        const char* what;
        a_constant* bound;
        a_type* argument;
        uint64_t count;
    };
    // The expected counts are taken from the types themselves and not written as numbers, so they
    // hold for whatever sizes the target configuration has.
    const std::vector<Case> cases = {
        {"sizeof(long)", query(6), Long(), Long()->size},
        {"sizeof(long[2])", query(6), pair, 2 * Long()->size},
        {"alignment of long", query(7), Long(), Long()->alignment},
        {"sizeof(int) + 1", plus_one(query(6)), Int(), Int()->size + 1},
    };
    for (const Case& c : cases) {
        a_type* dependent = alloc_type(tk_array);
        dependent->variant.array.element_type = get_integer_type(ik_char);
        dependent->variant.array.array_flags = atf_constant_bound;
        dependent->variant.array.bound_constant = c.bound;
        a_boolean error = FALSE;
        a_type* result = substitute_array_type(0, dependent, List({TypeArg(c.argument)}), params,
                                               nullptr, &error);
        EXPECT_FALSE(error) << c.what;
        ASSERT_NE(result, nullptr) << c.what;
        EXPECT_FALSE(result->variant.array.array_flags & atf_constant_bound) << c.what;
        EXPECT_EQ(result->variant.array.number_of_elements, c.count) << c.what;
    }
}

TEST_F(TemplatesTest, ArgumentsAreDeducedFromEachKindOfType) {
    // template<class T, int N>: patterns written with T and N against
    // concrete types.
    template_param_record* t = TypeParam(1);
    template_param_record* n = ValueParam(2, Int());
    template_param_list* params = Params({t, n});
    a_type* T = t->variant.type;
    // With a bound it makes a dependent pattern such as T[N] and ignores count; without one it
    // makes a complete array of count elements and computes its size.
    auto array_of = [](a_type* element, a_constant* bound, uint64_t count) {
        a_type* array = alloc_type(tk_array);
        array->variant.array.element_type = element;
        if (bound != nullptr) {
            array->variant.array.array_flags = atf_constant_bound;
            array->variant.array.bound_constant = bound;
        } else {
            array->variant.array.number_of_elements = count;
            set_array_type_size(array, TRUE);
        }
        return array;
    };
    a_type* const_int = make_qualified_type(Int(), tq_const);
    struct Case {
        const char* what;
        a_type* concrete;
        a_type* pattern;
        a_boolean matches;
        a_type* deduced_type; // T, when deduced
        int64_t raw_bound;    // N as a raw integer, when deduced (else -1)
    };
    // Qualifiers written in the pattern are taken off before T is set: const T against const int
    // gives int, while plain T gives const int. T[N] against long[7] deduces both parameters at
    // once, long and 7. A pattern without parameters matches only the same type and deduces
    // nothing.
    const std::vector<Case> cases = {
        {"T from int", Int(), T, TRUE, Int(), -1},
        {"T keeps the qualifiers the pattern lacks", const_int, T, TRUE, const_int, -1},
        {"const T from const int", const_int, make_qualified_type(T, tq_const), TRUE, Int(), -1},
        {"const T does not match int", Int(), make_qualified_type(T, tq_const), FALSE, nullptr, -1},
        {"T* from int*", make_pointer_type(Int()), make_pointer_type(T), TRUE, Int(), -1},
        {"T** from long**", make_pointer_type(make_pointer_type(Long())),
         make_pointer_type(make_pointer_type(T)), TRUE, Long(), -1},
        {"T* does not match int", Int(), make_pointer_type(T), FALSE, nullptr, -1},
        {"T& from int&", make_reference_type(Int()), make_reference_type(T), TRUE, Int(), -1},
        {"T* does not match int&", make_reference_type(Int()), make_pointer_type(T), FALSE, nullptr,
         -1},
        {"T[N] from long[7]", array_of(Long(), nullptr, 7), array_of(T, n->variant.constant, 0),
         TRUE, Long(), 7},
        {"int[N] does not match long[7]", array_of(Long(), nullptr, 7),
         array_of(Int(), n->variant.constant, 0), FALSE, nullptr, -1},
        {"int[3] does not match int[4]", array_of(Int(), nullptr, 4), array_of(Int(), nullptr, 3),
         FALSE, nullptr, -1},
        {"a plain pattern matches the same type", Int(), Int(), TRUE, nullptr, -1},
        {"a plain pattern does not match another", Long(), Int(), FALSE, nullptr, -1},
    };
    for (const Case& c : cases) {
        // Starts as a null list; deduction makes the list when it first needs a place for a
        // result.
        a_template_arg* args = nullptr;
        EXPECT_EQ(deduce_template_args_from_types(c.concrete, c.pattern, &args, params, 0),
                  c.matches)
            << c.what;
        // A failed match may have filled in some arguments before it failed, so the list says
        // nothing and is not looked at.
        if (!c.matches)
            continue;
        // A pattern without parameters may leave the list null, which counts as nothing deduced.
        a_type* deduced = args != nullptr ? args->variant.type : nullptr;
        if (c.deduced_type == nullptr)
            EXPECT_EQ(deduced, nullptr) << c.what;
        else
            EXPECT_TRUE(deduced != nullptr && (deduced == c.deduced_type ||
                                               f_identical_types(deduced, c.deduced_type, 0)))
                << c.what;
        if (c.raw_bound >= 0) {
            ASSERT_NE(args, nullptr) << c.what;
            // The list follows the parameters, T and then N, so the second node is the one for N.
            a_template_arg* bound = args->next;
            EXPECT_TRUE(bound->flags & 0x01) << c.what;
            // Flag 0x01 was checked just before, so the pointer field is the bound itself, 7 for
            // long[7].
            EXPECT_EQ(reinterpret_cast<intptr_t>(bound->variant.type), c.raw_bound) << c.what;
        }
    }
}

TEST_F(TemplatesTest, AParameterDeducedTwiceMustAgree) {
    template_param_record* t = TypeParam(1);
    template_param_record* n = ValueParam(2, Int());
    template_param_list* params = Params({t, n});
    a_type* T = t->variant.type;
    // The same list goes through all the calls, so each deduction meets what the earlier ones
    // stored.
    a_template_arg* args = nullptr;
    ASSERT_TRUE(deduce_template_args_from_types(Int(), T, &args, params, 0));
    EXPECT_TRUE(deduce_template_args_from_types(Int(), T, &args, params, 0));
    // T is already int, so long contradicts it. The stored int must survive this failure: the
    // bounded arrays below have int elements and are matched against T[N] with the same list.
    EXPECT_FALSE(deduce_template_args_from_types(Long(), T, &args, params, 0));
    // N from two bounds: the same bound again matches, another does not.
    auto bounded = [&](a_type* element, uint64_t count) {
        a_type* array = alloc_type(tk_array);
        array->variant.array.element_type = element;
        array->variant.array.number_of_elements = count;
        set_array_type_size(array, TRUE);
        return array;
    };
    a_type* pattern = alloc_type(tk_array);
    pattern->variant.array.element_type = T;
    pattern->variant.array.array_flags = atf_constant_bound;
    pattern->variant.array.bound_constant = n->variant.constant;
    // T agrees as int and N is set for the first time, to a raw 5. The next call has the same
    // element type, so only the bound 6 can make it fail.
    EXPECT_TRUE(deduce_template_args_from_types(bounded(Int(), 5), pattern, &args, params, 0));
    EXPECT_FALSE(deduce_template_args_from_types(bounded(Int(), 6), pattern, &args, params, 0));
    // Once the raw bound became a constant, it is compared as one.
    a_symbol* templ = alloc_symbol(sk_class_template, nullptr, null_source_position);
    // Turns the raw 5 into an int constant within args. The two calls after it repeat the
    // comparison with N in that other form: 5 must match again and 4 must not.
    ASSERT_TRUE(template_args_match_params(args, templ, params));
    EXPECT_TRUE(deduce_template_args_from_types(bounded(Int(), 5), pattern, &args, params, 0));
    EXPECT_FALSE(deduce_template_args_from_types(bounded(Int(), 4), pattern, &args, params, 0));
}

// Adds nothing to its base; it is a fixture of its own because TEST_F names the suite after it and
// these cases need a whole parsed unit instead of hand-made IL.
class PartialOrderingTest : public WholeUnitTest {};

// Each case parses a unit with two specializations that both match the instance. One is more
// specialized when its arguments can be matched by the other's pattern but not the reverse: T *
// matches const T *, yet const T * does not match every T *.
TEST_F(PartialOrderingTest, TheMoreSpecializedOfTwoMatchesMakesTheInstance) {
    // Two partial specializations of P, the instance's arguments, and the
    // specialization that must make it ("" for a Pz838 ambiguity); each
    // specialization's v tells which one was used.
    struct Case {
        const char* first_header;
        const char* first;
        const char* second_header;
        const char* second;
        const char* instance;
        const char* chosen; // "1", "2", or "" when ambiguous
    };
    const char* t = "class T";
    const char* tu = "class T, class U";
    // Some pairs appear in both orders so that the result can't come from declaration order. T,
    // int and int, T both match int, int and neither covers the other, hence ambiguous; T *, T *
    // beats T *, U * because it also requires the two types to agree.
    const std::vector<Case> cases = {
        {tu, "T *, U", tu, "const T *, U", "const int *, int", "2"},
        {tu, "const T *, U", tu, "T *, U", "const int *, int", "1"},
        {tu, "T *, U", tu, "T **, U", "int **, int", "2"},
        {t, "T, int", t, "T *, int", "char *, int", "2"},
        {tu, "T *, U *", t, "T *, T *", "int *, int *", "2"},
        {"class T, int N, class U", "T[N], U", "int N, class U", "int[N], U", "int[3], char", "2"},
        {tu, "Q<T> *, U", tu, "T *, U", "Q<long> *, int", "1"},
        {t, "T, int", t, "int, T", "int, int", ""},
        {t, "T, T", tu, "T *, U", "int *, int *", ""},
        {tu, "T *, U", t, "T, int", "int *, int", ""},
    };
    for (const Case& c : cases) {
        // The primary template has v = 0, so an instance made from neither specialization would
        // also be noticed.
        std::string text =
            std::string("template<class T> struct Q {};\n"
                        "template<class A, class B> struct P { enum { v = 0 }; };\n") +
            "template<" + c.first_header + "> struct P<" + c.first + "> { enum { v = 1 }; };\n" +
            "template<" + c.second_header + "> struct P<" + c.second + "> { enum { v = 2 }; };\n";
        // An ambiguous instance is made from the first candidate, the one
        // declared first.
        const std::string expected = *c.chosen != '\0' ? c.chosen : "1";
        // The choice is checked by the parser itself: the array bound is 1 when v has the expected
        // value and -1, an error, when it has not. For P<int **, int> the text asks for v == 2.
        text += std::string("int check[P<") + c.instance + ">::v == " + expected + " ? 1 : -1];\n";
        SCOPED_TRACE(text);
        // The tags must match exactly. A wrong choice adds an error for the negative bound, so the
        // empty string proves the choice right, and in the ambiguous cases the one tag proves that
        // the first candidate was used.
        EXPECT_EQ(Parse(CPlusPlus, text), *c.chosen != '\0' ? "" : "EPz838");
        Reset();
    }
}

// "T f(T, T *)" for template<class T>: one substitution per argument list.
TEST_F(TemplatesTest, FunctionTemplateSpecializationsAreSubstitutedOncePerArgumentList) {
    template_param_record* t = TypeParam(1);
    template_param_list* params = Params({t});
    a_type* T = t->variant.type;
    // The parameter list ends with a null pointer.
    a_type* const own_params[] = {T, make_pointer_type(T), nullptr};
    a_symbol* templ = alloc_symbol(sk_function_template, nullptr, null_source_position);
    template_symbol_supplement* info = templ->variant.template_info;
    info->param_list = params;
    info->prototype_routine = alloc_routine();
    info->prototype_routine->type = make_prototyped_routine_type(T, own_params, FALSE);
    // Counts the remembered specializations by walking the chain, so that the checks can tell a
    // stored result from one computed again.
    auto count = [&]() {
        int n = 0;
        for (a_specialization_cache_entry* e = info->specialization_cache; e != nullptr;
             e = e->next)
            ++n;
        return n;
    };

    a_type* of_int = specialize_function_template(templ, List({TypeArg(Int())}), nullptr, nullptr);
    ASSERT_NE(of_int, nullptr);
    ASSERT_EQ(of_int->kind, tk_routine);
    // T must be replaced in the return type and in both parameters, also below the pointer: for
    // int the whole type is int (int, int *).
    EXPECT_EQ(of_int->variant.routine.return_type, Int());
    a_param_type* p = of_int->variant.routine.extra_info->param_type_list;
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p->type, Int());
    ASSERT_NE(p->next, nullptr);
    EXPECT_TRUE(f_identical_types(p->next->type, make_pointer_type(Int()), 0));
    a_type* of_long =
        specialize_function_template(templ, List({TypeArg(Long())}), nullptr, nullptr);
    ASSERT_NE(of_long, nullptr);
    EXPECT_NE(of_long, of_int);
    EXPECT_EQ(count(), 2);

    // A failed substitution (a void parameter) is not remembered.
    for (int i = 0; i < 2; ++i)
        EXPECT_EQ(
            specialize_function_template(templ, List({TypeArg(get_void_type())}), nullptr, nullptr),
            nullptr);
    EXPECT_EQ(count(), 2);

    // Later requests for equivalent arguments substitute nothing: they give
    // the remembered types even though the template's type has changed.
    info->prototype_routine->type = get_error_type();
    // The argument list is a new one each time; the entry is found because the arguments are
    // equivalent, not because the list is the same node.
    EXPECT_EQ(specialize_function_template(templ, List({TypeArg(Int())}), nullptr, nullptr),
              of_int);
    EXPECT_EQ(cached_specialization_type(info, List({TypeArg(Long())})), of_long);
    EXPECT_EQ(specialize_function_template(templ, List({TypeArg(Long())}), nullptr, nullptr),
              of_long);
    // No entry exists for char, so the template's type is consulted and the request fails. It also
    // shows that the change above really took effect.
    EXPECT_EQ(specialize_function_template(templ, List({TypeArg(get_integer_type(ik_char))}),
                                           nullptr, nullptr),
              nullptr);
    EXPECT_EQ(count(), 2);
}

// Whether an instance's definition may be made now, by its marks and its
// template's definition, in the used mode and in the none mode that explicit instantiations and the
// instantiation pragmas set: then only what this unit must define.
TEST_F(TemplatesTest, InstanceDefinitionsFollowTheirMarksAndTheMode) {
    a_type* type = make_prototyped_routine_type(Int(), nullptr, FALSE);
    // Whether the template is defined is a mark on its supplement, while inline is a flag of its
    // prototype routine. An instance can thus count as inline through its template without the
    // flag on its own routine.
    auto make_template = [&](a_boolean is_inline, a_boolean defined = TRUE) {
        a_symbol* templ = alloc_symbol(sk_function_template, nullptr, null_source_position);
        templ->variant.template_info->defined = defined;
        templ->variant.template_info->prototype_routine = alloc_routine();
        templ->variant.template_info->prototype_routine->type = type;
        if (is_inline)
            templ->variant.template_info->prototype_routine->flags1 |= rf1_inline;
        return templ;
    };
    a_symbol* plain = make_template(FALSE);
    a_symbol* inline_template = make_template(TRUE);
    a_symbol* undefined = make_template(FALSE, FALSE);
    struct a_case {
        const char* name;
        a_symbol* templ;
        uint16_t flags;
        a_boolean inline_routine, internal, done, defined;
        // What is expected in the used mode and in the none mode, in this order.
        a_boolean used_mode, none_mode;
    };
    const uint16_t needed = tiif_needed;
    // Being needed or explicitly instantiated is the first condition; inline alone does not
    // suffice. In the none mode a needed instance also has to be inline, by itself or by its
    // template, or have internal linkage. The remaining rows each add one thing that forbids the
    // definition in both modes, whatever else speaks for it.
    const a_case cases[] = {
        {"needed", plain, needed, FALSE, FALSE, FALSE, FALSE, TRUE, FALSE},
        {"needed, declared inline", plain, needed, TRUE, FALSE, FALSE, FALSE, TRUE, TRUE},
        {"needed, of an inline template", inline_template, needed, FALSE, FALSE, FALSE, FALSE, TRUE,
         TRUE},
        {"needed, internal linkage", plain, needed, FALSE, TRUE, FALSE, FALSE, TRUE, TRUE},
        {"not needed", plain, 0, TRUE, FALSE, FALSE, FALSE, FALSE, FALSE},
        {"explicitly instantiated", plain, tiif_explicitly_instantiated, FALSE, FALSE, FALSE, FALSE,
         TRUE, TRUE},
        {"do not instantiate", plain, needed | tiif_do_not_instantiate, TRUE, FALSE, FALSE, FALSE,
         FALSE, FALSE},
        {"explicitly specialized", inline_template, needed | tiif_explicit_spec, FALSE, FALSE,
         FALSE, FALSE, FALSE, FALSE},
        {"invalid", plain, needed | tiif_invalid, TRUE, FALSE, FALSE, FALSE, FALSE, FALSE},
        {"entry done", plain, needed, TRUE, FALSE, TRUE, FALSE, FALSE, FALSE},
        {"defined", inline_template, needed, FALSE, FALSE, FALSE, TRUE, FALSE, FALSE},
        {"no template definition", undefined, needed, TRUE, FALSE, FALSE, FALSE, FALSE, FALSE},
        {"explicitly instantiated, no template definition", undefined,
         tiif_explicitly_instantiated, FALSE, FALSE, FALSE, FALSE, FALSE, FALSE},
    };
    for (const a_case& c : cases) {
        for (an_instantiation_mode mode : {im_used, im_none}) {
            // Routine, symbol and entry are made anew for each mode, so nothing the first call
            // might mark can influence the second.
            a_routine* routine = alloc_routine();
            routine->type = type;
            if (c.inline_routine)
                routine->flags1 |= rf1_inline;
            if (c.internal)
                routine->source_corresp.flags1 |= nlk_internal;
            if (c.defined)
                routine->source_corresp.flags3 |= scf3_defined;
            a_symbol* symbol = alloc_symbol(sk_routine, nullptr, null_source_position);
            symbol->variant.routine.ptr = routine;
            // Cleared by its initializer, so that every field not set below is zero. It lives only
            // for this iteration and is not linked from the symbol; the function gets it directly.
            template_instance_info info{};
            info.instance = symbol;
            info.templ = c.templ;
            info.flags = c.flags;
            info.instance_entry = alloc_template_instance_entry();
            if (c.done)
                info.instance_entry->flags |= tief_done;
            instantiation_mode = mode;
            // Both sides are compared with 0 first, so that any nonzero answer counts as true.
            EXPECT_EQ(instance_can_be_instantiated(&info) != 0,
                      (mode == im_used ? c.used_mode : c.none_mode) != 0)
                << c.name << (mode == im_used ? " (used mode)" : " (none mode)");
        }
    }
    // The mode is a global, so it is set back for the tests that run after this one in the same
    // process.
    instantiation_mode = im_used;
}

// An instance is decided when its template's definition is available and
// nothing forbids making it; a routine is inline as its instance is.
TEST_F(TemplatesTest, InstancesAreDecidedAndInlineByTheirTemplates) {
    a_type* type = make_prototyped_routine_type(Int(), nullptr, FALSE);
    auto make_template = [&](a_boolean defined, a_boolean is_inline) {
        a_symbol* templ = alloc_symbol(sk_function_template, nullptr, null_source_position);
        template_symbol_supplement* info = templ->variant.template_info;
        info->defined = defined;
        info->prototype_routine = alloc_routine();
        info->prototype_routine->type = type;
        if (is_inline)
            info->prototype_routine->flags1 |= rf1_inline;
        return templ;
    };
    a_symbol* defined = make_template(TRUE, FALSE);
    a_symbol* undefined = make_template(FALSE, FALSE);
    a_symbol* inline_template = make_template(TRUE, TRUE);
    struct a_case {
        const char* name;
        a_symbol* templ;
        uint16_t flags;
        a_boolean inline_routine, done, defined;
        a_boolean decided, is_inline;
    };
    // An instance need not be marked as needed to be decided, and one that is already defined is
    // decided too, unlike in the test before. The inline answer is separate: the routine's own
    // mark counts even for an explicit specialization, while the template's mark counts only for
    // an instance that is neither specialized nor defined.
    const a_case cases[] = {
        {"defined template", defined, 0, FALSE, FALSE, FALSE, TRUE, FALSE},
        {"template without definition", undefined, 0, FALSE, FALSE, FALSE, FALSE, FALSE},
        {"entry done", defined, 0, FALSE, TRUE, FALSE, FALSE, FALSE},
        {"do not instantiate", defined, tiif_do_not_instantiate, FALSE, FALSE, FALSE, FALSE,
         FALSE},
        {"invalid", defined, tiif_invalid, FALSE, FALSE, FALSE, FALSE, FALSE},
        {"explicitly specialized", inline_template, tiif_explicit_spec, FALSE, FALSE, FALSE, FALSE,
         FALSE},
        {"declared inline", defined, 0, TRUE, FALSE, FALSE, TRUE, TRUE},
        {"of an inline template", inline_template, tiif_needed, FALSE, FALSE, FALSE, TRUE, TRUE},
        {"defined instance of an inline template", inline_template, 0, FALSE, FALSE, TRUE, TRUE,
         FALSE},
        {"explicitly specialized, declared inline", defined, tiif_explicit_spec, TRUE, FALSE, FALSE,
         FALSE, TRUE},
    };
    for (const a_case& c : cases) {
        a_routine* routine = alloc_routine();
        routine->type = type;
        if (c.inline_routine)
            routine->flags1 |= rf1_inline;
        if (c.defined)
            routine->source_corresp.flags3 |= scf3_defined;
        a_symbol* symbol = alloc_symbol(sk_routine, nullptr, null_source_position);
        symbol->variant.routine.ptr = routine;
        // routine_instance_is_inline gets only the routine, so it needs the path from routine to
        // symbol to template_info to instance_info. Without this link the routine would look like
        // one that is no instance.
        routine->source_corresp.symbol = symbol;
        auto* info = alloc_cleared_record<template_instance_info>();
        symbol->variant.routine.template_info = alloc_routine_template_info();
        symbol->variant.routine.template_info->instance_info = info;
        info->instance = symbol;
        info->templ = c.templ;
        info->flags = c.flags;
        info->instance_entry = alloc_template_instance_entry();
        if (c.done)
            info->instance_entry->flags |= tief_done;
        // Returns nothing; its answer is the tiif_decided bit in info->flags. No flags in the
        // table contain that bit, so finding it set means that this call set it.
        decide_template_instantiation(info);
        EXPECT_EQ((info->flags & tiif_decided) != 0, c.decided != 0) << c.name;
        EXPECT_EQ(routine_instance_is_inline(routine) != 0, c.is_inline != 0) << c.name;
    }
    // A routine that is no instance answers by its own mark.
    for (a_boolean is_inline : {FALSE, TRUE}) {
        // No symbol is attached here, so there is no instance information to consult.
        a_routine* routine = alloc_routine();
        if (is_inline)
            routine->flags1 |= rf1_inline;
        EXPECT_EQ(routine_instance_is_inline(routine), is_inline);
    }
}

// The n-th argument of a list; an empty list is first made with an argument
// of each parameter's kind and without value.
TEST_F(TemplatesTest, TheNthArgumentOfAnEmptyListIsMadeFromTheParameters) {
    template_param_list* params = Params({TypeParam(1), ValueParam(2, Int()), TypeParam(3)});
    a_template_arg* args = nullptr;
    // Asks for the second argument of a null list. The whole list of three is made, not just two
    // nodes, and args is set through the pointer. Positions count from 1, so the result is
    // args->next.
    a_template_arg* second = nth_template_arg(params, &args, 2);
    ASSERT_NE(args, nullptr);
    ASSERT_EQ(second, args->next);
    const a_template_arg_kind kinds[] = {tak_type, tak_nontype, tak_type};
    int n = 0;
    for (a_template_arg* a = args; a != nullptr; a = a->next, ++n) {
        // Stops the test before kinds is indexed past its end, should the list be longer than the
        // parameters.
        ASSERT_LT(n, 3);
        EXPECT_EQ(a->kind, kinds[n]) << n;
        // type and constant share a union, so this one test covers the value argument as well.
        EXPECT_EQ(a->variant.type, nullptr) << n;
    }
    EXPECT_EQ(n, 3);
    // A list that exists is kept.
    second->variant.constant = Value(7);
    a_template_arg* first = args;
    // The list now exists, so it must come back unchanged, with the 7 just stored still in its
    // second argument; a list made anew would have lost it.
    EXPECT_EQ(nth_template_arg(params, &args, 1), first);
    EXPECT_EQ(nth_template_arg(params, &args, 2)->variant.constant, second->variant.constant);
    // There are three parameters, so position 4 has no argument. A list that exists is not
    // extended.
    EXPECT_EQ(nth_template_arg(params, &args, 4), nullptr);
}

// A list for the parameters from given arguments: copies of those given,
// then arguments without value; kinds must follow the parameters.
TEST_F(TemplatesTest, ArgumentListsForParametersCopyTheGivenAndPadTheRest) {
    template_param_list* params = Params({TypeParam(1), ValueParam(2, Int()), TypeParam(3)});
    a_constant* five = Value(5);
    struct a_case {
        const char* name;
        std::function<a_template_arg*()> given;
        // The values expected, one per parameter; empty when no list results.
        std::vector<const void*> values;
    };
    // One mismatch refuses the whole list: for long, int the first argument fits, but the second
    // is a type where a value is wanted, so no list results. Too few arguments are no mistake, and
    // with none given the result is three arguments without value.
    const a_case cases[] = {
        {"none given", [] { return nullptr; }, {nullptr, nullptr, nullptr}},
        {"a type", [] { return TypeArg(Long()); }, {Long(), nullptr, nullptr}},
        {"a type and a value", [&] { return List({TypeArg(Long()), ValueArg(five)}); },
         {Long(), five, nullptr}},
        {"all", [&] { return List({TypeArg(Long()), ValueArg(five), TypeArg(Int())}); },
         {Long(), five, Int()}},
        {"a value for a type parameter", [&] { return ValueArg(five); }, {}},
        {"a type for a value parameter", [] { return List({TypeArg(Long()), TypeArg(Int())}); },
         {}},
        {"too many",
         [&] {
             return List({TypeArg(Long()), ValueArg(five), TypeArg(Int()), TypeArg(Int())});
         },
         {}},
    };
    const a_template_arg_kind kinds[] = {tak_type, tak_nontype, tak_type};
    for (const a_case& c : cases) {
        a_template_arg* given = c.given();
        a_template_arg* list = convert_template_args_for_params(params, given, nullptr);
        // An empty vector means that the arguments must be refused. It differs from three nulls,
        // which stand for a valid list still without values.
        if (c.values.empty()) {
            EXPECT_EQ(list, nullptr) << c.name;
            continue;
        }
        size_t n = 0;
        for (a_template_arg* a = list; a != nullptr; a = a->next, ++n) {
            ASSERT_LT(n, c.values.size()) << c.name;
            EXPECT_EQ(a->kind, kinds[n]) << c.name << " " << n;
            // Read through variant.type for values too, since the members share a union. The
            // pointers must be the same as those given: the nodes are copied, while the types and
            // constants they point to are shared.
            EXPECT_EQ(static_cast<const void*>(a->variant.type), c.values[n]) << c.name << " " << n;
            // A new list: the given arguments are copied.
            for (a_template_arg* g = given; g != nullptr; g = g->next)
                EXPECT_NE(a, g) << c.name << " " << n;
        }
        // The loop alone would accept a list that is too short; the count shows that every
        // parameter got its argument.
        EXPECT_EQ(n, c.values.size()) << c.name;
    }
}

// The argument list of a specialization being declared: one argument with
// a value for each parameter of the template.
TEST_F(TemplatesTest, SpecializationArgumentListsAreCheckedAgainstTheParameters) {
    a_symbol* templ = alloc_symbol(sk_function_template, nullptr, null_source_position);
    templ->variant.template_info->param_list = Params({TypeParam(1), ValueParam(2, Int())});
    // Nothing is returned to check: an unacceptable list ends in an internal error, so getting
    // past these two calls is the result.
    check_template_arg_list(templ, List({TypeArg(Int()), ValueArg(Value(3))}));
    // A raw integer counts as a value even though no constant exists for it yet.
    check_template_arg_list(templ, List({TypeArg(Int()), RawArg(3)}));
    // The number and kinds of the arguments are right here; only the constant is missing, and the
    // check may not let such a gap through.
    ExpectAssertion(
        [&] { check_template_arg_list(templ, List({TypeArg(Int()), ValueArg(nullptr)})); },
        "check_template_arg_list: missing type, constant, or template  pointer");
    ExpectInternalError(
        [&] {
            check_template_arg_list(templ,
                                    List({TypeArg(Int()), ValueArg(Value(3)), TypeArg(Int())}));
        },
        "check_template_arg_list: too many template args");
    // One argument for two parameters. Unlike convert_template_args_for_params, which pads a short
    // list, this check demands that the list is complete.
    ExpectInternalError([&] { check_template_arg_list(templ, List({TypeArg(Int())})); },
                        "check_template_arg_list: too few template args");
}

} // namespace
