#pragma once
// The ELF form of one assembled item: its bytes as a tagged value stream, or
// the space it takes without contents, and the relocations of the fields that
// the linker completes.

#include <cstdint>
#include <functional>
#include <vector>

// A relocatable value: a kind word (index * 16 + kind) and a value. Kind 1:
// segment part number and offset in it; 2: external index; 3: absolute; 4 and
// 5: start and end of the section of a segment part.
struct ElfValuePair {
    uint32_t kindWord = 0;
    uint32_t value = 0;
    uint32_t Kind() const { return kindWord & 0xF; }
    uint32_t Index() const { return kindWord >> 4; }
    bool operator<(const ElfValuePair& o) const {
        return kindWord != o.kindWord ? kindWord < o.kindWord : value < o.value;
    }
    bool operator==(const ElfValuePair& o) const {
        return kindWord == o.kindWord && value == o.value;
    }
};

struct ElfInstrRelocation {
    uint32_t offset = 0;
    uint8_t type = 0;
    ElfValuePair value;
};

class ElfInstrData {
public:
    // Appends a value of size bytes (1, 2, 3, 4, 6 or 8) to the value stream.
    void AddValue(unsigned size, uint64_t value);
    // Appends a run of bytes copied as they are.
    void AddBytes(const uint8_t* bytes, size_t count);
    void AddRelocation(uint32_t offset, uint8_t type, ElfValuePair value) {
        relocations.push_back(ElfInstrRelocation{offset, type, value});
    }

    // The shared instance of an item that carries nothing.
    static const ElfInstrData& Empty();

    // Walks the value stream: size in bytes and value of each item. An
    // illegal tag is reported and skipped.
    void ForEachValue(const std::function<void(unsigned size, uint64_t value)>& visit) const;

    // The number of bytes the values give; 0 when the item has no bytes.
    uint32_t byteSize = 0;
    // The item's size when it has no bytes.
    uint32_t reservedSize = 0;
    std::vector<uint8_t> values;
    std::vector<ElfInstrRelocation> relocations;
};

class OgAsmSource;
class OgSegmentPartConcrete;

// Turns an item's object code, as the built-in assembler wrote it, into
// ELF instruction data. The part and offset say where the item lies; the
// finder gives the segment part and offset of a place in a segment.
class ElfInstrDataBuilder {
public:
    using PartFinder = std::function<bool(uint32_t segmentIndex, uint32_t segmentOffset,
                                          uint32_t& partNumber, uint32_t& partOffset)>;
    ElfInstrDataBuilder(bool indexMode, bool littleEndian, PartFinder finder)
        : indexMode_(indexMode), littleEndian_(littleEndian), finder_(std::move(finder)) {}

    // segmentIndex and itemLocation: the item's segment and its offset there.
    ElfInstrData Build(const std::vector<uint8_t>& code, uint32_t size, uint32_t segmentIndex,
                       uint32_t itemLocation) const;

private:
    bool indexMode_;
    bool littleEndian_;
    PartFinder finder_;
};
