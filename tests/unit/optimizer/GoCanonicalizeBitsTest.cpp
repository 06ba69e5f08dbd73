// Bit-field accesses in canonical form: the exact trees of reads and of
// constant stores, and, for every kind of access, the canonical statements
// run on every value of the storage unit against what the access means.

#include "optimizer/FlowTestSupport.h"
#include "optimizer/GoCvmExpr.h"
#include "optimizer/scalar/GoScalarPasses.h"
#include "parser/qor_specific/PaTypeQor.h"

#include <gtest/gtest.h>

#include <map>

using namespace cvmtest;

namespace {

// Builds single bit-field accesses on an 8-bit unit variable, runs the canonicalizer on them and
// checks the statements that come out. One test compares their printed form with fixed strings.
// The other executes them in a small interpreter for all 256 unit values and compares memory with
// a result worked out separately in plain 64-bit arithmetic. The fixture's steps go in a fixed
// order: Make creates the variables, Field and Use add the access, Canonicalize transforms the
// function, and then it can be printed or run. Interpreter and expected results share the same
// truncation helpers, so both wrap values alike.
int Bits(const PaType* type) {
    return type->SsTypeByteProperty();
}

// The value's low bits of the type, sign-extended when it is signed.
int64_t Normalize(const PaType* type, int64_t value) {
    // With an 8-bit type, 200 stays 200 when unsigned and becomes -56 when signed, because bit 7
    // is set and the upper bits are filled with ones. IsPlainInteger is what selects the sign
    // extension here.
    int bits = Bits(type);
    // Widths outside 1 to 63 return early, which keeps the shifts below within the range C++
    // defines for a 64-bit operand.
    if (bits <= 0 || bits >= 64)
        return value;
    auto u = static_cast<uint64_t>(value) & ((uint64_t{1} << bits) - 1);
    if (type->IsPlainInteger() && (u >> (bits - 1)) & 1)
        u |= ~((uint64_t{1} << bits) - 1);
    return static_cast<int64_t>(u);
}

// Takes the field from the lowest bits, so callers shift the field down first. Width must be 1 to
// 63. With width 3 the bits 101 give 5 unsigned and -3 signed; with width 1 a signed field holding
// 1 gives -1.
int64_t FieldValue(int64_t bits, int width, bool isSigned) {
    auto u = static_cast<uint64_t>(bits) & ((uint64_t{1} << width) - 1);
    if (isSigned && (u >> (width - 1)) & 1)
        u |= ~((uint64_t{1} << width) - 1);
    return static_cast<int64_t>(u);
}

// Runs canonical statements over variables held by number.
class Machine {
public:
    // Keyed by variable number. A variable that was never written reads as 0, since operator[]
    // creates the entry.
    std::map<uint32_t, int64_t> memory;
    // Number of the variable whose loads and stores are counted; it must be set before Run for the
    // two counters to mean anything.
    uint32_t unit = 0;
    int unitLoads = 0;
    int unitStores = 0;

    // Executes the ring once from the entry back to the entry, in list order, without following
    // jumps. An expression in any other kind of statement is therefore reported as a failure
    // instead of being skipped.
    void Run(GoEnterCvm* entry) {
        for (GoRootCvm* r = entry->Next(); r != entry; r = r->Next()) {
            if (r->Kind() == GoCvm::kExprStatement)
                Eval(r->AsRootExpr()->Expression());
            else if (r->AsRootExpr() && r->AsRootExpr()->Expression())
                ADD_FAILURE() << "statement of kind " << r->Kind();
        }
    }

private:
    // Only the direct address of a variable can be resolved. Any other address fails the test and
    // yields 0, so the run goes on but its result no longer counts.
    uint32_t Target(const GoExprCvm* address) {
        const GoVarAddrCvm* a = address->AsVarAddr();
        if (!a) {
            ADD_FAILURE() << "address of kind " << address->Kind();
            return 0;
        }
        return a->Variable()->Number();
    }

