#include "assembler/AcInputBufferBuiltin.h"

AcInputBufferString::AcInputBufferString(const std::string& text, const DiSourcePosition& origin)
    : text_(text), number_(origin.Number()), column_(origin.Column()),
      sequence_(origin.Sequence()) {}

int AcInputBufferString::NextChar() {
    if (next_ >= text_.size())
        return -1;
    char c = text_[next_++];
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

void AcInputBufferString::NextPosition(DiSourcePosition& position) {
    if (number_ == 0 || next_ >= text_.size() || text_[next_] == '\n')
        position = DiSourcePosition::sNone;
    else
        position = DiSourcePosition(number_, column_, sequence_);
}
