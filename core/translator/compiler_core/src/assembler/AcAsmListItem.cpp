#include "assembler/AcAsmListItem.h"

#include "assembler/AcItemList.h"
#include "assembler/AcListing.h"
#include "assembler/AcModuleHandler.h"
#include "assembler/AcParser.h"
#include "assembler/AcSegmentHandler.h"
#include "assembler/AcState.h"
#include "assembler/AoPelix.h"
#include "assembler/AsMessages.h"
#include "assembler/OgSegmentPartWriter.h"
#include "assembler/AcSourcePos.h"
#include "assembler/AeExpressionImpl.h"

#include <iomanip>
#include <sstream>

AcAsmListItem::AcAsmListItem(const DiSourceRange& range) : range_(range) {}

AcAsmListItem::~AcAsmListItem() = default;

int AcAsmListItem::Size(bool, int&) { return 0; }
bool AcAsmListItem::IsSizeFixed() { return true; }
void AcAsmListItem::NextLocation(AeValue64& out, const AeValue64& current) { out = current; }
void AcAsmListItem::WriteModuleInfo(OgModuleReceiver*) {}
void AcAsmListItem::CheckModuleInfo(OgModuleReceiver*) {}
AcInstruction* AcAsmListItem::AsInstruction() { return nullptr; }
bool AcAsmListItem::IsListed(AcListing&) { return !error_; }
void AcAsmListItem::DumpObjectCode(AcDumpContext&, int, int) {}
void AcAsmListItem::WriteModuleHeader(OgModuleReceiver*) {}
void AcAsmListItem::GenerateListLine(AcListFlags&) {}
void AcAsmListItem::UpdateListState(AcListFlags&) {}

void AcAsmListItem::OnAppend() {
    AcInputManager* input = AcGetState()->input;
    if (input->CallDepth() > 0) {
        expansionRange_ = AcParserCurrentRange();
        fromExpansion_ = true;
    }
}

void AcAsmListItem::CaptureExpansionText() {
    if (fromExpansion_ && !lineTextKept_)
        savedLineText_ = AcGetState()->input->ExpansionLineText();
}

void AcAsmListItem::KeepLineText(const std::string& text) {
    savedLineText_ = text;
    lineTextKept_ = true;
}

std::string AcAsmListItem::SourceText() const {
    if (fromExpansion_ || lineTextKept_)
        return savedLineText_;
    return AcLineText(range_.Start());
}

const DiSourceRange& AcAsmListItem::ListPosition() const {
    return fromExpansion_ ? expansionRange_ : range_;
}

void AcAsmListItem::ListTo(int pass, const AcListFlags& flags, int, AcListing& listing) {
    listing.Advance(ListPosition());
    if (listingSuppressed_)
        return;
    if (flags.e || !fromExpansion_)
        FormatListLine(pass, flags, listing);
    listing.MarkListed(ListPosition());
}

std::string AcAsmListItem::FormatThreeColumns(const std::string& address, const std::string& code,
                                              const std::string& source) {
    std::ostringstream os;
    os << std::right << std::setfill(address.empty() ? ' ' : '0') << std::setw(6) << address;
    os << ' ' << std::setfill(' ') << std::setw(13) << code;
    os << std::left << std::setw(60) << source.substr(0, source.find('\n'));
    return os.str();
}

void AcAsmListItem::FormatListLine(int pass, const AcListFlags&, AcListing& listing) {
    DiSourcePosition p = ListPosition().Start();
    listing.AddLine(pass, FormatThreeColumns("", "", SourceText()), p.File(), p.Line());
}

// ---------------------------------------------------------------------------

AcInstruction::AcInstruction(const DiSourceRange& range) : AcAsmListItem(range) {
    DiSourcePosition start = range.Start(), end = range.End();
    if (start.IsNone() || end.IsNone())
        range_ = AcParserCurrentRange();
    stream_.SetBase(&location_);
    location_.SetDefiningItem(this);
    AcSegmentHandler* segments = AcGetState()->segmentHandler;
    if (segments)
        SetSegment(segments->CurrentPart());
}

AcInstruction::~AcInstruction() = default;

void AcInstruction::OnAppend() {
    AcAsmListItem::OnAppend();
    AcState* state = AcGetState();
    if (state->segmentHandler)
        SetSegment(state->segmentHandler->CurrentPart());
    moduleState_ = state->moduleHandler->Mode() == 1;
}

void AcInstruction::SetLocation(const AeValue64& location) {
    location_.SetLocationValue(location);
    stream_.SetBase(&location_);
}

void AcInstruction::Location(AeValue64& out) { out = location_.LocationValue(); }

int AcInstruction::LocationSegment() { return location_.GetSegment(); }

