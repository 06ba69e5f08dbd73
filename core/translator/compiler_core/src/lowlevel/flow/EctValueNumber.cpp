// Value numbers: the leaf kinds, handles, printing, the creation loop, the
// unary operators and the multiplicative, comparison and uninterpreted
// operators. The additive, bitwise, cast and shift rules have files of their
// own.
#include "lowlevel/flow/EctValueNumberImpl.h"

#include "console/MsConsole.h"
#include "lowlevel/graph/EbkLabel.h"
#include "parser/qor_specific/PaSymbolQor.h"
#include "parser/qor_specific/PaTypeQor.h"
#include "util/GeCheck.h"

#include <algorithm>
#include <bit>
#include <cstdio>
#include <vector>

using namespace EctValueNumberFactory;

namespace {

// Counts up from 1 across both constructors, so serials follow creation order whatever the kind of
// the number. Zero is not handed out unless the 32-bit counter wraps.
uint32_t NextSerial() {
    static uint32_t serial = 0;
    return ++serial;
}

// Indexed by operator code, so the order must match the operator constants and the bound of 36 in
// OperatorText. A text can occur twice, since two codes may print alike: entries 6 and 8 are both
// "/", entries 13 and 14 both ">>".
const char* const kOperatorTexts[36] = {
    "!",   "~",   "-",   "[cast]",   "(cast)",     "*",          "/",    "%",    "/",
    "%",   "+",   "-",   "<<",       ">>",         ">>",         ">",    ">=",   "<",
    "<=",  "==",  "!=",  "&",        "^",          "|",          "&&",   "||",   "<Constant>",
    "[+]", "[-]", "[*]", "SatShift", "LogicShift", "ArithShift", "+[C]", "-[C]", "-[B]"};

} // namespace

// Accepts any integer. Codes outside 0 to 35, such as the -1 that the leaf constructor stores in
// op_, give "<unknown>" instead of reading past the table.
const char* EctValueConstants::OperatorText(int32_t op) {
    return op >= 0 && op < 36 ? kOperatorTexts[op] : "<unknown>";
}

// --- EctValueNumber ---------------------------------------------------------

EctValueNumber::EctValueNumber(Kind kind, int32_t width, uint64_t constant)
    : constant_(constant), width_(width), op_(-1), serial_(NextSerial()), kind_(kind) {}

// Storing the operands as handles keeps them alive as long as this node. A unary operator passes
// an empty second handle, and constant_ stays 0 because an expression has no value of its own.
EctValueNumber::EctValueNumber(Kind kind, int32_t width, int32_t op, const EctValueNumberRef& first,
                               const EctValueNumberRef& second)
    : first_(first), second_(second), constant_(0), width_(width), op_(op), serial_(NextSerial()),
      kind_(kind) {}

// An empty handle equals nothing. Otherwise the comparison is left to Accept, and the downcasts
// rely on every value number being an Impl object.
bool EctValueNumber::IsEqual(const EctValueNumberRef& other) const {
    if (!other)
        return false;
    return static_cast<const Impl*>(this)->Accept(*static_cast<const Impl*>(other.Get()));
}

// For numbers that hold no constant. The 0 is what a caller sees if GeCheck returns.
uint64_t EctValueNumber::IllegalConstant() {
    GeCheck(false, "Illegal call");
    return 0;
}

// Answer for kinds without a constant. The overflow flag is left as the caller set it, whereas
// ConstValue's version writes it on each call.
int32_t EctValueNumber::GetConstantInt32(bool&) const {
    GeCheck(false, "Illegal call");
    return 0;
}

int32_t EctValueNumber::IllegalOperator() {
    GeCheck(false, "Illegal call");
    return -1;
}

// The result is a reference, so the fallback has to be an object that outlives the call; hence the
// function-local static.
const std::string& EctValueNumber::GetBaseName() const {
    GeCheck(false, "Illegal call");
    static const std::string none;
    return none;
}

CgAddress EctValueNumber::GetLocation() const {
    GeCheck(false, "Illegal call");
    return CgAddress();
}

// As in GetBaseName, a static empty list gives the returned reference something lasting to refer
// to.
const std::vector<uint32_t>& EctValueNumber::GetChain() const {
    GeCheck(false, "Illegal call");
    static const std::vector<uint32_t> none;
    return none;
}

namespace {
// Holds the one context that SetPrintContext writes and LocValue::ToString reads through
// PrintContext. It is null until the first set.
OgOutput*& PrintContextSlot() {
    static OgOutput* context = nullptr;
    return context;
}
} // namespace

// Deleting a number releases its operands, which may delete them in turn: a
// long chain of operators would recurse as deep as it is long. Numbers freed
// while a deletion runs wait in a list, and the outermost deletion deletes
// them one after another.
void EctValueNumber::DeleteUnreferenced(EctValueNumber* number) {
    static bool deleting = false;
    static std::vector<EctValueNumber*> waiting;
    // Reached when a Delete further up the stack released the last handle to an operand. Queuing
    // the number keeps the stack depth constant however long the chain is.
    if (deleting) {
        waiting.push_back(number);
        return;
    }
    deleting = true;
    number->Delete();
    // The list is tested again after each deletion, because a Delete can queue further numbers. In
    // a chain of 1000 additions each pass frees one node and queues the next.
    while (!waiting.empty()) {
        // The entry is taken off before Delete runs, since Delete may push onto the same vector
        // and would otherwise leave the wrong entry at the back.
        EctValueNumber* next = waiting.back();
        waiting.pop_back();
        next->Delete();
    }
    // Cleared only once the list is empty. Clearing it earlier would let a nested call start a
    // loop of its own and bring the recursion back.
    deleting = false;
}

// Stores the plain pointer and takes no ownership, so the output must stay valid for as long as
// locations are printed with it.
void EctValueNumber::SetPrintContext(OgOutput* context) {
    PrintContextSlot() = context;
}

OgOutput* EctValueNumber::PrintContext() {
    return PrintContextSlot();
}

// Version for numbers without operands: either the number itself is replaced, or it comes back
// unchanged. Numbers are matched by identity, not by IsEqual.
EctValueNumberRef EctValueNumber::Substitute(const EctValueNumberRef& from,
                                             const EctValueNumberRef& to) {
    if (from.Get() == this)
        return to;
    return EctValueNumberRef(this);
}

// Sign-extends to 64 bits, so -1 becomes 0xFFFFFFFFFFFFFFFF. That is a different constant from
// MakeConstantData(0xFFFFFFFF), and the two stay distinct until a factory masks them to a width.
EctValueNumberRef EctValueNumber::MakeConstant(int32_t value) {
    return Impl::ConstValue::Make(static_cast<uint64_t>(static_cast<int64_t>(value)));
}

EctValueNumberRef EctValueNumber::MakeConstantData(uint64_t value) {
    return Impl::ConstValue::Make(value);
}

