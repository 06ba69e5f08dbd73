// The intrinsic functions: which marked functions the table declares, and the
// intrinsic nodes that their calls become.
#include "codegen/codegen_support.h"

#include "backend/TBeCallingConvention.h"
#include "codegen/CgCvm.h"
#include "codegen/CgCvmFactory.h"
#include "codegen/CgCvmForest.h"
#include "codegen/TCgInterface.h"
#include "parser/PaKeywords.h"
#include "parser/qor/symbol_tbl.h"
#include "target/maxq/TaIntrinsicHandler.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

class IntrinsicTest : public CgTest {
protected:
    void SetUp() override {
        CgTest::SetUp();
        InstallTargetControl();
        // The function attribute __intrinsic, as a keyword of a fresh symbol
        // table.
        sym_tbl_init();
        symbol_tbl_reset();
        symbol_tbl_init_for_trans_unit();
        PaRegisterKeyword(PaKeywordTable::kObjectAttribute, false, "__intrinsic", 0, false, true,
                          nullptr);
    }
    void TearDown() override {
        PaClearKeywordTables();
        CgTest::TearDown();
    }
    static PaType* Float() { return PaTypeOf(get_float_type(fk_float)); }
    static PaSymbol* Marked(const char* name, PaType* type) {
        PaSymbol* symbol = FunctionSymbol(name, type);
        symbol->AsFunctionSymbol()->SetAttribute0();
        return symbol;
    }
    // The id of the function's intrinsic, -1 when it is none.
    static int32_t Id(PaSymbol* function) {
        int32_t id = -1;
        return TaIntrinsicHandler::Instance().IsIntrinsic(function, id) ? id : -1;
    }
};

TEST_F(IntrinsicTest, MarkedFunctionsWithADeclaredSignature) {
    PaType* uns = Int(ik_unsigned_int);
    PaType* schar = Int(ik_signed_char);
    PaType* voidType = PaType::VoidType();
    struct Case {
        const char* name;
        PaType* type;
        bool marked;
        int32_t id;
    } cases[] = {
        {"fabs", FunctionType(Float(), {Float()}), true, 12},
        {"fabs", FunctionType(Float(), {Float()}), false, -1},
        {"__no_operation", FunctionType(voidType, {}), true, 0},
        {"__swap_bytes", FunctionType(uns, {uns}), true, 4},
        // A signed parameter is another signature: an ordinary function.
        {"__swap_bytes", FunctionType(Int(ik_int), {Int(ik_int)}), true, -1},
        {"__daddexp", FunctionType(Float(), {Float(), schar}), true, 11},
        {"__daddexp", FunctionType(Float(), {schar, Float()}), true, -1},
        {"__get_interrupt_state", FunctionType(Int(ik_unsigned_char), {}), true, 6},
        {"__no_such_intrinsic", FunctionType(voidType, {}), true, -1},
    };
    for (const Case& c : cases) {
        PaSymbol* symbol = c.marked ? Marked(c.name, c.type) : FunctionSymbol(c.name, c.type);
        EXPECT_EQ(Id(symbol), c.id) << c.name;
    }
}

// Declarations may share a name; the first registered one that matches wins.
TEST_F(IntrinsicTest, FirstMatchingDeclarationWins) {
    TtIntrinsicHandler table;
    for (int32_t id : {7, 8, 9}) {
        IntrinsicDescriptorHandle handle = IntrinsicDescriptorHandle::Make(id, "f", 3, 0);
        handle.AddArgument(id == 7 ? 4 : 3, 1);
        table.Register(handle);
    }
    int32_t id = -1;
    EXPECT_TRUE(table.IsIntrinsic(Marked("f", FunctionType(Int(ik_int), {Int(ik_int)})), id));
    EXPECT_EQ(id, 8);
    IntrinsicDescriptorHandle found = table.Find(Marked("f", FunctionType(Int(ik_int), {})));
    EXPECT_FALSE(found.IsDeclared());
    // Not marked: the symbol's own descriptor, never a declaration.
    found = table.Find(FunctionSymbol("f", FunctionType(Int(ik_int), {Int(ik_int)})));
    ASSERT_TRUE(found);
    EXPECT_FALSE(found.IsDeclared());
    EXPECT_EQ(found->argumentFlags, std::vector<int32_t>{2});
}

TEST_F(IntrinsicTest, CallsBecomeIntrinsicNodes) {
    auto* target = new TCgInterface(MaxqConfig({}));
    CgCvmFactory factory(new TBeCallingConvention(*target), target);
    PaType* type = FunctionType(Float(), {Float()});
    std::unique_ptr<CgCvmForest> forest(
        factory.CreateForest(FunctionSymbol("g", type), nullptr, BeForestSettings()));
    auto call = [&](PaSymbol* callee) {
        CgCvm* end = factory.OperatorCvm(2, nullptr, nullptr, nullptr);
        CgCvm* value = factory.ConstCvm(Int(ik_int), SsValue::FromInt(MaxqScalarType(3), 1));
        CgCvm* arguments = factory.OperatorCvm(44, Float(), end, value);
        BeCallParts parts;
        parts.calleeType = type;
        return factory.FCallCvm(Float(), factory.FunctionCvm(type, callee), arguments, parts, 3);
    };
    CgCvm* intrinsic = call(Marked("fabs", type));
    ASSERT_EQ(intrinsic->Kind(), 1);
    EXPECT_EQ(intrinsic->First()->Kind(), 44);
    EXPECT_EQ(target->TerminalOf(*intrinsic, DiSourceRange()), 210);
    CgCvm* ordinary = call(FunctionSymbol("fabs", type));
    EXPECT_EQ(ordinary->Kind(), 3);
    factory.AddStatement(factory.OperatorCvm(47, Float(), intrinsic, nullptr));
    factory.AddStatement(factory.OperatorCvm(47, Float(), ordinary, nullptr));
}

} // namespace