    int64_t Eval(const GoExprCvm* e) {
        PaType* type = e->Type();
        switch (e->Kind()) {
        case GoCvm::kConst:
            return Normalize(type, e->AsConst()->Value64());
        case GoCvm::kLoad: {
            uint32_t n = Target(e->Op1());
            // Adds one when the comparison holds, so a unit read twice in one statement is counted
            // twice.
            unitLoads += n == unit;
            return Normalize(type, memory[n]);
        }
        case GoCvm::kStore: {
            // The value is evaluated before the counter and memory change, so a store such as u =
            // u & 31 reads the old unit. The node's own value is the stored one, already truncated
            // to the store's type.
            int64_t value = Normalize(type, Eval(e->Op2()));
            uint32_t n = Target(e->Op1());
            unitStores += n == unit;
            memory[n] = value;
            return value;
        }
        case GoCvm::kCast:
            return Normalize(type, Eval(e->Op1()));
        case GoCvm::kBitLoadSigned:
            // The operand has already been shifted down, so just the width matters and the node's
            // bit offset is not consulted.
            return FieldValue(Eval(e->Op1()), e->AsBit()->BitWidth(), true);
        default:
            break;
        }
        // The kinds handled below all have two operands. Checking here makes an unexpected unary
        // node a test failure rather than a recursion into a null pointer.
        if (!e->Op1() || !e->Op2()) {
            ADD_FAILURE() << "node of kind " << e->Kind();
            return 0;
        }
        // Both operands come back normalized to their own types, so 64-bit arithmetic on them
        // can't overflow for the narrow types used here, and one Normalize at the end gives the
        // wrapped result. Divisors must not be zero.
        int64_t a = Eval(e->Op1());
        int64_t b = Eval(e->Op2());
        switch (e->Kind()) {
        case GoCvm::kAdd:
            return Normalize(type, a + b);
        case GoCvm::kSub:
            return Normalize(type, a - b);
        case GoCvm::kMul:
            return Normalize(type, a * b);
        case GoCvm::kDiv:
            return Normalize(type, a / b);
        case GoCvm::kRem:
            return Normalize(type, a % b);
        case GoCvm::kShl:
            // The shift is done unsigned because a may be negative, which older C++ standards do
            // not define for a left shift.
            return Normalize(type, static_cast<int64_t>(static_cast<uint64_t>(a) << b));
        case GoCvm::kShr:
            // One shift serves both signednesses: an unsigned value is never negative after
            // Normalize and gets zeros, a negative signed value gets copies of its sign.
            return Normalize(type, a >> b);
        case GoCvm::kAnd:
            return Normalize(type, a & b);
        case GoCvm::kOr:
            return Normalize(type, a | b);
        case GoCvm::kXor:
            return Normalize(type, a ^ b);
        default:
            ADD_FAILURE() << "node of kind " << e->Kind();
            return 0;
        }
    }
};

class GoCanonicalizeBitsTest : public FlowTest {
protected:
    void TearDown() override {
        // The global is not a member of the fixture, so the pointer set by Make would otherwise
        // outlive the test.
        PaGlobalType() = nullptr;
        FlowTest::TearDown();
    }
    // The storage unit u (of the unit type, volatile or not) and x, which
    // receives the value of an access.
    void Make(PaType* unitType, bool isVolatile) {
        PaGlobalType() = S16()->AsInteger(); // the type of shift counts
        u_ = Variable(isVolatile ? Volatile(unitType) : unitType, true, "u");
        x_ = Variable(S16(), true, "x");
        // Kept without the volatile qualifier: accesses, operands and the expected unit values all
        // use the plain type, and volatility is expressed by the variable u alone.
        unitType_ = unitType;
    }
    // The value operand stays null for loads, increments and decrements. Make must have run, since
    // the node takes its type and address from the members it sets.
    GoBitCvm* Field(int32_t kind, int offset, int width, GoExprCvm* value = nullptr) {
        return GoCvm::CreateBit(kind, unitType_, static_cast<uint16_t>(offset),
                                static_cast<uint16_t>(width), Address(u_), value, nullptr);
    }
    // The access as a statement of its own, or with its value stored in x.
    void Use(GoExprCvm* access, bool used) {
        // In the unused form the access is itself the whole statement and x is never mentioned,
        // which lets a test detect a stray write to x.
        Statement(used ? Store(x_, GoCvm::NewCast(access, S16(), 0)) : access);
    }
    void Canonicalize() {
        Exit();
        Input();
        EXPECT_EQ(Errors([&] { GoCanonicalize::Function(entry_); }), "");
    }