const EctValueNumberRef& EctValueNumber::MaskOfWidth(uint32_t k) {
    // The constants of the common widths stay alive for the whole run.
    static const std::vector<EctValueNumberRef> table = [] {
        std::vector<EctValueNumberRef> masks;
        // Makes 65 entries, for 0 to 64 inclusive, so that the index equals the number of bits.
        for (int32_t i = 0; i <= 64; ++i)
            masks.push_back(Impl::ConstValue::Make(EctBits::Mask(i)));
        return masks;
    }();
    // Widths above 64 share the last entry, as no constant has more than 64 bits.
    return table[k < 64 ? k : 64];
}

// Negative counts must not go to MaskOfWidth: cast to unsigned they would be huge and pick the
// 64-bit entry. Anything outside 0 to 64 is left to EctBits::Mask.
EctValueNumberRef EctValueNumber::MakeMask(int32_t k) {
    if (k >= 0 && k <= 64)
        return MaskOfWidth(static_cast<uint32_t>(k));
    return Impl::ConstValue::Make(EctBits::Mask(k));
}

// --- Handles ----------------------------------------------------------------

EctValueNumberRef& EctValueNumberRef::AssignConstant(int32_t value) {
    *this = EctValueNumber::MakeConstant(value);
    return *this;
}

// The high word is widened before the shift, because shifting a 32-bit value by 32 is undefined.
// With low 5 and high 1 the constant is 0x100000005.
EctValueNumberRef& EctValueNumberRef::AssignConstantPair(uint32_t low, uint32_t high) {
    *this = EctValueNumber::MakeConstantData(uint64_t(high) << 32 | low);
    return *this;
}

EctValueNumberRef& EctValueNumberRef::AssignConstantData(uint64_t value) {
    *this = EctValueNumber::MakeConstantData(value);
    return *this;
}

// Makes a fresh object with its own serial on each call. No dictionary is consulted, so two
// requests of the same width do not share a number as constants do.
EctValueNumberRef EctValueNumberRef::MakeUnknown(int32_t width) {
    return EctValueNumberRef(new Impl::Unknown(width));
}

// Like MakeUnknown, this creates a new object per call instead of looking one up.
EctValueNumberRef EctValueNumberRef::MakeTop(int32_t width) {
    return EctValueNumberRef(new Impl::Top(width));
}

EctValueNumberRef EctValueNumberRef::MakeBaseAddress(int32_t width, const std::string& name,
                                                     bool isStatic) {
    return Impl::BaseAddr::Make(width, name, isStatic);
}

EctValueNumberRef EctValueNumberRef::MakeLocation(int32_t width, const CgAddress& location) {
    return Impl::LocValue::Make(width, location);
}

EctValueNumberRef EctValueNumberRef::MakeMask(int32_t bits) {
    return EctValueNumber::MakeMask(bits);
}

// Takes the low 32 bits without a range check: 0x100000001 gives 1. An empty handle or a number
// that is not a constant is reported and gives 0. GetConstantInRange and GetConstantInt32 are the
// ways to learn whether the value fits.
int32_t EctValueNumberRef::GetInteger() const {
    if (!number_ || !number_->IsConstant()) {
        MsConsole::Instance().ReportInternalError("EctValueNumberRef::GetInteger", "Illegal call");
        return 0;
    }
    return static_cast<int32_t>(number_->GetConstant());
}

EctValueNumberRef EctValueNumberRef::MakeChain(int32_t width, const std::set<uint32_t>& chains) {
    return Impl::ChainValue::Make(width, chains);
}

// An empty handle has an empty operand, so a caller can walk down a tree without testing each
// step.
EctValueNumberRef EctValueNumberRef::GetFirstOperand() const {
    return number_ ? number_->FirstOperand() : EctValueNumberRef();
}

EctValueNumberRef EctValueNumberRef::GetSecondOperand() const {
    return number_ ? number_->SecondOperand() : EctValueNumberRef();
}

std::string EctValueNumberRef::ToString() const {
    return number_ ? number_->ToString(true) : "[Undefined]";
}

EctValueNumberRef EctValueNumberRef::LogicalNot() const {
    return EctValueNumber::Create(EctValueConstants::OpNot, *this);
}
EctValueNumberRef EctValueNumberRef::Negate() const {
    return EctValueNumber::Create(EctValueConstants::OpNeg, *this);
}
EctValueNumberRef EctValueNumberRef::Invert() const {
    return EctValueNumber::Create(EctValueConstants::OpInv, *this);
}

EctValueNumberRef EctValueNumberRef::CastTo(int32_t width, int32_t bits, bool isSigned) const {
    return EctValueNumber::CastTo(*this, width, bits, isSigned);
}

EctValueNumberRef EctValueNumberRef::Narrow(int32_t bits) const {
    return EctValueNumber::Narrow(*this, bits);
}

// The caller states the width because the shift takes its sign bit from there. Binary would use
// the larger operand width, which is 0 for two constants.
EctValueNumberRef EctValueNumberRef::AsrWidth(const EctValueNumberRef& amount,
                                              int32_t width) const {
    return EctValueNumber::CreateBinaryWidth(EctValueConstants::OpAsr, width, *this, amount);
}

// The logical shift brings bit n down to bit 0, and the narrowing then drops what lies above it.
EctValueNumberRef EctValueNumberRef::GetBit(int32_t n) const {
    return Lsr(EctValueNumber::MakeConstant(n)).Narrow(1);
}

// Builds (value & mask) == 0, which folds to 1 or 0 for a constant. With n = 2 the mask is 3, so
// 12 gives 1 and 13 gives 0.
EctValueNumberRef EctValueNumberRef::LowBitsZero(int32_t n) const {
    return And(EctValueNumber::MakeMask(n)).Equal(EctValueNumber::MakeConstant(0));
}

// Both handles must be non-empty, since CreateBinary reads their widths.
EctValueNumberRef EctValueNumberRef::Binary(int32_t op, const EctValueNumberRef& b) const {
    return EctValueNumber::CreateBinary(op, *this, b);
}

// --- Constants and base addresses -------------------------------------------

EctDictionary<Impl::ConstValue>& Impl::ConstValue::Dictionary() {
    // Allocated once and not deleted. Numbers held by other statics, such as the table in
    // MaskOfWidth, are released at program exit, and their destructors still call Remove on this
    // dictionary. The other kinds' dictionaries follow the same pattern.
    static EctDictionary<ConstValue>* dictionary = new EctDictionary<ConstValue>;
    return *dictionary;
}

// A constant has width 0, so in CreateBinary the other operand decides the width of the result.
Impl::ConstValue::ConstValue(uint64_t value) : Impl(Kind::Constant, 0, value) {}

// The dictionary knows its numbers by plain pointer and does not keep them alive. A dying constant
// has to take itself out, or a later Find could return a deleted object.
Impl::ConstValue::~ConstValue() {
    Dictionary().Remove(this);
}

