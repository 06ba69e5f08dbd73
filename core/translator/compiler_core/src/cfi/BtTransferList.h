#pragma once
// Stand-in: the backtrace transfer list as far as the code generator fills
// it: adjustments of a CFA and the per-CFA flag. CFAs are known by their
// display names until the CFI names table exists; the transfers between cells
// come with the backtrace model.

#include <cstdint>
#include <map>
#include <string>

class BtTransferList {
public:
    // Adds to the CFA's adjustment; an entry whose sum becomes 0 is dropped.
    void AddOffset(const std::string& cfa, int32_t delta) {
        if (delta == 0)
            return;
        int32_t& sum = offsets_[cfa];
        sum += delta;
        if (sum == 0)
            offsets_.erase(cfa);
    }
    void SetFlag(const std::string& cfa, bool flag) { flags_[cfa] = flag; }
    // 0 when absent.
    int32_t GetOffset(const std::string& cfa) const {
        auto found = offsets_.find(cfa);
        return found == offsets_.end() ? 0 : found->second;
    }
    // False when absent, else true with the flag.
    bool GetFlag(const std::string& cfa, bool& out) const {
        auto found = flags_.find(cfa);
        if (found == flags_.end())
            return false;
        out = found->second;
        return true;
    }
    bool HasNoAdjustments() const { return offsets_.empty() && flags_.empty(); }
    bool IsEmpty() const { return HasNoAdjustments(); }
    bool Equals(const BtTransferList& other) const {
        return offsets_ == other.offsets_ && flags_ == other.flags_;
    }

private:
    std::map<std::string, int32_t> offsets_;
    std::map<std::string, bool> flags_;
};

// Stand-in: the backtrace calling convention, as far as it keys the notes of
// the code generator: the CFA of the data stack.
class BtCallingConvention {
public:
    explicit BtCallingConvention(std::string stackCfa) : stackCfa_(std::move(stackCfa)) {}
    const std::string& StackCfa() const { return stackCfa_; }

private:
    std::string stackCfa_;
};
