#include "output/OgAsmSource.h"

void OgAsmSource::SetResult(uint32_t count, const uint8_t* bytes, const char* listText) {
    if (listText && *listText) {
        const char* text = listText;
        if (text[0] == 2) {
            ++text;
            if (*text)
                ++text;
        }
        listText_ = text;
    }
    if (count == 0 || !bytes)
        return;
    std::vector<uint8_t> data(bytes, bytes + count);
    if (!hasResult_) {
        bytes_ = std::move(data);
        hasResult_ = true;
    } else {
        later_.push_back(std::move(data));
    }
}
