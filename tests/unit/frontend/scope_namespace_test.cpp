// Namespaces on the scope stack (C++): reopening, repeat counts, qualified
// lookup, using-directives with their visibility marks, transitivity and
// merged results; for-init differences.

#include "frontend/scope_fixture.h"

#include <algorithm>

namespace {

// Tests build namespaces by pushing and popping real scope levels, so a namespace returned by
// these helpers is closed again and a test that needs it open has to push it. Everything runs in
// C++ mode.
class NamespaceTest : public ScopeTest {
protected:
    void SetUp() override {
        ScopeTest::SetUp();
        CPlusPlus();
    }

    // Declares a namespace in the current declaration level (not opened).
    a_namespace* DeclareNamespace(const char* name) {
        identifier_locator locator = Locator(name);
        a_symbol* symbol =
            declare_symbol_from_locator(sk_namespace, &locator, decl_scope_depth, FALSE);
        // The symbol and the namespace entry point at each other. Both links are in place before
        // the first push below, and tests later go from the entry back to its symbol, as for
        // namespace_pointers_block.
        a_namespace* ns = alloc_namespace(FALSE);
        ns->source_corresp.symbol = symbol;
        ns->source_corresp.name = const_cast<char*>(symbol->header->text);
        // Depth 0 is the file scope, so only a namespace declared while another is open gets a
        // parent. Declaring Inner while Outer is open is what ties the two together in the nested
        // test.
        if (namespace_scope_depth > 0)
            ns->source_corresp.parent.namespace_entry =
                scope_stack[namespace_scope_depth].assoc_namespace;
        symbol->variant.namespace_info.ptr = ns;
        // The first opening uses ssk_namespace and is closed while still empty. Later openings, as
        // in DeclareIn, use ssk_namespace_extension.
        push_namespace_scope(ssk_namespace, ns);
        pop_namespace_scope();
        return ns;
    }

    // A symbol declared in the namespace (opened and closed again).
    a_symbol* DeclareIn(a_namespace* ns, const char* name, a_symbol_kind kind = sk_variable) {
        // The push makes the namespace the declaration level, so decl_scope_depth must be read
        // between this push and the pop below; read earlier it would name the enclosing level.
        push_namespace_scope(ssk_namespace_extension, ns);
        identifier_locator locator = Locator(name);
        a_symbol* symbol = declare_symbol_from_locator(kind, &locator, decl_scope_depth, FALSE);
        symbol->parent.namespace_entry = ns;
        pop_namespace_scope();
        return symbol;
    }

