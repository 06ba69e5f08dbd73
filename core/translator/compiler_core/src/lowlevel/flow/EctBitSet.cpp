#include "lowlevel/flow/EctBitSet.h"

#include <algorithm>
#include <bit>
#include <cstring>

EctBitSet::EctBitSet(uint32_t bits, bool fill) {
    if (fill)
        SetAll(bits);
    else
        ClearAll(bits);
}

EctBitSet::EctBitSet(uint32_t bits, bool fill, uint32_t index, uint32_t value)
    : EctBitSet(bits, fill) {
    Grow(index + 1)[index] = value;
    Cover(index, index + 1);
}

EctBitSet::EctBitSet(const EctBitSet& other) {
    Assign(other);
}

EctBitSet::~EctBitSet() {
    if (count_ > kInlineWords)
        delete[] heap_.words;
}

uint32_t* EctBitSet::Grow(uint32_t words) {
    if (words <= count_)
        return Data();
    if (words <= kInlineWords) {
        for (uint32_t i = count_; i < words; ++i)
            inline_[i] = 0;
    } else {
        const uint32_t lo = Lo(), hi = Hi();
        auto* fresh = new uint32_t[words];
        std::memset(fresh, 0, words * sizeof(uint32_t));
        if (hi > lo)
            std::memcpy(fresh + lo, Words() + lo, (hi - lo) * sizeof(uint32_t));
        if (count_ > kInlineWords)
            delete[] heap_.words;
        heap_.words = fresh;
        heap_.lo = hi > lo ? lo : 0;
        heap_.hi = hi > lo ? hi : 0;
    }
    count_ = words;
    return Data();
}

uint32_t* EctBitSet::Resize(uint32_t words) {
    // The caller may write any word.
    uint32_t* w = Grow(words);
    Cover(0, count_);
    return w;
}

void EctBitSet::ClearAll(uint32_t bits) {
    Grow(WordsFor(bits));
    Clear();
}

void EctBitSet::Clear() {
    const uint32_t lo = Lo(), hi = Hi();
    if (hi > lo)
        std::memset(Data() + lo, 0, (hi - lo) * sizeof(uint32_t));
    Narrow(0, 0);
}

void EctBitSet::ClearTail(uint32_t bits) {
    uint32_t* w = Data();
    for (uint32_t i = Lo(), hi = Hi(); i < hi; ++i) {
        if (i * 32 >= bits)
            w[i] = 0;
        else if (bits - i * 32 < 32)
            w[i] &= (1u << (bits - i * 32)) - 1;
    }
}

void EctBitSet::SetAll(uint32_t bits) {
    uint32_t* w = Grow(WordsFor(bits));
    for (uint32_t i = 0; i < count_; ++i)
        w[i] = ~0u;
    Cover(0, count_);
    ClearTail(bits);
}

void EctBitSet::Complement(const EctBitSet& other, uint32_t bits) {
    uint32_t* w = Grow(WordsFor(bits));
    const uint32_t* o = other.Words();
    for (uint32_t i = 0; i < count_; ++i)
        w[i] = ~(i < other.count_ ? o[i] : 0u);
    Cover(0, count_);
    ClearTail(bits);
}

bool EctBitSet::Reset(uint32_t bit) {
    if (bit / 32 >= count_)
        return false;
    uint32_t* w = Data();
    uint32_t m = 1u << (bit % 32);
    bool was = (w[bit / 32] & m) != 0;
    w[bit / 32] &= ~m;
    return was;
}

bool EctBitSet::IsEmpty() const {
    const uint32_t* w = Words();
    for (uint32_t i = Lo(), hi = Hi(); i < hi; ++i)
        if (w[i])
            return false;
    return true;
}

uint32_t EctBitSet::Count() const {
    const uint32_t* w = Words();
    uint32_t n = 0;
    for (uint32_t i = Lo(), hi = Hi(); i < hi; ++i) {
        uint32_t v = w[i];
        v = v - ((v >> 1) & 0x55555555u);
        v = (v & 0x33333333u) + ((v >> 2) & 0x33333333u);
        v = (v + (v >> 4)) & 0x0F0F0F0Fu;
        n += (v * 0x01010101u) >> 24;
    }
    return n;
}

uint32_t EctBitSet::Length() const {
    const uint32_t* w = Words();
    for (uint32_t i = Hi(), lo = Lo(); i-- > lo;)
        if (w[i])
            return i * 32 + 32 - static_cast<uint32_t>(std::countl_zero(w[i]));
    return 0;
}

