#include "output/OgAsmSource.h"

void OgAsmSource::SetResult(uint32_t count, const uint8_t* bytes, const char* listText) {
    if (listText && *listText) {
        const char* text = listText;
        if (text[0] == 2) {
            ++text;
            if (*text)
                ++text;
        }
        if (*text || extra_)
            GetExtra().listText = text;
    }
    if (count == 0 || !bytes)
        return;
    std::vector<uint8_t> data(bytes, bytes + count);
    if (!hasResult_) {
        bytes_ = std::move(data);
        hasResult_ = true;
    } else {
        GetExtra().later.push_back(std::move(data));
    }
}

OgAsmSource::Extra& OgAsmSource::GetExtra() {
    if (!extra_)
        extra_ = std::make_unique<Extra>();
    return *extra_;
}

const std::vector<std::vector<uint8_t>>& OgAsmSource::LaterBytes() const {
    static const std::vector<std::vector<uint8_t>> none;
    return extra_ ? extra_->later : none;
}

const std::string& OgAsmSource::ListText() const {
    static const std::string none;
    return extra_ ? extra_->listText : none;
}
