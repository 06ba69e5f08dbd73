/*
 * Turns assembler expressions into object code bytes, and such bytes back into listing text. A
 * field's value goes first through DumpWithoutLocation, which writes literals when the value is
 * absolute; what remains is walked by DumpNode, operands before operators, and closed with store
 * tags. Several writers are opened over the same byte vector, so nested calls interleave their
 * output purely by call order. The assembler state supplies the pass mode, byte order, symbol
 * table and segment numbering. PelixToText has to know the length of the records written here, so
 * a changed record layout must be changed there too.
 */
#include "assembler/AoPelix.h"

#include "assembler/AcSegmentHandler.h"
#include "assembler/AcState.h"
#include "assembler/AcSymbolTable.h"
#include "assembler/AeExpression.h"
#include "assembler/AeExpressionImpl.h"
#include "assembler/AsMessages.h"
#include "output/pelix/OgPelixFields.h"


namespace {

using namespace AoTag;

AcState& State() { return *AcGetState(); }

// Mode 2 is the pass whose output counts: outside it, open fields are written as zeros and range
// checks are left alone. Without a state the answer is false.
bool Assembling() { return AcGetState() && AcGetState()->mode == 2; }

bool LittleEndian() { return AcGetState() && AcGetState()->settings.littleEndian != 0; }

// Maps a segment number to the one used in object code; without a segment handler the number
// passes through unchanged.
int32_t TranslateSegment(int32_t segment) {
    AcSegmentHandler* segments = AcGetState() ? AcGetState()->segmentHandler : nullptr;
    return segments ? segments->TranslateIndex(segment) : segment;
}

void Fail(const char* category, const std::string& text, const DiSourceRange& range) {
    AsReportFailure(category, text, range);
}

// The work tree of a solved expression (solved now when it was not yet).
AeExprNode* WorkTree(AeExpression& e) {
    AeExpressionImpl* impl = e.Impl();
    if (!impl->mWork)
        impl->Solve(false, false);
    // Can still be null after solving, as with a circular definition, so callers must allow for
    // that.
    return impl->mWork;
}

bool IsAbsoluteConstant(AeExpression& e) {
    // WorkTree comes first because it solves the expression, and Validate is to judge the solved
    // form. An expression without a tree is not a constant.
    return WorkTree(e) && e.Validate(AeExpression::Absolute, 0);
}

// Clears mResolveSymbol on the operands that segment and frame operators write
// themselves.
void MarkSegmentOperands(AeExprNode* node) {
    if (!node)
        return;
    MarkSegmentOperands(node->mLeft);
    MarkSegmentOperands(node->mMiddle);
    MarkSegmentOperands(node->mRight);
    AeExprOperator* op = node->AsOperator();
    if (!op)
        return;
    // DumpFrameOperator puts the function, the number and the segment into one record itself, so
    // DumpNode must not write these three operands as program values too.
    if (op->mOperator == AeOpLoc || op->mOperator == AeOpPrm) {
        for (AeExprNode* operand : {node->mLeft, node->mMiddle, node->mRight})
            if (operand)
                operand->mResolveSymbol = 0;
    } else if ((op->mOperator == AeOpSfb || op->mOperator == AeOpSfe) && node->mLeft) {
        // Only the left operand, the segment number, goes into the record; the other operands stay
        // in the program as ordinary values.
        node->mLeft->mResolveSymbol = 0;
    }
}

// Gives 0 for a null node and for anything but an integer constant. The cast is there only because
// AsConstant is not const; the node is not changed.
int64_t IntegerOf(const AeExprNode* node) {
    AeExprConstant* c = node ? const_cast<AeExprNode*>(node)->AsConstant() : nullptr;
    AeExprConstantInteger* i = c ? c->AsInteger() : nullptr;
    return i ? i->mValue.ToInt64() : 0;
}

void DumpOperator(AeExprNode* node, PelixByteWriter& out);

void DumpSymbol(AeExprSymbol& node, PelixByteWriter& out) {
    AcSymbol* symbol = node.mSymbol;
    AcState& state = State();
    if (symbol && state.symbolTable)
        state.symbolTable->UpdateInfo(node.mName, *symbol, node.mRange.Start());
    if (!symbol || symbol->kind == AcSymbol::Undefined) {
        // Reported by the symbol table; counts as absolute 0.
        out.Byte(kAbsolute);
        out.Word32(0);
    } else if (symbol->kind == AcSymbol::Extern) {
        out.Byte(kExternal);
        // A negative number is written as 0, since the conversion to unsigned would turn -1 into
        // the largest 64-bit index.
        out.Index(static_cast<uint64_t>(symbol->externalNumber < 0 ? 0 : symbol->externalNumber));
        out.Word32(0);
    } else if (symbol->local && !symbol->value) {
        AsReportAt(AsError, 63, node.mRange, node.mName.c_str());
    } else {
        Fail("AeExpression::DumpTree",
             "Non-extern symbol " + node.mName + " failed to resolve to constant", node.mRange);
    }
}

// Emits one subtree in postfix order: the operands, then the node itself, then its range check if
// that is still open. It recurses, so a whole subtree's bytes lie directly before its operator.
void DumpNode(AeExprNode* node, const AeExpression* location, PelixByteWriter& out,
              std::vector<uint8_t>& bytes) {
    AeExprOperator* op = node->AsOperator();
    // The conditional's operands are written right, middle, left, so the left one ends on top of
    // the linker's stack; other nodes go left to right.
    if (op && op->mOperator == AeOpCond) {
        for (AeExprNode* operand : {node->mRight, node->mMiddle, node->mLeft})
            if (operand)
                DumpNode(operand, location, out, bytes);
    } else {
        for (AeExprNode* operand : {node->mLeft, node->mMiddle, node->mRight})
            if (operand)
                DumpNode(operand, location, out, bytes);
    }
    // The flag suppresses only the node's own output. Its operands have been written by now, and
    // the range check below is looked at either way.
    if (node->mResolveSymbol) {
        if (AeExprConstant* c = node->AsConstant()) {
            AeExprConstantInteger* i = c->AsInteger();
            uint32_t value = i ? i->mValue.Low() : 0;
            if (!i)
                Fail("AeExpression::DumpTree",
                     std::string("Type ") + node->ClassName() + " not implemented", node->mRange);
            else if (c->mSegmentMode == 0) {
                out.Byte(kAbsolute);
                out.Word32(value);
            } else {
                AeExprConstant* at = nullptr;
                // The location-relative form needs a constant marked as a location, and a field
                // location that solved to an integer in the same segment. What is stored is the
                // distance: a constant of 0x120 in a field at 0x100 gives 0x20, and the reverse
                // gives 0xFFFFFFE0. Otherwise the constant is written as a segment index and a
                // value.
                if (c->mLocationMark && location && location->Impl()->mWork)
                    at = location->Impl()->mWork->AsConstant();
                AeExprConstantInteger* where = at ? at->AsInteger() : nullptr;
                if (where && at->mSegmentMode != 0 && at->mSegment == c->mSegment) {
                    out.Byte(kLocationRelative);
                    out.Word32(static_cast<uint32_t>(value - where->mValue.Low()));
                } else {
                    out.Byte(kSegmentRelative);
                    out.Index(static_cast<uint64_t>(TranslateSegment(c->mSegment)));
                    out.Word32(value);
                }
            }
        } else if (op) {
            DumpOperator(node, out);
        } else if (AeExprSymbol* s = node->AsSymbol()) {
            DumpSymbol(*s, out);
        } else {
            Fail("AeExpression::DumpTree",
                 std::string("Type ") + node->ClassName() + " not implemented", node->mRange);
        }
    }
    // The check follows the node's own program, because Report appends to the same bytes and the
    // value it concerns has to come before it.
    if (node->mLimit && !node->mLimit->mChecked && Assembling()) {
        node->mLimit->Report(location, bytes);
    }
}

// Gives the one-byte tag of operators that need no operand bytes. The result 0 means that there is
// none, and DumpOperator makes a failure of it; operators with a longer form are handled there
// before this is asked.
uint8_t OperatorTag(int32_t code) {
    switch (code) {
    case AeOpMul: return 101;
    case AeOpDiv: return 102;
    case AeOpMod: return 103;
    case AeOpAdd: return 99;
    case AeOpSub: return 100;
    case AeOpBinOr: return 105;
    case AeOpBinXor: return 106;
    case AeOpBinAnd: return 104;
    case AeOpBinNot: return 140;
    case AeOpOr: return 143;
    case AeOpXor: return 144;
    case AeOpAnd: return 142;
    case AeOpNot: return 108;
    case AeOpEq: return 138;
    case AeOpNe: return 139;
    case AeOpLt: return 134;
    case AeOpLe: return 136;
    case AeOpGt: return 130;
    case AeOpGe: return 132;
    case AeOpUgt: return 131;
    case AeOpUlt: return 135;
    case AeOpShl: return 171;
    case AeOpCond: return 146;
    case AeOpDate: return 169;
    case AeOpHwrd: return 155;
    case AeOpLwrd: return 154;
    case AeOpNeg: return 107;
    default: return 0;
    }
}

void DumpFrameOperator(AeExprNode* node, int32_t code, PelixByteWriter& out) {
    // The number operand is solved on its own: its value when absolute.
    uint32_t number = 0;
    if (node->mRight) {
        // The temporary expression gets a clone, so that solving it leaves the tree being dumped
        // as it was.
        AeExprNode* copy = node->mRight->Clone();
        AeExpression operand(0, node->mRight->mRange);
        operand.Impl()->SetRoot(copy, node->mRight->mRange);
        operand.Solve(0, 0);
        // If the operand is not absolute, the number stays 0 and the record is written all the
        // same.
        if (operand.Validate(AeExpression::Absolute, Assembling() ? 1 : 0))
            number = operand.Value().Low();
    }
    out.Byte(kFunctionFrame);
    int32_t offsetNumber = 0;
    AeExprSymbol* function = node->mLeft ? node->mLeft->AsSymbol() : nullptr;
    if (function && function->mSymbol) {
        AcSymbol& symbol = *function->mSymbol;
        if (State().symbolTable)
            State().symbolTable->UpdateInfo(function->mName, symbol, function->mRange.Start());
        // A symbol that is not a function is reported only in the assembling pass, so that earlier
        // passes do not repeat the error. The record keeps its full layout in either case.
        if (Assembling() && !symbol.function)
            AsReportAt(AsError, 31, function->mRange, function->mName.c_str());
        offsetNumber = symbol.functionInfo < 0 ? 0 : symbol.functionInfo;
    } else if (function && Assembling()) {
        AsReportAt(AsError, 31, function->mRange, function->mName.c_str());
    }
    // The fixed part is 2 + 4 + 2 bytes and the segment index comes last, since its length depends
    // on the index mode. PelixToText steps over these 8 bytes before it measures the index.
    out.Word16(static_cast<uint32_t>(offsetNumber));
    out.Word32(number);
    out.Word16(code == AeOpLoc ? 0 : 1);
    out.Index(static_cast<uint64_t>(TranslateSegment(static_cast<int32_t>(IntegerOf(node->mMiddle)))));
}

// Writes the operator after its operands, which DumpNode has already put out. Each failure path
// returns without writing a byte for the operator.
void DumpOperator(AeExprNode* node, PelixByteWriter& out) {
    int32_t code = node->AsOperator()->mOperator;
    auto fail = [&](const std::string& what) {
        Fail("AoPelix::DumpPelixOperator", "Operator " + std::to_string(code) + what,
             node->mRange);
    };
    if (code < 40000 || code > 40038)
        return fail(" not implemented");
    switch (code) {
    case AeOpAdd:
    case AeOpSub:
        // Add and subtract take two values from the stack, so a missing right operand is refused
        // here.
        if (!node->mRight)
            return fail(" is binary");
        out.Byte(OperatorTag(code));
        return;
    case AeOpNeg:
    case AeOpPlus:
        if (node->mRight)
            return fail(" is unary");
        // Unary plus writes nothing: its operand, already in the program, is the result.
        if (code == AeOpNeg)
            out.Byte(OperatorTag(code));
        return;
    case AeOpFunc:
        return;
    case AeOpLow:
    case AeOpHigh:
    case AeOpByte3:
    case AeOpByte4:
        out.Byte(kByteSelect);
        // The selector is the distance from AeOpLow, so AeOpLow itself writes 0. This relies on
        // the order of the four operator codes; renumbering them changes the output.
        out.Word32(static_cast<uint32_t>(code - AeOpLow));
        return;
    case AeOpShr: {
        // An arithmetic shift as the linker's operators spell it.
        static const uint8_t program[] = {112, 97, 0, 0, 0, 32, 111, 100, 97, 0, 0, 0, 1,
                                          111, 171, 97, 0, 0, 0, 1, 100, 111, 113, 0, 0, 0,
                                          2, 111, 170, 104, 111, 156};
        for (uint8_t b : program)
            out.Byte(b);
        return;
    }
    case AeOpSfb:
    case AeOpSfe:
        out.Byte(code == AeOpSfb ? kSegmentBegin : kSegmentEnd);
        // The segment number is read straight from the left operand, which MarkSegmentOperands
        // kept out of the program. The closing add then joins the segment's boundary to the value
        // written before it.
        out.Index(static_cast<uint64_t>(TranslateSegment(static_cast<int32_t>(IntegerOf(node->mLeft)))));
        out.Word32(0);
        out.Byte(kAdd);
        return;
    case AeOpLoc:
    case AeOpPrm:
        DumpFrameOperator(node, code, out);
        return;
    default:
        if (uint8_t tag = OperatorTag(code)) {
            out.Byte(tag);
            return;
        }
        return fail(" not implemented");
    }
}

void DumpMarked(AeExprNode* tree, const AeExpression* location, std::vector<uint8_t>& bytes,
                bool indexMode) {
    // The marking has to come before the walk, because DumpNode tests the flags; without it the
    // segment operands would appear both as values and inside their records. It only clears flags,
    // so dumping a tree again is harmless.
    MarkSegmentOperands(tree);
    DumpTree(tree, location, bytes, indexMode);
}

} // namespace

