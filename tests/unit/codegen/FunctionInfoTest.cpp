// The function information (arguments with a hidden result argument, pushed
// parameters, names) and the code generator's switch tables.

#include "codegen/codegen_support.h"

#include "backend/TBeCallingConvention.h"
#include "codegen/CgVariableTab.h"
#include "codegen/TCgInterface.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

class FunctionInfoTest : public CgTest {
protected:
    struct Maxq {
        TCgInterface target{MaxqConfig({})};
        TBeCallingConvention convention{target};
    };
    std::unique_ptr<CgFunctionInfo> Info(PaType* type, bool pushes = false) {
        CgFunctionInfoSettings settings;
        settings.function = FunctionSymbol("f", type);
        settings.convention = &maxq_.convention;
        settings.pushesParameters = pushes;
        settings.names = {"speed", "no_inline"};
        return std::make_unique<CgFunctionInfo>(settings);
    }
    Maxq maxq_;
};

TEST_F(FunctionInfoTest, AStructureResultComesBackThroughAHiddenFirstArgument) {
    PaType* structure = PaTypeOf(Struct({get_integer_type(ik_long)}));
    auto info = Info(FunctionType(structure, {Int(ik_int), Int(ik_char)}));
    ASSERT_EQ(info->ArgumentCount(), 3u);
    EXPECT_TRUE(info->HasHiddenArgument());
    EXPECT_EQ(info->HiddenArgumentIndex(), 0u);
    PaType* hidden = info->Argument(0)->Type();
    ASSERT_NE(hidden, nullptr);
    EXPECT_EQ(hidden->ReferencedType(), structure);
    EXPECT_EQ(info->Argument(1)->Type(), Int(ik_int));
    EXPECT_EQ(info->Argument(2)->Type(), Int(ik_char));
    ASSERT_NE(info->ArgumentLayout(), nullptr);
    EXPECT_EQ(info->ArgumentLayout()->Count(), 3u);
    EXPECT_TRUE(info->ArgumentLayout()->HasResultPointer());
    EXPECT_EQ(info->VariableTable().ArgumentCount(), 3u);

    auto plain = Info(FunctionType(Int(ik_long), {Int(ik_int)}));
    EXPECT_EQ(plain->ArgumentCount(), 1u);
    EXPECT_FALSE(plain->HasHiddenArgument());
    EXPECT_TRUE(plain->HasName("speed"));
    EXPECT_FALSE(plain->HasName("size"));
}

TEST_F(FunctionInfoTest, PushedParametersAreWalkedOnlyWhenParametersArePushed) {
    PaType* type = FunctionType(PaType::VoidType(), {Int(ik_int), Int(ik_int), Int(ik_int)});
    ToyInterface target;
    for (bool pushes : {false, true}) {
        auto info = Info(type, pushes);
        CgVariableTab& table = info->VariableTable();
        CgVariableLocation* parameters[3];
        for (uint32_t i = 0; i < 3; ++i)
            parameters[i] =
                table.NewParameterLocation(Int(ik_int), nullptr, i, *info->Argument(i), 0);
        CgVariableLocation* slot = table.NewWorkSegmentLocation(Int(ik_int), nullptr, 0);
        table.NewStorage(slot, CgLocationConstants::kFrame, target);
        table.PushParameterToFrame(parameters[1], slot);
        BeFunctionInfo::PushedParameter walk;
        if (!pushes) {
            EXPECT_FALSE(info->NextPushedParameter(walk));
            continue;
        }
        ASSERT_TRUE(info->NextPushedParameter(walk));
        EXPECT_EQ(walk.index, 2u);
        EXPECT_EQ(walk.parameter, parameters[1]);
        EXPECT_EQ(walk.frameCopy, slot);
        EXPECT_FALSE(info->NextPushedParameter(walk));
    }
}

TEST_F(FunctionInfoTest, SwitchTablesKeepTheirCasesAndOneDefault) {
    CgLabelCvm first(15), second(15), other(15);
    CgSwitchTableInsert table(0);
    EXPECT_EQ(table.CaseCount(), 0u);
    EXPECT_EQ(table.DefaultTarget(), nullptr);
    EXPECT_EQ(table.DefaultLabel(), nullptr);
    table.InsertDefault(&first);
    EXPECT_EQ(table.DefaultLabel(), first.Label());
    EXPECT_EQ(Errors([&] { table.InsertDefault(&second); }),
              "[CoreUtil/General]: Default label already inserted");
    EXPECT_EQ(table.DefaultTarget(), &second) << "the later default replaces the earlier";

    SsValue seven = SsValue::FromInt(MaxqScalarType(3), 7);
    EXPECT_EQ(table.InsertCase(&other, seven), 1u);
    EXPECT_EQ(table.CaseTarget(0), &other);
    EXPECT_EQ(table.CaseLabel(0), other.Label());
    SsValue read = SsValue::FromInt(MaxqScalarType(3), 0);
    table.CaseValue(0, read);
    EXPECT_EQ(read.ToWord(0), 7u);
    CgCvm* target = &first;
    for (uint64_t bad : {uint64_t{1}, uint64_t{1} << 32}) {
        EXPECT_EQ(Errors([&] { target = table.CaseTarget(bad); }),
                  "[CoreUtil/General]: index out of range");
        EXPECT_EQ(target, &first) << "the report ends the compilation";
    }
}

} // namespace
