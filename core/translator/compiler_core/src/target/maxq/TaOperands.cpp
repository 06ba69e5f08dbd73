/*
 * Implements the operand objects of MAXQ instructions: who holds them, how parts of them are
 * selected, how they compare and print, and the factories that make them. The base constructors
 * put each new operand in one container's free set; Acquire takes it out for a holder, or clones
 * it when it is already held, and Release puts it back. Condition and library operands hold
 * another operand themselves and use the same pair in their factories, copies and destructors.
 * Part selectors and Substitute leave the operand they are called on unchanged and return it, a
 * shared register or a new free operand. The shared registers are built at the first lookup and
 * must not be altered through a caller's pointer.
 */
#include "target/maxq/TaOperands.h"

#include "codegen/CgLocation.h"
#include "console/MsConsole.h"
#include "lowlevel/graph/EbkLabel.h"
#include "target/maxq/TEctRules.h"
#include "target/maxq/TaLibRoutineTable.h"
#include "target/maxq/TaRegisters.h"
#include "target/maxq/TaValue.h"
#include "util/GeCheck.h"

#include <cstdio>
#include <cstring>
#include <ostream>

// --- Container and life cycle -------------------------------------------------

TaOp::TyContainer& TaOp::Container() {
    static auto* container = new TyContainer;
    return *container;
}

TaOpReg* TaOp::TyContainer::Shared(int32_t resource) {
    if (!built_)
        Build();
    // Gives null for a number outside the table and for a slot Build did not fill; GetTaOpReg then
    // makes an operand of its own.
    return resource >= 0 && resource < 94 ? shared_[resource] : nullptr;
}

// Makes 74 operands (32 registers in two sizes, seven at 16 bits and three at 8) for a table of 94
// slots, so some slots stay null.
void TaOp::TyContainer::Build() {
    built_ = true;
    auto add = [this](int32_t reg, int32_t size) {
        // The constructor has put the operand in the free set and Acquire takes it out. This has
        // to precede the permanent flag: Acquire returns a permanent operand at once, which would
        // leave it in the set for the sweep to delete.
        TaOp* op = Acquire(new TaOpReg(reg, size));
        op->AddFlags(kPermanent);
        shared_[TaResourceOfRegister(reg, size)] = op->AsReg();
    };
    for (int32_t size : {8, 16})
        for (int32_t reg = 0; reg < 32; ++reg)
            add(reg, size);
    for (int32_t reg : {TaReg::LC0, TaReg::LC1, TaReg::GR, TaReg::CP, TaReg::BP, TaReg::DP0,
                        TaReg::DP1})
        add(reg, 16);
    for (int32_t reg : {TaReg::OFFS, TaReg::AP, TaReg::DPC})
        add(reg, 8);
}

TaOp::TaOp() : flags_(0) {
    Container().Insert(this);
}

// A copy is an ordinary free operand even when its source is shared. With the permanent bit kept,
// Acquire would not take it out of the free set and a holder could lose it to the sweep.
TaOp::TaOp(const TaOp& other) : TtGCObject(), flags_(other.flags_ & ~uint32_t(kPermanent)) {
    Container().Insert(this);
}

TaOp::~TaOp() {
    // Keeps the free set from pointing at a dead object, also for operands made as temporaries, as
    // in TaOpBit::ToText.
    Container().Remove(this);
}

// An operand absent from the free set counts as held. The result may therefore differ from the
// argument, and the new holder must keep the returned pointer. Null passes through.
TaOp* TaOp::Acquire(TaOp* op) {
    if (!op || op->IsPermanent())
        return op;
    if (Container().Contains(op)) {
        Container().Remove(op);
        return op;
    }
    TaOp* copy = op->Clone();
    // Clone has just entered the copy in the free set; left there, it would be deleted by the
    // sweep while its holder still uses it.
    Container().Remove(copy);
    return copy;
}

void TaOp::Release(TaOp* op) {
    // A permanent operand must never enter the free set, since the table of shared registers keeps
    // pointing at it.
    if (op && !op->IsPermanent())
        Container().Insert(op);
}

// Needs a non-null operand. All the requested bits must be present, whereas HasFlags is content
// with one of them. Cloning keeps a flag such as kVolatile off a shared register that other
// instructions use.
TaOp* TaOp::WithFlags(TaOp* op, uint32_t bits) {
    if ((op->flags_ & bits) == bits)
        return op;
    TaOp* copy = op->Clone();
    copy->AddFlags(bits);
    return copy;
}

