// Checks that each file is one whole Pelix object module as the compiler
// writes it: a program (01) or, with --library, a library module (00) header,
// processor 0Ah, language 03h and 10h next, every record well formed, and the
// checksum of every byte before it, high byte first, followed by FFh; call
// frame blocks decode to their ends and refer only to blocks before them;
// line tables and statement programs decode and stay inside their ranges.
// Prints one line per file; exit 0 when every file passes, 1 otherwise. With
// --debug-records it also prints the line table and the statement programs;
// with --cfi the call frame blocks: names (kind 5), common (2, or 7 extending
// another) and data blocks (3, or 6 for picker and conditional blocks) with
// their rows (a conditional block lists its labels as kind:index+offset, kind
// 1: an offset in the module's segment of that index), and then the bytes of
// every call frame record (D4h) after its length, a data block's function
// shown as "F"; debug scopes nest, and each holds as many symbols as its count
// says, whose location lists decode. With --scopes it prints the scopes with
// their symbols and location lists, with --symbols every symbol record of the
// module (kind, number, value, name) and the public function records (function
// number, file, line), with --functions the function and call site records
// named by their functions' symbols, with --function-debug the code of each
// function with the call frame blocks and statement programs placed in it and
// the source lines of the programs' rows, with --tags how many records of each
// tag the module holds, with --segments the segment declarations (index,
// name, type and flag byte), with --names every name entry (CDh) by its index
// and kind, with --types every type record (4Ah), structures with their
// entries.

#include "PelixReader.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <vector>