EctValueNumberRef Impl::ConstValue::Make(uint64_t value) {
    // The constant last asked for in each of a few slots stays alive there:
    // the rules ask for the same few constants all the time. Keeping a
    // constant longer changes no result, since no order depends on the
    // serial of a constant.
    static constexpr size_t kRecentSlots = 256;
    static EctValueNumberRef* recent = new EctValueNumberRef[kRecentSlots];
    // Folds both halves of the value together, so constants that differ only in their upper 32
    // bits still hash apart.
    uint32_t hash = static_cast<uint32_t>(value) ^ static_cast<uint32_t>(value >> 32);
    EctValueNumberRef& slot = recent[(hash ^ hash >> 8) & (kRecentSlots - 1)];
    // The value must be compared, as different constants share a slot: 1 and 256 both land in slot
    // 1, the latter because 0x100 ^ 0x1 is 0x101 and the low eight bits are kept.
    if (slot && slot->GetConstant() == value)
        return slot;
    ConstValue* found =
        Dictionary().Find(hash, [&](const ConstValue& c) { return c.constant_ == value; });
    if (!found) {
        found = new ConstValue(value);
        // Insert receives only the number, so the hash has to be stored in it beforehand.
        found->dictHash = hash;
        Dictionary().Insert(found);
    }
    // Overwriting the slot drops the reference to its former constant, which dies here if no one
    // else holds it. The caller gets a handle of its own, so a later overwrite does not affect it.
    slot = EctValueNumberRef(found);
    return slot;
}

std::string Impl::ConstValue::ToString(bool hexConstants) const {
    // "0x" and upper-case hexadecimal digits, or decimal digits, as printf
    // writes them; instruction text prints every immediate through here.
    char text[24];
    // Digits are written from the end of the buffer backwards, lowest first. The longest texts are
    // 20 decimal digits, or "0x" and 16 hexadecimal ones, so 24 characters suffice without a
    // terminator.
    char* const end = text + sizeof text;
    char* p = end;
    uint64_t v = constant_;
    if (hexConstants) {
        // Testing after the first digit makes zero print as "0x0" rather than as a bare prefix.
        do {
            *--p = "0123456789ABCDEF"[v & 15];
            v >>= 4;
        } while (v);
        *--p = 'x';
        *--p = '0';
    } else {
        do {
            *--p = static_cast<char>('0' + v % 10);
            v /= 10;
        } while (v);
    }
    return std::string(p, end);
}

// Reads the constant as a signed 64-bit value: all 64 bits set is -1, but 0xFFFFFFFF is 4294967295
// and fails. Both bounds are inclusive, and out is written only on success.
bool Impl::ConstValue::GetConstantInRange(int32_t& out, int32_t lo, int32_t hi) const {
    int64_t v = static_cast<int64_t>(constant_);
    if (v < INT32_MIN || v > INT32_MAX || v < lo || v > hi)
        return false;
    out = static_cast<int32_t>(v);
    return true;
}

int32_t Impl::ConstValue::GetConstantInt32(bool& overflow) const {
    overflow = false;
    uint32_t low = static_cast<uint32_t>(constant_);
    uint32_t high = static_cast<uint32_t>(constant_ >> 32);
    // Accepts zero-extended as well as sign-extended 32-bit values. Both 0xFFFFFFFF and
    // 0xFFFFFFFFFFFFFFFF therefore give -1 without overflow, unlike in GetConstantInRange.
    if (high == 0 || (high == 0xFFFFFFFFu && (low & 0x80000000u)))
        return static_cast<int32_t>(low);
    overflow = true;
    // Other values saturate towards the sign of the 64-bit value: 0x100000000 gives INT32_MAX, and
    // 0xFFFFFFFF00000000 gives INT32_MIN.
    return (high & 0x80000000u) ? INT32_MIN : INT32_MAX;
}

// Position of the highest set bit, counted from 1. For 5 there are 61 leading zeros, hence 3 bits;
// zero needs none.
uint32_t Impl::ConstValue::GetUnsignedBits() const {
    return constant_ == 0 ? 0 : 64 - static_cast<uint32_t>(std::countl_zero(constant_));
}

EctDictionary<Impl::BaseAddr>& Impl::BaseAddr::Dictionary() {
    static EctDictionary<BaseAddr>* dictionary = new EctDictionary<BaseAddr>;
    return *dictionary;
}

Impl::BaseAddr::BaseAddr(int32_t width, const std::string& name, bool isStatic)
    : Impl(Kind::BaseAddress, width), name_(name), static_(isStatic) {}

Impl::BaseAddr::~BaseAddr() {
    Dictionary().Remove(this);
}

// Width and name form the key. The static flag is not part of it, so when a number is found, the
// flag it was created with stands.
EctValueNumberRef Impl::BaseAddr::Make(int32_t width, const std::string& name, bool isStatic) {
    uint32_t h = static_cast<uint32_t>(width);
    for (char c : name) {
        // Going through signed char gives characters above 127 the same hash whether plain char is
        // signed or not.
        uint32_t byte = static_cast<uint32_t>(static_cast<int32_t>(static_cast<signed char>(c)));
        h = (h >> 29) | ((byte ^ (h << 3)) & 0xFFFF);
    }
    // The loop leaves 16 significant bits, and this copies them into the upper half. For width 64
    // and name "a", h is 0x200 ^ 0x61 = 0x261 after the loop and 0x2610261 here.
    h = h ^ (h >> 16) ^ (h << 16);
    BaseAddr* found = Dictionary().Find(
        h, [&](const BaseAddr& b) { return b.width_ == width && b.name_ == name; });
    if (found)
        return EctValueNumberRef(found);
    BaseAddr* made = new BaseAddr(width, name, isStatic);
    made->dictHash = h;
    Dictionary().Insert(made);
    return EctValueNumberRef(made);
}

// --- Chain values -----------------------------------------------------------

EctDictionary<Impl::ChainValue>& Impl::ChainValue::Dictionary() {
    static EctDictionary<ChainValue>* dictionary = new EctDictionary<ChainValue>;
    return *dictionary;
}

Impl::ChainValue::ChainValue(int32_t width, const std::vector<uint32_t>& chains)
    : Impl(Kind::Chain, width), chains_(chains) {}

Impl::ChainValue::~ChainValue() {
    Dictionary().Remove(this);
}

// A set delivers its serials ascending and without duplicates, which is the form the vector
// overloads expect.
EctValueNumberRef Impl::ChainValue::Make(int32_t width, const std::set<uint32_t>& chains) {
    return Make(width, std::vector<uint32_t>(chains.begin(), chains.end()));
}

// The list must be sorted and free of duplicates. The sum does not depend on order but the
// comparison does, so the same serials in another order would hash alike and still become a second
// number.
EctValueNumberRef Impl::ChainValue::Make(int32_t width, const std::vector<uint32_t>& chains) {
    uint64_t sum = 0;
    for (uint32_t e : chains)
        sum += Mix(e);
    return Make(width, chains, sum);
}