    // Constants print as numbers, a load of a variable as its bare name, its address with an
    // ampersand, and anything else as its kind number with operands. The first operand of such a
    // node must exist, as there is no null case.
    std::string Text(const GoExprCvm* node) {
        if (const GoConstCvm* c = node->AsConst())
            return std::to_string(c->Value64());
        if (const GoVarAddrCvm* a = node->AsVarAddr())
            return "&" + Name(a);
        if (node->Kind() == GoCvm::kLoad && node->Op1()->AsVarAddr())
            return Name(node->Op1()->AsVarAddr());
        std::string text = std::to_string(node->Kind());
        if (const GoBitCvm* bit = node->AsBit())
            text += "[" + std::to_string(bit->BitOffset()) + ":" + std::to_string(bit->BitWidth()) +
                    "]";
        text += "(" + Text(node->Op1());
        if (node->Op2())
            text += "," + Text(node->Op2());
        return text + ")";
    }
    std::string Name(const GoVarAddrCvm* a) {
        GoVar* v = a->Variable();
        // Every variable without a symbol prints as t, so this form can't tell two temporaries
        // apart.
        return v->Symbol() ? SymbolOf(v)->Name() : "t";
    }
    // The statements after the entry, one a line.
    std::string Statements() {
        std::string text;
        for (GoRootCvm* r = entry_->Next(); r != entry_; r = r->Next()) {
            if (GoRootExprCvm* e = r->AsRootExpr(); e && e->Expression())
                text += Text(e->Expression()) + "\n";
        }
        return text;
    }

