// Variable locations (aliases, storage queries, live ranges, references),
// location sets and the immutable location sets of the optimizer's hand-over.

#include "codegen/codegen_support.h"

#include "backend/BeImmutableLocationSet.h"
#include "codegen/CgCvmForest.h"
#include "codegen/CgVariableTab.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

class LocationTest : public CgTest {
protected:
    CgVariableTab table_{0, true, false};

    // n int locations of the table, indexed in order.
    std::vector<CgVariableLocation*> IntLocations(int n) {
        std::vector<CgVariableLocation*> locations;
        for (int i = 0; i < n; ++i)
            locations.push_back(table_.NewWorkSegmentLocation(Int(ik_int), nullptr, 0));
        return locations;
    }
};

TEST_F(LocationTest, AnAliasAnswersLikeItsRootAlsoAfterTheRootChanges) {
    ToyInterface target;
    CgVariableLocation* root = table_.NewRegisterTemp(Int(ik_int), nullptr, 0);
    CgVariableLocation* middle = table_.NewWorkSegmentLocation(Int(ik_int), nullptr, 0);
    CgVariableLocation* alias = table_.NewWorkSegmentLocation(Int(ik_char), nullptr, 0);
    middle->SetMaster(root);
    alias->SetMaster(middle);
    root->MarkParameter();
    root->SetAddressMarker(true);
    EXPECT_TRUE(alias->IsRegister());
    EXPECT_FALSE(alias->IsWorkSegment());
    EXPECT_TRUE(alias->IsParameter());
    EXPECT_TRUE(alias->AddressMarker());
    EXPECT_EQ(alias->Type(), Int(ik_char)) << "the type is the alias's own";

    // The root moves to the frame and gets its place.
    auto* frame = new CgVariableStorage::Frame;
    frame->Place(-4, 6);
    root->SetStorage(CgLocationConstants::kFrame, frame, target);
    int32_t offset = 0;
    EXPECT_FALSE(alias->IsRegister());
    EXPECT_TRUE(alias->IsFrame());
    EXPECT_TRUE(alias->FrameOffset(offset));
    EXPECT_EQ(offset, -4);
    EXPECT_TRUE(alias->CfaOffset(offset));
    EXPECT_EQ(offset, 6);
    EXPECT_EQ(alias->RootStorage(), frame);

    // Extending the alias's range extends every master above it.
    root->ExtendRange(20);
    alias->ExtendRange(7);
    alias->ExtendRange(9);
    EXPECT_EQ(alias->RangeStart(), 7u);
    EXPECT_EQ(alias->RangeEnd(), 9u);
    EXPECT_EQ(middle->RangeStart(), 7u);
    EXPECT_EQ(root->RangeStart(), 7u);
    EXPECT_EQ(root->RangeEnd(), 20u);
    alias->ResetRange();
    EXPECT_EQ(alias->RangeStart(), 0xFFFFFFFFu);
    EXPECT_EQ(alias->RangeEnd(), 0u);
    EXPECT_EQ(alias->RootRangeEnd(), 20u);
}

TEST_F(LocationTest, RegisterQueriesBeforeAndAfterAllocation) {
    CgVariableLocation* location = table_.NewRegisterTemp(Int(ik_int), nullptr, 0);
    EXPECT_TRUE(location->IsRegister()) << "before any allocation";
    int32_t registerClass = 5;
    EXPECT_FALSE(location->RegisterClass(registerClass)) << "class -1 is no class";
    int32_t reg = 99;
    bool answer = true;
    EXPECT_EQ(Errors([&] { answer = location->InRegister(reg); }),
              "[CgDriver]: Register allocation not yet performed");
    EXPECT_EQ(reg, 99) << "nothing read through the missing node";
    location->Storage()->AsRegister()->registerClass = 12;
    EXPECT_TRUE(location->RegisterClass(registerClass));
    EXPECT_EQ(registerClass, 12);
}

TEST_F(LocationTest, ConstantsAreStaticAndNeverShared) {
    CgConstantObject object("?C1");
    CgVariableLocation* a = table_.NewConstantLocation(Int(ik_int), &object);
    CgVariableLocation* b = table_.NewConstantLocation(Int(ik_int), &object);
    EXPECT_NE(a, b);
    EXPECT_TRUE(a->IsStatic());
    EXPECT_FALSE(a->IsFrame());
    EXPECT_FALSE(a->IsWorkSegment());
    EXPECT_FALSE(a->IsRegister());
    CgAddress address;
    a->Address(address);
    EXPECT_EQ(address.GetConstant(), &object);
    EXPECT_EQ(address.GetFlagA(), 1);
    EXPECT_EQ(address.GetFlagB(), 1);
    EXPECT_EQ(address.GetName(nullptr), "?C1");
}