// For callers that already have the sum. It must equal the sum of Mix over the list, as the
// overload above computes it; otherwise an existing number is missed and a duplicate is created.
EctValueNumberRef Impl::ChainValue::Make(int32_t width, const std::vector<uint32_t>& chains,
                                         uint64_t mixSum) {
    // Each serial is mixed on its own before the sum: with a plain sum or an
    // exclusive or, the nearby serials of many joins fell on a few hashes,
    // and each search compared its way along a long bucket.
    uint64_t mixed = (mixSum ^ static_cast<uint32_t>(width)) * 0x9E3779B97F4A7C15ull;
    // Folds the product so that its upper half, which the multiplication stirs most, reaches the
    // 32-bit hash.
    uint32_t h = static_cast<uint32_t>(mixed >> 32) ^ static_cast<uint32_t>(mixed);
    // A hash match is not enough, since different lists can collide; the size test comes first so
    // that std::equal does not run past the shorter list.
    ChainValue* found = Dictionary().Find(h, [&](const ChainValue& c) {
        return c.width_ == width && c.chains_.size() == chains.size() &&
               std::equal(chains.begin(), chains.end(), c.chains_.begin());
    });
    if (found)
        return EctValueNumberRef(found);
    ChainValue* made = new ChainValue(width, chains);
    made->dictHash = h;
    Dictionary().Insert(made);
    return EctValueNumberRef(made);
}

// The serials 1 and 26 print as "[0x1, 0x1A]", and an empty list as "[]".
std::string Impl::ChainValue::ToString(bool) const {
    std::string text = "[";
    char number[16];
    for (uint32_t e : chains_) {
        std::snprintf(number, sizeof number, "0x%X", e);
        // A length above 1 means that an entry already follows the opening bracket, so a separator
        // is due.
        text += (text.size() > 1 ? ", " : "") + std::string(number);
    }
    return text + "]";
}

// --- Locations --------------------------------------------------------------

EctDictionary<Impl::LocValue>& Impl::LocValue::Dictionary() {
    static EctDictionary<LocValue>* dictionary = new EctDictionary<LocValue>;
    return *dictionary;
}

Impl::LocValue::LocValue(int32_t width, const CgAddress& location)
    : Impl(Kind::Location, width), location_(location) {}

Impl::LocValue::~LocValue() {
    Dictionary().Remove(this);
}

EctValueNumberRef Impl::LocValue::Make(int32_t width, const CgAddress& location) {
    // The objects of the key are identified by their creation serials, so the
    // hash does not depend on addresses.
    uint32_t h = static_cast<uint32_t>(width);
    // Parts that the address lacks are left out of the hash. The comparison in Find still tells
    // such addresses apart.
    if (EbkLabel* label = location.GetLabel())
        h ^= label->serial;
    if (PaSymbol* symbol = location.GetSymbol())
        h ^= symbol->Serial();
    if (PaType* type = location.GetType())
        h ^= static_cast<uint32_t>(type->Serial());
    // The two flags choose from different pairs of numbers, so an address with only one flag set
    // hashes differently from an otherwise equal one with only the other set.
    h ^= location.GetFlagB() ? 18193u : 17u;
    h ^= location.GetFlagA() ? 4711u : 23u;
    LocValue* found = Dictionary().Find(h, [&](const LocValue& v) {
        return v.width_ == width && v.location_ == location;
    });
    if (found)
        return EctValueNumberRef(found);
    LocValue* made = new LocValue(width, location);
    made->dictHash = h;
    Dictionary().Insert(made);
    return EctValueNumberRef(made);
}

// The text depends on the context last given to SetPrintContext, which is null before the first
// call.
std::string Impl::LocValue::ToString(bool) const {
    return location_.GetName(EctValueNumber::PrintContext());
}

namespace {

// Peels "+ constant" steps (and, when masks are allowed, "& mask" steps whose
// mask keeps every bit of its operand) off a value; the constants add up in
// 64 bits. Answers the value under them.
EctValueNumberRef PeelOffsets(EctValueNumberRef value, bool masks, uint64_t& offset,
                              bool& masked) {
    offset = 0;
    masked = false;
    // Takes off one step per round from the outside in. For ((v + 8) & mask) + 4 with a full-width
    // mask it answers v, with offset 12 and masked set.
    for (;;) {
        EctValueNumber* v = value.Get();
        if (!v || !v->IsExpression())
            return value;
        const EctValueNumberRef& x = v->FirstOperand();
        const EctValueNumberRef& c = v->SecondOperand();
        if (v->IsOperator(EctValueConstants::OpAdd) && c && c->IsConstant()) {
            // Wraps modulo 2^64, which makes negative offsets work: 16 and then
            // 0xFFFFFFFFFFFFFFFC, that is -4, add up to 12.
            offset += c->GetConstant();
            value = x;
            continue;
        }
        // The -1 stands for "no constant mask" and fails the test below.
        int32_t maskWidth = c && c->IsConstant() ? c->GetMaskWidth() : -1;
        // A mask at least as wide as its operand changes nothing and can be skipped. A 32-bit mask
        // over a 64-bit operand cuts bits off, so peeling stops there.
        if (masks && v->IsOperator(EctValueConstants::OpAnd) && x && maskWidth >= 0 &&
            maskWidth >= x->GetWidth()) {
            masked = true;
            value = x;
            continue;
        }
        return value;
    }
}

} // namespace

// Splits a value into a location and a constant offset. On failure both outputs keep their old
// contents, because they are written after the last test.
bool EctValueNumberRef::DecomposeLocation(const EctValueNumberRef& value, CgAddress& location,
                                          EctValueNumberRef& offset) {
    uint64_t sum = 0;
    bool masked = false;
    EctValueNumberRef base = PeelOffsets(value, true, sum, masked);
    if (!base || !base->IsLocation())
        return false;
    CgAddress address = base->GetLocation();
    // A mask is seen through only over the address of a symbol.
    if (masked && !address.GetSymbol())
        return false;
    location = address;
    offset.AssignConstantData(sum);
    return true;
}

// Works like DecomposeLocation, but masks are not peeled, so a base address under a mask is
// refused. The outputs are untouched on failure.
bool EctValueNumberRef::DecomposeBaseAddress(const EctValueNumberRef& value, std::string& name,
                                             EctValueNumberRef& offset) {
    uint64_t sum = 0;
    bool masked = false;
    EctValueNumberRef base = PeelOffsets(value, false, sum, masked);
    if (!base || !base->IsBaseAddress())
        return false;
    name = base->GetBaseName();
    offset.AssignConstantData(sum);
    return true;
}

// --- Expressions ------------------------------------------------------------

