/*
 * Checks the access rules of the frontend at three levels: the arithmetic of access values, the
 * queue of postponed access checks, and the object rule for protected members. The fixtures build
 * symbols, classes and base entries by hand instead of parsing source, then call the checking
 * functions directly. Outcomes are read from the messages the recorder collects, from return
 * values and from the queue on the scope stack. The flags on the scope stack and the member's
 * access bits are shared state, so a test sets them before the call that depends on them.
 */
#include "frontend/scope_fixture.h"

#include "parser/qor/il_alloc.h"
#include "parser/qor/lexical.h"
#include "parser/qor/types.h"

#include <gtest/gtest.h>

#include <cstring>

// Every pair of a member's access and a derivation step's access.
TEST(CombineAccess, AllPairs) {
    // Rows: access so far (public, protected, private, none); columns: the
    // step's access.
    const uint8_t expected[4][4] = {
        {0, 1, 2, 3},
        {1, 1, 2, 3},
        {3, 3, 3, 3},
        {3, 3, 3, 3},
    };
    // The table is the larger of the two values while the member is still public or protected:
    // protected (1) through a private step (2) gives 2. From private on, a further step leaves
    // nothing, so 2 through 0 is 3, not 2.
    for (uint8_t a = 0; a < 4; ++a)
        for (uint8_t b = 0; b < 4; ++b)
            EXPECT_EQ(combine_access(a, b), expected[a][b]) << int(a) << " through " << int(b);
}

// Holds a private member k of class C that the tests use from outside any scope of C, so a use is
// an access error unless a test changes the member or the scope flags.
class AccessDeferralTest : public ScopeTest {
protected:
    void SetUp() override {
        ScopeTest::SetUp();
        CPlusPlus();
        class_ = DeclareTag("C")->variant.class_struct_union.type;
        member_ = DeclareVariable("k");
        member_->flags |= sf_parent_is_class;
        member_->parent.class_type = class_;
        member_->variant.variable.ptr->source_corresp.flags3 |= 2; // private
        // Drops anything reported while declaring, so that the sizes the tests compare count their
        // own messages.
        recorder_.seen.clear();
    }
    void TearDown() override {
        // The token number is global and one test moves it to 8; it goes back to 0 before the base
        // fixture tears down.
        curr_token_tsn = 0;
        ScopeTest::TearDown();
    }
    // Works on the scope at access_deferral_depth, not the current scope, because that entry also
    // owns the deferred_access_checks list the tests look at.
    void Defer(a_boolean on) {
        if (on)
            scope_stack[access_deferral_depth].flags2 |= ssf2_defers_access_checks;
        else
            scope_stack[access_deferral_depth].flags2 &= uint8_t(~ssf2_defers_access_checks);
    }
    // Stands for one mention of k at the given line. The symbol is put into the locator directly,
    // so no lookup runs, and the check either reports at once or queues itself.
    void Use(uint32_t line) {
        identifier_locator locator = Locator("k", line);
        locator.symbol = member_;
        check_locator_symbol_ambiguity(&locator, FALSE);
    }
    a_type* class_ = nullptr;
    a_symbol* member_ = nullptr;
};

TEST_F(AccessDeferralTest, ReportedAtOnceWithoutDeferral) {
    EXPECT_FALSE(symbol_is_accessible(member_, nullptr));
    Use(1);
    // An ASSERT, because the next line indexes the first message.
    ASSERT_EQ(recorder_.seen.size(), 1u);
    EXPECT_NE(recorder_.seen[0].find("Error[Pz265]"), std::string::npos) << recorder_.seen[0];
}

TEST_F(AccessDeferralTest, KeptWhileDeferringReportedAfter) {
    Defer(TRUE);
    Use(1);
    Use(2);
    EXPECT_TRUE(recorder_.seen.empty());
    // With the flag still on this call must do nothing: no message appears and the list stays
    // filled. The flag has to be cleared before the second call, which reports both uses and
    // empties the list.
    perform_deferred_access_checks();
    EXPECT_TRUE(recorder_.seen.empty());
    ASSERT_NE(scope_stack[access_deferral_depth].deferred_access_checks, nullptr);
    Defer(FALSE);
    perform_deferred_access_checks();
    EXPECT_EQ(recorder_.seen.size(), 2u);
    EXPECT_EQ(scope_stack[access_deferral_depth].deferred_access_checks, nullptr);
}

