#pragma once

// A list of debug statements whose lists can be joined in constant time: a
// list handed to a second owner (a debug block and the enclosing sequence)
// is frozen into a shared chunk that both refer to, so that deeply nested
// blocks do not copy their statements once per enclosing level.

#include <cstddef>
#include <memory>
#include <vector>

class DiStatement;

class DiStatementList {
public:
    DiStatementList() = default;
    DiStatementList(DiStatementList&& other) noexcept;
    DiStatementList& operator=(DiStatementList&& other) noexcept;
    DiStatementList(const DiStatementList& other);
    DiStatementList& operator=(const DiStatementList& other);
    ~DiStatementList();

    void push_back(DiStatement* statement);
    // Moves the other list's statements to the end of this one.
    void Append(DiStatementList&& other);
    // Adds the other list's statements to the end of this one; the other
    // list keeps them (both then share them).
    void AppendShared(DiStatementList& other);
    void clear();

    bool empty() const { return size_ == 0; }
    size_t size() const { return size_; }
    DiStatement* back() const { return last_; }
    // The statements in order (made on request).
    const std::vector<DiStatement*>& Flat() const;
    DiStatement* operator[](size_t index) const { return Flat()[index]; }
    std::vector<DiStatement*>::const_iterator begin() const { return Flat().begin(); }
    std::vector<DiStatement*>::const_iterator end() const { return Flat().end(); }

    struct Chunk;
    struct Entry {
        DiStatement* statement = nullptr;
        std::shared_ptr<const Chunk> chunk;
    };

private:
    void Freeze();

    std::vector<Entry> entries_;
    size_t size_ = 0;
    DiStatement* last_ = nullptr;
    mutable std::vector<DiStatement*> flat_;
    mutable bool flatValid_ = true;
};
