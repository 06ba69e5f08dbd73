/*
 * Appends numbers, strings, dates, bit strings and source ranges to a byte vector, and computes
 * the checksum over finished bytes. The fixed-width writers compare a value with the width of its
 * field before they append it, and the larger fields are built from them, so the limits hold there
 * too. The LEB128 writers take a value of any size without a check. PelixWriteWithCrc sends a
 * buffer to a stream and returns the advanced checksum, which the caller passes on with the next
 * buffer. PelixByteWriter offers the same writers on one bound buffer and adds words in the
 * target's byte order.
 */
#include "output/pelix/OgPelixFields.h"

#include "parser/DiSourcePosition.h"
#include "util/GeCheck.h"

#include <array>
#include <cinttypes>
#include <ostream>

void PelixCheckLimit(uint64_t value, uint64_t limit) {
    GeCheck(value <= limit, "Object format limit exceeded (value %" PRIu64 " > %" PRIu64 ")",
            value, limit);
}

// The parameter has 64 bits so that an oversized value arrives whole and meets the check: 300
// fails against 0xFF here, where a narrower parameter would already have turned it into 44.
void PelixPutByte(uint64_t value, PelixBuffer& buffer) {
    PelixCheckLimit(value, 0xFF);
    buffer.push_back(static_cast<uint8_t>(value));
}

void PelixPutWord16(uint64_t value, PelixBuffer& buffer) {
    PelixCheckLimit(value, 0xFFFF);
    buffer.push_back(static_cast<uint8_t>(value >> 8));
    buffer.push_back(static_cast<uint8_t>(value));
}

// Two big-endian halves, high one first: 0x12345678 gives 12 34 56 78. After the check here both
// halves fit their 16 bits.
void PelixPutWord32(uint64_t value, PelixBuffer& buffer) {
    PelixCheckLimit(value, 0xFFFFFFFFu);
    PelixPutWord16(value >> 16, buffer);
    PelixPutWord16(value & 0xFFFF, buffer);
}

void PelixPutLeb(uint64_t value, PelixBuffer& buffer) {
    for (;;) {
        // Seven bits go out per byte, lowest group first, and the top bit says that more follow:
        // 300 gives AC 02. The end is tested after the byte is made, so 0 still writes one byte.
        uint8_t byte = value & 0x7F;
        value >>= 7;
        if (value != 0)
            byte |= 0x80;
        buffer.push_back(byte);
        if (!(byte & 0x80))
            return;
    }
}

void PelixPutSignedLeb(int64_t value, PelixBuffer& buffer) {
    for (;;) {
        uint8_t byte = value & 0x7F;
        value >>= 7; // arithmetic on every compiler this builds with (C++20)
        // The number may end only where bit 6 of the last byte agrees with the sign, because a
        // reader extends that bit. So 63 is the single byte 3F, but 64 needs C0 00, and -1 is 7F.
        bool last = (value == 0 && !(byte & 0x40)) || (value == -1 && (byte & 0x40));
        if (!last)
            byte |= 0x80;
        buffer.push_back(byte);
        if (last)
            return;
    }
}

void PelixPutIndex(uint64_t value, bool indexMode, PelixBuffer& buffer) {
    if (indexMode)
        PelixPutLeb(value, buffer);
    else
        PelixPutWord16(value, buffer);
}

namespace {

void PutCharacters(const std::string& text, PelixBuffer& buffer) {
    buffer.insert(buffer.end(), text.begin(), text.end());
}

// The local calendar of a time; all zero when it cannot be converted.
std::tm LocalTime(std::time_t time) {
    std::tm calendar{};
    // A failed conversion may leave the structure partly filled, so it is cleared once more.
    if (!localtime_r(&time, &calendar))
        calendar = std::tm{};
    return calendar;
}

} // namespace

// The length is a count of bytes, and its own check is what bounds the text: 255 bytes here, 65535
// in PelixPutString16.
void PelixPutString8(const std::string& text, PelixBuffer& buffer) {
    PelixPutByte(text.size(), buffer);
    PutCharacters(text, buffer);
}

void PelixPutString16(const std::string& text, PelixBuffer& buffer) {
    PelixPutWord16(text.size(), buffer);
    PutCharacters(text, buffer);
}

void PelixPutStringLeb(const std::string& text, PelixBuffer& buffer) {
    PelixPutLeb(text.size(), buffer);
    PutCharacters(text, buffer);
}

void PelixPutString32(const std::string& text, PelixBuffer& buffer) {
    PelixPutWord32(text.size(), buffer);
    PutCharacters(text, buffer);
}

