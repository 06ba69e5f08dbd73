#pragma once
// The byte-level vocabulary of Pelix object modules: field writers with their
// widths and limits, and the 16-bit checksum that closes a module. Fixed-width
// fields are big-endian whatever the target; variable-length numbers are
// LEB128; strings carry a length and no terminator.

#include <cstdint>
#include <ctime>
#include <iosfwd>
#include <string>
#include <vector>

class DiSourceRange;

using PelixBuffer = std::vector<uint8_t>;

// Reports a value too large for its field ("Object format limit exceeded").
void PelixCheckLimit(uint64_t value, uint64_t limit);

void PelixPutByte(uint64_t value, PelixBuffer& buffer);
void PelixPutWord16(uint64_t value, PelixBuffer& buffer);
void PelixPutWord32(uint64_t value, PelixBuffer& buffer);
void PelixPutLeb(uint64_t value, PelixBuffer& buffer);
void PelixPutSignedLeb(int64_t value, PelixBuffer& buffer);
// Index mode set: unsigned LEB128; clear: a 16-bit word.
void PelixPutIndex(uint64_t value, bool indexMode, PelixBuffer& buffer);
void PelixPutString8(const std::string& text, PelixBuffer& buffer);
void PelixPutString16(const std::string& text, PelixBuffer& buffer);
void PelixPutStringLeb(const std::string& text, PelixBuffer& buffer);
void PelixPutString32(const std::string& text, PelixBuffer& buffer);
// Day of month, month (1-12), years since 1900.
void PelixPutDate(std::time_t time, PelixBuffer& buffer);
// Seconds, minutes, hours, day of month, month (1-12), years since 1900.
void PelixPutTimestamp(std::time_t time, PelixBuffer& buffer);
// The bits packed most significant first, eight to a byte, no count.
void PelixPutBits(const std::vector<bool>& bits, PelixBuffer& buffer);
// The byte count, then the bits.
void PelixPutBitVector(const std::vector<bool>& bits, PelixBuffer& buffer);
// The Pelix code of an output segment type; 0xFF outside 0-16.
void PelixPutResourceIndex(int32_t segmentType, PelixBuffer& buffer);
void PelixPutSourceRange(const DiSourceRange& range, PelixBuffer& buffer);
// A packed reference: a signed 4-bit kind under a 28-bit index, and a second word.
void PelixPutKindAndIndex(uint32_t packed, uint32_t second, PelixBuffer& buffer);

// The Pelix segment type code of an output segment type (0 for any other).
uint8_t PelixSegmentTypeCode(int32_t segmentType);

// Values that append themselves, so that a record reads as a chain.
struct PelixByte {
    uint64_t value;
};
struct PelixWord16 {
    uint64_t value;
};
struct PelixWord32 {
    uint64_t value;
};
struct PelixLeb {
    uint64_t value;
};
PelixBuffer& operator<<(PelixBuffer& buffer, PelixByte v);
PelixBuffer& operator<<(PelixBuffer& buffer, PelixWord16 v);
PelixBuffer& operator<<(PelixBuffer& buffer, PelixWord32 v);
PelixBuffer& operator<<(PelixBuffer& buffer, PelixLeb v);

// The checksum advanced over bytes (table-driven, one byte per step).
uint16_t PelixCrc(const uint8_t* bytes, size_t count, uint16_t crc);
// Writes the buffer to the stream in one write; the checksum advanced over it.
uint16_t PelixWriteWithCrc(const PelixBuffer& buffer, std::ostream& stream, uint16_t crc);

// The writers of the assembler's object code: big-endian fields as above,
// fields in the target's byte order, and indices whose length is returned.
class PelixByteWriter {
public:
    PelixByteWriter(PelixBuffer& buffer, bool indexMode, bool littleEndian)
        : buffer_(buffer), indexMode_(indexMode), littleEndian_(littleEndian) {}

    void Byte(uint64_t value) { PelixPutByte(value, buffer_); }
    void Word16(uint64_t value) { PelixPutWord16(value, buffer_); }
    void Word32(uint64_t value) { PelixPutWord32(value, buffer_); }
    void String8(const std::string& text) { PelixPutString8(text, buffer_); }
    // The number of bytes written.
    int Index(uint64_t value);
    void TargetWord16(uint64_t value);
    void TargetWord32(uint64_t value);

private:
    PelixBuffer& buffer_;
    bool indexMode_;
    bool littleEndian_;
};

// The value of the index at bytes; its length is added to length (2 in
// 16-bit mode). available bounds the read.
uint64_t PelixReadIndex(const uint8_t* bytes, size_t available, bool indexMode, size_t& length);
