// The compiler list file: source lines with the code of each, diagnostics,
// and the stack usage and segment part size tables.
#include "output/OgCompilerListingFilter.h"

#include "assembler/OgFileStream.h"
#include "assembler/OgListingFilter.h"
#include "backend/BeStackObject.h"
#include "output/OgAsmSource.h"
#include "output/OgListingText.h"
#include "output/OgModuleFunctions.h"
#include "output/OgModuleLabels.h"
#include "output/OgSegmentPart.h"
#include "output/OgSettings.h"
#include "parser/DiStatement.h"
#include "parser/qor_specific/PaSymbolQor.h"
#include "util/GeTextTable.h"

#include <algorithm>
#include <exception>
#include <iomanip>
#include <sstream>
#include <unordered_map>

namespace {

const char* const kCode = "   \\   ";
const std::string kLabelIndent(18, ' ');
constexpr size_t kNameWidth = 30;

GeTextCell Number(uint64_t value) {
    return GeTextCell(std::to_string(value) + " ", GeTextCell::Right);
}

} // namespace

class OgCompilerListingFilter::Impl {
public:
    // Source lines: the number in 7 columns, the prefix and the text.
    class SrcFilter : public OgListingFilter {
    public:
        explicit SrcFilter(std::string prefix) : prefix_(std::move(prefix)) {}
        void ListSourceLine(std::ostream& os, const std::string& text, DiFile* file,
                            uint32_t line) override {
            if (line == 1 && file)
                os << file->Name() << "\n";
            os << std::setw(7) << line << prefix_ << OgExpandTabs(text) << "\n";
        }
        void ListMarkerLine(std::ostream& os, const std::string& text) override {
            os << std::string(7, ' ') << prefix_ << OgExpandTabs(text) << "\n";
        }

    private:
        std::string prefix_;
    };

    class AsmFilter : public OgAsmLineListFilter {
    public:
        void WriteLine(std::ostream& os, const std::string& text) override {
            os << kCode << text << "\n";
        }
    };

    // The code of the module in pieces, each with the source position it
    // follows; a piece is written after the source up to its position.
    class CodeLineBuffer {
    public:
        CodeLineBuffer() { entries_.push_back(Entry{DiSourcePosition::sNone, std::string()}); }
        std::ostream& Open() { return open_; }
        void StartEntry(const DiSourcePosition& position) {
            Close();
            entries_.push_back(Entry{position, std::string()});
        }
        void Flush(std::ostream& os, AcSourceLineLister& lister, bool nonSequential) {
            Close();
            if (nonSequential)
                std::stable_sort(entries_.begin() + 1, entries_.end(),
                                 [](const Entry& a, const Entry& b) {
                                     if (!a.position.Equals(b.position))
                                         return OgPositionLess(a.position, b.position);
                                     return a.text < b.text;
                                 });
            for (const Entry& entry : entries_) {
                if (!entry.position.IsNone())
                    lister.ListUpTo(entry.position);
                os << entry.text;
            }
            entries_.assign(1, Entry{DiSourcePosition::sNone, std::string()});
        }

    private:
        struct Entry {
            DiSourcePosition position;
            std::string text;
        };
        void Close() {
            entries_.back().text += open_.str();
            open_.str(std::string());
        }
        std::vector<Entry> entries_;
        std::ostringstream open_;
    };

    Impl(std::ostream& out, const OgListingHeader& header, bool showCode, bool showTables,
         bool listHeaders, bool pureAssembly, bool nonSequential,
         const std::vector<MsMessage>* messages, const OgModuleLabels& labels,
         const OgModuleFunctionsQuery& functions, const OgSettingsConcrete& settings,
         const AcSourceLineLister::Source& source)
        : showCode(showCode), showTables(showTables), pureAssembly(pureAssembly),
          nonSequential(nonSequential), out(out), header(header),
          srcFilter(pureAssembly ? std::string(1, ' ') : std::string(10, ' ')),
          lister(messages ? *messages : noMessages, srcFilter, listHeaders, out, source),
          labels(labels), functions(functions), settings(settings) {}

    void SegmentHeading(OgSegmentPart* part, const std::string& placement, uint8_t special) {
        sizes.push_back(Size{part, special != 0});
        if (special)
            return;
        code.Flush(out, lister, nonSequential);
        if (!showCode || functions.IsStackSegment(part->Name()))
            return;
        out << "\n"
            << kCode << (pureAssembly ? "" : kLabelIndent) << "            In segment "
            << part->Name() << placement << "\n";
    }

