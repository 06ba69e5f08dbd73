#include "assembler/AdSegmentDirectives.h"

#include "assembler/AcItemList.h"
#include "assembler/AcSegmentHandler.h"
#include "assembler/AcState.h"
#include "assembler/AdData.h"
#include "assembler/AeExpression.h"
#include "assembler/AsMessages.h"
#include "assembler/OgSegmentPartWriter.h"

namespace {

AcState& State() { return *AcGetState(); }

// The optional expression of a list: null for an empty node.
std::unique_ptr<AeExpression> Optional(ApAction& list, int kind) {
    if (ApActionNextKind(list) != ApActionNode::KExpression)
        return nullptr;
    AeExpression e;
    list >> e;
    return std::unique_ptr<AeExpression>(e.RegisterForSolving(kind));
}

// A label in front of a segment directive: defined once the segment is open,
// without a list line of its own.
void DefineLabel(ApAction& label) {
    if (ApActionNextKind(label) != ApActionNode::KLabel)
        return;
    ApAction defined = AdLabel::CreateLabel(label);
    if (defined.labelItem)
        defined.labelItem->SuppressListing();
}

std::unique_ptr<AeExpression> Limited(std::unique_ptr<AeExpression> e, int64_t min, int64_t max) {
    if (e) {
        e->AttachLimit(3, AeValue64::FromInt64(min), AeValue64::FromInt64(max));
        e->Solve(0, 0);
    }
    return e;
}

} // namespace

AdSegmentFlags AdSegmentFlags::Read(ApAction& list) {
    static const char* const types[] = {
        "untyped", "code",     "const",     "data",     "nearcode", "nearconst",
        "neardata", "farcode", "farconst",  "fardata",  "hugecode", "hugeconst",
        "hugedata", "xdata",   "idata",     "bit",
    };
    static const std::pair<const char*, int> flags[] = {
        {"reorder", 2}, {"root", 0}, {"noroot", 1}, {"sort", 4}};
    AdSegmentFlags result;
    int flagWord = 0;
    while (ApActionNextKind(list) == ApActionNode::KIdent) {
        std::string name;
        list >> name;
        AcToLower(name);
        bool found = false;
        for (const auto& [text, bit] : flags) {
            if (name == text) {
                flagWord |= bit;
                found = true;
            }
        }
        for (int t = 0; !found && t < 16; ++t) {
            if (name == types[t]) {
                result.type = t;
                found = true;
            }
        }
        if (!found)
            AsReportAt(AsError, 35, ApActionCurrentRange(list));
    }
    result.root = !(flagWord & 1);
    int rest = flagWord & ~1;
    if (rest > 6)
        AsReportFailure("AdRseg::Create", "Illegal flags " + std::to_string(rest), DiSourceRange());
    result.placement = rest == 0 ? 0 : rest == 2 ? 2 : 1;
    return result;
}

// ---------------------------------------------------------------------------
// ASEG, ASEGN, RSEG, COMMON and STACK

ApAction AdAseg::Create(ApAction label, ApAction address) {
    AcState& state = State();
    std::unique_ptr<AeExpression> start = Optional(address, 10);
    state.segmentHandler->OpenAbsolute(start.get(), DiSourceRange());
    state.items->Append(new AdAseg);
    DefineLabel(label);
    return address;
}

ApAction AdAseg::CreateNamed(ApAction label, ApAction name, ApAction flags, ApAction address) {
    AcState& state = State();
    std::string segment;
    name >> segment;
    DiSourceRange range = ApActionCurrentRange(name);
    AdSegmentFlags f = AdSegmentFlags::Read(flags);
    std::unique_ptr<AeExpression> start = Optional(address, 10);
    state.segmentHandler->OpenNamed(segment, start.get(), f.type, f.placement, f.root, nullptr, 0,
                                    range);
    state.items->Append(new AdAseg);
    DefineLabel(label);
    return name;
}

void AdAseg::NextLocation(AeValue64& out, const AeValue64& current) {
    start_ = current;
    AeExpression* start = State().segmentHandler->StartExpression(LocationSegment());
    if (start && start->Validate(AeExpression::NotExternal | AeExpression::Absolute, 0))
        start->Value(start_);
    SetLocation(start_);
    out = start_;
}

bool AdAseg::IsSizeFixed() {
    AeExpression* start = State().segmentHandler->StartExpression(LocationSegment());
    return !start || start->IsFixed();
}

ApAction AdRseg::Create(ApAction label, ApAction dir, ApAction name, ApAction flags,
                        ApAction alignment) {
    AcState& state = State();
    int code = ApActionGetInt(dir);
    DiSourceRange dirRange = ApActionCurrentRange(dir);
    std::string segment;
    name >> segment;
    DiSourceRange range = ApActionCurrentRange(name);
    AdSegmentFlags f = AdSegmentFlags::Read(flags);
    std::unique_ptr<AeExpression> align = Limited(Optional(alignment, 10), 0, 31);
    int kind = code == 30011 ? 2 : 1;
    if (code == 30073)
        AsReportAt(AsError, 56, dirRange);
    state.segmentHandler->OpenNamed(segment, nullptr, f.type, f.placement, f.root, align.get(),
                                    kind, range);
    state.items->Append(new AdRseg);
    DefineLabel(label);
    return name;
}

void AdRseg::NextLocation(AeValue64& out, const AeValue64&) { out = AeValue64(); }

// ---------------------------------------------------------------------------
// ORG

