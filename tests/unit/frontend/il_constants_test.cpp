#include "frontend/il_scope_fixture.h"

#include <cstring>

namespace {

class IlConstantTest : public IlScopeTest {
protected:
    void SetUp() override {
        IlScopeTest::SetUp();
        int_type_ = IntType();
        typedef_ = alloc_type(tk_typeref);
        typedef_->variant.typeref.type = int_type_;
        typedef_->source_corresp.name = copy_il_string(file_scope_region, "myint");
    }

    // An integer constant built in storage, as the expression code does.
    a_constant* Integer(a_constant* storage, uint64_t value, a_type* type) {
        clear_constant(storage, ck_integer);
        storage->type = type;
        storage->variant.integer_value = value;
        return storage;
    }

    a_constant* String(a_constant* storage, const char* text) {
        clear_constant(storage, ck_string);
        storage->type = int_type_;
        storage->variant.string.length = std::strlen(text) + 1;
        storage->variant.string.value = const_cast<char*>(text);
        return storage;
    }

    a_type* int_type_ = nullptr;
    a_type* typedef_ = nullptr;
};

TEST_F(IlConstantTest, EqualConstantsOfIdenticalTypesAreShared) {
    a_constant t1, t2, t3;
    a_constant* a = alloc_shareable_constant(Integer(&t1, 42, int_type_));
    a_constant* b = alloc_shareable_constant(Integer(&t2, 42, int_type_));
    EXPECT_EQ(a, b);
    EXPECT_TRUE(in_file_scope_region(a));
    // A plain typedef of int is the same type.
    EXPECT_EQ(alloc_shareable_constant(Integer(&t3, 42, typedef_)), a);
    // A merely compatible type (in C an enumeration of kind int is compatible
    // with int, not identical to it): equal for the plain comparison, kept
    // apart by sharing.
    a_type* enum_type = IntType();
    enum_type->variant.integer.int_flags |= itf_enum;
    a_constant* c = alloc_shareable_constant(Integer(&t3, 42, enum_type));
    EXPECT_NE(c, a);
    EXPECT_TRUE(compare_constants_plain(a, c));
    EXPECT_FALSE(compare_constants(a, c, TRUE));
    a_constant t4;
    EXPECT_NE(alloc_shareable_constant(Integer(&t4, 43, int_type_)), a);
}

TEST_F(IlConstantTest, StringsAreSharedOnlyWhenAsked) {
    a_constant t1, t2;
    a_constant* a = alloc_shareable_constant(String(&t1, "abc"));
    a_constant* b = alloc_shareable_constant(String(&t2, "abc"));
    EXPECT_NE(a, b);
    EXPECT_TRUE(compare_constants(a, b, TRUE));
    share_string_literals = TRUE;
    a_constant* c = alloc_shareable_constant(String(&t1, "abc"));
    a_constant* d = alloc_shareable_constant(String(&t2, "abc"));
    EXPECT_EQ(c, d);
}

TEST_F(IlConstantTest, AHitMovesToTheFrontOfItsChain) {
    // Values 2039 apart share a bucket.
    a_constant storage;
    a_constant* c1 = alloc_shareable_constant(Integer(&storage, 7, int_type_));
    a_constant* c2 = alloc_shareable_constant(Integer(&storage, 7 + 2039, int_type_));
    a_constant* c3 = alloc_shareable_constant(Integer(&storage, 7 + 2 * 2039, int_type_));
    a_constant** bucket = &shared_constant_table[7];
    EXPECT_EQ(*bucket, c3);
    EXPECT_EQ(alloc_shareable_constant(Integer(&storage, 7 + 2039, int_type_)), c2);
    EXPECT_EQ(*bucket, c2);
    EXPECT_EQ(c2->next, c3);
    EXPECT_EQ(c3->next, c1);
    clear_constant_hash_table();
    EXPECT_EQ(*bucket, nullptr);
    EXPECT_EQ(c2->next, nullptr);
}

TEST_F(IlConstantTest, LabelAddressesAreSharedPerFunction) {
    PushFunction(alloc_routine());
    a_memory_region fn_region = curr_il_region;
    a_label* label = alloc_label();
    label->source_corresp.name = const_cast<char*>("L");
    a_constant storage;
    clear_constant(&storage, ck_address);
    storage.variant.address.kind = abk_label;
    storage.variant.address.label = label;
    EXPECT_TRUE(has_non_file_scope_ref(&storage));
    a_constant* a = alloc_shareable_constant(&storage);
    a_constant* b = alloc_shareable_constant(&storage);
    EXPECT_EQ(a, b);
    EXPECT_TRUE(InRegion(fn_region, a));
    a_constant** table = scope_stack[function_scope_depth].constant_hash_table;
    ASSERT_NE(table, nullptr);
    EXPECT_EQ(table[1 + hash_constant(&storage) % 31], a);
    for (size_t i = 0; i < shared_constant_table_buckets; ++i)
        ASSERT_EQ(shared_constant_table[i], nullptr);
    clear_function_constant_table();
    EXPECT_EQ(scope_stack[function_scope_depth].constant_hash_table, nullptr);
}

TEST_F(IlConstantTest, TypeInformationAddressesHashAndCompare) {
    a_type* other = IntType(ik_long);
    a_constant x, y, z;
    for (a_constant* c : {&x, &y, &z}) {
        clear_constant(c, ck_address);
        c->variant.address.kind = abk_type;
        c->type = int_type_;
    }
    x.variant.address.type = int_type_;
    y.variant.address.type = int_type_;
    z.variant.address.type = other;
    EXPECT_EQ(hash_constant(&x), 231u + (ik_int + 53) + 1000);
    EXPECT_TRUE(compare_constants(&x, &y, TRUE));
    EXPECT_FALSE(compare_constants(&x, &z, FALSE));
    EXPECT_EQ(alloc_shareable_constant(&x), alloc_shareable_constant(&y));
}

TEST_F(IlConstantTest, HashesFollowTheValue) {
    a_constant c;
    struct Case {
        const char* text;
        uint32_t hash;
    } cases[] = {
        {"", 100 * 33 + 0},
        {"a", (100 * 33 + 'a') * 33 + 0},
    };
    for (const Case& k : cases)
        EXPECT_EQ(hash_constant(String(&c, k.text)), k.hash) << k.text;
    EXPECT_EQ(hash_constant(Integer(&c, uint64_t(-1), int_type_)), 0xFFFFFFFFu);
    ExpectInternalError(
        [&] {
            a_constant bad;
            clear_constant(&bad, ck_designator);
            a_constant other;
            clear_constant(&other, ck_designator);
            compare_constants(&bad, &other, FALSE);
        },
        "compare_constants: bad constant kind");
}

TEST_F(IlConstantTest, AddressOfAnAutomaticVariableIsNeverShared) {
    PushFunction(alloc_routine());
    a_constant c;
    clear_constant(&c, ck_address);
    c.variant.address.kind = abk_variable;
    c.variant.address.variable = Variable(2);
    ExpectInternalError([&] { alloc_shareable_constant(&c); },
                        "has_non_file_scope_ref: non-static var");
}

// ---------------------------------------------------------------------------
// Copying

class IlCopyTest : public IlConstantTest {
protected:
    void SetUp() override {
        IlConstantTest::SetUp();
        push_object_lifetime(iek_scope, file_scope_, olk_global_static);
        fn_ = PushFunction(alloc_routine());
        push_object_lifetime(iek_scope, fn_, olk_block);
    }

