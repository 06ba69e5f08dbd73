// Location expressions over a small names table: their assembler syntax,
// readable text and Pelix programs per node kind and operator, equality and
// order, the counted handles and the internal errors.
#include "output/output_support.h"

#include "output/OgLocationExpr.h"
#include "output/pelix/OgPelixLocationExpr.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

namespace {

using Ref = OgLocationExprRef;
using E = OgLocationExpr;
using Bytes = std::vector<uint8_t>;

// Resources SP, DP, R2 .. R40 (index i is Ri) and an 8-bit Z; frame
// addresses CFA_SP (0), CFA_DP (1), CBA_2 (2) and CBA_3 (3).
struct Names {
    CfiNameTableRef table = CfiNameTableRef::Create();
    std::vector<CfiNameRef> r;
    CfiNameRef z, cfaSp, cfaDp, cba2, cba3;

    Names() {
        r.push_back(table->AddResource("SP", 16));
        r.push_back(table->AddResource("DP", 16));
        for (int i = 2; i <= 40; ++i)
            r.push_back(table->AddResource("R" + std::to_string(i), 16));
        z = table->AddResource("Z", 8);
        cfaSp = table->AddStackFrameCfa(r[0], OgSegmentConstants::IDATA);
        cfaDp = table->AddStackFrameCfa(r[1], OgSegmentConstants::DATA);
        cba2 = table->AddBaseAddressCfa(OgSegmentConstants::DATA);
        cba3 = table->AddBaseAddressCfa(OgSegmentConstants::DATA);
    }
};

Names& N() {
    static Names names;
    return names;
}

Ref Reg(int i) {
    return Ref::MakeRegister(N().r[i]);
}
Ref Lit(int32_t v) {
    return Ref::MakeLiteral(v);
}
Ref ULit(uint32_t v) {
    return Ref::MakeUnsignedLiteral(v);
}
Ref Frame(CfiNameRef f) {
    return Ref::MakeFrameAddress(f);
}
Ref Un(int32_t op, const Ref& x) {
    return E::MakeUnaryOp(op, x);
}
Ref Bin(int32_t op, const Ref& l, const Ref& r) {
    return E::MakeBinaryOp(op, l, r);
}
Ref If(const Ref& c, const Ref& t, const Ref& e) {
    return E::MakeTrinaryOp(E::kIf, c, t, e);
}
Ref Load(const Ref& address, uint8_t size, int32_t type) {
    return E::MakeLoad(address, size, type);
}

std::string Asm(const Ref& e, const E::NameFilter* filter = nullptr) {
    std::ostringstream os;
    E::PrintAsm(*e, os, filter);
    return os.str();
}
std::string Text(const Ref& e) {
    std::ostringstream os;
    E::ToText(*e, os);
    return os.str();
}
Bytes Pelix(const Ref& e) {
    Bytes bytes{0xAA}; // appended to what the buffer holds
    OgPelixLocationExpr1::Encode(*e, bytes);
    EXPECT_EQ(bytes.front(), 0xAA);
    return Bytes(bytes.begin() + 1, bytes.end());
}

// Code that the compiler never makes; it stands for expressions given as
// DWARF bytes.
class FakeCode : public OgLocationCode {
public:
    bool IsEqual(const Ref&) const override { return false; }
    int KindRank() const override { return 8; }
    void PrintOperators(std::ostream& os) const override { os << "lit0 plus"; }

protected:
    int CompareSameKind(const E&) const override { return 0; }
};

class LocationExprTest : public OutputTest {};

TEST_F(LocationExprTest, EachKindAndOperatorInEveryForm) {
    const int DATA = OgSegmentConstants::DATA, CODE = OgSegmentConstants::CODE,
              IDATA = OgSegmentConstants::IDATA;
    struct Case {
        Ref e;
        const char* asmText;
        const char* text;
        Bytes pelix;
    } cases[] = {
        // Literals: a negative signed one is marked in assembler syntax; only
        // the 64-bit value counts in Pelix.
        {Lit(-4), "literal(-4)", "-4", {0x11, 0x7C}},
        {Lit(-1), "literal(-1)", "-1", {0x11, 0x7F}},
        {Lit(7), "7", "7", {0x37}},
        {ULit(31), "31", "31", {0x4F}},
        {ULit(32), "32", "32", {0x10, 0x20}},
        {ULit(0xFFFFFFFF), "4294967295", "4294967295", {0x10, 0xFF, 0xFF, 0xFF, 0xFF, 0x0F}},
        {E::MakeLiteral(0, 1), "4294967296", "4294967296", {0x10, 0x80, 0x80, 0x80, 0x80, 0x10}},
        // A signed literal prints its low word; its high word is zero, so the
        // value is not negative.
        {E::MakeSignedLiteral(0x80000000, 0),
         "literal(-2147483648)",
         "-2147483648",
         {0x10, 0x80, 0x80, 0x80, 0x80, 0x08}},
        // Registers and frame addresses by their display names and numbers.
        {Reg(5), "R5", "R5", {0x55}},
        {Reg(31), "R31", "R31", {0x6F}},
        {Reg(32), "R32", "R32", {0x90, 0x20}},
        {Reg(40), "R40", "R40", {0x90, 0x28}},
        {Frame(N().cfaSp), "CFA_SP", "CFA_SP", {0x91, 0x00}},
        {Frame(N().cba2), "CBA_2", "CBA_2", {0xE0, 0x02}},
        // The first frame address plus a literal is one operation.
        {Bin(E::kAdd, Frame(N().cfaSp), ULit(8)), "add(CFA_SP, 8)", "CFA_SP + 8", {0x91, 0x08}},
        {Bin(E::kAdd, Frame(N().cfaSp), Lit(-8)),
         "add(CFA_SP, literal(-8))",
         "CFA_SP + -8",
         {0x91, 0x78}},
        {Bin(E::kAdd, Frame(N().cba2), ULit(8)),
         "add(CBA_2, 8)",
         "CBA_2 + 8",
         {0xE0, 0x02, 0x38, 0x22}},
        {Bin(E::kAdd, ULit(8), Frame(N().cfaSp)),
         "add(8, CFA_SP)",
         "8 + CFA_SP",
         {0x38, 0x91, 0x00, 0x22}},
        {Bin(E::kSub, Frame(N().cfaSp), ULit(8)),
         "sub(CFA_SP, 8)",
         "CFA_SP - 8",
         {0x91, 0x00, 0x38, 0x1C}},
        {Bin(E::kAdd, Frame(N().cfaSp), Reg(2)),
         "add(CFA_SP, R2)",
         "CFA_SP + R2",
         {0x91, 0x00, 0x52, 0x22}},
        // Unary operators.
        {Un(E::kUminus, Reg(2)), "uminus(R2)", "-R2", {0x52, 0x1F}},
        {Un(E::kComplement, Reg(2)), "complement(R2)", "~R2", {0x52, 0x20}},
        {Un(E::kNot, Reg(2)),
         "not(R2)",
         "!R2",
         {0x52, 0x28, 0x00, 0x04, 0x31, 0x2F, 0x00, 0x01, 0x30}},
        {Un(E::kAbs, Reg(2)), "abs(R2)", "abs(R2)", {0x52, 0x19}},
        // The trinary operator: the else code comes first.
        {If(Reg(2), Reg(3), Reg(4)),
         "if(R2, R3, R4)",
         "R2 ? R3 : R4",
         {0x52, 0x28, 0x00, 0x04, 0x54, 0x2F, 0x00, 0x01, 0x53}},
        {If(Reg(2), ULit(300), Reg(40)),
         "if(R2, 300, R40)",
         "R2 ? 300 : R40",
         {0x52, 0x28, 0x00, 0x05, 0x90, 0x28, 0x2F, 0x00, 0x03, 0x10, 0xAC, 0x02}},
        // Loads: DATA without a segment byte, other memories with theirs.
        {Load(Bin(E::kAdd, Frame(N().cfaSp), ULit(4)), 2, DATA),
         "load(2, DATA, add(CFA_SP, 4))",
         "Load(CFA_SP + 4, 2, DATA)",
         {0x91, 0x04, 0x94, 0x02}},
        {Load(Reg(2), 4, DATA), "load(4, DATA, R2)", "Load(R2, 4, DATA)", {0x52, 0x06}},
        {Load(Reg(2), 4, CODE), "load(4, CODE, R2)", "Load(R2, 4, CODE)", {0x52, 0x18, 0x01}},
        {Load(Reg(2), 2, CODE), "load(2, CODE, R2)", "Load(R2, 2, CODE)", {0x52, 0x95, 0x02, 0x01}},
        {Load(Reg(2), 1, IDATA),
         "load(1, IDATA, R2)",
         "Load(R2, 1, IDATA)",
         {0x52, 0x95, 0x01, 0x04}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.asmText);
        EXPECT_EQ(Asm(c.e), c.asmText);
        EXPECT_EQ(Text(c.e), c.text);
        EXPECT_EQ(Pelix(c.e), c.pelix);
    }
    EXPECT_TRUE(messages->texts.empty());
}

TEST_F(LocationExprTest, BinaryOperators) {
    struct Case {
        int32_t op;
        const char* word;
        const char* text;
        uint8_t code;
    } cases[] = {
        {1, "add", "R2 + R3", 0x22},           {2, "sub", "R2 - R3", 0x1C},
        {3, "mul", "R2 * R3", 0x1E},           {4, "div", "R2 / R3", 0x1B},
        {5, "mod", "R2 % R3", 0x1D},           {6, "xor", "R2 ^ R3", 0x27},
        {7, "and", "R2 & R3", 0x1A},           {8, "or", "R2 | R3", 0x21},
        {9, "lshift", "R2 << R3", 0x24},       {10, "rshiftl", "R2 >> R3", 0x25},
        {11, "rshifta", "Shra(R2, R3)", 0x26}, {12, "eq", "R2 == R3", 0x29},
        {13, "neq", "R2 != R3", 0x2E},         {14, "lt", "R2 < R3", 0x2D},
        {15, "le", "R2 <= R3", 0x2C},          {16, "gt", "R2 > R3", 0x2B},
        {17, "ge", "R2 >= R3", 0x2A},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.word);
        Ref e = Bin(c.op, Reg(2), Reg(3));
        EXPECT_EQ(Asm(e), std::string(c.word) + "(R2, R3)");
        EXPECT_EQ(Text(e), c.text);
        EXPECT_EQ(Pelix(e), (Bytes{0x52, 0x53, c.code}));
    }
}