namespace {

std::string Hex(const std::vector<uint8_t>& bytes) {
    std::string text;
    char buffer[4];
    for (uint8_t b : bytes) {
        std::snprintf(buffer, sizeof buffer, "%s%02X", text.empty() ? "" : " ", b);
        text += buffer;
    }
    return text;
}

std::string Ref(uint32_t index) {
    return index == 0xFFFFFFFFu ? std::string("none") : std::to_string(index);
}

// One line per name entry: its index, its kind and its operands.
void PrintNames(const pelix::Module& module) {
    uint32_t index = 0;
    for (const pelix::Record* r : pelix::WithTag(module, 0xCD)) {
        pelix::Fields f(r->body, true);
        f.Word32();
        uint32_t kind = f.Byte();
        std::printf("name %u ", index++);
        switch (kind) {
        case 1: {
            std::string text = f.String32();
            std::printf("plain \"%s\" parent %s\n", text.c_str(), Ref(f.Word32()).c_str());
            break;
        }
        case 2: {
            uint32_t name = f.Word32();
            std::printf("typed %u type %llu\n", name, static_cast<unsigned long long>(f.Index()));
            break;
        }
        case 3: {
            uint32_t parent = f.Word32();
            std::printf("block parent %s number %u\n", Ref(parent).c_str(), f.Word32());
            break;
        }
        case 4: {
            uint32_t name = f.Word32(), variant = f.Word32(), params = f.Word32();
            uint32_t signature = f.Word32(), instance = f.Word32();
            std::printf("instance %u variant %u params %s signature %s class %s args", name,
                        variant, Ref(params).c_str(), Ref(signature).c_str(),
                        Ref(instance).c_str());
            for (uint32_t n = f.Word32(); n; --n) {
                uint32_t argKind = f.Byte(), flags = f.Word16(), operand = f.Word32();
                std::printf(" [kind %u flags %u operand %u]", argKind, flags, operand);
            }
            std::printf("\n");
            break;
        }
        case 5:
            std::printf("marked %u\n", f.Word32());
            break;
        case 6: {
            uint32_t name = f.Word32();
            f.Word32();
            std::printf("signature %u types", name);
            for (uint32_t n = f.Word32(); n; --n)
                std::printf(" %llu", static_cast<unsigned long long>(f.Index()));
            std::printf(" pairs");
            for (uint32_t n = f.Word32(); n; --n) {
                uint32_t a = f.Word32();
                std::printf(" %u:%u", a, f.Word32());
            }
            std::printf("\n");
            break;
        }
        case 7:
            std::printf("params");
            for (uint32_t n = f.Word32(); n; --n) {
                uint32_t paramKind = f.Byte(), name = f.Word32(), operand = f.Word32();
                std::printf(" [kind %u name %u operand %u]", paramKind, name, operand);
            }
            std::printf("\n");
            break;
        default:
            std::printf("kind %u\n", kind);
            break;
        }
    }
}

// One line per type record: its index and kind; a pointer to member (32h)
// with its class, member and lowered types; a structure (34h) with its name,
// category, size and entries (offset, name, type, member kind).
void PrintTypes(const pelix::Module& module) {
    std::vector<std::string> texts = pelix::NameTexts(module, true);
    auto text = [&](uint32_t index) {
        return index < texts.size() ? "\"" + texts[index] + "\"" : Ref(index);
    };
    for (const pelix::Record* r : pelix::WithTag(module, 0x4A)) {
        pelix::Fields f(r->body, true);
        unsigned long long index = f.Index();
        uint32_t kind = f.Byte();
        if (kind == 0x32) {
            unsigned long long of = f.Index(), member = f.Index(), lowered = f.Index();
            std::printf("type %llu kind 32 class %llu member %llu lowered %llu\n", index, of,
                        member, lowered);
            continue;
        }
        if (kind != 0x34) {
            std::printf("type %llu kind %02X\n", index, kind);
            continue;
        }
        uint32_t name = f.Word32(), category = f.Word32(), size = f.Word32();
        std::printf("type %llu struct %s category %u size %u\n", index, text(name).c_str(),
                    category, size);
        for (uint32_t n = f.Word32(); n; --n) {
            uint32_t offset = f.Word32(), member = f.Word32();
            unsigned long long type = f.Index();
            uint32_t memberKind = f.Word32();
            std::printf("  entry %s offset %u type %llu kind %u\n", text(member).c_str(), offset,
                        type, memberKind);
        }
    }
}

void PrintLineTable(const pelix::LineTable& table) {
    for (size_t i = 0; i < table.directories.size(); ++i)
        std::printf("directory %zu %s\n", i + 1, table.directories[i].c_str());
    for (size_t i = 0; i < table.files.size(); ++i)
        std::printf("file %zu %s directory %llu last line %llu\n", i, table.files[i].name.c_str(),
                    static_cast<unsigned long long>(table.files[i].directory),
                    static_cast<unsigned long long>(table.files[i].lastLine));
    for (const pelix::LineOp& op : table.program) {
        if (op.code == 2)
            std::printf("leave\n");
        else if (op.code == 3)
            std::printf("change after %llu to file %llu line %llu\n",
                        static_cast<unsigned long long>(op.n),
                        static_cast<unsigned long long>(op.file),
                        static_cast<unsigned long long>(op.line));
        else
            std::printf("enter after %llu mark %llu file %llu\n",
                        static_cast<unsigned long long>(op.n),
                        static_cast<unsigned long long>(op.mark),
                        static_cast<unsigned long long>(op.file));
    }
}

// Rows name the file and line of their start through the line table.
void PrintStatements(const pelix::StatementInfo& info, const pelix::LineTable* table) {
    for (const pelix::StatementCommon& c : info.commons)
        std::printf("common %llu unit %llu\n", static_cast<unsigned long long>(c.index),
                    static_cast<unsigned long long>(c.unit));
    for (const pelix::StatementProgram& p : info.programs) {
        std::printf("program common %llu length %llu function %llu flags %llu block %llu\n",
                    static_cast<unsigned long long>(p.common),
                    static_cast<unsigned long long>(p.length),
                    static_cast<unsigned long long>(p.function),
                    static_cast<unsigned long long>(p.flags),
                    static_cast<unsigned long long>(p.blockValue));
        for (size_t i = 0; i < p.rows.size(); ++i) {
            const pelix::StatementRow& r = p.rows[i];
            int64_t file = -1, line = -1;
            if (table)
                pelix::LineOf(*table, static_cast<uint64_t>(r.start), file, line);
            std::string next;
            for (int64_t d : r.successors) {
                next.append(next.empty() ? " to " : " ");
                next.append(d == -static_cast<int64_t>(i) - 1 ? std::string("leave")
                                                              : std::to_string(i + d));
            }
            std::printf("row %zu at %llu line %lld:%lld columns %lld-%lld state %u symbol %lld%s%s%s\n",
                        i, static_cast<unsigned long long>(r.address),
                        static_cast<long long>(file), static_cast<long long>(line),
                        static_cast<long long>(r.startColumn), static_cast<long long>(r.endColumn),
                        r.state, static_cast<long long>(r.symbol),
                        r.fallsThrough ? "" : " stops", next.c_str(), r.gate ? " gate" : "");
        }
    }
}

std::string RowText(const pelix::CfiRow& row) {
    std::string text = row.valid ? "" : " invalid";
    for (const auto& [cfa, rule] : row.cfas)
        text += " cfa" + std::to_string(cfa) + "=" + rule;
    for (const auto& [resource, rule] : row.rules)
        text += " r" + std::to_string(resource) + "=" + rule;
    return text;
}

void PrintCallFrames(const pelix::CallFrames& frames) {
    for (const pelix::CfiNames& n : frames.names)
        std::printf("cfi names %llu: %zu cfas, %zu resources\n",
                    static_cast<unsigned long long>(n.index), n.cfas.size(), n.resources.size());
    for (const pelix::CfiCommon& c : frames.commons)
        std::printf("cfi common %llu kind %u names %llu:%s\n",
                    static_cast<unsigned long long>(c.index), c.kind,
                    static_cast<unsigned long long>(c.names), RowText(c.initial).c_str());
    for (const pelix::CfiData& d : frames.data) {
        std::string special;
        if (d.special == 2)
            special = " picker";
        for (size_t i = 0; i < d.conditions.size(); ++i)
            special += (i ? ", " : " conditional ") +
                       std::to_string(d.conditions[i].first & 0xF) + ":" +
                       std::to_string(d.conditions[i].first >> 4) + "+" +
                       std::to_string(d.conditions[i].second);
        std::printf("cfi data kind %u common %llu length %llu function %llu%s\n", d.kind,
                    static_cast<unsigned long long>(d.common),
                    static_cast<unsigned long long>(d.length),
                    static_cast<unsigned long long>(d.function), special.c_str());
        for (const pelix::CfiRow& row : d.rows)
            std::printf("  at %llu:%s\n", static_cast<unsigned long long>(row.address),
                        RowText(row).c_str());
    }
}

void PrintCallFrameBytes(const pelix::Module& module) {
    for (const pelix::Record* record : pelix::WithTag(module, 0xD4)) {
        pelix::Fields f(record->body, false);
        f.Leb();
        size_t start = f.Position();
        uint32_t kind = f.Byte();
        std::vector<uint8_t> head, rest;
        size_t end = record->body.size();
        size_t cut = end;
        if (kind == 3 || kind == 6) {
            f.Leb();
            f.Leb();
            cut = f.Position();
            f.Leb();
        }
        head.assign(record->body.begin() + static_cast<long>(start),
                    record->body.begin() + static_cast<long>(cut));
        std::string text = "cfi record " + Hex(head);
        if (cut != end) {
            rest.assign(record->body.begin() + static_cast<long>(f.Position()), record->body.end());
            text += " F " + Hex(rest);
        }
        std::printf("%s\n", text.c_str());
    }
}

void PrintScopes(const std::vector<pelix::Scope>& scopes) {
    for (const pelix::Scope& s : scopes) {
        std::string indent(2 * s.depth, ' ');
        std::printf("%sscope %s count %u", indent.c_str(), s.name.c_str(), s.count);
        if (s.range)
            std::printf(" range %llu %llu %llu %llu", static_cast<unsigned long long>(s.extent[0]),
                        static_cast<unsigned long long>(s.extent[1]),
                        static_cast<unsigned long long>(s.extent[2]),
                        static_cast<unsigned long long>(s.extent[3]));
        std::printf("\n");
        for (const pelix::ScopeSymbol& y : s.symbols) {
            std::printf("%s  symbol %s kind %u number %llu value %llu type %llu%s%s\n",
                        indent.c_str(), y.name.c_str(), y.kind,
                        static_cast<unsigned long long>(y.number),
                        static_cast<unsigned long long>(y.value),
                        static_cast<unsigned long long>(y.type), y.range ? " range" : "",
                        y.attributes ? " attributes" : "");
            for (const pelix::Location& l : y.locations)
                std::printf("%s    at %llu:%u kind %u number %llu value %u\n", indent.c_str(),
                            static_cast<unsigned long long>(l.segment), l.offset, l.kind,
                            static_cast<unsigned long long>(l.number), l.value);
        }
    }
}

// The code of each function the module defines (a symbol with a function
// record): from its symbol to the next function's, or to the end of the
// content written after the location record it follows. Content of a
// function's segment that no function holds, such as code shared by several
// functions, is listed as code of its own. Each is listed with the call frame
// data blocks and the statement programs placed in it (offsets and lengths
// in bytes from its start), and each program's rows with the source lines
// their ranges start and end on (the further ranges of a statement after
// "and"); blocks and programs placed anywhere else are listed after them.
void PrintFunctionDebug(const pelix::Module& module, const pelix::CallFrames& frames,
                        const pelix::StatementInfo& statements, const pelix::LineTable* table) {
    struct Piece {
        std::string name; // empty for code outside the functions
        uint64_t segment = 0;
        uint32_t begin = 0, end = 0;
        std::vector<std::string> lines;
    };
    std::map<uint64_t, std::map<uint32_t, std::string>> functions; // by segment, offset
    for (const pelix::Symbol& s : pelix::Symbols(module, true))
        if (s.function && !s.inScope && s.kind != 5)
            functions[s.number][s.value] = s.name;
    std::map<size_t, pelix::ContentPlace> places = pelix::ContentPlaces(module, true);
    // The stretches of content that follow each location record.
    std::vector<Piece> runs;
    for (const auto& [n, place] : places) {
        if (module.records[n].tag == 0xC7)
            runs.push_back({"", place.segment, place.offset, place.offset, {}});
        runs.back().end = std::max(runs.back().end, place.offset + place.bytes);
    }
    std::vector<Piece> pieces;
    for (const Piece& run : runs) {
        auto in = functions.find(run.segment);
        if (in == functions.end() || run.begin == run.end)
            continue;
        // Cut where each function inside the stretch begins.
        std::vector<uint32_t> cuts{run.begin};
        for (auto f = in->second.upper_bound(run.begin);
             f != in->second.end() && f->first < run.end; ++f)
            cuts.push_back(f->first);
        cuts.push_back(run.end);
        for (size_t i = 0; i + 1 < cuts.size(); ++i) {
            auto f = in->second.find(cuts[i]);
            pieces.push_back({f == in->second.end() ? "" : f->second, run.segment, cuts[i],
                              cuts[i + 1], {}});
        }
    }
    std::vector<std::string> stray;
    // The piece of code that holds a record's place, and the place's offset
    // in it; a record placed elsewhere is listed as stray.
    auto placed = [&](size_t record, const char* what, uint32_t& offset) -> Piece* {
        auto at = places.find(record);
        if (at != places.end())
            for (Piece& p : pieces)
                if (p.segment == at->second.segment && p.begin <= at->second.offset &&
                    at->second.offset < p.end) {
                    offset = at->second.offset - p.begin;
                    return &p;
                }
        stray.push_back(std::string(what) +
                        (at == places.end() ? " without a place"
                                            : " at " + std::to_string(at->second.segment) + ":" +
                                                  std::to_string(at->second.offset) +
                                                  " outside the code"));
        return nullptr;
    };
    for (const pelix::CfiData& d : frames.data) {
        uint32_t offset = 0;
        if (Piece* p = placed(d.record, "cfi", offset))
            p->lines.push_back("  cfi " + std::to_string(offset) + " length " +
                               std::to_string(d.length));
    }
    auto line = [&](uint64_t number) {
        int64_t file = -1, at = -1;
        if (table)
            pelix::LineOf(*table, number, file, at);
        return std::to_string(file) + ":" + std::to_string(at);
    };
    for (const pelix::StatementProgram& program : statements.programs) {
        uint32_t offset = 0;
        Piece* p = placed(program.record, "program", offset);
        if (!p)
            continue;
        uint64_t unit = statements.commons[program.common].unit;
        p->lines.push_back("  program " + std::to_string(offset) + " length " +
                           std::to_string(program.length * unit) + " flags " +
                           std::to_string(program.flags));
        for (const pelix::StatementRow& r : program.rows) {
            std::string text = "    row " + std::to_string(offset + r.address) + " line " +
                               line(static_cast<uint64_t>(r.start)) + "-" +
                               line(static_cast<uint64_t>(r.start) + r.lines);
            for (const std::array<uint64_t, 4>& range : r.further)
                text += " and " + line(range[0]) + "-" + line(range[0] + range[2]);
            p->lines.push_back(text);
        }
    }
    for (const Piece& p : pieces) {
        std::printf("%s%s at %llu:%u length %u\n", p.name.empty() ? "code" : "function ",
                    p.name.c_str(), static_cast<unsigned long long>(p.segment), p.begin,
                    p.end - p.begin);
        for (const std::string& text : p.lines)
            std::printf("%s\n", text.c_str());
    }
    for (const std::string& text : stray)
        std::printf("%s\n", text.c_str());
}

bool Check(const char* name, bool library, bool debugRecords, bool cfi, bool scopes, bool symbols,
           bool tags, bool functions, bool functionDebug, bool segments, bool names, bool types,
           std::string& result) {
    std::ifstream in(name, std::ios::binary);
    if (!in) {
        result = "cannot be read";
        return false;
    }
    std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)),
                               std::istreambuf_iterator<char>());
    // The fourth byte names the source language in its high nibble: 1 C,
    // 5 Embedded C++, 6 C++.
    const uint8_t head[] = {static_cast<uint8_t>(library ? 0x00 : 0x01), 0x0A, 0x03};
    uint8_t language = bytes.size() > sizeof head ? uint8_t(bytes[sizeof head] & 0xF0) : 0;
    if (bytes.size() <= sizeof head || std::memcmp(bytes.data(), head, sizeof head) != 0 ||
        (language != 0x10 && language != 0x50 && language != 0x60)) {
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
    if (cfi) {
        PrintCallFrames(frames);
        PrintCallFrameBytes(module);
    }
    std::vector<pelix::LineTable> tables;
    for (const pelix::Record* record : pelix::WithTag(module, 0xD6)) {
        tables.emplace_back();
        if (!pelix::ReadLineTable(*record, tables.back(), result))
            return false;
        if (debugRecords) {
            std::printf("line table %s\n", Hex(record->body).c_str());
            PrintLineTable(tables.back());
        }
    }
    pelix::StatementInfo statements;
    if (!pelix::StatementRecords(module, statements, result))
        return false;
    if (debugRecords) {
        for (const pelix::Record* record : pelix::WithTag(module, 0xD5))
            if (!record->body.empty() && record->body.size() > 1 && record->body[1] == 1)
                std::printf("statement common D5 %s\n", Hex(record->body).c_str());
        PrintStatements(statements, tables.empty() ? nullptr : &tables.front());
    }
    if (functionDebug)
        PrintFunctionDebug(module, frames, statements, tables.empty() ? nullptr : &tables.front());
    std::vector<pelix::Scope> found;
    if (!pelix::Scopes(module, true, found, result))
        return false;
    if (scopes)
        PrintScopes(found);
    if (symbols) {
        for (const pelix::Symbol& s : pelix::Symbols(module, true))
            std::printf("symbol %s kind %u number %llu value %u%s\n", s.name.c_str(), s.kind,
                        static_cast<unsigned long long>(s.number), s.value,
                        s.range ? " range" : "");
        for (const pelix::Record* r : pelix::WithTag(module, 0xB0)) {
            pelix::Fields f(r->body, true);
            uint32_t number = f.Word16(), file = f.Word16(), line = f.Word16();
            std::printf("function %u file %u line %u\n", number, file, line);
        }
    }
    if (segments) {
        for (const pelix::Segment& s : pelix::Segments(module, true))
            std::printf("segment %llu %s type %u flags %02X%s\n",
                        static_cast<unsigned long long>(s.index), s.name.c_str(), s.type, s.flags,
                        s.absolute ? " absolute" : "");
    }
    if (functions) {
        for (const std::string& line : pelix::FunctionRecords(module, true))
            std::printf("%s\n", line.c_str());
    }
    if (names)
        PrintNames(module);
    if (types)
        PrintTypes(module);
    if (tags) {
        std::map<uint8_t, size_t> counts;
        for (const pelix::Record& r : module.records)
            ++counts[r.tag];
        for (const auto& [tag, count] : counts)
            std::printf("tag %02X %zu\n", tag, count);
    }
    result = "module " + module.name + ", " + std::to_string(module.records.size()) +
             " records, " + std::to_string(bytes.size()) + " bytes";
    return true;
}

} // namespace

