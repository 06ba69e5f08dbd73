#pragma once
// Stand-in: the output generator's assembler source record with the fields the
// assembler reads and its result; the segment parts that own such records are
// not built yet.

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

class AcInstruction;

class OgAsmSource {
public:
    explicit OgAsmSource(const std::string& text) : text(text) {}

    uint8_t mode = 0;
    uint8_t flags[3] = {0, 0, 0};
    std::string text;
    AcInstruction* preparedItem = nullptr;

    // Ignores an empty result; a list text starting with the byte 2 loses it
    // and the byte after it.
    void SetResult(uint32_t count, const uint8_t* bytes, const char* listText);

    bool HasResult() const { return hasResult_; }
    const std::vector<uint8_t>& Bytes() const { return bytes_; }
    const std::vector<std::vector<uint8_t>>& LaterBytes() const { return later_; }
    const std::string& ListText() const { return listText_; }

private:
    bool hasResult_ = false;
    std::vector<uint8_t> bytes_;
    std::vector<std::vector<uint8_t>> later_;
    std::string listText_;
};