// A null tree writes nothing, so callers add whatever must stand in its place.
void DumpTree(AeExprNode* node, const AeExpression* location, std::vector<uint8_t>& bytes,
              bool indexMode) {
    if (!node)
        return;
    PelixByteWriter out(bytes, indexMode, LittleEndian());
    // The vector is passed beside its writer because a range check appends to the vector directly.
    DumpNode(node, location, out, bytes);
}

void AoPelix::DumpExpression(AeExpression& value, int bits, const AeExpression& location,
                             std::vector<uint8_t>& bytes) {
    if (DumpWithoutLocation(value, bits, bytes))
        return;
    PelixByteWriter out(bytes, IndexMode(), LittleEndian());
    // The tree can be read without solving here: DumpWithoutLocation returns false only after
    // IsAbsoluteConstant has tried to solve the value.
    if (AeExprNode* work = value.Impl()->mWork) {
        DumpMarked(work, &location, bytes, IndexMode());
    } else {
        // No value at all (a circular definition, reported): 0.
        out.Byte(kAbsolute);
        out.Word32(0);
    }
    // Wide fields are split as in the literal path, 32 bits at a time with the remainder last: 48
    // bits give a 32-bit store and then a 16-bit one.
    for (int n = bits; n > 0; n -= 32)
        out.Byte(n == 8 ? kStore8 : n == 16 ? kStore16 : n == 24 ? kStore24 : kStore32);
}

