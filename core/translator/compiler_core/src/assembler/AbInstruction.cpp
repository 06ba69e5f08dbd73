/*
 * Turns parsed MAXQ statements into list items, and those into 16-bit words. Create reads the
 * operands from the parser's actions, reports bad ones and appends an item to the list in the
 * global assembler state; a refused operand marks the item erroneous, but it is still appended.
 * Size chooses 2 or 4 bytes from register indexes, values or the mnemonic. Encode must get that
 * same size, because 4 makes it write a prefix word before the instruction word. Operand values
 * may still be unsolved in Create, so they are kept as registered expressions and solved again in
 * Encode.
 */
#include "assembler/AbInstruction.h"

#include "assembler/AbUtil.h"
#include "assembler/AcItemList.h"
#include "assembler/AcState.h"
#include "assembler/AcTokens.h"
#include "assembler/AeExpression.h"
#include "assembler/AsMessages.h"

using namespace AcTok;

namespace {

// Complete instruction words, with nothing left to fill in. CPL also stands in kCplC with another
// word, so the operand form has to pick the table, not the mnemonic alone. Each table closes with
// a -1 entry, and new rows go before it.
const AbCodeEntry kSimple[] = {
    {I_CPL, 0x8A1A},  {I_NEG, 0x8A9A},  {I_SLA, 0x8A2A}, {I_SLA2, 0x8A3A}, {I_SLA4, 0x8A6A},
    {I_RL, 0x8A4A},   {I_RLC, 0x8A5A},  {I_SRA, 0x8AFA}, {I_SRA2, 0x8AEA}, {I_SRA4, 0x8ABA},
    {I_SR, 0x8AAA},   {I_RR, 0x8ACA},   {I_RRC, 0x8ADA}, {I_RET, 0x8C0D},  {I_RETI, 0x8C8D},
    {I_XCH, 0x8A8A},  {I_XCHN, 0x8A7A}, {I_NOP, 0xDA3A}, {-1, 0},
};
const AbCodeEntry kCplC[] = {{I_CPL, 0xDA2A}, {-1, 0}};
// Bits 4 to 7 are zero here and take the accumulator bit number. MOVE in this table reads the bit
// into the carry; the opposite direction has its own word in kMoveAccBit.
const AbCodeEntry kAccBit[] = {
    {I_MOVE, 0xEA0A}, {I_AND, 0x9A0A}, {I_OR, 0xAA0A}, {I_XOR, 0xBA0A}, {-1, 0}};
const AbCodeEntry kMoveAccBit[] = {{I_MOVE, 0xFA0A}, {-1, 0}};
// The low byte is zero because EmitImmediate fills it with the low byte of the operand.
const AbCodeEntry kImmSource[] = {
    {I_AND, 0x1A00}, {I_OR, 0x2A00},   {I_XOR, 0x3A00}, {I_ADD, 0x4A00},  {I_ADDC, 0x6A00},
    {I_SUB, 0x5A00}, {I_SUBB, 0x7A00}, {I_PUSH, 0x0D00}, {I_CMP, 0x7800}, {-1, 0}};
// The same operations as in kImmSource with bit 15 set, which marks a register source: ADD is
// 0x4A00 there and 0xCA00 here. The low byte takes the source code.
const AbCodeEntry kRegSource[] = {
    {I_AND, 0x9A00}, {I_OR, 0xAA00},   {I_XOR, 0xBA00}, {I_ADD, 0xCA00},  {I_ADDC, 0xEA00},
    {I_SUB, 0xDA00}, {I_SUBB, 0xFA00}, {I_PUSH, 0x8D00}, {I_CMP, 0xF800}, {-1, 0}};
// Here the mnemonic gives the low byte, and the destination register fills the high byte.
const AbCodeEntry kRegDest[] = {{I_POP, 0x000D}, {I_POPI, 0x008D}, {-1, 0}};

// Neither pointer is tested, so the assembler state and its item list must exist before any Create
// runs.
AcItemList& Items() { return *AcGetState()->items; }

AeExpression K(int64_t value, const DiSourceRange& range) {
    return AeExpression(AeValue64::FromInt64(value), range);
}

// Solved and absolute, without a report.
bool Known(AeExpression& e, int64_t& value) {
    // On failure value keeps what the caller put there, so the result has to be tested before
    // value is used.
    if (!e.Validate(AeExpression::Absolute, 0))
        return false;
    AeValue64 v;
    e.Value(v);
    value = v.ToInt64();
    return true;
}

// Known, and an integer: the fields of an instruction word made from it are
// worked out here instead of through a tree the encoding solves again. Its
// low bits are all the word takes, which any width of the arithmetic keeps.
bool KnownInteger(AeExpression& e, int64_t& value) {
    return Known(e, value) && !e.IsString() && !e.IsFloat();
}

// Takes the expression that starts an operand list.
AeExpression TakeExpression(ApAction& list) {
    // The list comes by reference, so reading the expression moves the caller's list on to
    // whatever follows it. AbMoveImmSource::Create relies on this to read its marker.
    AeExpression e;
    list >> e;
    return e;
}

// An instruction whose only operand is its mnemonic.
template <class T> ApAction AppendPlain(ApAction mnem) {
    Items().Append(new T(ApActionGetInt(mnem)));
    return mnem;
}

// A value operand that can only be 0 or 1: a known value above 1 marks the
// item, whose range check reports it.
void CheckBitValue(AeExpression& value, AbInstruction& item) {
    if (!value.Validate(AeExpression::Absolute, 0))
        return;
    AeValue64 v;
    value.Value(v);
    if (v > AeValue64::FromInt(1))
        item.SetErroneous();
}

// Decides how AbJump and AbJumpImm choose their size. A mnemonic added to JumpBase needs a case
// here too, or AbJump::Create marks its item erroneous.
AbJumpFamily Family(int mnemonic) {
    switch (mnemonic) {
    case I_JUMP: case I_CALL: case I_DJNZ: case I_JUMPC: return AbJumpFamily::Plain;
    case I_SJUMP: case I_SCALL: case I_SDJNZ: case I_SJUMPC: return AbJumpFamily::Short;
    case I_LJUMP: case I_LCALL: case I_LDJNZ: case I_LJUMPC: return AbJumpFamily::Long;
    default: return AbJumpFamily::None;
    }
}

// The base opcode of a jump-family mnemonic list (mnemonic, for DJNZ the
// counter); 0 for a mnemonic outside the families.
int32_t JumpBase(ApAction& mnem, int& mnemonic) {
    // Reading an integer moves the action on. That is why the mnemonic is read once here and
    // handed back through the reference, and why the second read for DJNZ yields the counter.
    mnemonic = ApActionGetInt(mnem);
    std::string text;
    mnem.Text(text);
    DiSourceRange range = ApActionCurrentRange(mnem);
    switch (mnemonic) {
    case I_JUMP: case I_SJUMP: case I_LJUMP:
        return 0x0C00;
    case I_CALL: case I_SCALL: case I_LCALL:
        return 0x3D00;
    case I_DJNZ: case I_SDJNZ: case I_LDJNZ:
        return ApActionGetInt(mnem) == LC0 ? 0x4D00 : 0x5D00;
    case I_JUMPC: case I_SJUMPC: case I_LJUMPC:
        // A conditional jump has no fixed base: the condition is looked up by its text, and the
        // code found becomes the base.
        return AbBranchLit::FindCondCode(text, AbBranchLit::kConditions, range);
    default:
        return 0;
    }
}

} // namespace