void PelixPutDate(std::time_t time, PelixBuffer& buffer) {
    std::tm t = LocalTime(time);
    PelixPutByte(static_cast<uint64_t>(t.tm_mday), buffer);
    // tm_mon counts from 0. A time that could not be converted therefore gives day 0, month 1,
    // year 0. The year byte reaches from 1900 to 2155; an earlier year is negative, becomes huge
    // as an unsigned value and fails the limit.
    PelixPutByte(static_cast<uint64_t>(t.tm_mon + 1), buffer);
    PelixPutByte(static_cast<uint64_t>(t.tm_year), buffer);
}

void PelixPutTimestamp(std::time_t time, PelixBuffer& buffer) {
    std::tm t = LocalTime(time);
    PelixPutByte(static_cast<uint64_t>(t.tm_sec), buffer);
    PelixPutByte(static_cast<uint64_t>(t.tm_min), buffer);
    PelixPutByte(static_cast<uint64_t>(t.tm_hour), buffer);
    PelixPutByte(static_cast<uint64_t>(t.tm_mday), buffer);
    PelixPutByte(static_cast<uint64_t>(t.tm_mon + 1), buffer);
    PelixPutByte(static_cast<uint64_t>(t.tm_year), buffer);
}

void PelixPutBits(const std::vector<bool>& bits, PelixBuffer& buffer) {
    unsigned accumulator = 0, count = 0;
    for (bool bit : bits) {
        accumulator = (accumulator << 1) | (bit ? 1 : 0);
        if (++count == 8) {
            buffer.push_back(static_cast<uint8_t>(accumulator));
            accumulator = count = 0;
        }
    }
    // A last group of fewer than eight bits is moved to the top of its byte and padded with zeros:
    // 1, 0, 1 gives 0xA0.
    if (count != 0)
        buffer.push_back(static_cast<uint8_t>(accumulator << (8 - count)));
}

void PelixPutBitVector(const std::vector<bool>& bits, PelixBuffer& buffer) {
    // Rounded up, so 9 bits count as 2 bytes. The count must fit a byte, which allows up to 2040
    // bits.
    PelixPutByte((bits.size() + 7) / 8, buffer);
    PelixPutBits(bits, buffer);
}

uint8_t PelixSegmentTypeCode(int32_t segmentType) {
    // Indexed by the output's segment type (UNTYPED, CODE, CONST, DATA, ...).
    static const uint8_t codes[17] = {0x00, 0x01, 0x07, 0x02, 0x10, 0x0D, 0x0C, 0x0E, 0x0A,
                                      0x08, 0x0F, 0x0B, 0x09, 0x03, 0x04, 0x05, 0x06};
    return segmentType >= 0 && segmentType <= 16 ? codes[segmentType] : 0;
}

void PelixPutResourceIndex(int32_t segmentType, PelixBuffer& buffer) {
    // The range is tested here as well because PelixSegmentTypeCode returns 0 for an unknown type,
    // which is also the code of type 0.
    PelixPutByte(segmentType >= 0 && segmentType <= 16 ? PelixSegmentTypeCode(segmentType) : 0xFF,
                 buffer);
}

void PelixPutSourceRange(const DiSourceRange& range, PelixBuffer& buffer) {
    // Made positions of the range's sequence again, so that columns below a
    // line's minimum are raised to it.
    DiSourcePosition start(range.Start().Number(), range.Start().Column(), range.Sequence());
    DiSourcePosition end(range.End().Number(), range.End().Column(), range.Sequence());
    PelixPutLeb(start.Number(), buffer);
    PelixPutLeb(start.Column(), buffer);
    // The end line is stored as a distance: sequence numbers 120 to 123 give 120 and 3. The end
    // column is absolute.
    PelixPutLeb(static_cast<uint32_t>(end.Number() - start.Number()), buffer);
    PelixPutLeb(end.Column(), buffer);
}

void PelixPutKindAndIndex(uint32_t packed, uint32_t second, PelixBuffer& buffer) {
    int kind = static_cast<int>(packed & 0xF);
    // Sign-extends the four bits, so 0xF becomes -1. For packed 0x25 the kind is 5 and the index
    // 2.
    if (kind >= 8)
        kind -= 16;
    // A negative kind reads as a huge unsigned value and fails the limit.
    PelixPutByte(static_cast<uint64_t>(static_cast<int64_t>(kind)), buffer);
    PelixPutLeb(packed >> 4, buffer);
    PelixPutLeb(second, buffer);
}