// --- Base behaviour -----------------------------------------------------------

TaOp* TaOp::SelectB() {
    // The null return is reached if GeCheck comes back after reporting, so callers can receive
    // null from this and the other base selectors.
    GeCheck(false, "Illegal operand for B:");
    return nullptr;
}
TaOp* TaOp::SelectW() {
    GeCheck(false, "Illegal operand for W:");
    return nullptr;
}
TaOp* TaOp::SelectData8() {
    GeCheck(false, "Illegal operand for DATA8");
    return nullptr;
}
TaOp* TaOp::SelectData9() {
    GeCheck(false, "Illegal operand for DATA9");
    return nullptr;
}
TaOp* TaOp::SelectHalf() {
    GeCheck(false, "Illegal operand for HALF");
    return nullptr;
}
TaOp* TaOp::SelectLow() {
    GeCheck(false, "Illegal operand for low.");
    return nullptr;
}
TaOp* TaOp::SelectHigh() {
    GeCheck(false, "Illegal operand for high.");
    return nullptr;
}
TaOp* TaOp::SelectPart(int32_t) {
    GeCheck(false, "Illegal operand for part.");
    return nullptr;
}

void TaOp::PrintTo(std::ostream& os, OgOutput* context, int32_t position) const {
    os << ToText(TaOpPrintOptions{context, position, false});
}

TaOp* TaOp::Substitute(const EctValueNumberRef&, const EctValueNumberRef&) {
    return this;
}

// --- Registers ----------------------------------------------------------------

namespace {

// The addressing forms of a pointer register, in the order indirect,
// post-increment, post-decrement, pre-increment, pre-decrement; 77 for none.
struct PointerForms {
    int32_t reg;
    int32_t forms[5];
};
constexpr PointerForms kPointerForms[] = {
    {TaReg::DP0, {TaReg::AtDP0, TaReg::AtDP0Inc, TaReg::AtDP0Dec, TaReg::AtIncDP0, TaReg::AtDecDP0}},
    {TaReg::DP1, {TaReg::AtDP1, TaReg::AtDP1Inc, TaReg::AtDP1Dec, TaReg::AtIncDP1, TaReg::AtDecDP1}},
    {TaReg::BP,
     {TaReg::AtBPOffs, TaReg::AtBPOffsInc, TaReg::AtBPOffsDec, TaReg::AtBPIncOffs,
      TaReg::AtBPDecOffs}},
    {TaReg::CP, {TaReg::AtCP, TaReg::AtCPInc, TaReg::AtCPDec, TaReg::None, TaReg::None}},
};

// Indexed by the same form number as PointerForms::forms, so the two orders must stay the same.
const char* const kFormErrors[] = {
    "Register cannot be indirected",     "Register cannot be postincremented",
    "Register cannot be postdecremented", "Register cannot be preincremented",
    "Register cannot be predecremented",
};

// An absent register and a form marked None end the same way: the pre-increment of CP finds its
// row, fails the second test and falls through to the report and null.
TaOp* PointerForm(int32_t reg, int form) {
    for (const PointerForms& p : kPointerForms)
        if (p.reg == reg && p.forms[form] != TaReg::None)
            return new TaOpReg(p.forms[form], 16);
    GeCheck(false, "%s", kFormErrors[form]);
    return nullptr;
}

} // namespace

TaOp* TaOpReg::SelectLow() {
    // Keeps the register number and halves the size, so a 16-bit register gives the shared 8-bit
    // operand of the same number where there is one.
    return GetTaOpReg(number_, size_ / 2);
}

bool TaOpReg::Equals(const TaOp& other) const {
    const TaOpReg* r = other.AsReg();
    return r && r->number_ == number_ && r->size_ == size_;
}

std::string TaOpReg::ToText(const TaOpPrintOptions&) const {
    return TaRegisterName(number_);
}

TaOp* TaOpReg::Indirect() const {
    return PointerForm(number_, 0);
}
TaOp* TaOpReg::PostIncrement() const {
    return PointerForm(number_, 1);
}
TaOp* TaOpReg::PostDecrement() const {
    return PointerForm(number_, 2);
}
TaOp* TaOpReg::PreIncrement() const {
    return PointerForm(number_, 3);
}
TaOp* TaOpReg::PreDecrement() const {
    return PointerForm(number_, 4);
}

