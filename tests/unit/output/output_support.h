/*
 * Replaces the assembler and the output filter with predictable ones, so that a test can compute
 * sizes beforehand and compare events as plain strings. FakeSize derives a size from a source
 * text, and FakeAssembler uses it for both measuring and assembling. TestSettings puts a
 * FakeAssemblerFactory into the settings, and the factory's last pointer leads the test to the
 * recorded assembler calls. RecordingFilter turns the events of the other end into lines.
 * OutputTest installs a MessageRecorder in the console before each test, and InternalError reads
 * that recorder after a call has thrown.
 */
#pragma once

// Fakes for the output tests: an assembler whose sizes are written in the
// text, and an output filter that records its events as lines.

#include "cfi/OgCallFrameInfo.h"
#include "console/MsConsole.h"
#include "output/OgAsmSource.h"
#include "output/OgAssemblerInterface.h"
#include "output/OgModuleFunctions.h"
#include "output/OgModuleLabels.h"
#include "output/OgOutputConcrete.h"
#include "output/OgOutputFilter.h"
#include "output/OgSegmentPart.h"
#include "parser/DiStatement.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

// The size of a text: the number after "BYTES=", else 2; a data object is 4.
inline uint32_t FakeSize(const OgAsmSource& source) {
    // Tested before the text, so a prepared item counts as 4 even if its text holds "BYTES=".
    if (source.preparedItem)
        return 4;
    size_t at = source.text.find("BYTES=");
    // The 6 skips "BYTES=" itself, and stoul stops at the first character that is no digit: "X
    // BYTES=12 ODD" gives 12. Without digits after the "=" stoul throws.
    return at == std::string::npos ? 2 : std::stoul(source.text.substr(at + 6));
}

struct FakeAssembler : OgAssemblerInterface {
    struct Call {
        int segment;
        uint32_t start;
        std::string text;
    };
    // In call order, with the text as it was on entry, before SetResult changes the source.
    std::vector<Call> assembled;
    // Kept apart from assembled, so a test can tell a text that was only measured from one that
    // was assembled.
    std::vector<std::string> measured;
    // Added to every assembled size of a text containing "ODD".
    uint32_t oddExtra = 1;

    // Null means that the name needs no quoting. A name with a blank or a dot comes back quoted in
    // a new string, "a.b" as "`a.b`", and the fake keeps no pointer to it.
    std::string* MakeSymbolName(const std::string& name) override {
        if (name.find_first_of(" .") == std::string::npos)
            return nullptr;
        return new std::string("`" + name + "`");
    }
    bool IsReservedWord(const char*) override { return false; }
    uint32_t Assemble(int segment, uint32_t start, OgAsmSource& source, OgLabelFinder*,
                      const DiSourcePosition&) override {
        assembled.push_back({segment, start, source.text});
        uint32_t size = FakeSize(source);
        // The list text: the address, a byte per byte of the size and the
        // text without its indentation.
        char address[16];
        // At least six hex digits: 0x1A becomes "00001A ". A full 32-bit address takes eight
        // digits, which with the blank and the terminator still fits the 16 characters.
        std::snprintf(address, sizeof address, "%06X ", start);
        std::string code;
        for (uint32_t i = 0; i < size; ++i)
            code += "AB";
        // Pads the code to 13 characters so that the texts line up: size 2 gives "ABAB" and nine
        // blanks. The max keeps longer code whole, as size 7 already needs 14 characters.
        code.resize(std::max<size_t>(code.size(), 13), ' ');
        // Strips blanks but not tabs. An empty or all-blank text gives npos, which must not reach
        // substr because that would throw.
        size_t text = source.text.find_first_not_of(' ');
        std::string listText = address + code + " " +
                               (text == std::string::npos ? "" : source.text.substr(text)) + "\n";
        // The same value as the "AB" pairs in the list text. Both buffers are locals, so the
        // pointers given to SetResult are valid only during this call.
        std::vector<uint8_t> bytes(size, 0xAB);
        source.SetResult(size, bytes.data(), listText.c_str());
        // The source is given the plain size while the caller gets the enlarged one: "ODD BYTES=4"
        // stores 4 and returns 5 with the default oddExtra. MeasureSize still answers 4 for it,
        // which lets a test provoke a disagreement.
        return source.text.find("ODD") != std::string::npos ? size + oddExtra : size;
    }
    uint32_t MeasureSize(OgAsmSource& source, OgLabelFinder*, const DiSourcePosition&) override {
        measured.push_back(source.text);
        return FakeSize(source);
    }
    // There is no listing object, so DestroyListing has nothing to release.
    void* CreateListing(OgFileStream*, OgMessageHandler*, const OgAssemblerListFlags&) override {
        return nullptr;
    }
    void DestroyListing(void*) override {}
};