Impl::ExpressionBase::ExpressionBase(int32_t op, int32_t width, const EctValueNumberRef& first,
                                     const EctValueNumberRef& second)
    : Impl(Kind::Expression, width, op, first, second) {
    // Added in 64 bits, where two 32-bit sizes plus one cannot wrap. An operand used twice counts
    // twice, so sizes can double with each level; that is why the result is clamped below.
    uint64_t size = 1 + uint64_t(first ? first->TreeSize() : 0) + (second ? second->TreeSize() : 0);
    treeSize_ = static_cast<uint32_t>(std::min<uint64_t>(size, UINT32_MAX));
    // A node is static when its first operand and, if present, its second one are. Without a first
    // operand it is not.
    static_ = first && first->IsStatic();
    if (static_ && second)
        static_ = second->IsStatic();
}

// Computed on first request and then kept; a negative field means not yet computed. Without this,
// operands shared by many nodes would be walked again for each path that leads to them.
uint32_t Impl::ExpressionBase::GetUnsignedBits() const {
    if (unsignedBits_ < 0)
        unsignedBits_ = static_cast<int32_t>(ComputeUnsignedBits());
    return static_cast<uint32_t>(unsignedBits_);
}

uint32_t Impl::ExpressionBase::GetSignedBits() const {
    if (signedBits_ < 0)
        signedBits_ = static_cast<int32_t>(ComputeSignedBits());
    return static_cast<uint32_t>(signedBits_);
}

// Lower numbers bind tighter: multiplication has 3, addition 4, "||" 12. Codes marked -1 are
// reported like those out of range, and the 255 returned for them makes ToString bracket such an
// operand.
int32_t Impl::ExpressionBase::PrecedenceOf(int32_t op) {
    static const int8_t table[36] = {1, 1, 1, 2, 2, 3,  3,  3,  3,  3, 4, 4, 5, 5, 5, 6,  6,  6,
                                     6, 7, 7, 8, 9, 10, 11, 12, -1, 4, 4, 3, 5, 5, 5, -1, -1, -1};
    if (op >= 0 && op < 36 && table[op] >= 0)
        return table[op];
    MsConsole::Instance().ReportInternalError(
        "EctValueNumber::Precedence", std::string("Unhandled operator '") + OperatorText(op) + "'");
    return 255;
}

int32_t Impl::ExpressionBase::Precedence() const {
    return PrecedenceOf(op_);
}

std::string Impl::ExpressionBase::ToString(bool) const {
    int32_t own = Precedence();
    auto wrap = [own](const EctValueNumber& v, std::string text) {
        // Equal precedence is bracketed too, so a - (b - c) and (a - b) - c print differently
        // without a rule for associativity.
        return v.Precedence() >= own ? "(" + text + ")" : text;
    };
    std::string left = wrap(*first_, first_->ToString(true));
    if (!second_)
        return OperatorText(op_) + left;
    int32_t op = op_;
    std::string right;
    if (second_->IsConstant()) {
        uint64_t c = second_->GetConstant();
        bool additive = op == OpAdd || op == OpSub;
        // Constants with the sign bit of the width set print as the opposite operation. At width
        // 32, x + 0xFFFFFFFC becomes x - 4. The width test keeps the shift count between 0 and 63.
        if (additive && width_ >= 1 && width_ <= 64 && ((c >> (width_ - 1)) & 1)) {
            c = (0 - c) & EctBits::Mask(width_);
            op = op == OpAdd ? OpSub : OpAdd;
        }
        // Constants print in decimal after operators from OpAdd to OpAsr and in hexadecimal after
        // the others, as in "x << 3" and "x & 0xFF".
        right = MakeConstantData(c)->ToString(!(op >= OpAdd && op <= OpAsr));
    } else {
        right = wrap(*second_, second_->ToString(true));
    }
    return left + " " + OperatorText(op) + " " + right;
}

// Looks at this node and its direct operands; an occurrence deeper down stays as it is.
EctValueNumberRef Impl::ExpressionBase::Substitute(const EctValueNumberRef& from,
                                                   const EctValueNumberRef& to) {
    if (from.Get() == this)
        return to;
    bool changed = false;
    EctValueNumberRef a = first_, b = second_;
    if (a.Get() == from.Get()) {
        a = to;
        changed = true;
    }
    // Tested independently of the first operand, so both sides of x * x are replaced.
    if (b && b.Get() == from.Get()) {
        b = to;
        changed = true;
    }
    if (!changed)
        return EctValueNumberRef(this);
    // Rebuilding goes through the creation rules, so the result may be simpler than the old node:
    // with 3 put in for x, x + 4 becomes the constant 7.
    return b ? CreateBinary(op_, a, b) : Create(op_, a);
}

// For an operand x, a bit count of 8 and a width of 32 the text is "(x SE 8) [[32]]".
std::string Impl::SCast::ToString(bool hexConstants) const {
    std::string text = "(";
    text += first_->ToString(hexConstants);
    text += " SE ";
    text += second_->ToString(false);
    text += ") [[";
    text += std::to_string(width_);
    text += "]]";
    return text;
}

// The text names the operand's width, the result's width and the bit count: "[x (64 -> (32,
// 32))]".
std::string Impl::UCast::ToString(bool hexConstants) const {
    char middle[64];
    std::snprintf(middle, sizeof middle, " (%d -> (%d, ", first_->GetWidth(), width_);
    std::string text = "[";
    text += first_->ToString(hexConstants);
    text += middle;
    text += second_->ToString(false);
    text += "))]";
    return text;
}

// Bit bounds. Counts are clamped so that they never wrap around.

namespace {
uint32_t Min(uint32_t a, uint32_t b) {
    return a < b ? a : b;
}
uint32_t Max(uint32_t a, uint32_t b) {
    return a > b ? a : b;
}
// Saturates instead of wrapping. Comparing with the maximum minus b avoids an addition that could
// itself overflow.
uint32_t Sum(uint32_t a, uint32_t b) {
    return a > 0xFFFFFFFFu - b ? 0xFFFFFFFFu : a + b;
}
uint32_t W(int32_t width) {
    return static_cast<uint32_t>(width);
}
} // namespace

