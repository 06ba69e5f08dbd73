#include "output/OgListingText.h"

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
