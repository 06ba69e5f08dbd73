#include "cfi/OgCallFrameInfo.h"

#include "util/GeCheck.h"

#include <tuple>

// ---------------------------------------------------------------------------
// The rule stream

OgCallFrameInfoData::OgCallFrameInfoData(const CfiNameTableRef& names) : names_(names) {}

void OgCallFrameInfoData::PutNumber(uint32_t value) {
    do {
        uint8_t byte = value & 0x7F;
        value >>= 7;
        Put(value ? byte | 0x80 : byte);
    } while (value);
}

uint32_t OgCallFrameInfoData::ReadNumber(size_t& position) const {
    uint32_t value = 0;
    for (unsigned shift = 0; position < code_.size(); shift += 7) {
        uint8_t byte = code_[position++];
        if (shift < 32)
            value |= uint32_t(byte & 0x7F) << shift;
        if (!(byte & 0x80))
            break;
    }
    return value;
}

void OgCallFrameInfoData::Cfa(CfiNameRef cfa, CfiNameRef resource, int32_t offset) {
    Put(kCfa);
    PutNumber(cfa.GetIndex());
    PutNumber(resource.GetIndex());
    PutNumber(static_cast<uint32_t>(offset));
}

void OgCallFrameInfoData::Used(CfiNameRef cfa) {
    Put(kUsed);
    PutNumber(cfa.GetIndex());
}

void OgCallFrameInfoData::CfaExpression(CfiNameRef cfa, const OgLocationExprRef& expression) {
    Put(kCfaExpression);
    PutNumber(cfa.GetIndex());
    expressions_.push_back(expression);
}

void OgCallFrameInfoData::Notused(CfiNameRef cfa) {
    Put(kNotused);
    PutNumber(cfa.GetIndex());
}

void OgCallFrameInfoData::Undefined(CfiNameRef resource) {
    Put(kUndefined);
    PutNumber(resource.GetIndex());
}

void OgCallFrameInfoData::SameValue(CfiNameRef resource) {
    Put(kSameValue);
    PutNumber(resource.GetIndex());
}

void OgCallFrameInfoData::Frame(CfiNameRef resource, CfiNameRef cfa, int32_t offset) {
    Put(kFrame);
    PutNumber(resource.GetIndex());
    PutNumber(cfa.GetIndex());
    PutNumber(static_cast<uint32_t>(offset));
}

void OgCallFrameInfoData::ResourceRule(CfiNameRef resource, CfiNameRef other) {
    if (resource.Equals(other)) {
        SameValue(resource);
        return;
    }
    Put(kResourceRule);
    PutNumber(resource.GetIndex());
    PutNumber(other.GetIndex());
}

void OgCallFrameInfoData::Concat(CfiNameRef resource) {
    Put(kConcat);
    PutNumber(resource.GetIndex());
}

void OgCallFrameInfoData::ExpressionRule(CfiNameRef resource,
                                         const OgLocationExprRef& expression) {
    Put(kExpressionRule);
    PutNumber(resource.GetIndex());
    expressions_.push_back(expression);
}

void OgCallFrameInfoData::RememberState() {
    Put(kRememberState);
    ++depth_;
}

void OgCallFrameInfoData::RestoreState() {
    Put(kRestoreState);
    --depth_;
}

void OgCallFrameInfoData::StartRow(uint32_t address) {
    Put(kStartRow);
    PutNumber(address - address_);
    address_ = address;
}

