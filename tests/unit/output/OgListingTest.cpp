// The assembler source and the compiler list file: recorded modules sent
// through the output driver's events into each writer, whole texts compared.
#include "output_support.h"

#include "assembler/OgFileStream.h"
#include "backend/BeStackObject.h"
#include "console/MsMessageFormatter.h"
#include "output/OgAsmListingNames.h"
#include "cfi/BtCallingConvention.h"
#include "cfi/TBeCfiResources.h"
#include "output/OgAssemblerListingFilter.h"
#include "output/OgCallFrameInfoDirectives.h"
#include "target/maxq/TEbkHandlers.h"
#include "output/OgCompilerListingFilter.h"
#include "output/OgMessageHandler.h"
#include "output/OgNameHandler.h"
#include "output/OgSourceLineSequence.h"
#include "output/OgTypeHandler.h"
#include "parser/qor_specific/PaSymbolQor.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <sstream>
#include <stdexcept>

namespace {

// A stack with a fixed identity. Its name is what appears in the LOCFRAME and ARGFRAME lines and
// as the column heading of the stack usage table.
class Stack : public BeStackObject {
public:
    explicit Stack(std::string name) : name_(std::move(name)) {}
    uint32_t Identity() const override { return 1; }
    bool IsStatic() const override { return false; }
    std::string Name() const override { return name_; }

private:
    std::string name_;
};

// A symbol of the source: a function or a variable, with its declaration.
class Function : public PaFunctionSymbol {
public:
    Function(std::string name, DiSourceRange declared, bool defined, bool isStatic = false)
        : name_(std::move(name)), declared_(declared), defined_(defined), static_(isStatic) {}
    // The pointer refers to name_, so it is good only as long as this symbol lives.
    const char* Name() override { return name_.c_str(); }
    DiSourceRange Position() override { return declared_; }
    bool IsDefined() override { return defined_; }
    bool IsStatic() override { return static_; }
    // Appends to the text instead of replacing it, so a caller may already have put something in
    // front, such as a comment sign.
    void DeclarationText(std::string& text) override { text += "int " + name_ + "(void)"; }

private:
    std::string name_;
    DiSourceRange declared_;
    bool defined_;
    bool static_;
};

class Variable : public PaSymbol {
public:
    // The special flag marks a symbol as made by the compiler, which keeps its declaration out of
    // the assembler file even when its position lies in a header.
    Variable(std::string name, DiSourceRange declared, bool isStatic, bool special = false)
        : name_(std::move(name)), declared_(declared), static_(isStatic), special_(special) {}
    const char* Name() override { return name_.c_str(); }
    DiSourceRange Position() override { return declared_; }
    bool IsStatic() override { return static_; }
    bool IsDefined() override { return true; }
    bool IsCompilerSpecial() override { return special_; }
    void DeclarationText(std::string& text) override {
        text += std::string(static_ ? "static " : "") + "int " + name_;
    }

private:
    std::string name_;
    DiSourceRange declared_;
    bool static_;
    bool special_;
};

// What the labels ask of a symbol: public unless static, defined when the
// module defines it.
OgSymbolQueries Queries(PaSymbol* symbol) {
    // A label without a symbol gets the default answers. For the others, linkage follows IsStatic,
    // so mainFn and fooFn are public, and only IsDefined tells them apart: main gets a PUBLIC line
    // and foo an EXTERN line.
    OgSymbolQueries q;
    if (!symbol)
        return q;
    q.name = symbol->Name();
    q.hasFunction = symbol->AsFunctionSymbol() != nullptr;
    q.functionKindA = q.hasFunction && !symbol->IsStatic();
    q.publicLinkage = !symbol->IsStatic();
    q.definedInModule = symbol->IsDefined();
    return q;
}

// The text after a framed header (two border lines and an empty line).
std::string AfterHeader(const std::string& text, char fill) {
    // One character less than the header width, so it is found inside each border line. The header
    // is cut away because the tests compare only what follows it.
    std::string border(OgListingHeader::kWidth - 1, fill);
    size_t first = text.find(border);
    // When the first border is missing, npos is passed on as it is; adding the border size to it
    // would wrap round to a small index and start a real search.
    size_t second = first == std::string::npos ? first : text.find(border, first + border.size());
    // The returned text cannot match an expected listing, and it shows the whole output in the
    // failure message.
    if (second == std::string::npos)
        return "no header: " + text;
    // Skips both newlines of the empty line, so the result starts with the first character of the
    // listing body.
    return text.substr(text.find("\n\n", second) + 2);
}

// Fixture that builds one module, completes it and renders it as text. The order is fixed: change
// settings, then Open or BuildMain, add parts, then Complete, and only then Assembler or Compiler,
// which may each be called several times on the same completed parts.
class ListingTest : public OutputTest {
protected:
    void SetUp() override {
        OutputTest::SetUp();
        // t.c: three lines, the second ending in a backslash and holding a tab.
        OgSourceLineSequence::Builder builder(lines);
        // One file without includes, so the running line numbers 1 to 3 are also the line numbers
        // of t.c.
        builder.BeginFile(0, 0, GeRcRef<DiFile>(new DiFile("t.c", 0, 3)));
        builder.EndFile();
        settings = TestSettings(factory);
        // The second value holds a quote and a backslash, so its RTMODEL line has to show both
        // escaped. The lines come out ordered by key, "__a" before "__rt_version".
        settings.runtimeModel = {{"__rt_version", "1"}, {"__a", "q\"b\\"}};
        settings.AddPublicEqu("FOO", 16);
    }
    // The range points into the fixture's own line sequence; a position in another sequence has to
    // be built separately, as the header test does.
    DiSourceRange Line(uint32_t line) {
        return DiSourceRange(DiSourcePosition(line, 1, &lines), DiSourcePosition(line, 20, &lines));
    }
    static std::string Text(const DiSourcePosition& p) {
        static const char* const texts[] = {"", "int main(void){return foo();}", "/*\tx */ \\",
                                            "int z;"};
        // Lines past the table give an empty text instead of reading beyond its end.
        return p.Line() < 4 ? texts[p.Line()] : "";
    }
    // Tests change settings before this call, since the output is built from them. The symbol
    // queries are set before a test asks for its first symbol label, so that linkage and
    // definition come from the symbols above.
    void Open() {
        output = std::make_unique<OgOutputConcrete>(settings);
        output->StartModule(OgModuleRecord());
        output->Labels().SetSymbolQueries(Queries);
    }
    // main at line 1 calls the external foo; CSTACK is the stack.
    void BuildMain() {
        Open();
        OgFrameKind* cstack = output->NewFrameKind(&stack, 0);
        OgAsmLabelConcrete* mainLabel = output->SymbolLabel(&mainFn);
        OgAsmLabelConcrete* fooLabel = output->SymbolLabel(&fooFn);
        OgSegmentPart* code = output->NewSegmentPart("CODE", 2, OgSegmentConstants::CODE, 2, 0);
        OgIdVector none, local, argument;
        // The numbers reappear in the listings: 4 bytes of main's own frame and 2 bytes of
        // arguments. At the call they add up to the 6 shown for foo in the stack usage table.
        local.Set(*cstack, 4);
        argument.Set(*cstack, 2);
        code->DefineFunction(mainLabel, 0, none, none, local, false, false, false, 0);
        code->AddStatement(statement.get(), 0);
        // The call is recorded before the text of its instruction, so FUNCALL and the frame lines
        // stand above CALL in the assembler file.
        code->AddCall(local, fooLabel, argument);
        // Two instructions of two bytes each put RET at offset 2 and make main 4 bytes long.
        code->AddText("\tCALL\tfoo", 2);
        code->AddText("\tRET", 2);
        // Kept so that a test can add call frame information to the part between BuildMain and
        // Complete.
        mainCode = code;
    }
    // Ends the building phase. Completion orders the parts, and each part is then run through the
    // assembler. The listings read done.parts, and names must exist before Assembler hands it to
    // the filter.
    void Complete() {
        done = output->CompleteModule();
        for (OgSegmentPartConcrete* part : done.parts)
            part->RunAssembler();
        types = std::make_unique<OgTypeHandler>(9);
        names = std::make_unique<OgNameHandler>(*types);
    }
    std::string Assembler(bool withSource, bool fullFile,
                          std::function<void(OgNameHandlerVisitor&)> replay = {},
                          bool lastModule = true) {
        // The stream is declared outside the inner block because the filter writes to it up to its
        // own destruction. The filter holds back everything after the header until then, so
        // reading the stream while the filter is alive would miss the body.
        std::ostringstream os;
        {
            OgAssemblerListingFilter filter(withSource, false, fullFile, "//", 8, output->Labels(),
                                            output->Functions(), names.get(), Asm(), settings,
                                            output->RuntimeModel(), OgListingHeader("//", '/'), os,
                                            {&lines, Text});
            // The replay has to be in place before the events are sent, since the name lines and
            // the notice belong in front of the declarations.
            if (replay)
                filter.SetNameReplay(replay);
            output->EmitModule(done.parts, lastModule, filter);
        }
        return AfterHeader(os.str(), '/');
    }
    // Kinds 3 and 4 each turn on one flag of the filter: 3 lists code as assembler source, 4 sorts
    // code by source position. The default, 2, sets neither and gives code in the order of
    // generation.
    std::string Compiler(bool showCode, bool showTables, int kind = 2,
                         const std::vector<MsMessage>* diagnostics = nullptr) {
        // As in Assembler, the filter has to be gone before the text is read, because the
        // remaining source lines and the tables form the tail of the file.
        std::ostringstream os;
        {
            OgCompilerListingFilter filter(os, OgListingHeader(), showCode, showTables, false,
                                           kind == 3, kind == 4, diagnostics, output->Labels(),
                                           output->Functions(), settings, {&lines, Text});
            output->EmitModule(done.parts, true, filter);
        }
        return AfterHeader(os.str(), '#');
    }
    FakeAssembler* Asm() { return factory.last; }

