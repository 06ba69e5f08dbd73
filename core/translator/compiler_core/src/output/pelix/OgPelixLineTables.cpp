/*
 * Builds the source line sequence record by replaying the sequence twice: once to gather its
 * distinct files, and once to write its operations. Two passes are needed because operations name
 * files by index, and the indices are known only after the files are sorted by name. The body
 * grows in a buffer of its own so that its length can precede it.
 */
#include "output/pelix/OgPelixLineTables.h"

#include <algorithm>

void OgPelixSourceLineSequenceA::FileCollector::Add(DiFile* file) {
    if (!file)
        return;
    // The insertion succeeds only at a file's first appearance, so a file entered repeatedly is
    // listed once.
    if (seen_.emplace(file, static_cast<uint32_t>(files_.size())).second)
        files_.push_back(file);
}

void OgPelixSourceLineSequenceA::FileCollector::EnterFile(uint32_t, uint32_t,
                                                          GeRcRef<DiFile> file) {
    Add(file.Get());
}

void OgPelixSourceLineSequenceA::FileCollector::ChangeFile(uint32_t, GeRcRef<DiFile> file,
                                                           uint32_t) {
    Add(file.Get());
}

uint32_t OgPelixSourceLineSequenceA::SeqInstr::IndexOf(DiFile* file) const {
    auto it = indices_.find(file);
    // The collector has seen the same sequence, so its files are found here; a null file, which it
    // skips, gets 0.
    return it == indices_.end() ? 0 : it->second;
}

void OgPelixSourceLineSequenceA::SeqInstr::EnterFile(uint32_t line, uint32_t mark,
                                                     GeRcRef<DiFile> file) {
    // Without a mark the shorter operation 1 is enough; operation 4 carries the mark between the
    // line and the file index.
    if (mark == 0) {
        PelixPutByte(1, out_);
        PelixPutLeb(line, out_);
    } else {
        PelixPutByte(4, out_);
        PelixPutLeb(line, out_);
        PelixPutLeb(mark, out_);
    }
    PelixPutLeb(IndexOf(file.Get()), out_);
}

void OgPelixSourceLineSequenceA::SeqInstr::LeaveFile() {
    PelixPutByte(2, out_);
}

void OgPelixSourceLineSequenceA::SeqInstr::ChangeFile(uint32_t line, GeRcRef<DiFile> file,
                                                      uint32_t firstLine) {
    PelixPutByte(3, out_);
    PelixPutLeb(line, out_);
    PelixPutLeb(IndexOf(file.Get()), out_);
    PelixPutLeb(firstLine, out_);
}

std::pair<std::string, std::string>
OgPelixSourceLineSequenceA::SplitName(const std::string& name) {
    // "lib/a.h" gives "lib/" and "a.h"; a name without a separator gets an empty directory.
    size_t cut = name.find_last_of("/\\");
    if (cut == std::string::npos)
        return {std::string(), name};
    return {name.substr(0, cut + 1), name.substr(cut + 1)};
}

void OgPelixSourceLineSequenceA::Write(const DiSourceLineSequence& sequence, PelixBuffer& out,
                                       std::unordered_map<DiFile*, uint32_t>* fileIndices) {
    FileCollector collector;
    sequence.ForEachFile(collector);
    std::vector<DiFile*> files = collector.Files();
    // Compares names, not pointers, and is stable, so the numbering does not depend on addresses.
    std::stable_sort(files.begin(), files.end(),
                     [](const DiFile* a, const DiFile* b) { return a->Name() < b->Name(); });
    std::unordered_map<DiFile*, uint32_t> indices;
    std::map<std::string, uint64_t> directories;
    for (size_t i = 0; i < files.size(); ++i) {
        indices.emplace(files[i], static_cast<uint32_t>(i));
        std::string directory = SplitName(files[i]->Name()).first;
        if (!directory.empty())
            directories.emplace(directory, 0);
    }
    // Directories are numbered from 1 in the map's sorted order, which is also the order they are
    // written in; 0 is left for files without one.
    uint64_t next = 0;
    for (auto& [directory, number] : directories)
        number = ++next;

    PelixBuffer body;
    PelixPutLeb(directories.size(), body);
    for (const auto& [directory, number] : directories)
        PelixPutStringLeb(directory, body);
    PelixPutLeb(files.size(), body);
    for (DiFile* file : files) {
        auto [directory, base] = SplitName(file->Name());
        uint64_t number = directory.empty() ? 0 : directories.at(directory);
        PelixPutLeb(0, body);
        PelixPutStringLeb(base, body);
        PelixPutLeb(number, body);
        PelixPutTimestamp(static_cast<std::time_t>(file->ModificationTime()), body);
        PelixPutLeb(file->LastLine(), body);
    }
    SeqInstr program(indices, body);
    sequence.ForEachFile(program);

    out << PelixByte{0xD6} << PelixLeb{body.size()};
    out.insert(out.end(), body.begin(), body.end());
    // Moved only now because the program above refers to this map.
    if (fileIndices)
        *fileIndices = std::move(indices);
}