TEST_F(LocationTest, NumbersAndReferences) {
    CgVariableLocation* location = table_.NewWorkSegmentLocation(Int(ik_int), nullptr, 0);
    EXPECT_EQ(location->Index(), 0u);
    EXPECT_EQ(Errors([&] { location->AssignIndex(3); }),
              "[CoreUtil/General]: CgVariableLocation - AssignNumber - Cannot reassign numbers");
    EXPECT_EQ(location->Index(), 3u) << "the new index is stored all the same";

    auto* a = new CgVariableCvm(43, 27, location);
    auto* b = new CgVariableCvm(43, 27, location);
    std::unique_ptr<CgCvm> tree(new CgCvm(14, 3, a, b));
    EXPECT_EQ(location->OtherReference(a), b);
    EXPECT_EQ(location->OtherReference(b), a);
    location->ParkReference(a);
    EXPECT_EQ(location->ReferenceCount(), 1u);
    EXPECT_EQ(location->OtherReference(b), nullptr) << "a parked reference counts";
    EXPECT_TRUE(location->InUse());
    location->UnparkReference(a);
    EXPECT_EQ(location->ReferenceCount(), 2u);
    // Three times each statement's weight, each term at most 24.
    tree->SetStatementWeight(5);
    EXPECT_EQ(location->ReferenceWeight(), 0u) << "a root without a statement weight";
    std::unique_ptr<CgCvm> root(new CgQuitExprCvm(15, tree.release()));
    CgCvm::SetParentLinks(root.get());
    root->SetStatementWeight(5);
    EXPECT_EQ(location->ReferenceWeight(), 30u);
    root->SetStatementWeight(100);
    EXPECT_EQ(location->ReferenceWeight(), 48u);
    root->UnregisterVariables();
    EXPECT_FALSE(location->InUse());
}

TEST_F(LocationTest, SetsCountTheirMembersWhileTheyCan) {
    CgCvmForest::LocLookup lookup(table_);
    std::vector<CgVariableLocation*> l = IntLocations(40);
    CgLocationSet set(&lookup);
    EXPECT_FALSE(set.HasExactlyOne());
    set.Insert(l[33]);
    EXPECT_TRUE(set.HasExactlyOne());
    EXPECT_EQ(*set.begin(), l[33]);
    set.Insert(l[2]);
    set.Insert(l[17]);
    std::vector<CgVariableLocation*> members(set.begin(), set.end());
    EXPECT_EQ(members, (std::vector<CgVariableLocation*>{l[2], l[17], l[33]}));
    set.Remove(l[2]);
    set.Remove(l[33]);
    EXPECT_TRUE(set.HasExactlyOne()) << "a removal leaves the count known";
    EXPECT_TRUE(set.Contains(l[17]));
    EXPECT_FALSE(set.Contains(l[2]));

    // A union is counted by its bits.
    CgLocationSet other(&lookup);
    other.Insert(l[39]);
    CgLocationSet copy(set);
    copy.UnionWith(other);
    EXPECT_FALSE(copy.HasExactlyOne());
    EXPECT_EQ(copy.Count(), 2u);
    CgLocationSet empty(&lookup);
    copy.AssignBits(empty.Bits());
    copy.UnionWith(other);
    EXPECT_TRUE(copy.HasExactlyOne());
    EXPECT_EQ(*copy.begin(), l[39]);
    EXPECT_TRUE(set.Contains(l[17])) << "the copy is a copy";
    EXPECT_FALSE(set.Contains(l[39]));

    // Iterators over the same set are equal at the same index; all ends are
    // equal.
    EXPECT_TRUE(set.begin() == set.begin());
    EXPECT_FALSE(set.begin() == copy.begin());
    EXPECT_TRUE(set.end() == copy.end());
    EXPECT_TRUE(empty.begin() == empty.end());

    // Only variable locations with an index may be members.
    CgLabelCvm label(15);
    EXPECT_EQ(Errors([&] { set.Insert(label.Location()); }),
              "[CoreUtil/General]: Only variable locations may be members of location sets");
    EXPECT_EQ(Errors([&] { set.Insert(table_.FrameBase()); }),
              "[CoreUtil/General]: Only variable locations may be members of location sets");
    EXPECT_EQ(set.Count(), 1u);
}

