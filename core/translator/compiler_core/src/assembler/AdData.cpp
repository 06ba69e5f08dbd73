// Stand-in: labels, comment lines, assignments, data definitions and listing
// control.
#include "assembler/AdData.h"

#include "assembler/AcItemList.h"
#include "assembler/AcParser.h"
#include "assembler/AcScan.h"
#include "assembler/AcState.h"
#include "assembler/AcSymbolTable.h"
#include "assembler/AeExpression.h"
#include "assembler/AsMessages.h"

ApAction AdLabel::CreateLabel(ApAction label) {
    AcState* state = AcGetState();
    std::string name;
    label >> name;
    DiSourceRange range = ApActionCurrentRange(label);
    AcSymbolTable* table = state->symbolTable;
    AcSymbol* symbol = table->Lookup(name);
    if (symbol && (symbol->defined || symbol->kind == AcSymbol::External)) {
        int number = symbol->kind == AcSymbol::Label || symbol->kind == AcSymbol::External ? 7
                     : symbol->kind == AcSymbol::Set                                       ? 20
                                                                                            : 8;
        AsReportAt(AsError, number, range, name.c_str());
        return label;
    }
    AdLabel* item = new AdLabel;
    item->SetSourceRange(range);
    item->SetDefinesLocation();
    state->items->Append(item);
    if (!symbol)
        symbol = table->Create(name, range);
    table->SetValue(*symbol, AcSymbol::Label, item->LocationExpression(), item->LocationSegment());
    label.labelItem = item;
    return label;
}

ApAction AdComment::Create() {
    AcState* state = AcGetState();
    if (!state->listingWanted || AcScan::CommentLineFlag())
        state->items->Append(new AdComment);
    return ApActionMakeEmpty();
}

ApAction AdAssign::Create(int kind, ApAction label, ApAction dir, ApAction value) {
    AcState* state = AcGetState();
    std::string name;
    label >> name;
    DiSourceRange range = ApActionCurrentRange(label);
    AeExpression e;
    value >> e;
    if (e.IsStringValue()) {
        AsReportAt(AsError, 60, e.GetSourceRange());
    } else {
        AcSymbolTable* table = state->symbolTable;
        AcSymbol* symbol = table->Lookup(name);
        bool redefinable = symbol && symbol->kind == AcSymbol::Set && kind == AcSymbol::Set;
        if (symbol && symbol->defined && !redefinable) {
            AsReportAt(AsError, 7, range, name.c_str());
        } else {
            if (!symbol)
                symbol = table->Create(name, range);
            if (kind == AcSymbol::Set && e.Validate(AeExpression::Absolute, 0)) {
                // A SET symbol keeps the value it has at this point.
                AeValue64 v;
                e.Value(v);
                e = AeExpression(v, e.GetSourceRange());
            }
            table->SetValue(*symbol, kind, e, -1);
        }
    }
    state->items->Append(new AdAssign);
    (void)dir;
    return label;
}

namespace {

int DataWidth(int code) {
    switch (code) {
    case 30012: return 8;
    case 30013: return 16;
    case 30014: return 24;
    case 30015: return 32;
    case 30016: return 64;
    case 30018: return 32;
    case 30019: return 64;
    case 30020: return 16;
    case 30021: return 32;
    case 30022: return 8;
    case 30023: return 16;
    case 30024: return 24;
    case 30025: return 32;
    case 30026: return 64;
    }
    return 8;
}

} // namespace

AdDataConstant::~AdDataConstant() {
    for (AeExpression* e : values_)
        delete e;
}

ApAction AdDataConstant::Create(ApAction dir, ApAction values) {
    int code = ApActionGetInt(dir);
    AdDataConstant* item = new AdDataConstant;
    item->width_ = DataWidth(code);
    item->floatKind_ = code == 30020 || code == 30021 ? 1 : (code == 30018 || code == 30019) ? 2 : 0;
    while (int kind = ApActionNextKind(values)) {
        if (kind != ApActionNode::KExpression) {
            AeValue64 skipped;
            ApActionGetToken(values, skipped);
            continue;
        }
        AeExpression* e = new AeExpression;
        values >> *e;
        item->values_.push_back(e);
    }
    AcGetState()->items->Append(item);
    return dir;
}

int AdDataConstant::Size(bool, int&) {
    int size = 0;
    for (AeExpression* e : values_) {
        if (width_ == 8 && e->IsStringValue())
            size += static_cast<int>(e->StringValue().size());
        else
            size += width_ / 8;
    }
    size_ = size;
    return size;
}

void AdDataConstant::Encode(int, int) {
    for (AeExpression* e : values_) {
        if (width_ == 8 && e->IsStringValue()) {
            for (char c : e->StringValue()) {
                AeExpression byte(AeValue64::FromInt(static_cast<unsigned char>(c)),
                                  e->GetSourceRange());
                stream_.Data(8, byte);
            }
            continue;
        }
        if (floatKind_ && e->Validate(AeExpression::Absolute, 0)) {
            if (!e->IsFloat())
                e->TransformIntegerToFloat();
            e->SetFloatKind(floatKind_);
        }
        stream_.Data(width_, *e);
    }
}

ApAction AdDataSpace::Create(ApAction dir, ApAction size) {
    AdDataSpace* item = new AdDataSpace;
    item->width_ = DataWidth(ApActionGetInt(dir));
    item->count_ = new AeExpression;
    size >> *item->count_;
    AcGetState()->items->Append(item);
    return dir;
}

int AdDataSpace::Size(bool, int&) {
    AeValue64 n;
    if (count_->Validate(AeExpression::Absolute, 0))
        count_->Value(n);
    size_ = static_cast<int>(n.ToInt64() * (width_ / 8));
    return size_ < 0 ? 0 : size_;
}

void AdDataSpace::Encode(int, int) {
    AeExpression zero(0, DiSourceRange());
    stream_.FillData(*count_, width_, zero);
}

ApAction AdListControl::Create(ApAction dir, ApAction) {
    AcGetState()->items->Append(new AdListControl);
    return dir;
}