// ---------------------------------------------------------------------------

bool AbInstruction::CheckPlacement(int, int) {
    AeValue64 address;
    Location(address);
    // Only bit 0 matters: 0x102 passes and 0x101 is refused. The long form of AbJump stores
    // addresses divided by two, so an odd address could not be named there.
    if (address.Low() & 1) {
        AbReportAt(AsError, 3, range_);
        return false;
    }
    return true;
}

void AbInstruction::Emit(AeExpression& word) { stream_.Data(16, word); }

void AbInstruction::Emit(int32_t word) {
    AeExpression w = K(word, range_);
    stream_.Data(16, w);
}

void AbInstruction::EmitRegisterPrefix(int dstIndex, int srcIndex) {
    // The prefix number goes into bits 12 and up: number 2 gives 0x2B00. The low byte stays zero,
    // as there is no immediate high byte to carry.
    Emit(0x0B00 + (AbUtil::PrefixRegister(dstIndex, srcIndex) << 12));
}

// With code 0x4A00 and the value 0x1234, size 4 writes 0x0B12 and then 0x4A34. With size 2 only
// the low byte is written, so the caller's Size must have settled that the high byte is not
// needed.
void AbInstruction::EmitImmediate(int32_t code, AeExpression& immediate, int size) {
    immediate.Solve(0, 0);
    // A known number gives the same words as the expressions below, without
    // building and solving them.
    int64_t v = 0;
    if (Known(immediate, v)) {
        if (size == 4)
            Emit(static_cast<int32_t>(0x0B00 | ((v >> 8) & 0xFF)));
        Emit(static_cast<int32_t>(code | (v & 0xFF)));
        return;
    }
    DiSourceRange r = immediate.GetSourceRange();
    if (int64_t v = 0; KnownInteger(immediate, v)) {
        if (size == 4) {
            AeExpression prefix = K(0x0B00 | ((v >> 8) & 0xFF), r);
            Emit(prefix);
        }
        AeExpression word = K(int64_t(code) | (v & 0xFF), r);
        Emit(word);
        return;
    }
    if (size == 4) {
        // 0x0B00 + ((imm >> 8) AND 0xFF)
        AeExpression high, prefix;
        AeExpression::MakeShiftRight(high, immediate, K(8, r));
        high.AndWith(K(0xFF, r));
        AeExpression::MakeOr(prefix, K(0x0B00, r), high);
        Emit(prefix);
    }
    AeExpression low, word;
    AeExpression::MakeAnd(low, immediate, K(0xFF, r));
    AeExpression::MakeOr(word, K(code, r), low);
    Emit(word);
}

