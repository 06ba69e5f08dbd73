/*
 * Extends a set by linking a new chunk to the old chain, which is shared, not copied.
 */
#include "backend/BeImmutableLocationSet.h"

BeImmutableLocationSet::Iterator BeImmutableLocationSet::Begin() const {
    Impl* chunk = first_.Get();
    return chunk ? Iterator(chunk, chunk->First()) : Iterator();
}

void BeImmutableLocationSet::Iterator::Next() {
    ++position_;
    if (position_ != chunk_->End())
        return;
    chunk_ = chunk_->Link();
    if (chunk_)
        position_ = chunk_->First();
}

BeImmutableLocationSet MakeImmutableLocationSet(const BeImmutableLocationSet& base,
                                                const std::vector<BeLocation*>& entries) {
    // Keeps empty chunks out of the chain: Next() takes a chunk's first entry without testing for
    // its end.
    if (entries.empty())
        return base;
    BeImmutableLocationSet set;
    set.first_ = new BeImmutableLocationSet::Impl(base, entries);
    return set;
}