TEST_F(LocationTest, OneMemberSetsAnswerLikeLargerOnes) {
    CgCvmForest::LocLookup lookup(table_);
    std::vector<CgVariableLocation*> l = IntLocations(300);
    CgLocationSet one(&lookup);
    one.Insert(l[250]);
    EXPECT_TRUE(one.Contains(l[250]));
    EXPECT_FALSE(one.Contains(l[249]));
    EXPECT_FALSE(one.IsEmpty());
    EXPECT_TRUE(one.Bits().Test(250));
    EXPECT_EQ(one.Bits().Count(), 1u);

    // A union in either direction keeps the single member.
    CgLocationSet two(&lookup);
    two.Insert(l[3]);
    CgLocationSet both(two);
    both.UnionWith(one);
    EXPECT_EQ(std::vector<CgVariableLocation*>(both.begin(), both.end()),
              (std::vector<CgVariableLocation*>{l[3], l[250]}));
    CgLocationSet back(one);
    back.UnionWith(two);
    EXPECT_EQ(back.Count(), 2u);
    EXPECT_TRUE(back.Contains(l[3]) && back.Contains(l[250]));

    // A second insertion keeps the first member; a removal of a non-member
    // keeps the member; removing it empties the set.
    CgLocationSet grown(one);
    grown.Insert(l[7]);
    EXPECT_EQ(std::vector<CgVariableLocation*>(grown.begin(), grown.end()),
              (std::vector<CgVariableLocation*>{l[7], l[250]}));
    CgLocationSet shrunk(one);
    shrunk.Remove(l[7]);
    EXPECT_TRUE(shrunk.Contains(l[250]));
    shrunk.Remove(l[250]);
    EXPECT_TRUE(shrunk.IsEmpty());
    EXPECT_FALSE(shrunk.Contains(l[250]));
    EXPECT_TRUE(shrunk.begin() == shrunk.end());
    shrunk.Insert(l[9]);
    EXPECT_TRUE(shrunk.HasExactlyOne());
    EXPECT_EQ(*shrunk.begin(), l[9]);

    // Replacing the bits drops the member.
    CgLocationSet replaced(one);
    replaced.AssignBits(two.Bits());
    EXPECT_FALSE(replaced.Contains(l[250]));
    EXPECT_TRUE(replaced.Contains(l[3]));
    EXPECT_TRUE(one.Contains(l[250])) << "the copies are copies";
}

TEST_F(LocationTest, ImmutableSetsShareTheirChunks) {
    CgVariableLocation* a = table_.NewWorkSegmentLocation(Int(ik_int), nullptr, 0);
    CgVariableLocation* b = table_.NewWorkSegmentLocation(Int(ik_int), nullptr, 0);
    CgVariableLocation* c = table_.NewWorkSegmentLocation(Int(ik_int), nullptr, 0);
    BeImmutableLocationSet empty;
    EXPECT_TRUE(empty.Begin() == empty.End());
    BeImmutableLocationSet older = MakeImmutableLocationSet(empty, {c});
    BeImmutableLocationSet newer = MakeImmutableLocationSet(older, {a, b});
    std::vector<BeLocation*> seen;
    for (BeLocation* location : newer)
        seen.push_back(location);
    EXPECT_EQ(seen, (std::vector<BeLocation*>{a, b, c})) << "the newest chunk first";
    // Past the last element the position stays, and the walk is at the end.
    auto it = older.Begin();
    it.Next();
    EXPECT_NE(it.Position(), nullptr);
    EXPECT_TRUE(it.Equals(older.End()));
    // No entries: the same set, no new chunk.
    BeImmutableLocationSet same = MakeImmutableLocationSet(newer, {});
    EXPECT_EQ(same.FirstChunk(), newer.FirstChunk());
    EXPECT_EQ(MakeImmutableLocationSet(empty, {}).FirstChunk(), nullptr);
    EXPECT_EQ(older.FirstChunk()->RefCount(), 2) << "the older set and the newer chunk's link";

    // A long chain goes without recursion; a chunk still held elsewhere
    // stays.
    BeImmutableLocationSet chain = older;
    BeImmutableLocationSet middle;
    for (int i = 0; i < 300000; ++i) {
        chain = MakeImmutableLocationSet(chain, {a});
        if (i == 1000)
            middle = chain;
    }
    chain = BeImmutableLocationSet();
    size_t left = 0;
    for (BeLocation* location : middle)
        left += location != nullptr;
    EXPECT_EQ(left, 1002u);
    EXPECT_EQ(older.FirstChunk()->RefCount(), 3);
}

} // namespace
