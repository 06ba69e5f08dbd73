// Joinable debug-statement lists: entries are statements or shared chunks of
// entries; flattening and freeing walk the chunks without recursion.

#include "parser/DiStatementList.h"

#include <utility>

struct DiStatementList::Chunk {
    std::vector<Entry> entries;
    size_t size = 0;

    Chunk() = default;
    Chunk(const Chunk&) = delete;
    Chunk& operator=(const Chunk&) = delete;
    // A chain of chunks is released one by one, not by nested destructors.
    ~Chunk() {
        std::vector<std::shared_ptr<const Chunk>> pending;
        for (Entry& e : entries)
            if (e.chunk)
                pending.push_back(std::move(e.chunk));
        while (!pending.empty()) {
            std::shared_ptr<const Chunk> chunk = std::move(pending.back());
            pending.pop_back();
            if (chunk.use_count() == 1) {
                for (Entry& e : const_cast<Chunk*>(chunk.get())->entries)
                    if (e.chunk)
                        pending.push_back(std::move(e.chunk));
            }
        }
    }
};

namespace {

// Lists this short are copied entry by entry when joined.
constexpr size_t kCopyLimit = 8;

} // namespace

DiStatementList::DiStatementList(DiStatementList&& other) noexcept
    : entries_(std::move(other.entries_)), size_(other.size_), last_(other.last_),
      flat_(std::move(other.flat_)), flatValid_(other.flatValid_) {
    other.clear();
}

DiStatementList& DiStatementList::operator=(DiStatementList&& other) noexcept {
    if (this != &other) {
        entries_ = std::move(other.entries_);
        size_ = other.size_;
        last_ = other.last_;
        flat_ = std::move(other.flat_);
        flatValid_ = other.flatValid_;
        other.clear();
    }
    return *this;
}

DiStatementList::DiStatementList(const DiStatementList& other)
    : entries_(other.entries_), size_(other.size_), last_(other.last_), flatValid_(false) {}

DiStatementList& DiStatementList::operator=(const DiStatementList& other) {
    if (this != &other) {
        entries_ = other.entries_;
        size_ = other.size_;
        last_ = other.last_;
        flat_.clear();
        flatValid_ = false;
    }
    return *this;
}

DiStatementList::~DiStatementList() = default;

void DiStatementList::push_back(DiStatement* statement) {
    entries_.push_back(Entry{statement, nullptr});
    ++size_;
    last_ = statement;
    flatValid_ = false;
}

void DiStatementList::Freeze() {
    if (entries_.size() <= 1)
        return;
    auto chunk = std::make_shared<Chunk>();
    chunk->entries = std::move(entries_);
    chunk->size = size_;
    entries_.clear();
    entries_.push_back(Entry{nullptr, std::move(chunk)});
}

void DiStatementList::Append(DiStatementList&& other) {
    if (other.empty())
        return;
    if (other.entries_.size() > kCopyLimit)
        other.Freeze();
    for (Entry& e : other.entries_)
        entries_.push_back(std::move(e));
    size_ += other.size_;
    last_ = other.last_;
    flatValid_ = false;
    other.clear();
}

void DiStatementList::AppendShared(DiStatementList& other) {
    if (other.empty())
        return;
    if (other.entries_.size() > kCopyLimit)
        other.Freeze();
    for (const Entry& e : other.entries_)
        entries_.push_back(e);
    size_ += other.size_;
    last_ = other.last_;
    flatValid_ = false;
}

void DiStatementList::clear() {
    entries_.clear();
    size_ = 0;
    last_ = nullptr;
    flat_.clear();
    flatValid_ = true;
}

const std::vector<DiStatement*>& DiStatementList::Flat() const {
    if (flatValid_)
        return flat_;
    flat_.clear();
    flat_.reserve(size_);
    struct Position {
        const std::vector<Entry>* entries;
        size_t next;
    };
    std::vector<Position> stack{{&entries_, 0}};
    while (!stack.empty()) {
        Position& top = stack.back();
        if (top.next == top.entries->size()) {
            stack.pop_back();
            continue;
        }
        const Entry& e = (*top.entries)[top.next++];
        if (e.chunk)
            stack.push_back({&e.chunk->entries, 0});
        else
            flat_.push_back(e.statement);
    }
    flatValid_ = true;
    return flat_;
}
