#pragma once
// The source line sequence record of a Pelix module: the source files with
// their directories, and the structure of the line sequence (files entered,
// left, line directives) as a small program that rebuilds the numbering.

#include "output/pelix/OgPelixFields.h"
#include "parser/DiSourcePosition.h"

#include <cstdint>
#include <map>
#include <unordered_map>
#include <string>
#include <vector>

class OgPelixSourceLineSequenceA {
public:
    // Collects every file that the sequence enters or changes to, in the
    // order of their first appearance.
    class FileCollector : public DiSourceLineSequence::Builder {
    public:
        void EnterFile(uint32_t line, uint32_t mark, GeRcRef<DiFile> file) override;
        void LeaveFile() override {}
        void ChangeFile(uint32_t line, GeRcRef<DiFile> file, uint32_t firstLine) override;

        const std::vector<DiFile*>& Files() const { return files_; }

    private:
        void Add(DiFile* file);
        std::vector<DiFile*> files_;
        // Lookup only; the order is that of files_.
        std::unordered_map<DiFile*, uint32_t> seen_;
    };

    // Writes each builder call as one operation of the program.
    class SeqInstr : public DiSourceLineSequence::Builder {
    public:
        SeqInstr(const std::unordered_map<DiFile*, uint32_t>& indices, PelixBuffer& out)
            : indices_(indices), out_(out) {}
        void EnterFile(uint32_t line, uint32_t mark, GeRcRef<DiFile> file) override;
        void LeaveFile() override;
        void ChangeFile(uint32_t line, GeRcRef<DiFile> file, uint32_t firstLine) override;

    private:
        uint32_t IndexOf(DiFile* file) const;
        const std::unordered_map<DiFile*, uint32_t>& indices_;
        PelixBuffer& out_;
    };

    // Appends the record (tag, length, body) for the sequence to out; the
    // index of each file goes to indices when given.
    static void Write(const DiSourceLineSequence& sequence, PelixBuffer& out,
                      std::unordered_map<DiFile*, uint32_t>* indices = nullptr);

    // A file name split at its last '/' or '\': the directory with that
    // character, and the base name.
    static std::pair<std::string, std::string> SplitName(const std::string& name);
};