    // Must stay above mainFn and statement: members are initialised in order of declaration, and
    // both take positions that point to this object. It is still empty at that time; SetUp fills
    // it later.
    OgSourceLineSequence lines;
    FakeAssembler assembler;
    FakeAssemblerFactory factory;
    OgSettingsConcrete settings;
    std::unique_ptr<OgOutputConcrete> output;
    OgOutputConcrete::CompletedModule done;
    std::unique_ptr<OgTypeHandler> types;
    std::unique_ptr<OgNameHandler> names;
    Stack stack{"CSTACK"};
    OgSegmentPart* mainCode = nullptr;
    Function mainFn{"main", Line(1), true};
    Function fooFn{"foo", DiSourceRange(), false};
    std::unique_ptr<DiSimpleStatement> statement = Statement(lines, 1, 1);
};

TEST_F(ListingTest, FullAssemblerFileWithSource) {
    BuildMain();
    Complete();
    EXPECT_EQ(Assembler(true, true), "        NAME mod\n"
                                     "\n"
                                     "        RTMODEL \"__a\", \"q\\\"b\\\\\"\n"
                                     "        RTMODEL \"__rt_version\", \"1\"\n"
                                     "\n"
                                     "\n"
                                     "        PUBLIC FOO\n"
                                     "FOO     EQU 16\n"
                                     "        PUBLIC main\n"
                                     "        FUNCTION main,021000H\n"
                                     "        LOCFRAME CSTACK, 4, STACK\n"
                                     "        EXTERN foo\n"
                                     "        FUNCTION foo,00H\n"
                                     "        ARGFRAME CSTACK, 2, STACK\n"
                                     "\n"
                                     "\n"
                                     "        RSEG CODE:CODE:REORDER:NOROOT(1)\n"
                                     "// t.c\n"
                                     "//    1 int main(void){return foo();}\n"
                                     "main:\n"
                                     "        FUNCALL main, foo\n"
                                     "        LOCFRAME CSTACK, 4, STACK\n"
                                     "        ARGFRAME CSTACK, 2, STACK\n"
                                     "        CALL    foo\n"
                                     "        RET\n"
                                     "\n"
                                     "        END\n"
                                     "//    2 /*      x */ \\ \n"
                                     "//    3 int z;\n");
}

TEST_F(ListingTest, BasicAssemblerFileHasNoModelFunctionOrCallLines) {
    BuildMain();
    Complete();
    // The PUBLIC, EQU and EXTERN lines, the segment, the labels and the instructions remain, so
    // the text can still be assembled. Source comments are off as well, hence nothing follows END.
    EXPECT_EQ(Assembler(false, false), "        NAME mod\n"
                                       "\n"
                                       "\n"
                                       "        PUBLIC FOO\n"
                                       "FOO     EQU 16\n"
                                       "        PUBLIC main\n"
                                       "\n"
                                       "        EXTERN foo\n"
                                       "\n"
                                       "\n"
                                       "        RSEG CODE:CODE:REORDER:NOROOT(1)\n"
                                       "main:\n"
                                       "        CALL    foo\n"
                                       "        RET\n"
                                       "\n"
                                       "        END\n");
}

TEST_F(ListingTest, SegmentDirectivesAndModuleEnds) {
    // Leaves SEVENCH, defined below, as the only equate of the module.
    settings.publicEqus.clear();
    // The blank in the module name and the dot in "my.seg" force quoting with backquotes in the
    // output.
    settings.moduleName = "my mod";
    settings.programModule = 0;
    Open();
    OgAsmLabelConcrete* start = output->ModuleLabel("start");
    OgAsmLabelConcrete* seven = output->PublicLabel("SEVENCH");
    // The value is stored unsigned as 0xFFFFFFFB, but the EQU line prints it as signed, -5.
    output->DefineLabelValue(seven, static_cast<uint32_t>(-5));
    // Address 255 is written as 0ffH: hex with a leading zero, so that the number does not begin
    // with a letter.
    OgSegmentPart* absolute = output->NewAbsoluteSegmentPart("ABS", 255, 3, 0, 1);
    absolute->AddText("\tBYTES=1", 1);
    // The alignment is given in bytes and written as a power of two, so 8 becomes (3), just as 2
    // becomes (1) for CODE. The parts without an alignment have no parentheses at all.
    OgSegmentPart* aligned =
        output->NewNormalSegmentPart("my.seg", 8, OgSegmentConstants::CONST, 0, 1, 7);
    aligned->PlaceLabel(start, 0);
    // Asking for the assembler name marks the label as used. A label that is only placed gets no
    // definition line in the part.
    start->AsmName();
    aligned->Org(4);
    // The start offset 6 turns into an ORG line after the COMMON directive. Although this part is
    // made last, it is listed before the normal part.
    OgSegmentPart* common = output->NewCommonSegmentPart("COMM", 0, 6, 3, 1);
    common->AddText("\tBYTES=2", 2);
    output->DeclareSegment("COMM");
    Complete();
    // A library module is a MODULE; names in the assembler's spelling; the
    // declared common segment's directive in the header, its ORG heading the
    // body; a 7-character equate name takes one blank.
    EXPECT_EQ(Assembler(false, true, {}, false), "        MODULE `my mod`\n"
                                                 "\n"
                                                 "        RTMODEL \"__a\", \"q\\\"b\\\\\"\n"
                                                 "        RTMODEL \"__rt_version\", \"1\"\n"
                                                 "\n"
                                                 "        COMMON COMM:DATA:ROOT\n"
                                                 "\n"
                                                 "        PUBLIC SEVENCH\n"
                                                 "SEVENCH EQU -5\n"
                                                 "        ORG 6\n"
                                                 "\n"
                                                 "        ASEGN ABS:DATA:ROOT,0ffH\n"
                                                 "        BYTES=1\n"
                                                 "\n"
                                                 "        COMMON COMM:DATA:ROOT\n"
                                                 "        ORG 6\n"
                                                 "        BYTES=2\n"
                                                 "\n"
                                                 "        RSEG `my.seg`:CONST:SORT(3)\n"
                                                 "start:\n"
                                                 "        ORG 4\n"
                                                 "\n"
                                                 "        ENDMOD\n");

    // The offset travels as an unsigned number but is printed as signed. With a label, -3 becomes
    // "start - 3", with the sign set between blanks, and 0 is left out. Without a label the number
    // stands alone, and without a start both label and offset are ignored.
    struct Case {
        uint8_t hasStart;
        OgAsmLabel* label;
        int32_t offset;
        const char* line;
    } cases[] = {
        {1, start, -3, "        END start - 3\n"},
        {1, start, 5, "        END start + 5\n"},
        {1, start, 0, "        END start\n"},
        {1, nullptr, -7, "        END -7\n"},
        {0, start, 9, "        END\n"},
    };
    for (const Case& c : cases) {
        std::ostringstream os;
        {
            // The end event is sent by hand to a fresh filter for each case, so the variants of
            // END can be checked without completing a module again. No name handler is passed, as
            // no names are listed.
            OgAssemblerListingFilter filter(false, false, true, "//", 8, output->Labels(),
                                            output->Functions(), nullptr, Asm(), settings, {},
                                            OgListingHeader("//", '/'), os);
            filter.ModuleEnd(true, c.hasStart, c.label, static_cast<uint32_t>(c.offset));
        }
        std::string file = os.str();
        // The END line is the last paragraph of the file, so the text after the last empty line is
        // exactly that line.
        EXPECT_EQ(file.substr(file.rfind("\n\n") + 2), c.line);
    }
}

TEST_F(ListingTest, EquatesArePaddedToTheTabColumn) {
    // Lengths 6, 7 and 11 against a tab column of 8: two blanks, one blank, and one blank again
    // for the name that already passes the column.
    settings.publicEqus = {{"SIXSIX", 1}, {"SEVENSE", 2}, {"A_LONG_NAME", 3}};
    Open();
    Complete();
    std::string text = Assembler(false, true);
    EXPECT_NE(text.find("\nSIXSIX  EQU 1\n"), std::string::npos) << text;
    EXPECT_NE(text.find("\nSEVENSE EQU 2\n"), std::string::npos) << text;
    EXPECT_NE(text.find("\nA_LONG_NAME EQU 3\n"), std::string::npos) << text;
}

// Static symbols are named under "<internal>": their labels get a SYMBOL
// line naming their parent, which gets a made label and a line of its own;
// a name at file level needs no line.
TEST_F(ListingTest, NameLinesOfLabelsWithParents) {
    // The two static names lie on either side of a limit: the SYMBOL column starts after 20
    // characters, and at least one blank has to remain.
    Variable eighteen("s_eighteen_chars_x", Line(3), true);
    Variable nineteen("s_nineteen_chars_xy", Line(3), true);
    Variable plain("z", Line(3), false);
    OgTypeHandler typeHandler(9);
    OgNameHandler nameHandler(typeHandler);
    OgAsmListingNames::Writer writer;
    writer.settings = &settings;
    writer.assembler = &assembler;
    // Owns the labels, while writer.nameLabels holds bare pointers to them. Each label is a heap
    // object of its own, so the pointers stay good when this vector grows.
    std::vector<std::unique_ptr<OgAsmLabelConcrete>> labels;
    for (Variable* v : {&eighteen, &nineteen, &plain}) {
        // Asking for a name may also enter its parent, so Count can grow by more than one in a
        // round. The resize therefore has to come after this call and before the label is stored;
        // otherwise the index could lie past the end.
        uint32_t index = nameHandler.GetKeyName(OgNameKey{"", v});
        labels.push_back(std::make_unique<OgAsmLabelConcrete>(v->Name(), false, false, nullptr));
        writer.nameLabels.resize(nameHandler.Count(), nullptr);
        writer.nameLabels[index] = labels.back().get();
    }
    std::ostringstream os;
    {
        // The visitor ends with this block, before the stream and the writer are examined. By then
        // the label made for "<internal>" must have left the writer's table, which the check of
        // entry 0 confirms.
        OgAsmListingNames visitor(writer, nameHandler.Count(), os);
        nameHandler.ForEachHolder(visitor);
    }
    // Plain names alone raise neither flag; the notice about C++ features depends on them.
    EXPECT_FALSE(writer.noticeFlags[0] || writer.noticeFlags[1]);
    EXPECT_EQ(writer.nameLabels[0], nullptr) << "made labels are forgotten";
    // A name of 18 characters takes two blanks before SYMBOL, one of 19 one.
    EXPECT_EQ(os.str(),
              "`?<Name <internal> 0>` SYMBOL \"<internal>\"\n"
              "s_eighteen_chars_x  SYMBOL \"s_eighteen_chars_x\", `?<Name <internal> 0>`\n"
              "s_nineteen_chars_xy SYMBOL \"s_nineteen_chars_xy\", `?<Name <internal> 0>`\n"
              "\n");
}

TEST_F(ListingTest, MadeLabelsHoldTwentyCharactersOfTheirText) {
    // No assembler is set in this writer, and the made names come out without backquotes, unlike
    // in the test before.
    OgAsmListingNames::Writer writer;
    writer.settings = &settings;
    OgAsmLabelConcrete child("child", false, false, nullptr);
    // Names are numbered by the order of the visitor calls. Entries 0 and 1 have no label, so
    // labels are made for them; entry 2 uses the child's own.
    writer.nameLabels = {nullptr, nullptr, &child};
    std::ostringstream os;
    {
        OgAsmListingNames visitor(writer, 3, os);
        // The text has 27 characters. The made label keeps the first 20, "a_text_of_twenty_fiv",
        // and adds the name's number, while the SYMBOL string stays whole.
        visitor.PlainName("a_text_of_twenty_five_chars", OgNameHandler::kNone);
        // A block has no text, so its made label holds only the number, with two blanks in front
        // of it. It names entry 0 as parent through the label made one call earlier, so parents
        // have to be visited before their children.
        visitor.BlockName(0, 7);
        visitor.PlainName("child", 1);
    }
    EXPECT_EQ(os.str(), "?<Name a_text_of_twenty_fiv 0> SYMBOL \"a_text_of_twenty_five_chars\"\n"
                        "?<Name  1>          BLOCK ?<Name a_text_of_twenty_fiv 0>, 7\n"
                        "child               SYMBOL \"child\", ?<Name  1>\n"
                        "\n");
}

TEST_F(ListingTest, CppNamesGiveTheNotice) {
    BuildMain();
    Complete();
    // Only plain names and blocks: no notice.
    EXPECT_EQ(Assembler(false, true).find("ERROR"), std::string::npos);
    // Replays the real names first and then one typed function name by hand. That single call is
    // enough to bring up the ERROR line and the note.
    std::string text = Assembler(false, true, [this](OgNameHandlerVisitor& visitor) {
        names->ForEachHolder(visitor);
        visitor.TypedFunctionName(0, 0);
    });
    // After the segment declarations, before the declarations.
    EXPECT_NE(text.find("        RTMODEL \"__rt_version\", \"1\"\n\n\n"
                        "        ERROR\n"
                        "//NOTE: This module defines or uses C++ features that are not\n"
                        "//      accessible from assembler code. Assembling this file will\n"
                        "//      not produce an equivalent object file to the one produced\n"
                        "//      by the C++ compiler.\n"
                        "\n"
                        "        PUBLIC FOO\n"),
              std::string::npos)
        << text;
}

// A label of a symbol declared in an included file, or nowhere, is preceded
// by the symbol's declaration; one of the compiled file, or one the compiler
// made, is not.
TEST_F(ListingTest, LabelsOfSymbolsFromHeadersSayWhatTheyAre) {
    // t.c includes h.h after its line 1.
    OgSourceLineSequence included;
    {
        OgSourceLineSequence::Builder builder(included);
        builder.BeginFile(0, 0, GeRcRef<DiFile>(new DiFile("t.c", 0, 2)));
        builder.BeginFile(1, 0, GeRcRef<DiFile>(new DiFile("h.h", 0, 1)));
        builder.EndFile();
        builder.EndFile();
    }
    // Builds ranges in this sequence; the fixture's Line would point into the other one, where
    // number 2 belongs to t.c itself.
    auto at = [&](uint32_t number) {
        return DiSourceRange(DiSourcePosition(number, 1, &included),
                             DiSourcePosition(number, 5, &included));
    };
    // Guards the setup: if number 2 were not in the included file, the checks below would prove
    // nothing.
    ASSERT_EQ(at(2).Start().IncludeLevel(), 2);
    // One variable for each case: declared in the header, declared nowhere, declared in the
    // compiled file, and placed in the header but made by the compiler. Only the first two get a
    // declaration line.
    Variable header("fromHeader", at(2), false);
    Variable nowhere("nowhere", DiSourceRange(), true);
    Variable here("here", at(3), false);
    Variable made("made", at(2), false, true);
    Open();
    OgSegmentPart* data = output->NewSegmentPart("DATA", 2, OgSegmentConstants::DATA, 2, 0);
    for (Variable* v : {&header, &nowhere, &here, &made}) {
        OgAsmLabelConcrete* label = output->SymbolLabel(v);
        data->PlaceLabel(label, 0);
        // Without this mark the labels would be placed but have no definition line to compare.
        label->MarkUsed();
        // Two bytes after each label keep the four labels at different offsets.
        data->AddText("\tDS8 2", 2);
    }
    Complete();
    std::string text = Assembler(false, true);
    EXPECT_NE(text.find("        RSEG DATA:DATA:REORDER:NOROOT(1)\n"
                        "// int fromHeader\n"
                        "fromHeader:\n"
                        "        DS8 2\n"
                        "// static int nowhere\n"
                        "nowhere:\n"
                        "        DS8 2\n"
                        "here:\n"
                        "        DS8 2\n"
                        "made:\n"),
              std::string::npos)
        << text;
}

TEST_F(ListingTest, CompilerListWithCodeAndTables) {
    BuildMain();
    Complete();
    EXPECT_EQ(Compiler(true, true),
              "\n"
              "   \\                                 In segment CODE, align 2\n"
              "t.c\n"
              "      1          int main(void){return foo();}\n"
              "   \\                     main:\n"
              "   \\   000000 ABAB          CALL    foo\n"
              "   \\   000002 ABAB          RET\n"
              "      2          /*      x */ \\\n"
              "      3          int z;\n"
              "\n"
              "   Maximum stack usage in bytes:\n"
              "\n"
              "     Function          CSTACK\n"
              "     --------          ------\n"
              "     main                  4\n"
              "       -> foo [line 1]     6\n"
              "\n"
              "\n"
              "   Segment part sizes:\n"
              "\n"
              "     Function/Label Bytes\n"
              "     -------------- -----\n"
              "     main              4\n"
              "\n");
}

TEST_F(ListingTest, CompilerListVariants) {
    BuildMain();
    Complete();
    // "c": the tables, no code.
    std::string tablesOnly = Compiler(false, true);
    // The backslash column marks every code row, so its absence shows that no code was listed.
    EXPECT_EQ(tablesOnly.find("   \\   "), std::string::npos);
    EXPECT_NE(tablesOnly.find("Maximum stack usage in bytes:"), std::string::npos);
    // "D": one blank before the source, the code as assembler source.
    std::string pure = Compiler(true, true, 3);
    // Offsets and bytes are gone and the source text moves left, but the backslash column remains.
    EXPECT_NE(pure.find("t.c\n      1 int main(void){return foo();}\n"
                        "   \\   main:\n"
                        "   \\           CALL    foo\n"),
              std::string::npos)
        << pure;
}

// With "E" the code stands under the source in source order, whatever the
// order of generation; code with equal positions keeps text order.
TEST_F(ListingTest, NonSequentialCodeInSourceOrder) {
    auto line3 = Statement(lines, 3, 3);
    auto line2 = Statement(lines, 2, 2);
    auto line2b = Statement(lines, 2, 2);
    Open();
    OgSegmentPart* code = output->NewSegmentPart("CODE", 0, OgSegmentConstants::CODE, 2, 0);
    OgIdVector none;
    code->DefineFunction(output->SymbolLabel(&mainFn), 0, none, none, none, false, false, false, 0);
    code->AddStatement(line3.get(), 0);
    code->AddText("\tTHIRD", 2);
    code->AddStatement(line2.get(), 0);
    code->AddText("\tSECOND_B", 2);
    // A second statement with the same position as the one before, which forces a tie when the
    // code is sorted.
    code->AddStatement(line2b.get(), 0);
    code->AddText("\tSECOND_A", 2);
    Complete();
    std::string sequential = Compiler(true, false, 2);
    std::string sorted = Compiler(true, false, 4);
    // In the order of generation: both lines first, then the code.
    EXPECT_LT(sequential.find("      3 "), sequential.find("THIRD"));
    // This order is the reverse of the source, which shows that kind 2 does not sort.
    EXPECT_LT(sequential.find("THIRD"), sequential.find("SECOND_B"));
    // In source order; the two pieces of line 2 by their text (addresses).
    EXPECT_LT(sorted.find("      2 "), sorted.find("SECOND_B"));
    // SECOND_B starts at offset 2 and SECOND_A at offset 4. The rows begin with their offsets, so
    // B comes first even though its name would sort after A.
    EXPECT_LT(sorted.find("SECOND_B"), sorted.find("SECOND_A"));
    EXPECT_LT(sorted.find("SECOND_A"), sorted.find("      3 "));
    EXPECT_LT(sorted.find("      3 "), sorted.find("THIRD"));
}

TEST_F(ListingTest, LongNamesStandOnRowsOfTheirOwn) {
    // At 31 characters the name is too long to share a row with its figures in either table.
    Function longFn(std::string(31, 'f'), Line(1), true);
    Open();
    OgFrameKind* cstack = output->NewFrameKind(&stack, 0);
    OgSegmentPart* code = output->NewSegmentPart("CODE", 0, OgSegmentConstants::CODE, 2, 0);
    OgIdVector usage;
    usage.Set(*cstack, 3);
    // All three usages hold 3 bytes, and the function's row shows 6. The indirect call also gives
    // 6, from 3 bytes of frame and 3 of arguments.
    code->DefineFunction(output->SymbolLabel(&longFn), 0, usage, usage, usage, false, false, false,
                         0);
    code->AddIndirectCall(usage, usage);
    code->AddText("\tBYTES=5", 5);
    // These 3 bytes belong to no function or label, so the size table counts them under "Others".
    output->NewSegmentPart("DATA", 0, OgSegmentConstants::DATA, 2, 0)->AddText("\tBYTES=3", 3);
    Complete();
    std::string text = Compiler(false, true);
    // The name alone on its row; under it the data, after 30 blanks.
    auto rowAfter = [&](const std::string& row) {
        // The newlines on both sides make sure that the name fills the whole row. The 2 added
        // below skips them and leads to the start of the next row.
        size_t at = text.find("\n" + row + "\n");
        if (at == std::string::npos)
            return std::string("no row ") + row;
        size_t start = at + row.size() + 2;
        return text.substr(start, text.find('\n', start) - start);
    };
    std::string name = "     " + std::string(31, 'f');
    EXPECT_EQ(rowAfter(name), std::string(40, ' ') + "6") << text;
    EXPECT_NE(text.find("\n       Indirect call                    6\n"), std::string::npos)
        << text;
    // No statement was added to the part, so the call has no source line to show.
    EXPECT_EQ(text.find("[line"), std::string::npos) << text;
    size_t sizes = text.find("Segment part sizes:");
    ASSERT_NE(sizes, std::string::npos);
    // The same name heads a row in both tables. The lambda holds text by reference, so cutting off
    // the first table makes it find the row in the second.
    text = text.substr(sizes);
    EXPECT_EQ(rowAfter(name), std::string(39, ' ') + "5");
    EXPECT_NE(text.find("\n      Others                           3\n"), std::string::npos) << text;
}

// A compilation with errors: the source and its diagnostics, nothing else.
TEST_F(ListingTest, ErrorsListTheSourceAndTheDiagnosticsOnly) {
    BuildMain();
    Complete();
    std::vector<MsMessage> diagnostics = {
        MsMessage(MsMessageKind::Error, MsMessageId('P', 'z', 29), "expected an expression",
                  DiSourceRange(DiSourcePosition(2, 4, &lines), DiSourcePosition(2, 4, &lines)),
                  MsFillIns())};
    std::string text = Compiler(false, false, 2, &diagnostics);
    std::ostringstream error;
    // The expected message is taken from the console's own formatter, so the test checks its place
    // in the listing and does not depend on its wording.
    MsConsole::Instance().Formatter()->DoNoSource(diagnostics[0], error);
    EXPECT_EQ(text, "t.c\n"
                    "      1          int main(void){return foo();}\n"
                    "      2          /*      x */ \\\n" +
                        std::string(25, ' ') + "^\n" + error.str() + "      3          int z;\n");
}

// An output step left by an error writes no tail into the file it drops.
TEST_F(ListingTest, WritersLeftByAnExceptionWriteNoTail) {
    BuildMain();
    Complete();
    // Declared outside the try block, because both filters still use these streams while they are
    // being destroyed.
    std::ostringstream assembler, compiler;
    try {
        OgAssemblerListingFilter filter(true, false, true, "//", 8, output->Labels(),
                                        output->Functions(), nullptr, Asm(), settings, {},
                                        OgListingHeader("//", '/'), assembler, {&lines, Text});
        OgCompilerListingFilter list(compiler, OgListingHeader(), true, true, false, false, false,
                                     nullptr, output->Labels(), output->Functions(), settings,
                                     {&lines, Text});
        output->EmitModule(done.parts, true, filter);
        output->EmitModule(done.parts, true, list);
        // Thrown after both modules have been sent in full, so the filters have everything they
        // need for a tail, and only their destruction by the exception holds it back.
        throw std::runtime_error("fatal");
    } catch (const std::runtime_error&) {
    }
    // Nothing but the header has reached the assembler stream, although the whole module was
    // emitted. The compiler list may have written code by now, so there only the last source line
    // and the tables must be absent.
    EXPECT_EQ(assembler.str(), OgListingHeader("//", '/').Format());
    EXPECT_EQ(compiler.str().find("int z;"), std::string::npos) << compiler.str();
    EXPECT_EQ(compiler.str().find("Segment part sizes"), std::string::npos) << compiler.str();
}

TEST_F(ListingTest, TheHandlerKeepsTheDiagnosticsOfTheRun) {
    OgMessageHandler handler;
    // Six kinds go in and three are kept, with the warning as the second. The handler is called
    // directly here; its registration with the console is tested further down.
    for (MsMessageKind kind :
         {MsMessageKind::Error, MsMessageKind::Warning, MsMessageKind::Info,
          MsMessageKind::OutputFile, MsMessageKind::Remark, MsMessageKind::InternalError})
        handler.Handle(MsMessage(kind, MsMessageId(), "m", DiSourceRange(), MsFillIns()));
    ASSERT_EQ(handler.Messages().size(), 3u);
    EXPECT_EQ(handler.Messages()[1].Kind(), MsMessageKind::Warning);

    // Made when some list file shows diagnostics, registered with the
    // console; none when every request says N.
    OgListFileRequest quiet;
    quiet.includeDiagnostics = 0;
    settings.compilerListFiles = {quiet, quiet};
    // One request that wants diagnostics is enough to create the handler, as the default request
    // added next shows.
    EXPECT_EQ(OgOutputConcrete(settings).MessageHandler(), nullptr);
    settings.compilerListFiles.push_back(OgListFileRequest());
    OgOutputConcrete output(settings);
    ASSERT_NE(output.MessageHandler(), nullptr);
    // Reported through the console and not to the handler, so a count of one proves that
    // constructing the output registered it.
    MsConsole::Instance().ReportText(MsConsole::Warning, MsMessageId('O', 'g', 1), Line(2), "w",
                                     nullptr);
    EXPECT_EQ(output.MessageHandler()->Messages().size(), 1u);
}

// The lines of a text that begin with the (indented) directive word.
std::vector<std::string> CfiLines(const std::string& text) {
    // Searching backwards from position 0 can match only at the start of the line, so this is a
    // prefix test. The 8 blanks of indentation are cut off, and the results start with the
    // directive itself.
    std::vector<std::string> found;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);)
        if (line.rfind("        CFI", 0) == 0)
            found.push_back(line.substr(8));
    return found;
}

