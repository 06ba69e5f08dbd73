// Interned addresses: one handle per key, the key order's treatment of the
// location number, names, and the null address.

#include "codegen/codegen_support.h"

#include "codegen/CgAddress.h"
#include "lowlevel/graph/EbkLabel.h"
#include "output/OgAsmLabel.h"
#include "parser/qor_specific/PaSymbolQor.h"

#include <gtest/gtest.h>

namespace {

class NamedSymbol : public PaSymbol {
public:
    const char* Name() override { return "counter"; }
};

class FixedLabel : public OgAsmLabel {
public:
    const std::string& AsmName() override { return name_; }
    const std::string& Name() const override { return name_; }
    uint8_t IsExternal() const override { return 0; }
    uint8_t IsUsed() const override { return 1; }

private:
    std::string name_ = "?L12";
};

TEST_F(CgTest, AddressesAreInternedByKey) {
    NamedSymbol symbol;
    PaType* type = Int(ik_int);
    CgAddress a = CgAddress::MakeSymbol(&symbol, type, 3, 0, 1, 41);
    uint32_t count = CgAddress::InternedCount();
    CgAddress b = CgAddress::MakeSymbol(&symbol, type, 3, 0, 1, 41);
    EXPECT_EQ(a, b);
    EXPECT_EQ(CgAddress::InternedCount(), count);
    EXPECT_EQ(a.Serial(), b.Serial());
    // The number does not take part for static keys...
    EXPECT_EQ(CgAddress::MakeSymbol(&symbol, type, 3, 0, 1, 99), a);
    // ...but does for keys that are not static.
    CgAddress c = CgAddress::MakeSymbol(&symbol, type, 3, 0, 0, 41);
    CgAddress d = CgAddress::MakeSymbol(&symbol, type, 3, 0, 0, 42);
    EXPECT_NE(c, d);
    EXPECT_NE(c, a);
    EXPECT_EQ(CgAddress::InternedCount(), count + 2);
    EXPECT_EQ(d.Serial(), count + 1);
    // Instance and flag A tell addresses apart.
    EXPECT_NE(CgAddress::MakeSymbol(&symbol, type, 4, 0, 1, 41), a);
    EXPECT_NE(CgAddress::MakeSymbolNoSize(&symbol, type, 3, 1, 1), a);
    EXPECT_EQ(a.GetSymbol(), &symbol);
    EXPECT_EQ(a.GetType(), type);
    EXPECT_EQ(a.GetFlagB(), 1);
}

TEST_F(CgTest, NullAddressAndNames) {
    CgAddress null;
    EXPECT_TRUE(null.IsNull());
    EXPECT_EQ(null.GetFlagA(), 1);
    EXPECT_EQ(null, CgAddress());
    // Instance and flags do not make an address non-null; any object does.
    EXPECT_TRUE(CgAddress::MakeSymbol(nullptr, nullptr, 5, 0, 0, 0).IsNull());
    EXPECT_FALSE(CgAddress::MakeSymbol(nullptr, Int(ik_int), 0, 0, 0, 0).IsNull());

    EbkLabel label;
    CgAddress labelled = CgAddress::MakeLabel(&label, 0, 1, 7);
    EXPECT_FALSE(labelled.IsNull());
    EXPECT_EQ(labelled.GetName(nullptr), "???DummyLabelName???");
    FixedLabel name;
    label.nameObject = &name;
    EXPECT_EQ(labelled.GetName(nullptr), "?L12");
    EXPECT_EQ(labelled.GetLabelName(nullptr), &name);
    EXPECT_EQ(CgAddress::MakeWithLabel(&label, 0, 1), labelled); // static: the number is ignored

    CgConstantObject constant("?Constant_0");
    EXPECT_EQ(CgAddress::MakeConstant(&constant, nullptr, 1, 1, 3).GetName(nullptr), "?Constant_0");
    NamedSymbol symbol;
    EXPECT_EQ(CgAddress::MakeSymbol(&symbol, nullptr, 0, 0, 1, 0).GetName(nullptr), "counter");
    EXPECT_EQ(Errors([&] { null.GetName(nullptr); }), "[CoreUtil/General]: Unknown location type.");
    EXPECT_EQ(Errors([&] { CgAddress::MakeLabel(&label, 0, 0, 1).GetLabelName(nullptr); }),
              "[CoreUtil/General]: It must be static to get a label");
}

} // namespace
