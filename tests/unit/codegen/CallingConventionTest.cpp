// The MAXQ calling convention: register assignment by argument class, stack
// placement, ordering, hidden result pointers, the registers a call changes
// and a function preserves, and the parst queries.

#include "codegen/codegen_support.h"

#include "backend/BeParst.h"
#include "backend/TBeCallingConvention.h"
#include "codegen/TCgInterface.h"
#include "parser/PaKeywords.h"
#include "parser/qor/symbol_tbl.h"
#include "target/maxq/TEbkHandlers.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

class CallingConventionTest : public CgTest {
protected:
    void SetUp() override {
        CgTest::SetUp();
        // The function type attributes __interrupt (0) and __task (3), as
        // keywords of a fresh symbol table.
        sym_tbl_init();
        symbol_tbl_reset();
        symbol_tbl_init_for_trans_unit();
        PaRegisterKeyword(PaKeywordTable::kTypeAttribute, false, "__interrupt", 0, true, true,
                          nullptr);
        PaRegisterKeyword(PaKeywordTable::kTypeAttribute, false, "__task", 3, true, true, nullptr);
    }
    void TearDown() override {
        PaClearKeywordTables();
        CgTest::TearDown();
    }

    struct Convention {
        TaTargetConfig config;
        TCgInterface target;
        TBeCallingConvention convention;
        explicit Convention(std::vector<const char*> options)
            : config(MaxqConfig(options)), target(config), convention(target) {}
    };

    // Lays out arguments of the given types; the MAXQ registers of each, or
    // "stack N" with its stack size.
    std::vector<std::string> Layout(Convention& c, std::vector<PaType*> types) {
        arguments_.clear();
        std::vector<BeFunctionArgument*> list;
        for (size_t i = 0; i < types.size(); ++i) {
            arguments_.push_back(std::make_unique<CgFunctionArgument>(i, types[i]));
            list.push_back(arguments_.back().get());
        }
        layout_ = c.convention.CreateArgumentLayout(nullptr, list, false, 0);
        std::vector<std::string> out;
        for (BeFunctionArgument* argument : list) {
            int32_t set = -1;
            uint32_t size = 0, padding = 0;
            if (argument->GetRegister(set)) {
                std::string text;
                TaRegisterMask registers = c.target.RegisterSetOfClass(set);
                for (int r = 0; r < 32; ++r)
                    if (registers.Contains(r))
                        text += (text.empty() ? "A" : ":A") + std::to_string(r);
                out.push_back(text);
            } else if (argument->GetStackPlacement(size, padding)) {
                out.push_back("stack " + std::to_string(size) + "+" + std::to_string(padding));
            }
        }
        return out;
    }
    PaType* Function(PaType* result) {
        a_type* routine = alloc_type(tk_routine);
        routine->variant.routine.return_type = result->IlType();
        return PaTypeOf(routine);
    }

    std::vector<std::unique_ptr<CgFunctionArgument>> arguments_;
    std::unique_ptr<BeArgLayoutConcrete> layout_;
};

TEST_F(CallingConventionTest, ArgumentsTakeTheFirstFreeAccumulatorsOfTheirClass) {
    Convention c({"--accumulators=8"});
    PaType* ch = Int(ik_char);
    PaType* in = Int(ik_int);
    PaType* lg = Int(ik_long);
    EXPECT_EQ(Layout(c, {ch, lg, ch}), (std::vector<std::string>{"A0", "A2:A3", "A1"}));
    EXPECT_EQ(Layout(c, {in, in, in, in, in}),
              (std::vector<std::string>{"A0", "A1", "A2", "A3", "stack 2+0"}));
    EXPECT_EQ(Layout(c, {lg, lg, lg}), (std::vector<std::string>{"A0:A1", "A2:A3", "stack 4+0"}));
    // A 3-byte structure has no class: the stack, rounded to 4 bytes.
    PaType* three = PaTypeOf(Struct({get_integer_type(ik_char), get_integer_type(ik_char),
                                     get_integer_type(ik_char)}));
    EXPECT_EQ(Layout(c, {three, ch}), (std::vector<std::string>{"stack 4+0", "A0"}));
    // Register arguments come first, each part in its order.
    EXPECT_EQ(layout_->OrderAt(0), 1u);
    EXPECT_EQ(layout_->OrderAt(1), 0u);

    Convention wide({"--accumulators=16"});
    EXPECT_EQ(Layout(wide, {in, in, in, in, in}),
              (std::vector<std::string>{"A0", "A1", "A2", "A3", "A4"}));
    Convention maxq68({"--core=MAXQ68", "--accumulators=8"});
    EXPECT_EQ(Layout(maxq68, {ch, lg, ch}), (std::vector<std::string>{"A0", "A2:A3", "A1"}));
}

