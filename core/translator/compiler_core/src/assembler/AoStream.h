#pragma once

#include <cstdint>
#include <vector>

class AeExpression;
class AoPelix;

// The object code of one item: data of a width in bits written at the item's
// location, as constants or through the object output's relocations.
class AoStream {
public:
    AoStream();
    ~AoStream();
    AoStream(const AoStream&) = delete;
    AoStream& operator=(const AoStream&) = delete;

    void Reset();
    void Data(int width, AeExpression& value);
    void FillData(AeExpression& count, int width, AeExpression& value);
    void SetBase(AeExpression* base) { base_ = base; }

    std::vector<uint8_t>& Bytes() { return *bytes_; }
    int64_t Offset() const { return offset_; }
    int64_t Count() const { return count_; }
    // Moves the position on without writing (space reserved elsewhere).
    void Advance(int64_t bytes) {
        offset_ += bytes;
        count_ += bytes;
    }

private:
    // Writes the value; the field's location is made only when the output
    // needs it.
    void Dump(AoPelix* output, AeExpression& value, int width);

    std::vector<uint8_t>* bytes_;
    int64_t offset_ = 0;
    int64_t count_ = 0;
    AeExpression* base_ = nullptr;
};