// An upper bound, as all of these are: a 3-bit times a 2-bit value needs at most 5 bits, since 7 *
// 3 = 21.
uint32_t Impl::Mul::ComputeUnsignedBits() const {
    return Min(W(width_), Sum(first_->GetUnsignedBits(), second_->GetUnsignedBits()));
}
// The same sum holds with sign bits included: two 4-bit signed values reach -8 * -8 = 64, which
// takes 8 signed bits.
uint32_t Impl::Mul::ComputeSignedBits() const {
    return Min(W(width_), Sum(first_->GetSignedBits(), second_->GetSignedBits()));
}
// One more bit takes the carry: the 4-bit signed sum 7 + 7 = 14 needs 5 bits.
uint32_t Impl::Add::ComputeSignedBits() const {
    return Min(W(width_), Sum(Max(first_->GetSignedBits(), second_->GetSignedBits()), 1));
}
uint32_t Impl::Sub::ComputeSignedBits() const {
    return Min(W(width_), Sum(Max(first_->GetSignedBits(), second_->GetSignedBits()), 1));
}
// A result bit needs both operands' bits, so the narrower operand sets the limit.
uint32_t Impl::And::ComputeUnsignedBits() const {
    return Min(first_->GetUnsignedBits(), second_->GetUnsignedBits());
}
// The operands are bounded as unsigned values, and the extra bit is a zero sign bit: a mask of
// 0xFF gives 9 signed bits.
uint32_t Impl::And::ComputeSignedBits() const {
    return Min(W(width_), Sum(Min(first_->GetUnsignedBits(), second_->GetUnsignedBits()), 1));
}
uint32_t Impl::Ior::ComputeUnsignedBits() const {
    return Max(first_->GetUnsignedBits(), second_->GetUnsignedBits());
}
uint32_t Impl::Ior::ComputeSignedBits() const {
    return Max(first_->GetSignedBits(), second_->GetSignedBits());
}
// A known count moves the top bit up by that much, as far as the width allows. With an unknown
// count any bit of the width may be set.
uint32_t Impl::Lsl::ComputeUnsignedBits() const {
    int64_t k;
    if (ConstIn(second_, 0, 63, k))
        return Min(W(width_), Sum(first_->GetUnsignedBits(), static_cast<uint32_t>(k)));
    return W(width_);
}
uint32_t Impl::Lsr::ComputeUnsignedBits() const {
    uint32_t bits = first_->GetUnsignedBits();
    int64_t k;
    // An 8-bit value shifted by 3 keeps 5 bits, and shifted by 8 or more keeps none. For other
    // counts the operand's bound still holds, as a right shift does not add bits.
    if (ConstIn(second_, 1, 63, k))
        return bits > k ? bits - static_cast<uint32_t>(k) : 0;
    return bits;
}
uint32_t Impl::Asr::ComputeSignedBits() const {
    uint32_t bits = first_->GetSignedBits();
    int64_t k;
    // At least the sign bit remains, since shifting everything out leaves 0 or -1. This is where
    // the bound differs from Lsr, which can reach 0.
    if (ConstIn(second_, 1, 63, k))
        return bits > k ? bits - static_cast<uint32_t>(k) : 1;
    return bits;
}
// The second operand is the number of bits kept, so it is the bound itself when it is a constant
// from 1 to 64.
uint32_t Impl::UCast::ComputeUnsignedBits() const {
    int64_t n;
    return ConstIn(second_, 1, 64, n) ? static_cast<uint32_t>(n) : W(width_);
}
uint32_t Impl::SCast::ComputeSignedBits() const {
    int64_t n;
    return ConstIn(second_, 1, 64, n) ? static_cast<uint32_t>(n) : W(width_);
}

// --- Creation ---------------------------------------------------------------

namespace {
// The factories hold no state; namespace scope spares the guard checks of
// function-local statics on every request.
MulFactory mulFactory;
DivFactory divFactory;
ModFactory modFactory;
SDivFactory sdivFactory;
SModFactory smodFactory;
AddFactory addFactory;
SubFactory subFactory;
LslFactory lslFactory;
LsrFactory lsrFactory;
AsrFactory asrFactory;
CmpFactory cmpFactory;
AndFactory andFactory;
XorFactory xorFactory;
IorFactory iorFactory;
SCastFactory scastFactory;
UCastFactory ucastFactory;
CrapFactory crapFactory;
} // namespace

// Answers null, after a report, for codes that are not binary operators; CreateBinaryWidth passes
// that on as an empty handle.
BinaryFactory* EctValueNumber::GetFactory(int32_t op) {
    switch (op) {
    case OpUCast:
        return &ucastFactory;
    case OpSCast:
        return &scastFactory;
    case OpMul:
        return &mulFactory;
    case OpDiv:
        return &divFactory;
    case OpMod:
        return &modFactory;
    case OpSDiv:
        return &sdivFactory;
    case OpSMod:
        return &smodFactory;
    case OpAdd:
        return &addFactory;
    case OpSub:
        return &subFactory;
    case OpLsl:
        return &lslFactory;
    case OpLsr:
        return &lsrFactory;
    case OpAsr:
        return &asrFactory;
    case OpAnd:
        return &andFactory;
    case OpXor:
        return &xorFactory;
    case OpIor:
        return &iorFactory;
    default:
        break;
    }
    // Relies on the six comparison codes being contiguous from OpGt to OpNe, as does the table in
    // NotFactory::Canonicalize.
    if (op >= OpGt && op <= OpNe)
        return &cmpFactory;
    if (op >= OpBracketAdd && op <= OpArithShift)
        return &crapFactory;
    MsConsole::Instance().ReportInternalError("EctValueNumber::GetFactory",
                                              "Not a binary operator");
    return nullptr;
}

// The result is as wide as the wider operand. Constants have width 0, so x + 1 has the width of x.
// Both handles must be non-empty.
EctValueNumberRef EctValueNumber::CreateBinary(int32_t op, const EctValueNumberRef& a,
                                               const EctValueNumberRef& b) {
    return CreateBinaryWidth(op, std::max(a->GetWidth(), b->GetWidth()), a, b);
}

EctValueNumberRef EctValueNumber::CreateBinaryWidth(int32_t op, int32_t width,
                                                    const EctValueNumberRef& a,
                                                    const EctValueNumberRef& b) {
    // Copies, because Prepare and Simplify rewrite the operands in place.
    EctValueNumberRef x = a, y = b;
    for (;;) {
        // Looked up in each round, because the operator may have changed: x * 8 enters as a
        // multiplication, and the next round asks the shift factory about x << 3.
        BinaryFactory* factory = GetFactory(op);
        if (!factory)
            return {};
        // Every Fold folds two constants and nothing else.
        if (IsConst(x) && IsConst(y))
            if (EctValueNumberRef folded = factory->Fold(op, width, x, y))
                return folded;
        // A node is made only from operands that neither step changes any
        // more: x - (v + c) becomes (x - v) - c in one round and (x - v) + -c
        // in the next, so that no Sub node has a constant second operand.
        int32_t before = op;
        // These handles keep the old operands alive through the round. Otherwise a new number
        // could be placed at a freed address, and the pointer comparison below would miss the
        // change.
        EctValueNumberRef x0 = x, y0 = y;
        factory->Prepare(op, width, x, y);
        if (op != before)
            continue;
        // Simplify either answers a finished number or an empty handle, possibly after changing
        // op, x or y. The test below catches such changes and starts another round. Rules must not
        // undo each other, or the loop would not end.
        if (EctValueNumberRef result = factory->Simplify(op, width, x, y))
            return result;
        if (op == before && x.Get() == x0.Get() && y.Get() == y0.Get())
            return factory->Create(op, width, x, y);
    }
}

