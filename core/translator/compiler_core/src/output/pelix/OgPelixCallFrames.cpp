#include "output/pelix/OgPelixCallFrames.h"

#include "console/MsConsole.h"
#include "output/pelix/OgPelixLocationExpr.h"
#include "util/GeCheck.h"

#include <string>

namespace {

bool SameExpression(const OgLocationExprRef& a, const OgLocationExprRef& b) {
    return OgLocationExpr::Compare(a.Get(), b.Get()) == 0;
}

// Offsets are the 64-bit two's-complement pattern in unsigned LEB128.
void PutOffset(int64_t value, PelixBuffer& out) {
    PelixPutLeb(static_cast<uint64_t>(value), out);
}

} // namespace

// ---------------------------------------------------------------------------
// Rows

bool OgCfiRowData::CfaRule::operator==(const CfaRule& o) const {
    if (kind != o.kind)
        return false;
    if (kind == kCfaRegister)
        return resource.Equals(o.resource) && offset == o.offset;
    if (kind == kCfaExpression)
        return SameExpression(expression, o.expression);
    return true;
}

bool OgCfiRowData::Rule::operator==(const Rule& o) const {
    if (kind != o.kind)
        return false;
    switch (kind) {
    case kInFrame:
        return frame.CfaEquals(o.frame) && offset == o.offset;
    case kInResource:
        return other.Equals(o.other);
    case kExpression:
        return SameExpression(expression, o.expression);
    default:
        return true;
    }
}

bool OgCfiRowData::Row::operator==(const Row& o) const {
    return valid == o.valid && cfas == o.cfas && rules == o.rules;
}

OgCfiRowData::OgCfiRowData(const CfiNameTableRef& names) : names_(names) {
    row_.cfas.resize(names.IsEmpty() ? 0 : names.GetCfaCount());
    row_.rules.resize(names.IsEmpty() ? 0 : names.GetResourceCount());
}

void OgCfiRowData::SetRule(CfiNameRef resource, const Rule& rule) {
    if (!resource.IsEmpty() && resource.GetIndex() < row_.rules.size())
        row_.rules[resource.GetIndex()] = rule;
}

void OgCfiRowData::MarkStackPointer(CfiNameRef cfa) {
    if (cfa.IsStackFrame())
        SetRule(cfa.GetCfaResource(), Rule{kCfaValue, cfa});
}

void OgCfiRowData::Cfa(CfiNameRef cfa, CfiNameRef resource, int32_t offset) {
    if (cfa.GetIndex() >= row_.cfas.size())
        return;
    row_.cfas[cfa.GetIndex()] = CfaRule{kCfaRegister, resource, offset, OgLocationExprRef()};
    MarkStackPointer(cfa);
}

void OgCfiRowData::Used(CfiNameRef cfa) {
    if (cfa.GetIndex() < row_.cfas.size())
        row_.cfas[cfa.GetIndex()] = CfaRule{kCfaUsed};
}

void OgCfiRowData::CfaExpression(CfiNameRef cfa, const OgLocationExprRef& expression) {
    if (cfa.GetIndex() >= row_.cfas.size())
        return;
    row_.cfas[cfa.GetIndex()] = CfaRule{kCfaExpression, CfiNameRef(), 0, expression};
    MarkStackPointer(cfa);
}

void OgCfiRowData::Notused(CfiNameRef cfa) {
    if (cfa.GetIndex() >= row_.cfas.size())
        return;
    row_.cfas[cfa.GetIndex()] = CfaRule{kCfaNotUsed};
    if (cfa.IsStackFrame()) {
        uint32_t sp = cfa.GetCfaResource().GetIndex();
        if (sp < row_.rules.size() && row_.rules[sp].kind == kCfaValue)
            row_.rules[sp] = Rule{kNone};
    }
}

void OgCfiRowData::Frame(CfiNameRef resource, CfiNameRef cfa, int32_t offset) {
    SetRule(resource, Rule{kInFrame, cfa, CfiNameRef(), offset});
}

void OgCfiRowData::ResourceRule(CfiNameRef resource, CfiNameRef other) {
    SetRule(resource, Rule{kInResource, CfiNameRef(), other});
}

void OgCfiRowData::ExpressionRule(CfiNameRef resource, const OgLocationExprRef& expression) {
    SetRule(resource, Rule{kExpression, CfiNameRef(), CfiNameRef(), 0, expression});
}

void OgCfiRowData::RestoreState() {
    if (saved_.empty())
        return;
    row_ = saved_.back();
    saved_.pop_back();
}

// ---------------------------------------------------------------------------
// Instructions

