// Linking and running Pelix objects in the simulator. The object reading and
// the expression programs are the test reader's (tests/pelix).
#include "sim/SimLoader.h"

#include "PelixReader.h"

#include <algorithm>
#include <fstream>
#include <iterator>
#include <set>

namespace {

// Links Pelix modules into one image and runs it on the simulated core. SimLink reads the files,
// merges relocatable segments of one name, gives them addresses, settles the publics and loads the
// bytes into one map, from which it cuts the RAM picture and the runs of code words. SimRunImage
// installs that image, runs the DIFUNCT routines, then main, then the end routine if there is one,
// and checks the stack and the preserved accumulators as it steps. The two halves meet in the halt
// and trap words behind the code, which the run loop recognises by address.
constexpr uint32_t kCodeStore = 0x1000000; // Memory keys of code bytes
constexpr bool kIndexMode = true;           // the compiler writes LEB128 indices

// A segment name that has one of these types in one module and another type elsewhere fails the
// link.
bool IsCodeType(uint8_t type) { return type == 1 || type == 0x0E || type == 0x0F || type == 0x10; }
// Segments of these types join the code only when the runtime model gives __const_in_code as 1;
// otherwise they are placed in RAM like other data.
bool IsConstType(uint8_t type) {
    return type == 7 || type == 0x0A || type == 0x0B || type == 0x0D;
}

// compare cuts the range at the end of s, so an s shorter than head compares unequal.
bool StartsWith(const std::string& s, const std::string& head) {
    return s.compare(0, head.size(), head) == 0;
}
// The length is tested first because the subtraction would wrap for an s shorter than tail, and
// compare would throw.
bool EndsWith(const std::string& s, const std::string& tail) {
    return s.size() >= tail.size() && s.compare(s.size() - tail.size(), tail.size(), tail) == 0;
}

// The loop runs at least once so that zero gets a digit: 0 becomes 0h, 0x1A becomes 1Ah.
std::string Hex(uint32_t value) {
    static const char digits[] = "0123456789ABCDEF";
    std::string text;
    do {
        text.insert(text.begin(), digits[value & 15]);
        value >>= 4;
    } while (value);
    return text + "h";
}

// What is kept of one file through the link. Its position in the inputs vector identifies it
// elsewhere: Linked::parts, Linked::placed, the definers of publics and the library flags use that
// number.
struct Input {
    std::string file;
    pelix::Module module;
    bool littleEndian = true;
    std::vector<pelix::Segment> segments;
    // Segment index to size in bytes; a segment without an entry counts as empty.
    std::map<uint64_t, uint32_t> sizes;
    std::vector<pelix::Symbol> symbols;
    // Filled once all segments are placed and all publics are known, then handed to pelix::Load.
    pelix::LoadContext context;
};

// One linked segment: where each module's part of it lies.
struct Linked {
    std::string name;
    uint8_t type = 0;
    uint32_t alignment = 1;
    // The end is exclusive. It covers the padding between parts but none after the last.
    uint32_t begin = 0, end = 0;
    std::vector<std::pair<size_t, uint32_t>> parts; // input, size
    std::map<size_t, uint32_t> placed;              // input to value of its part
};

// Rounds up to a multiple of alignment, which must not be zero: 5 with alignment 4 gives (5 + 3) /
// 4 * 4 = 8, and 8 stays 8.
uint32_t Align(uint32_t value, uint32_t alignment) {
    return (value + alignment - 1) / alignment * alignment;
}

// The order of the data segments: DATA8 first (its addresses must fit 8
// bits), then DATA9, then everything else in the order first met.
int DataRank(const std::string& name) {
    if (StartsWith(name, "DATA8_"))
        return 0;
    if (StartsWith(name, "DATA9_"))
        return 1;
    return 2;
}

// The source text of a statement row: its lines, the first from its start
// column, the last up to its end column; empty when the file cannot be read.
std::string RowText(const pelix::LineTable& table, const pelix::StatementRow& row,
                    std::map<std::string, std::vector<std::string>>& sources) {
    int64_t file = -1, line = -1;
    if (!pelix::LineOf(table, static_cast<uint64_t>(row.start), file, line) || file < 0 ||
        static_cast<size_t>(file) >= table.files.size())
        return std::string();
    const pelix::LineFile& entry = table.files[size_t(file)];
    std::string path = entry.name;
    // Directory numbers count from 1, and 0 means none. The two strings are joined without adding
    // a separator.
    if (!path.empty() && path[0] != '/' && entry.directory > 0 &&
        entry.directory <= table.directories.size())
        path = table.directories[entry.directory - 1] + path;
    auto found = sources.find(path);
    // Each file is read once. One that cannot be opened is kept as an empty list, so later rows
    // find no lines and do not try it again.
    if (found == sources.end()) {
        std::vector<std::string> lines;
        std::ifstream in(path);
        for (std::string text; std::getline(in, text);)
            lines.push_back(text);
        found = sources.emplace(path, std::move(lines)).first;
    }
    const std::vector<std::string>& lines = found->second;
    // A range of no columns (code of a macro's expansion) stands for its line.
    bool whole = row.lines == 0 && row.endColumn <= row.startColumn;
    std::string text;
    for (uint64_t n = 0; n <= row.lines; ++n) {
        size_t index = size_t(line) + n - 1;
        if (index >= lines.size())
            break;
        std::string piece = lines[index];
        if (whole) {
            text += piece + "\n";
            break;
        }
        // The end is cut before the start because both columns count from the beginning of the
        // line. For columns 5 to 9 of one line, the first 9 characters are kept and then 4
        // dropped, leaving 5. An end column of 0 cuts nothing.
        if (n == row.lines && row.endColumn > 0 && size_t(row.endColumn) < piece.size())
            piece = piece.substr(0, size_t(row.endColumn));
        if (n == 0 && row.startColumn > 1)
            piece = size_t(row.startColumn - 1) < piece.size() ? piece.substr(size_t(row.startColumn - 1))
                                                               : std::string();
        text += piece + "\n";
    }
    return text;
}

// The register names of a register location descriptor of the module.
std::vector<std::string> RegisterNames(const pelix::CallFrames& frames, uint64_t descriptor) {
    std::vector<std::string> names;
    if (descriptor >= frames.locations.size())
        return names;
    const pelix::CfiRegisterLocation& location = frames.locations[descriptor];
    // Finds a block by its index field, not by its position; null when there is none of that
    // number.
    auto block = [&](uint64_t index) -> const pelix::CfiNames* {
        for (const pelix::CfiNames& n : frames.names)
            if (n.index == index)
                return &n;
        return nullptr;
    };
    for (uint64_t part : location.parts) {
        // A block numbers its resources from firstResource; a part it does not cover is looked up
        // in its base block. base holds an index plus one, so 3 leads to block 2 and 0 ends the
        // chain. A part found nowhere adds no name, so the result may be shorter than the list of
        // parts.
        for (const pelix::CfiNames* n = block(location.names); n;
             n = n->base ? block(n->base - 1) : nullptr)
            if (part >= n->firstResource && part - n->firstResource < n->resources.size()) {
                names.push_back(n->resources[part - n->firstResource].name);
                break;
            }
    }
    return names;
}

} // namespace

