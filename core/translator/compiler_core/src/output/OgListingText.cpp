#include "output/OgListingText.h"

#include <sstream>

std::string OgExpandTabs(const std::string& text) {
    if (text.find('\t') == std::string::npos)
        return text;
    std::string expanded;
    for (char c : text) {
        if (c == '\t')
            expanded.append(8 - expanded.size() % 8, ' ');
        else
            expanded += c;
    }
    return expanded;
}

bool OgPositionLess(const DiSourcePosition& a, const DiSourcePosition& b) {
    if (b.IsNone())
        return !a.IsNone();
    if (a.IsNone())
        return false;
    return a.Less(b);
}

std::string OgHex(uint32_t value) {
    std::ostringstream os;
    os << std::hex << value;
    return os.str();
}
