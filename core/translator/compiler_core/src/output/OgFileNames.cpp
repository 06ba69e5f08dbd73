#include "output/OgFileNames.h"

#include <filesystem>

namespace fs = std::filesystem;

std::string PaTemplateDirName(const std::string& value, const std::string& baseName,
                              const std::string& extension) {
    std::string defaultName = fs::path(baseName).stem().string() + "." + extension;
    if (value.empty())
        return defaultName;
    if (value == "-")
        return value;
    std::error_code ec;
    char last = value.back();
    if (last == '/' || last == '\\')
        return value + defaultName;
    if (fs::is_directory(value, ec))
        return (fs::path(value) / defaultName).string();
    if (!fs::path(value).has_extension())
        return value + "." + extension;
    return value;
}

std::string PaDefaultModuleName(const std::string& sourceName) {
    return fs::path(sourceName).stem().string();
}