// The order of the steps matters: segments get addresses when every file has been read, publics
// need those addresses, and loading needs the publics. The first problem ends the link with false
// and a text in error, leaving image partly filled. callFrames and locations ask for the optional
// frame and variable records. library runs parallel to files; a file beyond its end counts as not
// from a library.
bool SimLink(const std::vector<std::string>& files, SimCore core, const SimLayout& layout,
             SimImage& image, std::string& error, bool callFrames, bool locations,
             const std::vector<bool>& library) {
    image = SimImage();
    image.core = core;
    image.layout = layout;
    std::vector<Input> inputs(files.size());
    for (size_t i = 0; i < files.size(); ++i) {
        Input& in = inputs[i];
        in.file = files[i];
        std::ifstream stream(in.file, std::ios::binary);
        if (!stream) {
            error = in.file + ": cannot be read";
            return false;
        }
        std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(stream)),
                                   std::istreambuf_iterator<char>());
        // A closed module ends with its checksum and FFh: check it before the
        // records, so that a changed byte is reported as such.
        const size_t n = bytes.size();
        // The checksum stands high byte first in the two bytes before the FFh and covers what
        // precedes it, hence n - 3. Input that does not end in FFh skips this test and is left to
        // pelix::Read.
        if (n >= 3 && bytes[n - 1] == 0xFF &&
            pelix::Checksum(bytes.data(), n - 3) != ((bytes[n - 3] << 8) | bytes[n - 2])) {
            error = in.file + ": checksum mismatch";
            return false;
        }
        std::string why;
        if (!pelix::Read(bytes, kIndexMode, in.module, why)) {
            error = in.file + ": " + why;
            return false;
        }
        in.littleEndian = (in.module.processor & 1) != 0;
        in.segments = pelix::Segments(in.module, kIndexMode);
        in.sizes = pelix::Sizes(in.module, kIndexMode);
        in.symbols = pelix::Symbols(in.module, kIndexMode);
    }

    // The runtime models must agree on every key that two modules share.
    std::map<std::string, std::pair<std::string, size_t>> model;
    for (size_t i = 0; i < inputs.size(); ++i)
        for (const auto& [key, value] : pelix::RuntimeModel(inputs[i].module)) {
            auto [it, fresh] = model.emplace(key, std::make_pair(value, i));
            if (!fresh && it->second.first != value) {
                error = "runtime model attribute " + key + " is \"" + it->second.first +
                        "\" in " + inputs[it->second.second].file + " but \"" + value + "\" in " +
                        inputs[i].file;
                return false;
            }
        }
    for (const auto& [key, value] : model)
        image.runtimeModel[key] = value.first;
    // count comes first so that operator[] does not add an empty entry to the model.
    const bool constInCode = model.count("__const_in_code") && model["__const_in_code"].first == "1";

    // Gather the relocatable segments by name.
    std::vector<Linked> linked;
    std::map<std::string, size_t> byName;
    for (size_t i = 0; i < inputs.size(); ++i)
        for (const pelix::Segment& s : inputs[i].segments) {
            if (s.absolute)
                continue;
            // linked.size() is the position the new element is about to take, so a name met for
            // the first time maps to what is pushed next.
            auto [it, fresh] = byName.emplace(s.name, linked.size());
            if (fresh) {
                linked.push_back(Linked());
                linked.back().name = s.name;
                linked.back().type = s.type;
            }
            // Taken after push_back, which may move the elements and leave an earlier reference
            // dangling.
            Linked& l = linked[it->second];
            if (IsCodeType(l.type) != IsCodeType(s.type)) {
                error = "segment " + s.name + " is code in one module and data in another";
                return false;
            }
            // The low five bits of the flags give the alignment as a power of two: 2 means 1 << 2
            // = 4 bytes. The merged segment takes the strictest alignment of its parts.
            l.alignment = std::max(l.alignment, 1u << (s.flags & 0x1F));
            auto size = inputs[i].sizes.find(s.index);
            // Empty parts are recorded too, so that placed gets an entry for every module that
            // declares the segment; later lookups with at() depend on it.
            l.parts.emplace_back(i, size == inputs[i].sizes.end() ? 0 : size->second);
        }
    // An _ID segment holds the initial values, which only the start-up copy
    // reads: like code it lives in code memory, whatever the constants do.
    auto inCode = [&](const Linked& l) {
        return IsCodeType(l.type) || EndsWith(l.name, "_ID") ||
               (constInCode && IsConstType(l.type));
    };
    // Lays out the parts in input order and moves the shared cursor past them. From cursor 0x101,
    // alignment 4 puts begin at 0x104; a part of 3 bytes ends at 0x107, and a next part aligned to
    // 2 starts at 0x108. s is found for every part, since each part came from a relocatable
    // segment of that name in that input.
    auto place = [&](Linked& l, uint32_t& cursor) {
        cursor = Align(cursor, l.alignment);
        l.begin = cursor;
        for (const auto& [input, size] : l.parts) {
            const pelix::Segment* s = nullptr;
            for (const pelix::Segment& each : inputs[input].segments)
                if (!each.absolute && each.name == l.name)
                    s = &each;
            cursor = Align(cursor, 1u << (s->flags & 0x1F));
            l.placed[input] = cursor;
            cursor += size;
        }
        l.end = cursor;
    };

    // Code from byte address 0, the constants after it when they live there.
    uint32_t codeCursor = 0;
    for (Linked& l : linked)
        if (IsCodeType(l.type))
            place(l, codeCursor);
    for (Linked& l : linked)
        if (!IsCodeType(l.type) && inCode(l))
            place(l, codeCursor);
    // The halt and trap words start here, so an odd end is rounded up to a whole word: 0x123
    // becomes 0x124.
    codeCursor = Align(codeCursor, 2);

    // Data from the start of RAM up to the stack.
    std::vector<Linked*> data;
    // The pointers stay valid because nothing is added to linked from here on.
    for (Linked& l : linked)
        if (!inCode(l))
            data.push_back(&l);
    std::stable_sort(data.begin(), data.end(), [](const Linked* a, const Linked* b) {
        return DataRank(a->name) < DataRank(b->name);
    });
    uint32_t dataCursor = layout.ramStart;
    const uint32_t stackBottom = layout.ramEnd - layout.stackBytes;
    for (Linked* l : data) {
        place(*l, dataCursor);
        // The end is exclusive, so a segment may end exactly at its limit: a DATA8_ segment that
        // ends at 0x100 has its last byte at 0xFF.
        const uint32_t limit = DataRank(l->name) == 0 ? 0x100 : DataRank(l->name) == 1 ? 0x200
                                                                                        : stackBottom;
        if (l->end > limit) {
            error = "segment " + l->name + " ends at " + Hex(l->end) + ", beyond " + Hex(limit);
            return false;
        }
    }

    // The traps follow the code: the return from main, then the library
    // functions that some module needs and none defines.
    std::map<std::string, uint32_t> publics;
    std::map<std::string, size_t> definer; // the input of each public
    std::set<std::string> weak;            // publics held by a weak definition
    auto inLibrary = [&library](size_t i) { return i < library.size() && library[i]; };
    for (size_t i = 0; i < inputs.size(); ++i)
        for (const pelix::Symbol& s : inputs[i].symbols) {
            // A local label with a function record is a static function.
            const bool local = s.kind == 4 && s.function;
            // Kind 1 carries a finished value; the other kinds let through are offsets into a
            // segment. Static functions pass so that they enter functionWords, but they stay out
            // of publics, so two modules may use the same name for one.
            if ((s.kind != 1 && s.kind != 2 && s.kind != 24 && !local) || s.inScope)
                continue;
            uint32_t value = s.value;
            if (s.kind != 1) {
                const pelix::Segment* seg = nullptr;
                for (const pelix::Segment& each : inputs[i].segments)
                    if (each.index == s.number)
                        seg = &each;
                if (!seg) {
                    error = inputs[i].file + ": symbol " + s.name + " in an undeclared segment";
                    return false;
                }
                value += seg->absolute ? seg->address : linked[byName[seg->name]].placed[i];
                // Noted as a word address because the IP counts words: byte 0x246 is word 0x123.
                // SimRunImage checks the preserved accumulators for calls that land on one of
                // these.
                if (!seg->absolute && inCode(linked[byName[seg->name]]))
                    image.functionWords.insert(static_cast<uint16_t>(value / 2));
            }
            if (local)
                continue;
            auto [it, added] = publics.emplace(s.name, value);
            if (!added) {
                const size_t first = definer[s.name];
                // A definition from outside the libraries replaces a library's, and the test below
                // keeps it against a later one, so the order of the files does not decide between
                // them.
                if (inLibrary(first) && !inLibrary(i)) {
                    it->second = value;
                    definer[s.name] = i;
                    continue;
                }
                if (inLibrary(i) && !inLibrary(first))
                    continue;
                // The first weak definition holds until a plain one comes.
                if (weak.count(s.name)) {
                    if (s.kind != 24) {
                        it->second = value;
                        definer[s.name] = i;
                        weak.erase(s.name);
                    }
                    continue;
                }
                // The definition held is not marked weak here, so a weak newcomer is dropped
                // silently and any other is an error.
                if (s.kind == 24)
                    continue;
                error = "symbol " + s.name + " is defined twice (again in " + inputs[i].file + ")";
                return false;
            }
            definer[s.name] = i;
            if (s.kind == 24)
                weak.insert(s.name);
        }
    // One word for the halt, then one for each name below that has no definition. When the code
    // ends at 0x124, the halt word is 0x92 and the first trap 0x93.
    uint32_t trapByte = codeCursor;
    image.haltWord = static_cast<uint16_t>(trapByte / 2);
    trapByte += 2;
    for (const char* name : {"abort", "exit", "_exit", "putchar"}) {
        // A definition in some module wins: no trap is set and its own code runs. Otherwise the
        // trap's byte address joins the publics, so externals resolve to it as to a linked
        // function.
        if (publics.count(name))
            continue;
        image.traps[static_cast<uint16_t>(trapByte / 2)] = name;
        publics[name] = trapByte;
        trapByte += 2;
    }
    if (trapByte / 2 > SimCpu::kCodeWords) {
        error = "the code does not fit code memory";
        return false;
    }

    // Load every module at its places.
    pelix::Memory memory;
    size_t variables = 0;
    for (size_t i = 0; i < inputs.size(); ++i) {
        Input& in = inputs[i];
        for (const pelix::Segment& s : in.segments) {
            if (s.absolute)
                continue;
            const Linked& l = linked[byName[s.name]];
            uint32_t value = l.placed.at(i);
            // The first number is the address the program sees, the second the key in memory. Code
            // and data addresses overlap, so code keys are shifted: code byte 0x40 is kept at
            // 0x1000040, apart from RAM byte 0x40.
            in.context.segments[s.name] = {value, value + (inCode(l) ? kCodeStore : 0)};
        }
        // Every module gets the bounds of all linked segments, including those it has no part of.
        for (const Linked& l : linked)
            in.context.bounds[l.name] = {l.begin, l.end};
        in.context.codeStore = kCodeStore;
        for (const pelix::Symbol& s : in.symbols) {
            // Kind 5 marks an external: it is matched to a public by name and stored under the
            // number the module refers to it by.
            if (s.kind != 5 || s.inScope)
                continue;
            auto it = publics.find(s.name);
            if (it == publics.end()) {
                error = in.file + ": unresolved external " + s.name;
                return false;
            }
            in.context.externals[s.number] = it->second;
        }
        std::string why;
        std::map<size_t, uint32_t> frameLocations;
        if (callFrames)
            in.context.frameLocations = &frameLocations;
        if (!pelix::Load(in.module, kIndexMode, in.littleEndian, in.context, memory, why)) {
            error = in.file + ": " + why;
            return false;
        }
        // The map dies with this turn of the loop while the context lives on in inputs, so the
        // pointer must not stay.
        in.context.frameLocations = nullptr;
        if (locations) {
            // The code byte address of an offset in a segment of the module.
            auto address = [&](uint64_t segment, uint32_t offset) -> std::optional<uint32_t> {
                for (const pelix::Segment& seg : in.segments)
                    if (seg.index == segment)
                        return offset + (seg.absolute ? seg.address
                                                      : linked[byName[seg.name]].placed.at(i));
                return std::nullopt;
            };
            pelix::CallFrames frames;
            std::vector<pelix::Scope> scopes;
            pelix::StatementInfo statements;
            if (!pelix::CallFrameRecords(in.module, frames, why) ||
                !pelix::Scopes(in.module, kIndexMode, scopes, why) ||
                !pelix::StatementRecords(in.module, statements, why)) {
                error = in.file + ": " + why;
                return false;
            }
            std::map<size_t, pelix::ContentPlace> places = pelix::ContentPlaces(in.module, kIndexMode);
            auto placeOf = [&](size_t record) -> std::optional<uint32_t> {
                auto at = places.find(record);
                if (at == places.end())
                    return std::nullopt;
                return address(at->second.segment, at->second.offset);
            };
            std::string function;
            uint32_t functionStart = 0;
            for (const pelix::Scope& scope : scopes) {
                std::optional<uint32_t> begin = placeOf(scope.record);
                std::optional<uint32_t> end = placeOf(scope.endRecord);
                // Nested scopes take over the name and start set here, which relies on an outer
                // scope coming before its inner ones.
                if (scope.depth == 0) {
                    function = scope.name;
                    functionStart = begin ? *begin : 0;
                }
                if (!begin || !end)
                    continue;
                for (const pelix::ScopeSymbol& symbol : scope.symbols) {
                    // One number for all pieces of a variable, counted over all modules, so that
                    // variables of the same name stay apart.
                    size_t variable = variables++;
                    // From the scope's start the primary location, then each
                    // entry's from its start, the last to the scope's end.
                    std::vector<std::pair<uint32_t, const pelix::Location*>> pieces;
                    pelix::Location primary;
                    primary.kind = symbol.kind;
                    primary.number = symbol.number;
                    primary.value = symbol.value;
                    pieces.emplace_back(*begin, &primary);
                    for (const pelix::Location& l : symbol.locations)
                        if (std::optional<uint32_t> at = address(l.segment, l.offset))
                            pieces.emplace_back(*at, &l);
                    for (size_t k = 0; k < pieces.size(); ++k) {
                        const pelix::Location& l = *pieces[k].second;
                        // For a scope from 0x100 to 0x140 with one entry at 0x120, the primary
                        // location holds from 0x100 to 0x120 and the entry from 0x120 to 0x140.
                        uint32_t to = k + 1 < pieces.size() ? pieces[k + 1].first : *end;
                        // Locations of kind 8 with number 6 are the ones recorded; their value is
                        // the descriptor that RegisterNames resolves. A piece skipped here has
                        // still bounded the one before it. Empty ranges are dropped.
                        if (l.kind != 8 || l.number != 6 || pieces[k].first >= to)
                            continue;
                        image.variableRanges.push_back({function, functionStart, symbol.name,
                                                        variable, pieces[k].first, to,
                                                        RegisterNames(frames, l.value)});
                    }
                }
            }
            std::vector<pelix::LineTable> tables;
            // Each line table must parse or the link fails, although the row texts below use the
            // first one.
            for (const pelix::Record* record : pelix::WithTag(in.module, 0xD6)) {
                tables.emplace_back();
                if (!pelix::ReadLineTable(*record, tables.back(), why)) {
                    error = in.file + ": " + why;
                    return false;
                }
            }
            std::map<std::string, std::vector<std::string>> sources;
            for (const pelix::StatementProgram& program : statements.programs) {
                std::optional<uint32_t> at = placeOf(program.record);
                if (!at || tables.empty())
                    continue;
                // Rows that fall on the same address have their texts joined in row order.
                for (const pelix::StatementRow& row : program.rows)
                    image.rowTexts[*at + uint32_t(row.address)] += RowText(tables.front(), row, sources);
            }
        }
        if (callFrames) {
            // One entry is added for each module, so frames.size() - 1 is the index by which a
            // block finds its records, and d picks the record within data.
            image.frames.emplace_back();
            if (!pelix::CallFrameRecords(in.module, image.frames.back(), why)) {
                error = in.file + ": " + why;
                return false;
            }
            const std::vector<pelix::CfiData>& data = image.frames.back().data;
            for (size_t d = 0; d < data.size(); ++d) {
                auto at = frameLocations.find(data[d].record);
                if (at == frameLocations.end())
                    continue;
                SimFrameBlock block{image.frames.size() - 1, d, at->second, {}};
                // A condition label lies at an offset in a segment of the
                // module (kind 1); other kinds are not placed.
                for (const auto& [packed, offset] : data[d].conditions) {
                    // The low four bits of packed are the kind, the rest the segment index: 0x31
                    // is kind 1 in segment 3. A label without a place is still pushed, as an empty
                    // value, so that positions in block.conditions match those in
                    // data[d].conditions.
                    std::optional<uint32_t> address;
                    for (const pelix::Segment& seg : in.segments)
                        if ((packed & 0xF) == 1 && seg.index == packed >> 4)
                            address = uint32_t(offset) +
                                      (seg.absolute ? seg.address
                                                    : linked[byName[seg.name]].placed.at(i));
                    block.conditions.push_back(address);
                }
                image.frameBlocks.push_back(std::move(block));
            }
        }
    }
    // Blocks were added module by module; sorting puts them in address order, and those with equal
    // begins keep their relative order.
    std::stable_sort(image.frameBlocks.begin(), image.frameBlocks.end(),
              [](const SimFrameBlock& a, const SimFrameBlock& b) { return a.begin < b.begin; });

    // Zeroed data is zero even where no content reaches; initialised data:
    // each _I segment takes the bytes of its _ID segment.
    for (const Linked& l : linked)
        if (EndsWith(l.name, "_Z") && !inCode(l))
            for (uint32_t a = l.begin; a < l.end; ++a)
                memory.emplace(a, 0);
    for (const Linked& l : linked) {
        if (!EndsWith(l.name, "_I"))
            continue;
        // The partner's name is this one with a D added: DATA16_I is filled from DATA16_ID. An
        // empty segment may lack one.
        auto from = byName.find(l.name + "D");
        if (from == byName.end()) {
            if (l.end != l.begin) {
                error = "segment " + l.name + " has no " + l.name + "D to be filled from";
                return false;
            }
            continue;
        }
        const Linked& id = linked[from->second];
        // The copy below uses one offset for both segments, so their sizes must be equal.
        if (id.end - id.begin != l.end - l.begin) {
            error = "segment " + l.name + " holds " + std::to_string(l.end - l.begin) +
                    " bytes but " + id.name + " " + std::to_string(id.end - id.begin);
            return false;
        }
        const uint32_t source = id.begin + (inCode(id) ? kCodeStore : 0);
        for (uint32_t k = 0; k < l.end - l.begin; ++k) {
            // Loaded content need not cover every byte of the _ID segment; a gap is copied as 0.
            auto byte = memory.find(source + k);
            memory[l.begin + k] = byte == memory.end() ? 0 : byte->second;
        }
    }

    // The entries of DIFUNCT: one word address of a routine each.
    if (auto difunct = byName.find("DIFUNCT"); difunct != byName.end()) {
        const Linked& l = linked[difunct->second];
        const uint32_t base = inCode(l) ? kCodeStore : 0;
        // The low byte comes first: bytes 34h 12h give word 0x1234. An odd last byte is left out.
        // SimRunImage runs these routines in this order before main.
        for (uint32_t a = l.begin; a + 1 < l.end; a += 2) {
            auto low = memory.find(base + a), high = memory.find(base + a + 1);
            image.initWords.push_back(
                static_cast<uint16_t>((low == memory.end() ? 0 : low->second) |
                                      ((high == memory.end() ? 0 : high->second) << 8)));
        }
    }

    // The memories: RAM poisoned where nothing was placed, code in runs.
    image.ram.assign(layout.ramEnd, layout.poison);
    // Ordered by word address, which the building of runs below depends on.
    std::map<uint32_t, uint16_t> words;
    for (const auto& [key, byte] : memory) {
        if (key >= kCodeStore) {
            uint32_t at = key - kCodeStore;
            // An even byte is the low half of its word and an odd one the high half: code byte 5
            // goes to the high half of word 2. A half that got no content stays 0.
            uint16_t& w = words[at / 2];
            w = static_cast<uint16_t>(at & 1 ? (w & 0x00FF) | (byte << 8) : (w & 0xFF00) | byte);
        } else if (key < layout.ramEnd) {
            image.ram[key] = byte;
        } else {
            error = "data at " + Hex(key) + " lies beyond RAM";
            return false;
        }
    }
    for (uint32_t w = image.haltWord; w < trapByte / 2; ++w)
        words[w] = 0xDA3A; // NOP; a trap runs in its place
    for (const auto& [at, word] : words) {
        // The earlier size check covered the linked segments and the traps; words placed elsewhere
        // are caught here, before the address is narrowed to 16 bits.
        if (at >= SimCpu::kCodeWords) {
            error = "code at word " + Hex(at) + " lies beyond code memory";
            return false;
        }
        // A new run starts wherever the address does not continue the last one: words 0, 1, 2 and
        // 0x10 give a run of three at 0 and a run of one at 0x10.
        if (image.code.empty() ||
            image.code.back().first + image.code.back().second.size() != at)
            image.code.push_back({static_cast<uint16_t>(at), {}});
        image.code.back().second.push_back(word);
    }
    image.symbols = publics;
    // Calls to these routines are exempt from the check of preserved accumulators in SimRunImage.
    for (const auto& [name, value] : publics)
        if (StartsWith(name, "?"))
            image.runtimeWords.insert(static_cast<uint16_t>(value / 2));
    auto main = publics.find("main");
    // A missing main does not fail the link; SimRunImage reports it as a fault.
    image.hasMain = main != publics.end();
    if (image.hasMain)
        image.mainWord = static_cast<uint16_t>(main->second / 2);
    auto end = publics.find(kSimEndRoutine);
    image.hasEndRoutine = end != publics.end();
    if (image.hasEndRoutine)
        image.endWord = static_cast<uint16_t>(end->second / 2);
    return true;
}