OgPelixCfiInstructions::OgPelixCfiInstructions(const OgCallFrameInfo::Common& common,
                                               const Row& initial, PelixBuffer& out,
                                               bool extensions,
                                               const std::map<uint32_t, uint32_t>* remap)
    : OgCfiRowData(common.GetNames()), common_(common), remap_(remap), extensions_(extensions),
      out_(out) {
    row_ = initial;
    initial_ = Adjusted(names_, initial);
    last_ = initial_;
}

OgCfiRowData::Row OgPelixCfiInstructions::ReferenceRow(const CfiNameTableRef& names,
                                                       uint32_t defaultRule) {
    OgCfiRowData data(names);
    Row row = data.GetRow();
    for (Rule& rule : row.rules)
        rule.kind = defaultRule == 2 ? kSameValue : kUndefined;
    return row;
}

OgCfiRowData::Row OgPelixCfiInstructions::InitialRow(const OgCallFrameInfo::Common& common) {
    OgCfiRowData data(common.GetNames());
    common.ReplayInitialRow(data);
    return data.GetRow();
}

OgCfiRowData::Row OgPelixCfiInstructions::Adjusted(const CfiNameTableRef& names, const Row& row) {
    Row copy = row;
    for (uint32_t i = 0; i < copy.rules.size(); ++i) {
        if (row.rules[i].kind == kConcat)
            continue;
        CfiNameRef resource = names.GetResource(i);
        for (uint32_t p = 0, n = resource.GetPartCount(); p < n; ++p) {
            uint32_t part = resource.GetPart(p).GetIndex();
            if (part < copy.rules.size())
                copy.rules[part] = Rule{kUndefined};
        }
    }
    return copy;
}

bool OgPelixCfiInstructions::Number(CfiNameRef resource, uint64_t& number) const {
    if (resource.IsEmpty())
        return false;
    if (!remap_) {
        number = resource.GetIndex();
        return true;
    }
    auto found = remap_->find(resource.GetIndex());
    if (found == remap_->end())
        return false;
    number = found->second;
    return true;
}

void OgPelixCfiInstructions::Advance() {
    uint32_t alignment = common_.GetCodeAlignment() ? common_.GetCodeAlignment() : 1;
    uint32_t d = (address_ - lastAddress_) / alignment;
    if (d > 0) {
        if (d <= 63) {
            PelixPutByte(0x40 + d, out_);
        } else if (d <= 255) {
            PelixPutByte(0x02, out_);
            PelixPutByte(d, out_);
        } else if (d <= 65535) {
            PelixPutByte(0x03, out_);
            PelixPutWord16(d, out_);
        } else {
            PelixPutByte(0x04, out_);
            PelixPutWord32(d, out_);
        }
    }
    lastAddress_ = address_;
}

void OgPelixCfiInstructions::Expression(const OgLocationExprRef& expression) {
    PelixBuffer code;
    if (expression)
        OgPelixLocationExpr1::Encode(*expression, code);
    PelixPutLeb(code.size(), out_);
    out_.insert(out_.end(), code.begin(), code.end());
}

bool OgPelixCfiInstructions::Writable(const Rule& rule) const {
    if (extensions_)
        return true;
    switch (rule.kind) {
    case kInFrame: return rule.frame.GetIndex() == 0;
    case kExpression:
    case kConcat: return false;
    default: return true;
    }
}

// The base set has no form for the resource's new rule: the old rule no
// longer holds, so the resource becomes undefined, unless a reader already
// takes it as such.
void OgPelixCfiInstructions::Unwritable(uint32_t resource, uint64_t number) {
    const Rule& old = last_.rules[resource];
    if (old.kind == kUndefined || !Writable(old))
        return;
    PelixPutByte(0x07, out_);
    PelixPutLeb(number, out_);
}