std::unique_ptr<AeExpression> AbInstruction::Operand(const AeExpression& e, int64_t minimum,
                                                     int64_t maximum) {
    // The caller owns the registered copy and keeps it in the item, because Size and Encode run
    // after the parser's expression is gone. The limit belongs to the copy; e itself stays
    // unlimited.
    std::unique_ptr<AeExpression> copy(e.RegisterForSolving(0));
    copy->AttachLimit(3, AeValue64::FromInt64(minimum), AeValue64::FromInt64(maximum));
    copy->Solve(0, 0);
    return copy;
}

// 1. No operands.
ApAction AbSimple::Create(ApAction mnem) { return AppendPlain<AbSimple>(mnem); }

void AbSimple::Encode(int, int) { Emit(AbUtil::LookupCode(kSimple, mnemonic_, range_)); }

// 2. CPL C
ApAction AbCplC::Create(ApAction mnem) { return AppendPlain<AbCplC>(mnem); }

void AbCplC::Encode(int, int) { Emit(AbUtil::LookupCode(kCplC, mnemonic_, range_)); }

// 3. Accumulator bits.
ApAction AbAccBit::Create(ApAction mnem, ApAction bit) {
    return Append(new AbAccBit(ApActionGetInt(mnem)), mnem, bit);
}

ApAction AbAccBit::Append(AbAccBit* item, ApAction mnem, ApAction bit) {
    item->bit_ = ApActionGetInt(bit);
    // Encode shifts the number left by 4, so 16 would become 0x100 and change the opcode byte. The
    // bit is a plain integer here, not an expression, so it can be checked at once.
    if (item->bit_ > 15) {
        AbReportAt(AsError, 10, ApActionCurrentRange(bit));
        item->SetErroneous();
    }
    Items().Append(item);
    return mnem;
}

void AbAccBit::Encode(int, int) {
    // AND with bit 5 gives 0x9A0A | 0x50 = 0x9A5A.
    Emit(AbUtil::LookupCode(kAccBit, mnemonic_, range_) | (bit_ << 4));
}

ApAction AbMoveAccBit::Create(ApAction mnem, ApAction bit) {
    return Append(new AbMoveAccBit(ApActionGetInt(mnem)), mnem, bit);
}

void AbMoveAccBit::Encode(int, int) {
    Emit(AbUtil::LookupCode(kMoveAccBit, mnemonic_, range_) | (bit_ << 4));
}

// 4. MOVE C, #value
ApAction AbMoveC::Create(ApAction mnem, ApAction value) {
    AbMoveC* item = new AbMoveC(ApActionGetInt(mnem));
    AeExpression e = TakeExpression(value);
    item->value_ = Operand(e, 0, 1);
    // Tests the parsed expression, while the item keeps the registered copy with the 0 to 1 limit.
    CheckBitValue(e, *item);
    Items().Append(item);
    return mnem;
}

void AbMoveC::Encode(int, int) {
    int64_t v = -1;
    value_->Solve(0, 0);
    // The two values are two separate words, not a field in one word, so the value must be known
    // before anything can be written.
    if (Known(*value_, v) && (v == 0 || v == 1)) {
        Emit(v == 0 ? 0xDA0A : 0xDA1A);
        return;
    }
    // One word is still written for a value that is unknown or out of range, which matches the
    // fixed size of 2 bytes.
    AeExpression empty;
    Emit(empty);
}

// 5. Immediate sources.
ApAction AbImmSource::Create(ApAction mnem, ApAction immediate) {
    AbImmSource* item = new AbImmSource(ApActionGetInt(mnem));
    item->immediate_ = Operand(TakeExpression(immediate), -32768, 65535);
    Items().Append(item);
    return mnem;
}

