#include "assembler/AdData.h"

#include "assembler/AcItemList.h"
#include "assembler/AcParser.h"
#include "assembler/AcScan.h"
#include "assembler/AcSegmentHandler.h"
#include "assembler/AcState.h"
#include "assembler/AcSymbolTable.h"
#include "assembler/AdConditional.h"
#include "assembler/AeExpression.h"
#include "assembler/AsMessages.h"
#include "assembler/OgAssemblerListFlags.h"

namespace {

AcState& State() { return *AcGetState(); }

int32_t CurrentSegment() {
    AcSegmentHandler* segments = State().segmentHandler;
    return segments ? segments->CurrentPart() : -1;
}

// The element size in bytes of a data directive, 0 for any other.
int ElementSize(int32_t code) {
    switch (code) {
    case 30012: return 1; // DC8
    case 30013: return 2; // DC16
    case 30014: return 3; // DC24
    case 30015: return 4; // DC32
    case 30016: return 8; // DC64
    case 30018: return 4; // DF32
    case 30019: return 8; // DF64
    case 30020: return 2; // DQ15
    case 30021: return 4; // DQ31
    case 30022: return 1; // DS8
    case 30023: return 2; // DS16
    case 30024: return 3; // DS24
    case 30025: return 4; // DS32
    case 30026: return 8; // DS64
    }
    return 0;
}

bool IsConstantToken(int32_t code) { return code >= 30012 && code <= 30021 && code != 30017; }
bool IsSpaceToken(int32_t code) { return code >= 30022 && code <= 30026; }

// Directive codes of the listing controls.
enum {
    kCol = 30009,
    kLstCnd = 30045,
    kLstCod = 30046,
    kLstExp = 30047,
    kLstMac = 30048,
    kLstOut = 30049,
    kLstPag = 30050,
    kLstRep = 30051,
    kLstXrf = 30052,
    kPage = 30060,
    kPagSiz = 30061,
};

} // namespace

// ---------------------------------------------------------------------------
// Labels and comment lines

ApAction AdLabel::CreateLabel(ApAction label) {
    AcState& state = State();
    std::string name;
    label >> name;
    DiSourceRange range = ApActionCurrentRange(label);
    AcSymbolTable& table = *state.symbolTable;
    AcSymbol* symbol = nullptr;
    if (table.Lookup(name, symbol) && symbol->kind != AcSymbol::Undefined) {
        int number = symbol->kind == AcSymbol::Label || symbol->kind == AcSymbol::Extern ? 7
                     : symbol->kind == AcSymbol::Set                                      ? 20
                                                                                           : 8;
        AsReportAt(AsError, number, range, name.c_str());
        return label;
    }
    AdLabel* item = new AdLabel;
    item->SetSourceRange(range);
    item->SetDefinesLocation();
    item->LocationExpression().MarkAsLabel();
    state.items->Append(item);
    table.Define(name, range.Start(), CurrentSegment(), &item->LocationExpression(),
                 AcSymbol::Label);
    table.Lookup(name, item->symbol_);
    if (item->symbol_ && item->symbol_->pubweak && state.segmentHandler)
        state.segmentHandler->MarkWeak(item->symbol_->segment);
    label.labelItem = item;
    return label;
}

ApAction AdComment::Create() {
    AcState& state = State();
    if (!state.standaloneListing || AcScan::CommentLineFlag())
        state.items->Append(new AdComment);
    return ApActionMakeEmpty();
}

// ---------------------------------------------------------------------------
// Assignments

ApAction AdAssign::Create(int kind, ApAction label, ApAction dir, ApAction value) {
    AcState& state = State();
    std::string name;
    label >> name;
    DiSourceRange range = ApActionCurrentRange(label);
    ApActionGetInt(dir);
    DiSourcePosition at = ApActionCurrentRange(dir).Start();
    AeExpression e;
    value >> e;
    AcSymbolTable& table = *state.symbolTable;
    AdAssign* item = new AdAssign;
    bool defined = false;
    if (e.IsString()) {
        AsReportAt(AsError, 60, e.GetSourceRange());
        table.Reference(name, range.Start());
    } else {
        item->value_.reset(e.SetAutoSolve(0));
        defined = table.Define(name, at, CurrentSegment(), item->value_.get(), kind);
    }
    if (!item->value_ || !defined)
        item->SetErroneous();
    table.Lookup(name, item->symbol_);
    state.items->Append(item);
    return label;
}

AeValue64 AdAssign::ListValue() {
    AeValue64 v;
    if (value_ && value_->Validate(AeExpression::Absolute, 0))
        value_->Value(v);
    return v;
}

void AdAssign::ListAddress(AeValue64& address, bool& hasAddress, bool& flag) {
    address = ListValue();
    hasAddress = true;
    flag = false;
}

// ---------------------------------------------------------------------------
// Constant data

ApAction AdConstant::Create(ApAction dir, ApAction values) {
    int32_t code = ApActionGetInt(dir);
    if (!IsConstantToken(code)) {
        AsReportFailure("AdConstant::Create", "Illegal token " + std::to_string(code),
                        ApActionCurrentRange(dir));
        return dir;
    }
    AdConstant* item = new AdConstant;
    item->token_ = code;
    item->elementSize_ = ElementSize(code);
    item->real_ = code >= 30018 && code <= 30021;
    item->fraction_ = code == 30020 || code == 30021;
    int flags = item->real_ ? AeExpression::Absolute | AeExpression::NotExternal : 0;
    while (int kind = ApActionNextKind(values)) {
        if (kind != ApActionNode::KExpression) {
            // The no-prefix mark of a sized operand.
            AeValue64 skipped;
            ApActionGetToken(values, skipped);
            continue;
        }
        AeExpression e;
        values >> e;
        item->values_.emplace_back(e.SetAutoSolve(flags));
    }
    State().items->Append(item);
    return dir;
}