bool AoPelix::DumpWithoutLocation(AeExpression& value, int bits, std::vector<uint8_t>& bytes) {
    // True means that the field is dealt with, not that bytes were written: a refused width is
    // reported and leaves the buffer unchanged.
    if (bits % 8 != 0) {
        Fail("AoPelix::DumpExpression",
             "Only expressions of byte-size can be dumped. Expression was " +
                 std::to_string(bits) + " bits.",
             value.GetSourceRange());
        return true;
    }
    PelixByteWriter out(bytes, IndexMode(), LittleEndian());
    if (value.IsString()) {
        // Strings have their own directives; a string as a number is 0.
        if (Assembling())
            AsReportAt(AsError, 42, value.GetSourceRange());
        // One tagged zero byte for each 8 bits keeps the field at its full size.
        for (int n = bits; n > 0; n -= 8)
            out.Byte(kLiteral8), out.Byte(0);
        return true;
    }
    if (IsAbsoluteConstant(value)) {
        int64_t v = value.Value().ToInt64();
        bool little = LittleEndian();
        // Writes 32 bits per round and the remainder last. For 0x112233445566 in 48 bits,
        // big-endian order gives 0x11223344 and then 0x5566, little-endian order 0x33445566 and
        // then 0x1122.
        for (int n = bits; n > 0; n -= 32) {
            uint32_t low = static_cast<uint32_t>(v);
            if (n == 8) {
                out.Byte(kLiteral8);
                out.Byte(low & 0xFF);
            } else if (n == 16) {
                out.Byte(kLiteral16);
                out.TargetWord16(low & 0xFFFF);
            } else if (n == 24) {
                // A 24-bit literal occupies four bytes, the most significant of them zero;
                // PelixToText leaves that byte out of the listing.
                out.Byte(kLiteral24);
                out.TargetWord32(low & 0xFFFFFF);
            } else {
                uint32_t chunk;
                int rest = n - 32;
                if (little) {
                    chunk = low;
                    // The shift is signed, so words beyond the 64th bit repeat the sign.
                    v >>= 32;
                } else {
                    // With 64 or more bits still to follow, this word lies above the value and
                    // holds only its sign: at 96 bits the first word is 0 or 0xFFFFFFFF. Below
                    // that, the written bits are masked off, so the next round sees only the rest.
                    chunk = rest < 64 ? static_cast<uint32_t>(v >> rest)
                                      : static_cast<uint32_t>(v >> 63);
                    if (rest < 64)
                        v = static_cast<int64_t>(static_cast<uint64_t>(v) &
                                                 ((uint64_t{1} << rest) - 1));
                }
                out.Byte(kLiteral32);
                out.TargetWord32(chunk);
            }
        }
        return true;
    }
    if (!Assembling() || AsIsQuiet()) {
        // A sizing pass: only the size counts, and the layout may still move.
        for (int n = bits; n > 0; n -= 8)
            out.Byte(kLiteral8), out.Byte(0);
        return true;
    }
    return false;
}