    void CodeLines(const OgAsmSource& item) {
        std::ostream& os = code.Open();
        if (pureAssembly) {
            std::string text = item.text;
            if (!text.empty() && text[0] == '\t') {
                text = std::string(8, ' ') + text.substr(1);
            } else if (!text.empty() && text[0] == ' ') {
                size_t first = text.find_first_not_of(' ');
                if (first != std::string::npos && first < 8)
                    text.insert(0, 8 - first, ' ');
            }
            os << kCode << text << "\n";
            return;
        }
        std::istringstream lines(item.ListText());
        std::string line;
        size_t column = 11;
        bool first = true;
        while (std::getline(lines, line)) {
            if (first) {
                size_t blank = line.find(' ');
                size_t after = blank == std::string::npos ? std::string::npos
                                                          : line.find_first_not_of(' ', blank);
                if (!line.empty() && line[0] != ' ' && after != std::string::npos)
                    column = after;
                first = false;
            } else if (!line.empty() && line[0] == ' ') {
                // A continuation of the line above stands under its code.
                size_t text = line.find_first_not_of(' ');
                line = std::string(column, ' ') +
                       (text == std::string::npos ? std::string() : line.substr(text));
            }
            asmFilter.WriteLine(os, line);
        }
    }

    // A name of the tables: on a row of its own when it is longer than the
    // name column.
    static void NameRow(std::vector<GeTextRow>& rows, const std::string& name, GeTextRow data,
                        size_t columns) {
        if (name.size() > kNameWidth) {
            rows.push_back({GeTextCell(name, GeTextCell::Left, GeTextCell::Top,
                                       static_cast<int32_t>(columns))});
            data.insert(data.begin(), GeTextCell(std::string(kNameWidth, ' ')));
        } else {
            data.insert(data.begin(), GeTextCell(name));
        }
        rows.push_back(std::move(data));
    }

    // A callee this module defines for a function is shown by its source
    // name, as its own row is.
    std::string CalleeName(OgAsmLabel* callee) {
        if (auto* concrete = dynamic_cast<OgAsmLabelConcrete*>(callee)) {
            OgLabelDefinition entry = labels.FindLabel(concrete);
            if (entry.symbol && entry.text.empty() && entry.symbol->AsFunctionSymbol())
                return PaSymbolQualifiedText(entry.symbol);
        }
        return callee->Name();
    }

    void StackTable() {
        if (stackFunctions.empty())
            return;
        std::vector<const OgFrameKind*> stacks;
        for (uint32_t i = 0; const OgFrameKind* stack = functions.GetStack(i); ++i) {
            if (stack->Kind() == 0)
                stacks.push_back(stack);
        }
        GeTextRow heading{GeTextCell("Function")};
        for (const OgFrameKind* stack : stacks)
            heading.push_back(GeTextCell(stack->Owner() ? stack->Owner()->Name() : std::string(),
                                         GeTextCell::Right));
        GeTextTable table(heading);
        std::vector<std::pair<std::string, OgAsmLabelConcrete*>> rows = stackFunctions;
        std::stable_sort(rows.begin(), rows.end(),
                         [](const auto& a, const auto& b) { return a.first < b.first; });
        for (const auto& [name, label] : rows) {
            bool known = functions.IsKnownFunction(label);
            GeTextRow data;
            for (const OgFrameKind* stack : stacks) {
                uint64_t used = known ? uint64_t{functions.GetArgFrame(label).Get(*stack)} +
                                            functions.GetLocMax(label).Get(*stack)
                                      : 0;
                data.push_back(Number(used));
            }
            NameRow(table.rows, name, data, stacks.size() + 1);
            if (!known)
                continue;
            for (const OgCallRecord& call : functions.GetCalls(label)) {
                std::string text =
                    call.callee ? "  -> " + CalleeName(call.callee) : "  Indirect call";
                if (!call.position.IsNone() && call.position.Sequence())
                    text += " [line " + std::to_string(call.position.Line()) + "]";
                GeTextRow callData;
                for (const OgFrameKind* stack : stacks)
                    callData.push_back(Number(uint64_t{call.callerFrame.Get(*stack)} +
                                              call.calleeArgumentFrame.Get(*stack)));
                NameRow(table.rows, text, callData, stacks.size() + 1);
            }
        }
        out << "\n   Maximum stack usage in bytes:\n\n";
        table.Write(out, 1, 0, 5);
        out << "\n";
    }

    void SizesTable() {
        GeTextTable table(GeTextRow{GeTextCell("Function/Label"), GeTextCell("Bytes")});
        uint64_t others = 0;
        for (const Size& size : sizes) {
            auto named = partNames.find(size.part);
            if (size.special || named == partNames.end()) {
                others += size.part->Size();
                continue;
            }
            NameRow(table.rows, named->second.first, {Number(size.part->Size())}, 2);
        }
        if (others != 0)
            table.rows.push_back({GeTextCell(" Others "), Number(others)});
        out << "\n   Segment part sizes:\n\n";
        table.Write(out, 1, 0, 5);
        out << "\n";
    }

    void Finish() {
        code.Flush(out, lister, nonSequential);
        lister.ListToEnd();
        if (showTables && settings.stackUsageTable)
            StackTable();
        if (showTables)
            SizesTable();
    }

    struct Size {
        OgSegmentPart* part;
        bool special;
    };