// The estimate assumes the short form. Afterwards a known value from 0 to 255 takes 2 bytes and
// everything else 4: 255 fits, 256 does not, and -1 needs the prefix to carry its 0xFF high byte.
// A value that is still unknown counts as large.
int AbImmSource::Size(bool estimate, int&) {
    int64_t v = 0;
    if (estimate)
        size_ = 2;
    else
        size_ = Known(*immediate_, v) && v >= 0 && v <= 255 ? 2 : 4;
    return size_;
}

void AbImmSource::Encode(int size, int) {
    EmitImmediate(AbUtil::LookupCode(kImmSource, mnemonic_, range_), *immediate_, size);
}

// 6. Register sources.
namespace {

// A source in module 10: ACC, A[AP] or M10[n]. With the accumulator as the
// destination, module 10 as the source selects the accumulator, bit and
// carry operations (AND ACC.b, CPL, MOVE C, #1, ...), not a register.
bool InAccumulatorModule(int sourceCode) { return (sourceCode & 0x0F) == 0x0A; }

} // namespace

ApAction AbRegSource::Create(ApAction mnem, ApAction source) {
    AbRegSource* item = new AbRegSource(ApActionGetInt(mnem));
    item->sourceCode_ = AbUtil::SourceRegisterCode(source, item->sourceIndex_);
    // PUSH and CMP do not write the accumulator, so module 10 stays an ordinary source for them.
    // For the others the same bits would select a different operation.
    bool arithmetic = item->mnemonic_ != I_PUSH && item->mnemonic_ != I_CMP;
    if (arithmetic && InAccumulatorModule(item->sourceCode_)) {
        AbReportAt(AsError, 2, ApActionCurrentRange(source));
        item->SetErroneous();
    }
    Items().Append(item);
    return mnem;
}

int AbRegSource::Size(bool, int&) { return AbUtil::NeedsPrefix(-1, sourceIndex_) ? 4 : 2; }

void AbRegSource::Encode(int size, int) {
    if (size == 4)
        EmitRegisterPrefix(-1, sourceIndex_);
    // ADD with source code 0x0D gives 0xCA00 | 0x0D = 0xCA0D.
    Emit(AbUtil::LookupCode(kRegSource, mnemonic_, range_) | sourceCode_);
}

// 7. Register destinations.
ApAction AbRegDest::Create(ApAction mnem, ApAction destination) {
    AbRegDest* item = new AbRegDest(ApActionGetInt(mnem));
    item->destinationCode_ = AbUtil::DestinationRegisterCode(destination, item->destinationIndex_);
    Items().Append(item);
    return mnem;
}

int AbRegDest::Size(bool, int&) { return AbUtil::NeedsPrefix(destinationIndex_, -1) ? 4 : 2; }

void AbRegDest::Encode(int size, int) {
    if (size == 4)
        EmitRegisterPrefix(destinationIndex_, -1);
    // Bit 15 marks the register form. Destination code 0x09 with POP gives 0x89 in the high byte
    // and 0x0D in the low one, 0x890D.
    Emit(((destinationCode_ | 0x80) << 8) | AbUtil::LookupCode(kRegDest, mnemonic_, range_));
}

// 8. Register to register.
namespace {

// A source that moves a data pointer after the access, and the destinations
// that use the same pointer.
bool SamePointerConflict(int source, int destination) {
    // Takes the source token first, then the destination. Only the sources listed here can
    // conflict, and only with their own pointer: DP0pi with DP0i is refused, DP0pi with DP1i
    // passes.
    switch (source) {
    case DP0pi:
    case DP0pd:
        return destination == DP0prei || destination == DP0pred || destination == DP0i ||
               destination == DP0;
    case DP1pi:
    case DP1pd:
        return destination == DP1prei || destination == DP1pred || destination == DP1i ||
               destination == DP1;
    case BPpi:
    case BPpd:
        return destination == BPprei || destination == BPpred || destination == BPi ||
               destination == OFFS;
    default:
        return false;
    }
}

} // namespace

