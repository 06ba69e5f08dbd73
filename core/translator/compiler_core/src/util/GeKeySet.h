#pragma once

#include "util/GeHugeSlab.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <new>

// A set of 64-bit keys in one open-addressed table: a node per key (as in a
// std::unordered_set) costs an allocation per insertion and a cache miss per
// probe, which the register allocator's pair table and the flow analysis's
// large use sets pay for nearly every question. An empty slot holds 0, so that a new table comes
// zeroed from the system instead of being filled; a table of megabytes (a large function) is a
// huge-page mapping.
class GeKeySet {
public:
    GeKeySet() = default;
    GeKeySet(const GeKeySet&) = delete;
    GeKeySet& operator=(const GeKeySet&) = delete;
    ~GeKeySet() { FreeTable(slots_, size_); }

    bool Contains(uint64_t key) const {
        if (key == kEmpty)
            return holdsEmptyKey_;
        if (size_ == 0)
            return false;
        for (size_t i = Slot(key);; i = (i + 1) & (size_ - 1)) {
            if (slots_[i] == key)
                return true;
            if (slots_[i] == kEmpty)
                return false;
        }
    }
    void Insert(uint64_t key) {
        if (key == kEmpty) {
            holdsEmptyKey_ = true;
            return;
        }
        if (2 * (count_ + 1) > size_)
            Grow();
        for (size_t i = Slot(key);; i = (i + 1) & (size_ - 1)) {
            if (slots_[i] == key)
                return;
            if (slots_[i] == kEmpty) {
                slots_[i] = key;
                ++count_;
                return;
            }
        }
    }
    // Takes the key out; the keys after it in its run move back, so that
    // every key stays reachable from its slot.
    void Erase(uint64_t key) {
        if (key == kEmpty) {
            holdsEmptyKey_ = false;
            return;
        }
        if (size_ == 0)
            return;
        size_t mask = size_ - 1;
        size_t hole = Slot(key);
        for (;; hole = (hole + 1) & mask) {
            if (slots_[hole] == kEmpty)
                return;
            if (slots_[hole] == key)
                break;
        }
        --count_;
        for (size_t i = (hole + 1) & mask; slots_[i] != kEmpty; i = (i + 1) & mask) {
            // A key whose slot lies cyclically in (hole, i] stays put.
            size_t home = Slot(slots_[i]);
            if (((i - home) & mask) < ((i - hole) & mask))
                continue;
            slots_[hole] = slots_[i];
            hole = i;
        }
        slots_[hole] = kEmpty;
    }
    // Empties the set. A table its keys fill to an eighth at least is kept
    // and zeroed; a sparser one is given back, so that a set that once held
    // many keys and is cleared for each of many small fills pays for its keys,
    // not for its largest table each time.
    void Clear() {
        if (count_ != 0 && count_ * 8 < size_) {
            Release();
            return;
        }
        if (count_ != 0)
            std::memset(slots_, 0, size_ * sizeof(uint64_t));
        count_ = 0;
        holdsEmptyKey_ = false;
    }
    // Empties the set and gives its table back.
    void Release() {
        FreeTable(slots_, size_);
        slots_ = nullptr;
        size_ = 0;
        count_ = 0;
        holdsEmptyKey_ = false;
    }

private:
    static constexpr uint64_t kEmpty = 0;
    size_t Slot(uint64_t key) const {
        return size_t((key * 0x9E3779B97F4A7C15ull) >> 32) & (size_ - 1);
    }
    void Grow() {
        size_t oldSize = size_;
        uint64_t* old = slots_;
        size_t size = oldSize == 0 ? 64 : oldSize * 2;
        uint64_t* fresh = NewTable(size);
        slots_ = fresh;
        size_ = size;
        count_ = 0;
        for (size_t i = 0; i < oldSize; ++i)
            if (old[i] != kEmpty)
                Insert(old[i]);
        FreeTable(old, oldSize);
    }
    // From 256 KB on, a table is a mapping of whole huge pages.
    static bool Mapped(size_t size) { return size * sizeof(uint64_t) >= (size_t(256) << 10); }
    static size_t MappedBytes(size_t size) {
        return (size * sizeof(uint64_t) + kGeHugeSlabBytes - 1) / kGeHugeSlabBytes *
               kGeHugeSlabBytes;
    }
    static uint64_t* NewTable(size_t size) {
        void* table = Mapped(size) ? static_cast<void*>(GeMapHugeSlab(MappedBytes(size)))
                                   : std::calloc(size, sizeof(uint64_t));
        if (!table)
            throw std::bad_alloc();
        return static_cast<uint64_t*>(table);
    }
    static void FreeTable(uint64_t* table, size_t size) {
        if (Mapped(size))
            GeUnmapHugeSlab(reinterpret_cast<char*>(table), MappedBytes(size));
        else
            std::free(table);
    }
    uint64_t* slots_ = nullptr;
    size_t size_ = 0;
    size_t count_ = 0;
    bool holdsEmptyKey_ = false;
};
