#include "util/GeBitVector.h"

#include <algorithm>
#include <array>

namespace {

constexpr std::array<uint8_t, 256> MakeByteCounts() {
    std::array<uint8_t, 256> counts{};
    for (int b = 0; b < 256; ++b) {
        int n = 0;
        for (int v = b; v != 0; v >>= 1)
            n += v & 1;
        counts[b] = static_cast<uint8_t>(n);
    }
    return counts;
}

constexpr std::array<uint8_t, 256> kByteCounts = MakeByteCounts();

uint32_t WordsFor(uint32_t bits) {
    return static_cast<uint32_t>((uint64_t{bits} + 31) / 32);
}

} // namespace

void GeBitVector::Resize(uint32_t n) {
    if (n == wordCount_)
        return;
    delete[] words_;
    words_ = n ? new uint32_t[n] : nullptr;
    wordCount_ = n;
}

void GeBitVector::CutTo(uint32_t n) {
    if (n % 32 != 0 && wordCount_ != 0)
        words_[wordCount_ - 1] &= (uint32_t{1} << (n % 32)) - 1;
}

void GeBitVector::Assign(const GeBitVector& other) {
    if (&other == this)
        return;
    Resize(other.wordCount_);
    std::copy(other.words_, other.words_ + other.wordCount_, words_);
}

void GeBitVector::Grow(uint32_t n) {
    if (wordCount_ >= n)
        return;
    uint32_t* grown = new uint32_t[n];
    std::copy(words_, words_ + wordCount_, grown);
    std::fill(grown + wordCount_, grown + n, 0u);
    delete[] words_;
    words_ = grown;
    wordCount_ = n;
}

void GeBitVector::Reset() {
    std::fill(words_, words_ + wordCount_, 0u);
}

void GeBitVector::ClearAll(uint32_t n) {
    Resize(WordsFor(n));
    Reset();
}

void GeBitVector::SetAll(uint32_t n) {
    Resize(WordsFor(n));
    std::fill(words_, words_ + wordCount_, ~0u);
    CutTo(n);
}

void GeBitVector::AssignComplement(const GeBitVector& other, uint32_t n) {
    if (&other == this) {
        // Resizing would discard the words we are about to read.
        GeBitVector copy(other);
        AssignComplement(copy, n);
        return;
    }
    Resize(WordsFor(n));
    uint32_t common = std::min(wordCount_, other.wordCount_);
    for (uint32_t k = 0; k < common; ++k)
        words_[k] = ~other.words_[k];
    std::fill(words_ + common, words_ + wordCount_, ~0u);
    CutTo(n);
}

bool GeBitVector::Test(uint32_t i) const {
    return i / 32 < wordCount_ && (words_[i / 32] >> (i % 32) & 1u) != 0;
}

bool GeBitVector::Set(uint32_t i) {
    if (i / 32 >= wordCount_)
        Grow(i / 32 + 1);
    uint32_t mask = uint32_t{1} << (i % 32);
    uint32_t& word = words_[i / 32];
    bool wasClear = (word & mask) == 0;
    word |= mask;
    return wasClear;
}

bool GeBitVector::Clear(uint32_t i) {
    if (i / 32 >= wordCount_)
        return false;
    uint32_t mask = uint32_t{1} << (i % 32);
    uint32_t& word = words_[i / 32];
    bool wasSet = (word & mask) != 0;
    word &= ~mask;
    return wasSet;
}

// The loops read the word pointers and counts into locals first: a store
// to a word could otherwise be taken to change them, and they would be
// loaded again for every word.

bool GeBitVector::UnionWith(const GeBitVector& other) {
    Grow(other.wordCount_);
    uint32_t* words = words_;
    const uint32_t* from = other.words_;
    uint32_t count = other.wordCount_;
    uint32_t changed = 0;
    for (uint32_t k = 0; k < count; ++k) {
        uint32_t merged = words[k] | from[k];
        changed |= merged ^ words[k];
        words[k] = merged;
    }
    return changed != 0;
}

bool GeBitVector::IntersectWith(const GeBitVector& other) {
    uint32_t* words = words_;
    const uint32_t* from = other.words_;
    uint32_t count = wordCount_;
    uint32_t common = std::min(count, other.wordCount_);
    uint32_t changed = 0;
    for (uint32_t k = 0; k < common; ++k) {
        uint32_t kept = words[k] & from[k];
        changed |= kept ^ words[k];
        words[k] = kept;
    }
    for (uint32_t k = common; k < count; ++k) {
        changed |= words[k];
        words[k] = 0;
    }
    return changed != 0;
}