int32_t TaOpReg::Address() const {
    GeCheck(HasAddress(), "Register does not have an address");
    return number_;
}

bool TaOpReg::ModifiesPointer() const {
    // These are literal register numbers and have to follow the numbering in TaReg.
    return (number_ >= 51 && number_ <= 54) || (number_ >= 56 && number_ <= 59) ||
           (number_ >= 61 && number_ <= 64) || (number_ >= 67 && number_ <= 70);
}

bool TaOpReg::IsIndirect() const {
    return TaRegisterIsGroupMember(number_);
}

int32_t TaOpReg::PointerRegister() const {
    return TaRegisterGroupBase(number_);
}

TaOp* TaOpRegPair::SelectLow() {
    return GetTaOpReg(first_, 16);
}
TaOp* TaOpRegPair::SelectHigh() {
    return GetTaOpReg(first_ + 1, 16);
}
TaOp* TaOpRegPair::SelectPart(int32_t part) {
    // Parts count 16-bit words from the low register: part 0 is the same as SelectLow, part 1 the
    // same as SelectHigh.
    return GetTaOpReg(first_ + part, 16);
}

bool TaOpRegPair::Equals(const TaOp& other) const {
    const TaOpRegPair* p = other.AsRegPair();
    return p && p->first_ == first_;
}

std::string TaOpRegPair::ToText(const TaOpPrintOptions&) const {
    // The high register is printed first: a pair starting at 4 shows the name of register 5, then
    // that of register 4.
    return std::string("(") + TaRegisterName(first_ + 1) + "," + TaRegisterName(first_) + ")";
}

int32_t TaOpRegPair::Address() const {
    // The limit is 30 and not 31 because HighAddress adds one, and the highest register with an
    // address is 31.
    GeCheck(first_ >= 0 && first_ <= 30, "Register does not have an address");
    return first_;
}

// --- Immediates ---------------------------------------------------------------

namespace {

EctValueNumberRef Const(uint64_t value) {
    return EctValueNumber::MakeConstantData(value);
}

// Cloning first carries over flags such as kVolatile; value and size are then replaced. The result
// is a free operand and the source is untouched.
TaOpImmediate* ImmediateLike(const TaOpImmediate& op, EctValueNumberRef value, int32_t size) {
    TaOpImmediate* copy = static_cast<TaOpImmediate*>(op.Clone());
    copy->SetValue(value);
    copy->SetSize(size);
    return copy;
}

} // namespace

TaOp* TaOpImmediate::SelectLow() {
    int32_t half = size_ / 2;
    return ImmediateLike(*this, value_.Narrow(half), half);
}

TaOp* TaOpImmediate::SelectHigh() {
    int32_t half = size_ / 2;
    // Shifts the upper half down before narrowing. For a 32-bit 0x12345678 this shifts by 16 and
    // gives 0x1234, while SelectLow gives 0x5678.
    return ImmediateLike(*this, value_.Lsr(Const(static_cast<uint64_t>(half))).Narrow(half), half);
}

TaOp* TaOpImmediate::SelectPart(int32_t part) {
    // Parts are always 16 bits wide, whatever the size of the operand: part 2 shifts right by 32
    // first.
    return ImmediateLike(*this, value_.Lsr(Const(16 * static_cast<uint64_t>(part))).Narrow(16),
                         16);
}

bool TaOpImmediate::Equals(const TaOp& other) const {
    const TaOpImmediate* i = other.AsImmediate();
    // Compares the identity of the value nodes, not their contents, and the sizes must agree too.
    return i && i->value_.Get() == value_.Get() && i->size_ == size_;
}

std::string TaOpImmediate::ToText(const TaOpPrintOptions& options) const {
    // Plain constants and locations print bare unless the caller asks for wrapping; any other
    // expression is wrapped regardless of the option.
    bool wrap = options.wrap || !(value_.IsConstant() || value_.IsLocation());
    return std::string("#") + LwrdPrefix(wrap) + value_.ToString() + LwrdSuffix(wrap);
}

