// Phi inputs: membership of the phi among each input's uses, the inputs'
// serials that make the phi's chain value, and Top for inputs without a value.

#include "lowlevel/flow/EctContextImpl.h"
#include "lowlevel/flow/EctDUChain.h"
#include "lowlevel/flow/EctFlowGraph.h"
#include "lowlevel/flow/EctRules.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <set>
#include <vector>

namespace {

class Rules : public EctRules {
public:
    Rules() : EctRules(nullptr, nullptr) { SetDefaultResourceWidth(16); }
    bool GetMemorySpaceFlag() override { return false; }
};

constexpr uint32_t kResource = 3;

// A phi at its own node and inputs defined at nodes of their own.
class PhiNodeTest : public ::testing::Test {
protected:
    static constexpr int kInputs = 40;

    PhiNodeTest() : phiNode_(EctNodeKind::Phi, nullptr, nullptr) {
        phi_ = new EctPhiNode(EctNodeIterator(&phiNode_, nullptr));
        for (int i = 0; i < kInputs; ++i) {
            nodes_.push_back(
                std::make_unique<EctFlowNode>(EctNodeKind::Instruction, nullptr, nullptr));
            inputs_.push_back(new EctDUChain(EctNodeIterator(nodes_.back().get(), nullptr)));
        }
    }
    ~PhiNodeTest() override {
        phi_->RemoveAllIncoming(kResource);
        delete phi_;
        for (EctDUChain* c : inputs_)
            delete c;
    }
    bool Feeds(const EctDUChain* input) const {
        return input->HasUse(phi_->Definition(), kResource);
    }