    bool showCode;
    bool showTables;
    bool pureAssembly;
    bool nonSequential;
    std::ostream& out;
    OgListingHeader header;
    SrcFilter srcFilter;
    AsmFilter asmFilter;
    const std::vector<MsMessage> noMessages;
    AcSourceLineLister lister;
    CodeLineBuffer code;
    const OgModuleLabels& labels;
    const OgModuleFunctionsQuery& functions;
    const OgSettingsConcrete& settings;
    // The parts in the order of their begin events, and the name and offset
    // of the lowest label declared in each (looked up, never walked).
    std::vector<Size> sizes;
    std::unordered_map<const OgSegmentPart*, std::pair<std::string, uint32_t>> partNames;
    // The functions in the order of their label declarations.
    std::vector<std::pair<std::string, OgAsmLabelConcrete*>> stackFunctions;
};

OgCompilerListingFilter::OgCompilerListingFilter(
    std::ostream& stream, const OgListingHeader& header, bool showCode, bool showTables,
    bool listHeaders, bool pureAssembly, bool nonSequential, const std::vector<MsMessage>* messages,
    const OgModuleLabels& labels, const OgModuleFunctionsQuery& functions,
    const OgSettingsConcrete& settings, const AcSourceLineLister::Source& source)
    : impl_(std::make_unique<Impl>(stream, header, showCode, showTables, listHeaders, pureAssembly,
                                   nonSequential, messages, labels, functions, settings, source)) {}

OgCompilerListingFilter::~OgCompilerListingFilter() {
    // Left by an exception, the file is removed unfinished: its tail is not
    // written, and nothing may throw while the exception is on its way.
    if (std::uncaught_exceptions() == 0)
        impl_->Finish();
}

void OgCompilerListingFilter::ModuleBegin(const std::string&, uint8_t) {
    impl_->out << impl_->header.Format();
}

void OgCompilerListingFilter::LabelDeclaration(OgAsmLabelConcrete* label, OgSegmentPart* part,
                                               uint32_t value, const std::string& nameText, bool) {
    Impl& m = *impl_;
    OgLabelDefinition entry = m.labels.FindLabel(label);
    bool plainSymbol = entry.symbol && nameText.empty();
    // Functions are shown by their source names: "N::f(int)" in C++.
    if (plainSymbol && entry.symbol->AsFunctionSymbol())
        m.stackFunctions.emplace_back(PaSymbolQualifiedText(entry.symbol), label);
    if (!part)
        return;
    auto named = m.partNames.find(part);
    if (named != m.partNames.end() && value >= named->second.second)
        return;
    std::string name = plainSymbol && !OgQuerySymbol(entry.symbol).naming && entry.symbol->Name()
                           ? entry.symbol->Name()
                           : label->Name();
    m.partNames[part] = {name, value};
}

bool OgCompilerListingFilter::RelocatableSegmentBegin(OgSegmentPart* part, uint32_t alignment, int,
                                                      int sortKind, int rootFlag, uint8_t special) {
    std::string placement;
    if (alignment != 0)
        placement += ", align " + std::to_string(alignment);
    if (sortKind == 0)
        placement += ", keep-with-next";
    else if (sortKind == 1)
        placement += ", align-sorted";
    if (rootFlag == 1)
        placement += ", root";
    impl_->SegmentHeading(part, placement, special);
    return special == 0;
}

bool OgCompilerListingFilter::AbsoluteSegmentBegin(OgSegmentPart* part, uint32_t address,
                                                   int rootFlag, uint8_t special) {
    impl_->SegmentHeading(part, ", at 0x" + OgHex(address) + (rootFlag == 1 ? ", root" : ""),
                          special);
    return special == 0;
}

bool OgCompilerListingFilter::CommonSegmentBegin(OgSegmentPart* part, uint32_t, uint32_t origin,
                                                 int rootFlag, uint8_t special) {
    impl_->SegmentHeading(part, ", offset 0x" + OgHex(origin) + (rootFlag == 1 ? ", root" : ""),
                          special);
    return special == 0;
}

void OgCompilerListingFilter::SourcePosition(const DiSourcePosition& position) {
    impl_->code.StartEntry(position);
}

void OgCompilerListingFilter::StatementMarker(DiStatement* statement) {
    if (!statement || statement->Underlying())
        return;
    DiSourceRange range = statement->Extent();
    if (!range.IsEmpty())
        impl_->code.StartEntry(range.Start());
}

void OgCompilerListingFilter::LabelDefinition(OgAsmLabelConcrete* label) {
    Impl& m = *impl_;
    if (!m.showCode)
        return;
    m.code.Open() << kCode << (m.pureAssembly ? "" : kLabelIndent) << label->Name() << ":\n";
}

void OgCompilerListingFilter::InstructionLine(const OgAsmSource& item, uint32_t) {
    if (impl_->showCode)
        impl_->CodeLines(item);
}