TaOp* TaOpImmediate::Substitute(const EctValueNumberRef& from, const EctValueNumberRef& to) {
    EctValueNumberRef changed = TaValueSubstitute(value_, from, to);
    // An unchanged node means nothing was replaced, and returning the operand itself avoids a
    // needless clone.
    if (changed.Get() == value_.Get())
        return this;
    return ImmediateLike(*this, changed, size_);
}

// Changes this operand in place, so one that others may see has to be cloned first, as
// WithImmediateOffset does.
void TaOpImmediate::AddOffset(int32_t k) {
    // Widening before the negation matters for the smallest int32_t, whose magnitude, 2147483648,
    // does not fit in 32 signed bits.
    if (k < 0)
        value_ = value_.Sub(Const(static_cast<uint64_t>(-static_cast<int64_t>(k))));
    else
        value_ = value_.Add(Const(static_cast<uint64_t>(k)));
    // A negative offset always counts as a possible overflow. Otherwise a sum that still
    // decomposes into a base address or a location plus an offset is left as it is, with no mask
    // around it.
    bool mayOverflow = k < 0;
    if (!mayOverflow) {
        CgAddress location;
        std::string name;
        EctValueNumberRef offset;
        mayOverflow = !EctValueNumberRef::DecomposeBaseAddress(value_, name, offset) &&
                      !EctValueNumberRef::DecomposeLocation(value_, location, offset);
    }
    if (!mayOverflow)
        return;
    // A constant is cut at once, so 0xFFFE plus 4 is stored as 0x0002 and not 0x10002. Other
    // values get an And node that does the same cut.
    if (value_.IsConstant()) {
        if (value_->GetConstant() > 0xFFFF)
            value_ = Const(value_->GetConstant() & 0xFFFF);
    } else {
        value_ = value_.And(Const(0xFFFF));
    }
}

// --- Condition codes ----------------------------------------------------------

namespace {

// One row per condition code, with the code as the index, so the rows must keep the order of
// TaCond.
struct CondInfo {
    const char* text;
    int32_t inverse; // -1: cannot be inverted
    int32_t flagClass; // -1: tests no flag
};
constexpr CondInfo kConds[] = {
    {"*NONE*", -1, -1}, {"C", 2, 0},  {"NC", 1, 0}, {"Z", 4, 1},        {"NZ", 3, 1},
    {"E", 6, 2},        {"NE", 5, 2}, {"S", -1, 4}, {"*TRUE*", 9, -1}, {"*FALSE*", 8, -1},
};

// Guards the table index; NoCode, which is 10, is outside the table and fails here.
bool KnownCode(int32_t code) {
    return code >= 0 && code <= 9;
}

} // namespace

void TaConditionCode::Invert(int32_t& code) {
    if (!KnownCode(code) || kConds[code].inverse < 0) {
        GeCheck(false, "Unexpected condition code.");
        return;
    }
    // Inverses come in pairs, so inverting twice restores the code: C (1) becomes NC (2) and then
    // C again.
    code = kConds[code].inverse;
}

const char* TaConditionCode::Name(int32_t code) {
    if (!KnownCode(code)) {
        GeCheck(false, "Unexpected condition code.");
        return "";
    }
    return kConds[code].text;
}

// Gives the positive code only, so going through the flag class loses the sense: NC has class 0,
// and class 0 comes back as C. Classes 3 and 5 give NoCode.
int32_t TaConditionCode::FromFlagClass(int32_t flagClass) {
    switch (flagClass) {
    case 0: return TaCond::C;
    case 1: return TaCond::Z;
    case 2: return TaCond::E;
    case 4: return TaCond::S;
    default: return TaCond::NoCode;
    }
}

int32_t TaCondCodeFlagClass(int32_t code) {
    if (!KnownCode(code) || kConds[code].flagClass < 0) {
        GeCheck(false, "Unexpected condition code.");
        // 5 lies outside the real classes 0 to 4, which lets TaOpAccessResource tell that there is
        // no flag.
        return 5;
    }
    return kConds[code].flagClass;
}

// The register is held by the other operand, so Acquire clones it unless it is shared. Copying the
// bare pointer would make both destructors release the same register.
TaOpCond::TaOpCond(const TaOpCond& other)
    : TaOp(other), code_(other.code_),
      reg_(other.reg_ ? static_cast<TaOpReg*>(Acquire(other.reg_)) : nullptr) {}

TaOpCond::~TaOpCond() {
    Release(reg_);
}