TEST_F(LocationExprTest, TextParenthesesFollowPrecedence) {
    Ref a = Reg(2), b = Reg(3), c = Reg(4), d = Reg(5);
    struct Case {
        Ref e;
        const char* text;
    } cases[] = {
        {Bin(E::kSub, Bin(E::kSub, a, b), c), "R2 - R3 - R4"},
        {Bin(E::kSub, a, Bin(E::kSub, b, c)), "R2 - (R3 - R4)"},
        {Bin(E::kMul, Bin(E::kAdd, a, b), c), "(R2 + R3) * R4"},
        {Bin(E::kAdd, Bin(E::kMul, a, b), c), "R2 * R3 + R4"},
        {Bin(E::kAnd, Bin(E::kOr, a, b), c), "(R2 | R3) & R4"},
        {Bin(E::kOr, Bin(E::kAnd, a, b), Bin(E::kXor, c, d)), "R2 & R3 | R4 ^ R5"},
        {Bin(E::kLt, Bin(E::kEq, a, b), c), "(R2 == R3) < R4"},
        {Bin(E::kEq, Bin(E::kLt, a, b), c), "R2 < R3 == R4"},
        {Bin(E::kLshift, Bin(E::kAdd, a, b), c), "R2 + R3 << R4"},
        // Arithmetic shift right is a function, also under a tighter operator;
        // its arguments are parenthesised as at the lowest precedence.
        {Bin(E::kMul, Bin(E::kRshifta, a, b), c), "Shra(R2, R3) * R4"},
        {Bin(E::kRshifta, Bin(E::kAdd, a, b), Bin(E::kRshifta, c, d)),
         "Shra(R2 + R3, Shra(R4, R5))"},
        {Bin(E::kRshifta, If(a, b, c), d), "Shra(R2 ? R3 : R4, R5)"},
        // The trinary operator is parenthesised under any binary one and in
        // its own operands.
        {Bin(E::kAdd, a, If(b, c, d)), "R2 + (R3 ? R4 : R5)"},
        {If(If(a, b, c), d, a), "(R2 ? R3 : R4) ? R5 : R2"},
        {If(a, Bin(E::kOr, b, c), d), "R2 ? R3 | R4 : R5"},
        // Unary operators bind tightest.
        {Un(E::kUminus, Bin(E::kAdd, a, b)), "-(R2 + R3)"},
        {Bin(E::kMul, Un(E::kUminus, a), b), "-R2 * R3"},
        {Bin(E::kSub, a, Un(E::kUminus, b)), "R2 - -R3"},
        {Un(E::kNot, Un(E::kComplement, a)), "!~R2"},
        {Un(E::kAbs, Bin(E::kAdd, a, b)), "abs(R2 + R3)"},
        {Load(Bin(E::kMul, Load(a, 2, OgSegmentConstants::DATA), b), 1, OgSegmentConstants::CODE),
         "Load(Load(R2, 2, DATA) * R3, 1, CODE)"},
        // An unknown trinary operator prints nothing and reports nothing.
        {Bin(E::kAdd, a, E::MakeTrinaryOp(2, a, b, c)), "R2 + "},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Text(c.e), c.text);
    EXPECT_TRUE(messages->texts.empty());
}