// Hands the driver one fake assembler, kept for the test to inspect.
struct FakeAssemblerFactory : OgAssemblerFactory {
    // Null until the first CreateAssembler, then the newest assembler. The factory does not delete
    // it, so it can be read only while whoever received it keeps it alive.
    FakeAssembler* last = nullptr;
    OgAssemblerInterface* CreateAssembler(void*, bool, bool, bool) override {
        last = new FakeAssembler;
        return last;
    }
};

// Every event as one line of text.
struct RecordingFilter : OgOutputFilter {
    std::vector<std::string> events;
    // The answer of the three segment begin events. The event is recorded before the answer is
    // given, so a refused part still appears in events.
    bool acceptParts = true;

    // A null label is a legal argument and shows as "none", as does a null part in PartName.
    static std::string Name(const OgAsmLabel* label) { return label ? label->Name() : "none"; }
    static std::string PartName(const OgSegmentPart* part) {
        return part ? part->Name() + "#" + std::to_string(part->Number()) : "none";
    }
    void Add(std::string text) { events.push_back(std::move(text)); }

    void ModuleBegin(const std::string& name, uint8_t program) override {
        // to_string promotes the uint8_t to int, so program 5 is written as "5" and not as a
        // control character. The other uint8_t and bool arguments rely on this too.
        Add("ModuleBegin " + name + " " + std::to_string(program));
    }
    void ModuleEnd(bool last, uint8_t hasStart, OgAsmLabel* start, uint32_t offset) override {
        Add("ModuleEnd " + std::to_string(last) + " " + std::to_string(hasStart) + " " +
            Name(start) + " " + std::to_string(offset));
    }
    void ListHeader(const OgListingHeader&, int) override { Add("ListHeader"); }
    void SegmentDeclaration(OgSegmentPart* part, bool last) override {
        Add("SegmentDeclaration " + PartName(part) + " " + std::to_string(last));
    }
    void ExternalLabel(OgAsmLabelConcrete* label, int32_t number, const std::string&) override {
        Add("ExternalLabel " + Name(label) + " " + std::to_string(number));
    }
    void ExternalsDone() override { Add("ExternalsDone"); }
    void LabelDeclaration(OgAsmLabelConcrete* label, OgSegmentPart* part, uint32_t value,
                          const std::string&, bool isPublic) override {
        Add("LabelDeclaration " + Name(label) + " " + PartName(part) + " " + std::to_string(value) +
            " " + std::to_string(isPublic));
    }
    void DeclarationsDone() override { Add("DeclarationsDone"); }
    // The unnamed int is left out of the line, so a test cannot see its value here.
    bool RelocatableSegmentBegin(OgSegmentPart* part, uint32_t alignment, int, int sortKind,
                                 int root, uint8_t special) override {
        Add("RelocatableSegmentBegin " + PartName(part) + " " + std::to_string(alignment) + " " +
            std::to_string(sortKind) + " " + std::to_string(root) + " " + std::to_string(special));
        return acceptParts;
    }
    bool AbsoluteSegmentBegin(OgSegmentPart* part, uint32_t address, int, uint8_t) override {
        Add("AbsoluteSegmentBegin " + PartName(part) + " " + std::to_string(address));
        return acceptParts;
    }
    bool CommonSegmentBegin(OgSegmentPart* part, uint32_t, uint32_t origin, int, uint8_t) override {
        Add("CommonSegmentBegin " + PartName(part) + " " + std::to_string(origin));
        return acceptParts;
    }
    void SourcePosition(const DiSourcePosition& p) override {
        Add("SourcePosition " + std::to_string(p.Number()));
    }
    void ScopeBegin(const void*, intptr_t, uint32_t) override { Add("ScopeBegin"); }
    void ScopeEnd(const void*, intptr_t, uint32_t) override { Add("ScopeEnd"); }
    void StatementMarker(DiStatement* s) override {
        // Only the start position is written, so two statements that begin at the same position
        // give equal lines.
        Add("StatementMarker " + std::to_string(s->Extent().Start().Number()));
    }
    // The map's content is not recorded; DescribeStatementMap gives a text for it.
    void StatementInfo(const OgSourceRangeMap&) override { Add("StatementInfo"); }
    void Origin(uint32_t offset) override { Add("Origin " + std::to_string(offset)); }
    void LabelDefinition(OgAsmLabelConcrete* label) override {
        Add("LabelDefinition " + Name(label));
    }
    void ModeDirective(int mode) override { Add("ModeDirective " + std::to_string(mode)); }
    void InstructionLine(const OgAsmSource& item, uint32_t size) override {
        Add("InstructionLine " + item.text + " " + std::to_string(size));
    }
    void CallSiteInfo(OgAsmLabel* caller, const OgIdVector&, OgAsmLabel* callee,
                      const OgIdVector&) override {
        Add("CallSiteInfo " + Name(caller) + " " + Name(callee));
    }
    void DoCallFrameInfo(const OgCallFrameInfo& info,
                         const std::vector<OgLabelSource>& sources) override {
        Add("DoCallFrameInfo " + std::to_string(info.IsPicker()) + " " +
            std::to_string(sources.size()));
    }
    void FrameValue(BeStackObject*, uint32_t value) override {
        Add("FrameValue " + std::to_string(value));
    }
};