void OgPelixCfiInstructions::Flush() {
    Row current = Adjusted(names_, row_);
    if (current == last_)
        return;
    Advance();
    const int64_t dataAlignment = common_.GetDataAlignment() ? common_.GetDataAlignment() : 1;
    bool extension = false;
    auto put = [&](uint64_t byte) { PelixPutByte(byte, out_); };
    auto leb = [&](uint64_t value) { PelixPutLeb(value, out_); };

    if (current.valid != last_.valid && extensions_) {
        put(current.valid ? 0x21 : 0x22);
        extension = true;
    }
    for (uint32_t c = 0; c < current.cfas.size(); ++c) {
        const CfaRule& now = current.cfas[c];
        const CfaRule& old = last_.cfas[c];
        if (now == old)
            continue;
        switch (now.kind) {
        case kCfaRegister: {
            uint64_t r = 0;
            if (!Number(now.resource, r) || (c != 0 && !extensions_))
                break;
            int64_t offset = now.offset / dataAlignment;
            bool sameKind = old.kind == kCfaRegister;
            if (c != 0) {
                extension = true;
            }
            if (sameKind && old.offset == now.offset) {
                if (c == 0)
                    put(0x0D);
                else
                    put(0x1D), leb(c);
                leb(r);
            } else if (sameKind && old.resource.Equals(now.resource)) {
                if (c == 0)
                    put(0x0E);
                else
                    put(0x1E), leb(c);
                PutOffset(offset, out_);
            } else {
                if (c == 0)
                    put(0x0C);
                else
                    put(0x1C), leb(c);
                leb(r);
                PutOffset(offset, out_);
            }
            break;
        }
        case kCfaUsed:
        case kCfaNotUsed:
        case kCfaExpression:
            if (!extensions_)
                break;
            extension = true;
            put(now.kind == kCfaUsed ? 0x1F : now.kind == kCfaNotUsed ? 0x25 : 0x23);
            leb(c);
            if (now.kind == kCfaExpression)
                Expression(now.expression);
            break;
        default:
            GeCheck(false, "Illegal CFAInfo state");
            break;
        }
    }
    for (uint32_t i = 0; i < current.rules.size(); ++i) {
        const Rule& now = current.rules[i];
        if (now == last_.rules[i])
            continue;
        uint64_t r = 0;
        if (!Number(names_.GetResource(i), r))
            continue;
        if (now == initial_.rules[i]) {
            if (r <= 63)
                put(0xC0 + r);
            else
                put(0x06), leb(r);
            continue;
        }
        switch (now.kind) {
        case kInFrame: {
            int64_t factored = -(now.offset / dataAlignment);
            uint32_t c = now.frame.GetIndex();
            if (c == 0) {
                if (r <= 63)
                    put(0x80 + r);
                else
                    put(0x05), leb(r);
            } else if (extensions_) {
                put(0x20), leb(r), leb(c);
                extension = true;
            } else {
                Unwritable(i, r);
                break;
            }
            PutOffset(factored, out_);
            break;
        }
        case kUndefined:
            put(0x07), leb(r);
            break;
        case kSameValue:
            put(0x08), leb(r);
            break;
        case kInResource: {
            uint64_t s = 0;
            if (Number(now.other, s))
                put(0x09), leb(r), leb(s);
            break;
        }
        case kExpression:
            if (extensions_) {
                put(0x24), leb(r);
                Expression(now.expression);
                extension = true;
            } else {
                Unwritable(i, r);
            }
            break;
        case kConcat:
            if (!extensions_)
                Unwritable(i, r);
            break;
        case kCfaValue:
            break;
        default:
            GeCheck(false, "Illegal RuleInfo state");
            break;
        }
    }
    last_ = current;
    if (extension)
        extensionUsed_ = true;
}

void OgPelixCfiInstructions::EncodeRows(const OgCallFrameInfo& info) {
    OgCallFrameInfoData::RowReader rows = info.NewRowReader();
    for (;;) {
        int64_t next = rows.ReadRow(*this);
        if (next < 0 || next >= static_cast<int64_t>(info.GetSize()))
            break;
        Flush();
        SetAddress(static_cast<uint32_t>(next));
    }
    Flush();
}

void OgPelixCfiInstructions::RememberState() {
    Flush();
    OgCfiRowData::RememberState();
    PelixPutByte(0x0A, out_);
}

void OgPelixCfiInstructions::RestoreState() {
    OgCfiRowData::RestoreState();
    last_ = Adjusted(names_, row_);
    Advance();
    PelixPutByte(0x0B, out_);
}

// ---------------------------------------------------------------------------
// Records

void OgPelixCfiRecord(uint8_t tag, const PelixBuffer& body, PelixBuffer& out) {
    PelixPutByte(tag, out);
    PelixPutLeb(body.size(), out);
    out.insert(out.end(), body.begin(), body.end());
}