TEST_F(LocationExprTest, EqualityAndOrder) {
    const int DATA = OgSegmentConstants::DATA, CODE = OgSegmentConstants::CODE;
    Ref a = Reg(2), b = Reg(3), c = Reg(4);
    struct Case {
        const char* what;
        Ref x, y;
        bool equal;
        bool xFirst, yFirst;
    } cases[] = {
        {"the signed flag takes no part", Lit(-1), E::MakeLiteral(0xFFFFFFFF, 0xFFFFFFFF), true,
         false, false},
        {"literals unsigned, high word first", ULit(0xFFFFFFFF), E::MakeLiteral(0, 1), false, true,
         false},
        {"a negative literal is a large one", ULit(5), Lit(-1), false, true, false},
        {"null first", Ref(), ULit(0), false, true, false},
        {"two nulls", Ref(), Ref(), false, false, false},
        {"kind rank before values", Reg(40), ULit(0), false, true, false},
        {"literal before frame address", ULit(99), Frame(N().cfaSp), false, true, false},
        {"frame address before unary", Frame(N().cba2), Un(E::kUminus, ULit(0)), false, true,
         false},
        {"unary before binary", Un(E::kAbs, c), Bin(E::kAdd, a, a), false, true, false},
        {"binary before trinary", Bin(E::kGe, c, c), If(a, a, a), false, true, false},
        {"trinary before load", If(c, c, c), Load(a, 1, CODE), false, true, false},
        {"register and frame address differ", Reg(0), Frame(N().cfaSp), false, true, false},
        {"registers by size, then name", Ref::MakeRegister(N().z), Reg(2), false, true, false},
        {"registers by name", Reg(2), Reg(3), false, true, false},
        {"frame addresses by kind", Frame(N().cba2), Frame(N().cfaDp), false, false, true},
        {"base addresses by index", Frame(N().cba2), Frame(N().cba3), false, true, false},
        {"stack frames by stack pointer", Frame(N().cfaSp), Frame(N().cfaDp), false, true, false},
        {"equal trees built apart", Load(Bin(E::kAdd, Frame(N().cfaSp), ULit(4)), 2, DATA),
         Load(Bin(E::kAdd, Frame(N().cfaSp), Lit(4)), 2, DATA), true, false, false},
        {"unary by operator first", Un(E::kUminus, c), Un(E::kComplement, a), false, true, false},
        {"unary by operand", Un(E::kNot, b), Un(E::kNot, a), false, false, true},
        {"binary by operator first", Bin(E::kAdd, c, c), Bin(E::kSub, a, a), false, true, false},
        {"different left operands decide", Bin(E::kAdd, a, c), Bin(E::kAdd, b, a), false, true,
         false},
        {"equal left operands: the right ones", Bin(E::kAdd, a, c), Bin(E::kAdd, a, b), false,
         false, true},
        {"trinary by condition", If(a, c, c), If(b, a, a), false, true, false},
        {"trinary by then", If(a, a, c), If(a, b, a), false, true, false},
        {"trinary by else", If(a, b, b), If(a, b, a), false, false, true},
        {"trinary by operator", E::MakeTrinaryOp(2, a, a, a), If(c, c, c), false, false, true},
        {"loads by segment type", Load(c, 4, CODE), Load(a, 1, DATA), false, true, false},
        {"loads by size", Load(c, 1, DATA), Load(a, 2, DATA), false, true, false},
        {"loads by address", Load(a, 2, DATA), Load(b, 2, DATA), false, true, false},
    };
    for (const Case& t : cases) {
        SCOPED_TRACE(t.what);
        if (t.x && t.y) {
            EXPECT_EQ(t.x->IsEqual(t.y), t.equal);
            EXPECT_EQ(t.y->IsEqual(t.x), t.equal);
        }
        EXPECT_EQ(t.x < t.y, t.xFirst);
        EXPECT_EQ(t.y < t.x, t.yFirst);
    }
    // A node is equal to itself and never before itself.
    Ref shared = Bin(E::kAdd, a, a);
    EXPECT_TRUE(shared->IsEqual(shared));
    EXPECT_FALSE(shared < shared);
}