namespace {

// A call whose return is awaited: the word after the call, and the preserved accumulators as they
// stood on entry to the function.
struct PendingCall {
    uint16_t returnWord;
    std::vector<uint16_t> preserved;
};

// Reads the accumulators a function must keep: A[4] to A[7] on a core with 8 of them, otherwise
// A[8] and up. The position in the result is thus offset by 4 or 8 from the register number.
std::vector<uint16_t> Preserved(SimCpu& cpu) {
    const int count = cpu.Config().accumulators;
    std::vector<uint16_t> values;
    for (int n = count == 8 ? 4 : 8; n < count; ++n)
        values.push_back(cpu.Read(SimAccumulator(n)));
    return values;
}

} // namespace

void SimInstallImage(const SimImage& image, SimCpu& cpu) {
    for (const auto& [at, run] : image.code)
        cpu.LoadCode(at, run);
    // Writes every byte below ramEnd, poison included, so that contents left by an earlier run on
    // the same cpu are overwritten.
    for (uint32_t a = 0; a < image.ram.size(); ++a)
        cpu.WriteByte(a, image.ram[a]);
    cpu.Reset();
}

// Each turn of the loop looks at the IP before executing: the halt word starts the next routine or
// ends the run, a trap word has its library function carried out here, and any other word is one
// Step followed by the checks. Faults reported by Step and SimFault exceptions caught here both
// end as an outcome of kind Fault.
SimOutcome SimRunImage(const SimImage& image, SimCpu& cpu, uint64_t steps, std::ostream& out,
                       SimStepObserver* observer) {
    SimOutcome outcome;
    const bool maxq68 = image.core == SimCore::Maxq68;
    const SimLayout& layout = image.layout;
    const uint32_t stackBottom = layout.ramEnd - layout.stackBytes;
    SimInstallImage(image, cpu);
    // A fault names the instruction that caused it (the current one when
    // none has run).
    auto fault = [&](const std::string& text, int at = -1) {
        outcome.kind = SimOutcome::Fault;
        outcome.text = text;
        outcome.address = at < 0 ? cpu.Read(SimReg::IP) : static_cast<uint16_t>(at);
        outcome.steps = cpu.Steps();
        return outcome;
    };
    if (!image.hasMain)
        return fault("no main");
    std::vector<uint16_t> starts = image.initWords;
    starts.push_back(image.mainWord);
    size_t started = 0;
    try {
        cpu.Write(SimReg::APC, 0);
        // The stack must be set up before the first Push. MAXQ68 keeps it in SP, MAXQ20 in DP[1],
        // which must be in word mode because it is given a word address: ramEnd 0x800 becomes
        // 0x400.
        if (maxq68)
            cpu.Write(SimReg::SP, static_cast<uint16_t>(layout.ramEnd / 2));
        else
            cpu.Write(SimReg::DPC, 0x1C); // DP[1] (and DP[0], BP) in word mode
        cpu.Write(SimReg::DP1, static_cast<uint16_t>(layout.ramEnd / 2));
        // The return address of the first routine, so that its final return brings the IP to the
        // halt word.
        cpu.Push(image.haltWord);
        cpu.Write(SimReg::IP, starts[started++]);
    } catch (const SimFault& f) {
        return fault(f.what());
    }

    // The program ends once main returned or exit was called and the end
    // routine, when there is one, returned; its status stays the one main
    // or exit gave. exit called by the end routine ends at once.
    bool ending = false;
    int16_t endStatus = 0;
    // The status is kept aside because the end routine may change A[0].
    auto startEnd = [&](int16_t status) {
        ending = true;
        endStatus = status;
        cpu.Push(image.haltWord);
        cpu.Write(SimReg::IP, image.endWord);
    };

    std::vector<PendingCall> calls;
    // The trap words, tested at every step.
    std::vector<uint8_t> isTrap(0x10000);
    for (const auto& [word, name] : image.traps)
        isTrap[word] = 1;
    // n also counts turns that only handle a halt or trap word. The limit is tested just before an
    // instruction runs, so a program that stands at its end when the limit is due still ends
    // normally.
    for (uint64_t n = 0;; ++n) {
        const uint16_t ip = cpu.Read(SimReg::IP);
        if (ip == image.haltWord && started < starts.size()) {
            try {
                // The return that led here took the previous halt word off the stack, so the next
                // routine needs a new one.
                cpu.Push(image.haltWord);
                cpu.Write(SimReg::IP, starts[started++]);
            } catch (const SimFault& f) {
                return fault(f.what());
            }
            continue;
        }
        if (ip == image.haltWord) {
            const int16_t status = static_cast<int16_t>(cpu.Read(SimReg::A0));
            if (ending) {
                outcome.status = endStatus;
                break;
            }
            if (image.hasEndRoutine) {
                try {
                    startEnd(status);
                } catch (const SimFault& f) {
                    return fault(f.what());
                }
                continue;
            }
            outcome.status = status;
            break;
        }
        if (isTrap[ip]) {
            auto trap = image.traps.find(ip);
            const std::string& name = trap->second;
            if (name == "abort") {
                outcome.kind = SimOutcome::Aborted;
                outcome.text = "abort called";
                outcome.status = 1;
                break;
            }
            if (name == "_exit") {
                // Ends at once: no end routine runs.
                outcome.status = static_cast<int16_t>(cpu.Read(SimReg::A0));
                break;
            }
            if (name == "exit") {
                const int16_t status = static_cast<int16_t>(cpu.Read(SimReg::A0));
                if (image.hasEndRoutine && !ending) {
                    // exit does not return: its return address gives way to
                    // the halt word that ends the end routine.
                    try {
                        cpu.Pop();
                        startEnd(status);
                    } catch (const SimFault& f) {
                        return fault(f.what());
                    }
                    // The functions that led to exit will not return, and their entries must not
                    // be matched against returns of the end routine.
                    calls.clear();
                    if (observer)
                        observer->Restarted(cpu);
                    continue;
                }
                outcome.status = status;
                break;
            }
            // With the other names handled above, this is putchar. A[0] is read but left alone, so
            // the character is also the result.
            out.put(static_cast<char>(cpu.Read(SimReg::A0)));
            try {
                const uint16_t back = cpu.Pop();
                cpu.Write(SimReg::IP, back);
                // The call of a trap is not recorded in calls, since functionWords holds no trap
                // words. A match means that a pending function ended by jumping to putchar, so
                // this return ends that function as well.
                if (!calls.empty() && calls.back().returnWord == back)
                    calls.pop_back();
                if (observer)
                    observer->TrapReturned(cpu, back);
            } catch (const SimFault& f) {
                return fault(f.what());
            }
            continue;
        }
        if (n >= steps)
            return fault("step limit of " + std::to_string(steps) + " reached");
        if (observer)
            observer->Before(cpu);
        SimStop stop = cpu.Step();
        if (stop.kind == SimStopKind::Fault)
            return fault(stop.text, stop.address);
        if (observer)
            observer->After(cpu, stop, ip);
        const uint16_t now = cpu.Read(SimReg::IP);
        // Shared code that the compiler calls (a local label without a
        // function record) runs as part of its caller and may change what a
        // function keeps.
        if (stop.op == SimOp::Call && now != static_cast<uint16_t>(ip + 1) &&
            !image.runtimeWords.count(now) && image.functionWords.count(now)) {
            calls.push_back({static_cast<uint16_t>(ip + 1), Preserved(cpu)});
        } else if (stop.popsTarget && !calls.empty() && now == calls.back().returnWord) {
            // Only a return ends a call: a recursive function may jump to the
            // word after its own call without leaving the inner activation.
            if (Preserved(cpu) != calls.back().preserved) {
                std::vector<uint16_t> before = calls.back().preserved, after = Preserved(cpu);
                size_t k = 0;
                // The two vectors have equal length and differ, so the loop stops inside them. On
                // a core with 8 accumulators, k = 1 stands for A[5].
                while (before[k] == after[k])
                    ++k;
                const int first = cpu.Config().accumulators == 8 ? 4 : 8;
                return fault("A[" + std::to_string(first + static_cast<int>(k)) +
                             "] changed by the call returning to " + Hex(now) + " (" +
                             Hex(before[k]) + " before, " + Hex(after[k]) + " after)",
                             ip);
            }
            calls.pop_back();
        }
        // The stack pointer as a byte address; SP counts words, hence the factor of 2.
        const uint32_t stack = maxq68 ? uint32_t(cpu.Read(SimReg::SP)) * 2
                                      : cpu.PointerBytes(SimPointer::Dp1);
        // The first test keeps the unsigned subtraction from wrapping. With ramEnd 0x800, a stack
        // at 0x7F0 is 0x10 bytes deep. The depth is stored before the overflow test, so the
        // outcome of an overflow includes it.
        if (stack <= layout.ramEnd && layout.ramEnd - stack > outcome.deepestStackBytes)
            outcome.deepestStackBytes = layout.ramEnd - stack;
        // A stack exactly at stackBottom is full but allowed, just as one exactly at ramEnd is
        // empty and no underflow.
        if (stack < stackBottom)
            return fault("stack overflow (" + Hex(stack) + " is below the stack area at " +
                         Hex(stackBottom) + ")",
                         ip);
        if (stack > layout.ramEnd)
            return fault("stack underflow (" + Hex(stack) + " is above the stack area)", ip);
    }
    // fault sets the steps itself; the ends that leave the loop by break get them here.
    outcome.steps = cpu.Steps();
    return outcome;
}
