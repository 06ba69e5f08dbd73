#pragma once

#include "cmdline/ClArg.h"
#include "cmdline/ClLine.h"
#include "output/OgSourceLineSequence.h"

#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

// A command-file option over files held in memory. A name that is not found is
// tried again with ".xcl"; a file that does not exist throws NoSuchFile.
class MemoryCommandFileArg : public ClCommandFileArg {
public:
    struct NoSuchFile {
        std::string name;
    };

    MemoryCommandFileArg()
        : ClCommandFileArg(nullptr, 'f', "file", "Read command line options from file") {}

    std::map<std::string, std::string> files;
    std::vector<std::string> opened;

    std::unique_ptr<std::istream> OpenCommandFile(const ClToken& fileName,
                                                  GeRcRef<DiFile>& file) override {
        std::string name = fileName.text;
        if (!files.count(name))
            name += ".xcl";
        auto it = files.find(name);
        if (it == files.end())
            throw NoSuchFile{fileName.text};
        opened.push_back(name);
        file = new DiFile(name, 0, 0);
        return std::make_unique<std::istringstream>(it->second);
    }
};

// "file:line:column-line:column" of a range, "-" for the empty range.
inline std::string Where(const DiSourceRange& range) {
    if (range.IsEmpty())
        return "-";
    DiSourcePosition s = range.Start();
    DiSourcePosition e = range.End();
    std::ostringstream os;
    os << (s.File() ? s.File()->Name() : "?") << ':' << s.Line() << ':' << s.Column() << '-';
    if (e.File() != s.File())
        os << (e.File() ? e.File()->Name() : "?") << ':';
    os << e.Line() << ':' << e.Column();
    return os.str();
}

// The texts of words joined by '|'.
inline std::string Texts(const std::list<ClToken>& tokens) {
    std::string s;
    bool first = true;
    for (const ClToken& t : tokens) {
        if (!first)
            s += '|';
        s += t.text;
        first = false;
    }
    return s;
}

// Tokens with real places in a file "pos.txt" of many lines.
class PlacedTokens {
public:
    PlacedTokens() : builder_(sequence_) {
        builder_.EnterFile(0, 0, GeRcRef<DiFile>(new DiFile("pos.txt", 0, 1000)));
    }
    ClToken At(const std::string& text, uint32_t line, uint32_t column) const {
        uint32_t endColumn = column + static_cast<uint32_t>(text.size()) - 1;
        return ClToken{text, DiSourceRange(DiSourcePosition(line, column, &sequence_),
                                           DiSourcePosition(line, endColumn, &sequence_))};
    }

private:
    OgSourceLineSequence sequence_;
    OgSourceLineSequence::Builder builder_;
};