// An empty result means "not folded" and leaves the operator to the other rules. The arithmetic is
// done in 64 bits and the result is not cut to the width; the width matters for the signed
// readings below.
EctValueNumberRef EctValueNumber::FoldConstants(int32_t op, int32_t width,
                                                const EctValueNumberRef& a,
                                                const EctValueNumberRef& b) {
    if (!IsConst(a) || !IsConst(b))
        return {};
    uint64_t x = ConstOf(a), y = ConstOf(b);
    // Used by signed division, signed remainder and Asr. At width 8 the constant 0xF0 reads as
    // -16.
    int64_t sx = static_cast<int64_t>(EctBits::SignExtend(x, width));
    int64_t sy = static_cast<int64_t>(EctBits::SignExtend(y, width));
    // Shift counts beyond 63 count modulo 64, as the shift factories reduce them.
    unsigned s = static_cast<unsigned>(y & 63);
    uint64_t r;
    switch (op) {
    case OpUCast:
        // The count is clamped while still unsigned, since a huge one would turn negative in the
        // conversion.
        r = x & EctBits::Mask(static_cast<int64_t>(std::min<uint64_t>(y, 64)));
        break;
    case OpSCast:
        r = EctBits::SignExtend(x, static_cast<int64_t>(std::min<uint64_t>(y, 64)));
        break;
    case OpMul:
        r = x * y;
        break;
    case OpDiv:
        // Division by zero has no value to fold to, so no constant is made. The other three
        // division operators do the same.
        if (y == 0)
            return {};
        r = x / y;
        break;
    case OpMod:
        if (y == 0)
            return {};
        r = x % y;
        break;
    case OpSDiv:
        if (sy == 0)
            return {};
        // The quotient of INT64_MIN and -1 does not fit and would be undefined in C++. It wraps to
        // INT64_MIN here, and the matching remainder below is 0.
        r = (sx == INT64_MIN && sy == -1) ? static_cast<uint64_t>(sx)
                                          : static_cast<uint64_t>(sx / sy);
        break;
    case OpSMod:
        if (sy == 0)
            return {};
        r = (sx == INT64_MIN && sy == -1) ? 0 : static_cast<uint64_t>(sx % sy);
        break;
    case OpAdd:
        r = x + y;
        break;
    case OpSub:
        r = x - y;
        break;
    case OpLsl:
        r = x << s;
        break;
    case OpLsr:
        r = x >> s;
        break;
    case OpAsr:
        // Shifts the signed reading, so copies of the sign bit move in: 0xF0 at width 8 shifted by
        // 2 is -4, stored with all its upper bits set.
        r = static_cast<uint64_t>(sx >> s);
        break;
    case OpGt:
        // The six comparisons treat both constants as unsigned 64-bit values and give 1 or 0. A
        // constant -1 is thus the greatest value.
        r = x > y;
        break;
    case OpGe:
        r = x >= y;
        break;
    case OpLt:
        r = x < y;
        break;
    case OpLe:
        r = x <= y;
        break;
    case OpEq:
        r = x == y;
        break;
    case OpNe:
        r = x != y;
        break;
    case OpAnd:
        r = x & y;
        break;
    case OpXor:
        r = x ^ y;
        break;
    case OpIor:
        r = x | y;
        break;
    default:
        // Operators without a case here, such as the uninterpreted ones, stay symbolic even over
        // two constants.
        return {};
    }
    return MakeConstantData(r);
}

// --- Shared factory steps ---------------------------------------------------

Ref BinaryFactory::Fold(int32_t op, int32_t width, const Ref& x, const Ref& y) const {
    return EctValueNumber::FoldConstants(op, width, x, y);
}

// Default for factories whose operands need no preparation.
void BinaryFactory::Prepare(int32_t&, int32_t, Ref&, Ref&) const {}

Ref BinaryFactory::Simplify(int32_t&, int32_t, Ref&, Ref&) const {
    // An empty handle tells CreateBinaryWidth that no rule applied.
    return {};
}

// Writes v as f * g and sets both outputs in each case: x * 6 gives x and 6, x << 3 gives x and 8,
// anything else gives v and 1. Shifts count as products because MulFactory::Prepare turns powers
// of two into them.
void EctValueNumberFactory::SplitFactor(const Ref& v, int32_t width, Ref& f, Ref& g) {
    if (IsOp(v, EctValueConstants::OpMul)) {
        f = A(v);
        g = B(v);
    } else if (IsOpConst(v, EctValueConstants::OpLsl)) {
        Ref k = B(v);
        f = A(v);
        g = Eval(EctValueConstants::OpLsl, width, EctValueNumber::MakeConstant(1), k);
    } else {
        f = v;
        g = EctValueNumber::MakeConstant(1);
    }
}

// --- Unary operators --------------------------------------------------------

EctValueNumberRef EctValueNumber::Create(int32_t op, const EctValueNumberRef& operand) {
    // Unlike the binary loop, this makes a single pass. Each step that answers a different number
    // has a finished result, since the rules build theirs through the creation functions.
    static const NotFactory notFactory;
    static const InvFactory invFactory;
    static const NegFactory negFactory;
    const UnaryFactory* factory = op == OpNot   ? static_cast<const UnaryFactory*>(&notFactory)
                                  : op == OpInv ? static_cast<const UnaryFactory*>(&invFactory)
                                  : op == OpNeg ? static_cast<const UnaryFactory*>(&negFactory)
                                                : nullptr;
    if (!factory) {
        MsConsole::Instance().ReportInternalError("EctValueNumber::Create(op, vn)",
                                                  "Not a unary operator");
        return {};
    }
    // A copy, because Fold replaces the handle with the folded constant.
    Ref x = operand;
    if (factory->Fold(x))
        return x;
    Ref simplified = factory->Simplify(x);
    // Returning the operand itself is how Simplify and Canonicalize say that nothing changed, so
    // identity is the test.
    if (simplified.Get() != x.Get())
        return simplified;
    Ref canonical = factory->Canonicalize(x);
    if (canonical.Get() != x.Get())
        return canonical;
    return factory->Create(op, x);
}

Ref NotFactory::Create(int32_t op, const Ref& x) const {
    return Impl::Not::FindOrCreate(op, x->GetWidth(), x, Ref());
}

bool NotFactory::Fold(Ref& x) const {
    if (!IsConst(x))
        return false;
    // Logical, not bitwise: 0 becomes 1, and 5 becomes 0.
    x = K(ConstOf(x) == 0 ? 1 : 0);
    return true;
}

// The opposite comparison, or a comparison with 0: no Not node is ever made.
Ref NotFactory::Canonicalize(const Ref& x) const {
    if (x->IsExpression() && x->GetOperator() >= OpGt && x->GetOperator() <= OpNe) {
        // Indexed by the distance from OpGt, in the order >, >=, <, <=, ==, !=. So !(a > b) takes
        // entry 0 and becomes a <= b. The operands keep their places, unlike in
        // CmpFactory::Prepare.
        static const int32_t opposite[] = {OpLe, OpLt, OpGe, OpGt, OpNe, OpEq};
        return EctValueNumber::CreateBinaryWidth(opposite[x->GetOperator() - OpGt],
                                                 x->GetWidth(), A(x), B(x));
    }
    return EctValueNumber::CreateBinary(OpEq, x, EctValueNumber::MakeConstant(0));
}

