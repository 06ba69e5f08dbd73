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
    Resize(index + 1)[index] = value;
}

EctBitSet::EctBitSet(const EctBitSet& other) {
    Assign(other);
}

EctBitSet::~EctBitSet() {
    if (count_ > kInlineWords)
        delete[] heap_;
}

uint32_t* EctBitSet::Resize(uint32_t words) {
    if (words <= count_)
        return Data();
    if (words <= kInlineWords) {
        for (uint32_t i = count_; i < words; ++i)
            inline_[i] = 0;
    } else {
        auto* fresh = new uint32_t[words];
        std::memcpy(fresh, Words(), count_ * sizeof(uint32_t));
        std::memset(fresh + count_, 0, (words - count_) * sizeof(uint32_t));
        if (count_ > kInlineWords)
            delete[] heap_;
        heap_ = fresh;
    }
    count_ = words;
    return Data();
}

void EctBitSet::ClearAll(uint32_t bits) {
    Resize(WordsFor(bits));
    Clear();
}

void EctBitSet::Clear() {
    std::memset(Data(), 0, count_ * sizeof(uint32_t));
}

void EctBitSet::ClearTail(uint32_t bits) {
    uint32_t* w = Data();
    for (uint32_t i = 0; i < count_; ++i) {
        if (i * 32 >= bits)
            w[i] = 0;
        else if (bits - i * 32 < 32)
            w[i] &= (1u << (bits - i * 32)) - 1;
    }
}

void EctBitSet::SetAll(uint32_t bits) {
    uint32_t* w = Resize(WordsFor(bits));
    for (uint32_t i = 0; i < count_; ++i)
        w[i] = ~0u;
    ClearTail(bits);
}

void EctBitSet::Complement(const EctBitSet& other, uint32_t bits) {
    uint32_t* w = Resize(WordsFor(bits));
    const uint32_t* o = other.Words();
    for (uint32_t i = 0; i < count_; ++i)
        w[i] = ~(i < other.count_ ? o[i] : 0u);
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
    for (uint32_t i = 0; i < count_; ++i)
        if (w[i])
            return false;
    return true;
}

uint32_t EctBitSet::Count() const {
    const uint32_t* w = Words();
    uint32_t n = 0;
    for (uint32_t i = 0; i < count_; ++i) {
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
    for (uint32_t i = count_; i-- > 0;)
        if (w[i])
            return i * 32 + 32 - static_cast<uint32_t>(std::countl_zero(w[i]));
    return 0;
}

// The loops below gather the changed bits of all words before testing them,
// so that they run without a branch per word.
bool EctBitSet::UnionWith(const EctBitSet& other) {
    const uint32_t n = other.count_;
    uint32_t* w = n > count_ ? Resize(n) : Data();
    const uint32_t* o = other.Words();
    uint32_t changed = 0;
    for (uint32_t i = 0; i < n; ++i) {
        uint32_t v = w[i] | o[i];
        changed |= v ^ w[i];
        w[i] = v;
    }
    return changed != 0;
}

bool EctBitSet::IntersectWith(const EctBitSet& other) {
    uint32_t* w = Data();
    const uint32_t* o = other.Words();
    const uint32_t n = count_, shared = std::min(count_, other.count_);
    uint32_t changed = 0;
    for (uint32_t i = 0; i < shared; ++i) {
        uint32_t v = w[i] & o[i];
        changed |= v ^ w[i];
        w[i] = v;
    }
    for (uint32_t i = shared; i < n; ++i) {
        changed |= w[i];
        w[i] = 0;
    }
    return changed != 0;
}

bool EctBitSet::Subtract(const EctBitSet& other) {
    uint32_t* w = Data();
    const uint32_t* o = other.Words();
    const uint32_t shared = std::min(count_, other.count_);
    uint32_t changed = 0;
    for (uint32_t i = 0; i < shared; ++i) {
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
    if (count_ > kInlineWords)
        delete[] heap_;
    count_ = 0;
    std::fill(inline_, inline_ + kInlineWords, 0u);
    Resize(other.count_);
    std::memcpy(Data(), other.Words(), other.count_ * sizeof(uint32_t));
}

void EctBitSet::CopyBits(const EctBitSet& other) {
    uint32_t* w = Resize(other.count_);
    const uint32_t* o = other.Words();
    for (uint32_t i = 0; i < count_; ++i)
        w[i] = i < other.count_ ? o[i] : 0;
}

bool EctBitSet::Equals(const EctBitSet& other) const {
    const uint32_t* a = Words();
    const uint32_t* b = other.Words();
    uint32_t n = std::max(count_, other.count_);
    for (uint32_t i = 0; i < n; ++i)
        if ((i < count_ ? a[i] : 0) != (i < other.count_ ? b[i] : 0))
            return false;
    return true;
}

bool EctBitSet::Disjoint(const EctBitSet& other) const {
    const uint32_t* a = Words();
    const uint32_t* b = other.Words();
    const uint32_t shared = std::min(count_, other.count_);
    for (uint32_t i = 0; i < shared; ++i)
        if (a[i] & b[i])
            return false;
    return true;
}
