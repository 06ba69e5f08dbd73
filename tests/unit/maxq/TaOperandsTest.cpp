#include "maxq/maxq_support.h"

#include "target/maxq/TaLibRoutineTable.h"
#include "target/maxq/TaRegisters.h"
#include "target/maxq/TaValue.h"

namespace {

class TaOperandsTest : public MaxqTest {};

TaOp* Form(TaOpReg* reg, int form) {
    switch (form) {
    case 0: return reg->Indirect();
    case 1: return reg->PostIncrement();
    case 2: return reg->PostDecrement();
    case 3: return reg->PreIncrement();
    default: return reg->PreDecrement();
    }
}

TEST_F(TaOperandsTest, SharedRegistersAndFreeOperands) {
    TaOpReg* a3 = GetTaOpReg(3, 16);
    EXPECT_EQ(GetTaOpReg(3, 16), a3);
    EXPECT_TRUE(a3->IsPermanent());
    EXPECT_FALSE(a3->IsFree());
    EXPECT_NE(GetTaOpReg(3, 8), a3);
    EXPECT_EQ(GetTaOpReg(TaReg::OFFS, 8), GetTaOpReg(TaReg::OFFS, 8));

    // @DP[0] has no resource: a new free operand each time.
    TaOpReg* p = GetTaOpReg(TaReg::AtDP0, 16);
    TaOpReg* q = GetTaOpReg(TaReg::AtDP0, 16);
    EXPECT_NE(p, q);
    EXPECT_TRUE(p->IsFree() && q->IsFree());
    EXPECT_EQ(TaOp::Container().Collect(), 2u);
    // A sweep never touches the shared operands.
    EXPECT_EQ(GetTaOpReg(3, 16), a3);
    EXPECT_EQ(Text(a3), "A[3]");
}

TEST_F(TaOperandsTest, OneHolderAtATime) {
    TaOp* imm = NewTaOpImmediate16(7);
    EXPECT_TRUE(imm->IsFree());
    TaOp* first = TaOp::Acquire(imm);
    EXPECT_EQ(first, imm);
    EXPECT_FALSE(imm->IsFree());
    // Held elsewhere: the second holder gets a copy.
    TaOp* second = TaOp::Acquire(imm);
    EXPECT_NE(second, imm);
    EXPECT_TRUE(second->Equals(*imm));
    EXPECT_FALSE(second->IsFree());
    // A permanent operand is shared, never copied.
    EXPECT_EQ(TaOp::Acquire(GetTaOpReg(5, 8)), GetTaOpReg(5, 8));

    // Held operands survive a sweep; released ones go with the next.
    EXPECT_EQ(TaOp::Container().Collect(), 0u);
    TaOp::Release(first);
    TaOp::Release(second);
    TaOp::Release(GetTaOpReg(5, 8));
    EXPECT_EQ(TaOp::Container().FreeCount(), 2u);
    EXPECT_EQ(TaOp::Container().Collect(), 2u);

    // A condition gives its register back when it is deleted.
    TaOp* reg = GetTaOpReg(TaReg::AtDP1, 16);
    TaOpCond* cond = NewTaOpCond(TaCond::Z, reg);
    EXPECT_EQ(cond->Register(), reg);
    EXPECT_EQ(TaOp::Container().FreeCount(), 1u);
    TaOpCond* copy = static_cast<TaOpCond*>(cond->Clone());
    EXPECT_NE(copy->Register(), reg);
    EXPECT_EQ(TaOp::Container().Collect(), 4u);
}

TEST_F(TaOperandsTest, Immediates) {
    struct Row {
        TaOpImmediate* op;
        uint64_t value;
        int32_t size;
    };
    const Row rows[] = {
        {NewTaOpImmediate(0x1234, 0, 8), 0x34, 8},
        {NewTaOpImmediate16(-1), 0xFFFF, 16},
        {NewTaOpImmediate8(-2), 0xFE, 8},
        {NewTaOpImmediate32(-1), 0xFFFFFFFF, 32},
        {NewTaOpImmediate(0x89ABCDEF, 0x01234567, 64), 0x0123456789ABCDEF, 64},
        {NewTaOpImmediate(5, 7, 32), 5, 32},
    };
    for (const Row& r : rows) {
        ASSERT_TRUE(r.op->IsConstant());
        EXPECT_EQ(r.op->ConstantValue(), r.value);
        EXPECT_EQ(r.op->Size(), r.size);
    }
    EXPECT_EQ(Text(NewTaOpImmediate16(5)), "#0x5");
    EXPECT_TRUE(NewTaOpImmediate8(256)->IsZero());

    // Parts of a 32-bit immediate.
    TaOpImmediate* wide = NewTaOpImmediate32(0x12345678);
    const std::pair<TaOp*, uint64_t> parts[] = {
        {wide->SelectHigh(), 0x1234}, {wide->SelectPart(1), 0x1234},
        {wide->SelectLow(), 0x5678},  {wide->SelectPart(0), 0x5678}};
    for (const auto& [part, value] : parts) {
        TaOpImmediate* imm = part->AsImmediate();
        ASSERT_TRUE(imm);
        EXPECT_EQ(imm->Size(), 16);
        EXPECT_EQ(imm->ConstantValue(), value);
    }
    EXPECT_EQ(wide->ConstantValue(), 0x12345678u);

    // A value that is no constant and no location is wrapped.
    NamedLabel l1("L1");
    EctValueNumberRef address =
        EctValueNumberRef::MakeLocation(16, CgAddress::MakeWithLabel(&l1.label, 0, 1));
    std::string text = Text(NewTaOpImmediateFromValue(address.Add(Const(2)), 16));
    EXPECT_EQ(text.rfind("#LWRD(L1", 0), 0u) << text;
    EXPECT_EQ(text.back(), ')') << text;
    EXPECT_EQ(Text(NewTaOpImmediateFromValue(address, 16)), "#L1");
    EXPECT_EQ(Text(NewTaOpImmediate16(1), true), "#LWRD(0x1)");
}

TEST_F(TaOperandsTest, AddOffset) {
    TaOpImmediate* zero = NewTaOpImmediate16(0);
    zero->AddOffset(-1);
    EXPECT_EQ(zero->ConstantValue(), 0xFFFFu);
    TaOpImmediate* big = NewTaOpImmediate16(0xFFFF);
    big->AddOffset(3);
    EXPECT_EQ(big->ConstantValue(), 2u);

    NamedLabel l1("L1");
    EctValueNumberRef address =
        EctValueNumberRef::MakeLocation(16, CgAddress::MakeWithLabel(&l1.label, 0, 1));
    TaOpImmediate* sym = NewTaOpImmediateFromValue(address.Add(Const(4)), 16);
    TaOpImmediate* moved = WithImmediateOffset(sym, 2);
    EXPECT_EQ(moved->Value().Get(), address.Add(Const(6)).Get());
    EXPECT_EQ(sym->Value().Get(), address.Add(Const(4)).Get());
    // Backwards the 16-bit rule always applies.
    sym->AddOffset(-2);
    EXPECT_EQ(sym->Value().Get(), address.Add(Const(2)).And(Const(0xFFFF)).Get());
    // An unknown value may overflow.
    EctValueNumberRef u = EctValueNumberRef::MakeUnknown(16);
    TaOpImmediate* unknown = NewTaOpImmediateFromValue(u, 16);
    unknown->AddOffset(1);
    EXPECT_EQ(unknown->Value().Get(), u.Add(Const(1)).And(Const(0xFFFF)).Get());
}

TEST_F(TaOperandsTest, RegisterPartsAndAddressingForms) {
    EXPECT_EQ(GetTaOpReg(4, 16)->SelectLow(), GetTaOpReg(4, 8));
    EXPECT_EQ(GetTaOpReg(4, 16)->SelectB(), GetTaOpReg(4, 16));
    EXPECT_EQ(Errors([] { GetTaOpReg(4, 16)->SelectHigh(); }), Internal("Illegal operand for high."));

    TaOpRegPair* pair = NewTaOpRegPair(2);
    EXPECT_EQ(Text(pair), "(A[3],A[2])");
    EXPECT_EQ(pair->SelectLow(), GetTaOpReg(2, 16));
    EXPECT_EQ(pair->SelectHigh(), GetTaOpReg(3, 16));
    EXPECT_EQ(pair->SelectPart(1), GetTaOpReg(3, 16));
    EXPECT_EQ(pair->HighAddress(), 3);
    EXPECT_EQ(NewTaOpRegPair(std::pair<int32_t, int32_t>{6, 7})->First(), 6);

    struct Row {
        int32_t reg;
        int32_t forms[5]; // indirect, post-inc, post-dec, pre-inc, pre-dec; -1 error
    };
    const Row rows[] = {
        {TaReg::DP0, {50, 51, 52, 53, 54}},
        {TaReg::DP1, {55, 56, 57, 58, 59}},
        {TaReg::BP, {60, 61, 62, 63, 64}},
        {TaReg::CP, {66, 67, 68, -1, -1}},
        {TaReg::GR, {-1, -1, -1, -1, -1}},
    };
    const char* errors[] = {"Register cannot be indirected", "Register cannot be postincremented",
                            "Register cannot be postdecremented",
                            "Register cannot be preincremented",
                            "Register cannot be predecremented"};
    for (const Row& r : rows) {
        TaOpReg* reg = GetTaOpReg(r.reg, 16);
        for (int f = 0; f < 5; ++f) {
            if (r.forms[f] < 0) {
                EXPECT_EQ(Errors([reg, f] { Form(reg, f); }), Internal(errors[f]))
                    << r.reg << " " << f;
                continue;
            }
            TaOp* op = Form(reg, f);
            ASSERT_TRUE(op && op->AsReg());
            EXPECT_EQ(op->AsReg()->Number(), r.forms[f]);
            EXPECT_EQ(op->AsReg()->Size(), 16);
            EXPECT_TRUE(op->AsReg()->IsIndirect());
            EXPECT_EQ(op->AsReg()->ModifiesPointer(), f != 0);
            EXPECT_EQ(op->AsReg()->PointerRegister(), r.reg == TaReg::BP ? TaReg::OFFS : r.reg);
        }
    }
    EXPECT_EQ(GetTaOpReg(7, 16)->Address(), 7);
    EXPECT_EQ(Errors([] { GetTaOpReg(TaReg::GR, 16)->Address(); }),
              Internal("Register does not have an address"));
}

TEST_F(TaOperandsTest, Texts) {
    NamedLabel l1("L1");
    TaOpLabel* label = NewTaOpLabel(&l1.label);
    const std::pair<TaOp*, const char*> rows[] = {
        {label, "L1"},
        {label->SelectB()->SelectData8(), "ZB:L1"},
        {label->SelectData8()->SelectW(), "ZW:L1"},
        {label->SelectData9()->SelectW(), "ZW:L1"},
        {label->SelectData9()->SelectB(), "B:L1"},
        {label->SelectW(), "W:L1"},
        {label->SelectB()->SelectHalf(), "L1/2"},
        {NewTaOpIo(836, 16), "M13[2]"},
        {NewTaOpIo(6399, 16), "M99[31]"},
        {NewTaOpBit(TaReg::Acc, 3, true), "Acc.3"},
        {NewTaOpBit(2, 15, false), "A[2].15"},
        {NewTaOpBit(520, 0), "M8[4].0"},
        {NewTaOpCond(TaCond::NZ), "NZ"},
        {NewTaOpCond(TaCond::True), "*TRUE*"},
        {NewTaOpString("$-2"), "$-2"},
        {NewTaOpInlineAsm(3), "<<< Inline assembler >>>"},
        {NewTaOpLibrary(TaLibRoutineId::FarFuncStub), "__far_func_stub"},
        {NewTaOpLibrary(TaLibRoutineId::FarFuncStub)->SelectHalf(), "__far_func_stub/2"},
        {NewTaOpLibrary(TaLibRoutineId::UtilFuncStub)->SelectW(), "W:__util_func_stub"},
        {GetTaOpReg(TaReg::AtBPDecOffs, 16), "@BP[--OFFS]"},
    };
    for (const auto& [op, text] : rows)
        EXPECT_EQ(Text(op), text);
    EXPECT_EQ(Text(label->SelectB(), true), "LWRD(B:L1)");
    EXPECT_EQ(Text(label->SelectHalf(), true), "LWRD(L1)/2");
    EXPECT_EQ(Text(NewTaOpLibrary(TaLibRoutineId::FarFuncStub)->SelectB(), true),
              "LWRD(B:__far_func_stub)");

    // Seven characters are the longest text: M15[31] is a real register.
    EXPECT_EQ(Text(NewTaOpIo(64 * 100, 16)), "M100[0]");
    EXPECT_EQ(Text(NewTaOpIo(64 * 15 + 62, 16)), "M15[31]");
    EXPECT_EQ(Errors([] { Text(NewTaOpIo(64 * 1000, 16)); }),
              Internal("too big io offset"));
    EXPECT_EQ(Errors([] { Text(NewTaOpCond(12)); }),
              Internal("Unexpected condition code."));
    EXPECT_EQ(Errors([] { NewTaOpImmediate16(1)->SelectB(); }),
              Internal("Illegal operand for B:"));
    EXPECT_EQ(Errors([] { NewTaOpLibrary(1)->SelectData8(); }),
              Internal("Illegal operand for DATA8"));
}

TEST_F(TaOperandsTest, Equality) {
    NamedLabel l1("L1"), l2("L2");
    TaOpLabel* label = NewTaOpLabel(&l1.label);
    EXPECT_TRUE(label->Equals(*label->SelectData8()));
    EXPECT_FALSE(label->Equals(*label->SelectB()));
    EXPECT_TRUE(label->Matches(*label->SelectB(), false));
    EXPECT_FALSE(label->Equals(*NewTaOpLabel(&l2.label)));
    EXPECT_TRUE(NewTaOpImmediate16(3)->Equals(*NewTaOpImmediate16(3)));
    EXPECT_FALSE(NewTaOpImmediate16(3)->Equals(*NewTaOpImmediate8(3)));
    EXPECT_TRUE(NewTaOpCond(TaCond::C, GetTaOpReg(1, 16))
                    ->Equals(*NewTaOpCond(TaCond::C, GetTaOpReg(1, 8))));
    EXPECT_FALSE(NewTaOpCond(TaCond::C, GetTaOpReg(1, 16))->Equals(*NewTaOpCond(TaCond::C)));
    EXPECT_TRUE(NewTaOpBit(2, 3, true)->Equals(*NewTaOpBit(2, 3, false)));
    EXPECT_FALSE(NewTaOpInlineAsm(1)->Equals(*NewTaOpInlineAsm(1)));
    EXPECT_TRUE(NewTaOpString("a")->Matches(*NewTaOpString("b"), false));
    EXPECT_FALSE(NewTaOpString("a")->Equals(*NewTaOpString("b")));
    EXPECT_TRUE(NewTaOpLibrary(4)->Equals(*NewTaOpLibrary(4)->SelectB()));
    EXPECT_FALSE(GetTaOpReg(1, 16)->Equals(*NewTaOpRegPair(1)));

    // Flags: a copy drops the permanent bit; WithFlags copies only when needed.
    TaOp* reg = GetTaOpReg(TaReg::AtDP1, 16);
    TaOp* marked = TaOp::WithFlags(reg, TaOp::kVolatile);
    EXPECT_NE(marked, reg);
    EXPECT_TRUE(marked->HasFlags(TaOp::kVolatile));
    EXPECT_EQ(TaOp::WithFlags(marked, TaOp::kVolatile), marked);
    TaOp* copy = GetTaOpReg(1, 16)->Clone();
    EXPECT_FALSE(copy->IsPermanent());
    EXPECT_TRUE(copy->Equals(*GetTaOpReg(1, 16)));
}

TEST_F(TaOperandsTest, ConditionCodes) {
    struct Row {
        int32_t code, inverse, flagClass;
    };
    const Row rows[] = {{1, 2, 0}, {2, 1, 0}, {3, 4, 1}, {4, 3, 1},
                        {5, 6, 2}, {6, 5, 2}, {8, 9, -1}, {9, 8, -1}};
    for (const Row& r : rows) {
        EXPECT_EQ(TaConditionCode::Inverted(r.code), r.inverse) << r.code;
        if (r.flagClass >= 0) {
            EXPECT_EQ(TaCondCodeFlagClass(r.code), r.flagClass) << r.code;
            EXPECT_EQ(TaConditionCode::FromFlagClass(r.flagClass) / 2, (r.code - 1) / 2);
        }
    }
    EXPECT_EQ(TaCondCodeFlagClass(TaCond::S), 4);
    EXPECT_EQ(TaConditionCode::FromFlagClass(4), TaCond::S);
    EXPECT_EQ(TaConditionCode::FromFlagClass(3), TaCond::NoCode);
    int32_t s = TaCond::S;
    EXPECT_EQ(Errors([&] { TaConditionCode::Invert(s); }),
              Internal("Unexpected condition code."));
    EXPECT_EQ(s, TaCond::S);
    EXPECT_EQ(Errors([] { TaCondCodeFlagClass(TaCond::True); }),
              Internal("Unexpected condition code."));
}

TEST_F(TaOperandsTest, Substitute) {
    EctValueNumberRef symbol = EctValueNumberRef::MakeUnknown(16);
    TaOpImmediate* offset = NewTaOpImmediateFromValue(symbol.Add(Const(4)), 16);
    TaOp* rebased = offset->Substitute(symbol, Const(6));
    ASSERT_NE(rebased, offset);
    EXPECT_EQ(rebased->AsImmediate()->ConstantValue(), 10u);
    EXPECT_EQ(rebased->AsImmediate()->Size(), 16);
    TaOpImmediate* plain = NewTaOpImmediate16(4);
    EXPECT_EQ(plain->Substitute(symbol, Const(6)), plain);
    EXPECT_EQ(GetTaOpReg(1, 16)->Substitute(symbol, Const(6)), GetTaOpReg(1, 16));
}

} // namespace
