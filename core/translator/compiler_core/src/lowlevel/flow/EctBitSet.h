#pragma once

// A set of small non-negative integers: resource sets, block sets and the
// like. Up to five 32-bit words (a set of every resource of the target) live
// inside the object; larger sets use a heap array and keep the range of
// words that may hold members, so that a wide set with few members is cheap
// to test, join and clear. A set only grows; operations that take a bit
// count size the set to at least that many bits.

#include <algorithm>
#include <bit>
#include <cstdint>

class EctBitSet {
public:
    class Iterator {
    public:
        Iterator(const EctBitSet* set, uint32_t position) : set_(set), position_(position) {}
        uint32_t operator*() const { return position_; }
        uint32_t Position() const { return position_; }
        void Next() { position_ = set_->FindNext(position_ + 1); }
        Iterator& operator++() {
            Next();
            return *this;
        }
        bool operator!=(const Iterator& other) const { return position_ != other.position_; }
        bool operator==(const Iterator& other) const { return position_ == other.position_; }

    private:
        const EctBitSet* set_;
        uint32_t position_;
    };

    EctBitSet() = default;
    EctBitSet(uint32_t bits, bool fill);
    // Filled as above, then `value` stored at word `index`.
    EctBitSet(uint32_t bits, bool fill, uint32_t index, uint32_t value);
    EctBitSet(const EctBitSet& other);
    EctBitSet& operator=(const EctBitSet& other) {
        Assign(other);
        return *this;
    }
    // A moved set takes the other's words and leaves it empty: the answers
    // kept in vectors and the sets returned by value are not copied word by
    // word.
    EctBitSet(EctBitSet&& other) noexcept { Take(other); }
    EctBitSet& operator=(EctBitSet&& other) noexcept {
        if (this != &other) {
            if (count_ > kInlineWords)
                delete[] heap_.words;
            Take(other);
        }
        return *this;
    }
    ~EctBitSet();

    uint32_t WordCount() const { return count_; }
    const uint32_t* Words() const { return count_ > kInlineWords ? heap_.words : inline_; }

    // Grows to `words` words, the new ones zero; a smaller count changes
    // nothing.
    uint32_t* Resize(uint32_t words);
    void ClearAll(uint32_t bits);
    void Clear();
    void SetAll(uint32_t bits);
    void Complement(const EctBitSet& other, uint32_t bits);
    // True when the bit was not set before.
    bool Set(uint32_t bit) {
        uint32_t* w = bit / 32 < count_ ? Data() : Grow(bit / 32 + 1);
        uint32_t m = 1u << (bit % 32);
        bool added = (w[bit / 32] & m) == 0;
        w[bit / 32] |= m;
        Cover(bit / 32, bit / 32 + 1);
        return added;
    }
    // True when the bit was set before.
    bool Reset(uint32_t bit);
    bool Contains(uint32_t bit) const {
        return bit / 32 < count_ && (Words()[bit / 32] >> (bit % 32) & 1) != 0;
    }

    bool IsEmpty() const;
    uint32_t Count() const;
    // One more than the highest set bit; 0 when empty.
    uint32_t Length() const;

    // Each returns whether the set changed.
    bool UnionWith(const EctBitSet& other);
    bool IntersectWith(const EctBitSet& other);
    bool Subtract(const EctBitSet& other);
    EctBitSet Union(const EctBitSet& other) const;
    EctBitSet Intersection(const EctBitSet& other) const;
    EctBitSet Difference(const EctBitSet& other) const;

    void Assign(const EctBitSet& other);
    // Grows to the other's size, copies its words and zeroes the rest.
    void CopyBits(const EctBitSet& other);
    // Words missing in one set count as zero.
    bool Equals(const EctBitSet& other) const;
    bool Disjoint(const EctBitSet& other) const;

    // The smallest set bit at or above `from`; WordCount() * 32 when none.
    uint32_t FindNext(uint32_t from) const {
        const uint32_t end = count_ * 32;
        const uint32_t hi = Hi();
        if (from >= hi * 32)
            return end;
        const uint32_t* w = Words();
        uint32_t i = from / 32;
        uint32_t v;
        if (i < Lo()) {
            i = Lo();
            v = w[i];
        } else {
            v = w[i] & (~0u << (from % 32));
        }
        while (true) {
            if (v)
                return i * 32 + static_cast<uint32_t>(std::countr_zero(v));
            if (++i >= hi)
                return end;
            v = w[i];
        }
    }
    Iterator Begin() const { return Iterator(this, FindNext(0)); }
    Iterator End() const { return Iterator(this, count_ * 32); }
    Iterator begin() const { return Begin(); }
    Iterator end() const { return End(); }

private:
    static constexpr uint32_t kInlineWords = 5;

    // Every word of a heap set outside [lo, hi) is zero; an empty range is
    // [0, 0).
    struct Heap {
        uint32_t* words;
        uint32_t lo;
        uint32_t hi;
    };

    uint32_t* Data() { return count_ > kInlineWords ? heap_.words : inline_; }
    // The words that may be non-zero: [Lo(), Hi()).
    uint32_t Lo() const { return count_ > kInlineWords ? heap_.lo : 0; }
    uint32_t Hi() const { return count_ > kInlineWords ? heap_.hi : count_; }
    // Widens the range to take in [lo, hi).
    void Cover(uint32_t lo, uint32_t hi) {
        if (count_ <= kInlineWords || lo >= hi)
            return;
        if (heap_.lo >= heap_.hi) {
            heap_.lo = lo;
            heap_.hi = hi;
            return;
        }
        if (lo < heap_.lo)
            heap_.lo = lo;
        if (hi > heap_.hi)
            heap_.hi = hi;
    }
    // Narrows the range to [lo, hi), every word outside it being zero.
    void Narrow(uint32_t lo, uint32_t hi) {
        if (count_ <= kInlineWords)
            return;
        heap_.lo = lo < hi ? lo : 0;
        heap_.hi = lo < hi ? hi : 0;
    }
    // Resize without taking the new words into the range.
    uint32_t* Grow(uint32_t words);
    static uint32_t WordsFor(uint32_t bits) { return (bits + 31) / 32; }
    void ClearTail(uint32_t bits);
    void Take(EctBitSet& other) noexcept {
        count_ = other.count_;
        if (count_ > kInlineWords)
            heap_ = other.heap_;
        else
            std::copy(other.inline_, other.inline_ + kInlineWords, inline_);
        other.count_ = 0;
        std::fill(other.inline_, other.inline_ + kInlineWords, 0u);
    }

    uint32_t count_ = 0;
    union {
        uint32_t inline_[kInlineWords] = {};
        Heap heap_;
    };
};