bool OgCallFrameInfoData::ReplayRule(size_t& position, size_t& nextExpression,
                                     OgCallFrameInfoRowBuilder& builder) const {
    uint8_t opcode = code_[position];
    if (opcode == kStartRow)
        return false;
    ++position;
    auto resource = [&] { return names_.GetResource(ReadNumber(position)); };
    auto cfa = [&] { return names_.GetCfa(ReadNumber(position)); };
    auto offset = [&] { return static_cast<int32_t>(ReadNumber(position)); };
    auto expression = [&] {
        return nextExpression < expressions_.size() ? expressions_[nextExpression++]
                                                    : OgLocationExprRef();
    };
    switch (opcode) {
    case kValid:
        builder.Valid();
        break;
    case kInvalid:
        builder.Invalid();
        break;
    case kFrame: {
        CfiNameRef r = resource();
        CfiNameRef c = cfa();
        builder.Frame(r, c, offset());
        break;
    }
    case kUndefined:
        builder.Undefined(resource());
        break;
    case kSameValue:
        builder.SameValue(resource());
        break;
    case kResourceRule: {
        CfiNameRef r = resource();
        builder.ResourceRule(r, resource());
        break;
    }
    case kConcat:
        builder.Concat(resource());
        break;
    case kExpressionRule: {
        CfiNameRef r = resource();
        builder.ExpressionRule(r, expression());
        break;
    }
    case kCfa: {
        CfiNameRef c = cfa();
        CfiNameRef r = resource();
        builder.Cfa(c, r, offset());
        break;
    }
    case kUsed:
        builder.Used(cfa());
        break;
    case kCfaExpression: {
        CfiNameRef c = cfa();
        builder.CfaExpression(c, expression());
        break;
    }
    case kNotused:
        builder.Notused(cfa());
        break;
    case kRememberState:
        builder.RememberState();
        break;
    case kRestoreState:
        builder.RestoreState();
        break;
    default:
        break;
    }
    return true;
}

void OgCallFrameInfoData::Replay(OgCallFrameInfoBuilder& builder) const {
    size_t position = 0, nextExpression = 0;
    uint32_t address = 0;
    while (position < code_.size()) {
        if (ReplayRule(position, nextExpression, builder))
            continue;
        ++position;
        address += ReadNumber(position);
        builder.StartRow(address);
    }
}

void OgCallFrameInfoData::ReplaySingleRow(OgCallFrameInfoRowBuilder& builder) const {
    size_t position = 0, nextExpression = 0;
    while (position < code_.size() && ReplayRule(position, nextExpression, builder)) {
    }
    GeCheck(position >= code_.size(), "More than one row in call frame info data");
}

int64_t OgCallFrameInfoData::RowReader::ReadRow(OgCallFrameInfoRowBuilder& builder) {
    const std::vector<uint8_t>& code = data_->code_;
    while (position_ < code.size()) {
        if (data_->ReplayRule(position_, nextExpression_, builder))
            continue;
        ++position_;
        address_ += data_->ReadNumber(position_);
        return address_;
    }
    return -1;
}

int OgCallFrameInfoData::Compare(const OgCallFrameInfoData& other) const {
    if (code_ != other.code_)
        return code_ < other.code_ ? -1 : 1;
    auto key = [](const OgCallFrameInfoData& d) { return std::tie(d.address_, d.flag_, d.depth_); };
    if (key(*this) != key(other))
        return key(*this) < key(other) ? -1 : 1;
    if (expressions_.size() != other.expressions_.size())
        return expressions_.size() < other.expressions_.size() ? -1 : 1;
    for (size_t i = 0; i < expressions_.size(); ++i)
        if (int c = OgLocationExpr::Compare(expressions_[i].Get(), other.expressions_[i].Get()))
            return c;
    return 0;
}

// ---------------------------------------------------------------------------
// Function records

OgCallFrameInfo::OgCallFrameInfo(const CommonRef& common, uint32_t size,
                                 const PaFunctionSymbol* function)
    : OgCallFrameInfoData(common ? common->GetNames() : CfiNameTableRef()), common_(common),
      size_(size), function_(function) {}

OgCallFrameInfo& OgCallFrameInfo::operator=(const OgCallFrameInfo& other) {
    OgCallFrameInfo copy(other);
    std::swap(static_cast<OgCallFrameInfoData&>(*this), static_cast<OgCallFrameInfoData&>(copy));
    std::swap(common_, copy.common_);
    std::swap(size_, copy.size_);
    std::swap(function_, copy.function_);
    std::swap(picker_, copy.picker_);
    std::swap(entries_, copy.entries_);
    return *this;
}

// ---------------------------------------------------------------------------
// Common blocks

using Common = OgCallFrameInfo::Common;
using CommonRef = OgCallFrameInfo::CommonRef;

CommonRef Common::MakeBasic(const CfiNameTableRef& names, uint32_t link, uint32_t codeAlignment,
                            int32_t dataAlignment, CfiNameRef returnAddress,
                            int32_t returnAddressSegmentKind,
                            const OgCallFrameInfoData& initialRow) {
    return CommonRef(new Common(std::make_unique<Impl::Base>(names, link, codeAlignment,
                                                             dataAlignment, returnAddress,
                                                             returnAddressSegmentKind, initialRow)));
}

