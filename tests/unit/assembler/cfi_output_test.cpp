#include "asm_support.h"

#include "assembler/AcSegmentHandler.h"
#include "assembler/ApCfiOutput.h"
#include "cfi/ACfiNames.h"

namespace {

// The CFI output reports a segment's type in the object format's numbering,
// which the names blocks turn back into the segment kind the segment was
// declared with.
TEST_F(AsmTest, CfiSegmentTypesRoundTripToTheDeclaredKind) {
    struct Case {
        const char* name;
        int kind;
        uint16_t objectType;
    };
    const Case cases[] = {{"OVC", 1, 1}, {"OVK", 2, 7}, {"OVD", 3, 2}, {"OVX", 13, 3}, {"OVI", 14, 4}};
    for (const Case& c : cases)
        AcGetState()->segmentHandler->OpenNamed(c.name, nullptr, c.kind, 0, true, nullptr, 1,
                                                DiSourceRange());
    for (const Case& c : cases) {
        uint16_t type = 0xFFFF;
        ASSERT_TRUE(ApCfiOutputBuilder::Instance().FindSegmentType(c.name, type)) << c.name;
        EXPECT_EQ(type, c.objectType) << c.name;
        EXPECT_EQ(ACfiSegmentTypeToKind(type), c.kind) << c.name;
    }
    uint16_t type = 0;
    EXPECT_FALSE(ApCfiOutputBuilder::Instance().FindSegmentType("NOSEG", type));
}

}  // namespace
