// The scope stack with entering and lookup: levels pushed and popped, symbols
// entered at their levels, redeclarations, hiding, and the lists a symbol
// leaves when its scope closes.

#include "frontend/scope_fixture.h"

namespace {

// ---------------------------------------------------------------------------
// Levels

TEST_F(ScopeTest, PushAndPopKeepTheCurrentScopeState) {
    // These are the resting values to which the end of the test must return. For
    // function_scope_depth the resting value is -1, since 0 is a real level.
    EXPECT_EQ(curr_scope_depth, 0);
    EXPECT_EQ(decl_scope_depth, 0);
    EXPECT_EQ(namespace_scope_depth, 0);
    a_routine* routine = PushFunction();
    const int function_depth = curr_scope_depth;
    EXPECT_EQ(function_scope_depth, function_depth);
    EXPECT_EQ(innermost_function_scope, scope_stack[function_depth].assoc_scope);
    EXPECT_EQ(innermost_function_scope->assoc.assoc_routine, routine);
    EXPECT_NE(curr_il_region, file_scope_region) << "a function body has a region of its own";
    push_scope(ssk_block, -1, nullptr, nullptr);
    // A block shares its function's region but has a scope number of its own, so symbols of the
    // two levels can be told apart although they live in the same memory region.
    EXPECT_EQ(scope_stack[curr_scope_depth].region, scope_stack[function_depth].region);
    EXPECT_EQ(scope_stack[curr_scope_depth].lookup_parent, function_depth);
    EXPECT_EQ(lookup_chain_depth, curr_scope_depth);
    EXPECT_EQ(decl_scope_depth, curr_scope_depth);
    EXPECT_NE(scope_stack[curr_scope_depth].number, scope_stack[function_depth].number);
    // A pragma level takes no declarations.
    push_scope(ssk_pragma, -1, nullptr, nullptr);
    EXPECT_EQ(decl_scope_depth, curr_scope_depth - 1);
    pop_scope();
    pop_scope();
    EXPECT_EQ(curr_scope_depth, function_depth);
    pop_scope();
    EXPECT_EQ(curr_scope_depth, 0);
    // Leaving the function resets every value it set: the depth, the innermost function scope and
    // the current region.
    EXPECT_EQ(function_scope_depth, -1);
    EXPECT_EQ(innermost_function_scope, nullptr);
    EXPECT_EQ(decl_scope_depth, 0);
    EXPECT_EQ(lookup_chain_depth, 0);
    EXPECT_EQ(curr_il_region, file_scope_region);
}

TEST_F(ScopeTest, TheStackGrowsWithoutLosingLevels) {
    const int allocated = scope_stack_allocated;
    std::vector<int32_t> numbers;
    // Three times the allocated count forces the stack to grow while levels are open. Levels are
    // reached by index each time, since a pointer into the array could go stale when it grows.
    for (int i = 0; i < 3 * allocated; ++i) {
        push_scope(ssk_block, -1, nullptr, nullptr);
        numbers.push_back(scope_stack[curr_scope_depth].number);
    }
    EXPECT_GT(scope_stack_allocated, curr_scope_depth + 1);
    // Level 0 is the file scope, which the loop did not push, so numbers[0] belongs to level 1.
    for (int i = 0; i < int(numbers.size()); ++i)
        EXPECT_EQ(scope_stack[i + 1].number, numbers[i]);
    while (curr_scope_depth > 0)
        pop_scope();
    EXPECT_EQ(lookup_chain_depth, 0);
}

TEST_F(ScopeTest, LinkageIsSavedAndRestoredPerLevel) {
    CPlusPlus();
    EXPECT_EQ(level_linkage(&scope_stack[0]), linkage_cplusplus);
    // This changes the linkage of the current level in place and pushes no scope, which is why
    // level 0 itself reads as C linkage afterwards.
    push_scope_mode_flags(linkage_c);
    EXPECT_EQ(level_linkage(&scope_stack[0]), linkage_c);
    push_scope(ssk_block, -1, nullptr, nullptr);
    EXPECT_EQ(level_linkage(&scope_stack[1]), linkage_c) << "inner levels copy the linkage";
    pop_scope();
    // The calls nest: the block opened after the linkage change is popped first, then the linkage
    // is restored. That empties the linkage stack, so one more pop is an internal error.
    pop_scope_mode_flags();
    EXPECT_EQ(level_linkage(&scope_stack[0]), linkage_cplusplus);
    ExpectInternalError([] { pop_scope_mode_flags(); },
                        "pop_scope_mode_flags: empty linkage stack");
}

// ---------------------------------------------------------------------------
// Entering and hiding

TEST_F(ScopeTest, AnInnerDeclarationHidesTheOuterOneUntilItsBlockCloses) {
    a_symbol* outer = DeclareVariable("a", 1);
    PushFunction();
    push_scope(ssk_block, -1, nullptr, nullptr);
    a_symbol* inner = DeclareVariable("a");
    // The common case takes the head of the header's list, without a walk of
    // the stack.
    EXPECT_FALSE(scope_stack[curr_scope_depth].flags5 & ssf5_walk_scope_stack);
    EXPECT_EQ(Header("a")->active, inner);
    EXPECT_EQ(Lookup("a"), inner);
    pop_scope();
    // A block's symbol ends up on neither list. Members of a closed namespace and file-scope
    // symbols differ: they move to the inactive list, where they can still be reached.
    EXPECT_FALSE(OnList(Header("a")->active, inner)) << "the symbol left the visible list";
    EXPECT_FALSE(OnList(Header("a")->inactive, inner));
    EXPECT_EQ(Lookup("a"), outer);
    pop_scope();
    EXPECT_EQ(Lookup("a"), outer);
    // Messages() hands over the collected text and clears it. Here the text is dropped, as this
    // test makes no claim about diagnostics.
    Messages();
}

TEST_F(ScopeTest, ADeclarationInAnOuterOpenLevelGoesBehindTheInnerLevels) {
    PushFunction();
    const int function_depth = curr_scope_depth;
    push_scope(ssk_block, -1, nullptr, nullptr);
    a_symbol* inner = DeclareVariable("x");
    identifier_locator locator = Locator("x");
    // The declaration names the function's level while the block inside it is still open, so the
    // outer symbol is entered after the inner one.
    a_symbol* outer = declare_symbol_from_locator(sk_variable, &locator, function_depth, FALSE);
    EXPECT_EQ(Header("x")->active, inner);
    // The list has to stay ordered from the innermost level outwards, because the usual lookup
    // takes its head. Putting the newer symbol in front would let the function's x hide the
    // block's x.
    EXPECT_EQ(inner->next, outer);
    EXPECT_EQ(outer->scope_number, scope_stack[function_depth].number);
    EXPECT_EQ(Messages(), "");
}

TEST_F(ScopeTest, RedeclarationsInOneScopeAreReported) {
    PushFunction();
    a_symbol* first = DeclareVariable("a", 2, 3);
    a_symbol* second = DeclareVariable("a", 2, 4);
    std::string messages = Messages();
    // The code must appear exactly once: the second declaration is reported, the first is not.
    // Taking the messages also clears them, so the empty check further down covers only the
    // suppressed declaration.
    EXPECT_EQ(Count(messages, "Pz101"), 1u) << messages;
    EXPECT_NE(messages.find("\"a\" has already been declared in the current scope"),
              std::string::npos)
        << messages;
    // The newer declaration is found; a reported declaration is not reported
    // again when the caller suppresses it.
    EXPECT_EQ(Lookup("a"), second);
    identifier_locator locator = Locator("a");
    declare_symbol_from_locator(sk_variable, &locator, decl_scope_depth, TRUE);
    EXPECT_EQ(Messages(), "");
    (void)first;
}

TEST_F(ScopeTest, TagsAndOrdinaryNamesCoexistInC) {
    // In C a tag and a variable may share a name in one scope. A plain lookup gives the variable
    // and lo_tag gives the tag, so neither declaration is a conflict.
    a_symbol* tag = DeclareTag("s");
    a_symbol* variable = DeclareVariable("s", 1);
    EXPECT_EQ(Messages(), "");
    EXPECT_EQ(Lookup("s"), variable);
    EXPECT_EQ(Lookup("s", lo_tag), tag);
    // A second tag of the name in the same scope conflicts.
    DeclareTag("s", sk_union);
    EXPECT_NE(Messages().find("Pz101"), std::string::npos);
}

TEST_F(ScopeTest, InCPlusPlusTheOrdinaryNamePrecedesTheTag) {
    CPlusPlus();
    a_symbol* tag = DeclareTag("s");
    a_symbol* variable = DeclareVariable("s", 1);
    EXPECT_EQ(Messages(), "");
    // The tag was declared first, yet the variable stands ahead of it. The order within one level
    // follows the kind of symbol, so that taking the head of the list yields the ordinary name.
    EXPECT_EQ(Header("s")->active, variable);
    EXPECT_EQ(variable->next, tag);
    EXPECT_EQ(Lookup("s"), variable);
    // A typedef redeclared as a class is Pz256.
    identifier_locator locator = Locator("t");
    declare_typedef_symbol(get_integer_type(ik_int), &locator, 0, FALSE);
    DeclareTag("t");
    EXPECT_NE(Messages().find("Pz256"), std::string::npos);
}

TEST_F(ScopeTest, AMemberNamedLikeItsClassMustBeItsConstructor) {
    CPlusPlus();
    a_type* type = DeclareClass("K");
    push_scope(ssk_class, -1, type, nullptr);
    identifier_locator function = Locator("K");
    a_symbol* member =
        declare_symbol_from_locator(sk_member_function, &function, curr_scope_depth, FALSE);
    // The caller still gets a symbol to work with after the error, but it is on no lookup list.
    // The flag is how code tells such a symbol from an entered one.
    EXPECT_TRUE(member->flags & sf_not_entered);
    EXPECT_FALSE(OnList(Header("K")->active, member));
    EXPECT_NE(Messages().find("Pz405"), std::string::npos);
    // A data member is accepted while the class has no constructor.
    identifier_locator field = Locator("K");
    a_symbol* data = declare_symbol_from_locator(sk_field, &field, curr_scope_depth, FALSE);
    EXPECT_FALSE(data->flags & sf_not_entered);
    EXPECT_EQ(Messages(), "");
    pop_scope();
}

TEST_F(ScopeTest, ASecondFunctionOfOneNameMakesAnOverloadSet) {
    CPlusPlus();
    identifier_locator l1 = Locator("f");
    a_symbol* f1 = declare_symbol_from_locator(sk_routine, &l1, 0, FALSE);
    identifier_locator l2 = Locator("f");
    a_symbol* set = nullptr;
    // f1 is passed in as the existing declaration, and the newly made set comes back through the
    // last argument, while the return value is the new function f2.
    a_symbol* f2 = declare_overload_of_symbol(sk_routine, &l2, FALSE, f1, &set);
    ASSERT_NE(set, nullptr);
    EXPECT_EQ(set->kind, sk_overloaded_function);
    EXPECT_EQ(Header("f")->active, set) << "the set takes the first one's place";
    // The set replaces f1 in two places, the header's visible list and the scope's own symbol
    // list. Since f1 was the last symbol of the scope, the tail pointer must move to the set too.
    EXPECT_EQ(scope_stack[0].list_tails->symbols_tail, set);
    EXPECT_EQ(set->variant.overloaded_function.first, f2);
    EXPECT_EQ(f2->next, f1);
    identifier_locator l3 = Locator("f");
    a_symbol* again = nullptr;
    // With a set as the existing declaration no second set is made; the same one comes back. The
    // members then run f3, f2, f1, newest first.
    a_symbol* f3 = declare_overload_of_symbol(sk_routine, &l3, FALSE, set, &again);
    EXPECT_EQ(again, set);
    EXPECT_EQ(set->variant.overloaded_function.first, f3) << "a third goes to the front";
    EXPECT_TRUE(f3->member_flags & smf_overload_set_member);
    EXPECT_EQ(Lookup("f"), set);
}

TEST_F(ScopeTest, AfterTheFileScopeClosedNewSymbolsAreInactive) {
    a_symbol* file_symbol = DeclareVariable("g", 1);
    identifier_locator macro = Locator("M");
    // A depth of -1 enters the macro without a scope level. It is active for now, but closing the
    // file scope moves it to the inactive list just like the variable g.
    a_symbol* no_scope = declare_symbol_from_locator(sk_macro, &macro, -1, FALSE);
    EXPECT_EQ(Header("M")->active, no_scope);
    pop_scope();
    EXPECT_TRUE(file_scope_closed);
    EXPECT_EQ(Header("M")->active, nullptr);
    EXPECT_EQ(Header("M")->inactive, no_scope);
    EXPECT_EQ(Header("g")->active, nullptr);
    EXPECT_EQ(Header("g")->inactive, file_symbol);
    identifier_locator late = Locator("N");
    // With the file scope closed, the same call that made M active puts N straight on the inactive
    // list.
    a_symbol* symbol = declare_symbol_from_locator(sk_macro, &late, -1, FALSE);
    EXPECT_EQ(Header("N")->active, nullptr);
    EXPECT_EQ(Header("N")->inactive, symbol);
    push_file_scope(file_scope_, TRUE);
    EXPECT_TRUE(scope_stack[0].flags5 & ssf5_wrap_up_file_scope);
    EXPECT_EQ(Lookup("g"), file_symbol) << "the wrap-up file scope sees the file's symbols";
}

TEST_F(ScopeTest, ABlockExternRecordIsFoundFromAnotherFunction) {
    PushFunction();
    identifier_locator locator = Locator("e");
    // The record goes on the header's separate other_symbols list, so an ordinary lookup of the
    // name does not see it and popping the function does not remove it.
    a_symbol* record = declare_symbol_in_curr_scope(sk_extern_variable, &locator, FALSE);
    EXPECT_EQ(Header("e")->other_symbols, record);
    EXPECT_EQ(Header("e")->active, nullptr) << "extern records are not visible";
    pop_scope();
    EXPECT_EQ(Header("e")->other_symbols, record) << "and stay when their block closes";
    PushFunction();
    identifier_locator again = Locator("e");
    identifier_locator out;
    // The second function shares no open block with the first, so the record can only be reached
    // through the header's list.
    EXPECT_EQ(find_prior_extern_declaration(&again, FALSE, nullptr, &out), record);
    pop_scope();
}

// ---------------------------------------------------------------------------
// Lookup

TEST_F(ScopeTest, DeclarationLevelLookupSeesOnlyTheDeclarationLevel) {
    DeclareVariable("v", 1);
    PushFunction();
    identifier_locator outer = Locator("v");
    // v is visible from the file scope, but this lookup stops at the function's level and does not
    // go outwards. It finds something only once the function has a v of its own.
    EXPECT_EQ(curr_scope_id_lookup(&outer, 0), nullptr);
    a_symbol* inner = DeclareVariable("v");
    identifier_locator again = Locator("v");
    EXPECT_EQ(curr_scope_id_lookup(&again, 0), inner);
    ExpectInternalError(
        [] {
            // The lambda captures nothing, so it builds its own locator. The assertion is about
            // the lo_redeclaration option, which this function does not accept.
            identifier_locator l = Locator("v");
            curr_scope_id_lookup(&l, lo_redeclaration);
        },
        "assertion failed: curr_scope_id_lookup:");
    pop_scope();
}

TEST_F(ScopeTest, ALocatorKeepsItsResultAndAnErroneousOneFindsNothing) {
    a_symbol* symbol = DeclareVariable("k", 1);
    identifier_locator locator = Locator("k");
    EXPECT_EQ(lookup_identifier_with_options(&locator, 0), symbol);
    EXPECT_EQ(locator.symbol, symbol);
    DeclareVariable("k2", 1);
    EXPECT_EQ(lookup_identifier_with_options(&locator, 0), symbol) << "a held result is kept";
    identifier_locator erroneous = Locator("k");
    // The flag is set before the lookup and wins over the name: k is declared and visible, yet the
    // result is null.
    erroneous.state_flags |= ilsf_erroneous;
    EXPECT_EQ(lookup_identifier_with_options(&erroneous, 0), nullptr);
}

TEST_F(ScopeTest, TheElaboratedTagOfATypedefIsRefused) {
    CPlusPlus();
    identifier_locator locator = Locator("T");
    declare_typedef_symbol(get_integer_type(ik_int), &locator, 0, FALSE);
    identifier_locator tag = Locator("T");
    EXPECT_EQ(curr_tag_symbol(&tag, sk_class_or_struct, FALSE), nullptr);
    // The refusal marks the locator as erroneous, so later lookups through it find nothing and one
    // mistake does not lead to further messages.
    EXPECT_TRUE(tag.state_flags & ilsf_erroneous);
    EXPECT_NE(Messages().find("Pz1201"), std::string::npos);
    // A tag of another kind declared elsewhere is not the result: the caller
    // declares a new tag.
    a_symbol* s = DeclareTag("S");
    // S is declared one level further out. From this block a union S does not match, a class S
    // finds the outer tag, and a declaring class S finds nothing, so that a new tag can be made in
    // the block.
    push_scope(ssk_block, -1, nullptr, nullptr);
    identifier_locator other = Locator("S");
    EXPECT_EQ(curr_tag_symbol(&other, sk_union, FALSE), nullptr);
    identifier_locator same = Locator("S");
    EXPECT_EQ(curr_tag_symbol(&same, sk_class_or_struct, FALSE), s);
    // A declaring specifier looks only in the declaration level.
    identifier_locator declaring = Locator("S");
    EXPECT_EQ(curr_tag_symbol(&declaring, sk_class_or_struct, TRUE), nullptr);
    pop_scope();
}

} // namespace