CommonRef Common::MakeBasicWithoutLink(const CfiNameTableRef& names, uint32_t codeAlignment,
                                       int32_t dataAlignment, CfiNameRef returnAddress,
                                       int32_t returnAddressSegmentKind,
                                       const OgCallFrameInfoData& initialRow) {
    return MakeBasic(names, 0, codeAlignment, dataAlignment, returnAddress,
                     returnAddressSegmentKind, initialRow);
}

CommonRef Common::MakeExtended(const CommonRef& extended, const CfiNameTableRef& names,
                               const OgCallFrameInfoData& initialRow) {
    return CommonRef(new Common(std::make_unique<Impl::Extended>(extended, names, initialRow)));
}

Common::Common(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}
Common::~Common() = default;

const CfiNameTableRef& Common::GetNames() const {
    return impl_->names;
}
uint32_t Common::GetLink() const {
    return impl_->link;
}
uint32_t Common::GetCodeAlignment() const {
    return impl_->CodeAlignment();
}
int32_t Common::GetDataAlignment() const {
    return impl_->DataAlignment();
}
CfiNameRef Common::GetReturnAddress() const {
    return impl_->ReturnAddress();
}
int32_t Common::GetReturnAddressSegmentKind() const {
    return impl_->ReturnAddressSegmentKind();
}
CommonRef Common::GetExtended() const {
    return impl_->ExtendedBlock();
}
const OgCallFrameInfoData& Common::GetInitialRow() const {
    return impl_->initialRow;
}
void Common::ReplayInitialRow(OgCallFrameInfoRowBuilder& builder) const {
    impl_->ReplayInitialRow(builder);
}
bool Common::Equals(const Common& other) const {
    return this == &other || impl_->Equals(*other.impl_);
}
bool Common::Less(const Common& other) const {
    return this != &other && impl_->Less(*other.impl_);
}

// Different kinds are never equal; an extended block orders before a basic
// one.
bool Common::Impl::EqualsExtended(const Extended&) const {
    return false;
}
bool Common::Impl::EqualsBasic(const Base&) const {
    return false;
}
bool Common::Impl::LessAfterExtended(const Extended&) const {
    return true;
}
bool Common::Impl::LessAfterBasic(const Base&) const {
    return false;
}

void Common::Impl::ReplayInitialRow(OgCallFrameInfoRowBuilder& builder) const {
    initialRow.ReplaySingleRow(builder);
}

void Common::Impl::Extended::ReplayInitialRow(OgCallFrameInfoRowBuilder& builder) const {
    extended->ReplayInitialRow(builder);
    initialRow.ReplaySingleRow(builder);
}

namespace {

// The names table and initial row: -1, 0 or 1.
int CompareTail(const Common::Impl& a, const Common::Impl& b) {
    if (a.names.Less(b.names))
        return -1;
    if (b.names.Less(a.names))
        return 1;
    return a.initialRow.Compare(b.initialRow);
}

int CompareBasic(const Common::Impl::Base& a, const Common::Impl::Base& b) {
    if (a.codeAlignment != b.codeAlignment)
        return a.codeAlignment < b.codeAlignment ? -1 : 1;
    if (a.dataAlignment != b.dataAlignment)
        return a.dataAlignment < b.dataAlignment ? -1 : 1;
    if (a.returnAddress.Less(b.returnAddress))
        return -1;
    if (b.returnAddress.Less(a.returnAddress))
        return 1;
    return CompareTail(a, b);
}

} // namespace

bool Common::Impl::Base::EqualsBasic(const Base& other) const {
    return segmentKind == other.segmentKind && CompareBasic(*this, other) == 0;
}

bool Common::Impl::Extended::EqualsExtended(const Extended& other) const {
    return extended->Equals(*other.extended) && CompareTail(*this, other) == 0;
}

// The block with the larger key orders first: this orders after other when
// other's key is the larger.
bool Common::Impl::Base::LessAfterBasic(const Base& other) const {
    return CompareBasic(other, *this) > 0;
}

bool Common::Impl::Extended::LessAfterExtended(const Extended& other) const {
    if (other.extended->Less(*extended))
        return true;
    if (extended->Less(*other.extended))
        return false;
    return CompareTail(other, *this) > 0;
}
