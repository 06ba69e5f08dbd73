// DWARF 2 line number tables and the macro table.
#include "output/elf/ElfLineInfo.h"

#include "output/OgSourceRangeMap.h"
#include "output/pelix/OgPelixFields.h"
#include "parser/DiSourcePosition.h"

#include <algorithm>
#include <set>

namespace {

// A file name split at its last slash or backslash.
std::pair<std::string, std::string> SplitName(const std::string& name) {
    size_t cut = name.find_last_of("/\\");
    if (cut == std::string::npos)
        return {std::string(), name};
    return {name.substr(0, cut + 1), name.substr(cut + 1)};
}

} // namespace

uint32_t ElfLineFiles::Add(const DiFile* file) {
    auto [at, added] = numbers_.try_emplace(file, 0);
    if (added) {
        files_.push_back(file);
        at->second = static_cast<uint32_t>(files_.size());
    }
    return at->second;
}

uint32_t ElfLineFiles::Find(const DiFile* file) const {
    auto at = numbers_.find(file);
    return at == numbers_.end() ? 0 : at->second;
}

std::vector<uint8_t> ElfLineFiles::HeaderBody(uint8_t minimumInstructionLength) const {
    std::vector<uint8_t> out{minimumInstructionLength, 1, ElfLineParameters::kLineBase,
                             ElfLineParameters::kLineRange, ElfLineParameters::kOpcodeBase,
                             0, 1, 1, 1, 1, 0, 0, 0, 0};
    std::set<std::string> directories;
    for (const DiFile* file : files_) {
        std::string directory = SplitName(file->Name()).first;
        if (!directory.empty())
            directories.insert(directory);
    }
    for (const std::string& directory : directories) {
        out.insert(out.end(), directory.begin(), directory.end());
        out.push_back(0);
    }
    out.push_back(0);
    for (const DiFile* file : files_) {
        auto [directory, base] = SplitName(file->Name());
        out.insert(out.end(), base.begin(), base.end());
        out.push_back(0);
        uint64_t number = 0;
        if (!directory.empty())
            number = static_cast<uint64_t>(std::distance(directories.begin(),
                                                         directories.find(directory))) + 1;
        PelixPutLeb(number, out);
        PelixPutLeb(file->ModificationTime(), out);
        PelixPutLeb(0, out);
    }
    out.push_back(0);
    return out;
}

// --- Section tables ---------------------------------------------------------------

void ElfLineSectionWriter::AddRows(const OgSourceRangeMap& info, uint32_t baseOffset) {
    SetMinimumInstructionLength(static_cast<uint8_t>(info.AddressUnit()));
    for (uint32_t n = 0; n < info.StatementCount(); ++n) {
        const DiSourceRange& range = info.Statement(n).primary;
        if (range.IsEmpty())
            continue;
        DiSourcePosition start = range.Start();
        if (start.IsNone() || !start.Sequence())
            continue;
        AddRow(baseOffset + info.CodeOffset(n), start.File(), start.Line(), start.Column());
    }
}

void ElfLineSectionWriter::AddRow(uint32_t address, const DiFile* file, uint32_t line,
                                  uint32_t column) {
    started_ = true;
    uint32_t number = file ? files_.Add(file) : fileNumber_;
    if (number != fileNumber_) {
        program_.Byte(4);
        program_.Uleb(number);
        fileNumber_ = number;
    }
    if (column != 0) {
        program_.Byte(5);
        program_.Uleb(column);
    }
    int64_t l = static_cast<int64_t>(line) - line_;
    uint32_t a = (address - address_) / minimumLength_;
    if (l < 0 || l > 4) {
        program_.Byte(3);
        program_.Sleb(l < 0 ? l : l - 4);
        l = l < 0 ? 0 : 4;
    }
    constexpr uint32_t base = ElfLineParameters::kOpcodeBase, range = ElfLineParameters::kLineRange;
    constexpr uint32_t f = (255 - base) / range;
    if (a < 256 && base + l + range * a <= 255) {
        program_.Byte(static_cast<uint8_t>(base + l + range * a));
    } else if (a - f < 256 && base + l + range * (a - f) <= 255) {
        program_.Byte(8);
        program_.Byte(static_cast<uint8_t>(base + l + range * (a - f)));
    } else {
        uint32_t g = base + l + range * f <= 255 ? f : f - 1;
        program_.Byte(2);
        program_.Uleb(a - g);
        program_.Byte(static_cast<uint8_t>(base + l + range * g));
    }
    address_ = address;
    line_ = line;
}

void ElfLineSectionWriter::Finish(uint32_t endOffset) {
    if (finished_)
        return;
    finished_ = true;
    if (address_ != endOffset) {
        program_.Byte(2);
        program_.Uleb((endOffset - address_) / minimumLength_);
    }
    program_.Byte(0);
    program_.Byte(1);
    program_.Byte(1);
    std::vector<uint8_t> header = files_.HeaderBody(minimumLength_);
    ElfByteStream& out = lineSection_->contents;
    uint32_t prefix = 2 + 4 + static_cast<uint32_t>(header.size());
    out.Word32(prefix + 7 + static_cast<uint32_t>(program_.Size()));
    out.Word16(2);
    out.Word32(static_cast<uint32_t>(header.size()));
    out.Bytes(header);
    out.Byte(0);
    out.Byte(5);
    out.Byte(2);
    file_.AddRelocation(lineSection_, static_cast<uint32_t>(out.Size()), relocationType_,
                        file_.SectionSymbol(code_));
    out.Word32(0);
    out.Bytes(program_.Data());
    out.PadTo(4);
}