TEST_F(LocationExprTest, HandlesCountReferences) {
    Ref literal = Lit(-4);
    const auto* node = literal->AsLiteral();
    ASSERT_NE(node, nullptr);
    EXPECT_EQ(node->RefCount(), 1);
    EXPECT_TRUE(node->IsSigned());
    EXPECT_EQ(node->Low(), 0xFFFFFFFCu);
    EXPECT_EQ(node->High(), 0xFFFFFFFFu);
    Ref u = ULit(0xFFFFFFFC);
    EXPECT_FALSE(u->AsLiteral()->IsSigned());
    EXPECT_EQ(u->AsLiteral()->High(), 0u);
    EXPECT_EQ(Lit(4)->AsLiteral()->High(), 0u);

    {
        Ref copy = literal;
        EXPECT_EQ(node->RefCount(), 2);
        Ref sum = Bin(E::kAdd, literal, literal);
        EXPECT_EQ(node->RefCount(), 4);
        Ref attached;
        attached.Attach(node);
        EXPECT_EQ(node->RefCount(), 5);
        attached.Release();
        EXPECT_TRUE(attached.IsNull());
        EXPECT_EQ(node->RefCount(), 4);
    }
    EXPECT_EQ(node->RefCount(), 1);

    // Every kind gives itself through its own As operation only.
    Ref kinds[] = {Reg(2),
                   ULit(1),
                   Frame(N().cfaSp),
                   Un(E::kNot, ULit(1)),
                   Bin(E::kAdd, ULit(1), ULit(2)),
                   If(ULit(1), ULit(2), ULit(3)),
                   Load(ULit(1), 1, OgSegmentConstants::DATA)};
    for (size_t i = 0; i < std::size(kinds); ++i) {
        const E* e = kinds[i].Get();
        const void* as[] = {e->AsRegister(), e->AsLiteral(),   e->AsFrameAddress(), e->AsUnaryOp(),
                            e->AsBinaryOp(), e->AsTrinaryOp(), e->AsLoad()};
        for (size_t j = 0; j < std::size(as); ++j)
            EXPECT_EQ(as[j] != nullptr, i == j) << i << " " << j;
        EXPECT_EQ(e->AsCode(), nullptr);
        EXPECT_EQ(e->KindRank(), int(i + 1));
    }
}

