// The walk that orders the temporaries of a full expression: construction
// flags where the order of evaluation is not defined, and the destruction
// list in the reverse of the construction order.

#include "frontend/il_scope_fixture.h"
#include "parser/qor/expr.h"
#include "parser/qor/il.h"
#include "parser/qor/il_alloc.h"

#include <vector>

namespace {

class TemporariesTest : public IlScopeTest {
protected:
    void SetUp() override {
        IlScopeTest::SetUp();
        push_object_lifetime(iek_none, nullptr, olk_expr_temporary);
        lifetime_ = curr_object_lifetime;
    }
    void TearDown() override {
        curr_object_lifetime = nullptr;
        IlScopeTest::TearDown();
    }

    // A temporary made by a call returning a class, on the destruction list.
    an_expr_node* Temporary(a_dynamic_init** init_out = nullptr) {
        a_dynamic_init* init = alloc_dynamic_init(dik_call_returning_class);
        add_to_destructions_list(init, lifetime_);
        init->lifetime = lifetime_;
        an_expr_node* node = alloc_expr_node(enk_dynamic_init);
        node->type = get_integer_type(ik_int);
        node->variant.dynamic_init.dynamic_init = init;
        if (init_out != nullptr)
            *init_out = init;
        return node;
    }

    static an_expr_node* Operation(an_expr_operator_kind op, std::vector<an_expr_node*> operands) {
        for (size_t i = 0; i + 1 < operands.size(); ++i)
            operands[i]->next = operands[i + 1];
        return make_operator_node(op, get_integer_type(ik_int), operands[0]);
    }

    static bool Flagged(a_dynamic_init* init) { return (init->flags & 0x04) != 0; }

    std::vector<a_dynamic_init*> DestructionOrder() const {
        std::vector<a_dynamic_init*> order;
        for (a_dynamic_init* d = lifetime_->destructions; d != nullptr; d = d->next_destruction)
            order.push_back(d);
        return order;
    }

    an_object_lifetime* lifetime_ = nullptr;
};

TEST_F(TemporariesTest, UnorderedOperandsGetConstructionFlags) {
    a_dynamic_init* first = nullptr;
    a_dynamic_init* second = nullptr;
    an_expr_node* callee = make_integer_constant_node(0, ik_int);
    an_expr_node* call = Operation(129, {callee, Temporary(&first), Temporary(&second)});
    order_full_expression_temporaries(call, nullptr);
    EXPECT_TRUE(Flagged(first));
    EXPECT_TRUE(Flagged(second));
}

TEST_F(TemporariesTest, OrderedOperandsKeepTheirTemporariesCertain) {
    a_dynamic_init* first = nullptr;
    a_dynamic_init* second = nullptr;
    an_expr_node* comma = Operation(eok_comma, {Temporary(&first), Temporary(&second)});
    order_full_expression_temporaries(comma, nullptr);
    EXPECT_FALSE(Flagged(first));
    EXPECT_FALSE(Flagged(second));
}

TEST_F(TemporariesTest, TheLastConstructedIsDestroyedFirst) {
    a_dynamic_init* first = nullptr;
    a_dynamic_init* second = nullptr;
    a_dynamic_init* third = nullptr;
    // Made out of order: the list holds third, first, second (newest first).
    an_expr_node* b = Temporary(&second);
    an_expr_node* a = Temporary(&first);
    an_expr_node* c = Temporary(&third);
    an_expr_node* comma = Operation(eok_comma, {a, Operation(eok_comma, {b, c})});
    order_full_expression_temporaries(comma, nullptr);
    EXPECT_EQ(DestructionOrder(), (std::vector<a_dynamic_init*>{third, second, first}));
}

// The arguments of a call run last first: the temporary of the first
// argument is built last and destroyed first, whatever the order they were
// made in.
TEST_F(TemporariesTest, CallArgumentsAreDestroyedFirstArgumentFirst) {
    for (bool made_in_order : {true, false}) {
        SCOPED_TRACE(made_in_order ? "made in order" : "made last first");
        lifetime_->destructions = nullptr;
        a_dynamic_init* first = nullptr;
        a_dynamic_init* second = nullptr;
        an_expr_node* a = nullptr;
        an_expr_node* b = nullptr;
        if (made_in_order) {
            a = Temporary(&first);
            b = Temporary(&second);
        } else {
            b = Temporary(&second);
            a = Temporary(&first);
        }
        an_expr_node* callee = make_integer_constant_node(0, ik_int);
        order_full_expression_temporaries(Operation(129, {callee, a, b}), nullptr);
        EXPECT_EQ(DestructionOrder(), (std::vector<a_dynamic_init*>{first, second}));
    }
}

} // namespace
