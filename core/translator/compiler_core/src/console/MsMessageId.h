#pragma once

#include <cstdint>

// A message identifier: a two-letter family code and a number. All zero stands
// for "no family" (plain texts, internal errors).
struct MsMessageId {
    char first = 0;
    char second = 0;
    uint16_t number = 0;

    MsMessageId() = default;
    MsMessageId(char a, char b, uint16_t n) : first(a), second(b), number(n) {}

    // The identifier packed into an int: letters in the two high bytes.
    static MsMessageId FromInt(uint32_t packed) {
        return MsMessageId(static_cast<char>(packed >> 24), static_cast<char>(packed >> 16),
                           static_cast<uint16_t>(packed & 0xFFFFu));
    }
    uint32_t ToInt() const {
        return (static_cast<uint32_t>(static_cast<unsigned char>(first)) << 24) |
               (static_cast<uint32_t>(static_cast<unsigned char>(second)) << 16) | number;
    }

    // Family key: first letter * 256 + second letter, letters as signed chars.
    int16_t FamilyKey() const {
        return static_cast<int16_t>(static_cast<signed char>(first) * 256 +
                                    static_cast<signed char>(second));
    }
    bool HasFamily() const { return first != 0 || second != 0; }

    friend bool operator==(const MsMessageId& a, const MsMessageId& b) {
        return a.first == b.first && a.second == b.second && a.number == b.number;
    }
    friend bool operator<(const MsMessageId& a, const MsMessageId& b) {
        if (a.FamilyKey() != b.FamilyKey())
            return a.FamilyKey() < b.FamilyKey();
        return a.number < b.number;
    }
};
