// Names tables: display names of CFAs, resources and frame cells, numbering
// across a base chain, parts, comparisons and the lifetime of counted
// tables; the MAXQ resource set of each core.
#include "cfi/CfiNameTable.h"
#include "cfi/TBeCfiResources.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

TEST(CfiNameTableTest, CfaDisplayNames) {
    CfiNameTableRef base = CfiNameTableRef::Create();
    CfiNameRef sp = base->AddResource("SP", 16);
    // One CFA in the chain is "CFA", whatever its kind.
    CfiNameRef only = base->AddBaseAddressCfa(3);
    EXPECT_EQ(only.GetDisplayName(), "CFA");

    CfiNameTableRef ext = CfiNameTableRef::Create(base);
    CfiNameRef stack = ext->AddStackFrameCfa(sp, 3);
    CfiNameRef overlay = ext->AddStaticOverlayCfa("OVL");
    CfiNameRef cba2 = ext->AddBaseAddressCfa(3);
    CfiNameRef cba3 = ext->AddBaseAddressCfa(3);
    EXPECT_EQ(only.GetDisplayName(), "CFA");
    EXPECT_EQ(stack.GetDisplayName(), "CFA_SP");
    EXPECT_EQ(overlay.GetDisplayName(), "CFA_OVL");
    EXPECT_EQ(cba2.GetDisplayName(), "CBA_3");
    EXPECT_EQ(cba3.GetDisplayName(), "CBA_4");
    EXPECT_TRUE(overlay.IsStaticOverlay());
    EXPECT_TRUE(cba3.IsBaseAddress());
    EXPECT_FALSE(stack.IsBaseAddress());
}

TEST(CfiNameTableTest, ResourceNamesClashOnlyBetweenNamedResources) {
    CfiNameTableRef t = CfiNameTableRef::Create();
    CfiNameRef sp = t->AddResource("SP", 16);
    CfiNameRef cfa = t->AddStackFrameCfa(sp, 3);
    t->AddStackFrameCfa(sp, 14);
    CfiNameRef r8 = t->AddResource("R", 8);
    CfiNameRef r16 = t->AddResource("R", 16);
    CfiNameRef cell = t->AddFrameCell(cfa, -2, 16);
    CfiNameRef cell2 = t->AddFrameCell(cfa, -2, 16);
    EXPECT_EQ(r8.GetResourceName(), "R:8");
    EXPECT_EQ(r16.GetResourceName(), "R:16");
    EXPECT_EQ(sp.GetResourceName(), "SP");
    EXPECT_EQ(cell.GetResourceName(), "FCC_CFA_SP_-2_16");
    EXPECT_EQ(cell2.GetResourceName(), "FCC_CFA_SP_-2_16");
    EXPECT_TRUE(cell.IsFrameCell());
    EXPECT_EQ(cell.GetFrameCellOffset(), -2);
    EXPECT_TRUE(cell.GetFrameCellCfa().CfaEquals(cfa));
}

TEST(CfiNameTableTest, ExtensionNumbersAfterItsBase) {
    CfiNameTableRef base = CfiNameTableRef::Create();
    std::vector<CfiNameRef> r;
    for (int i = 0; i < 40; ++i)
        r.push_back(base->AddResource(std::string("R").append(std::to_string(i)), 16));
    base->AddStackFrameCfa(r[0], 3);
    base->AddStackFrameCfa(r[1], 3);
    base->AddResourcePart(r[2], r[3]);
    base->AddResourcePart(r[2], r[4]);

    CfiNameTableRef ext = CfiNameTableRef::Create(base);
    CfiNameRef cfa = ext->AddBaseAddressCfa(3);
    CfiNameRef x = ext->AddResource("X", 8);
    EXPECT_EQ(cfa.GetIndex(), 2u);
    EXPECT_EQ(x.GetIndex(), 40u);
    EXPECT_EQ(ext.GetResourceCount(), 41u);
    EXPECT_EQ(ext.GetCfaCount(), 3u);
    EXPECT_EQ(ext.GetResource(39).GetEntry(), r[39].GetEntry());
    EXPECT_EQ(ext.GetResource(40).GetEntry(), x.GetEntry());
    EXPECT_EQ(ext.GetCfa(2).GetEntry(), cfa.GetEntry());

    // Parts are kept by the table that owns the resource.
    ext->AddResourcePart(x, r[5]);
    EXPECT_EQ(r[2].GetPartCount(), 2u);
    EXPECT_EQ(r[2].GetPart(1).GetEntry(), r[4].GetEntry());
    EXPECT_EQ(x.GetPartCount(), 1u);
    EXPECT_EQ(x.GetPart(0).GetEntry(), r[5].GetEntry());
    EXPECT_EQ(r[6].GetPartCount(), 0u);
}

