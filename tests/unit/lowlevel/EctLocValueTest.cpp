// Location values: interning by width and address, the decomposition of a
// location or base address plus constants, and printing.

#include "lowlevel/flow/EctValueNumberImpl.h"

#include "codegen/CgAddress.h"
#include "lowlevel/graph/EbkLabel.h"
#include "parser/qor_specific/PaSymbolQor.h"

#include <gtest/gtest.h>

namespace {

using Ref = EctValueNumberRef;
using C = EctValueConstants;

// Carries one fixed name, so the printed form of a location built on it can be compared with a
// literal.
class NamedSymbol : public PaSymbol {
public:
    const char* Name() override { return "table"; }
};

Ref K(uint64_t value) {
    return EctValueNumber::MakeConstantData(value);
}

TEST(EctLocValueTest, LocationsAreInternedByWidthAndAddress) {
    // Static, so the pointer that goes into the address stays valid for the whole run, also for an
    // interned location that outlives this body.
    static EbkLabel label;
    CgAddress address = CgAddress::MakeLabel(&label, 0, 1, 3);
    Ref a = Ref::MakeLocation(16, address);
    Ref b = Ref::MakeLocation(16, address);
    EXPECT_TRUE(Ref::IsSame(a, b));
    EXPECT_TRUE(a.IsLocation());
    EXPECT_TRUE(a->IsStatic());
    EXPECT_EQ(a->GetWidth(), 16);
    EXPECT_EQ(a->GetLocation(), address);
    EXPECT_FALSE(Ref::IsSame(a, Ref::MakeLocation(17, address)));
    EXPECT_TRUE(a->IsEqual(b));
    // Both values are 16 bits wide, so it is the kind of value that makes them unequal, not the
    // width.
    EXPECT_FALSE(a->IsEqual(Ref::MakeBaseAddress(16, "SP0", false)));
    EXPECT_FALSE(Ref().IsLocation());
    EXPECT_EQ(a.ToString(), "???DummyLabelName???");
}

TEST(EctLocValueTest, DecomposeALocationPlusConstants) {
    static NamedSymbol symbol;
    CgAddress address = CgAddress::MakeSymbol(&symbol, nullptr, 0, 0, 1, 0);
    Ref location = Ref::MakeLocation(16, address);
    EXPECT_EQ(location.ToString(), "table");

    CgAddress out;
    Ref offset;
    // ASSERT ends the test on failure, since the checks that follow read the address and offset a
    // successful call fills in.
    ASSERT_TRUE(Ref::DecomposeLocation(location.Add(K(4)), out, offset));
    EXPECT_EQ(out, address);
    EXPECT_TRUE(offset.IsConstantEqual(4));
    // A bare location still yields an offset, the constant 0; without that write the 4 from the
    // call above would remain.
    ASSERT_TRUE(Ref::DecomposeLocation(location, out, offset));
    EXPECT_TRUE(offset.IsConstantEqual(0));
    ASSERT_TRUE(Ref::DecomposeLocation(location.Add(K(4)).Add(K(6)), out, offset));
    EXPECT_TRUE(offset.IsConstantEqual(10));
    // A mask that keeps every bit of the symbol's 16-bit address is seen
    // through; one that clears bits is not.
    Ref masked = EctValueNumber::CreateBinaryWidth(C::OpAnd, 16, location, K(0xFFFF));
    ASSERT_TRUE(Ref::DecomposeLocation(masked.Add(K(2)), out, offset));
    EXPECT_TRUE(offset.IsConstantEqual(2));
    Ref narrow = EctValueNumber::CreateBinaryWidth(C::OpAnd, 16, location, K(0xFF));
    EXPECT_FALSE(Ref::DecomposeLocation(narrow, out, offset));
    // Anything else fails.
    EXPECT_FALSE(Ref::DecomposeLocation(location.Add(Ref::MakeUnknown(16)), out, offset));
    // A constant alone has no location in it, and the empty handle below must give false as well
    // instead of being dereferenced.
    EXPECT_FALSE(Ref::DecomposeLocation(K(4), out, offset));
    EXPECT_FALSE(Ref::DecomposeLocation(Ref(), out, offset));
}

TEST(EctLocValueTest, DecomposeABaseAddressPlusConstants) {
    Ref sp = Ref::MakeBaseAddress(16, "SP0", false);
    std::string name;
    Ref offset;
    ASSERT_TRUE(Ref::DecomposeBaseAddress(sp.Add(K(3)), name, offset));
    EXPECT_EQ(name, "SP0");
    EXPECT_TRUE(offset.IsConstantEqual(3));
    ASSERT_TRUE(Ref::DecomposeBaseAddress(sp.Add(K(3)).Add(K(5)), name, offset));
    EXPECT_TRUE(offset.IsConstantEqual(8));
    // Cutting SP0 to its low 8 bits loses part of the address, so no name plus offset can describe
    // the result.
    EXPECT_FALSE(Ref::DecomposeBaseAddress(
        EctValueNumber::CreateBinaryWidth(C::OpAnd, 16, sp, K(0xFF)), name, offset));
}

} // namespace