PelixBuffer& operator<<(PelixBuffer& buffer, PelixByte v) {
    PelixPutByte(v.value, buffer);
    return buffer;
}

PelixBuffer& operator<<(PelixBuffer& buffer, PelixWord16 v) {
    PelixPutWord16(v.value, buffer);
    return buffer;
}

PelixBuffer& operator<<(PelixBuffer& buffer, PelixWord32 v) {
    PelixPutWord32(v.value, buffer);
    return buffer;
}

PelixBuffer& operator<<(PelixBuffer& buffer, PelixLeb v) {
    PelixPutLeb(v.value, buffer);
    return buffer;
}

namespace {

// T[i]: the register i << 8 after eight most-significant-first steps with the
// polynomial 0x8005; and T composed with the reversal of the byte's bits, so
// that the bits of a byte go in from the least significant one.
struct CrcTables {
    std::array<uint16_t, 256> t{};
    std::array<uint16_t, 256> reversed{};
    CrcTables() {
        for (unsigned i = 0; i < 256; ++i) {
            unsigned reg = i << 8;
            // The register is wider than 16 bits and keeps the bits shifted out. They do not
            // disturb the test of bit 15, and the cast below drops them.
            for (int k = 0; k < 8; ++k)
                reg = (reg & 0x8000) ? ((reg << 1) ^ 0x8005) : (reg << 1);
            t[i] = static_cast<uint16_t>(reg);
        }
        for (unsigned i = 0; i < 256; ++i) {
            unsigned r = 0;
            for (int k = 0; k < 8; ++k)
                r |= ((i >> k) & 1u) << (7 - k);
            reversed[i] = t[r];
        }
    }
};

// The tables are built on the first call and shared by later ones.
const CrcTables& Tables() {
    static const CrcTables tables;
    return tables;
}

} // namespace

uint16_t PelixCrc(const uint8_t* bytes, size_t count, uint16_t crc) {
    const CrcTables& tables = Tables();
    // The table is linear over exclusive or, so the register's high byte and the reversed input
    // byte can be looked up apart and combined. From 0, the byte 0x01 gives t[0x80], which is
    // 0x8303.
    for (size_t i = 0; i < count; ++i)
        crc = static_cast<uint16_t>(tables.t[crc >> 8] ^ tables.reversed[bytes[i]] ^
                                    ((crc & 0xFF) << 8));
    return crc;
}

uint16_t PelixWriteWithCrc(const PelixBuffer& buffer, std::ostream& stream, uint16_t crc) {
    if (buffer.empty())
        return crc;
    stream.write(reinterpret_cast<const char*>(buffer.data()),
                 static_cast<std::streamsize>(buffer.size()));
    return PelixCrc(buffer.data(), buffer.size(), crc);
}

int PelixByteWriter::Index(uint64_t value) {
    size_t before = buffer_.size();
    PelixPutIndex(value, indexMode_, buffer_);
    return static_cast<int>(buffer_.size() - before);
}

void PelixByteWriter::TargetWord16(uint64_t value) {
    PelixCheckLimit(value, 0xFFFF);
    uint8_t high = static_cast<uint8_t>(value >> 8), low = static_cast<uint8_t>(value);
    buffer_.push_back(littleEndian_ ? low : high);
    buffer_.push_back(littleEndian_ ? high : low);
}

void PelixByteWriter::TargetWord32(uint64_t value) {
    PelixCheckLimit(value, 0xFFFFFFFFu);
    // The halves are swapped here and the bytes within each half in TargetWord16, so little-endian
    // 0x12345678 becomes 78 56 34 12.
    TargetWord16(littleEndian_ ? (value & 0xFFFF) : (value >> 16));
    TargetWord16(littleEndian_ ? (value >> 16) : (value & 0xFFFF));
}

uint64_t PelixReadIndex(const uint8_t* bytes, size_t available, bool indexMode, size_t& length) {
    if (!indexMode) {
        // Two bytes are counted even when fewer are available; the value is then 0.
        length += 2;
        return available >= 2 ? (uint64_t{bytes[0]} << 8) | bytes[1] : 0;
    }
    uint64_t value = 0;
    size_t i = 0;
    for (unsigned shift = 0; i < available; shift += 7) {
        uint8_t byte = bytes[i++];
        // Shifting by 64 or more is undefined, so groups beyond that add nothing to the value but
        // are still consumed and counted. The loop also ends when the available bytes run out.
        if (shift < 64)
            value |= uint64_t{byte & 0x7Fu} << shift;
        if (!(byte & 0x80))
            break;
    }
    length += i;
    return value;
}