TEST(CfiNameTableTest, ReleasingTheExtensionReleasesItsBase) {
    CfiNameTableRef base = CfiNameTableRef::Create();
    CfiNameRef sp = base->AddResource("SP", 16);
    CfiNameTableRef ext = CfiNameTableRef::Create(base);
    EXPECT_EQ(base->RefCount(), 2);
    // A handle from an entry counts too.
    CfiNameTableRef fromEntry = sp.GetTable();
    EXPECT_EQ(base->RefCount(), 3);
    fromEntry.Release();
    base.Release();
    EXPECT_EQ(ext->GetBase()->RefCount(), 1);
    ext.Release(); // frees both; the sanitizer build checks the leak
    EXPECT_TRUE(ext.IsEmpty());
    ext.Release(); // an empty handle is ignored
}

TEST(CfiNameTableTest, Comparisons) {
    CfiNameTableRef a = CfiNameTableRef::Create();
    CfiNameTableRef b = CfiNameTableRef::Create();
    for (CfiNameTableRef* t : {&a, &b}) {
        CfiNameRef sp = (*t)->AddResource("SP", 16);
        (*t)->AddVirtualResource("R", 8);
        (*t)->AddStackFrameCfa(sp, 3);
    }
    EXPECT_TRUE(a.Equals(b));
    EXPECT_FALSE(a.Less(b) || b.Less(a));
    // The virtual flag takes no part; size orders first, then name.
    EXPECT_TRUE(a.GetResource(1).Equals(b.GetResource(1)));
    EXPECT_TRUE(a.GetResource(1).Less(a.GetResource(0)));
    EXPECT_TRUE(CfiNameRef().Less(a.GetResource(0)));
    EXPECT_TRUE(CfiNameRef().Equals(CfiNameRef()));

    CfiNameRef cell = b->AddFrameCell(b.GetCfa(0), 2, 16);
    EXPECT_FALSE(a.Equals(b));
    EXPECT_TRUE(a.Less(b)); // a shorter resource list first
    // A frame cell orders by offset before name: "" at 2 after SP at 0.
    EXPECT_TRUE(b.GetResource(0).Less(cell));

    CfiNameTableRef c = CfiNameTableRef::Create();
    CfiNameRef csp = c->AddResource("SP", 16);
    c->AddVirtualResource("R", 8);
    c->AddStackFrameCfa(csp, 3);
    c->AddResourcePart(csp, c.GetResource(1));
    EXPECT_FALSE(a.Equals(c));
    EXPECT_TRUE(a.Less(c) != c.Less(a));
    CfiNameTableRef onA = CfiNameTableRef::Create(a);
    CfiNameTableRef onC = CfiNameTableRef::Create(c);
    EXPECT_FALSE(onA.Equals(onC));
    EXPECT_TRUE(CfiNameTableRef().Less(a));
}

TEST(CfiNameTableTest, CfaOrder) {
    CfiNameTableRef t = CfiNameTableRef::Create();
    CfiNameRef r0 = t->AddResource("R0", 16);
    CfiNameRef r1 = t->AddResource("R1", 16);
    CfiNameRef s1 = t->AddStackFrameCfa(r1, 3);
    CfiNameRef s0 = t->AddStackFrameCfa(r0, 14);
    CfiNameRef s0data = t->AddStackFrameCfa(r0, 3);
    CfiNameRef ovB = t->AddStaticOverlayCfa("B");
    CfiNameRef ovA = t->AddStaticOverlayCfa("A");
    CfiNameRef ba = t->AddBaseAddressCfa(3);
    std::vector<CfiNameRef> order = {s0data, s0, s1, ovA, ovB, ba};
    for (size_t i = 0; i + 1 < order.size(); ++i) {
        EXPECT_TRUE(order[i].CfaLess(order[i + 1])) << i;
        EXPECT_FALSE(order[i + 1].CfaLess(order[i])) << i;
    }
    // A CFA orders before any resource.
    EXPECT_TRUE(ba.Less(r0));
}

struct ResourceCase {
    bool maxq68;
    int accumulators;
    std::vector<std::string> names;
    std::vector<int> bits;
    std::vector<std::string> cfas;
};

std::vector<std::string> WithAccumulators(std::vector<std::string> head, int n,
                                          std::vector<std::string> tail) {
    for (int i = 0; i < n; ++i)
        head.push_back("A[" + std::to_string(i) + "]");
    head.insert(head.end(), tail.begin(), tail.end());
    return head;
}