    an_expr_node* Operation(an_expr_operator_kind op, an_expr_node* first, an_expr_node* second) {
        an_expr_node* node = alloc_expr_node(enk_operation);
        node->type = int_type_;
        node->variant.operation.op = op;
        node->variant.operation.operands = first;
        first->next = second;
        return node;
    }

    an_expr_node* VariableNode(a_variable* v) {
        an_expr_node* node = alloc_expr_node(enk_variable);
        node->type = int_type_;
        node->variant.variable = v;
        return node;
    }

    an_expr_node* ConstantNode(a_constant* c) {
        an_expr_node* node = alloc_expr_node(enk_constant);
        node->type = c->type;
        node->variant.constant = c;
        return node;
    }

    a_scope* fn_ = nullptr;
};

TEST_F(IlCopyTest, ACopiedTreeIsIndependentOfItsOriginal) {
    a_variable* x = Variable(1);
    a_constant* one = alloc_constant(ck_integer);
    one->type = int_type_;
    one->variant.integer_value = 1;
    an_expr_node* x_node = VariableNode(x);
    an_expr_node* one_node = ConstantNode(one);
    an_expr_node* sum = Operation(28, x_node, one_node);
    an_expr_node* comma = Operation(eok_comma, sum, VariableNode(x));

    an_expr_node* copy = copy_expr_tree(comma, 0);
    ASSERT_NE(copy, comma);
    an_expr_node* copy_sum = copy->variant.operation.operands;
    ASSERT_NE(copy_sum, sum);
    EXPECT_EQ(copy_sum->variant.operation.op, 28);
    an_expr_node* copy_x = copy_sum->variant.operation.operands;
    ASSERT_NE(copy_x, x_node);
    EXPECT_EQ(copy_x->variant.variable, x);
    ASSERT_NE(copy_x->next, one_node);
    EXPECT_EQ(copy_x->next->variant.constant, one) << "a function constant stays in place";
    EXPECT_TRUE(copy_sum->flags & enf_value_used) << "the comma's first operand is used";
    EXPECT_FALSE(sum->flags & enf_value_used);

    // Changing the copy leaves the original alone.
    copy_sum->variant.operation.op = 29;
    copy_x->next = nullptr;
    EXPECT_EQ(sum->variant.operation.op, 28);
    EXPECT_EQ(x_node->next, one_node);
}

TEST_F(IlCopyTest, FunctionConstantsBecomeSharedWhenCopiedToTheFileScope) {
    a_constant* one = alloc_constant(ck_integer); // in the function's region
    one->type = int_type_;
    one->variant.integer_value = 1;
    an_expr_node* node = ConstantNode(one);
    set_current_region(file_scope_region);
    curr_object_lifetime = nullptr;
    an_expr_node* copy = copy_expr_tree(node, 0);
    EXPECT_TRUE(in_file_scope_region(copy));
    EXPECT_NE(copy->variant.constant, one);
    EXPECT_TRUE(in_file_scope_region(copy->variant.constant));
    a_constant storage;
    EXPECT_EQ(copy->variant.constant, alloc_shareable_constant(Integer(&storage, 1, int_type_)));
}

TEST_F(IlCopyTest, DefaultArgumentsLoseTheirLifetimeWrapper) {
    a_variable* x = Variable(1);
    an_expr_node* operand = VariableNode(x);
    an_expr_node* wrapper = alloc_expr_node(enk_object_lifetime);
    wrapper->type = int_type_;
    wrapper->variant.object_lifetime.expr = operand;
    push_object_lifetime(iek_expr_node, wrapper, olk_expr_temporary);
    pop_object_lifetime();
    a_param_type* param = alloc_param_type(int_type_);
    param->default_arg = wrapper;

    an_expr_node* copy = copy_default_arg_expr(nullptr, param, FALSE, FALSE);
    EXPECT_EQ(copy->kind, enk_variable);
    EXPECT_NE(copy, operand);
    EXPECT_EQ(copy->variant.variable, x);
    EXPECT_TRUE(copy->flags & enf_default_arg);
    // Without a default expression the argument is an error node.
    a_param_type* none = alloc_param_type(int_type_);
    EXPECT_EQ(copy_default_arg_expr(nullptr, none, FALSE, FALSE)->kind, enk_error);
    ExpectInternalError([&] { copy_default_arg_expr_list(nullptr, none, FALSE, FALSE); },
                        "copy_default_arg_expr_list: param has no default arg");
}

TEST_F(IlCopyTest, LifetimeNodesAreRebuiltOnlyWhenTheyStayUseful) {
    a_variable* x = Variable(1);
    an_expr_node* wrapper = alloc_expr_node(enk_object_lifetime);
    wrapper->type = int_type_;
    wrapper->variant.object_lifetime.expr = VariableNode(x);
    an_object_lifetime* before = curr_object_lifetime;
    wrapper->variant.object_lifetime.lifetime = alloc_object_lifetime(olk_expr_temporary);

    // Nothing to destroy: the copy is the operand alone.
    an_expr_node* copy = copy_expr_tree(wrapper, 0);
    EXPECT_EQ(copy->kind, enk_variable);
    EXPECT_EQ(curr_object_lifetime, before);

    // A temporary with a destruction keeps its wrapper and a new lifetime.
    a_dynamic_init* init = alloc_dynamic_init(dik_zero);
    init->destructor = alloc_routine();
    an_expr_node* init_node = alloc_expr_node(enk_dynamic_init);
    init_node->type = int_type_;
    init_node->variant.dynamic_init.dynamic_init = init;
    an_expr_node* temporary = alloc_expr_node(enk_object_lifetime);
    temporary->type = int_type_;
    temporary->variant.object_lifetime.expr = init_node;
    push_object_lifetime(iek_expr_node, temporary, olk_expr_temporary);
    register_destruction(init, FALSE, FALSE);
    EXPECT_TRUE(pop_object_lifetime());
    copy = copy_expr_tree(temporary, 0);
    ASSERT_EQ(copy->kind, enk_object_lifetime);
    an_object_lifetime* new_lifetime = copy->variant.object_lifetime.lifetime;
    ASSERT_NE(new_lifetime, nullptr);
    EXPECT_NE(new_lifetime, temporary->variant.object_lifetime.lifetime);
    EXPECT_EQ(new_lifetime->assoc_entry, copy);
    a_dynamic_init* copied_init =
        copy->variant.object_lifetime.expr->variant.dynamic_init.dynamic_init;
    EXPECT_NE(copied_init, init);
    EXPECT_EQ(copied_init->lifetime, new_lifetime);
    EXPECT_EQ(init->lifetime, temporary->variant.object_lifetime.lifetime);
}

TEST_F(IlCopyTest, MovingADestructionToTheCopy) {
    a_dynamic_init* init = alloc_dynamic_init(dik_zero);
    init->destructor = alloc_routine();
    register_destruction(init, FALSE, FALSE);
    an_object_lifetime* block = curr_object_lifetime;
    a_dynamic_init* copy = copy_dynamic_init(init, cef_move_destructions);
    EXPECT_EQ(init->lifetime, nullptr);
    EXPECT_EQ(copy->lifetime, block);
    EXPECT_EQ(block->destructions, copy);
    EXPECT_EQ(copy->next_destruction, nullptr);
    // Copying an initialization that owns temporaries is refused.
    init->init_expr_lifetime = block;
    ExpectAssertion([&] { copy_dynamic_init(init, 0); },
                    "copy_dynamic_init: init_expr_lifetime is non-NULL");
    init->init_expr_lifetime = nullptr;
}

TEST_F(IlCopyTest, AggregateCopiesHaveTheirOwnMembers) {
    a_constant* aggregate = alloc_constant(ck_aggregate);
    a_constant* m1 = alloc_constant(ck_integer);
    a_constant* m2 = alloc_constant(ck_integer);
    m1->next = m2;
    aggregate->variant.aggregate.first = m1;
    aggregate->variant.aggregate.last = m2;
    a_constant* copy = make_constant_copy_default(aggregate);
    ASSERT_NE(copy, aggregate);
    a_constant* c1 = copy->variant.aggregate.first;
    ASSERT_NE(c1, nullptr);
    EXPECT_NE(c1, m1);
    EXPECT_NE(c1->next, m2);
    EXPECT_EQ(copy->variant.aggregate.last, c1->next);
    EXPECT_EQ(c1->next->next, nullptr);
}

} // namespace

#include "parser/vyr_fp.h"

namespace {

TEST_F(IlConstantTest, MinusZeroIsEqualButNotShared) {
    a_type* double_type = alloc_type(tk_float);
    double_type->variant.floating.float_kind = fk_double;
    a_constant plus, minus, again;
    for (a_constant* c : {&plus, &minus, &again}) {
        clear_constant(c, ck_float);
        c->type = double_type;
    }
    a_boolean error = FALSE;
    vyr_fp_from_text(fk_double, "0.0", &plus.variant.float_value, &error);
    vyr_fp_from_text(fk_double, "0.0", &again.variant.float_value, &error);
    vyr_fp_from_text(fk_double, "0.0", &minus.variant.float_value, &error);
    vyr_fp_negate(&plus.variant.float_value, &minus.variant.float_value, &error, &error);
    ASSERT_FALSE(error);
    EXPECT_TRUE(compare_constants_plain(&plus, &minus));
    a_constant* shared = alloc_shareable_constant(&plus);
    EXPECT_EQ(alloc_shareable_constant(&again), shared);
    EXPECT_NE(alloc_shareable_constant(&minus), shared);
}

} // namespace
