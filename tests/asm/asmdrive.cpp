// Test driver for the built-in assembler: feeds a file of assembler text to
// the assembler and prints its tokens, the operands its Create functions
// receive, the encoded words and list lines with the memory image of
// absolute code, or the Pelix object code with the listing text made from
// it, or the call frame information its data blocks hand over. Not part of
// the compiler.
//
//   asmdrive tokens|parse|words|object|measure|cfi [--core=MAXQ20|MAXQ68] [--accumulators=N] FILE
#include "PelixReader.h"
#include "assembler/AbBackend.h"
#include "assembler/AcInputBufferBuiltin.h"
#include "assembler/AcParser.h"
#include "assembler/AcScan.h"
#include "assembler/AcState.h"
#include "assembler/AcTokens.h"
#include "assembler/AeValue64.h"
#include "assembler/ApCfiOutput.h"
#include "output/OgCallFrameInfoDirectives.h"
#include "assembler/AsInterface.h"
#include "console/MsConsole.h"
#include "console/MsConsoleConcrete.h"
#include "optimizer/SsValue.h"
#include "output/OgAsmSource.h"
#include "setup/SuSetup.h"
#include "setup/TSuTargetSetupSystem.h"

#include <cstdio>
#include <fstream>
#include <iostream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

namespace {

std::vector<std::string> gLines; // the input file's lines, from line 1

// Line-sequence number n is line n of the input file.
class FileLines : public DiSourceLineSequence {
public:
    uint32_t Line(uint32_t n) const override { return n; }
    uint32_t MinColumn(uint32_t) const override { return 0; }
    bool IsEndOfSource(uint32_t n) const override { return n > gLines.size() + 1; }
    bool IsStandardInput(uint32_t) const override { return false; }
    int IncludeLevel(uint32_t) const override { return 1; }
    DiFile* File(uint32_t) const override { return nullptr; }
    uint32_t NextFileChange(uint32_t) const override { return 0xFFFFFFFFu; }
    void ForEachFile(Builder&) const override {}
};

// The file's lines keep their numbers in the assembler's messages.
std::unique_ptr<AcInputBuffer> NumberedLines(const std::string& text,
                                             const DiSourcePosition& position) {
    return std::make_unique<AcInputBufferString>(text, position);
}

std::string LineText(const DiSourcePosition& p) {
    uint32_t n = p.Number();
    return n >= 1 && n <= gLines.size() ? gLines[n - 1] : std::string();
}

// Prints diagnostics as "line:column: Severity[Tag]: text".
class Printer : public MsMessageHandler {
public:
    void Handle(const MsMessage& m) override {
        const char* word = nullptr;
        switch (m.Kind()) {
        case MsMessageKind::InternalError: word = "Internal error"; break;
        case MsMessageKind::Fatal: word = "Fatal error"; break;
        case MsMessageKind::Error:
        case MsMessageKind::SoftError: word = "Error"; break;
        case MsMessageKind::Warning: word = "Warning"; break;
        case MsMessageKind::Remark: word = "Remark"; break;
        default: return; // banners and other texts
        }
        std::ostringstream text;
        uint16_t column = 0;
        m.Render(column, 0, false, text);
        DiSourcePosition start = m.Range().Start();
        std::cout << start.Number() << ":" << start.Column() << ": " << word;
        if (m.Id().HasFamily())
            std::cout << "[" << MsConsole::Instance().TagText(m.Id()) << "]";
        std::string body = text.str();
        while (!body.empty() && body.back() == '\n')
            body.pop_back();
        std::cout << ": " << body << std::endl;
    }
};

std::string TokenText(int kind, const AcTokenValue& v) {
    using namespace AcTok;
    std::string name = AcTokenName(kind);
    switch (kind) {
    case T_LABEL:
    case T_IDENT:
    case T_MACRO_ARGS:
    case T_SQ_STR:
    case T_DQ_STR: {
        std::string text = name + "(" + *v.text + ")";
        delete v.text;
        return text;
    }
    case T_INT:
    case T_CHAR: {
        std::string text = name + "(" + std::to_string(v.value->ToInt64()) + ")";
        delete v.value;
        return text;
    }
    case T_FLOAT: {
        char buffer[64];
        std::string text = name + "(" + v.fvalue->ToDecimalString(buffer, sizeof buffer) + ")";
        delete v.fvalue;
        return text;
    }
    case PFXREGS:
    case AREGS:
    case Accb:
        return name + "(" + std::to_string(v.code) + ")";
    default:
        if (kind >= M0 && kind <= M15)
            return name + "(" + std::to_string(v.code) + ")";
        return name;
    }
}

void Tokens(const std::string& text) {
    AcInputBufferString input(" " + text + "\n", DiSourcePosition(1, 0, AcLineSequence()));
    AcScan::Reset();
    AcScan::AttachInput(&input);
    AcScan::SetFirstLinePadding(1);
    AcGetState()->phase = 2;
    std::string line;
    for (;;) {
        AcTokenValue value{};
        int kind = AcScan::NextToken(value);
        if (kind == 0)
            break;
        if (kind == AcTok::T_EOL) {
            std::cout << line << (line.empty() ? "" : " ") << "EOL" << std::endl;
            line.clear();
            continue;
        }
        if (!line.empty())
            line += " ";
        line += TokenText(kind, value);
    }
    if (!line.empty())
        std::cout << line << std::endl;
    AcScan::Reset();
}

void PrintCreate(const char* name, const ApAction* const* lists, int count) {
    std::cout << name << "(";
    for (int i = 0; i < count; ++i)
        std::cout << (i ? "; " : "") << ApActionText(*lists[i]);
    std::cout << ")" << std::endl;
}

// The list text with each item's object code shown as 16-bit words.
void PrintList(const std::string& list) {
    std::istringstream in(list);
    std::string line;
    while (std::getline(in, line)) {
        std::string address = line.substr(0, 6);
        std::string code = line.size() > 7 ? line.substr(7, 13) : std::string();
        code = code.substr(0, code.find(' '));
        std::string source = line.size() > 20 ? line.substr(20) : std::string();
        std::string words;
        for (size_t i = 0; i + 4 <= code.size(); i += 4)
            words += " " + code.substr(i + 2, 2) + code.substr(i, 2);
        if (code.size() % 4)
            words += " " + code.substr(code.size() - code.size() % 4);
        std::cout << address << ":" << (words.empty() ? " -" : words) << " | " << source
                  << std::endl;
    }
}

// Each block of call frame information as it is handed over: its kind, first
// offset, size and labels, then its rows.
void PrintAttached(const char* kind, const OgCallFrameInfo& info, uint32_t first,
                   const std::vector<std::string>& labels) {
    std::cout << "cfi " << kind << " at " << first << " size " << info.GetSize();
    for (const std::string& label : labels)
        std::cout << " " << label;
    std::cout << std::endl;
    OgCallFrameInfoDirectives::LineWriter line = [](std::ostream& os, const std::string& text) {
        os << text;
    };
    OgCallFrameInfoDirectives rules("   ", line, std::cout);
    if (const OgCallFrameInfo::CommonRef& common = info.GetCommon(); !common.IsNull()) {
        CfiNameRef ra = common->GetReturnAddress();
        std::cout << "  common code " << common->GetCodeAlignment() << " data "
                  << common->GetDataAlignment() << " return "
                  << (ra.IsEmpty() ? std::string("-") : ra.GetResourceName()) << " "
                  << common->GetReturnAddressSegmentKind() << std::endl;
        common->ReplayInitialRow(rules);
        std::cout << "  rows" << std::endl;
    }
    OgCallFrameInfo::RowReader rows = info.NewRowReader();
    for (int64_t next = rows.ReadRow(rules); next >= 0; next = rows.ReadRow(rules))
        std::cout << "  row " << next << std::endl;
}

} // namespace

