#pragma once

// A shared, read-only set of locations through which the optimizer hands
// location sets to the back end. A set is a chain of chunks: each chunk holds
// some locations and a counted link to the older set it extends. A set made
// from an older one and no new locations is the older set itself, so no chunk
// is empty. Walking a set gives the newest chunk's locations first.

#include "util/GeRcObject.h"

#include <vector>

class BeLocation;

class BeImmutableLocationSet {
public:
    class Impl : public GeRcObjectShare {
    public:
        Impl(const BeImmutableLocationSet& base, std::vector<BeLocation*> entries)
            : base_(base.first_), entries_(std::move(entries)) {}

        Impl* Link() const { return base_.Get(); }
        BeLocation* const* First() const { return entries_.data(); }
        BeLocation* const* End() const { return entries_.data() + entries_.size(); }

    private:
        GeRcRef<Impl> base_;
        std::vector<BeLocation*> entries_;
    };

    // A position in a set: the chunk and the element. The end has both null;
    // a walk that stepped past the last element keeps its position but has no
    // chunk, and equals the end.
    class Iterator {
    public:
        Iterator() = default;
        Iterator(Impl* chunk, BeLocation* const* position) : chunk_(chunk), position_(position) {}

        BeLocation* operator*() const { return *position_; }
        void Next();
        Iterator& operator++() {
            Next();
            return *this;
        }
        bool Equals(const Iterator& other) const {
            return (!chunk_ && !other.chunk_) || position_ == other.position_;
        }
        bool operator==(const Iterator& other) const { return Equals(other); }
        bool operator!=(const Iterator& other) const { return !Equals(other); }
        BeLocation* const* Position() const { return position_; }

    private:
        Impl* chunk_ = nullptr;
        BeLocation* const* position_ = nullptr;
    };

    // The empty set.
    BeImmutableLocationSet() = default;

    bool IsEmpty() const { return !first_; }
    Impl* FirstChunk() const { return first_.Get(); }
    Iterator Begin() const;
    Iterator End() const { return Iterator(); }
    Iterator begin() const { return Begin(); }
    Iterator end() const { return End(); }

private:
    friend BeImmutableLocationSet MakeImmutableLocationSet(const BeImmutableLocationSet& base,
                                                          const std::vector<BeLocation*>& entries);
    GeRcRef<Impl> first_;
};

// The base set extended by the entries; the base set itself when there are
// none.
BeImmutableLocationSet MakeImmutableLocationSet(const BeImmutableLocationSet& base,
                                                const std::vector<BeLocation*>& entries);
