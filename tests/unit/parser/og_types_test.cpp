// The debug type handler over front-end types, and the Pelix type records
// written from its pending records.

#include "output/OgNameHandler.h"
#include "output/OgSettings.h"
#include "output/OgTypeHandler.h"
#include "output/pelix/OgPelixRecords.h"
#include "output/pelix/OgPelixTypes.h"
#include "parser/pa_test_support.h"

#include <gtest/gtest.h>

namespace {

using Bytes = std::vector<uint8_t>;

class OgTypesTest : public PaIlTest {
protected:
    // The type records of every pending type, in order.
    Bytes Records(OgTypeHandler& types, int pelixLevel = 3) {
        OgPelixRecords records(true);
        Bytes b;
        OgPelixTypes writer(records, b, types, types.NameHandler(), pelixLevel, settings);
        types.ForEachPending(writer);
        return b;
    }
    OgSettingsConcrete settings;
};

TEST_F(OgTypesTest, PrimitiveTypesTakeNoIndex) {
    OgTypeHandler types(9);
    EXPECT_EQ(types.GetTypeIndex(Int(ik_int)), 6u);
    EXPECT_EQ(types.GetTypeIndex(Int(ik_unsigned_char)), 1u);
    EXPECT_EQ(types.GetTypeIndex(Int(ik_long)), 8u);
    EXPECT_EQ(types.GetTypeIndex(PaType::VoidType()), 12u);
    EXPECT_TRUE(Records(types).empty());
    EXPECT_EQ(types.GetKnownTypeIndex(Int(ik_int)), 6u);
}

TEST_F(OgTypesTest, TheFirstConstructedTypeIs100) {
    OgTypeHandler types(9);
    OgNameHandler names(types);
    types.SetNameHandler(&names);
    PaType* constInt = Int(ik_int)->WithConst();
    EXPECT_EQ(types.GetTypeIndex(constInt), 100u);
    EXPECT_EQ(types.GetTypeIndex(constInt), 100u);
    // const int: a qualified object type over int (6) that adds const.
    EXPECT_EQ(Records(types), (Bytes{0x4A, 100, 0x2A, 0xFF, 6, 0, 0, 0, 0x01, 4, 0, 0, 0, 0}));
}

TEST_F(OgTypesTest, ReferredTypesComeFirst) {
    OgTypeHandler types(9);
    PaType* pointer = Int(ik_int)->WithConst()->PointerTo();
    uint32_t index = types.GetTypeIndex(pointer);
    EXPECT_EQ(index, 100u);
    // The pointer takes its index first; its record follows that of const int.
    Bytes b = Records(types);
    ASSERT_EQ(b.size(), 14u + 4u);
    EXPECT_EQ(Bytes(b.begin(), b.begin() + 3), (Bytes{0x4A, 101, 0x2A}));
    EXPECT_EQ(Bytes(b.end() - 4, b.end()), (Bytes{0x4A, 100, 0x0F, 101}));
}

TEST_F(OgTypesTest, PlainCharIsNarrowedAtLevel7) {
    EXPECT_EQ(OgTypeHandler::PrimitiveTypeCode(Int(ik_char), false), 54u);
    // The MAXQ plain char is unsigned.
    EXPECT_EQ(OgTypeHandler::PrimitiveTypeCode(Int(ik_char), true), 1u);
    OgTypeHandler level7(7);
    EXPECT_EQ(level7.GetTypeIndex(Int(ik_char)), 1u);
    OgTypeHandler level8(8);
    EXPECT_EQ(level8.GetTypeIndex(Int(ik_char)), 54u);
}

TEST_F(OgTypesTest, AFunctionRecordNamesItsResultType) {
    OgTypeHandler types(9);
    a_type* routine = alloc_type(tk_routine);
    routine->variant.routine.return_type = get_integer_type(ik_long);
    EXPECT_EQ(types.GetTypeIndex(PaTypeOf(routine)), 100u);
    // A function record: index 100, then the result type long (8).
    Bytes b = Records(types);
    ASSERT_GE(b.size(), 4u);
    EXPECT_EQ(Bytes(b.begin(), b.begin() + 4), (Bytes{0x4A, 100, 0x14, 8}));
}

} // namespace

namespace {

// A lowered type that carried a pointer to member: the record is a pointer
// to member (class, member type) that names the lowered type as its third
// index.
TEST_F(OgTypesTest, AnUnloweredPointerToMemberNamesItsLoweredType) {
    OgTypeHandler types(9);
    OgNameHandler names(types);
    types.SetNameHandler(&names);
    a_type* cls = Struct({get_integer_type(ik_int)});
    a_type* ptm = alloc_type(tk_ptr_to_member);
    ptm->variant.ptr_to_member.class_type = cls;
    ptm->variant.ptr_to_member.type = get_integer_type(ik_int);
    a_type* lowered = alloc_type(tk_typeref);
    lowered->variant.typeref.type = get_integer_type(ik_int);
    lowered->variant.typeref.second_type = ptm;
    EXPECT_EQ(types.GetTypeIndex(PaTypeOf(lowered)), 100u);
    Bytes b = Records(types);
    ASSERT_GE(b.size(), 6u);
    EXPECT_EQ(Bytes(b.end() - 6, b.end()), (Bytes{0x4A, 100, 0x32, 101, 6, 6}));
    // Without the carried type the same typeref is plain int.
    a_type* plain = alloc_type(tk_typeref);
    plain->variant.typeref.type = get_integer_type(ik_int);
    EXPECT_EQ(types.GetTypeIndex(PaTypeOf(plain)), 6u);
}

} // namespace
