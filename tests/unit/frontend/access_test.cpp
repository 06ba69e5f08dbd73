#include "frontend/scope_fixture.h"

#include "parser/qor/lexical.h"

#include <gtest/gtest.h>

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
    for (uint8_t a = 0; a < 4; ++a)
        for (uint8_t b = 0; b < 4; ++b)
            EXPECT_EQ(combine_access(a, b), expected[a][b]) << int(a) << " through " << int(b);
}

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
        recorder_.seen.clear();
    }
    void TearDown() override {
        curr_token_tsn = 0;
        ScopeTest::TearDown();
    }
    void Defer(a_boolean on) {
        if (on)
            scope_stack[access_deferral_depth].flags2 |= ssf2_defers_access_checks;
        else
            scope_stack[access_deferral_depth].flags2 &= uint8_t(~ssf2_defers_access_checks);
    }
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
    ASSERT_EQ(recorder_.seen.size(), 1u);
    EXPECT_NE(recorder_.seen[0].find("Error[Pz265]"), std::string::npos) << recorder_.seen[0];
}

TEST_F(AccessDeferralTest, KeptWhileDeferringReportedAfter) {
    Defer(TRUE);
    Use(1);
    Use(2);
    EXPECT_TRUE(recorder_.seen.empty());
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
    member_->variant.variable.ptr->source_corresp.flags3 &= uint8_t(~scf3_access);
    Defer(FALSE);
    perform_deferred_access_checks();
    EXPECT_TRUE(recorder_.seen.empty());
    EXPECT_EQ(scope_stack[access_deferral_depth].deferred_access_checks, nullptr);
}

TEST_F(AccessDeferralTest, ChecksOfRescannedTokensDiscarded) {
    Defer(TRUE);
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
    discard_deferred_access_checks();
    Defer(FALSE);
    perform_deferred_access_checks();
    EXPECT_TRUE(recorder_.seen.empty());
}