// The loops below gather the changed bits of all words before testing them,
// so that they run without a branch per word. Words outside a range are
// zero, so each loop runs over the ranges alone.
bool EctBitSet::UnionWith(const EctBitSet& other) {
    const uint32_t n = other.count_;
    uint32_t* w = n > count_ ? Grow(n) : Data();
    const uint32_t* o = other.Words();
    const uint32_t lo = other.Lo(), hi = other.Hi();
    uint32_t changed = 0;
    for (uint32_t i = lo; i < hi; ++i) {
        uint32_t v = w[i] | o[i];
        changed |= v ^ w[i];
        w[i] = v;
    }
    Cover(lo, hi);
    return changed != 0;
}

bool EctBitSet::IntersectWith(const EctBitSet& other) {
    uint32_t* w = Data();
    const uint32_t* o = other.Words();
    const uint32_t lo = Lo(), hi = Hi();
    const uint32_t keepLo = std::max(lo, other.Lo());
    const uint32_t keepHi = std::min({hi, other.Hi(), other.count_});
    uint32_t changed = 0;
    for (uint32_t i = lo; i < hi; ++i) {
        uint32_t v = i >= keepLo && i < keepHi ? w[i] & o[i] : 0;
        changed |= v ^ w[i];
        w[i] = v;
    }
    Narrow(keepLo, keepHi);
    return changed != 0;
}

bool EctBitSet::Subtract(const EctBitSet& other) {
    uint32_t* w = Data();
    const uint32_t* o = other.Words();
    const uint32_t lo = std::max(Lo(), other.Lo());
    const uint32_t hi = std::min(Hi(), other.Hi());
    uint32_t changed = 0;
    for (uint32_t i = lo; i < hi; ++i) {
        changed |= w[i] & o[i];
        w[i] &= ~o[i];
    }
    return changed != 0;
}

EctBitSet EctBitSet::Union(const EctBitSet& other) const {
    EctBitSet result(*this);
    result.UnionWith(other);
    return result;
}

EctBitSet EctBitSet::Intersection(const EctBitSet& other) const {
    EctBitSet result(*this);
    result.IntersectWith(other);
    return result;
}

EctBitSet EctBitSet::Difference(const EctBitSet& other) const {
    EctBitSet result(*this);
    result.Subtract(other);
    return result;
}

void EctBitSet::Assign(const EctBitSet& other) {
    if (this == &other)
        return;
    if (count_ != other.count_) {
        if (count_ > kInlineWords)
            delete[] heap_.words;
        count_ = 0;
        std::fill(inline_, inline_ + kInlineWords, 0u);
        Grow(other.count_);
    } else {
        Clear();
    }
    const uint32_t lo = other.Lo(), hi = other.Hi();
    if (hi > lo)
        std::memcpy(Data() + lo, other.Words() + lo, (hi - lo) * sizeof(uint32_t));
    Cover(lo, hi);
}

void EctBitSet::CopyBits(const EctBitSet& other) {
    Grow(other.count_);
    Clear();
    const uint32_t lo = other.Lo(), hi = other.Hi();
    if (hi > lo)
        std::memcpy(Data() + lo, other.Words() + lo, (hi - lo) * sizeof(uint32_t));
    Cover(lo, hi);
}

bool EctBitSet::Equals(const EctBitSet& other) const {
    const uint32_t* a = Words();
    const uint32_t* b = other.Words();
    // Both sets are zero outside the span of their ranges.
    uint32_t lo = std::min(Lo(), other.Lo());
    uint32_t hi = std::max(Hi(), other.Hi());
    if (Hi() <= Lo())
        lo = other.Lo();
    else if (other.Hi() <= other.Lo())
        lo = Lo();
    // Where both have words they compare as memory; past the shorter one's
    // end the longer one's words must be zero.
    const uint32_t both = std::max(lo, std::min(hi, std::min(count_, other.count_)));
    if (both > lo && std::memcmp(a + lo, b + lo, (both - lo) * sizeof(uint32_t)) != 0)
        return false;
    for (uint32_t i = both; i < hi; ++i)
        if ((i < count_ ? a[i] : 0) != (i < other.count_ ? b[i] : 0))
            return false;
    return true;
}

bool EctBitSet::Disjoint(const EctBitSet& other) const {
    const uint32_t* a = Words();
    const uint32_t* b = other.Words();
    const uint32_t lo = std::max(Lo(), other.Lo());
    const uint32_t hi = std::min(Hi(), other.Hi());
    for (uint32_t i = lo; i < hi; ++i)
        if (a[i] & b[i])
            return false;
    return true;
}