// main's code (CALL, RET) carries two blocks: main's own from offset 0, one
// without function from offset 2. Both use the MAXQ68 common block, written
// once with its names block.
TEST_F(ListingTest, CallFrameBlocksBetweenTheInstructions) {
    // Declared before the resource set, which keeps a pointer to it, so that it is destroyed after
    // the set.
    BtValueTable values;
    TBeCfiResources set(true, 16, &values);
    TEbkFunctionInfo plain;
    TBtCallingConvention convention(set, &plain);
    CfiNameRef sp17 = set.Lookup(TBeCfiResources::kSp17);
    // Covers 4 bytes, the whole of main. Its row at 2 changes the CFA after CALL, the instruction
    // that ends at that offset.
    OgCallFrameInfo mainInfo(convention.GetCommon(), 4, &mainFn);
    mainInfo.StartRow(2);
    mainInfo.Cfa(set.GetStackCfa(), sp17, 4);
    // Covers the last 2 bytes and has no function, hence NoFunction. Its rule is given without
    // StartRow and so applies from the block's own start. Both blocks end at offset 4, which
    // places their EndBlock lines side by side.
    OgCallFrameInfo inner(convention.GetCommon(), 2, nullptr);
    inner.Cfa(set.GetStackCfa(), sp17, -4);

    BuildMain();
    // The offsets count from the start of the part, and the blocks have to be attached before
    // Complete runs the part through the assembler.
    mainCode->AddCallFrameInfo(0, mainInfo);
    mainCode->AddCallFrameInfo(2, inner);
    Complete();

    std::string text = Assembler(false, true);
    std::vector<std::string> lines = CfiLines(text);
    std::vector<std::string> expected = {
        "CFI Names cfiNames0",
        "CFI StackFrame CFA ?SP17 DATA",
        "CFI Resource ?SP1:1, ?SP17:17",
        "CFI VirtualResource ?Ret1:1, ?Ret16:16, ?Ret17:17",
    };
    ASSERT_GE(lines.size(), expected.size()) << text;
    EXPECT_EQ(std::vector<std::string>(lines.begin(), lines.begin() + 4), expected) << text;
    // Long resource lists are split over several directives, each under 72 characters.
    for (const std::string& line : lines) {
        if (line.rfind("CFI Resource ", 0) == 0) {
            EXPECT_LT(line.size(), 72u) << line;
        }
    }
    // Gives the index of a line, or the number of lines when it is missing. A missing line
    // therefore sorts behind all others and fails the comparison with its successor; the check of
    // the last line covers the one without a successor.
    auto at = [&](const std::string& line) {
        return std::find(lines.begin(), lines.end(), line) - lines.begin();
    };
    // The lines must appear in this order but need not be adjacent. The second block opens while
    // the first is still open, so its directives carry its name in parentheses. A negative offset
    // keeps the plus sign, as in "?SP17+-4".
    const std::vector<std::string> order = {
        "CFI Resource SP:16, `DP[1]`:16, `A[0]`:16, `A[1]`:16, `A[2]`:16",
        "CFI Resource `A[3]`:16, `A[4]`:16, `A[5]`:16, `A[6]`:16, `A[7]`:16",
        "CFI ResourceParts ?SP17 SP, ?SP1",
        "CFI ResourceParts ?Ret17 ?Ret16, ?Ret1",
        "CFI EndNames cfiNames0",
        "CFI Common cfiCommon0 Using cfiNames0",
        "CFI CodeAlign 2",
        "CFI DataAlign 2",
        "CFI ReturnAddress ?Ret17 CODE",
        "CFI CFA ?SP17+2",
        "CFI ?SP1 Undefined",
        "CFI ?Ret1 0",
        "CFI ?Ret16 Frame(CFA, -2)",
        "CFI ?Ret17 Concat",
        "CFI `A[7]` Undefined",
        "CFI `A[8]` SameValue",
        "CFI CP Undefined",
        "CFI EndCommon cfiCommon0",
        "CFI Block cfiBlock0 Using cfiCommon0",
        "CFI Function main",
        "CFI CFA ?SP17+4",
        "CFI Block cfiBlock1 Using cfiCommon0",
        "CFI (cfiBlock1) NoFunction",
        "CFI (cfiBlock1) CFA ?SP17+-4",
        "CFI EndBlock cfiBlock0",
        "CFI EndBlock cfiBlock1",
    };
    for (size_t i = 0; i + 1 < order.size(); ++i)
        EXPECT_LT(at(order[i]), at(order[i + 1])) << order[i] << "\n" << text;
    EXPECT_EQ(at(order.back()), static_cast<ptrdiff_t>(lines.size()) - 1) << text;
    // Both blocks refer to the same common block, yet it is written a single time.
    EXPECT_EQ(std::count(lines.begin(), lines.end(), "CFI EndCommon cfiCommon0"), 1);
    // Names and common blocks stand between the header and the body; the
    // rows after the instruction that ends where they start.
    EXPECT_LT(text.find("CFI EndCommon"), text.find("RSEG CODE"));
    // The row for offset 2 stands between the two instructions: after CALL, which ends there, and
    // before RET, which starts there.
    EXPECT_LT(text.find("CALL"), text.find("CFI CFA ?SP17+4")) << text;
    EXPECT_LT(text.find("CFI (cfiBlock1) CFA"), text.find("RET"));

    // A basic file has none.
    EXPECT_EQ(Assembler(false, false).find("CFI"), std::string::npos);
}

