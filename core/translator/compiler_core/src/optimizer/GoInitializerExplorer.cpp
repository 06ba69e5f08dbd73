// The initial value of a static object at one offset (see the header).

#include "optimizer/GoInitializerExplorer.h"

#include "optimizer/GoConstEval.h"
#include "optimizer/GoCvmExpr.h"
#include "parser/qor_specific/PaTypeQor.h"

GoInitializerExplorer::GoInitializerExplorer(uint64_t offset, PaType* type, GoMaker& maker)
    : offset_(offset), type_(type), size_(type ? type->Size() : 0), maker_(maker) {
    if (!type || !type->AsScalar() || !type->SsType() || size_ == 0 ||
        !(type->AsInteger() || type->AsFloat()))
        failed_ = true;
}

GoInitializerExplorer::~GoInitializerExplorer() {
    delete result_;
}

GoConstCvm* GoInitializerExplorer::Result() {
    if (failed_ || at_ < offset_ + size_) {
        delete result_;
        result_ = nullptr;
        return nullptr;
    }
    GoConstCvm* result = result_;
    result_ = nullptr;
    return result;
}

void GoInitializerExplorer::Zeros(uint64_t count) {
    uint64_t begin = at_;
    at_ += count;
    if (failed_ || result_ || at_ <= offset_ || begin >= offset_ + size_)
        return;
    if (begin > offset_ || at_ < offset_ + size_) {
        GiveUp();
        return;
    }
    result_ = GoCvm::NewConst(SsValue(type_->SsType()), type_);
}

void GoInitializerExplorer::Opaque(uint64_t size) {
    uint64_t begin = at_;
    at_ += size;
    if (!result_ && at_ > offset_ && begin < offset_ + size_)
        GiveUp();
}

void GoInitializerExplorer::Value(PaType* type, const SsValue& value) {
    uint64_t size = type ? type->Size() : 0;
    uint64_t begin = at_;
    at_ += size;
    if (failed_ || result_ || at_ <= offset_ || begin >= offset_ + size_)
        return;
    // Only the very piece read, with a value of the read's kind.
    bool sameKind = (type->AsInteger() && type_->AsInteger()) ||
                    (type->AsFloat() && type_->AsFloat() && value.Type() == type_->SsType());
    if (begin != offset_ || size != size_ || !sameKind || !value.Type()) {
        GiveUp();
        return;
    }
    SsValue converted = value.ConvertTo(type_->SsType());
    converted.ClearOverflow();
    result_ = GoCvm::NewConst(converted, type_);
}

void GoInitializerExplorer::NarrowString(const char*, uint64_t length, unsigned bitsPerChar) {
    if (bitsPerChar != 8) {
        GiveUp();
        return;
    }
    Opaque(length);
}

void GoInitializerExplorer::AddressInInteger(PaIntegerType* type, PaSymbol*, const SsValue&) {
    Opaque(static_cast<PaType*>(type)->Size());
}

void GoInitializerExplorer::IntegerValue(PaIntegerType* type, const SsValue& value) {
    Value(static_cast<PaType*>(type), value);
}

void GoInitializerExplorer::FloatValue(PaType* type, const SsValue& value) {
    Value(type, value);
}

void GoInitializerExplorer::FixedPointValue(PaType* type, const SsValue&) {
    Opaque(type->Size());
}

void GoInitializerExplorer::AddressInPointer(PaPointerType* type, PaSymbol*, const SsValue&) {
    Opaque(static_cast<PaType*>(type)->Size());
}

void GoInitializerExplorer::IntegerInPointer(PaPointerType* type, const SsValue&) {
    Opaque(static_cast<PaType*>(type)->Size());
}