ApAction AbMoveRegSource::Create(ApAction mnem, ApAction destination, ApAction source) {
    AbMoveRegSource* item = new AbMoveRegSource(ApActionGetInt(mnem));
    // The raw tokens are read from copies, so that destination and source still stand at their
    // registers when the two code lookups below read them.
    ApAction dstProbe = destination, srcProbe = source;
    int dstToken = ApActionGetInt(dstProbe);
    int srcToken = ApActionGetInt(srcProbe);
    item->sourceCode_ = AbUtil::SourceRegisterCode(source, item->sourceIndex_);
    item->destinationCode_ = AbUtil::DestinationRegisterCode(destination, item->destinationIndex_);
    if (SamePointerConflict(srcToken, dstToken)) {
        AbReportAt(AsError, 13, ApActionCurrentRange(source));
        item->SetErroneous();
    }
    // MOVE ACC, ACC is a plain move; any other source in module 10 would
    // make an accumulator operation. A[AP] is the accumulator itself.
    bool toAcc = item->destinationCode_ == 0x0A && item->destinationIndex_ < 8;
    bool fromAcc = item->sourceCode_ == 0x0A && item->sourceIndex_ < 16;
    if (toAcc && InAccumulatorModule(item->sourceCode_) && !fromAcc) {
        // Code 0x1A is the accumulator under its other name and gets message 12; the remaining
        // sources of module 10 get the general message 2.
        bool same = item->sourceCode_ == 0x1A && item->sourceIndex_ < 16;
        AbReportAt(AsError, same ? 12 : 2, ApActionCurrentRange(source));
        item->SetErroneous();
    }
    Items().Append(item);
    return mnem;
}

int AbMoveRegSource::Size(bool, int&) {
    return AbUtil::NeedsPrefix(destinationIndex_, sourceIndex_) ? 4 : 2;
}

void AbMoveRegSource::Encode(int size, int) {
    if (size == 4)
        EmitRegisterPrefix(destinationIndex_, sourceIndex_);
    // The destination goes in the high byte with bit 15 set, the source in the low byte:
    // destination 0x0A and source 0x0D give 0x8A0D.
    Emit(((destinationCode_ | 0x80) << 8) | (sourceCode_ & 0xFF));
}

// 9. Immediate to register.
ApAction AbMoveImmSource::Create(ApAction mnem, ApAction destination, ApAction immediate) {
    AbMoveImmSource* item = new AbMoveImmSource(ApActionGetInt(mnem));
    AeExpression e = TakeExpression(immediate);
    item->immediate_.reset(e.RegisterForSolving(0));
    // Cuts the value to 16 bits, so -1 becomes 0xFFFF. It then lies above 255 and keeps its prefix
    // below.
    item->immediate_->AndWith(K(0xFFFF, e.GetSourceRange()));
    item->immediate_->AttachLimit(3, AeValue64::FromInt(-32768), AeValue64::FromInt(65535));
    AeExpression& imm = *item->immediate_;
    // 16 is not a real register here. It makes NeedsPrefix ask for a prefix that can carry the
    // high byte. Only a value already solved to 0 to 255 clears it, so a forward reference that
    // turns out small later still takes 4 bytes.
    item->prefixSourceIndex_ = 16;
    if (imm.Validate(AeExpression::Solved, 0) && imm.Validate(AeExpression::Absolute, 0) &&
        imm.Validate(AeExpression::OnSolveList, 0)) {
        AeValue64 v;
        imm.Value(v);
        if (v >= AeValue64() && v <= AeValue64::FromInt(255))
            item->prefixSourceIndex_ = -1;
    }
    item->destinationCode_ = AbUtil::DestinationRegisterCode(destination, item->destinationIndex_);
    // The marker stands behind the expression in the same list, so it can be read only after
    // TakeExpression.
    item->marker_ = ApActionGetInt(immediate);
    Items().Append(item);
    return mnem;
}

int AbMoveImmSource::Size(bool, int&) {
    // NoPrefix drops only the prefix for the value. A destination index that needs one still makes
    // the instruction 4 bytes long.
    if (marker_ == NoPrefix)
        prefixSourceIndex_ = -1;
    return AbUtil::NeedsPrefix(destinationIndex_, prefixSourceIndex_) ? 4 : 2;
}

void AbMoveImmSource::Encode(int size, int) {
    if (marker_ == NoPrefix)
        prefixSourceIndex_ = -1;
    immediate_->Solve(0, 0);
    // A known number gives the same words as the expressions below, without
    // building and solving them.
    int64_t v = 0;
    if (Known(*immediate_, v)) {
        // One prefix serves both purposes: its number extends the destination index and its low
        // byte carries the high byte of the value. With number 1, destination code 0x0A and 0x1234
        // the words are 0x1B12 and 0x0A34. Bit 15 stays clear, which marks an immediate source.
        if (size == 4)
            Emit(static_cast<int32_t>((0x0B00 + (AbUtil::PrefixRegister(destinationIndex_, 0) << 12)) |
                                      ((v & 0xFF00) >> 8)));
        Emit(static_cast<int32_t>((destinationCode_ << 8) | (v & 0xFF)));
        return;
    }
    DiSourceRange r = immediate_->GetSourceRange();
    if (int64_t v = 0; KnownInteger(*immediate_, v)) {
        if (size == 4) {
            int n = AbUtil::PrefixRegister(destinationIndex_, 0);
            AeExpression prefix = K(int64_t(0x0B00 + (n << 12)) | ((v & 0xFF00) >> 8), r);
            Emit(prefix);
        }
        AeExpression word = K(int64_t(destinationCode_ << 8) | (v & 0xFF), r);
        Emit(word);
        return;
    }
    if (size == 4) {
        // 0x0B00 + (n << 12) + ((imm AND 0xFF00) >> 8)
        int n = AbUtil::PrefixRegister(destinationIndex_, 0);
        AeExpression high, prefix;
        AeExpression::MakeAnd(high, *immediate_, K(0xFF00, r));
        AeExpression::MakeShiftRight(high, high, K(8, r));
        AeExpression::MakeOr(prefix, K(0x0B00 + (n << 12), r), high);
        Emit(prefix);
    }
    AeExpression low, word;
    AeExpression::MakeAnd(low, *immediate_, K(0xFF, r));
    AeExpression::MakeOr(word, K(destinationCode_ << 8, r), low);
    Emit(word);
}

