#include "frontend/il_scope_fixture.h"
#include "parser/qor/symbol_tbl.h"

namespace {

using IlListsTest = IlScopeTest;

// ---------------------------------------------------------------------------
// Scope entity lists

TEST_F(IlListsTest, VariablesJoinTheListOfTheirScopeInOrder) {
    a_routine* routine = alloc_routine();
    a_scope* fn = PushFunction(routine);
    a_memory_region fn_region = curr_il_region;
    a_scope_stack_entry& block_level = PushLevel(ssk_block);

    struct Case {
        uint8_t storage;
        int depth;
        a_scope* scope; // null: the block level's scope
        a_boolean block_list;
    } cases[] = {
        {1, 0, file_scope_, FALSE}, {3, 0, file_scope_, FALSE}, {2, 1, fn, TRUE}, {1, 1, fn, FALSE},
        {2, 2, nullptr, TRUE},      {0, 0, file_scope_, FALSE}, {4, 1, fn, TRUE},
    };
    std::vector<a_variable*> expected_file, expected_fn_static, expected_fn_block, expected_block;
    for (const Case& c : cases) {
        a_variable* v = Variable(c.storage);
        add_to_variables_list(v, c.depth, nullptr);
        a_scope* scope = c.scope;
        if (scope == file_scope_)
            expected_file.push_back(v);
        else if (scope == fn)
            (c.block_list ? expected_fn_block : expected_fn_static).push_back(v);
        else
            expected_block.push_back(v);
        // Static-duration variables live in the file scope, the others in the
        // function's region.
        EXPECT_EQ(in_file_scope_region(v), c.storage != 2 && c.storage != 4);
    }
    EXPECT_EQ(ListOf(file_scope_->variables), expected_file);
    EXPECT_EQ(ListOf(fn->variables), expected_fn_static);
    EXPECT_EQ(ListOf(fn->block_variables), expected_fn_block);
    // The block level got its IL scope on demand, in the function's region,
    // as the function scope's child.
    a_scope* block = block_level.assoc_scope;
    ASSERT_NE(block, nullptr);
    EXPECT_EQ(block->kind, sck_block);
    EXPECT_TRUE(InRegion(fn_region, block));
    EXPECT_EQ(block->scope_stack_depth, 2);
    EXPECT_EQ(ListOf(fn->nested_scopes), std::vector<a_scope*>{block});
    EXPECT_EQ(ListOf(block->block_variables), expected_block);
    // The tails record follows every append.
    EXPECT_EQ(unit_.file_scope_tails.variables, expected_file.back());
}

TEST_F(IlListsTest, VariableListErrors) {
    a_variable* automatic = Variable(2);
    ExpectInternalError([&] { add_to_variables_list(automatic, 0, nullptr); },
                        "add_to_variables_list: bad storage class for file scope list");
    PushFunction(alloc_routine());
    set_current_region(file_scope_region);
    a_variable* in_file_region = Variable(2);
    ExpectInternalError([&] { add_to_variables_list(in_file_region, 1, nullptr); },
                        "add_to_variables_list: var in file scope region");
    a_variable* missing = Variable(1);
    ExpectAssertion([&] { remove_from_variables_list(missing, 0); },
                    "remove_from_variables_list: not found");
}

TEST_F(IlListsTest, PrototypeParametersStayOffTheLists) {
    a_scope_stack_entry& level = PushLevel(ssk_func_prototype);
    level.assoc_type = alloc_type(tk_routine);
    a_variable* param = Variable(2);
    add_to_variables_list(param, curr_scope_depth, nullptr);
    EXPECT_EQ(file_scope_->variables, nullptr);
    // The prototype scope belongs to the routine type and holds no variables.
    a_scope* scope = ensure_il_scope_exists(curr_scope_depth);
    EXPECT_EQ(scope, level.assoc_scope);
    EXPECT_EQ(scope->variables, nullptr);
    EXPECT_EQ(scope->block_variables, nullptr);
    EXPECT_EQ(scope->kind, sck_func_prototype);
    EXPECT_EQ(level.assoc_type->variant.routine.extra_info->param_scope, scope);
}

TEST_F(IlListsTest, RemovingKeepsTheTailRight) {
    a_variable* a = Variable(1);
    a_variable* b = Variable(1);
    a_variable* c = Variable(1);
    for (a_variable* v : {a, b, c})
        add_to_variables_list(v, 0, nullptr);
    remove_from_variables_list(c, 0);
    EXPECT_EQ(unit_.file_scope_tails.variables, b);
    a_variable* d = Variable(1);
    add_to_variables_list(d, 0, nullptr);
    EXPECT_EQ(ListOf(file_scope_->variables), (std::vector<a_variable*>{a, b, d}));
    remove_from_variables_list(a, 0);
    EXPECT_EQ(ListOf(file_scope_->variables), (std::vector<a_variable*>{b, d}));

    a_routine* r1 = alloc_routine();
    a_routine* r2 = alloc_routine();
    add_to_routines_list(r1, 0, nullptr);
    add_to_routines_list(r2, 0, nullptr);
    remove_from_routines_list(r2, 0);
    EXPECT_EQ(unit_.file_scope_tails.routines, r1);
    ExpectAssertion([&] { remove_from_routines_list(r2, 0); },
                    "remove_from_routines_list: routine not found on list");
}

TEST_F(IlListsTest, LabelsOfClosedScopesGoToTheFront) {
    a_scope* fn = PushFunction(alloc_routine());
    a_label* first = alloc_label();
    a_label* second = alloc_label();
    add_to_labels_list(first);
    add_to_labels_list(second);
    EXPECT_EQ(ListOf(fn->labels), (std::vector<a_label*>{first, second}));
    fn->scope_stack_depth = -1; // no longer open
    a_label* late = alloc_label();
    add_to_labels_list(late);
    EXPECT_EQ(ListOf(fn->labels), (std::vector<a_label*>{late, first, second}));
    fn->scope_stack_depth = 1;
    PopLevel();
    ExpectInternalError([&] { add_to_labels_list(alloc_label()); },
                        "add_to_labels_list: not inside function");
}

TEST_F(IlListsTest, NamespaceTypesGetPlaceholdersAtFileScope) {
    language_dialect = ld_cplusplus;
    // namespace N { struct A; struct B; } with N's scope on the stack.
    a_namespace* ns = alloc_namespace(FALSE);
    a_scope* ns_scope = alloc_scope(sck_namespace, next_number_++, nullptr);
    ns->variant.scope = ns_scope;
    a_namespace_symbol_supplement ns_info{};
    a_scope_list_tails& ns_tails = ns_info.pointers_block;
    a_symbol ns_symbol{};
    ns_symbol.kind = sk_namespace;
    ns_symbol.scope_number = -1;
    ns_symbol.variant.namespace_info.extra_info = &ns_info;
    ns->source_corresp.symbol = &ns_symbol;

    a_type* before = IntType();
    add_to_types_list(before, 0);
    a_type* a = alloc_type(tk_struct);
    a_type* b = alloc_type(tk_struct);
    for (a_type* t : {a, b}) {
        t->source_corresp.parent.namespace_entry = ns;
        add_to_types_list(t, -1);
    }
    EXPECT_EQ(ListOf(ns_scope->types), (std::vector<a_type*>{a, b}));
    std::vector<a_type*> file_types = ListOf(file_scope_->types);
    ASSERT_EQ(file_types.size(), 3u);
    EXPECT_EQ(file_types[0], before);
    for (int i = 0; i < 2; ++i) {
        EXPECT_EQ(file_types[i + 1]->kind, tk_typeref);
        EXPECT_EQ(file_types[i + 1]->byte_1, placeholder_namespace_type);
        EXPECT_EQ(file_types[i + 1]->variant.typeref.type, i == 0 ? a : b);
    }
    EXPECT_TRUE(a->flags2 & tf2_has_placeholder);

    // Moving A to the end moves its placeholder too.
    move_to_end_of_types_list(a, -1, FALSE);
    EXPECT_EQ(ListOf(ns_scope->types), (std::vector<a_type*>{b, a}));
    EXPECT_EQ(ns_tails.types, a);
    file_types = ListOf(file_scope_->types);
    ASSERT_EQ(file_types.size(), 3u);
    EXPECT_EQ(file_types[1]->variant.typeref.type, b);
    EXPECT_EQ(file_types[2]->variant.typeref.type, a);
    EXPECT_EQ(unit_.file_scope_tails.types, file_types[2]);
    // With the flag set the placeholder leaves the file scope's list.
    move_to_end_of_types_list(b, -1, TRUE);
    EXPECT_EQ(ListOf(ns_scope->types), (std::vector<a_type*>{a, b}));
    EXPECT_EQ(ListOf(file_scope_->types).size(), 2u);
}

TEST_F(IlListsTest, OrphanedEntriesAreListedOnce) {
    a_type* pointer = alloc_type(tk_pointer);
    a_type* other = alloc_type(tk_pointer);
    f_add_orphaned_file_scope_il_entry(iek_type, pointer, curr_trans_unit);
    f_add_orphaned_file_scope_il_entry(iek_type, pointer, curr_trans_unit);
    f_possibly_add_orphaned_file_scope_il_entry(other, iek_type, curr_trans_unit);
    f_possibly_add_orphaned_file_scope_il_entry(pointer, iek_type, curr_trans_unit);
    EXPECT_EQ(orphaned_il_entries[iek_type].head, pointer);
    EXPECT_EQ(il_entry_orphan_link(pointer), other);
    EXPECT_EQ(orphaned_il_entries[iek_type].tail, other);
    // Named and class types are never orphans.
    a_type* named = alloc_type(tk_pointer);
    named->source_corresp.name = const_cast<char*>("P");
    a_type* klass = alloc_type(tk_struct);
    f_possibly_add_orphaned_file_scope_il_entry(named, iek_type, curr_trans_unit);
    f_possibly_add_orphaned_file_scope_il_entry(klass, iek_type, curr_trans_unit);
    EXPECT_EQ(orphaned_il_entries[iek_type].tail, other);

    PushFunction(alloc_routine());
    a_variable* local = Variable(2);
    ExpectAssertion(
        [&] { f_add_orphaned_file_scope_il_entry(iek_variable, local, curr_trans_unit); },
        "f_add_orphaned_file_scope_...: IL entry not in file scope");
}

TEST_F(IlListsTest, LocalEntityScopesAreRecordedAtTheFileScope) {
    a_routine* routine = alloc_routine();
    a_scope* fn = PushFunction(routine);
    PushLevel(ssk_block);
    a_variable* local_static = Variable(1);
    add_to_variables_list(local_static, curr_scope_depth, nullptr);
    a_scope* block = scope_stack[curr_scope_depth].assoc_scope;
    PopLevel();
    record_local_entity_scopes(fn);
    ASSERT_NE(local_entity_list, nullptr);
    EXPECT_EQ(local_entity_list->next, nullptr) << "the function scope itself has nothing";
    EXPECT_EQ(local_entity_list->routine, routine);
    EXPECT_EQ(local_entity_list->scope_number, block->number);
    EXPECT_EQ(local_entity_list->variables, local_static);
    EXPECT_TRUE(in_file_scope_region(local_entity_list));
    EXPECT_TRUE(block->flags2 & scope_f2_local_entities_recorded);
}

TEST_F(IlListsTest, FunctionRegionsAndSwitches) {
    a_scope* fn = PushFunction(alloc_routine());
    a_memory_region fn_region = curr_il_region;
    EXPECT_NE(fn_region, file_scope_region);
    EXPECT_EQ(region_scopes[fn_region], fn);
    EXPECT_TRUE(InRegion(fn_region, fn));
    set_current_region(file_scope_region);
    a_memory_region saved;
    switch_to_scope_region(1, &saved);
    EXPECT_EQ(curr_il_region, fn_region);
    switch_back_to_region(saved);
    EXPECT_EQ(curr_il_region, file_scope_region);
    ExpectInternalError([] { new_il_region(sck_block, 99, nullptr); },
                        "new_il_region: bad scope kind");
}

// ---------------------------------------------------------------------------
// Object lifetimes and destruction lists

class IlLifetimeTest : public IlScopeTest {
protected:
    void SetUp() override {
        IlScopeTest::SetUp();
        push_object_lifetime(iek_scope, file_scope_, olk_global_static);
        file_lifetime_ = curr_object_lifetime;
    }

