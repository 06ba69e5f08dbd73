// Checks that each file is one whole Pelix object module as the compiler
// writes it: a program (01) or, with --library, a library module (00) header,
// processor 0Ah, language 03h and 10h next, every record well formed, and the
// checksum of every byte before it, high byte first, followed by FFh; call
// frame blocks decode to their ends and refer only to blocks before them.
// Prints one line per file; exit 0 when every file passes, 1 otherwise.

#include "PelixReader.h"

#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

bool Check(const char* name, bool library, std::string& result) {
    std::ifstream in(name, std::ios::binary);
    if (!in) {
        result = "cannot be read";
        return false;
    }
    std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)),
                               std::istreambuf_iterator<char>());
    const uint8_t head[] = {static_cast<uint8_t>(library ? 0x00 : 0x01), 0x0A, 0x03, 0x10};
    if (bytes.size() < sizeof head || std::memcmp(bytes.data(), head, sizeof head) != 0) {
        char text[64];
        std::snprintf(text, sizeof text, "does not start with %02X 0A 03 10", head[0]);
        result = text;
        return false;
    }
    pelix::Module module;
    if (!pelix::Read(bytes, true, module, result))
        return false;
    if (!module.closed) {
        result = "no FF after the checksum";
        return false;
    }
    pelix::CallFrames frames;
    if (!pelix::CallFrameRecords(module, frames, result))
        return false;
    result = "module " + module.name + ", " + std::to_string(module.records.size()) +
             " records, " + std::to_string(bytes.size()) + " bytes";
    return true;
}

} // namespace

int main(int argc, char** argv) {
    bool library = false;
    int files = 0, failed = 0;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--library") == 0) {
            library = true;
            continue;
        }
        ++files;
        std::string result;
        bool ok = Check(argv[i], library, result);
        std::printf("%s %s: %s\n", ok ? "ok" : "bad", argv[i], result.c_str());
        failed += ok ? 0 : 1;
    }
    if (files == 0) {
        std::fprintf(stderr, "usage: objcheck [--library] OBJECT...\n");
        return 2;
    }
    return failed ? 1 : 0;
}
