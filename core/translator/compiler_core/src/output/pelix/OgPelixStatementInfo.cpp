#include "output/pelix/OgPelixStatementInfo.h"

#include "output/OgSourceRangeMap.h"

namespace {

// Operands of the standard opcodes 0 to 13.
const uint8_t kOperandCounts[14] = {0, 0, 1, 1, 1, 1, 1, 0, 1, 0, 1, 1, 1, 1};

void AppendRecord(const PelixBuffer& body, PelixBuffer& out) {
    out << PelixByte{0xD5} << PelixLeb{body.size()};
    out.insert(out.end(), body.begin(), body.end());
}

struct Row {
    uint32_t address = 0;
    DiSourceRange range;
    int64_t start = 0;       // normalised start sequence number
    int64_t startColumn = 0; // normalised
    int64_t endColumn = 0;   // normalised
    int64_t symbol = -1;
    int64_t type = -1;
};

} // namespace

OgPelixStatementInfoCommon::OgPelixStatementInfoCommon(
    uint16_t version_, uint16_t reserved_, int16_t lineBase_, uint16_t lineRange_,
    int16_t startColumnBase_, uint16_t startColumnRange_, int16_t endColumnBase_,
    uint16_t endColumnRange_, uint8_t opcodeBase_)
    : version(version_), reserved(reserved_), lineBase(lineBase_), lineRange(lineRange_),
      startColumnBase(startColumnBase_), startColumnRange(startColumnRange_),
      endColumnBase(endColumnBase_), endColumnRange(endColumnRange_), opcodeBase(opcodeBase_) {
    maximumAdvance = (65535u - opcodeBase * 256u) / lineRange / startColumnRange / endColumnRange;
}

const OgPelixStatementInfoCommon& OgPelixStatementInfoCommon::Instance() {
    static const OgPelixStatementInfoCommon common(1, 0, 0, 5, -8, 17, -20, 41, 14);
    return common;
}

uint8_t OgPelixStatementInfoWriter::State(int32_t kind) {
    static const uint8_t states[13] = {0, 1, 2, 3, 10, 4, 5, 6, 7, 8, 12, 9, 11};
    return kind >= 1 && kind <= 12 ? states[kind] : 0;
}

uint32_t OgPelixStatementInfoWriter::CommonIndex(uint32_t addressUnit, PelixBuffer& out) {
    auto it = commons_.find(addressUnit);
    if (it != commons_.end())
        return it->second;
    uint32_t index = static_cast<uint32_t>(commons_.size());
    commons_.emplace(addressUnit, index);
    const OgPelixStatementInfoCommon& c = OgPelixStatementInfoCommon::Instance();
    PelixBuffer body;
    PelixPutByte(1, body);
    PelixPutLeb(index, body);
    PelixPutByte(c.version, body);
    PelixPutLeb(addressUnit, body);
    PelixPutSignedLeb(c.lineBase, body);
    PelixPutLeb(c.lineRange, body);
    PelixPutSignedLeb(c.startColumnBase, body);
    PelixPutLeb(c.startColumnRange, body);
    PelixPutSignedLeb(c.endColumnBase, body);
    PelixPutLeb(c.endColumnRange, body);
    PelixPutLeb(c.opcodeBase, body);
    for (unsigned op = 0; op < c.opcodeBase; ++op)
        PelixPutByte(op < sizeof kOperandCounts ? kOperandCounts[op] : 0, body);
    AppendRecord(body, out);
    return index;
}