Ref InvFactory::Create(int32_t op, const Ref& x) const {
    return Impl::Inv::FindOrCreate(op, x->GetWidth(), x, Ref());
}

bool InvFactory::Fold(Ref& x) const {
    if (!IsConst(x))
        return false;
    // Inverts all 64 bits whatever the width in use, so ~0 has every bit set.
    x = K(~ConstOf(x));
    return true;
}

Ref InvFactory::Simplify(const Ref& x) const {
    return IsOp(x, OpInv) ? A(x) : x;
}

Ref NegFactory::Create(int32_t op, const Ref& x) const {
    return Impl::Neg::FindOrCreate(op, x->GetWidth(), x, Ref());
}

bool NegFactory::Fold(Ref& x) const {
    if (!IsConst(x))
        return false;
    x = K(0 - ConstOf(x));
    return true;
}

Ref NegFactory::Simplify(const Ref& x) const {
    if (IsOp(x, OpNeg))
        return A(x);
    // Moves the sign inward without leaving a Neg node: -(a - b) becomes b - a, and below -(a + 5)
    // becomes -5 - a, where the negated constant folds at once.
    if (IsOp(x, OpSub))
        return EctValueNumber::CreateBinary(OpSub, B(x), A(x));
    if (IsOpConst(x, OpAdd))
        return EctValueNumber::CreateBinary(OpSub, EctValueNumber::Create(OpNeg, B(x)), A(x));
    return x;
}

// --- Multiplicative operators ---------------------------------------------------

void MulFactory::Prepare(int32_t& op, int32_t width, Ref& x, Ref& y) const {
    // Ordering comes first, because the steps that follow look for a constant in y alone.
    OrderOperands(op, x, y);
    Reassociate(op, width, x, y);
    // Must precede the power-of-two test: at width 32 the constant 0x100000008 masks to 8, which
    // then becomes a shift by 3.
    MaskConstantToWidth(width, y);
    if (IsConst(y) && y->GetExactLog2() >= 0) {
        op = OpLsl;
        y = EctValueNumber::MakeConstant(y->GetExactLog2());
    }
}

Ref MulFactory::Simplify(int32_t&, int32_t, Ref& x, Ref& y) const {
    // The zero constant doubles as the result, so no new number is made.
    if (y.IsConstantEqual(0))
        return y;
    if (y.IsConstantEqual(1))
        return x;
    return {};
}

// For unsigned operands x / 16 equals x >> 4. The operands are not ordered, as division does not
// commute.
void DivFactory::Prepare(int32_t& op, int32_t width, Ref&, Ref& y) const {
    MaskConstantToWidth(width, y);
    if (IsConst(y) && y->GetExactLog2() >= 0) {
        op = OpLsr;
        y = EctValueNumber::MakeConstant(y->GetExactLog2());
    }
}

Ref DivFactory::Simplify(int32_t&, int32_t, Ref& x, Ref& y) const {
    // Zero divided by anything else is zero, but 0 / 0 is excluded and remains an operator. The
    // same condition guards the three related factories.
    if (x.IsConstantEqual(0) && !y.IsConstantEqual(0))
        return x;
    if (y.IsConstantEqual(1))
        return x;
    return {};
}

void ModFactory::Prepare(int32_t& op, int32_t width, Ref&, Ref& y) const {
    MaskConstantToWidth(width, y);
    if (IsConst(y) && y->GetExactLog2() >= 0) {
        op = OpAnd;
        // The remainder by a power of two is the low bits: x % 8 has logarithm 3 and becomes x &
        // 7.
        y = EctValueNumber::MakeMask(y->GetExactLog2());
    }
}

Ref ModFactory::Simplify(int32_t&, int32_t, Ref& x, Ref& y) const {
    if (x.IsConstantEqual(0) && !y.IsConstantEqual(0))
        return x;
    if (y.IsConstantEqual(1))
        return EctValueNumber::MakeConstant(0);
    return {};
}

// No power of two becomes a shift here, because signed division rounds towards zero while an
// arithmetic shift rounds down: -1 / 2 is 0, but -1 >> 1 is -1.
void SDivFactory::Prepare(int32_t&, int32_t width, Ref& x, Ref& y) const {
    MaskConstantToWidth(width, x);
    MaskConstantToWidth(width, y);
}

Ref SDivFactory::Simplify(int32_t&, int32_t width, Ref& x, Ref& y) const {
    if (x.IsConstantEqual(0) && !y.IsConstantEqual(0))
        return x;
    if (y.IsConstantEqual(1))
        return x;
    // Recognises division by -1. Prepare has masked y to the width, so at width 32 that is
    // 0xFFFFFFFF; width 0 counts as 64 bits.
    if (IsConst(y) && ConstOf(y) == EctBits::Mask(width == 0 ? 64 : width))
        return EctValueNumber::Create(OpNeg, x);
    return {};
}

void SModFactory::Prepare(int32_t&, int32_t width, Ref&, Ref& y) const {
    MaskConstantToWidth(width, y);
}

Ref SModFactory::Simplify(int32_t&, int32_t, Ref& x, Ref& y) const {
    if (x.IsConstantEqual(0) && !y.IsConstantEqual(0))
        return x;
    return {};
}

// --- Comparisons ----------------------------------------------------------------

void CmpFactory::Prepare(int32_t& op, int32_t width, Ref& x, Ref& y) const {
    // Swapped operands need the mirrored comparison, not the opposite one: 5 < x becomes x > 5,
    // while equality reads the same both ways. The changed operator causes another round, in which
    // the operands must already count as ordered, or the two forms would alternate for ever.
    if (OrderOperands(op, x, y)) {
        switch (op) {
        case OpGt:
            op = OpLt;
            break;
        case OpLt:
            op = OpGt;
            break;
        case OpGe:
            op = OpLe;
            break;
        case OpLe:
            op = OpGe;
            break;
        case OpEq:
        case OpNe:
            break;
        default:
            MsConsole::Instance().ReportInternalError("EctValueNumber::FlipCondition",
                                                      "Not a conditional operator");
        }
    }
    // Brings a constant to one form, so that -1 and 0xFFFFFFFF compared at width 32 lead to the
    // same node.
    MaskConstantToWidth(width, y);
}

Ref CmpFactory::Simplify(int32_t& op, int32_t, Ref& x, Ref& y) const {
    // The rules below hold for equality and inequality; ordered comparisons are left as they are.
    if (op != OpEq && op != OpNe)
        return {};
    if (Same(x, y))
        return EctValueNumber::MakeConstant(op == OpEq ? 1 : 0);
    // An or with a non-zero constant has at least one bit set, so (x | 4) == 0 is 0 and (x | 4) !=
    // 0 is 1 whatever x is.
    if (y.IsConstantEqual(0) && IsOpConst(x, OpIor) && ConstOf(B(x)) != 0)
        return EctValueNumber::MakeConstant(op == OpEq ? 0 : 1);
    return {};
}