// Settings with the fake assembler, a Pelix level and two mode texts.
inline OgSettingsConcrete TestSettings(FakeAssemblerFactory& factory) {
    OgSettingsConcrete settings;
    settings.SetAssemblerFactory(&factory);
    settings.SetPelixLevel(3);
    settings.SetModeDirectiveText(1, "\tMODE1");
    settings.moduleName = "mod";
    settings.defaultModuleName = "mod";
    settings.objectFileName = "mod.r66";
    return settings;
}

// A statement over lines first..last of a line sequence.
inline std::unique_ptr<DiSimpleStatement> Statement(const DiSourceLineSequence& sequence,
                                                    uint32_t first, uint32_t last,
                                                    int32_t kind = DiStatement::kExpression) {
    return std::make_unique<DiSimpleStatement>(
        DiSourceRange(DiSourcePosition(first, 1, &sequence), DiSourcePosition(last, 1, &sequence)),
        kind);
}

// Takes the console's messages while a test reports on purpose.
struct MessageRecorder : MsMessageHandler {
    std::vector<std::string> texts;
    void Handle(const MsMessage& m) override {
        std::ostringstream os;
        uint16_t column = 0;
        m.Render(column, 0, false, os);
        texts.push_back(MsConsole::Instance().TagText(m.Id()) + ": " + os.str());
    }
};

// The internal error text that a call reports, or "" when it reports none.
template <class Call> std::string InternalError(MessageRecorder& messages, Call call) {
    // Drops messages of earlier calls, which would otherwise be returned for this one.
    messages.texts.clear();
    try {
        call();
    } catch (const MsConsoleException&) {
        // "?" marks an exception without a message, to keep it apart from "" for no exception.
        // Messages reported without an exception also end in "".
        return messages.texts.empty() ? "?" : messages.texts.back();
    }
    return "";
}

// A test whose console messages go to a recorder, emptied before each test.
class OutputTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Static because the console is a single object that holds on to its handler between
        // tests, after the fixture is gone.
        static MessageRecorder recorder;
        messages = &recorder;
        messages->texts.clear();
        MsConsole::Instance().SetMessageHandler(messages);
        MsConsole::Instance().Start();
    }

    MessageRecorder* messages = nullptr;
};