// 10. A bit of a system or peripheral register.
ApAction AbMoveDstBit::Create(ApAction mnem, ApAction destination, ApAction bit,
                              ApAction value) {
    AbMoveDstBit* item = new AbMoveDstBit(ApActionGetInt(mnem));
    ApAction probe = destination;
    int token = ApActionGetInt(probe);
    // The range test needs M0 to M5 to keep consecutive token numbers.
    bool accepted = token == AP || token == APC || token == PSF || token == IC || token == IMR ||
                    token == SC || token == CKCN || token == WDCN ||
                    (token >= M0 && token <= M5) || token == M8;
    item->destinationCode_ = AbUtil::DestinationRegisterCode(destination, item->destinationIndex_);
    if (!accepted) {
        AbReportAt(AsError, 11, ApActionCurrentRange(destination));
        item->SetErroneous();
    } else if (item->destinationCode_ == 0x78 && item->destinationIndex_ == 7) {
        // M8[7] as a destination is CMP, which takes no bit write.
        AbReportAt(AsError, 4, ApActionCurrentRange(destination));
        item->SetErroneous();
    }
    // The limit of 7 also protects the word: Encode puts the bit number in bits 4 to 6, and bit 7
    // holds the value to write.
    item->bit_ = Operand(TakeExpression(bit), 0, 7);
    AeExpression v = TakeExpression(value);
    item->value_ = Operand(v, 0, 1);
    CheckBitValue(v, *item);
    Items().Append(item);
    return mnem;
}

int AbMoveDstBit::Size(bool, int&) { return AbUtil::NeedsPrefix(destinationIndex_, -1) ? 4 : 2; }

void AbMoveDstBit::Encode(int size, int) {
    bit_->Solve(0, 0);
    value_->Solve(0, 0);
    int64_t v = -1;
    if (!Known(*value_, v) || (v != 0 && v != 1)) {
        AeExpression empty;
        Emit(empty);
        return;
    }
    if (size == 4)
        EmitRegisterPrefix(destinationIndex_, -1);
    DiSourceRange r = bit_->GetSourceRange();
    AeExpression shifted, word;
    AeExpression::MakeShiftLeft(shifted, *bit_, K(4, r));
    // The low byte is 0x07 to clear the bit and 0x87 to set it, with the bit number added above
    // the 7. Setting bit 5 under destination code 0x08 gives 0x8887 | 0x50 = 0x88D7.
    int32_t fixed = ((destinationCode_ | 0x80) << 8) | (v == 0 ? 0x07 : 0x87);
    AeExpression::MakeOr(word, K(fixed, r), shifted);
    Emit(word);
}

// 11. MOVE C, src.b
ApAction AbMoveSrcBit::Create(ApAction mnem, ApAction source, ApAction bit) {
    AbMoveSrcBit* item = new AbMoveSrcBit(ApActionGetInt(mnem));
    item->sourceCode_ = AbUtil::SourceRegisterCode(source, item->sourceIndex_);
    item->bit_ = Operand(TakeExpression(bit), 0, 15);
    Items().Append(item);
    return mnem;
}

// The bit number is the destination index of module 7: bits 8 to 15 take
// the prefix that extends it. A bit not known yet gets a prefix too.
int AbMoveSrcBit::Size(bool estimate, int&) {
    int64_t bit = 0;
    // The 8 stands for any bit from 8 to 15, since all of them need the same extension.
    int dstIndex = estimate || (Known(*bit_, bit) && bit < 8) ? -1 : 8;
    return AbUtil::NeedsPrefix(dstIndex, sourceIndex_) ? 4 : 2;
}