uint32_t OgPelixCfiWriter::NamesBlock(const CfiNameTableRef& names) {
    if (auto found = names_.find(names); found != names_.end())
        return found->second;
    const CfiNameTableRef& base = names->GetBase();
    uint32_t baseIndex = base.IsEmpty() ? 0 : NamesBlock(base);
    uint32_t index = static_cast<uint32_t>(names_.size());
    names_.emplace(names, index);

    const uint32_t firstCfa = base.IsEmpty() ? 0 : base.GetCfaCount();
    const uint32_t firstResource = base.IsEmpty() ? 0 : base.GetResourceCount();
    // The size most own resources share, the smallest on a tie.
    std::map<uint32_t, uint32_t> sizes;
    for (uint32_t i = firstResource; i < names.GetResourceCount(); ++i)
        ++sizes[names.GetResource(i).GetSize()];
    uint32_t defaultSize = 0, most = 0;
    for (const auto& [size, count] : sizes)
        if (count > most)
            defaultSize = size, most = count;

    PelixBuffer b;
    PelixPutByte(5, b);
    PelixPutLeb(index, b);
    PelixPutLeb(1, b);
    PelixPutLeb(base.IsEmpty() ? 0 : baseIndex + 1, b);
    PelixPutLeb(defaultSize, b);
    PelixPutLeb(names.GetCfaCount() - firstCfa, b);
    for (uint32_t i = firstCfa; i < names.GetCfaCount(); ++i) {
        CfiNameRef cfa = names.GetCfa(i);
        if (cfa.IsStackFrame()) {
            PelixPutLeb(0, b);
            PelixPutLeb(cfa.GetCfaResource().GetIndex(), b);
            PelixPutResourceIndex(cfa.GetCfaSegmentKind(), b);
        } else if (cfa.IsStaticOverlay()) {
            PelixPutLeb(1, b);
            PelixPutString8(cfa.GetEntry()->name, b);
        } else if (cfa.IsBaseAddress()) {
            PelixPutLeb(2, b);
            PelixPutResourceIndex(cfa.GetCfaSegmentKind(), b);
        } else {
            MsInternalError(
                ("OgPelixCfiWriter::Write - unknown frame kind: " + cfa.GetDisplayName()).c_str());
        }
    }
    const uint32_t count = names.GetResourceCount() - firstResource;
    PelixPutLeb(count, b);
    std::vector<bool> flags;
    for (uint32_t i = firstResource; i < names.GetResourceCount(); ++i)
        flags.push_back(names.GetResource(i).GetSize() == defaultSize);
    PelixPutBits(flags, b);
    if (base.IsEmpty()) {
        std::vector<uint32_t> virtuals;
        for (uint32_t i = 0; i < names.GetResourceCount(); ++i)
            if (names.GetResource(i).IsVirtual())
                virtuals.push_back(i);
        PelixPutLeb(virtuals.size(), b);
        for (uint32_t v : virtuals)
            PelixPutLeb(v, b);
        for (uint32_t i = 0; i < count; ++i) {
            CfiNameRef r = names.GetResource(i);
            PelixPutString8(r.GetEntry()->name, b);
            if (!flags[i])
                PelixPutLeb(r.GetSize(), b);
        }
        for (uint32_t i = 0; i < count; ++i) {
            CfiNameRef r = names.GetResource(i);
            if (uint32_t parts = r.GetPartCount()) {
                PelixPutLeb(parts, b);
                PelixPutLeb(i, b);
                for (uint32_t p = 0; p < parts; ++p)
                    PelixPutLeb(r.GetPart(p).GetIndex(), b);
            }
        }
        PelixPutLeb(0, b);
    } else {
        for (uint32_t i = 0; i < count; ++i) {
            CfiNameRef r = names.GetResource(firstResource + i);
            PelixPutLeb(r.GetFrameCellCfa().IsEmpty() ? 0 : r.GetFrameCellCfa().GetIndex(), b);
            PelixPutSignedLeb(r.GetFrameCellOffset(), b);
            if (!flags[i])
                PelixPutLeb(r.GetSize(), b);
        }
    }
    OgPelixCfiRecord(0xD4, b, frames_);
    return index;
}

uint32_t OgPelixCfiWriter::DefaultRule(const OgCallFrameInfo::Common& common) {
    OgCfiRowData::Row row = OgPelixCfiInstructions::InitialRow(common);
    uint32_t same = 0, undefined = 0;
    for (const OgCfiRowData::Rule& rule : row.rules) {
        same += rule.kind == OgCfiRowData::kSameValue;
        undefined += rule.kind == OgCfiRowData::kUndefined;
    }
    return same > undefined ? 2 : 0;
}