bool GeBitVector::Subtract(const GeBitVector& other) {
    uint32_t* words = words_;
    const uint32_t* from = other.words_;
    uint32_t common = std::min(wordCount_, other.wordCount_);
    uint32_t changed = 0;
    for (uint32_t k = 0; k < common; ++k) {
        uint32_t kept = words[k] & ~from[k];
        changed |= kept ^ words[k];
        words[k] = kept;
    }
    return changed != 0;
}

void GeBitVector::UnionWithDifference(const GeBitVector& a, const GeBitVector& b) {
    Grow(a.wordCount_);
    uint32_t* words = words_;
    const uint32_t* x = a.words_;
    const uint32_t* y = b.words_;
    uint32_t common = std::min(a.wordCount_, b.wordCount_);
    uint32_t k = 0;
    for (; k < common; ++k)
        words[k] |= x[k] & ~y[k];
    for (uint32_t n = a.wordCount_; k < n; ++k)
        words[k] |= x[k];
}

void GeBitVector::AssignDifferenceUnion(const GeBitVector& a, const GeBitVector& b,
                                        const GeBitVector& c) {
    Resize(std::max(a.wordCount_, c.wordCount_));
    uint32_t* words = words_;
    const uint32_t* x = a.words_;
    const uint32_t* y = b.words_;
    const uint32_t* z = c.words_;
    uint32_t ab = std::min(a.wordCount_, b.wordCount_);
    uint32_t ac = std::min(a.wordCount_, c.wordCount_);
    uint32_t k = 0;
    for (uint32_t both = std::min(ab, ac); k < both; ++k)
        words[k] = (x[k] & ~y[k]) | z[k];
    for (; k < ab; ++k)
        words[k] = x[k] & ~y[k];
    for (; k < ac; ++k)
        words[k] = x[k] | z[k];
    for (uint32_t n = a.wordCount_; k < n; ++k)
        words[k] = x[k];
    for (uint32_t n = c.wordCount_; k < n; ++k)
        words[k] = z[k];
}

GeBitVector GeBitVector::Intersection(const GeBitVector& other) const {
    GeBitVector result(*this);
    result.IntersectWith(other);
    return result;
}

GeBitVector GeBitVector::Difference(const GeBitVector& other) const {
    GeBitVector result(*this);
    result.Subtract(other);
    return result;
}

bool GeBitVector::Equals(const GeBitVector& other) const {
    uint32_t common = std::min(wordCount_, other.wordCount_);
    if (!std::equal(words_, words_ + common, other.words_))
        return false;
    const GeBitVector& longer = wordCount_ > other.wordCount_ ? *this : other;
    return std::all_of(longer.words_ + common, longer.words_ + longer.wordCount_,
                       [](uint32_t w) { return w == 0; });
}

bool GeBitVector::IsEmpty() const {
    return std::all_of(words_, words_ + wordCount_, [](uint32_t w) { return w == 0; });
}

uint32_t GeBitVector::Count() const {
    uint32_t count = 0;
    for (uint32_t k = 0; k < wordCount_; ++k) {
        uint32_t w = words_[k];
        if (w == 0)
            continue;
        count += kByteCounts[w & 0xff] + kByteCounts[(w >> 8) & 0xff] +
                 kByteCounts[(w >> 16) & 0xff] + kByteCounts[w >> 24];
    }
    return count;
}

GeBitVector::Iterator GeBitVector::Begin() const {
    Iterator it(words_, 0, BitCapacity());
    it.SkipToSetBit();
    return it;
}

GeBitVector::Iterator GeBitVector::From(uint64_t i) const {
    if (i >= BitCapacity())
        return End();
    Iterator it(words_ + i / 32, i, BitCapacity());
    it.SkipToSetBit();
    return it;
}

void GeBitVector::Iterator::SkipToSetBit() {
    while (index_ < end_) {
        uint32_t pos = index_ % 32;
        uint32_t rest = *word_ >> pos;
        if (rest != 0) {
            // Advance to the lowest set bit at or above the current position.
            index_ += static_cast<uint64_t>(__builtin_ctz(rest));
            return;
        }
        ++word_;
        index_ += 32 - pos;
    }
}

void GeBitVector::Iterator::Next() {
    if (index_ >= end_)
        return;
    ++index_;
    if (index_ % 32 == 0)
        ++word_;
    SkipToSetBit();
}