bool TaOpCond::Equals(const TaOp& other) const {
    const TaOpCond* c = other.AsCond();
    // The two negations compare presence: either both conditions have a register or neither has.
    // Further down only the register numbers are compared, not their sizes.
    if (!c || c->code_ != code_ || !c->reg_ != !reg_)
        return false;
    return !reg_ || c->reg_->Number() == reg_->Number();
}

std::string TaOpCond::ToText(const TaOpPrintOptions&) const {
    return TaConditionCode::Name(code_);
}

// --- I/O registers, texts, bits -----------------------------------------------

bool TaOpIo::Equals(const TaOp& other) const {
    const TaOpIo* io = other.AsIo();
    return io && io->address_ == address_ && io->size_ == size_;
}

std::string TaOpIo::ToText(const TaOpPrintOptions&) const {
    char text[32];
    // A module spans 64 bytes and an index step is 2 bytes: address 74 gives 74 / 64 = 1 and (74 %
    // 64) / 2 = 5, printed as M1[5].
    int length = std::snprintf(text, sizeof text, "M%d[%d]", address_ / 64, (address_ % 64) / 2);
    GeCheck(length < 8, "too big io offset");
    return text;
}

TaOpString::TaOpString(const std::string& text) {
    GeCheck(text.size() <= kMaxLength, "String operand too long: %s", text.c_str());
    // Cuts the text to 127 characters in case the check above returns, which leaves room in the
    // buffer for the terminator.
    size_t length = std::min(text.size(), kMaxLength);
    std::memcpy(text_, text.data(), length);
    text_[length] = '\0';
}

bool TaOpString::Matches(const TaOp& other, bool exact) const {
    const TaOpString* s = other.AsString();
    // Without exact, any two string operands match, whatever their text.
    return s && (!exact || std::strcmp(s->text_, text_) == 0);
}

bool TaOpBit::Equals(const TaOp& other) const {
    const TaOpBit* b = other.AsBit();
    return b && b->bit_ == bit_ && b->reg_ == reg_ && b->io_ == io_;
}

std::string TaOpBit::ToText(const TaOpPrintOptions& options) const {
    std::string base;
    // An I/O address other than -1 takes precedence over the register. The temporary TaOpIo enters
    // the free set and leaves it again when it is destroyed at the end of the statement. I/O
    // address 74 with bit 3 prints as M1[5].3.
    if (reg_ == TaReg::None || io_ != -1)
        base = TaOpIo(io_, 16).ToText(options);
    else if (accumulator_)
        base = "Acc";
    else
        base = TaRegisterName(reg_);
    return base + "." + std::to_string(bit_);
}

// --- Labels and routines ------------------------------------------------------

TaOp* TaOpLabel::SelectB() {
    TaOpLabel* copy = static_cast<TaOpLabel*>(Clone());
    copy->b = true;
    // The clone copies the old selection, so the other forms must be cleared: b, w and half
    // exclude each other. The data8 and data9 marks are kept and combine with them.
    copy->w = copy->half = false;
    return copy;
}
TaOp* TaOpLabel::SelectW() {
    TaOpLabel* copy = static_cast<TaOpLabel*>(Clone());
    copy->w = true;
    copy->b = copy->half = false;
    return copy;
}
TaOp* TaOpLabel::SelectData8() {
    TaOpLabel* copy = static_cast<TaOpLabel*>(Clone());
    copy->data8 = true;
    return copy;
}
TaOp* TaOpLabel::SelectData9() {
    TaOpLabel* copy = static_cast<TaOpLabel*>(Clone());
    copy->data9 = true;
    return copy;
}
TaOp* TaOpLabel::SelectHalf() {
    TaOpLabel* copy = static_cast<TaOpLabel*>(Clone());
    copy->half = true;
    copy->b = copy->w = false;
    return copy;
}

bool TaOpLabel::Matches(const TaOp& other, bool exact) const {
    const TaOpLabel* l = other.AsLabel();
    if (!l)
        return false;
    // Without exact, any two labels match. An exact match needs the same value node and the same
    // b, w and half; data8 and data9 are not compared.
    return !exact || (l->b == b && l->w == w && l->half == half && l->value_.Get() == value_.Get());
}

CgAddress TaOpLabel::Address() const {
    return value_ ? value_->GetLocation() : CgAddress();
}