TEST_F(ListingTest, CallFrameCommonBlocksOfTheCores) {
    struct Case {
        bool maxq68;
        bool interrupt;
        std::vector<std::string> present;
    } cases[] = {
        {true, true, {"CFI CFA ?SP17+8"}},
        {false, false,
         {"CFI StackFrame CFA_?SP17 ?SP17 IDATA", "CFI StackFrame CFA_?DP17 ?DP17 DATA",
          "CFI ResourceParts ?DP17 `DP[1]`, ?DP1", "CFI CFA_?SP17 add(?SP17, literal(-2))",
          "CFI CFA_?DP17 ?DP17+0", "CFI ?Ret16 load(2, IDATA, add(CFA_?SP17, 2))",
          "CFI `A[4]` SameValue"}},
        {false, true, {"CFI CFA_?DP17 ?DP17+6"}},
    };
    for (const Case& c : cases) {
        // Values name the set's entries: one table per set.
        BtValueTable values;
        TBeCfiResources set(c.maxq68, 8, &values);
        TEbkFunctionInfo info;
        info.isInterrupt = c.interrupt;
        TBtCallingConvention convention(set, &info);
        std::ostringstream declarations, body;
        // Adds only the indentation; the text handed in already has its line end.
        OgCallFrameInfoDirectives::LineWriter line = [](std::ostream& os, const std::string& t) {
            os << "        " << t;
        };
        OgCfiDirectiveWriter writer("CFI", line, declarations, body);
        EXPECT_EQ(writer.WriteCommonBlock(convention.GetCommon()), "cfiCommon0");
        // The second request returns the same name and writes nothing again, as the count of
        // EndNames lines below confirms.
        EXPECT_EQ(writer.WriteCommonBlock(convention.GetCommon()), "cfiCommon0");
        std::vector<std::string> lines = CfiLines(declarations.str());
        for (const std::string& wanted : c.present)
            EXPECT_NE(std::find(lines.begin(), lines.end(), wanted), lines.end())
                << wanted << "\n" << declarations.str();
        EXPECT_EQ(std::count(lines.begin(), lines.end(), "CFI EndNames cfiNames0"), 1);
        // Names and common blocks go to the declarations stream only. The body stream is for the
        // blocks themselves.
        EXPECT_TRUE(body.str().empty());
    }
}

