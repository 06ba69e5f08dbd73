#pragma once

#include <cstdint>

// A growable set of small non-negative integers, kept in 32-bit words. Bit i
// lives in word i / 32 at position i % 32; bits beyond the last word read as
// clear. The set operations answer whether this vector changed, which is what a
// fixed-point iteration needs.
class GeBitVector {
public:
    // Walks the set bits in ascending order; positioned on a set bit or at the end.
    class Iterator {
    public:
        uint32_t Index() const { return static_cast<uint32_t>(index_); }
        bool AtEnd() const { return index_ >= end_; }
        // Moves past the current bit to the next set bit or to the end.
        void Next();
        // Stays on the current bit when it is set, else moves to the next set bit.
        void SkipToSetBit();

        uint32_t operator*() const { return Index(); }
        Iterator& operator++() {
            Next();
            return *this;
        }
        bool operator==(const Iterator& other) const { return index_ == other.index_; }

    private:
        friend class GeBitVector;
        Iterator(const uint32_t* word, uint64_t index, uint64_t end)
            : word_(word), index_(index), end_(end) {}

        const uint32_t* word_;
        uint64_t index_;
        uint64_t end_;
    };

    GeBitVector() = default;
    GeBitVector(const GeBitVector& other) { Assign(other); }
    GeBitVector& operator=(const GeBitVector& other) {
        Assign(other);
        return *this;
    }
    // A moved-from vector is empty, with no words.
    GeBitVector(GeBitVector&& other) noexcept : words_(other.words_), wordCount_(other.wordCount_) {
        other.words_ = nullptr;
        other.wordCount_ = 0;
    }
    GeBitVector& operator=(GeBitVector&& other) noexcept {
        if (&other != this) {
            delete[] words_;
            words_ = other.words_;
            wordCount_ = other.wordCount_;
            other.words_ = nullptr;
            other.wordCount_ = 0;
        }
        return *this;
    }
    ~GeBitVector() { delete[] words_; }

    // Becomes a copy of other, with exactly other's word count.
    void Assign(const GeBitVector& other);
    // Grows to at least n words; new words are clear. Never shrinks.
    void Grow(uint32_t n);
    // Clears every bit, keeping the size.
    void Reset();
    // Sized to hold n bits, all clear.
    void ClearAll(uint32_t n);
    // Sized to hold n bits; exactly the bits 0 .. n-1 are set.
    void SetAll(uint32_t n);
    // Sized to hold n bits: the complement of other, limited to n bits.
    void AssignComplement(const GeBitVector& other, uint32_t n);

    bool Test(uint32_t i) const;
    // Sets bit i, growing when needed; true when the bit was clear.
    bool Set(uint32_t i);
    // Clears bit i; true when it was set. No change beyond the end.
    bool Clear(uint32_t i);

    bool UnionWith(const GeBitVector& other);
    bool IntersectWith(const GeBitVector& other);
    bool Subtract(const GeBitVector& other);
    // Unites with a minus b, growing to a's word count: the same as uniting
    // with a copy of a from which b was subtracted. Neither operand may be
    // this vector.
    void UnionWithDifference(const GeBitVector& a, const GeBitVector& b);
    // Becomes (a minus b) union c, with the word count of a or c, whichever
    // is larger: the same as copying a, subtracting b and uniting with c,
    // in one pass. None of the operands may be this vector.
    void AssignDifferenceUnion(const GeBitVector& a, const GeBitVector& b, const GeBitVector& c);
    // New vectors with this vector's word count; neither operand changes.
    // Words of this vector beyond other's count are cleared by the
    // intersection and kept by the difference.
    GeBitVector Intersection(const GeBitVector& other) const;
    GeBitVector Difference(const GeBitVector& other) const;

    bool Equals(const GeBitVector& other) const;
    bool IsEmpty() const;
    uint64_t BitCapacity() const { return uint64_t{32} * wordCount_; }
    uint32_t Count() const;
    uint32_t WordCount() const { return wordCount_; }

    Iterator Begin() const;
    // The iterator on the first set bit at or after bit i.
    Iterator From(uint64_t i) const;
    Iterator End() const { return Iterator(words_ + wordCount_, BitCapacity(), BitCapacity()); }
    Iterator begin() const { return Begin(); }
    Iterator end() const { return End(); }

private:
    // Replaces the array by one of exactly n words when the count differs
    // (contents then undefined until written).
    void Resize(uint32_t n);
    // Keeps only the lowest n % 32 bits of the last word when n is not a
    // multiple of 32.
    void CutTo(uint32_t n);

    uint32_t* words_ = nullptr;
    uint32_t wordCount_ = 0;
};
