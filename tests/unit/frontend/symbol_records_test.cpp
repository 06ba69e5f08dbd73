// The small records of the symbol table: dependent-type fix-ups, the
// operator-lookup cache of instantiations, the namespaces searched for a
// class's operators, deferred declarator diagnostics and parameter records.

#include "frontend/scope_fixture.h"
#include "parser/qor/templates.h"
#include "parser/qor/types.h"

namespace {

// Builds types, classes, namespaces and parameters by hand and calls the record functions
// directly, without parsing any source. The helpers let a test decide when a struct becomes
// complete and how large it is, which is what the array fix-ups wait for. The other tests fill a
// cache, a namespace list, a diagnostic queue or a parameter list, and then read back the chain or
// the messages. Scopes and modes are global state, so a scope pushed by a test is popped before it
// ends.
class SymbolRecordsTest : public ScopeTest {
protected:
    // A struct type with its symbol, incomplete.
    a_type* Struct(const char* name) {
        a_symbol* symbol = DeclareTag(name);
        a_type* type = symbol->variant.class_struct_union.type;
        type->flags |= tf_incomplete;
        return type;
    }

    // Leaves the size of the array alone, because computing it is the job of the fix-up under
    // test.
    static a_type* ArrayOf(a_type* element, uint64_t count) {
        a_type* array = alloc_type(tk_array);
        array->variant.array.element_type = element;
        array->variant.array.number_of_elements = count;
        return array;
    }