void AoPelix::DumpBareExpression(AeExpression& value, std::vector<uint8_t>& bytes) {
    // Besides testing, this solves the expression, which is why mWork can be read directly below.
    // If there is still no tree, only the closing tag is written.
    if (IsAbsoluteConstant(value))
        return;
    DumpMarked(value.Impl()->mWork, nullptr, bytes, IndexMode());
    bytes.push_back(kBareEnd);
}

void AoPelix::DumpCheck(const std::string& message, AeExpression& minimum, AeExpression& maximum,
                        const AeExpression* location, std::vector<uint8_t>& bytes) {
    PelixByteWriter out(bytes, IndexMode(), LittleEndian());
    out.Byte(kCheckText);
    // The text is stored behind a one-byte length, so it is cut to 255 characters.
    out.String8(message.substr(0, 255));
    // Two constants fit in one fixed record of 8 bytes, minimum first. Otherwise the maximum's
    // program goes first, so the minimum ends on top of the stack.
    if (IsAbsoluteConstant(minimum) && IsAbsoluteConstant(maximum)) {
        out.Byte(kCheckRange);
        out.Word32(minimum.Value().Low());
        out.Word32(maximum.Value().Low());
    } else {
        DumpMarked(WorkTree(maximum), location, bytes, IndexMode());
        DumpMarked(WorkTree(minimum), location, bytes, IndexMode());
        out.Byte(kCheckExpressions);
    }
    out.Byte(kCheckText);
    out.String8(std::string());
}

