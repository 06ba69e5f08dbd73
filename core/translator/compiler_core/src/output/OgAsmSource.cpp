/*
 * Keeps what the assembler returned for one item: the first non-empty result in the item itself,
 * further ones in a side record allocated on demand. Up to 8 bytes sit in the union, more go to
 * the heap, and byteCount_ alone tells which member is live. Moving must therefore zero the
 * source's count, or two items would free one buffer.
 */
#include "output/OgAsmSource.h"

#include <cstring>

void OgAsmSource::SetResult(uint32_t count, const uint8_t* bytes, const char* listText) {
    if (listText && *listText) {
        const char* text = listText;
        if (text[0] == 2) {
            ++text;
            if (*text)
                ++text;
        }
        // A text that is empty after the strip still clears an older one, but does not allocate
        // the side record.
        if (*text || extra_)
            GetExtra().listText = text;
    }
    if (count == 0 || !bytes)
        return;
    if (!hasResult_) {
        uint8_t* to = bytes_.small;
        if (count > kInlineBytes)
            to = bytes_.large = new uint8_t[count];
        std::memcpy(to, bytes, count);
        byteCount_ = count;
        hasResult_ = true;
    } else {
        GetExtra().later.emplace_back(bytes, bytes + count);
    }
}

OgAsmSource::OgAsmSource(OgAsmSource&& other) noexcept
    : text(std::move(other.text)), preparedItem(other.preparedItem),
      inlineFlag(other.inlineFlag), hasResult_(other.hasResult_), byteCount_(other.byteCount_),
      bytes_(other.bytes_), extra_(std::move(other.extra_)) {
    other.hasResult_ = false;
    other.byteCount_ = 0;
}

OgAsmSource& OgAsmSource::operator=(OgAsmSource&& other) noexcept {
    if (this == &other)
        return *this;
    // The old heap buffer must go before bytes_ is overwritten, which is also why self-assignment
    // returns early.
    if (byteCount_ > kInlineBytes)
        delete[] bytes_.large;
    text = std::move(other.text);
    preparedItem = other.preparedItem;
    inlineFlag = other.inlineFlag;
    hasResult_ = other.hasResult_;
    byteCount_ = other.byteCount_;
    bytes_ = other.bytes_;
    extra_ = std::move(other.extra_);
    other.hasResult_ = false;
    other.byteCount_ = 0;
    return *this;
}

OgAsmSource::~OgAsmSource() {
    if (byteCount_ > kInlineBytes)
        delete[] bytes_.large;
}

OgAsmSource::Extra& OgAsmSource::GetExtra() {
    if (!extra_)
        extra_ = std::make_unique<Extra>();
    return *extra_;
}

const std::vector<std::vector<uint8_t>>& OgAsmSource::LaterBytes() const {
    // A static empty list lets the returned reference stay valid for items without a side record.
    static const std::vector<std::vector<uint8_t>> none;
    return extra_ ? extra_->later : none;
}

const std::string& OgAsmSource::ListText() const {
    static const std::string none;
    return extra_ ? extra_->listText : none;
}