    EctFlowNode phiNode_;
    EctPhiNode* phi_;
    std::vector<std::unique_ptr<EctFlowNode>> nodes_;
    std::vector<EctDUChain*> inputs_;
    Rules rules_;
};

TEST_F(PhiNodeTest, InputsAddedRemovedAndAddedAgain) {
    for (EctDUChain* c : inputs_)
        phi_->AddIncoming(c, kResource);
    for (EctDUChain* c : inputs_)
        phi_->AddIncoming(c, kResource);
    EXPECT_EQ(phi_->IncomingCount(), static_cast<uint32_t>(kInputs)) << "an input is added once";
    for (EctDUChain* c : inputs_) {
        EXPECT_TRUE(Feeds(c));
        EXPECT_EQ(c->UseCount(), 1u);
    }
    // Every other input goes, then one comes back.
    for (int i = 0; i < kInputs; i += 2)
        phi_->RemoveIncoming(inputs_[i], kResource);
    EXPECT_EQ(phi_->IncomingCount(), static_cast<uint32_t>(kInputs / 2));
    for (int i = 0; i < kInputs; ++i) {
        EXPECT_EQ(Feeds(inputs_[i]), i % 2 == 1) << "input " << i;
        EXPECT_EQ(inputs_[i]->UseCount(), i % 2 == 1 ? 1u : 0u) << "input " << i;
    }
    phi_->AddIncoming(inputs_[4], kResource);
    EXPECT_TRUE(Feeds(inputs_[4]));
    EXPECT_EQ(phi_->IncomingCount(), static_cast<uint32_t>(kInputs / 2 + 1));
    EXPECT_EQ(phi_->Incoming(phi_->IncomingCount() - 1), inputs_[4]);
}

// One value that reaches many joins: more phis read it than a short list
// of its uses holds.
TEST_F(PhiNodeTest, InputOfManyPhis) {
    std::vector<std::unique_ptr<EctFlowNode>> joins;
    std::vector<EctPhiNode*> phis;
    for (int i = 0; i < kInputs; ++i) {
        joins.push_back(std::make_unique<EctFlowNode>(EctNodeKind::Phi, nullptr, nullptr));
        phis.push_back(new EctPhiNode(EctNodeIterator(joins.back().get(), nullptr)));
    }
    EctDUChain* value = inputs_[0];
    for (EctPhiNode* p : phis)
        p->AddIncoming(value, kResource);
    EXPECT_EQ(value->UseCount(), static_cast<uint32_t>(kInputs));
    for (int i = 0; i < kInputs; i += 2)
        phis[i]->RemoveIncoming(value, kResource);
    for (int i = 0; i < kInputs; ++i) {
        EXPECT_EQ(value->HasUse(phis[i]->Definition(), kResource), i % 2 == 1) << "phi " << i;
        EXPECT_EQ(phis[i]->IncomingCount(), i % 2 == 1 ? 1u : 0u) << "phi " << i;
    }
    phis[4]->AddIncoming(value, kResource);
    EXPECT_EQ(phis[4]->IncomingCount(), 1u);
    EXPECT_EQ(value->UseCount(), static_cast<uint32_t>(kInputs / 2 + 1));
    // Moving the uses takes every phi along.
    EctDUChain* other = inputs_[1];
    value->MoveAllUses(other, kResource);
    for (int i = 0; i < kInputs; ++i) {
        EXPECT_FALSE(value->HasUse(phis[i]->Definition(), kResource)) << "phi " << i;
        EXPECT_EQ(other->HasUse(phis[i]->Definition(), kResource), i % 2 == 1 || i == 4)
            << "phi " << i;
    }
    for (EctPhiNode* p : phis) {
        p->RemoveAllIncoming(kResource);
        delete p;
    }
}

TEST_F(PhiNodeTest, InputsWithoutValueStartAtTop) {
    EctValueNumberRef known = EctValueNumberRef::MakeUnknown(16);
    EctDUChain* late = inputs_.back();
    for (int i = 0; i < kInputs - 1; ++i) {
        if (i % 3 == 0)
            inputs_[i]->SetValue(known);
        phi_->AddIncoming(inputs_[i], kResource);
    }
    phi_->TopInputs(rules_, kResource);
    for (int i = 0; i < kInputs - 1; ++i) {
        ASSERT_TRUE(inputs_[i]->Value()) << "input " << i;
        EXPECT_EQ(inputs_[i]->Value().IsTop(), i % 3 != 0) << "input " << i;
        EXPECT_EQ(inputs_[i]->Value()->GetWidth(), 16);
    }
    // An input removed before a fresh one comes: the fresh one lands among
    // the places that were looked at.
    phi_->RemoveIncoming(inputs_[5], kResource);
    phi_->AddIncoming(late, kResource);
    phi_->TopInputs(rules_, kResource);
    ASSERT_TRUE(late->Value());
    EXPECT_TRUE(late->Value().IsTop());
    // Inputs that lose their value get Top again; the others keep theirs.
    inputs_[0]->SetValue(EctValueNumberRef());
    inputs_[kInputs / 2]->SetValue(EctValueNumberRef());
    phi_->TopInputs(rules_, kResource);
    ASSERT_TRUE(inputs_[0]->Value() && inputs_[kInputs / 2]->Value());
    EXPECT_TRUE(inputs_[0]->Value().IsTop());
    EXPECT_TRUE(inputs_[kInputs / 2]->Value().IsTop());
    EXPECT_TRUE(EctValueNumberRef::IsSame(inputs_[3]->Value(), known)) << "a value is kept";
}

// Inputs of distinct unknown values give the phi the chain value of their
// serials; it follows every change of the inputs, also back to a set the
// phi had before.
TEST_F(PhiNodeTest, ChainValueFollowsTheInputs) {
    // Each input the last definition of a block of its own, where the
    // phi's walk to its definitions finds it.
    std::vector<std::unique_ptr<EctBasicBlock>> blocks;
    for (int i = 0; i < kInputs; ++i) {
        blocks.push_back(std::make_unique<EctBasicBlock>(nullptr, i));
        blocks.back()->chains = std::make_unique<EctBlockChains>(blocks.back().get());
        blocks.back()->chains->SetLastDefinition(kResource, inputs_[i]);
        nodes_[i]->block = blocks.back().get();
    }
    EctDataFlowRecord record(&phiNode_, 0, 0);
    record.CreateDefinition(kResource, phi_);
    EctUpdateContext output(new EctUpdateContext::OutputImpl(nullptr, nullptr, &rules_, &record));
    for (EctDUChain* c : inputs_)
        c->SetValue(EctValueNumberRef::MakeUnknown(16));
    auto evaluated = [&] {
        phi_->Evaluate(output, kResource, rules_);
        std::vector<uint32_t> serials;
        for (uint32_t i = 0; i < phi_->IncomingCount(); ++i)
            serials.push_back(static_cast<uint32_t>(phi_->Incoming(i)->Serial()));
        std::sort(serials.begin(), serials.end());
        EctValueNumberRef v = phi_->Value();
        EXPECT_TRUE(v && v->IsChain());
        if (v && v->IsChain()) {
            EXPECT_EQ(v->GetChain(), serials);
            // The one number of the set: the phi's kept hash is the set's.
            std::set<uint32_t> set(serials.begin(), serials.end());
            EXPECT_TRUE(EctValueNumberRef::IsSame(v, EctValueNumberRef::MakeChain(16, set)));
        }
        return v;
    };
    struct Step {
        const char* what;
        std::vector<int> add, remove;
    };
    const Step steps[] = {
        {"three inputs", {0, 1, 2}, {}},
        {"again unchanged", {}, {}},
        {"one more", {3}, {}},
        {"the first removed", {}, {0}},
        {"all removed, others added", {5, 6, 7}, {1, 2, 3}},
        {"back to an earlier set", {1, 2, 3}, {5, 6, 7}},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(s.what);
        for (int i : s.add)
            phi_->AddIncoming(inputs_[i], kResource);
        for (int i : s.remove)
            phi_->RemoveIncoming(inputs_[i], kResource);
        evaluated();
    }
    phi_->RemoveAllIncoming(kResource);
    phi_->AddIncoming(inputs_[8], kResource);
    phi_->AddIncoming(inputs_[9], kResource);
    phi_->AddIncoming(inputs_[10], kResource);
    SCOPED_TRACE("after all inputs went");
    evaluated();
    phi_->SetValue(EctValueNumberRef());
    for (int i = 0; i < kInputs; ++i)
        nodes_[i]->block = nullptr;
}

} // namespace