uint32_t OgPelixCfiWriter::CommonBlock(const OgCallFrameInfo::CommonRef& common) {
    if (auto found = commons_.find(common); found != commons_.end())
        return found->second;
    OgCallFrameInfo::CommonRef extended = common->GetExtended();
    uint32_t baseIndex = extended ? CommonBlock(extended) : 0;
    uint32_t namesIndex = NamesBlock(common->GetNames());
    uint32_t index = static_cast<uint32_t>(commons_.size());
    commons_.emplace(common, index);
    uint32_t defaultRule = DefaultRule(*common);

    PelixBuffer b;
    if (extended) {
        PelixPutByte(7, b);
        PelixPutLeb(index, b);
        PelixPutLeb(baseIndex, b);
    } else {
        PelixPutByte(2, b);
        PelixPutLeb(index, b);
        PelixPutByte(1, b);
        PelixPutString8("Vyr 2", b);
        PelixPutLeb(common->GetCodeAlignment(), b);
        PelixPutSignedLeb(common->GetDataAlignment(), b);
        PelixPutLeb(common->GetReturnAddress().GetIndex(), b);
        PelixPutResourceIndex(common->GetReturnAddressSegmentKind(), b);
    }
    PelixPutLeb(defaultRule, b);
    PelixPutLeb(namesIndex, b);
    // The initial row against the reference row (for an extending block,
    // its base's initial row), with which "back to its initial rule" is
    // compared too.
    OgCfiRowData::Row reference =
        extended ? OgPelixCfiInstructions::InitialRow(*extended)
                 : OgPelixCfiInstructions::ReferenceRow(common->GetNames(), defaultRule);
    reference.cfas.resize(common->GetNames().GetCfaCount());
    reference.rules.resize(common->GetNames().GetResourceCount());
    OgPelixCfiInstructions instructions(*common, reference, b);
    common->GetInitialRow().ReplaySingleRow(instructions);
    instructions.Flush();
    OgPelixCfiRecord(0xD4, b, frames_);
    return index;
}

void OgPelixCfiWriter::DataBlock(const OgCallFrameInfo& info, uint64_t function,
                                 const std::vector<std::pair<uint32_t, uint32_t>>& conditions,
                                 PelixBuffer& destination) {
    const OgCallFrameInfo::CommonRef& common = info.GetCommon();
    if (!common)
        return;
    uint32_t commonIndex = CommonBlock(common);
    PelixBuffer b;
    bool special = info.IsPicker() || !conditions.empty();
    PelixPutByte(special ? 6 : 3, b);
    PelixPutLeb(commonIndex, b);
    PelixPutLeb(info.GetSize(), b);
    PelixPutLeb(function, b);
    if (info.IsPicker()) {
        PelixPutLeb(2, b);
    } else if (!conditions.empty()) {
        PelixPutLeb(3, b);
        PelixPutLeb(conditions.size(), b);
        for (const auto& [kind, value] : conditions)
            PelixPutKindAndIndex(kind, value, b);
    }
    OgPelixCfiInstructions instructions(*common, OgPelixCfiInstructions::InitialRow(*common), b);
    instructions.EncodeRows(info);
    OgPelixCfiRecord(0xD4, b, destination);
}

uint32_t OgPelixCfiWriter::RegisterLocation(const CfiResourceList& location) {
    const size_t count = location.Count();
    // The names table whose chain holds every part: the one with the most
    // resources.
    CfiNameTableRef table;
    for (size_t i = 0; i < count; ++i) {
        CfiNameTableRef own = location.Resource(i).GetTable();
        if (table.IsEmpty() || own.GetResourceCount() > table.GetResourceCount())
            table = own;
    }
    uint32_t namesIndex = count ? NamesBlock(table) : 0;
    std::vector<uint64_t> key = {namesIndex, location.Flag(), location.Number()};
    for (size_t i = 0; i < count; ++i)
        key.push_back(location.Resource(i).GetIndex());
    if (auto found = locations_.find(key); found != locations_.end())
        return found->second;
    uint32_t number = static_cast<uint32_t>(locations_.size());
    locations_.emplace(key, number);

    uint32_t countCode = count == 1 ? 0 : count == 2 ? 4 : count == 3 ? 8 : count == 4 ? 12
                         : count == 8 ? 16 : 20;
    uint32_t flags = countCode | (location.Flag() ? 1 : 0) | (namesIndex == 0 ? 2 : 0);
    PelixBuffer b;
    PelixPutLeb(flags, b);
    if (flags & 1)
        PelixPutLeb(location.Number(), b);
    if (!(flags & 2))
        PelixPutLeb(namesIndex, b);
    if (countCode == 20)
        PelixPutLeb(count, b);
    for (size_t i = 0; i < count; ++i)
        PelixPutLeb(location.Resource(i).GetIndex(), b);
    OgPelixCfiRecord(0xD9, b, resources_);
    return number;
}
