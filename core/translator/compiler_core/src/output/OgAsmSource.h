#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <utility>
#include <vector>

class AcInstruction;

// One item of a segment part: an assembler-source line, or a data object that
// the assembler turns into bytes directly, and what the assembler made of it.
class OgAsmSource {
public:
    explicit OgAsmSource(const std::string& text, bool inlineText = false)
        : text(text), inlineFlag(inlineText ? 1 : 0) {}
    explicit OgAsmSource(AcInstruction* dataObject) : preparedItem(dataObject) {}
    OgAsmSource(OgAsmSource&& other) noexcept;
    OgAsmSource& operator=(OgAsmSource&& other) noexcept;
    ~OgAsmSource();

    std::string text;
    AcInstruction* preparedItem = nullptr;
    // 1 for user inline assembler, 0 for text the compiler made.
    uint8_t inlineFlag = 0;

    // Ignores an empty result; a list text starting with the byte 2 loses it
    // and the byte after it.
    void SetResult(uint32_t count, const uint8_t* bytes, const char* listText);

    bool HasResult() const { return hasResult_; }
    std::span<const uint8_t> Code() const {
        return {byteCount_ <= kInlineBytes ? bytes_.small : bytes_.large, byteCount_};
    }
    // A copy of the code.
    std::vector<uint8_t> Bytes() const { return {Code().begin(), Code().end()}; }
    const std::vector<std::vector<uint8_t>>& LaterBytes() const;
    const std::string& ListText() const;

private:
    // What few items have: a list text and the bytes of later assemblies.
    // Kept apart so that a segment part's many items stay small.
    struct Extra {
        std::vector<std::vector<uint8_t>> later;
        std::string listText;
    };
    Extra& GetExtra();

    // The bytes of most items (an instruction or two) fit in the item.
    static constexpr uint32_t kInlineBytes = 8;
    bool hasResult_ = false;
    uint32_t byteCount_ = 0;
    union {
        uint8_t small[kInlineBytes];
        uint8_t* large;
    } bytes_{};
    std::unique_ptr<Extra> extra_;
};