void OgPelixStatementInfoWriter::Write(const OgSourceRangeMap& info, PelixBuffer& out) {
    const OgPelixStatementInfoCommon& c = OgPelixStatementInfoCommon::Instance();
    uint32_t unit = info.AddressUnit() ? info.AddressUnit() : 1;
    uint32_t common = CommonIndex(unit, out);

    PelixBuffer body;
    PelixPutByte(2, body);
    PelixPutLeb(common, body);
    PelixPutLeb(info.Size() / unit, body);
    PelixPutLeb(info.Function() ? uint64_t{indices_.SymbolIndex(info.Function())} + 1 : 0, body);
    PelixPutLeb((info.Inlined() ? 1u : 0u) | (info.Main() ? 2u : 0u), body);
    PelixPutLeb(static_cast<uint32_t>(info.BlockValue()), body);
    PelixPutSourceRange(info.Extent(), body);

    auto special = [&](int64_t d1, int64_t d2, int64_t d3, int64_t a) -> int64_t {
        if (a < 0 || a >= 65536)
            return -1;
        int64_t v = d1 + c.lineRange * (d2 + c.startColumnRange * (d3 + c.endColumnRange * a)) +
                    int64_t{c.opcodeBase} * 256;
        return v < 65536 ? v : -1;
    };

    Row r;
    uint32_t count = info.StatementCount();
    for (uint32_t x = 0; x < count; ++x) {
        const OgSourceRangeEntry& s = info.Statement(x);
        std::vector<uint32_t> successors = info.Successors(x);
        bool toNext = false;
        for (uint32_t y : successors)
            toNext = toNext || y == x + 1;
        if ((s.kind != 11 || x + 1 == count) && !toNext)
            PelixPutByte(9, body);
        for (uint32_t y : successors)
            if (y != x + 1) {
                PelixPutByte(10, body);
                PelixPutSignedLeb(int64_t{y} - int64_t{x}, body);
            }
        if (info.IsExit(x)) {
            PelixPutByte(10, body);
            PelixPutSignedLeb(-(int64_t{x} + 1), body);
        }
        for (int i = 1; i < s.RangeCount(); ++i) {
            PelixBuffer extension;
            PelixPutByte(3, extension);
            PelixPutSourceRange(s.Range(i), extension);
            PelixPutByte(0, body);
            PelixPutLeb(extension.size(), body);
            body.insert(body.end(), extension.begin(), extension.end());
        }

        Row n;
        int64_t endNumber = 0;
        if (s.kind == 12) {
            n = r;
            n.address = info.CodeOffset(x);
            DiSourcePosition at = r.range.Start();
            n.range = DiSourceRange(at, at);
            n.endColumn = n.startColumn;
            endNumber = n.start;
            PelixBuffer extension;
            PelixPutByte(4, extension);
            OgOverlayGateRecord gate = s.gate.value_or(OgOverlayGateRecord{});
            PelixPutKindAndIndex(gate.packed, gate.second, extension);
            PelixPutLeb(static_cast<uint32_t>(gate.index), extension);
            PelixPutByte(0, body);
            PelixPutLeb(extension.size(), body);
            body.insert(body.end(), extension.begin(), extension.end());
        } else {
            n.address = info.CodeOffset(x);
            n.range = s.primary;
            DiSourcePosition start(s.primary.Start().Number(), s.primary.Start().Column(),
                                   s.primary.Sequence());
            DiSourcePosition end(s.primary.End().Number(), s.primary.End().Column(),
                                 s.primary.Sequence());
            n.start = start.Number();
            n.startColumn = start.Column();
            n.endColumn = end.Column();
            endNumber = end.Number();
            n.symbol = r.symbol;
            n.type = r.type;
            if ((s.kind == 5 || s.kind == 7 || s.kind == 8) && s.symbol)
                n.symbol = indices_.SymbolIndex(s.symbol);
            if ((s.kind == 6 || s.kind == 9) && s.type)
                n.type = indices_.TypeIndex(s.type);
        }

        uint8_t state = State(s.kind);
        bool indexWritten = false;
        if (state == 4 && n.symbol != r.symbol) {
            PelixPutByte(13, body);
            PelixPutLeb(static_cast<uint64_t>(n.symbol), body);
            indexWritten = true;
        } else if (state != 1) {
            PelixPutByte(8, body);
            PelixPutByte(state, body);
        }
        if (!indexWritten) {
            if (n.symbol != r.symbol) {
                PelixPutByte(12, body);
                PelixPutLeb(static_cast<uint64_t>(n.symbol), body);
            }
            if (n.type != r.type) {
                PelixPutByte(11, body);
                PelixPutLeb(static_cast<uint64_t>(n.type), body);
            }
        }
        if (endNumber != n.start) {
            PelixPutByte(4, body);
            PelixPutLeb(static_cast<uint64_t>(endNumber - n.start), body);
        }

        int64_t d[3] = {n.start - r.start - c.lineBase, n.startColumn - r.startColumn - c.startColumnBase,
                        n.endColumn - r.endColumn - c.endColumnBase};
        const int64_t ranges[3] = {c.lineRange, c.startColumnRange, c.endColumnRange};
        const uint8_t opcodes[3] = {3, 5, 6};
        for (int i = 0; i < 3; ++i) {
            int64_t excess = d[i] < 0 ? d[i] : d[i] >= ranges[i] ? d[i] - ranges[i] + 1 : 0;
            if (excess != 0) {
                PelixPutByte(opcodes[i], body);
                PelixPutSignedLeb(excess, body);
                d[i] -= excess;
            }
        }

        int64_t a = (int64_t{n.address} - int64_t{r.address}) / unit;
        int64_t maxAdvance = c.maximumAdvance;
        int64_t v = special(d[0], d[1], d[2], a);
        if (v < 0 && special(d[0], d[1], d[2], a - maxAdvance) >= 0) {
            PelixPutByte(7, body);
            v = special(d[0], d[1], d[2], a - maxAdvance);
        } else if (v < 0) {
            int64_t fit = special(d[0], d[1], d[2], maxAdvance) >= 0 ? maxAdvance : maxAdvance - 1;
            PelixPutByte(2, body);
            PelixPutLeb(static_cast<uint64_t>(a - fit), body);
            v = special(d[0], d[1], d[2], fit);
        }
        PelixPutWord16(static_cast<uint64_t>(v), body);
        r = n;
    }
    AppendRecord(body, out);
}