TEST_F(AccessDeferralTest, AccessibleChecksAreDropped) {
    Defer(TRUE);
    Use(1);
    // Access is judged when the queue is processed, not when the use is queued: k was private at
    // the use, its access bits are now 0 (public), and the entry goes away without a message.
    member_->variant.variable.ptr->source_corresp.flags3 &= uint8_t(~scf3_access);
    Defer(FALSE);
    perform_deferred_access_checks();
    EXPECT_TRUE(recorder_.seen.empty());
    EXPECT_EQ(scope_stack[access_deferral_depth].deferred_access_checks, nullptr);
}

TEST_F(AccessDeferralTest, ChecksOfRescannedTokensDiscarded) {
    Defer(TRUE);
    // A queued check remembers the token number current at its use. The limit 6 below lies between
    // 5 and 8, so exactly one of the two entries survives to be reported.
    curr_token_tsn = 5;
    Use(1);
    curr_token_tsn = 8;
    Use(2);
    discard_deferred_access_checks_for_curr_token(6);
    Defer(FALSE);
    perform_deferred_access_checks();
    EXPECT_EQ(recorder_.seen.size(), 1u);
}

TEST_F(AccessDeferralTest, DiscardFreesAll) {
    Defer(TRUE);
    Use(1);
    Use(2);
    // Discarding works while deferral is still on; the later call then finds nothing to report,
    // although k is still private.
    discard_deferred_access_checks();
    Defer(FALSE);
    perform_deferred_access_checks();
    EXPECT_TRUE(recorder_.seen.empty());
}

// The function overload resolution chose: Pz266 when it is ambiguous (the
// locator becomes erroneous), else its access; nothing while checks are
// suppressed.
TEST_F(AccessDeferralTest, ChosenFunctionAmbiguityThenAccess) {
    struct Case {
        const char* what;
        a_boolean ambiguous;
        a_boolean suppressed;
        const char* tag;
        a_boolean erroneous;
    };
    const Case cases[] = {
        {"ambiguous", TRUE, FALSE, "Error[Pz266]", TRUE},
        {"ambiguous while suppressed", TRUE, TRUE, "Error[Pz266]", TRUE},
        {"inaccessible", FALSE, FALSE, "Error[Pz265]", FALSE},
        {"inaccessible while suppressed", FALSE, TRUE, nullptr, FALSE},
    };
    for (const Case& c : cases) {
        recorder_.seen.clear();
        // The member is shared by the rows, so the flag must be cleared as well as set; otherwise
        // the two inaccessible rows would inherit the ambiguity of the rows before them.
        if (c.ambiguous)
            member_->lookup_flags |= slf_ambiguous;
        else
            member_->lookup_flags &= uint8_t(~slf_ambiguous);
        if (c.suppressed)
            scope_stack[curr_scope_depth].flags2 |= ssf2_prototype_instantiation;
        identifier_locator locator = Locator("k", 4);
        locator.symbol = member_;
        overload_check_ambiguity_and_verify_access(&locator, member_);
        // Cleared before the assertions, since a failing ASSERT leaves the function and would skip
        // it.
        scope_stack[curr_scope_depth].flags2 &= uint8_t(~ssf2_prototype_instantiation);
        if (c.tag == nullptr) {
            EXPECT_TRUE(recorder_.seen.empty()) << c.what;
        } else {
            ASSERT_EQ(recorder_.seen.size(), 1u) << c.what;
            EXPECT_NE(recorder_.seen[0].find(c.tag), std::string::npos) << recorder_.seen[0];
        }
        // Both sides are reduced to a truth value, because the masked flag need not equal TRUE.
        EXPECT_EQ((locator.state_flags & ilsf_erroneous) != 0, c.erroneous != 0) << c.what;
    }
    member_->lookup_flags &= uint8_t(~slf_ambiguous);
}