void AcInstruction::SetSegment(int segmentPart) {
    // A location in a relocatable segment is relative to it.
    AcSegmentHandler* segments = AcGetState()->segmentHandler;
    int kind = segments && segmentPart >= 0 ? segments->PartKind(segmentPart) : 0;
    location_.SetSegment(segmentPart);
    location_.SetSegmentMode(kind > 0 ? kind : 0);
}

void AcInstruction::SetOutputPart(int part) {
    location_.SetSegment(part);
    location_.SetSegmentMode(1);
}

void AcInstruction::SetVariableMark(int32_t mark, AcAsmListItem* item) {
    variableMark_ = mark;
    variableItem_ = item;
}

void AcInstruction::AppendBytes(std::vector<uint8_t>& bytes) {
    const std::vector<uint8_t>& own = stream_.Bytes();
    bytes.insert(bytes.end(), own.begin(), own.end());
}

bool AcInstruction::CheckPlacement(int, int) { return true; }

void AcAppendListAddress(std::string& out, uint32_t address) {
    char digits[8];
    int n = 0;
    do {
        digits[n++] = "0123456789ABCDEF"[address & 15];
        address >>= 4;
    } while (address);
    if (n < 6)
        out.append(size_t(6 - n), '0');
    while (n > 0)
        out += digits[--n];
}

void AcInstruction::MakeListLine(std::string& out) {
    AcListFlags flags{OgAssemblerListFlags()};
    FormatInstructionLine(out, flags);
}

void AcInstruction::FormatInstructionLine(std::string& out, const OgAssemblerListFlags& flags) {
    AeValue64 address;
    bool hasAddress = false, flag = false;
    ListAddress(address, hasAddress, flag);
    std::string code;
    ObjectCodeText(code);
    std::string source = SourceText();
    source = source.substr(0, source.find('\n'));
    if (hasAddress)
        AcAppendListAddress(out, address.Low());
    else
        out += "      ";
    // The object code as " %-13s" writes it: a blank, then the code padded
    // to 13 columns.
    auto column = [&](size_t from, size_t length) {
        out += ' ';
        out.append(code, from, length);
        if (length < 13)
            out.append(13 - length, ' ');
    };
    size_t piece = std::min<size_t>(12, code.size());
    column(0, piece);
    out += source;
    if (flags.o) {
        size_t at = piece;
        while (at < code.size() && piece > 0) {
            size_t next = std::min(piece, code.size() - at);
            out += '\n';
            out.append(17, ' ');
            column(at, next);
            at += next;
            piece = next;
        }
    }
}

void AcInstruction::ListAddress(AeValue64& address, bool& hasAddress, bool& flag) {
    Location(address);
    hasAddress = true;
    flag = true;
}

void AcInstruction::ObjectCodeText(std::string& out) {
    AcGetState()->objectOutput->BytesToText(stream_.Bytes(), out, range_);
}

void AcInstruction::EndLocation(AeValue64& out) {
    Location(out);
    out += AeValue64::FromInt(size_);
}

void AcInstruction::FormatListLine(int pass, const AcListFlags& flags, AcListing& listing) {
    std::string text;
    FormatInstructionLine(text, flags);
    DiSourcePosition p = ListPosition().Start();
    listing.AddLine(pass, text, p.File(), p.Line());
}

void AcInstruction::DumpObjectCode(AcDumpContext& context, int, int) {
    OgSegmentPartWriter* part = context.SegmentPart(LocationSegment());
    if (!part)
        return;
    if (!AcGetState()->standaloneListing)
        SetLocation(AeValue64::FromInt64(part->CurrentOffset()));
    int detail = 0;
    if (Size(false, detail) != 0) {
        DiSourcePosition start = range_.Start();
        uint32_t length = static_cast<uint32_t>(SourceText().size());
        part->AddStatement(15, DiSourceRange(DiSourcePosition(start.Number(), 1, start.Sequence()),
                                             DiSourcePosition(start.Number(), length,
                                                              start.Sequence())));
    }
    int64_t count = size_;
    if (count == 0) {
        AeValue64 from, to;
        Location(from);
        EndLocation(to);
        count = to.ToInt64() - from.ToInt64();
    }
    part->WriteItem(*this, count);
}

const AeLabelExpression* AdPlc::Create(const DiSourceRange& range) {
    AcState* state = AcGetState();
    if (state->phase != 2)
        AsReportFailure("AdPlc::Create", "Can only be called from Create() functions (parse phase)",
                        range);
    AdPlc* mark = new AdPlc;
    mark->SetSourceRange(range);
    mark->location_.Impl()->mTree->mRange = range;
    mark->location_.Impl()->mRange = range;
    mark->location_.MarkAsLabel();
    mark->location_.SetLocationMark(true);
    mark->SetDefinesLocation();
    mark->SuppressListing();
    state->items->Append(mark);
    return &mark->LocationExpression();
}
