#pragma once

// Unsigned multi-word helpers for the software floating point: numbers of n
// 32-bit words, word 0 least significant.

#include <cstdint>

namespace SsWideBits {

inline bool IsZero(const uint32_t* a, int n) {
    for (int i = 0; i < n; ++i)
        if (a[i] != 0)
            return false;
    return true;
}

inline bool Bit(const uint32_t* a, int n, int bit) {
    if (bit < 0 || bit >= 32 * n)
        return false;
    return (a[bit / 32] >> (bit % 32)) & 1;
}

inline void SetBit(uint32_t* a, int n, int bit) {
    if (bit >= 0 && bit < 32 * n)
        a[bit / 32] |= 1u << (bit % 32);
}

// Index of the highest set bit, -1 for zero.
inline int HighestBit(const uint32_t* a, int n) {
    for (int i = n - 1; i >= 0; --i)
        if (a[i] != 0)
            return 32 * i + 31 - __builtin_clz(a[i]);
    return -1;
}

// Any bit below position `bit` set?
inline bool AnyBelow(const uint32_t* a, int n, int bit) {
    if (bit > 32 * n)
        bit = 32 * n;
    for (int i = 0; i < bit / 32; ++i)
        if (a[i] != 0)
            return true;
    if (bit % 32 != 0 && bit / 32 < n && (a[bit / 32] & ((1u << (bit % 32)) - 1)) != 0)
        return true;
    return false;
}

// Clears every bit below position `bit`.
inline void ClearBelow(uint32_t* a, int n, int bit) {
    if (bit > 32 * n)
        bit = 32 * n;
    for (int i = 0; i < bit / 32; ++i)
        a[i] = 0;
    if (bit % 32 != 0 && bit / 32 < n)
        a[bit / 32] &= ~((1u << (bit % 32)) - 1);
}

inline void ShiftLeft(uint32_t* a, int n, int64_t count) {
    if (count <= 0)
        return;
    if (count >= 32 * n) {
        for (int i = 0; i < n; ++i)
            a[i] = 0;
        return;
    }
    int words = static_cast<int>(count / 32);
    int bits = static_cast<int>(count % 32);
    for (int i = n - 1; i >= 0; --i) {
        int source = i - words;
        uint32_t next = 0;
        if (source >= 0) {
            next = a[source] << bits;
            if (bits != 0 && source > 0)
                next |= a[source - 1] >> (32 - bits);
        }
        a[i] = next;
    }
}

// Shifts right; answers whether set bits were shifted out.
inline bool ShiftRight(uint32_t* a, int n, int64_t count) {
    if (count <= 0)
        return false;
    if (count >= 32 * n) {
        bool lost = !IsZero(a, n);
        for (int i = 0; i < n; ++i)
            a[i] = 0;
        return lost;
    }
    bool lost = AnyBelow(a, n, static_cast<int>(count));
    int words = static_cast<int>(count / 32);
    int bits = static_cast<int>(count % 32);
    for (int i = 0; i < n; ++i) {
        int source = i + words;
        uint32_t low = source < n ? a[source] : 0;
        uint32_t high = source + 1 < n ? a[source + 1] : 0;
        a[i] = bits == 0 ? low : (low >> bits) | (high << (32 - bits));
    }
    return lost;
}

// a += b; returns the carry out.
inline bool Add(uint32_t* a, const uint32_t* b, int n) {
    uint64_t carry = 0;
    for (int i = 0; i < n; ++i) {
        uint64_t t = static_cast<uint64_t>(a[i]) + b[i] + carry;
        a[i] = static_cast<uint32_t>(t);
        carry = t >> 32;
    }
    return carry != 0;
}

// a -= b; returns the borrow out.
inline bool Sub(uint32_t* a, const uint32_t* b, int n) {
    uint64_t borrow = 0;
    for (int i = 0; i < n; ++i) {
        uint64_t t = static_cast<uint64_t>(a[i]) - b[i] - borrow;
        a[i] = static_cast<uint32_t>(t);
        borrow = (t >> 32) & 1;
    }
    return borrow != 0;
}

// Adds 2^bit.
inline void AddBit(uint32_t* a, int n, int bit) {
    uint64_t carry = 1u << (bit % 32);
    for (int i = bit / 32; i < n && carry != 0; ++i) {
        uint64_t t = static_cast<uint64_t>(a[i]) + carry;
        a[i] = static_cast<uint32_t>(t);
        carry = t >> 32;
    }
}

inline int Compare(const uint32_t* a, const uint32_t* b, int n) {
    for (int i = n - 1; i >= 0; --i)
        if (a[i] != b[i])
            return a[i] < b[i] ? -1 : 1;
    return 0;
}

// a = a * factor + addend; returns the carry out of the top word.
inline uint32_t MulSmall(uint32_t* a, int n, uint32_t factor, uint32_t addend) {
    uint64_t carry = addend;
    for (int i = 0; i < n; ++i) {
        uint64_t t = static_cast<uint64_t>(a[i]) * factor + carry;
        a[i] = static_cast<uint32_t>(t);
        carry = t >> 32;
    }
    return static_cast<uint32_t>(carry);
}

} // namespace SsWideBits