void AbMoveSrcBit::Encode(int size, int) {
    bit_->Solve(0, 0);
    DiSourceRange r = bit_->GetSourceRange();
    if (size == 4) {
        // PFX[n] for the source index, n + 2 for bits 8 to 15.
        AeExpression high, prefix;
        // Bit 3 of the bit number moves to bit 13, which adds 2 to the prefix number; the lower
        // three bits go to bits 12 to 14 of the main word. Bit 11 with prefix number 0 for the
        // source gives 0x2B00, then 0xB700 with the source code.
        AeExpression::MakeAnd(high, *bit_, K(8, r));
        AeExpression::MakeShiftLeft(high, high, K(10, r));
        int32_t n = AbUtil::PrefixRegister(-1, sourceIndex_);
        AeExpression::MakeOr(prefix, K(0x0B00 + (n << 12), r), high);
        Emit(prefix);
    }
    AeExpression low, word;
    AeExpression::MakeAnd(low, *bit_, K(7, r));
    AeExpression::MakeShiftLeft(low, low, K(12, r));
    AeExpression::MakeOr(word, K(0x8000 | 0x0700 | sourceCode_, r), low);
    Emit(word);
}

// 12. Jumps to a label.
ApAction AbJump::Create(ApAction mnem, ApAction target) {
    int mnemonic = 0;
    int32_t base = JumpBase(mnem, mnemonic);
    AbJump* item = new AbJump(mnemonic);
    item->base_ = base;
    AbJumpFamily family = Family(mnemonic);
    if (family == AbJumpFamily::None)
        item->SetErroneous();
    AeExpression t = TakeExpression(target);
    // The location is only pointed to, while target and displacement are owned by the item. Both
    // are kept because the long form encodes the target and the short form the distance from this
    // location.
    item->location_ = AdPlc::Create(t.GetSourceRange());
    item->target_.reset(t.RegisterForSolving(0));
    AeExpression d;
    AeExpression::MakeSub(d, t, *item->location_);
    item->displacement_.reset(d.RegisterForSolving(0));
    switch (family) {
    case AbJumpFamily::Short:
        item->sizeFixed_ = true;
        item->size_ = 2;
        // These are the ends of a signed byte counted in words after the instruction: 256 gives
        // 256 / 2 - 1 = 127, and -254 gives -127 - 1 = -128.
        item->displacement_->AttachLimit(3, AeValue64::FromInt(-254), AeValue64::FromInt(256));
        break;
    case AbJumpFamily::Long:
        item->sizeFixed_ = true;
        item->size_ = 4;
        // 131070 is 2 * 65535, the byte address of the last word that a 16-bit word address can
        // name.
        item->target_->AttachLimit(3, AeValue64(), AeValue64::FromInt(131070));
        break;
    default:
        item->size_ = 2;
        item->target_->AttachLimit(3, AeValue64(), AeValue64::FromInt(131070));
        break;
    }
    Items().Append(item);
    return mnem;
}

int AbJump::Size(bool estimate, int&) {
    // Short and long mnemonics settled their size in Create. A plain one takes the short form only
    // for a known distance in byte range: 256 gives 2 bytes, 258 gives 4, and an unknown distance
    // also gives 4.
    if (sizeFixed_)
        return size_;
    int64_t d = 0;
    if (estimate)
        size_ = 2;
    else
        size_ = Known(*displacement_, d) && d > -256 && d <= 256 ? 2 : 4;
    return size_;
}

void AbJump::Encode(int size, int) {
    target_->Solve(0, 0);
    displacement_->Solve(0, 0);
    DiSourceRange r = target_->GetSourceRange();
    if (size == 4) {
        // The long form names the target's word address.
        AeExpression words;
        // Target 0x1234 is word 0x091A, which gives the prefix 0x0B09 and, for JUMP, 0x0C1A. The
        // high part is not masked, so the limit on the target is what keeps it inside the low byte
        // of the prefix.
        AeExpression::MakeDiv(words, *target_, K(2, r));
        AeExpression high, prefix, low, word;
        AeExpression::MakeShiftRight(high, words, K(8, r));
        AeExpression::MakeOr(prefix, K(0x0B00, r), high);
        Emit(prefix);
        AeExpression::MakeAnd(low, words, K(0xFF, r));
        AeExpression::MakeOr(word, K(base_, r), low);
        Emit(word);
        return;
    }
    // A displacement in words from the word after the instruction; the
    // distance is taken first, so that it is absolute also between two
    // locations of one relocatable segment.
    if (int64_t d = 0; KnownInteger(*displacement_, d)) {
        // A distance of 10 bytes gives 10 / 2 - 1 = 4, so JUMP becomes 0x0C04. A jump to itself
        // has distance 0 and gets -1, stored as 0xFF.
        AeExpression known = K(int64_t(base_) | (((d >> 1) - 1) & 0xFF), r);
        Emit(known);
        return;
    }
    // The same arithmetic as an expression, for a distance that is not a known number at this
    // point.
    AeExpression distance, delta, low, word;
    AeExpression::MakeSub(distance, *target_, *location_);
    AeExpression::MakeShiftRight(delta, distance, K(1, r));
    AeExpression::MakeSub(delta, delta, K(1, r));
    AeExpression::MakeAnd(low, delta, K(0xFF, r));
    AeExpression::MakeOr(word, K(base_, r), low);
    Emit(word);
}