// --- The module table -------------------------------------------------------------

namespace {

class FileCollector : public DiSourceLineSequence::Builder {
public:
    void EnterFile(uint32_t, uint32_t, GeRcRef<DiFile> file) override { Add(file.Get()); }
    void LeaveFile() override {}
    void ChangeFile(uint32_t, GeRcRef<DiFile> file, uint32_t) override { Add(file.Get()); }
    void Add(DiFile* file) {
        if (file && seen_.insert(file).second)
            files_.push_back(file);
    }
    std::vector<DiFile*> files_;
    std::set<const DiFile*> seen_;
};

} // namespace

ElfGenericLineInfo::ElfGenericLineInfo(ElfObjectFile& file, const DiSourceLineSequence* lines)
    : section_(file.AddSection(".debug_line", 1, false, 0, 0)) {
    FileCollector collector;
    if (lines)
        lines->ForEachFile(collector);
    std::stable_sort(collector.files_.begin(), collector.files_.end(),
                     [](const DiFile* a, const DiFile* b) { return a->Name() < b->Name(); });
    for (DiFile* f : collector.files_)
        files_.Add(f);
    std::vector<uint8_t> header = files_.HeaderBody(1);
    ElfByteStream& out = section_->contents;
    out.Word32(2 + 4 + static_cast<uint32_t>(header.size()));
    out.Word16(2);
    out.Word32(static_cast<uint32_t>(header.size()));
    out.Bytes(header);
    out.PadTo(4);
}

// --- The macro table --------------------------------------------------------------

namespace {

// The file events of the line sequence with the sequence numbers at which
// they happen: a file's lines follow the line of its parent at which it is
// entered, and its end follows its last line and those of its children.
class FileEvents : public DiSourceLineSequence::Builder {
public:
    struct Event {
        uint32_t sequence;
        uint8_t kind; // 3 start of file, 4 end of file
        uint32_t line;
        const DiFile* file;
    };

    void EnterFile(uint32_t line, uint32_t, GeRcRef<DiFile> file) override {
        uint32_t start = open_.empty() ? next_ : open_.back().start + open_.back().children + line;
        files_.push_back(file);
        open_.push_back(Open{start, 0, file.Get()});
        events_.push_back(Event{start, 3, line, file.Get()});
    }
    void LeaveFile() override {
        if (open_.empty())
            return;
        Open top = open_.back();
        open_.pop_back();
        uint32_t span = (top.file ? top.file->LastLine() : 0) + top.children;
        events_.push_back(Event{top.start + span, 4, 0, top.file});
        if (open_.empty())
            next_ = top.start + span;
        else
            open_.back().children += span;
    }
    void ChangeFile(uint32_t, GeRcRef<DiFile> file, uint32_t) override { files_.push_back(file); }

    std::vector<Event> events_;

private:
    struct Open {
        uint32_t start;
        uint32_t children;
        const DiFile* file;
    };
    std::vector<Open> open_;
    std::vector<GeRcRef<DiFile>> files_;
    uint32_t next_ = 1;
};

class MacInfoGenerator : public DiDebugStuffEnumerator {
public:
    MacInfoGenerator(ElfByteStream& out, std::vector<FileEvents::Event>& events,
                     ElfOutputLineInfoHolder& table)
        : out_(out), events_(events), table_(table) {}

    void AddSymbol(PaSymbol*) override {}
    void AddMacroDefinition(const std::string& name, const std::string& parameters,
                            const std::string& body, const DiSourceRange& range) override {
        DiSourcePosition at = range.Start();
        EmitEventsBefore(at.Number());
        out_.Byte(1);
        out_.Uleb(at.Sequence() ? at.Line() : 0);
        out_.String(name + parameters + " " + body);
    }
    void AddMacroUndef(const std::string& name, const DiSourceRange& range) override {
        DiSourcePosition at = range.Start();
        EmitEventsBefore(at.Number());
        out_.Byte(2);
        out_.Uleb(at.Sequence() ? at.Line() : 0);
        out_.String(name);
    }
    void EmitEventsBefore(uint64_t sequence) {
        for (; next_ < events_.size() && events_[next_].sequence <= sequence; ++next_)
            Emit(events_[next_]);
    }
    void Emit(const FileEvents::Event& e) {
        out_.Byte(e.kind);
        if (e.kind == 3) {
            out_.Uleb(e.line);
            out_.Uleb(table_.FileNumber(e.file));
        }
    }

private:
    ElfByteStream& out_;
    std::vector<FileEvents::Event>& events_;
    ElfOutputLineInfoHolder& table_;
    size_t next_ = 0;
};

} // namespace

void ElfWriteMacInfo(ElfSection& section, const DiSourceLineSequence* lines,
                     const DiDebugStuff* debug, ElfOutputLineInfoHolder& moduleTable) {
    FileEvents events;
    if (lines)
        lines->ForEachFile(events);
    std::stable_sort(events.events_.begin(), events.events_.end(),
                     [](const FileEvents::Event& a, const FileEvents::Event& b) {
                         return a.sequence < b.sequence;
                     });
    MacInfoGenerator generator(section.contents, events.events_, moduleTable);
    if (debug)
        debug->Enumerate(generator);
    generator.EmitEventsBefore(UINT64_MAX);
    section.contents.Byte(0);
    section.contents.PadTo(4);
}