TEST_F(LocationExprTest, NameFilterPrintsRegistersOnly) {
    struct Quote : E::NameFilter {
        void Print(std::ostream& os, CfiNameRef resource) const override {
            os << '`' << resource.GetDisplayName() << '`';
        }
    } quote;
    EXPECT_EQ(Asm(Bin(E::kAdd, Frame(N().cfaDp), Reg(7)), &quote), "add(CFA_DP, `R7`)");
}

TEST_F(LocationExprTest, OneFrameAddressIsCfa) {
    CfiNameTableRef table = CfiNameTableRef::Create();
    CfiNameRef sp = table->AddResource("SP", 16);
    Ref e = Frame(table->AddStackFrameCfa(sp, OgSegmentConstants::DATA));
    EXPECT_EQ(Asm(e), "CFA");
    EXPECT_EQ(Pelix(e), (Bytes{0x91, 0x00}));
}

TEST_F(LocationExprTest, InternalErrors) {
    Ref a = Reg(2);
    Ref code;
    code.Attach(new FakeCode);
    const std::string prefix = "000: [CoreUtil/General]: ";
    struct Case {
        Ref e;
        std::string error;
    } asmCases[] = {
        {Bin(18, a, a), "OgLocationExpr::AsmPrinter: Unknown binary operator - 18"},
        {Bin(0, a, a), "OgLocationExpr::AsmPrinter: Unknown binary operator - 0"},
        {Un(5, a), "OgLocationExpr::AsmPrinter: Unknown unary operator - 5"},
        {E::MakeTrinaryOp(2, a, a, a), "OgLocationExpr::AsmPrinter: Unknown trinary operator - 2"},
        {code, "OgLocationExpr::AsmPrinter: Cannot output arbitrary code"},
        {Bin(E::kAdd, a, code), "OgLocationExpr::AsmPrinter: Cannot output arbitrary code"},
        {Load(a, 2, 17), "OgSegmentConstants::AsmName - Unknown segment type: 17"},
    };
    for (const Case& c : asmCases)
        EXPECT_EQ(InternalError(*messages, [&] { Asm(c.e); }), prefix + c.error + "\n");

    EXPECT_EQ(InternalError(*messages, [&] { Pelix(Un(E::kUminus, code)); }),
              prefix + "NYI: OgPelixLocationExpr1::Writer::Visit(OgLocationCode const * e)\n");
    // The text form shows code by its operators.
    EXPECT_EQ(Text(Bin(E::kAdd, a, code)), "R2 + Code(lit0 plus)");

    // Unknown operators in Pelix: a zero code after the operands; an unknown
    // trinary operator writes nothing at all. An unknown segment type has no
    // Pelix code.
    EXPECT_EQ(Pelix(Bin(18, a, ULit(1))), (Bytes{0x52, 0x31, 0x00}));
    EXPECT_EQ(Pelix(Un(0, a)), (Bytes{0x52, 0x00}));
    EXPECT_EQ(Pelix(E::MakeTrinaryOp(2, a, a, a)), Bytes{});
    EXPECT_EQ(Pelix(Load(a, 2, 17)), (Bytes{0x52, 0x95, 0x02, 0xFF}));
}

} // namespace