TEST_F(CallingConventionTest, ResultsAndResultPointers) {
    Convention c({});
    PaType* lg = Int(ik_long);
    PaType* structure = PaTypeOf(Struct({get_integer_type(ik_long)}));
    // A 4-byte structure comes back through a hidden pointer, a long in
    // registers, and a function without result has none.
    PaType* hidden = c.convention.ResultPointerTypeOf(Function(structure), structure);
    ASSERT_NE(hidden, nullptr);
    EXPECT_EQ(hidden->ReferencedType(), structure);
    EXPECT_EQ(c.convention.ResultPointerTypeOf(Function(lg), lg), nullptr);
    EXPECT_EQ(c.convention.ResultPointerTypeOf(nullptr, PaType::VoidType()), nullptr);
    EXPECT_FALSE(c.convention.ResultPointerLast(nullptr));
    EXPECT_EQ(c.convention.ReturnRegisterCode(Function(lg)), 71);
    EXPECT_EQ(c.convention.ReturnRegisterCode(Function(Int(ik_char))), 1);
    // The structure's address comes back in A[0].
    EXPECT_EQ(c.convention.ReturnRegisterCode(Function(structure)), 36);
}

TEST_F(CallingConventionTest, ScratchAndPreservedRegisters) {
    Convention c({"--accumulators=8"});
    PaType* in = Int(ik_int);
    Layout(c, {in, Int(ik_long)}); // A[0]; A[2]:A[3]
    TBeCallingConvention& cc = c.convention;
    TaRegisterMask scratch = cc.ScratchRegisters();
    for (int32_t reg : std::initializer_list<int32_t>{0, 3, TaReg::GR, TaReg::DP0, TaReg::AP, TaReg::CP})
        EXPECT_TRUE(scratch.Contains(reg)) << reg;
    for (int32_t reg : std::initializer_list<int32_t>{4, TaReg::DP1, TaReg::SP, TaReg::IC})
        EXPECT_FALSE(scratch.Contains(reg)) << reg;
    EXPECT_FALSE(cc.IsPreserved(2, *layout_));
    EXPECT_TRUE(cc.IsPreserved(5, *layout_));
    TaRegisterMask rest;
    EXPECT_TRUE(cc.ScratchRegistersWithoutArguments(*layout_, rest));
    EXPECT_FALSE(rest.Contains(0));
    EXPECT_FALSE(rest.Contains(2));
    EXPECT_FALSE(rest.Contains(3));
    EXPECT_TRUE(rest.Contains(1));
    std::vector<uint32_t> clobber, argumentMask;
    EXPECT_FALSE(cc.CallRegisterMasks(*layout_, clobber, argumentMask));
    // A[0] is units 0-1, A[2]:A[3] units 4-7; GR is unit 68.
    EXPECT_EQ(argumentMask[0], 0xF3u);
    EXPECT_EQ(clobber[0], 0xFFu);
    EXPECT_TRUE(clobber[2] & (1u << (68 - 64)));

}

