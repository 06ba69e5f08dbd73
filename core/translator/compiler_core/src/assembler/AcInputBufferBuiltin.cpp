#include "assembler/AcInputBufferBuiltin.h"

#include "assembler/AcScan.h"

AcInputBufferBuiltin::AcInputBufferBuiltin(const std::string& text,
                                           const DiSourcePosition& position)
    : position(position), text_(text) {}

int AcInputBufferBuiltin::GetChar() {
    if (next_ >= text_.size()) {
        position = DiSourcePosition::sEnd;
        return -1;
    }
    return static_cast<unsigned char>(text_[next_++]);
}

AcInputBufferString::AcInputBufferString(const std::string& text, const DiSourcePosition& origin)
    : text_(text), number_(origin.Number()), column_(origin.Column()),
      sequence_(origin.Sequence()) {}

int AcInputBufferString::GetChar() {
    if (next_ >= text_.size()) {
        last_ = DiSourcePosition::sNone;
        return -1;
    }
    char c = text_[next_++];
    if (number_ == 0 || c == '\n')
        last_ = DiSourcePosition::sNone;
    else
        last_ = DiSourcePosition(number_, column_, sequence_);
    if (number_ != 0) {
        if (c == '\n') {
            ++number_;
            column_ = 1;
        } else {
            ++column_;
        }
    }
    return static_cast<unsigned char>(c);
}

void AcInputBufferFromFlex::PushText(const std::string& text, const DiSourceRange& range) {
    AcScan::PushText(text, range);
}

int AcInputBufferFromFlex::GetChar(DiSourcePosition* position) {
    return AcScan::ReadChar(position);
}

void AcInputBufferFromFlex::FlushBuffer() { AcScan::Flush(); }

void AcInputBufferFromFlex::FlushAndStop() { AcScan::EndInput(); }