void AoPelix::DumpSegmentOffset(AeExpression& value, int32_t segment,
                                std::vector<uint8_t>& bytes) {
    PelixByteWriter out(bytes, IndexMode(), LittleEndian());
    out.Byte(kSegmentOffset);
    out.Index(static_cast<uint64_t>(TranslateSegment(segment)));
    // Called only to have the value solved before it is read.
    WorkTree(value);
    AeValue64 offset = value.Value();
    AcSegmentHandler* segments = AcGetState() ? AcGetState()->segmentHandler : nullptr;
    // The offset is counted from the segment's base when it has one: a value of 0x1080 with base
    // 0x1000 is written as 0x80. The base is looked up by the untranslated segment number; only
    // the index in the record is translated.
    if (AeExpression* base = segments ? segments->BaseExpression(segment) : nullptr) {
        WorkTree(*base);
        offset -= base->Value();
    }
    out.Word32(offset.Low());
}

void AoPelix::DumpNodeCheck(AeExpression& value, std::vector<uint8_t>& bytes) {
    AeExprNode* root = WorkTree(value);
    // Nothing is written unless the root has a limit that is still unchecked in the assembling
    // pass. The check itself is added by DumpNode after the root's program.
    if (!root || !root->mLimit || root->mLimit->mChecked || !Assembling())
        return;
    DumpMarked(root, nullptr, bytes, IndexMode());
    bytes.push_back(kBareEnd);
}

