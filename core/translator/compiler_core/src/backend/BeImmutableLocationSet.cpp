#include "backend/BeImmutableLocationSet.h"

// Each chunk that only its successor holds is unlinked from its own base
// before it goes, so no destructor reaches further down the chain.
BeImmutableLocationSet::Impl::~Impl() {
    GeRcRef<Impl> next = std::move(base_);
    while (next && !next->IsShared()) {
        GeRcRef<Impl> after = std::move(next->base_);
        next = std::move(after);
    }
}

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
    if (entries.empty())
        return base;
    BeImmutableLocationSet set;
    set.first_ = new BeImmutableLocationSet::Impl(base, entries);
    return set;
}