    static void Complete(a_type* type, uint64_t size) {
        // The complement is computed as an int, so it is cast back to the width of the flags.
        // Alignment 1 keeps padding out of the sizes, so that an array's size is simply count
        // times element size.
        type->flags &= uint8_t(~tf_incomplete);
        type->size = size;
        type->alignment = 1;
    }
};

TEST_F(SymbolRecordsTest, ArraysOfAnIncompleteStructAreSizedWhenItIsComplete) {
    a_type* s = Struct("S");
    a_type* t = Struct("T");
    a_type* of_s = ArrayOf(s, 3);
    // An array of S whose element is an array of the still incomplete T
    // waits for T.
    a_type* of_t = ArrayOf(t, 2);
    a_type* nested = ArrayOf(of_t, 4);
    add_dependent_type_fixup(s, dtfk_array_size, of_s, 6, a_source_position{3, 1});
    // The nested array is filed under S as well, though what it waits for is T. That leaves one
    // entry that can be handled and one that cannot once S alone is complete.
    add_dependent_type_fixup(s, dtfk_array_size, nested, 6, a_source_position{4, 1});
    a_symbol* s_symbol = s->source_corresp.symbol;
    ASSERT_NE(s_symbol->variant.class_struct_union.extra_info->dependent_type_fixups, nullptr);
    Complete(s, 5);
    // The entry for the nested array stays while T is incomplete: a pass that
    // processes nothing is a looping error.
    ExpectInternalError([&] { check_dependent_type_fixup_list(s_symbol); },
                        "check_dependent_type_fixup_list: looping error");
    EXPECT_EQ(of_s->size, 15u) << "the first entry was processed";
    Complete(t, 2);
    // The entry that could not be handled has survived the error, so a second pass finishes it and
    // leaves the list empty.
    check_dependent_type_fixup_list(s_symbol);
    EXPECT_EQ(s_symbol->variant.class_struct_union.extra_info->dependent_type_fixups, nullptr);
    // 4 arrays of 2 elements of size 2 make 16, even though no entry was added for the inner
    // array.
    EXPECT_EQ(nested->size, 16u);
}

TEST_F(SymbolRecordsTest, FixupsNeedAClassOrEnumAndAKnownKind) {
    a_type* s = Struct("S");
    // Adding an entry of an unknown kind goes through; the kind is rejected only when the list is
    // processed.
    add_dependent_type_fixup(s, 7, ArrayOf(s, 1), 6, a_source_position{1, 1});
    Complete(s, 1);
    ExpectInternalError([&] { check_dependent_type_fixup_list(s->source_corresp.symbol); },
                        "check_dependent_type_fixup_list: bad fixup kind");
    identifier_locator locator = Locator("v");
    a_symbol* variable = declare_symbol_from_locator(sk_variable, &locator, 0, FALSE);
    ExpectInternalError([&] { check_dependent_type_fixup_list(variable); },
                        "assertion failed: add_dependent_type_fixup:");
}

TEST_F(SymbolRecordsTest, TheOperatorCacheKeepsItsKeysInOrder) {
    CPlusPlus();
    template_param_list* info = alloc_template_param_info();
    // The cache hangs on the parameter info passed to this push, so lookups work on it only while
    // this scope is current. The flag checked next confirms that the scope is of the right sort.
    push_scope_full(scope_stack[curr_scope_depth].number, ssk_template_instantiation, nullptr,
                    nullptr, nullptr, nullptr, nullptr, nullptr, info, nullptr,
                    pso_keep_template_params | 0x2);
    ASSERT_TRUE(scope_stack[curr_scope_depth].flags2 & ssf2_prototype_instantiation);
    int results[5];
    // The order exercises each place of insertion: 5 and 1 go in front, 17 between 5 and 30, and
    // 40 at the end. Only the addresses of the results matter, so their values are never set.
    const int order[] = {30, 5, 17, 40, 1};
    for (int i = 0; i < 5; ++i)
        cache_operator_function_lookup(&results[i], order[i]);
    std::vector<int> keys;
    for (an_operator_lookup_cache_node* n = info->operator_cache; n != nullptr; n = n->next)
        keys.push_back(n->operator_kind);
    EXPECT_EQ(keys, (std::vector<int>{1, 5, 17, 30, 40}));
    for (int i = 0; i < 5; ++i) {
        an_operator_lookup_cache_node* hit = lookup_cached_operator_functions(order[i]);
        ASSERT_NE(hit, nullptr) << order[i];
        EXPECT_EQ(hit->result, &results[i]);
    }
    // 18 would lie between 17 and 30, and 99 behind the last key, so a miss is tried both inside
    // the sorted chain and past its end.
    EXPECT_EQ(lookup_cached_operator_functions(18), nullptr);
    EXPECT_EQ(lookup_cached_operator_functions(99), nullptr);
    pop_scope();
}

TEST_F(SymbolRecordsTest, AClassSearchesItsOwnAndItsBasesNamespacesForOperators) {
    CPlusPlus();
    auto make_namespace = [&](const char* name) {
        identifier_locator locator = Locator(name);
        a_symbol* symbol = declare_symbol_from_locator(sk_namespace, &locator, 0, FALSE);
        a_namespace* ns = alloc_namespace(FALSE);
        ns->source_corresp.symbol = symbol;
        symbol->variant.namespace_info.ptr = ns;
        return ns;
    };
    // A null namespace stands for the global one, as the last part of the test uses it.
    auto make_class = [&](const char* name, a_namespace* ns) {
        a_type* type = DeclareClass(name);
        type->source_corresp.parent.namespace_entry = ns;
        return type;
    };
    auto add_base = [](a_type* derived, a_type* base_type) {
        a_base_class* base = alloc_base_class();
        base->derived_class = derived;
        base->type = base_type;
        // Walks to the end of the chain before linking, so the bases stay in the order in which
        // they were added.
        a_base_class** link = &derived->variant.class_struct_union.extra_info->base_classes;
        while (*link != nullptr)
            link = &(*link)->next;
        *link = base;
    };
    auto namespaces_of = [](a_type* type) {
        std::vector<a_namespace*> out;
        a_symbol* symbol = type->source_corresp.symbol;
        for (a_using_directive_node* n =
                 symbol->variant.class_struct_union.extra_info->operator_lookup_namespaces;
             n != nullptr; n = n->next)
            out.push_back(n->ns);
        return out;
    };
    a_namespace* a = make_namespace("A");
    a_namespace* b = make_namespace("B");
    a_namespace* c = make_namespace("C");
    a_type* in_a = make_class("InA", a);
    a_type* in_b = make_class("InB", b);
    a_type* derived = make_class("Derived", c);
    add_base(derived, in_a);
    add_base(derived, in_b);
    // The bases come before the derived class, whose list takes in their namespaces.
    deterine_operator_lookup_namespace(in_a);
    deterine_operator_lookup_namespace(in_b);
    deterine_operator_lookup_namespace(derived);
    EXPECT_EQ(namespaces_of(in_a), (std::vector<a_namespace*>{a}));
    // The list of InA forms the tail, with C and B in front of it. The tail is shared, so adding
    // to the derived list must not alter what InA sees, which the next check confirms.
    EXPECT_EQ(namespaces_of(derived), (std::vector<a_namespace*>{b, c, a}));
    EXPECT_EQ(namespaces_of(in_a), (std::vector<a_namespace*>{a})) << "a shared tail is kept";
    // A class of the global namespace without bases uses the shared global
    // list.
    a_type* global = make_class("Global", nullptr);
    deterine_operator_lookup_namespace(global);
    EXPECT_EQ(global->source_corresp.symbol->variant.class_struct_union.extra_info
                  ->operator_lookup_namespaces,
              global_operator_lookup_namespaces);
    // The global namespace appears in the list as a node with a null namespace, not as an empty
    // list.
    EXPECT_EQ(namespaces_of(global), (std::vector<a_namespace*>{nullptr}));
}

TEST_F(SymbolRecordsTest, DeferredDeclaratorDiagnosticsAreErrorsOrStrictWarnings) {
    decl_parse_state state;
    // The bit is set before the initialization on purpose, to show that init_decl_parse_state
    // clears around it.
    state.flags = 0x80;
    init_decl_parse_state(&state);
    EXPECT_EQ(state.flags, 0x80) << "the top bit is kept";
    EXPECT_EQ(state.value_1, -1);
    add_deferred_decl_diagnostic(&state, a_source_position{2, 1}, 231);
    issue_deferred_decl_diagnostics(&state);
    EXPECT_EQ(Messages(), "") << "outside strict mode they are dropped";
    add_deferred_decl_diagnostic(&state, a_source_position{2, 1}, 231);
    strict_mode = TRUE;
    issue_deferred_decl_diagnostics(&state);
    EXPECT_NE(Messages().find("Warning[Pz231]"), std::string::npos);
    add_deferred_decl_diagnostic(&state, a_source_position{2, 1}, 231);
    // Strict mode is still on here, so the flag alone turns the warning into an error.
    state.flags |= dpsf_deferred_errors;
    issue_deferred_decl_diagnostics(&state);
    EXPECT_NE(Messages().find("Error[Pz231]"), std::string::npos);
}

TEST_F(SymbolRecordsTest, ParameterNamesAreRecordedOnceEach) {
    // Parameters need a prototype scope to be declared in; the lookups below search it.
    push_scope(ssk_func_prototype, -1, nullptr, nullptr);
    decl_param_entry* list = nullptr;
    decl_param_entry* tail = nullptr;
    identifier_locator a = Locator("a");
    decl_param_entry* first = check_parameter_name_declarations(
        &a, get_integer_type(ik_int), a.position, 0, nullptr, &list, nullptr, &tail);
    ASSERT_NE(first->symbol, nullptr);
    EXPECT_EQ(first->symbol->kind, sk_parameter);
    EXPECT_EQ(first->symbol->variant.parameter, first);
    EXPECT_GT(first->symbol->sequence_number, 0);
    EXPECT_EQ(Lookup("a"), first->symbol) << "prototype parameters are declared";
    identifier_locator again = Locator("a");
    decl_param_entry* second = check_parameter_name_declarations(
        &again, get_integer_type(ik_int), again.position, 0, nullptr, &list, nullptr, &tail);
    // A repeated name still gets a record, so the list keeps one entry for each parameter and the
    // positions stay right. It has no symbol, and its locator is marked erroneous.
    EXPECT_EQ(second->symbol, nullptr);
    EXPECT_TRUE(again.state_flags & ilsf_erroneous);
    EXPECT_NE(Messages().find("Pz100"), std::string::npos);
    EXPECT_EQ(list, first);
    EXPECT_EQ(first->next, second);
    // Searching by name finds the first record, the one that has the symbol.
    EXPECT_EQ(find_param_record_by_header(Header("a"), list), first);
    // The identifier-list form makes the symbol without declaring it.
    identifier_locator b = Locator("b");
    // The null type selects the form for old-style definitions, where only names are listed and
    // the types follow in separate declarations.
    decl_param_entry* third = check_parameter_name_declarations(&b, nullptr, b.position, 0, nullptr,
                                                                &list, nullptr, &tail);
    EXPECT_EQ(b.symbol, third->symbol);
    EXPECT_EQ(Lookup("b"), nullptr);
    pop_scope();
    free_decl_parse_state_list(list);
    // Freeing puts the records on a list for reuse, and the former head is handed out first.
    EXPECT_EQ(alloc_param_record(), first) << "records are recycled";
}

} // namespace