namespace {

// The string of a solved string operand, or null.
bool SolvedString(AeExpression& e, std::string& text, bool& doubleQuoted) {
    e.Solve(0, 0);
    if (!e.Validate(AeExpression::Solved, 0) || !e.IsString())
        return false;
    text = e.StringValue();
    doubleQuoted = e.DoubleQuote();
    return true;
}

} // namespace

int AdConstant::Size(bool, int&) {
    if (cachedSize_ >= 0)
        return cachedSize_;
    int size = 0;
    for (auto& e : values_) {
        std::string text;
        bool doubleQuoted = false;
        if (SolvedString(*e, text, doubleQuoted)) {
            size += static_cast<int>(text.size()) + (doubleQuoted ? 1 : 0);
            size += (elementSize_ - size % elementSize_) % elementSize_;
        } else {
            size += elementSize_;
        }
    }
    cachedSize_ = size;
    return size;
}

void AdConstant::Encode(int, int) {
    int bits = elementSize_ * 8;
    int64_t written = 0;
    DiSourceRange none;
    for (auto& e : values_) {
        std::string text;
        bool doubleQuoted = false;
        if (SolvedString(*e, text, doubleQuoted)) {
            for (char c : text) {
                AeExpression byte(static_cast<int32_t>(static_cast<unsigned char>(c)), none);
                stream_.Data(8, byte);
            }
            written += static_cast<int64_t>(text.size());
            if (doubleQuoted) {
                AeExpression zero(0, none);
                stream_.Data(8, zero);
                ++written;
            }
            for (; written % elementSize_; ++written) {
                AeExpression zero(0, none);
                stream_.Data(8, zero);
            }
            continue;
        }
        written += elementSize_;
        if (!real_) {
            stream_.Data(bits, *e);
            continue;
        }
        if (e->Validate(AeExpression::Absolute, 0)) {
            if (!e->IsFloat())
                e->TransformIntegerToFloat();
            e->SetFloatTag(fraction_ ? 1 : 0);
            stream_.Data(bits, *e);
        } else {
            AeExpression zero(0, e->GetSourceRange());
            stream_.Data(bits, zero);
        }
    }
}

// ---------------------------------------------------------------------------
// Space

ApAction AdSpace::Create(ApAction dir, ApAction size) {
    int32_t code = ApActionGetInt(dir);
    if (!IsSpaceToken(code)) {
        AsReportFailure("AdSpace::Create", "Illegal token " + std::to_string(code),
                        ApActionCurrentRange(dir));
        return dir;
    }
    AdSpace* item = new AdSpace;
    item->token_ = code;
    AeExpression count;
    size >> count;
    count.MulWith(AeExpression(ElementSize(code), count.GetSourceRange()));
    item->count_.reset(count.SetAutoSolve(AeExpression::NotForward | AeExpression::NotExternal |
                                          AeExpression::Absolute));
    AeExpression zero(0, DiSourceRange());
    item->count_->SetLimit(1, zero, zero);
    State().items->Append(item);
    return dir;
}

int AdSpace::Size(bool, int&) {
    // What fails is reported once, by the validation at the module's end.
    count_->Solve(0, 0);
    if (!count_->Validate(
            AeExpression::NotForward | AeExpression::NotExternal | AeExpression::Absolute, 0))
        return 0;
    AeValue64 n = count_->Value();
    return n < AeValue64() ? 0 : static_cast<int>(n.ToInt64());
}

void AdSpace::Encode(int, int) {
    if (!count_->Validate(AeExpression::Absolute, 0))
        return;
    AeExpression zero(0, DiSourceRange());
    stream_.FillData(*count_, 8, zero);
}

// ---------------------------------------------------------------------------
// Listing controls

ApAction AdList::Create(ApAction dir, ApAction operand) {
    int32_t code = ApActionGetInt(dir);
    DiSourceRange range = ApActionCurrentRange(dir);
    int32_t value = -1;
    switch (code) {
    case kCol:
    case kPagSiz: {
        // Evaluated like a condition of conditional assembly.
        AeValue64 v;
        if (AdSolveOperandNow(operand, v))
            value = static_cast<int32_t>(v.Low());
        break;
    }
    case kLstCnd:
    case kLstCod:
    case kLstExp:
    case kLstMac:
    case kLstOut:
    case kLstPag:
    case kLstRep:
    case kLstXrf:
        value = ApActionGetInt(operand) == '+' ? 1 : 0;
        break;
    case kPage:
        break;
    default:
        AsReportFailure("AdList::Create", "Illegal token " + std::to_string(code), range);
        return dir;
    }
    State().items->Append(new AdList(code, value));
    return dir;
}

void AdList::UpdateListState(AcListFlags& state) { state.d = true; }

void AdList::GenerateListLine(AcListFlags& state) {
    bool on = value_ != 0;
    switch (token_) {
    case kCol: state.columns = value_; break;
    case kLstCnd: state.a = on; break;
    case kLstCod: state.o = on; break;
    case kLstExp: state.e = on; break;
    case kLstMac: state.m = on; break;
    case kLstOut: state.d = on; break;
    case kLstPag: state.paging = on; break;
    case kLstRep: state.repeatListing = on; break;
    case kLstXrf: state.x = on; break;
    case kPage:
    case kPagSiz: break;
    default:
        AsReportFailure("AdList::GenerateListLine", "Illegal token " + std::to_string(token_),
                        DiSourceRange());
        break;
    }
}