// The preserved set of a function's information record, filled once its
// interrupt and task flags are known.
TEST_F(CallingConventionTest, PreservedRegistersOfAFunction) {
    Convention c({"--accumulators=16"});
    Layout(c, {Int(ik_int), Int(ik_long)}); // A[0]; A[2]:A[3]
    auto fill = [&](Convention& conv, bool interrupt, bool task) {
        TEbkFunctionInfo info;
        info.isInterrupt = interrupt;
        info.isTask = task;
        info.FillPreservedRegisters(conv.convention, *layout_);
        return info.preservedRegisters;
    };
    TaRegisterMask all = fill(c, true, false);
    for (int32_t reg = 0; reg <= TaReg::CP; ++reg)
        EXPECT_TRUE(all.Contains(reg)) << reg;
    EXPECT_FALSE(all.Contains(TaReg::CP + 1));
    // A task saves nothing, even when it is also an interrupt function.
    TaRegisterMask none = fill(c, true, true);
    EXPECT_EQ(none.words[0] | none.words[1], 0u);

    TaRegisterMask plain = fill(c, false, false);
    for (int32_t reg : {int32_t(TaReg::DP1), int32_t(TaReg::SP), 8, 15, int32_t(TaReg::IC)})
        EXPECT_TRUE(plain.Contains(reg)) << reg;
    // The scratch accumulators (A[4]-A[7] too with 16 of them), the argument
    // registers and the other scratch registers.
    for (int32_t reg : {0, 1, 2, 3, 4, 7, int32_t(TaReg::GR), int32_t(TaReg::DP0),
                        int32_t(TaReg::AP), int32_t(TaReg::CP)})
        EXPECT_FALSE(plain.Contains(reg)) << reg;

    // On MAXQ68 DP[1] is an ordinary scratch pointer.
    Convention maxq68({"--core=MAXQ68", "--accumulators=8"});
    Layout(maxq68, {Int(ik_int)});
    TaRegisterMask plain68 = fill(maxq68, false, false);
    EXPECT_FALSE(plain68.Contains(TaReg::DP1));
    EXPECT_TRUE(plain68.Contains(TaReg::SP));
    EXPECT_TRUE(plain68.Contains(4));
    EXPECT_FALSE(plain68.Contains(0));
}

TEST_F(CallingConventionTest, PinnedArgumentsKeepTheirPlaces) {
    std::vector<std::unique_ptr<CgFunctionArgument>> args;
    std::vector<BeFunctionArgument*> list;
    for (uint32_t i = 0; i < 4; ++i) {
        args.push_back(std::make_unique<CgFunctionArgument>(i));
        args.back()->SetStackPlacement(2, 0);
        list.push_back(args.back().get());
    }
    args[3]->SetRegister(12);
    BeArgLayoutConcrete layout(list, false, 0);
    layout.Pin(2, 0);
    layout.Pin(1, 1);
    layout.Order();
    // Free 0 and 3 fill the free places after the pinned ones; then the
    // register argument moves to the front.
    EXPECT_EQ(layout.OrderAt(0), 3u);
    EXPECT_EQ(layout.OrderAt(1), 2u);
    EXPECT_EQ(layout.OrderAt(2), 1u);
    EXPECT_EQ(layout.OrderAt(3), 0u);
}

TEST_F(CgTest, ParstQueries) {
    struct Case {
        int32_t parst, size;
        bool pointer, intPointer, scalar;
        int32_t toUnsigned, toSigned;
    };
    const Case cases[] = {
        {1, 1, false, false, true, 2, 1},    {4, 2, false, false, true, 4, 3},
        {6, 4, false, false, true, 6, 5},    {8, 8, false, false, true, 8, 7},
        {9, 4, false, false, true, 31, 31},  {10, 8, false, false, true, 31, 31},
        {15, 0, false, false, false, 31, 31}, {18, 2, true, false, true, 31, 31},
        {25, 1, true, false, true, 31, 31},  {26, 1, true, true, true, 31, 31},
        {29, 2, true, false, true, 31, 31},  {30, 2, true, true, true, 31, 31},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ParstSize(c.parst), c.size) << c.parst;
        EXPECT_EQ(ParstSizeInBits(c.parst), 8 * c.size) << c.parst;
        EXPECT_EQ(ParstIsPointer(c.parst), c.pointer) << c.parst;
        EXPECT_EQ(ParstIsIntPointer(c.parst), c.intPointer) << c.parst;
        EXPECT_EQ(ParstIsScalar(c.parst), c.scalar) << c.parst;
        EXPECT_EQ(ParstToUnsigned(c.parst), c.toUnsigned) << c.parst;
        EXPECT_EQ(ParstToSigned(c.parst), c.toSigned) << c.parst;
    }
    EXPECT_TRUE(ParstIsSigned(3));
    EXPECT_FALSE(ParstIsSigned(28));
    EXPECT_EQ(Errors([] { ParstSize(11); }), "[CoreUtil/General]: Unexpected basic type to size.");
    EXPECT_EQ(Errors([] { ParstIsSigned(9); }), "[CoreUtil/General]: Unexpected non-integer type.");
}

} // namespace