TEST(TBeCfiResourcesTest, SetOfEachCore) {
    const std::vector<std::string> tail = {"LC[0]", "LC[1]", "DP[0]", "DPC", "GR",
                                           "OFFS",  "BP",    "AP",    "IC"};
    std::vector<std::string> tail68 = tail;
    tail68.push_back("CP");
    ResourceCase cases[] = {
        {true, 16,
         WithAccumulators({"?SP1", "?SP17", "?Ret1", "?Ret16", "?Ret17", "SP", "DP[1]"}, 16,
                          tail68),
         {1, 17, 1, 16, 17, 16, 16},
         {"CFA"}},
        {false, 8,
         WithAccumulators(
             {"?SP1", "?SP17", "?DP1", "?DP17", "?Ret1", "?Ret16", "?Ret17", "SP", "DP[1]"}, 8,
             tail),
         {1, 9, 1, 17, 1, 16, 17, 8, 16},
         {"CFA_?SP17", "CFA_?DP17"}},
        {true, 32,
         WithAccumulators({"?SP1", "?SP17", "?Ret1", "?Ret16", "?Ret17", "SP", "DP[1]"}, 32,
                          tail68),
         {1, 17, 1, 16, 17, 16, 16},
         {"CFA"}},
    };
    for (const ResourceCase& c : cases) {
        SCOPED_TRACE(c.maxq68 ? "MAXQ68" : "MAXQ20");
        TBeCfiResources set(c.maxq68, c.accumulators, nullptr);
        const CfiNameTableRef& t = set.GetTable();
        ASSERT_EQ(t.GetResourceCount(), c.names.size());
        for (uint32_t i = 0; i < c.names.size(); ++i) {
            CfiNameRef r = t.GetResource(i);
            EXPECT_EQ(r.GetResourceName(), c.names[i]) << i;
            if (i < c.bits.size()) {
                EXPECT_EQ(r.GetSize(), c.bits[i]) << c.names[i];
            }
            EXPECT_EQ(r.IsVirtual(), c.names[i].rfind("?Ret", 0) == 0) << c.names[i];
        }
        ASSERT_EQ(t.GetCfaCount(), c.cfas.size());
        for (uint32_t i = 0; i < c.cfas.size(); ++i)
            EXPECT_EQ(t.GetCfa(i).GetDisplayName(), c.cfas[i]);
        EXPECT_EQ(set.GetStackCfa().GetCfaSegmentKind(), 3);
        EXPECT_EQ(set.Lookup(82).GetResourceName(), "?Ret17");
        EXPECT_EQ(set.Lookup(39).GetResourceName(), "SP");
        EXPECT_EQ(set.Lookup(0).GetResourceName(), "A[0]");
        EXPECT_TRUE(set.Lookup(49).IsEmpty());
        EXPECT_EQ(set.Lookup(48).IsEmpty(), !c.maxq68);
        EXPECT_EQ(set.Lookup(77).IsEmpty(), c.maxq68);
        // ?SP17 is SP then ?SP1; ?Ret17 is ?Ret16 then ?Ret1.
        CfiNameRef sp17 = set.Lookup(84);
        ASSERT_EQ(sp17.GetPartCount(), 2u);
        EXPECT_EQ(sp17.GetPart(0).GetResourceName(), "SP");
        EXPECT_EQ(sp17.GetPart(1).GetResourceName(), "?SP1");
        EXPECT_EQ(set.Lookup(82).GetPart(0).GetResourceName(), "?Ret16");
        if (c.maxq68) {
            EXPECT_TRUE(set.GetHardwareStackCfa().IsEmpty());
            EXPECT_EQ(set.GetCoreResource().GetEntry(), set.GetStackCfa().GetEntry());
            EXPECT_EQ(set.GetStackCfa().GetCfaResource().GetResourceName(), "?SP17");
        } else {
            EXPECT_EQ(set.GetHardwareStackCfa().GetCfaSegmentKind(), 14);
            EXPECT_EQ(set.GetCoreResource().GetEntry(), set.GetHardwareStackCfa().GetEntry());
            EXPECT_EQ(set.GetStackCfa().GetCfaResource().GetResourceName(), "?DP17");
            EXPECT_EQ(set.Lookup(81).GetPart(0).GetResourceName(), "DP[1]");
            EXPECT_EQ(set.Lookup(81).GetPart(1).GetResourceName(), "?DP1");
        }
    }
}

TEST(TBeCfiResourcesTest, OtherAccumulatorCountsHaveNoAccumulators) {
    TBeCfiResources set(true, 4, nullptr);
    EXPECT_TRUE(set.Lookup(0).IsEmpty());
    EXPECT_EQ(set.Lookup(32).GetResourceName(), "LC[0]");
}

} // namespace
