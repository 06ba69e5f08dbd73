/*
 * Turns a tree of location nodes into a postfix byte program by visiting it recursively. A visit
 * usually encodes the operands first, so their values are on the stack when its own operation
 * runs. Frequent cases have shorter forms: small literals, low registers and constant offsets from
 * the first frame. Conditions need forward jumps, which are written with an empty offset and
 * patched once the code they pass over is known.
 */
#include "output/pelix/OgPelixLocationExpr.h"

#include "console/MsConsole.h"
#include "output/OgSegmentPart.h"

#include <iterator>

namespace {

// The DWARF operations the programs use.
enum : uint8_t {
    kDeref = 0x06,
    kConstu = 0x10,
    kConsts = 0x11,
    kXderef = 0x18,
    kAbs = 0x19,
    kNeg = 0x1F,
    kNot = 0x20,
    kBra = 0x28,
    kSkip = 0x2F,
    kLit0 = 0x30,
    kLit1 = 0x31,
    kReg0 = 0x50,
    kRegx = 0x90,
    kFbreg = 0x91,
    kDerefSize = 0x94,
    kXderefSize = 0x95,
    // The address of a frame other than the first, by its number.
    kFrameAddress = 0xE0,
};

// Indexed by binary operator number; entry 0 is what an unknown operator
// writes.
const uint8_t kBinaryCodes[] = {0x00, 0x22, 0x1C, 0x1E, 0x1B, 0x1D, 0x27, 0x1A, 0x21,
                                0x24, 0x25, 0x26, 0x29, 0x2E, 0x2D, 0x2C, 0x2B, 0x2A};

// A branch or skip with room for its 16-bit offset; returns where the offset
// goes.
size_t PutJump(uint8_t code, PelixBuffer& buffer) {
    // The returned position is the end of the jump, from which its offset counts.
    buffer.push_back(code);
    buffer.push_back(0);
    buffer.push_back(0);
    return buffer.size();
}

// Sets the offset of a jump to the bytes written since it, plus extra.
void PatchJump(size_t end, size_t extra, PelixBuffer& buffer) {
    // Extra stands for bytes that the jump must pass but that are not written yet.
    size_t offset = buffer.size() - end + extra;
    PelixCheckLimit(offset, 0xFFFF);
    buffer[end - 2] = static_cast<uint8_t>(offset >> 8);
    buffer[end - 1] = static_cast<uint8_t>(offset);
}

} // namespace

void OgPelixLocationExpr1::Encode(const OgLocationExpr& e, PelixBuffer& buffer) {
    Writer writer(buffer);
    e.Accept(writer);
}

void OgPelixLocationExpr1::Writer::Visit(const OgLocationCode&) {
    MsInternalError("NYI: OgPelixLocationExpr1::Writer::Visit(OgLocationCode const * e)");
}

void OgPelixLocationExpr1::Writer::Visit(const OgLocationLoad& e) {
    e.Address()->Accept(*this);
    // A load of four bytes uses the plain operation; other sizes use the sized one, followed by
    // the size. Outside DATA the resource index comes last.
    bool full = e.Size() == 4;
    if (e.SegmentType() == OgSegmentConstants::DATA) {
        buffer_.push_back(full ? kDeref : kDerefSize);
        if (!full)
            buffer_.push_back(e.Size());
        return;
    }
    buffer_.push_back(full ? kXderef : kXderefSize);
    if (!full)
        buffer_.push_back(e.Size());
    PelixPutResourceIndex(e.SegmentType(), buffer_);
}

void OgPelixLocationExpr1::Writer::Visit(const OgLocationTrinaryOp& e) {
    // Another operator writes nothing, not even its operands.
    if (e.Op() != OgLocationExpr::kIf)
        return;
    // condition; bra over the else code and the skip; else; skip over the
    // then code; then.
    e.Condition()->Accept(*this);
    size_t branch = PutJump(kBra, buffer_);
    e.Else()->Accept(*this);
    // The extra 3 is the skip written next. With two bytes of else code and one of then code, the
    // branch offset is 2 + 3 = 5 and the skip offset 1.
    PatchJump(branch, 3, buffer_);
    size_t skip = PutJump(kSkip, buffer_);
    e.Then()->Accept(*this);
    PatchJump(skip, 0, buffer_);
}

void OgPelixLocationExpr1::Writer::Visit(const OgLocationBinaryOp& e) {
    const OgLocationFrameAddress* frame = e.Left()->AsFrameAddress();
    const OgLocationLiteral* offset = e.Right()->AsLiteral();
    // A literal added to the first frame becomes one operation with a signed offset: -8 gives 91
    // 78. The frame must be the left operand and the literal the right one; otherwise both are
    // encoded and added.
    if (e.Op() == OgLocationExpr::kAdd && frame && offset && frame->Frame().GetIndex() == 0) {
        buffer_.push_back(kFbreg);
        PelixPutSignedLeb(static_cast<int64_t>(offset->Value()), buffer_);
        return;
    }
    e.Left()->Accept(*this);
    e.Right()->Accept(*this);
    bool known = e.Op() >= 1 && static_cast<size_t>(e.Op()) < std::size(kBinaryCodes);
    buffer_.push_back(known ? kBinaryCodes[e.Op()] : 0);
}

void OgPelixLocationExpr1::Writer::Visit(const OgLocationUnaryOp& e) {
    e.Operand()->Accept(*this);
    switch (e.Op()) {
    case OgLocationExpr::kUminus:
        buffer_.push_back(kNeg);
        break;
    case OgLocationExpr::kComplement:
        buffer_.push_back(kNot);
        break;
    // The branch offset 4 spans lit1 and the three-byte skip; the skip's offset 1 spans lit0.
    case OgLocationExpr::kNot:
        // Nonzero branches to lit0; zero falls through to lit1 and skips it.
        buffer_.insert(buffer_.end(), {kBra, 0x00, 0x04, kLit1, kSkip, 0x00, 0x01, kLit0});
        break;
    case OgLocationExpr::kAbs:
        buffer_.push_back(kAbs);
        break;
    default:
        buffer_.push_back(0);
        break;
    }
}

void OgPelixLocationExpr1::Writer::Visit(const OgLocationFrameAddress& e) {
    uint32_t cfa = e.Frame().GetIndex();
    // The first frame is the base that fbreg implies, so its address is offset 0 from it.
    if (cfa == 0) {
        buffer_.push_back(kFbreg);
        PelixPutSignedLeb(0, buffer_);
        return;
    }
    buffer_.push_back(kFrameAddress);
    PelixPutLeb(cfa, buffer_);
}

void OgPelixLocationExpr1::Writer::Visit(const OgLocationLiteral& e) {
    uint64_t value = e.Value();
    // 5 is the single byte 35, 40 becomes 10 28, and -1 becomes 11 7F.
    if (value < 32) {
        buffer_.push_back(static_cast<uint8_t>(kLit0 + value));
    } else if (static_cast<int64_t>(value) < 0) {
        buffer_.push_back(kConsts);
        PelixPutSignedLeb(static_cast<int64_t>(value), buffer_);
    } else {
        buffer_.push_back(kConstu);
        PelixPutLeb(value, buffer_);
    }
}

void OgPelixLocationExpr1::Writer::Visit(const OgLocationRegister& e) {
    uint32_t r = e.Resource().GetIndex();
    // Registers 0 to 31 are part of the operation, so 3 is 53; 33 needs the long form 90 21.
    if (r < 32) {
        buffer_.push_back(static_cast<uint8_t>(kReg0 + r));
        return;
    }
    buffer_.push_back(kRegx);
    PelixPutLeb(r, buffer_);
}
