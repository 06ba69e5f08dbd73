#pragma once
// Stand-in: where a variable lives; the location kinds and their expressions
// are not built yet. The table keeps what the segment parts enter, in order.

#include <cstdint>
#include <memory>
#include <vector>

class OgSegmentPart;
class PaSymbol;

class OgVariableLocation {
public:
    virtual ~OgVariableLocation() = default;
    virtual std::unique_ptr<OgVariableLocation> Clone() const {
        return std::make_unique<OgVariableLocation>(*this);
    }
};

class OgVariableLocationTable {
public:
    struct Key {
        PaSymbol* variable = nullptr;
        uint32_t inlineCallSite = 0;
        intptr_t blockContext = 0;
    };
    struct Entry {
        Key key;
        std::unique_ptr<OgVariableLocation> location;
        OgSegmentPart* part = nullptr;
        uint32_t offset = 0;
    };

    void Add(const Key& key, const OgVariableLocation& location, OgSegmentPart* part,
             uint32_t offset) {
        entries_.push_back(Entry{key, location.Clone(), part, offset});
    }
    const std::vector<Entry>& Entries() const { return entries_; }

private:
    std::vector<Entry> entries_;
};