int main(int argc, char** argv) {
    if (argc < 3) {
        std::cerr << "usage: asmdrive tokens|parse|words|object|measure [--core=C] "
                     "[--accumulators=N] FILE\n";
        return 2;
    }
    std::string mode = argv[1];
    std::vector<const char*> setupArgs = {"asmdrive"};
    for (int i = 2; i + 1 < argc; ++i)
        setupArgs.push_back(argv[i]);
    setupArgs.push_back("asmdrive.c");
    std::ifstream file(argv[argc - 1], std::ios::binary);
    if (!file) {
        std::cerr << "cannot read " << argv[argc - 1] << "\n";
        return 2;
    }
    std::stringstream content;
    content << file.rdbuf();
    std::string text = content.str();
    if (!text.empty() && text.back() == '\n')
        text.pop_back();
    {
        std::istringstream in(text);
        std::string line;
        while (std::getline(in, line))
            gLines.push_back(line);
    }

    Printer printer;
    MsConsole::Instance().SetMessageHandler(&printer);
    if (!RunSetup(static_cast<int>(setupArgs.size()), const_cast<char**>(setupArgs.data()),
                  CreateMaxqTargetSetup, nullptr, 0)) {
        std::cerr << "bad options\n";
        return 2;
    }
    MsConsoleConcrete::TheConsole().SetErrorLimit(0);
    static FileLines lines;
    AcUseLineSequence(&lines, LineText);
    AcSetTextInputMaker(NumberedLines);

    AbBackend backend;
    std::unique_ptr<OgAssemblerFactory> factory(as_factory_new(&backend));
    std::unique_ptr<OgAssemblerInterface> assembler(
        factory->CreateAssembler(nullptr, true, false, mode == "object"));
    DiSourcePosition origin(1, 0, &lines);
    try {
        if (mode == "tokens") {
            Tokens(text);
        } else if (mode == "parse") {
            AcSetCreateTrace(PrintCreate);
            OgAsmSource source(text);
            assembler->MeasureSize(source, nullptr, origin);
        } else if (mode == "measure") {
            OgAsmSource source(text);
            std::cout << "size " << assembler->MeasureSize(source, nullptr, origin) << std::endl;
        } else if (mode == "object") {
            // The list lines as the listing shows them, then the object code
            // (indices in LEB128, as the compiler's objects have them).
            OgAsmSource source(text);
            uint32_t size = assembler->Assemble(-1, 0, source, nullptr, origin);
            std::cout << source.ListText();
            std::cout << "object " << size << ":";
            char hex[4];
            for (uint8_t b : source.Bytes()) {
                std::snprintf(hex, sizeof hex, " %02X", b);
                std::cout << hex;
            }
            std::cout << std::endl;
        } else if (mode == "cfi") {
            // Call frame information only: every block as it is handed over.
            ApCfiOutputBuilder::Instance().SetObserver(PrintAttached);
            OgAsmSource source(text);
            assembler->Assemble(-1, 0, source, nullptr, origin);
        } else if (mode == "words") {
            // The list lines, then the memory image of absolute code, which
            // is what the simulator runs.
            OgAsmSource source(text);
            uint32_t size = assembler->Assemble(-1, 0, source, nullptr, origin);
            PrintList(source.ListText());
            std::cout << "bytes " << size << ":";
            std::vector<uint8_t> image;
            std::string error;
            if (pelix::AbsoluteBytes(source.Bytes(), AcGetState()->settings.littleEndian != 0,
                                     image, error)) {
                char hex[4];
                for (uint8_t b : image) {
                    std::snprintf(hex, sizeof hex, " %02X", b);
                    std::cout << hex;
                }
            } else {
                std::cout << " no absolute code: " << error;
            }
            std::cout << std::endl;
        } else {
            std::cerr << "unknown mode " << mode << "\n";
            return 2;
        }
    } catch (const MsConsoleException&) {
        std::cout << "stopped" << std::endl;
        return 3;
    }
    return 0;
}