// Names of an extending table (whose base has one CFA, named "CFA"), frame
// cells, clashing names and quoting.
TEST_F(ListingTest, CallFrameNamesBlocks) {
    CfiNameTableRef base = CfiNameTableRef::Create();
    CfiNameRef sp = base->AddResource("SP", 16);
    // Two resources share the name X and differ in size, so a rule has to name one as X:8 or X:16.
    // SP is unique and needs no size.
    base->AddResource("X", 8);
    CfiNameRef x16 = base->AddResource("X", 16);
    // Entries keep the order in which they were added. A virtual resource between ordinary ones
    // therefore splits them into two Resource lines.
    base->AddVirtualResource("?RET", 16);
    base->AddResource("R", 16);
    CfiNameRef cfa = base->AddStackFrameCfa(sp, 3);
    CfiNameTableRef extension = CfiNameTableRef::Create(base);
    extension->AddBaseAddressCfa(14);
    // The cell's name is made from its CFA, offset and size: FCC_CFA_-2_16.
    CfiNameRef cell = extension->AddFrameCell(cfa, -2, 16);
    std::ostringstream declarations, body;
    OgCallFrameInfoDirectives::LineWriter line = [](std::ostream& os, const std::string& t) {
        os << "        " << t;
    };
    OgCfiDirectiveWriter writer("CFI", line, declarations, body);
    // An extension can only be written after its base, so asking for it first writes the base as
    // well. The base takes number 0 and the extension number 1, and the next call just returns the
    // base's name.
    EXPECT_EQ(writer.WriteNamesBlock(extension), "cfiNames1");
    EXPECT_EQ(writer.WriteNamesBlock(base), "cfiNames0");
    EXPECT_EQ(CfiLines(declarations.str()),
              (std::vector<std::string>{
                  "CFI Names cfiNames0", "CFI StackFrame CFA SP DATA",
                  "CFI Resource SP:16, X:8, X:16", "CFI VirtualResource ?RET:16",
                  "CFI Resource R:16", "CFI EndNames cfiNames0",
                  "CFI Names cfiNames1 Extends cfiNames0", "CFI BaseAddress CBA_1 IDATA",
                  "CFI FrameCell FCC_CFA_-2_16 CFA(-2):16", "CFI EndNames cfiNames1"}))
        << declarations.str();

    std::ostringstream rules;
    // The prefix, with the block name in parentheses, is repeated at the start of each rule line.
    OgCallFrameInfoDirectives directives("CFI (b)", line, rules);
    directives.Undefined(x16);
    directives.ResourceRule(sp, cell);
    directives.Frame(sp, cfa, -4);
    directives.Used(cfa);
    // The base's only CFA keeps the name "CFA" in the extension.
    EXPECT_EQ(rules.str(), "        CFI (b) X:16 Undefined\n"
                           "        CFI (b) SP FCC_CFA_-2_16\n"
                           "        CFI (b) SP Frame(CFA, -4)\n"
                           "        CFI (b) CFA Used\n");

    struct Quote {
        const char* name;
        // Names of letters, digits and underscores, with an optional leading question mark, stay
        // as they are. A leading digit, a bracket or a blank calls for backquotes, and inside them
        // a backquote or backslash gets a backslash in front.
        const char* quoted;
    } quotes[] = {{"?Ret17", "?Ret17"}, {"_a1", "_a1"}, {"A[0]", "`A[0]`"}, {"1x", "`1x`"},
                  {"a b", "`a b`"}, {"a`b\\", "`a\\`b\\\\`"}, {"", "``"}};
    for (const Quote& q : quotes)
        EXPECT_EQ(OgCallFrameInfoDirectives::QuoteAsmName(q.name), q.quoted) << q.name;
}

} // namespace