std::string TaOpLabel::ToText(const TaOpPrintOptions& options) const {
    // Builds prefix, wrapped name and suffix in that order. With b and data8 set the prefix is
    // ZB:, and with w either data mark gives ZW:. The /2 goes after the closing bracket, so it
    // applies to the whole address.
    std::string text = LwrdPrefix(options.wrap);
    if (b)
        text += std::string(data8 ? "Z" : "") + "B:";
    if (w)
        text += std::string(data9 || data8 ? "Z" : "") + "W:";
    text += Address().GetName(options.context);
    text += LwrdSuffix(options.wrap);
    if (half)
        text += "/2";
    return text;
}

TaOpLibrary::~TaOpLibrary() {
    Release(operand_);
}

TaOp* TaOpLibrary::Clone() const {
    // The held operand is acquired anew, so each copy has one of its own to release, or the shared
    // register. The copy is built from id and operand alone, so b, w and half start out false.
    return new TaOpLibrary(id_, Acquire(operand_));
}

TaOp* TaOpLibrary::SelectB() {
    TaOpLibrary* copy = static_cast<TaOpLibrary*>(Clone());
    // Nothing needs clearing here, unlike in TaOpLabel: the clone starts with no form selected, so
    // selecting B on an operand with w set gives b alone.
    copy->b = true;
    return copy;
}
TaOp* TaOpLibrary::SelectW() {
    TaOpLibrary* copy = static_cast<TaOpLibrary*>(Clone());
    copy->w = true;
    return copy;
}
TaOp* TaOpLibrary::SelectHalf() {
    TaOpLibrary* copy = static_cast<TaOpLibrary*>(Clone());
    copy->half = true;
    return copy;
}

bool TaOpLibrary::Equals(const TaOp& other) const {
    const TaOpLibrary* l = other.AsLibrary();
    // Only the routine id counts; the selected form and the held operand are ignored.
    return l && l->id_ == id_;
}

std::string TaOpLibrary::ToText(const TaOpPrintOptions& options) const {
    std::string text = LwrdPrefix(options.wrap);
    if (b)
        text += "B:";
    if (w)
        text += "W:";
    text += TaLibRoutineTable::Instance().OperandName(id_, options.context);
    text += LwrdSuffix(options.wrap);
    if (half)
        text += "/2";
    return text;
}

// --- Factories ----------------------------------------------------------------

TaOpReg* GetTaOpReg(int32_t number, int32_t size) {
    // The result may be shared by many instructions, so flags must be added with WithFlags, which
    // clones, and not with AddFlags.
    int32_t resource = TaResourceOfRegister(number, size);
    if (resource != TaRes::None)
        if (TaOpReg* shared = TaOp::Container().Shared(resource))
            return shared;
    // Registers without a shared operand (the indirect forms, the 32-bit
    // accumulators) get a free operand of their own.
    return new TaOpReg(number, size);
}

TaOpReg* GetTaOpRegOfSize(const TaOpReg* sizeOf, int32_t number) {
    return GetTaOpReg(number, sizeOf->Size());
}

TaOpImmediate* NewTaOpImmediate(uint32_t low, uint32_t high, int32_t size) {
    // Cuts narrow constants to their size, so -1 and 255 both become 0xFF at 8 bits. The high word
    // is used only at size 64.
    if (size < 32) {
        low &= static_cast<uint32_t>(EctBits::Mask(size));
        high = 0;
    }
    EctValueNumberRef value;
    if (size == 64)
        value.AssignConstantPair(low, high);
    else
        value.AssignConstantData(low);
    return new TaOpImmediate(value, size);
}

TaOpImmediate* NewTaOpImmediate8(int32_t n) {
    return NewTaOpImmediate(static_cast<uint32_t>(n), n < 0 ? 0xFFFFFFFFu : 0, 8);
}
TaOpImmediate* NewTaOpImmediate16(int32_t n) {
    return NewTaOpImmediate(static_cast<uint32_t>(n), n < 0 ? 0xFFFFFFFFu : 0, 16);
}
TaOpImmediate* NewTaOpImmediate32(int32_t n) {
    return NewTaOpImmediate(static_cast<uint32_t>(n), n < 0 ? 0xFFFFFFFFu : 0, 32);
}