    // A using-directive for the namespace at the level (and, at a namespace
    // level, in that namespace's list of directives).
    a_using_declaration* UsingDirective(a_namespace* ns, int depth) {
        a_using_declaration* directive = alloc_using_declaration();
        directive->entity_kind = iek_namespace;
        directive->entity = ns;
        directive->flags |= udf_namespace_level | udf_transitive;
        a_scope* scope = scope_stack[depth].assoc_scope;
        // A function or block level has no list to keep here, so its directive is recorded only by
        // the call below. At a namespace or file level the directive goes to the front, which
        // leaves the newest first.
        if (scope != nullptr && (scope->kind == sck_namespace || scope->kind == sck_file)) {
            directive->next = scope->using_declarations;
            scope->using_declarations = directive;
        }
        add_using_directive_at_depth(directive, depth);
        return directive;
    }
};

TEST_F(NamespaceTest, AClosedNamespaceKeepsItsMembersForQualifiedLookup) {
    a_namespace* n = DeclareNamespace("N");
    a_symbol* x = DeclareIn(n, "x");
    EXPECT_EQ(Header("x")->active, nullptr);
    EXPECT_EQ(Header("x")->inactive, x) << "members of a closed namespace are inactive";
    EXPECT_EQ(Lookup("x"), nullptr);
    // A locator keeps the symbol it found, so the qualified lookup gets a fresh one. It succeeds
    // on the same name that the unqualified lookup has just failed to find.
    identifier_locator qualified = Locator("x");
    EXPECT_EQ(lookup_in_namespace(&qualified, n, 0), x);
    // Reopened, the namespace's symbol list goes on where it ended.
    a_symbol* y = DeclareIn(n, "y");
    // The list runs from x to y across two separate openings: its head is still x, and y is
    // appended behind it instead of starting a new list.
    a_pointers_block* block = namespace_pointers_block(n->source_corresp.symbol);
    EXPECT_EQ(block->symbols, x);
    EXPECT_EQ(x->next_in_scope, y);
    EXPECT_TRUE(block->flags & pbf_closed);
    // Inside the reopened namespace its members are found.
    push_namespace_scope(ssk_namespace_extension, n);
    EXPECT_EQ(Lookup("x"), x);
    pop_namespace_scope();
}

TEST_F(NamespaceTest, PushingTheInnermostNamespaceAgainCountsARepeat) {
    a_namespace* a = DeclareNamespace("A");
    push_namespace_extension_scopes(a, FALSE);
    // The depth is saved after the first push, so the checks below show that the second push adds
    // no level.
    const int depth = curr_scope_depth;
    push_namespace_extension_scopes(a, FALSE);
    EXPECT_EQ(curr_scope_depth, depth);
    // The count holds only the pushes beyond the first. Two pushes give 1, the first pop brings it
    // back down with the level still there, and the second removes the level.
    EXPECT_EQ(scope_stack[depth].repeat_count, 1);
    pop_namespace_extension_scope();
    EXPECT_EQ(curr_scope_depth, depth) << "the first pop only counts down";
    pop_namespace_extension_scope();
    EXPECT_EQ(curr_scope_depth, 0);
    ExpectInternalError([] { pop_namespace_extension_scope(); },
                        "assertion failed: pop_namespace_extension_scope:");
}

TEST_F(NamespaceTest, ANestedNamespaceIsPushedWithItsEnclosingOnes) {
    a_namespace* outer = DeclareNamespace("Outer");
    // Outer has to be open here, or DeclareNamespace would give Inner no parent and there would be
    // no enclosing namespace to push with it.
    push_namespace_scope(ssk_namespace_extension, outer);
    a_namespace* inner = DeclareNamespace("Inner");
    pop_namespace_scope();
    // One call goes from depth 0 to depth 2, enclosing namespace first, and one matching pop takes
    // both levels off again.
    push_namespace_reactivation_scopes(inner, FALSE);
    EXPECT_EQ(curr_scope_depth, 2);
    EXPECT_EQ(scope_stack[1].assoc_namespace, outer);
    EXPECT_EQ(scope_stack[2].assoc_namespace, inner);
    pop_namespace_reactiveation_scope();
    EXPECT_EQ(curr_scope_depth, 0);
}

TEST_F(NamespaceTest, AUsingDirectiveMakesTheMembersVisible) {
    a_namespace* n = DeclareNamespace("N");
    a_symbol* x = DeclareIn(n, "x");
    PushFunction();
    push_scope(ssk_block, -1, nullptr, nullptr);
    // The directive belongs to the block at depth 2, not to the function at depth 1. Its effect is
    // therefore expected to end with the first pop, while the function is still open.
    UsingDirective(n, curr_scope_depth);
    EXPECT_TRUE(scope_stack[curr_scope_depth].flags5 & ssf5_walk_scope_stack);
    EXPECT_TRUE(scope_stack[0].flags3 & ssf3_using_directive_members)
        << "members of N appear at the file scope, which encloses both";
    EXPECT_EQ(Lookup("x"), x);
    pop_scope();
    EXPECT_FALSE(scope_stack[0].flags3 & ssf3_using_directive_members) << "the marks are cleared";
    EXPECT_EQ(Lookup("x"), nullptr);
    pop_scope();
}

TEST_F(NamespaceTest, MergedResultsAreAmbiguousOrAnOverloadSet) {
    a_namespace* a = DeclareNamespace("A");
    a_namespace* b = DeclareNamespace("B");
    DeclareIn(a, "v");
    DeclareIn(b, "v");
    a_symbol* fa = DeclareIn(a, "f", sk_routine);
    a_symbol* fb = DeclareIn(b, "f", sk_routine);
    a_symbol* type_a = DeclareIn(a, "t", sk_class_or_struct);
    a_symbol* var_b = DeclareIn(b, "t");
    PushFunction();
    // Both directives stand at the same level, so neither namespace hides the other and same-named
    // members have to be merged.
    UsingDirective(a, curr_scope_depth);
    UsingDirective(b, curr_scope_depth);
    identifier_locator v = Locator("v");
    // The locator is used directly because the ambiguity check below works on it. The result is a
    // projection symbol that stands for the clash, not one of the two variables.
    lookup_identifier_with_options(&v, 0);
    ASSERT_NE(v.symbol, nullptr);
    EXPECT_EQ(v.symbol->kind, sk_namespace_projection);
    EXPECT_TRUE(v.symbol->lookup_flags & slf_ambiguous);
    EXPECT_TRUE(check_locator_symbol_ambiguity(&v, FALSE));
    EXPECT_NE(Messages().find("Pz266"), std::string::npos);
    a_symbol* set = Lookup("f");
    ASSERT_NE(set, nullptr);
    ASSERT_EQ(set->kind, sk_overloaded_function);
    std::vector<a_symbol*> members;
    for (a_symbol* m = set->variant.overloaded_function.first; m != nullptr; m = m->next)
        members.push_back(fundamental_symbol(m));
    EXPECT_EQ(members.size(), 2u);
    EXPECT_NE(std::find(members.begin(), members.end(), fa), members.end());
    EXPECT_NE(std::find(members.begin(), members.end(), fb), members.end());
    EXPECT_EQ(Lookup("t"), var_b) << "a class name is hidden by the variable";
    (void)type_a;
    pop_scope();
}

TEST_F(NamespaceTest, NominationsAreTransitiveAndCyclesEnd) {
    a_namespace* m = DeclareNamespace("M");
    a_symbol* member = DeclareIn(m, "deep");
    a_namespace* n = DeclareNamespace("N");
    push_namespace_scope(ssk_namespace_extension, n);
    UsingDirective(m, curr_scope_depth);
    pop_namespace_scope();
    // M now nominates N while N already nominates M, which closes the cycle. Both directives are
    // added at namespace levels, so UsingDirective also keeps them in the scopes' own lists.
    push_namespace_scope(ssk_namespace_extension, m);
    UsingDirective(n, curr_scope_depth);
    pop_namespace_scope();
    identifier_locator qualified = Locator("deep");
    EXPECT_EQ(lookup_in_namespace(&qualified, n, 0), member);
    identifier_locator missing = Locator("none");
    // A name that neither namespace declares gives the search no early way out, so it has to
    // notice the cycle to come to an end.
    EXPECT_EQ(lookup_in_namespace(&missing, n, 0), nullptr) << "two namespaces nominate each other";
    // A directive for N at a block brings M's members along.
    PushFunction();
    UsingDirective(n, curr_scope_depth);
    EXPECT_EQ(Lookup("deep"), member);
    pop_scope();
}

TEST_F(NamespaceTest, AForInitNameThatHidesAnOuterOneIsRecorded) {
    a_symbol* outer = DeclareVariable("i", 1);
    PushFunction();
    push_for_init_scope();
    a_symbol* loop = DeclareVariable("i");
    EXPECT_EQ(Lookup("i"), loop);
    pop_scope();
    // The mark is tested after the for-init scope is gone: it outlasts the loop, so that a later
    // use of the name in the same function can be reported.
    EXPECT_TRUE(outer->flags & sf_for_init_hidden);
    a_source_position position = {20, 1};
    report_for_init_difference(outer, &position);
    std::string messages = Messages();
    EXPECT_NE(messages.find("Pz780"), std::string::npos) << messages;
    pop_scope();
    EXPECT_FALSE(outer->flags & sf_for_init_hidden) << "the mark goes with the function's block";
}

TEST_F(NamespaceTest, ALocalClassHidesTheFunctionLevelWhileOpen) {
    PushFunction();
    const int function_depth = function_scope_depth;
    a_type* type = DeclareClass("L");
    a_symbol* klass = type->source_corresp.symbol;
    a_memory_region saved;
    switch_to_file_scope_region(&saved);
    // The tag's scope number is taken before the class is pushed, as the value to compare with
    // while the class is open.
    const int32_t tag_scope = klass->scope_number;
    push_scope(ssk_class, -1, type, nullptr);
    // The function is still on the stack, yet its depth reads -1 while the class is open. Code
    // that runs inside a local class can't use function_scope_depth to reach the enclosing
    // function; the pop brings the old value back.
    EXPECT_EQ(function_scope_depth, -1);
    EXPECT_TRUE(in_local_class);
    // The members' scope number goes to the class supplement; the tag stays
    // in the scope that declared it.
    EXPECT_EQ(klass->variant.class_struct_union.extra_info->scope_number,
              scope_stack[curr_scope_depth].number);
    EXPECT_EQ(klass->scope_number, tag_scope);
    pop_scope();
    // The region switch encloses the push and pop of the class, so the saved region is restored
    // only after the class level is gone.
    switch_back_to_region(saved);
    EXPECT_EQ(function_scope_depth, function_depth);
    EXPECT_FALSE(in_local_class);
    pop_scope();
}

} // namespace
