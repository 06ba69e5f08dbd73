#include "output/OgFileNames.h"

#include "parser/qor/host_envir.h"

#include <filesystem>
#include <vector>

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

namespace {

struct ClaimedOutput {
    std::string name;
    a_file_key key;
};

std::vector<std::string>& CommandFiles() {
    static std::vector<std::string> files;
    return files;
}

std::vector<ClaimedOutput>& ClaimedOutputs() {
    static std::vector<ClaimedOutput> outputs;
    return outputs;
}

std::string Refusal(const std::string& output, const char* what) {
    return "output file \"" + output + "\" is " + what;
}

} // namespace

void OgNoteCommandFile(const std::string& name) { CommandFiles().push_back(name); }

std::string OgClaimOutputFile(const std::string& output, const std::list<std::string>& sources) {
    if (output == "-")
        return std::string();
    for (const std::string& source : sources) {
        if (source != "-" && file_names_equal(output.c_str(), source.c_str()))
            return Refusal(output, "the source file");
    }
    for (const std::string& file : CommandFiles()) {
        if (file_names_equal(output.c_str(), file.c_str()))
            return Refusal(output, "a command file");
    }
    a_file_key key = file_key_of(output.c_str());
    if (key.has_identity)
        ClaimedOutputs().push_back({output, key});
    return std::string();
}

const std::string* OgOutputFileAt(uint64_t device, uint64_t inode) {
    for (const ClaimedOutput& output : ClaimedOutputs()) {
        if (output.key.device == device && output.key.inode == inode)
            return &output.name;
    }
    return nullptr;
}