ApAction AdOrg::Create(ApAction value) {
    AcState& state = State();
    AeExpression e;
    value >> e;
    AcSegmentHandler& segments = *state.segmentHandler;
    int kind = segments.PartKind(segments.CurrentPart());
    AdOrg* item = nullptr;
    if (kind == 0) {
        item = new AdOrgAseg;
        item->expression_.reset(e.RegisterForSolving(11));
        segments.ReopenAbsolute(*item->expression_);
    } else if (kind == 1 || kind == 2) {
        item = new AdOrgRseg;
        item->expression_.reset(e.RegisterForSolving(3));
    }
    if (!e.Validate(AeExpression::NotForward, 0)) {
        AsReportAt(AsError, 15, e.GetSourceRange());
        if (item)
            item->SetErroneous();
    }
    if (item)
        state.items->Append(item);
    return value;
}

void AdOrg::NextLocation(AeValue64& out, const AeValue64& current) {
    incoming_ = current;
    newLocation_ = current;
    AcSegmentHandler& segments = *State().segmentHandler;
    int kind = segments.PartKind(LocationSegment());
    int flags = AeExpression::NotForward | AeExpression::NotExternal;
    flags |= kind == 1 || kind == 2 ? AeExpression::Solved : AeExpression::Absolute;
    if (!IsErroneous() && expression_->Validate(flags, 1))
        expression_->Value(newLocation_);
    else
        SetErroneous();
    SetLocation(newLocation_);
    out = newLocation_;
}

void AdOrgRseg::DumpObjectCode(AcDumpContext& context, int type, int sizeDetail) {
    if (OgSegmentPartWriter* part = context.SegmentPart(LocationSegment()))
        part->SetOffset(newLocation_.ToInt64());
    AdOrg::DumpObjectCode(context, type, sizeDetail);
}

// ---------------------------------------------------------------------------
// ALIGN, ALIGNRAM, EVEN and ODD

AeValue64 AdAlignPad(int64_t e, const AeValue64& x) {
    bool negative = e < 0;
    if (negative)
        e = 0;
    if (e > 31)
        e = 31;
    int64_t m = int64_t{1} << e;
    int64_t location = x.ToInt64();
    int64_t rest = location % m;
    if (rest < 0)
        rest += m;
    int64_t pad = rest == 0 ? 0 : m - rest;
    // ODD: m is 1 and nothing is padded but the byte that makes it odd.
    if (negative && (location & 1) == 0)
        pad = 1;
    return AeValue64::FromInt64(pad);
}

ApAction AdAlign::Create(ApAction dir, ApAction args) {
    AcState& state = State();
    bool ram = ApActionGetInt(dir) == 30001;
    AdAlign* item = new AdAlign;
    item->reserve_ = ram;
    AeExpression e;
    args >> e;
    if (e.IsStringValue()) {
        AsReportAt(AsError, 61, e.GetSourceRange());
        item->SetErroneous();
        item->exponent_ = std::make_unique<AeExpression>(AeValue64(), e.GetSourceRange());
    } else {
        item->exponent_ = Limited(std::unique_ptr<AeExpression>(e.RegisterForSolving(10)), 0,
                                  ram ? 31 : 8);
    }
    std::unique_ptr<AeExpression> fill;
    if (ApActionNextKind(args) == ApActionNode::KExpression) {
        AeExpression f;
        args >> f;
        fill.reset(f.RegisterForSolving(0));
    } else {
        fill = std::make_unique<AeExpression>(0, DiSourceRange());
    }
    item->fill_ = Limited(std::move(fill), 0, 255);
    state.items->Append(item);
    return dir;
}

void AdAlign::NextLocation(AeValue64& out, const AeValue64& current) {
    pad_ = AeValue64();
    if (exponent_->Validate(AeExpression::NotExternal | AeExpression::Absolute, 0) &&
        exponent_->SolverFlag() == 0) {
        AeValue64 e;
        exponent_->Value(e);
        pad_ = AdAlignPad(e.ToInt64(), current);
    }
    end_ = current;
    end_ += pad_;
    out = end_;
}

void AdAlign::Encode(int, int) {
    if (!reserve_) {
        AeExpression count(pad_, DiSourceRange());
        stream_.FillData(count, 8, *fill_);
        return;
    }
    // Space without bytes: the location moves on to the end.
    AeValue64 location;
    Location(location);
    stream_.Advance(end_.ToInt64() - location.ToInt64());
}

ApAction AdEvenOdd::Create(ApAction dir, ApAction fill) {
    AdEvenOdd* item = new AdEvenOdd;
    item->exponent_ = ApActionGetInt(dir) == 30035 ? 1 : -1;
    std::unique_ptr<AeExpression> value = Optional(fill, 0);
    if (!value)
        value = std::make_unique<AeExpression>(0, DiSourceRange());
    item->fill_ = Limited(std::move(value), 0, 255);
    State().items->Append(item);
    return dir;
}

void AdEvenOdd::NextLocation(AeValue64& out, const AeValue64& current) {
    pad_ = AdAlignPad(exponent_, current);
    end_ = current;
    end_ += pad_;
    out = end_;
}

void AdEvenOdd::Encode(int, int) {
    AeExpression count(pad_, DiSourceRange());
    stream_.FillData(count, 8, *fill_);
}

// ---------------------------------------------------------------------------
// LIMIT

ApAction AdLimit::Create(ApAction args) {
    AdLimit* item = new AdLimit;
    AeExpression e, minimum, maximum, text;
    args >> e >> minimum >> maximum >> text;
    item->expression_.reset(e.RegisterForSolving(0));
    text.Solve(0, 0);
    item->text_ = text.StringValue();
    AeValue64 min = AeValueOrZero(minimum), max = AeValueOrZero(maximum);
    item->expression_->AttachLimitWithText(3, min, max, item->text_);
    State().items->Append(item);
    return args;
}

void AdLimit::Encode(int, int) { expression_->Solve(0, 0); }