void AoPelix::BytesToText(const std::vector<uint8_t>& bytes, std::string& text,
                          const DiSourceRange& range) {
    text = PelixToText(bytes.size(), bytes.data(), range);
}

// Each round reads one tag, adds its listing text and sets skip to the number of operand bytes
// behind it. The bytes 37 12 34 (hexadecimal) give "1234", and a 16-bit store tag gives four dots.
std::string AoPelix::PelixToText(size_t count, const uint8_t* bytes, const DiSourceRange& range) {
    std::string text;
    auto put = [&](uint8_t b) {
        text += "0123456789ABCDEF"[b >> 4];
        text += "0123456789ABCDEF"[b & 15];
    };
    bool indexMode = IndexMode();
    size_t at = 0;
    while (at < count) {
        uint8_t tag = bytes[at++];
        size_t skip = 0;
        // Yields 0 beyond the end, so a length byte missing from truncated code is not read out of
        // bounds.
        auto byteAt = [&](size_t offset) { return at + offset < count ? bytes[at + offset] : 0; };
        switch (tag) {
        case 54: skip = 1; break;
        case 55: skip = 2; break;
        case 56: skip = 4; break;
        case 163: skip = 4; break;
        case 90: text += ".."; break;
        case 91: text += "...."; break;
        case 164: text += "......"; break;
        case 92: text += "........"; break;
        case 172:
            text += "..";
            if (byteAt(4) == 2 || byteAt(4) == 6)
                text += "..";
            skip = 5;
            break;
        case 173:
        case 174: text += "...."; skip = 2; break;
        case 97: case 98: case 109: case 110: case 113: case 114: case 153: skip = 4; break;
        case 175: case 186: skip = 2; break;
        case 58: skip = 6; break;
        case 59: skip = 5; break;
        case 71: skip = 9; break;
        case 115: case 145: case 194: skip = 8; break;
        case 93: case 94: case 95: case 96: case 199:
            // Called for the length of the index, which varies with the index mode; the index
            // itself is not needed. A 4-byte word follows it.
            PelixReadIndex(bytes + at, count - at, indexMode, skip);
            skip += 4;
            break;
        case 204:
            skip = 8;
            // Clamping to count keeps the pointer inside the buffer and the unsigned remainder
            // from wrapping when fewer than 8 bytes are left.
            PelixReadIndex(bytes + std::min(count, at + 8), count - std::min(count, at + 8),
                           indexMode, skip);
            break;
        case 157: skip = 1 + byteAt(0); break;
        case 185: skip = 11 + byteAt(4); break;
        case 120: {
            size_t c = byteAt(3);
            skip = 3 + c + 17 + byteAt(3 + c + 17);
            break;
        }
        default:
            // Dots stand for relocated bytes, two for each byte of the field. The operator tags
            // further down add no text and have no operand bytes.
            if ((tag >= 22 && tag <= 31))
                text += "..";
            else if (tag >= 32 && tag <= 39)
                text += "....";
            else if (tag >= 159 && tag <= 162)
                text += "......";
            else if (tag >= 50 && tag <= 53)
                text += "........";
            else if ((tag >= 99 && tag <= 108) || tag == 111 || tag == 112 ||
                     (tag >= 130 && tag <= 144) || (tag >= 146 && tag <= 152) ||
                     (tag >= 154 && tag <= 156) || tag == 158 || (tag >= 169 && tag <= 171))
                break;
            else {
                // The length of an unknown record cannot be told, so reading stops and the text so
                // far is returned.
                Fail("AoPelix::PelixToText", "Illegal tag " + std::to_string(tag), range);
                return text;
            }
            break;
        }
        if (tag == 54 || tag == 55 || tag == 56) {
            for (size_t i = 0; i < skip && at + i < count; ++i)
                put(bytes[at + i]);
        } else if (tag == 163) {
            // Of the four stored bytes the zero one is skipped: 0xAABBCC lies as 00 AA BB CC in
            // big-endian order and as CC BB AA 00 in little-endian order.
            size_t first = LittleEndian() ? 0 : 1;
            for (size_t i = first; i < first + 3 && at + i < count; ++i)
                put(bytes[at + i]);
        }
        at += skip;
    }
    return text;
}