int main(int argc, char** argv) {
    bool library = false, debugRecords = false, cfi = false, scopes = false, symbols = false,
         tags = false, functions = false, functionDebug = false, segments = false, names = false,
         types = false;
    int files = 0, failed = 0;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--library") == 0) {
            library = true;
            continue;
        }
        if (std::strcmp(argv[i], "--cfi") == 0) {
            cfi = true;
            continue;
        }
        if (std::strcmp(argv[i], "--tags") == 0) {
            tags = true;
            continue;
        }
        if (std::strcmp(argv[i], "--functions") == 0) {
            functions = true;
            continue;
        }
        if (std::strcmp(argv[i], "--function-debug") == 0) {
            functionDebug = true;
            continue;
        }
        if (std::strcmp(argv[i], "--segments") == 0) {
            segments = true;
            continue;
        }
        if (std::strcmp(argv[i], "--names") == 0) {
            names = true;
            continue;
        }
        if (std::strcmp(argv[i], "--types") == 0) {
            types = true;
            continue;
        }
        if (std::strcmp(argv[i], "--symbols") == 0) {
            symbols = true;
            continue;
        }
        if (std::strcmp(argv[i], "--scopes") == 0) {
            scopes = true;
            continue;
        }
        if (std::strcmp(argv[i], "--debug-records") == 0) {
            debugRecords = true;
            continue;
        }
        ++files;
        std::string result;
        bool ok = Check(argv[i], library, debugRecords, cfi, scopes, symbols, tags, functions,
                        functionDebug, segments, names, types, result);
        std::printf("%s %s: %s\n", ok ? "ok" : "bad", argv[i], result.c_str());
        failed += ok ? 0 : 1;
    }
    if (files == 0) {
        std::fprintf(stderr, "usage: objcheck [--library] [--debug-records] [--cfi] [--scopes] "
                             "[--symbols] [--functions] [--function-debug] [--segments] [--names] "
                             "[--types] [--tags] OBJECT...\n");
        return 2;
    }
    return failed ? 1 : 0;
}