TaOpImmediate* NewTaOpImmediateFromValue(const EctValueNumberRef& value, int32_t size) {
    return new TaOpImmediate(value, size);
}

TaOpImmediate* WithImmediateOffset(const TaOpImmediate* immediate, int32_t offset) {
    // The clone keeps the given immediate unchanged, since AddOffset works in place.
    TaOpImmediate* copy = static_cast<TaOpImmediate*>(immediate->Clone());
    copy->AddOffset(offset);
    return copy;
}

TaOpRegPair* NewTaOpRegPair(int32_t first) {
    return new TaOpRegPair(first);
}

TaOpRegPair* NewTaOpRegPair(std::pair<int32_t, int32_t> registers) {
    // Only the first register is stored; the second is taken to be the next number.
    return new TaOpRegPair(registers.first);
}

TaOpBit* NewTaOpBit(int32_t reg, int32_t bit, bool accumulator) {
    // An I/O address of -1 marks a bit of a register. The third argument selects this overload: a
    // call with two integers makes an I/O bit instead.
    return new TaOpBit(reg, bit, -1, accumulator);
}

TaOpBit* NewTaOpBit(int32_t ioAddress, int32_t bit) {
    return new TaOpBit(TaReg::None, bit, ioAddress, false);
}

TaOpIo* NewTaOpIo(int32_t address, int32_t size) {
    return new TaOpIo(address, size);
}

TaOpString* NewTaOpString(const std::string& text) {
    return new TaOpString(text);
}

TaOpLabel* NewTaOpLabel(EbkLabel* label) {
    return new TaOpLabel(EctValueNumberRef::MakeLocation(16, CgAddress::MakeWithLabel(label, 0, 1)));
}

TaOpLabel* NewTaOpLabel(const CgLocation& location) {
    CgAddress address;
    location.Address(address);
    return new TaOpLabel(EctValueNumberRef::MakeLocation(16, address));
}

TaOpCond* NewTaOpCond(int32_t code, TaOp* reg) {
    TaOpReg* held = nullptr;
    if (reg) {
        // The operand is acquired before its kind is known, so one that turns out not to be a
        // register has to be released again. The condition is then made without a register.
        TaOp* acquired = TaOp::Acquire(reg);
        held = acquired->AsReg();
        GeCheck(held, "Condition register must be a register");
        if (!held)
            TaOp::Release(acquired);
    }
    return new TaOpCond(code, held);
}

TaOpLibrary* NewTaOpLibrary(int32_t id, TaOp* operand) {
    // The constructor stores the pointer as already acquired and the destructor releases it, so
    // acquiring has to happen here. Null is allowed.
    return new TaOpLibrary(id, TaOp::Acquire(operand));
}

TaOpInlineAsm* NewTaOpInlineAsm(int32_t id) {
    return new TaOpInlineAsm(id);
}

// The resource numbers are the MAXQ flow rules' (TEctRules).
void TaOpAccessResource(const TaOp* op, int32_t& resource) {
    // The caller should set the resource beforehand, because null, immediates, labels and I/O
    // bits, among others, leave it untouched.
    if (!op)
        return;
    if (const TaOpReg* reg = op->AsReg())
        resource = static_cast<int32_t>(TEctRules::ResourceOfRegister(reg->Number(), reg->Size(), 0));
    else if (const TaOpRegPair* pair = op->AsRegPair())
        resource = static_cast<int32_t>(TEctRules::ResourceOfPair(pair->First()));
    else if (const TaOpCond* cond = op->AsCond()) {
        // Class 5 (a code that tests no flag) has no flag resource.
        int32_t flagClass = TaCondCodeFlagClass(cond->Code());
        // Flag resources follow each other from 112 in class order: NC tests class 0 and gives
        // 112, S tests class 4 and gives 116.
        if (flagClass >= 0 && flagClass <= 4)
            resource = 112 + flagClass;
    }
    // A bit of the active accumulator has no resource of its own: which
    // accumulator it is depends on AP.
    else if (const TaOpBit* bit = op->AsBit(); bit && bit->IoAddress() == -1 &&
                                                bit->Register() != TaReg::None &&
                                                bit->Register() != TaReg::Acc)
        resource = static_cast<int32_t>(TEctRules::ResourceOfRegister(
            bit->Register(), TaRegisterOperandWidth(bit->Register()), 0));
}