    GoVar* u_ = nullptr;
    GoVar* x_ = nullptr;
    PaType* unitType_ = nullptr;
};

TEST_F(GoCanonicalizeBitsTest, ReadsAndConstantStoresAreMasksOfTheUnit) {
    struct Case {
        bool isSigned;
        bool isVolatile;
        int32_t kind;
        int64_t value; // stored by kind 43
        const char* expected;
    };
    // The field covers bits 5 to 7, so its mask is 7 << 5 = 224, which is -32 in a signed 8-bit
    // unit, and the mask of the other bits is 31. Storing 15 keeps its low three bits, 7, which
    // are all ones, and so ends up as a plain or.
    const Case cases[] = {
        // A signed field: the sign extension of the low bits (offset 0).
        {true, false, GoCvm::kBitLoad, 0, "50(&x,34(74[0:3](24(28(u,-32),5))))\n"},
        {false, false, GoCvm::kBitLoad, 0, "50(&x,34(24(28(u,224),5)))\n"},
        // A volatile unit is read once, into a temporary.
        {false, true, GoCvm::kBitLoad, 0, "50(&t,u)\n50(&x,34(24(28(t,224),5)))\n"},
        // Storing 0 is one and, all ones one or: no temporary, also when
        // the unit is volatile.
        {false, false, GoCvm::kBitStore, 0, "50(&u,28(u,31))\n"},
        {false, true, GoCvm::kBitStore, 0, "50(&u,28(u,31))\n"},
        {false, false, GoCvm::kBitStore, 7, "50(&u,29(u,224))\n"},
        {true, true, GoCvm::kBitStore, 15, "50(&u,29(u,-32))\n"},
    };
    for (const Case& c : cases) {
        // The framework has already called SetUp once and will call TearDown once more, so this
        // order keeps the calls paired while giving each row a fresh function.
        TearDown();
        SetUp();
        Make(c.isSigned ? S8() : U8(), c.isVolatile);
        if (c.kind == GoCvm::kBitLoad)
            Use(Field(GoCvm::kBitLoad, 5, 3), true);
        else
            Use(Field(GoCvm::kBitStore, 5, 3, Const(c.value, S8())), false);
        Canonicalize();
        EXPECT_EQ(Statements(), c.expected) << c.expected;
    }
}

// Every access, canonicalized once and run on every value of the unit: the
// unit afterwards and the access's value match the meaning of the access;
// a volatile unit is read and written once.
TEST_F(GoCanonicalizeBitsTest, CanonicalAccessesComputeWhatTheAccessMeans) {
    struct Layout {
        bool isSigned;
        int offset;
        int width;
    };
    const Layout layouts[] = {
        {true, 5, 3},  // signed, at the top of the unit
        {false, 5, 3}, // unsigned, at the top
        {false, 2, 3}, // in the middle
        {false, 3, 1}, // one bit
        {true, 0, 1},  // a signed bit: its values are 0 and -1
        {true, 1, 4},
    };
    struct Op {
        int32_t kind;
        int64_t operand; // of stores and compound assignments
        bool used;
    };
    const Op ops[] = {
        {GoCvm::kBitLoad, 0, true},       {GoCvm::kBitStore, 0, true},
        {GoCvm::kBitStore, -1, true},     {GoCvm::kBitStore, 5, true},
        {GoCvm::kBitStore, 6, false},     {GoCvm::kBitPostInc, 0, true},
        {GoCvm::kBitPostDec, 0, true},    {GoCvm::kBitPostInc, 0, false},
        {GoCvm::kBitPreInc, 0, true},     {GoCvm::kBitPreDec, 0, true},
        {GoCvm::kBitPreDec, 0, false},    {GoCvm::kBitAddAssign, 1, true},
        {GoCvm::kBitAddAssign, 3, true},  {GoCvm::kBitAddAssign, 3, false},
        {GoCvm::kBitSubAssign, 1, false}, {GoCvm::kBitSubAssign, 2, true},
        {GoCvm::kBitMulAssign, 3, true},  {GoCvm::kBitDivAssign, 2, true},
        {GoCvm::kBitRemAssign, 3, true},  {GoCvm::kBitShlAssign, 1, true},
        {GoCvm::kBitShrAssign, 1, false}, {GoCvm::kBitAndAssign, 0, true},
        {GoCvm::kBitAndAssign, 5, true},  {GoCvm::kBitOrAssign, 1, true},
        {GoCvm::kBitOrAssign, 4, false},  {GoCvm::kBitXorAssign, 3, true},
    };
    for (bool isVolatile : {false, true}) {
        for (const Layout& l : layouts) {
            for (const Op& op : ops) {
                TearDown();
                SetUp();
                Make(l.isSigned ? S8() : U8(), isVolatile);
                GoExprCvm* operand = nullptr;
                // A store's operand has the unit's type, a compound assignment's is 16 bits wide.
                // The >= test relies on the compound kinds being numbered from kBitAddAssign
                // upwards, with loads, increments and decrements below it.
                if (op.kind == GoCvm::kBitStore)
                    operand = Const(op.operand, unitType_);
                else if (op.kind >= GoCvm::kBitAddAssign)
                    operand = Const(op.operand, S16());
                Use(Field(op.kind, l.offset, l.width, operand), op.used);
                Canonicalize();
                std::string where = "kind " + std::to_string(op.kind) + " operand " +
                                    std::to_string(op.operand) + " field " +
                                    std::to_string(l.offset) + ":" + std::to_string(l.width) +
                                    (l.isSigned ? " signed" : "") +
                                    (isVolatile ? " volatile" : "") + "\n" + Statements();
                for (int64_t before = 0; before < 256; ++before) {
                    Machine m;
                    m.unit = u_->Number();
                    m.memory[u_->Number()] = Normalize(unitType_, before);
                    // 1000 lies outside the range of every field here, the widest having four
                    // bits, so a write to x by an unused access can't go unnoticed.
                    m.memory[x_->Number()] = 1000;
                    m.Run(entry_);

                    // For a unit of 229 (11100101) and the field at offset 5 with width 3, this is
                    // 7 unsigned and -1 signed.
                    int64_t old = FieldValue(before >> l.offset, l.width, l.isSigned);
                    int64_t field = old;
                    int64_t value = 0;
                    // Computes in full 64-bit range without wrapping; value is set here just for
                    // the load and the two post forms, whose result is the old field.
                    switch (op.kind) {
                    case GoCvm::kBitLoad: value = old; break;
                    case GoCvm::kBitStore: field = op.operand; break;
                    case GoCvm::kBitPostInc: field = old + 1; value = old; break;
                    case GoCvm::kBitPostDec: field = old - 1; value = old; break;
                    case GoCvm::kBitPreInc: field = old + 1; break;
                    case GoCvm::kBitPreDec: field = old - 1; break;
                    case GoCvm::kBitAddAssign: field = old + op.operand; break;
                    case GoCvm::kBitSubAssign: field = old - op.operand; break;
                    case GoCvm::kBitMulAssign: field = old * op.operand; break;
                    case GoCvm::kBitDivAssign: field = old / op.operand; break;
                    case GoCvm::kBitRemAssign: field = old % op.operand; break;
                    case GoCvm::kBitShlAssign: field = old << op.operand; break;
                    case GoCvm::kBitShrAssign: field = old >> op.operand; break;
                    case GoCvm::kBitAndAssign: field = old & op.operand; break;
                    case GoCvm::kBitOrAssign: field = old | op.operand; break;
                    case GoCvm::kBitXorAssign: field = old ^ op.operand; break;
                    }
                    // Wraps to the field: 7 + 1 in an unsigned 3-bit field becomes 0, and 3 + 1 in
                    // a signed one becomes -4.
                    field = FieldValue(field, l.width, l.isSigned);
                    // The remaining accesses yield what the field holds afterwards, so this has to
                    // follow the truncation: storing 5 in a signed 3-bit field has the value -3.
                    if (op.kind != GoCvm::kBitLoad && op.kind != GoCvm::kBitPostInc &&
                        op.kind != GoCvm::kBitPostDec)
                        value = field;
                    // At offset 2 and width 3 the mask is 28. Bits outside it are taken from the
                    // old unit, which catches canonical code that disturbs neighbouring fields.
                    uint64_t mask = ((uint64_t{1} << l.width) - 1) << l.offset;
                    int64_t after = Normalize(
                        unitType_, static_cast<int64_t>((static_cast<uint64_t>(before) & ~mask) |
                                                        ((static_cast<uint64_t>(field)
                                                          << l.offset) & mask)));
                    ASSERT_EQ(m.memory[u_->Number()], after) << where << "unit " << before;
                    ASSERT_EQ(m.memory[x_->Number()], op.used ? value : 1000)
                        << where << "unit " << before;
                    // The counts are checked for volatile units alone, where each read and write
                    // is observable. A store still needs one read, to preserve the bits around the
                    // field.
                    if (isVolatile) {
                        ASSERT_EQ(m.unitLoads, 1) << where;
                        ASSERT_EQ(m.unitStores, op.kind == GoCvm::kBitLoad ? 0 : 1) << where;
                    }
                }
            }
        }
    }
}

} // namespace
