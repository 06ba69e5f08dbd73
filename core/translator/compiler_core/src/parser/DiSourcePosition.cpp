#include "parser/DiSourcePosition.h"

#include "util/GeCheck.h"

const DiSourcePosition DiSourcePosition::sNone;
const DiSourcePosition DiSourcePosition::sEnd(0xFFFFFFFFu, 0, nullptr);

DiSourcePosition::DiSourcePosition(uint32_t number, uint32_t column,
                                   const DiSourceLineSequence* sequence)
    : number_(number), column_(column), sequence_(sequence) {
    if (sequence_ && column_ != 0) {
        uint32_t min = sequence_->MinColumn(number_);
        if (column_ < min)
            column_ = min;
    }
    if ((number_ == 0 || number_ == 0xFFFFFFFFu) && column_ == 0)
        sequence_ = nullptr;
}

bool DiSourcePosition::Less(const DiSourcePosition& other) const {
    if (other.IsNone())
        return false;
    if (IsEnd())
        return false;
    if (IsNone())
        return true;
    if (other.IsEnd())
        return true;
    GeCheck(sequence_ == other.sequence_,
            "Comparison of source positions from different source line sequences.");
    if (number_ != other.number_)
        return number_ < other.number_;
    return column_ < other.column_;
}

DiSourcePosition DiSourcePosition::PreviousLine() const {
    return DiSourcePosition(number_ == 0 ? 0 : number_ - 1, 0, sequence_);
}

DiSourcePosition DiSourcePosition::NextLine() const {
    return DiSourcePosition(number_ + 1, 0, sequence_);
}

DiFile* DiSourcePosition::File() const { return sequence_ ? sequence_->File(number_) : nullptr; }

uint32_t DiSourcePosition::Line() const { return sequence_ ? sequence_->Line(number_) : 0; }

bool DiSourcePosition::IsEndOfSource() const {
    return sequence_ ? sequence_->IsEndOfSource(number_) : false;
}

bool DiSourcePosition::IsStandardInput() const {
    return sequence_ ? sequence_->IsStandardInput(number_) : false;
}

int DiSourcePosition::IncludeLevel() const {
    return sequence_ ? sequence_->IncludeLevel(number_) : 0;
}

void DiSourcePosition::Print(std::ostream& os) const {
    if (IsNone()) {
        os << "sNone";
        return;
    }
    if (IsEnd()) {
        os << "sEnd";
        return;
    }
    if (IsEndOfSource()) {
        os << "at end of source";
        return;
    }
    if (IncludeLevel() > 1) {
        if (DiFile* file = File())
            os << file->Name() << '\\';
    }
    os << Line() << ':' << column_;
}

void DiSourceRange::SetRange(const DiSourcePosition& start, const DiSourcePosition& end) {
    startNumber_ = start.Number();
    startColumn_ = start.Column();
    endNumber_ = end.Number();
    endColumn_ = end.Column();
    sequence_ = start.Sequence() ? start.Sequence() : end.Sequence();
}

bool DiSourceRange::IsEmpty() const { return Equals(DiSourceRange()); }

bool DiSourceRange::Equals(const DiSourceRange& o) const {
    return startNumber_ == o.startNumber_ && startColumn_ == o.startColumn_ &&
           endNumber_ == o.endNumber_ && endColumn_ == o.endColumn_ && sequence_ == o.sequence_;
}

bool DiSourceRange::IsBefore(const DiSourceRange& other) const {
    return End().Less(other.Start());
}

void DiSourceRange::Print(std::ostream& os) const {
    os << '[';
    if (IsEmpty()) {
        os << ']';
        return;
    }
    DiSourcePosition start = Start();
    DiSourcePosition end = End();
    start.Print(os);
    os << '-';
    DiFile* file = start.File();
    if (file && end.File() == file) {
        if (startNumber_ != endNumber_)
            os << end.Line() << ':';
        os << end.Column();
    } else {
        end.Print(os);
    }
    os << ']';
}