// 13. Jumps to an immediate.
ApAction AbJumpImm::Create(ApAction mnem, ApAction immediate) {
    int mnemonic = 0;
    int32_t base = JumpBase(mnem, mnemonic);
    AbJumpImm* item = new AbJumpImm(mnemonic);
    item->base_ = base;
    item->immediate_ = Operand(TakeExpression(immediate), -32768, 65535);
    Items().Append(item);
    return mnem;
}

int AbJumpImm::Size(bool estimate, int&) {
    int64_t v = 0;
    // The mnemonic decides first, and only the plain family looks at the value. The immediate goes
    // into the word as written: no location is subtracted and nothing is halved, unlike in AbJump.
    switch (Family(mnemonic_)) {
    case AbJumpFamily::Short: size_ = 2; break;
    case AbJumpFamily::Long: size_ = 4; break;
    default:
        size_ = estimate ? 2 : Known(*immediate_, v) && v >= 0 && v <= 255 ? 2 : 4;
        break;
    }
    return size_;
}

void AbJumpImm::Encode(int size, int) { EmitImmediate(base_, *immediate_, size); }

// 14. Jumps through a register.
ApAction AbJumpReg::Create(ApAction mnem, ApAction source) {
    int mnemonic = 0;
    int32_t base = JumpBase(mnem, mnemonic);
    AbJumpReg* item = new AbJumpReg(mnemonic);
    item->base_ = base;
    ApAction probe = source;
    item->token_ = ApActionGetInt(probe);
    item->sourceCode_ = AbUtil::SourceRegisterCode(source, item->sourceIndex_);
    bool conditional = mnemonic == I_JUMPC || mnemonic == I_SJUMPC || mnemonic == I_LJUMPC;
    // The conditions with these two bases have no register form, so only an immediate or a label
    // can follow them.
    if (conditional && (base == 0x3C00 || base == 0x7C00)) {
        AbReportAt(AsError, 5, ApActionCurrentRange(source));
        item->SetErroneous();
    }
    Items().Append(item);
    return mnem;
}

int AbJumpReg::Size(bool, int&) {
    size_ = Family(mnemonic_) == AbJumpFamily::Long ? 4 : 2;
    return size_;
}

void AbJumpReg::Encode(int size, int) {
    if (size == 4)
        EmitRegisterPrefix(-1, sourceIndex_);
    // Bit 15 turns the immediate form of the base into the register form: JUMP through source code
    // 0x0D is 0x8000 | 0x0C00 | 0x0D = 0x8C0D.
    Emit(0x8000 | base_ | sourceCode_);
}

// 15. Conditional returns.
ApAction AbRetc::Create(ApAction mnem, ApAction condition) {
    int mnemonic = ApActionGetInt(mnem);
    AbRetc* item = new AbRetc(mnemonic);
    int cond = ApActionGetInt(condition);
    // Whole words for each condition. The RETI word is the RET word with bit 7 set, as in 0xAC0D
    // and 0xAC8D.
    static const struct {
        int cond;
        int32_t ret;
        int32_t reti;
    } kWords[] = {
        {C, 0xAC0D, 0xAC8D}, {NC, 0xEC0D, 0xEC8D}, {Z, 0x9C0D, 0x9C8D},
        {NZ, 0xDC0D, 0xDC8D}, {S, 0xCC0D, 0xCC8D},
    };
    // Checked before the lookup, because the loop takes every mnemonic other than RET for RETI.
    if (mnemonic != I_RET && mnemonic != I_RETI) {
        AsReportFailure("AbRetc::Create",
                        "Mnemonic token " + std::to_string(mnemonic) + " not implemented",
                        ApActionCurrentRange(mnem));
    } else {
        for (const auto& w : kWords) {
            if (w.cond == cond)
                item->word_ = mnemonic == I_RET ? w.ret : w.reti;
        }
    }
    Items().Append(item);
    return mnem;
}

void AbRetc::Encode(int, int) { Emit(word_); }