    static a_dynamic_init* Destruction() {
        a_dynamic_init* init = alloc_dynamic_init(dik_zero);
        init->destructor = alloc_routine();
        return init;
    }

    static std::vector<a_dynamic_init*> Destructions(an_object_lifetime* lifetime) {
        std::vector<a_dynamic_init*> out;
        for (a_dynamic_init* d = lifetime->destructions; d != nullptr; d = d->next_destruction)
            out.push_back(d);
        return out;
    }

    an_object_lifetime* file_lifetime_ = nullptr;
};

TEST_F(IlLifetimeTest, DestructionsRunNewestFirstThenAppended) {
    a_dynamic_init* a = Destruction();
    a_dynamic_init* b = Destruction();
    a_dynamic_init* c = Destruction();
    register_destruction(a, FALSE, FALSE);
    register_destruction(b, FALSE, FALSE);
    add_to_end_of_destructions_list(c, file_lifetime_);
    EXPECT_EQ(Destructions(file_lifetime_), (std::vector<a_dynamic_init*>{b, a, c}));
    for (a_dynamic_init* d : {a, b, c})
        EXPECT_EQ(d->lifetime, file_lifetime_);
    ExpectAssertion([&] { add_to_destructions_list(a, file_lifetime_); },
                    "add_to_destructions_list: entry is already on a destructions list");
    remove_from_destruction_list(a);
    EXPECT_EQ(Destructions(file_lifetime_), (std::vector<a_dynamic_init*>{b, c}));
    EXPECT_EQ(a->lifetime, nullptr);
    // An initialization without a destruction routine is not registered.
    a_dynamic_init* plain = alloc_dynamic_init(dik_zero);
    register_destruction(plain, FALSE, FALSE);
    EXPECT_EQ(plain->lifetime, nullptr);
}

TEST_F(IlLifetimeTest, UselessBlockGivesItsChildrenToItsParentAndIsReused) {
    a_scope* fn = PushFunction(alloc_routine());
    push_object_lifetime(iek_scope, fn, olk_block);
    an_object_lifetime* body = curr_object_lifetime;
    // { try-block T1; try-block T2 } inside a block with nothing to destroy.
    push_object_lifetime(iek_none, nullptr, olk_block);
    an_object_lifetime* block = curr_object_lifetime;
    a_try_supplement try1{}, try2{};
    push_object_lifetime(iek_try_supplement, &try1, olk_try_block);
    an_object_lifetime* t1 = curr_object_lifetime;
    EXPECT_TRUE(pop_object_lifetime());
    push_object_lifetime(iek_try_supplement, &try2, olk_try_block);
    an_object_lifetime* t2 = curr_object_lifetime;
    EXPECT_TRUE(pop_object_lifetime());
    EXPECT_EQ(block->first_child, t2) << "children are kept newest first";
    EXPECT_FALSE(pop_object_lifetime());
    EXPECT_EQ(curr_object_lifetime, body);
    EXPECT_EQ(body->first_child, t2);
    EXPECT_EQ(t2->next_sibling, t1);
    EXPECT_EQ(t1->parent_lifetime, body);
    EXPECT_EQ(try1.lifetime, t1);
    // The next push in the function's region takes the discarded lifetime.
    push_object_lifetime(iek_none, nullptr, olk_expr_temporary);
    EXPECT_EQ(curr_object_lifetime, block);
    ExpectAssertion([] { push_object_lifetime(iek_none, nullptr, olk_block); },
                    "push_object_lifetime: pushing on top of olk_expr_temporary not allowed");
}

TEST_F(IlLifetimeTest, UsefulFunctionBodyMakesTheFileLifetimeUseful) {
    EXPECT_TRUE(is_useless_object_lifetime(file_lifetime_));
    a_scope* fn = PushFunction(alloc_routine());
    push_object_lifetime(iek_scope, fn, olk_block);
    a_try_supplement try_part{};
    push_object_lifetime(iek_try_supplement, &try_part, olk_try_block);
    EXPECT_TRUE(pop_object_lifetime());
    EXPECT_TRUE(pop_object_lifetime()) << "a function body with children is useful";
    EXPECT_EQ(curr_object_lifetime, file_lifetime_);
    EXPECT_TRUE(file_lifetime_->flags & olf_has_useful_function_body);
    EXPECT_FALSE(is_useless_object_lifetime(file_lifetime_));
    EXPECT_EQ(fn->lifetime->assoc_entry, fn);
}

TEST_F(IlLifetimeTest, BindingRules) {
    struct Case {
        an_object_lifetime_kind kind;
        an_il_entry_kind entity_kind;
        const char* text;
    } cases[] = {
        {olk_global_static, iek_block, "bad entity or scope kind for olk_global_static"},
        {olk_block, iek_statement, "bad entity kind for olk_block"},
        {olk_block_after_label, iek_block, "bad entity kind for olk_block_after_label"},
        {olk_expr_temporary, iek_scope, "bad entity kind for olk_expr_temporary"},
        {olk_try_block, iek_statement, "bad entity kind for olk_try_block"},
    };
    a_block_supplement block{};
    a_statement statement{};
    for (const Case& c : cases) {
        an_object_lifetime* lifetime = alloc_object_lifetime(c.kind);
        void* entity = c.entity_kind == iek_block   ? static_cast<void*>(&block)
                       : c.entity_kind == iek_scope ? static_cast<void*>(file_scope_)
                                                    : static_cast<void*>(&statement);
        ExpectAssertion([&] { bind_object_lifetime(lifetime, c.entity_kind, entity); },
                        std::string("bind_object_lifetime: ") + c.text);
    }
    an_object_lifetime* lifetime = alloc_object_lifetime(olk_block);
    bind_object_lifetime(lifetime, iek_block, &block);
    EXPECT_EQ(block.lifetime, lifetime);
    ExpectAssertion([&] { bind_object_lifetime(lifetime, iek_block, &block); },
                    "bind_object_lifetime: lifetime already bound");
    clear_lifetime_binding(lifetime);
    EXPECT_EQ(block.lifetime, nullptr);
}

TEST_F(IlLifetimeTest, ReregisteringMovesAChainInItsOrder) {
    a_dynamic_init* a = Destruction();
    a_dynamic_init* b = Destruction();
    register_destruction(a, FALSE, FALSE);
    register_destruction(b, FALSE, FALSE);
    a_scope* fn = PushFunction(alloc_routine());
    set_current_region(file_scope_region);
    push_object_lifetime(iek_scope, fn, olk_block);
    an_object_lifetime* body = curr_object_lifetime;
    reregister_destructions(b);
    EXPECT_EQ(Destructions(file_lifetime_), std::vector<a_dynamic_init*>{});
    EXPECT_EQ(Destructions(body), (std::vector<a_dynamic_init*>{b, a}));
}

// ---------------------------------------------------------------------------
// Local static initializations, VLA dimensions and withdrawing IL

TEST_F(IlListsTest, LocalStaticInitializationsAreFoundNewestFirst) {
    a_scope* fn = PushFunction(alloc_routine());
    PushLevel(ssk_block);
    a_scope* block = ensure_il_scope_exists(curr_scope_depth);
    a_variable* first = Variable(1);
    a_variable* second = Variable(1);
    add_to_variables_list(first, curr_scope_depth, nullptr);
    add_to_variables_list(second, curr_scope_depth, nullptr);
    a_constant* value = alloc_constant(ck_integer);
    a_dynamic_init* init = alloc_dynamic_init(dik_expression);
    a_local_static_init* r1 = make_local_static_variable_init(first, nullptr, 1, value, nullptr);
    a_local_static_init* r2 = make_local_static_variable_init(second, nullptr, 2, nullptr, init);
    EXPECT_EQ(ListOf(block->local_static_inits), (std::vector<a_local_static_init*>{r2, r1}));
    EXPECT_EQ(first->init_kind, vik_local_static);
    void** slot = nullptr;
    EXPECT_EQ(local_static_init_info(first, nullptr, &slot), 1);
    EXPECT_EQ(*slot, value);
    EXPECT_EQ(local_static_init_info(second, block, &slot), 2);
    EXPECT_EQ(*slot, init);
    EXPECT_EQ(scope_of_local_variable(second), block);
    ExpectAssertion([&] { find_local_static_variable_init(first, fn); },
                    "find_local_static_variable_init: none found for specified variable "
                    "and scope");
}

TEST_F(IlListsTest, VlaDimensions) {
    a_scope* fn = PushFunction(alloc_routine());
    a_type* array = alloc_type(tk_array);
    an_expr_node* bound = alloc_expr_node(enk_variable);
    a_vla_dimension* d = make_vla_dimension(array, bound, 0, a_source_position{7, 3});
    EXPECT_EQ(fn->vla_dimensions, d);
    EXPECT_TRUE(array->variant.array.array_flags & atf_vla_bound_known);
    EXPECT_EQ(find_vla_dimension(array), d);
    ExpectInternalError([] { find_vla_dimension(alloc_type(tk_array)); },
                        "find_vla_dimension: not found");
    PushLevel(ssk_func_prototype);
    ExpectAssertion([&] { make_vla_dimension(array, bound, 0, null_source_position); },
                    "make_vla_dimension: prototype scope");
}

TEST_F(IlLifetimeTest, WithdrawnDefinitionLeavesItsLists) {
    a_variable* v = Variable(1);
    add_to_variables_list(v, 0, nullptr);
    a_dynamic_init* init = alloc_dynamic_init(dik_expression);
    init->destructor = alloc_routine();
    init->variable = v;
    v->init_kind = 2;
    v->storage_kind = 3;
    v->initializer.dynamic_init = init;
    a_dynamic_init* other = alloc_dynamic_init(dik_zero);
    append_file_scope_dynamic_init(init);
    append_file_scope_dynamic_init(other);
    register_destruction(init, TRUE, FALSE);
    ASSERT_EQ(init->lifetime, file_lifetime_);

    clear_variable_definition(v);
    EXPECT_EQ(ListOf(file_scope_->dynamic_inits), std::vector<a_dynamic_init*>{other});
    EXPECT_EQ(file_lifetime_->destructions, nullptr);
    EXPECT_EQ(init->lifetime, nullptr);
    EXPECT_EQ(v->init_kind, 0);
    EXPECT_EQ(v->storage_kind, 0);
    // The last one on the list keeps the tail right.
    a_dynamic_init* late = alloc_dynamic_init(dik_zero);
    append_file_scope_dynamic_init(late);
    EXPECT_EQ(ListOf(file_scope_->dynamic_inits), (std::vector<a_dynamic_init*>{other, late}));
}

TEST_F(IlListsTest, PruningDropsUnmarkedEntriesAndUnneededClassDefinitions) {
    a_variable* kept = Variable(1);
    a_variable* dropped = Variable(1);
    a_type* used = alloc_type(tk_struct);
    a_type* unused = alloc_type(tk_struct);
    for (a_type* t : {used, unused}) {
        t->size = 8;
        t->alignment = 4;
        t->flags &= ~tf_incomplete;
        add_to_types_list(t, 0);
    }
    used->variant.class_struct_union.class_flags3 |= ctf3_definition_needed;
    add_to_variables_list(kept, 0, nullptr);
    add_to_variables_list(dropped, 0, nullptr);
    for (void* e : {static_cast<void*>(kept), static_cast<void*>(used)})
        il_entry_flags(e) |= ilf_walked;
    prune_scope_lists(file_scope_);
    EXPECT_EQ(ListOf(file_scope_->variables), std::vector<a_variable*>{kept});
    EXPECT_EQ(unit_.file_scope_tails.variables, kept);
    EXPECT_EQ(ListOf(file_scope_->types), std::vector<a_type*>{used});
    EXPECT_EQ(unused->size, 0u);
    EXPECT_EQ(unused->alignment, 1);
    EXPECT_TRUE(unused->flags & tf_incomplete);
    EXPECT_EQ(used->size, 8u);
}

TEST_F(IlListsTest, UnneededFunctionBodiesGiveBackTheirRegions) {
    vla_marks_per_function = TRUE;
    a_routine* needed = alloc_routine();
    a_routine* unneeded = alloc_routine();
    PushFunction(needed);
    a_memory_region needed_region = curr_il_region;
    PopLevel();
    a_scope* fn = PushFunction(unneeded);
    a_memory_region unneeded_region = curr_il_region;
    a_type* array = alloc_type(tk_array);
    make_vla_dimension(array, nullptr, 0, null_source_position);
    PopLevel();
    needed->flags4 |= rf4_definition_needed;
    (void)fn;
    discard_unneeded_function_bodies();
    EXPECT_NE(region_block_lists[needed_region], nullptr);
    EXPECT_EQ(region_block_lists[unneeded_region], nullptr);
    EXPECT_EQ(region_scopes[unneeded_region], nullptr);
    EXPECT_FALSE(unneeded->flags2 & rf2_has_own_region);
    EXPECT_EQ(unneeded->memory_region, 0);
    EXPECT_FALSE(array->variant.array.array_flags & atf_vla_bound_known);
}

} // namespace