// Protected members through derivation: a class D derived from B (directly,
// with the given access) uses B's protected member m; the object rule allows
// it only through D objects.
class ProtectedThroughBaseTest : public ScopeTest {
protected:
    void SetUp() override {
        ScopeTest::SetUp();
        CPlusPlus();
        base_ = MakeClass("B");
        derived_ = MakeClass("D");
        private_derived_ = MakeClass("P");
        unrelated_ = MakeClass("U");
        AddBase(derived_, base_, 0);
        AddBase(private_derived_, base_, 2);
        member_ = DeclareVariable("m");
        member_->flags |= sf_parent_is_class;
        member_->parent.class_type = base_;
        a_source_corresp* entity = &member_->variant.variable.ptr->source_corresp;
        entity->flags2 |= scf2_class_member;
        entity->parent.class_type = base_;
        entity->flags3 |= 1; // protected
        recorder_.seen.clear();
    }
    a_type* MakeClass(const char* name) {
        a_type* type = DeclareClass(name);
        type->variant.class_struct_union.extra_info->assoc_scope = file_scope_;
        return type;
    }
    static void AddBase(a_type* derived, a_type* base_type, uint8_t access) {
        a_base_class* base = alloc_base_class();
        base->derived_class = derived;
        base->type = base_type;
        // The access sits above the low four bits: private (2) adds 0x20 to bcf_direct. The new
        // entry becomes the head of the list.
        base->flags = uint8_t(bcf_direct | (access << 4));
        base->next = derived->variant.class_struct_union.extra_info->base_classes;
        derived->variant.class_struct_union.extra_info->base_classes = base;
    }
    a_type* base_ = nullptr;
    a_type* derived_ = nullptr;
    a_type* private_derived_ = nullptr;
    a_type* unrelated_ = nullptr;
    a_symbol* member_ = nullptr;
};

TEST_F(ProtectedThroughBaseTest, ObjectRuleByContextAndObjectClass) {
    struct Case {
        const char* what;
        a_type* context;
        a_type* object;
        a_boolean derived_privilege;
        a_boolean reported;
    };
    const Case cases[] = {
        {"derived class through a base object", derived_, base_, TRUE, TRUE},
        {"derived class through its own object", derived_, derived_, TRUE, FALSE},
        {"privately derived class through a base object", private_derived_, base_, TRUE, TRUE},
        {"the member's own class", base_, base_, FALSE, FALSE},
        {"the member's class through a derived object", base_, derived_, FALSE, FALSE},
        {"an unrelated class", unrelated_, base_, FALSE, FALSE},
    };
    for (const Case& c : cases) {
        // The class scope on top of the stack decides whose code is doing the access. It is popped
        // at the end of the row so that contexts do not nest.
        push_scope(ssk_class, -1, c.context, nullptr);
        EXPECT_EQ(have_derived_member_access_privilege(base_), c.derived_privilege) << c.what;
        recorder_.seen.clear();
        // This call tests the object rule alone. Class U has no derived privilege and gets no
        // message here, though plain accessibility refuses it in the next test.
        f_check_protected_member_access(member_, c.object, a_source_position{3, 1});
        if (c.reported) {
            ASSERT_EQ(recorder_.seen.size(), 1u) << c.what;
            EXPECT_NE(recorder_.seen[0].find("Error[Pz410]"), std::string::npos)
                << recorder_.seen[0];
        } else {
            EXPECT_TRUE(recorder_.seen.empty()) << c.what;
        }
        pop_scope();
    }
}

// The last check starts from access 2 and takes D's public step (0), which gives 3, as row 2 of
// the CombineAccess table does.
TEST_F(ProtectedThroughBaseTest, ProtectedMemberUsableInDerivedClassOnly) {
    push_scope(ssk_class, -1, derived_, nullptr);
    EXPECT_TRUE(symbol_is_accessible(member_, nullptr));
    pop_scope();
    push_scope(ssk_class, -1, unrelated_, nullptr);
    EXPECT_FALSE(symbol_is_accessible(member_, nullptr));
    pop_scope();
    // Through a derivation that leaves it no access.
    EXPECT_EQ(access_along_derivation_path(
                  2, derived_->variant.class_struct_union.extra_info->base_classes),
              3);
}
