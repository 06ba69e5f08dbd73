/*
 * Defines, references and looks up symbols and checks the kinds, messages, listings and exported
 * labels that result; later tests switch modules and assemble whole lines. SymbolTest opens a run
 * without a label finder, so names are resolved within the table alone. Other tests pass in a
 * class that answers for the compiler's labels and records what it is asked to make. A symbol's
 * usual path is Reference, which leaves a placeholder, then Define, then CheckModule for what is
 * still open, and last ExportSymbols.
 */
#include "asm_support.h"

#include "assembler/AcModuleHandler.h"
#include "assembler/AcSegmentHandler.h"
#include "assembler/AcState.h"
#include "assembler/AcSymbolTable.h"
#include "assembler/AeExpression.h"
#include "assembler/AeExpressionImpl.h"
#include "assembler/AeLabelExpression.h"
#include "output/OgAsmLabel.h"
#include "output/OgOutputFilter.h"
#include "output/OgOutput.h"
#include "output/OgAsmSource.h"
#include "output/OgOutputConcrete.h"

#include <map>
#include <set>

namespace {

AsmLines gLines;

DiSourcePosition At(uint32_t line, uint32_t column) { return DiSourcePosition(line, column, &gLines); }

class SymbolTest : public AsmTest {
protected:
    void SetUp() override {
        AsmTest::SetUp();
        run = std::make_unique<AcRunScope>(2, nullptr);
    }
    void TearDown() override { run.reset(); }

    AcSymbolTable& Table() { return *AcGetState()->symbolTable; }
    AeExpression Value(int64_t v) { return AeExpression(AeValue64::FromInt64(v), DiSourceRange()); }

    std::unique_ptr<AcRunScope> run;
};

TEST_F(SymbolTest, SetMakesInstancesAndLookupSeesTheLatest) {
    AcSymbolTable& t = Table();
    AeExpression one = Value(1), two = Value(2);
    EXPECT_TRUE(t.Define("v", At(1, 1), -1, &one, AcSymbol::Set));
    EXPECT_TRUE(t.Define("v", At(2, 1), -1, &two, AcSymbol::Set));
    AcSymbol* v = nullptr;
    // Lookup gives the number of the instance found, counted from 1 for each name, and 0 for an
    // unknown name. The second Set of "v" is instance 2, while "lab" below is again 1.
    ASSERT_EQ(t.Lookup("v", v), 2);
    EXPECT_EQ(v->definitionPos.Number(), 2u);
    std::ostringstream list;
    t.ListSymbols(list);
    EXPECT_EQ(list.str(), "\n"
                          "Label               Mode     Type                   Segment    Value/Offset\n" +
                              std::string(78, '-') +
                              "\n"
                              "v                   abs      set, unref             ...        0x1\n"
                              "v                   abs      set, unref             ...        0x2\n"
                              "\n");

    // Any other kind is defined once; the first definition stays.
    EXPECT_TRUE(t.Define("lab", At(3, 1), 2, &one, AcSymbol::Label));
    EXPECT_FALSE(t.Define("lab", At(4, 1), 2, &two, AcSymbol::Equ));
    AcSymbol* lab = nullptr;
    ASSERT_EQ(t.Lookup("lab", lab), 1);
    EXPECT_EQ(lab->kind, AcSymbol::Label);
    EXPECT_EQ(messages.seen, (std::vector<std::string>{"As007 4:1 Duplicate label: lab"}));
}

TEST_F(SymbolTest, PlaceholdersAndTheEndOfModuleCheck) {
    AcSymbolTable& t = Table();
    t.Reference("later", At(5, 7));
    t.Reference("later", At(6, 7));
    t.Reference("missing", At(7, 3));
    t.Reference("missing", At(8, 3));
    t.Reference("pub", At(9, 9));
    AcSymbol* s = nullptr;
    t.AcSymbolTable::Lookup("pub", s);
    s->isPublic = true;
    AeExpression three = Value(3);
    t.Define("later", At(10, 1), -1, &three, AcSymbol::Equ);
    t.Define("weak", At(11, 1), -1, &three, AcSymbol::Equ);
    t.Lookup("weak", s);
    s->isPublic = s->pubweak = true;
    s->referencePos = At(12, 8);
    // "missing" is referenced twice but reported once, at its first place, 7:3. "pub" is just as
    // undefined, yet being public it gets a message of its own. "weak" has a value, but a plain
    // number in no segment, which PUBWEAK doesn't accept. "later" was defined in time and stays
    // silent.
    t.CheckModule();
    EXPECT_EQ(messages.seen,
              (std::vector<std::string>{"As012 7:3 Undefined symbol: missing",
                                        "As023 9:9 Public pub did not appear in label field",
                                        "As033 12:8 PUBWEAK symbol 'weak' not declared in RSEG "
                                        "with address"}));
    t.Lookup("later", s);
    EXPECT_FALSE(s->unresolved);
    EXPECT_TRUE(s->referenced);
    t.Lookup("weak", s);
    // Besides reporting the symbol, the check has taken back its public state, so it isn't treated
    // as public afterwards.
    EXPECT_FALSE(s->isPublic);
}

TEST_F(SymbolTest, ModulesAndDefines) {
    AcSymbolTable& t = Table();
    t.CreateModule(1);
    AeExpression seven = Value(7), one = Value(1);
    t.Define("d", At(1, 1), -1, &seven, AcSymbol::Define);
    t.Define("own", At(2, 1), -1, &one, AcSymbol::Equ);
    t.SelectModule(1);
    AcSymbol* s = nullptr;
    // The module was created before "d" was defined in module 0. A symbol of kind Define is seen
    // there all the same, while the Equ "own" stays in its module.
    ASSERT_EQ(t.Lookup("d", s), 1);
    EXPECT_EQ(s->kind, AcSymbol::Define);
    EXPECT_EQ(t.Lookup("own", s), 0);
    // An empty module lists only its header.
    std::ostringstream list;
    t.ListSymbols(list);
    std::string header = list.str();
    EXPECT_EQ(std::count(header.begin(), header.end(), '\n'), 4);

    EXPECT_THROW(t.SelectModule(5), MsConsoleException);
    EXPECT_EQ(messages.seen.back(),
              "Internal 0:0 [AcSymbolTable::SelectModule]: Module number 5 out of range 0 - 1");
}

TEST_F(SymbolTest, LocalSymbols) {
    AcSymbolTable& t = Table();
    AeExpression one = Value(1);
    t.Define("x", At(1, 1), -1, &one, AcSymbol::Equ);
    // With true the name is declared local: a second instance hides the outer "x" until it is
    // removed.
    t.ReferenceOrDeclare("x", At(2, 1), true);
    AcSymbol* local = nullptr;
    ASSERT_EQ(t.Lookup("x", local), 2);
    EXPECT_TRUE(local->local);
    // Removal goes by the symbol's order and not just by name. The local was never given a value,
    // which is reported at this point.
    t.RemoveLocalSymbol("x", local->order);
    EXPECT_EQ(messages.seen, (std::vector<std::string>{"As063 0:0 Local symbol 'x' has no defined value."}));
    AcSymbol* x = nullptr;
    EXPECT_EQ(t.Lookup("x", x), 1);
    EXPECT_FALSE(x->local);
    EXPECT_THROW(t.RemoveLocalSymbol("x", x->order), MsConsoleException);
    EXPECT_EQ(messages.seen.back(),
              "Internal 0:0 [AcSymbolTable::RemoveLocalSymbol]: Not a local symbol");
    EXPECT_THROW(t.RemoveLocalSymbol("x", 999), MsConsoleException);
    EXPECT_EQ(messages.seen.back(), "Internal 0:0 [AcSymbolTable::RemoveLocalSymbol]: Bad symbol id");
}

TEST_F(SymbolTest, ListedModesAndSegments) {
    AcSymbolTable& t = Table();
    // The segment has to be open before listing, as the label names it by number, 0, and the list
    // shows its name, CODE.
    AcGetState()->segmentHandler->OpenNamed("CODE", nullptr, 1, 0, true, nullptr, 1,
                                            DiSourceRange());
    AeLabelExpression label(AeValue64::FromInt(0x20), DiSourceRange());
    label.SetSegment(0);
    label.SetSegmentMode(1);
    AeExpression equ = Value(0x10);
    AeExpression unsolved;
    unsolved.Impl()->SetRoot(new AeExprSymbol("nothing", DiSourceRange()), DiSourceRange());
    // Binding enters "nothing" in the table, which is why it has a line of its own in the list
    // although the test doesn't define it.
    unsolved.BindSymbols(0);
    t.Define("lab", At(1, 1), 0, &label, AcSymbol::Label);
    t.Define("equ", At(2, 1), -1, &equ, AcSymbol::Equ);
    t.Define("open", At(3, 1), -1, &unsolved, AcSymbol::Equ);
    t.Define("ext", At(4, 1), -1, nullptr, AcSymbol::Extern);
    AcSymbol* s = nullptr;
    t.Lookup("ext", s);
    s->function = true;
    std::ostringstream list;
    t.ListSymbols(list);
    std::string text = list.str();
    // Cuts off the header: the first "-\n" is the end of the dashed line, and the rows begin two
    // characters later. They come sorted by name, not in the order of definition.
    text = text.substr(text.find("-\n") + 2);
    EXPECT_EQ(text, "equ                 abs      equ, unref             ...        0x10\n"
                    "ext                 extern   extern, func, unref    ...        ...\n"
                    "lab                 rel      label, unref           CODE       0x20\n"
                    "nothing             undef    undefined              ...        ...\n"
                    "open                unsolved equ, unref             ...        ...\n"
                    "\n");
}

// The compiler's labels: a module label, an external one and one that the
// output does not know.
class Labels : public OgLabelFinder {
public:
    std::vector<std::string> used;
    std::set<std::string> declared;
    // The return value tells whether the name is known; the other results count when it is true.
    // For a module label number is its segment part, for an external the number of the external. A
    // functionInfo of -1 stands for none.
    bool FindLabelInfo(const std::string& name, bool& external, int32_t& number, uint32_t& offset,
                       int32_t& functionInfo) override {
        if (name == "here") {
            external = false;
            number = 4;
            offset = 0x30;
            functionInfo = 2;
            return true;
        }
        if (name == "far") {
            external = true;
            number = 9;
            offset = 0;
            functionInfo = -1;
            return true;
        }
        return false;
    }
    OgAsmLabelConcrete* UseLabelByName(const std::string& name) override {
        used.push_back(name);
        return nullptr;
    }
    OgAsmLabelConcrete* SymbolLabel(PaSymbol*) override { return nullptr; }
    const std::string& ModeDirectiveText(int) override { return text; }
    // ModeDirectiveText returns a reference, so the empty text has to live as long as the object.
    std::string text;
    bool FindSegment(const std::string& name, int32_t* number) override {
        if (name != "DATA")
            return false;
        *number = 6;
        return true;
    }
    void DeclareSegment(const std::string& name) override { declared.insert(name); }
};

TEST_F(AsmTest, BuiltinTableAsksTheCompilersLabels) {
    Labels labels;
    {
        // The braces end this run before the next one opens with another first argument, which
        // makes its tables behave differently.
        AcRunScope run(2, &labels);
        AcSymbolTable& t = *AcGetState()->symbolTable;
        t.Reference("here", DiSourcePosition());
        t.Reference("far", DiSourcePosition());
        t.Reference("unknown", DiSourcePosition());
        AcSymbol* s = nullptr;
        // The finder is asked as soon as a name is referenced. "here" becomes a label with the
        // value 0x30 in segment part 4, and "far" a known external. "unknown" becomes an external
        // too but stays a placeholder.
        ASSERT_EQ(t.Lookup("here", s), 1);
        EXPECT_EQ(s->kind, AcSymbol::Label);
        EXPECT_FALSE(s->placeholder);
        EXPECT_EQ(s->segment, 4);
        ASSERT_TRUE(s->value);
        EXPECT_TRUE(s->value->Validate(AeExpression::Relocatable, 0));
        EXPECT_EQ(s->value->Value().ToInt64(), 0x30);
        t.Lookup("far", s);
        EXPECT_EQ(s->kind, AcSymbol::Extern);
        EXPECT_FALSE(s->placeholder);
        t.Lookup("unknown", s);
        EXPECT_EQ(s->kind, AcSymbol::Extern);
        EXPECT_TRUE(s->placeholder);

        t.CheckModule();
        t.Lookup("here", s);
        t.UpdateInfo("here", *s, DiSourcePosition());
        EXPECT_EQ(s->functionInfo, 2);
        // Follows from a functionInfo of 2, which UpdateInfo has fetched from the finder.
        EXPECT_TRUE(s->function);
        t.Lookup("far", s);
        t.UpdateInfo("far", *s, DiSourcePosition());
        EXPECT_EQ(s->externalNumber, 9);
        // This symbol claims to be resolved, yet the finder doesn't know its name, so UpdateInfo
        // treats it as an internal error.
        AcSymbol stranger;
        stranger.unresolved = false;
        EXPECT_THROW(t.UpdateInfo("stranger", stranger, DiSourcePosition()), MsConsoleException);
        EXPECT_EQ(messages.seen.back(),
                  "Internal 0:0 [AcSymbolTableInterface::UpdateInfo]: Symbol stranger not found by Og");

        AcSegmentHandler& segments = *AcGetState()->segmentHandler;
        EXPECT_EQ(segments.LookupName("DATA"), 6);
        EXPECT_THROW(segments.LookupName("NONE"), MsConsoleException);
        EXPECT_EQ(messages.seen.back(),
                  "Internal 0:0 [AcSegmentHandlerBuiltin::LookupName]: Og unknown segment: NONE");
    }
    {
        AcRunScope run(1, &labels);
        AcSymbolTable& t = *AcGetState()->symbolTable;
        AeExpression one(1, DiSourceRange());
        t.Define("mine", DiSourcePosition(), -1, &one, AcSymbol::Equ);
        AcSymbol* s = nullptr;
        ASSERT_EQ(t.Lookup("mine", s), 1);
        // In this run an Equ is turned into an external, and its name is passed on through
        // UseLabelByName.
        EXPECT_EQ(s->kind, AcSymbol::Extern);
        EXPECT_EQ(labels.used.back(), "mine");
        // FindSegment doesn't know CODE, but here that is no error as it was for NONE above: the
        // lookup gives a fixed number and declares the name to the finder.
        EXPECT_EQ(AcGetState()->segmentHandler->LookupName("CODE"), 4711);
        EXPECT_EQ(labels.declared.count("CODE"), 1u);
    }
}

// Records the labels the symbols are exported as.
class Output : public OgOutputConcrete {
public:
    Output() : OgOutputConcrete(OgSettingsConcrete()) {}
    std::vector<std::string> made;
    OgAsmLabelConcrete* ExternalDataLabel(const std::string& n) override {
        return Made("data " + n);
    }
    OgAsmLabelConcrete* ExternalFunctionLabel(const std::string& n) override {
        return Made("function " + n);
    }
    OgAsmLabelConcrete* PublicLabel(const std::string& n) override { return Made("public " + n); }
    OgAsmLabelConcrete* ModuleLabel(const std::string& n) override { return Made("module " + n); }
    OgAsmLabelConcrete* UseLabelByName(const std::string& n) override { return Made("used " + n); }

private:
    // Keeps the kind of label and the name in the order of the calls. The null result means that
    // no real label is made.
    OgAsmLabelConcrete* Made(const std::string& what) {
        made.push_back(what);
        return nullptr;
    }
};

TEST_F(SymbolTest, ExportedLabels) {
    AcSymbolTable& t = Table();
    AeExpression one = Value(1);
    for (const char* name : {"ext", "fn"}) {
        t.Reference(name, DiSourcePosition());
        t.Define(name, DiSourcePosition(), -1, nullptr, AcSymbol::Extern);
    }
    AcSymbol* s = nullptr;
    t.Lookup("fn", s);
    s->function = true;
    t.Define("unused", DiSourcePosition(), -1, nullptr, AcSymbol::Extern);
    t.Define("pub", DiSourcePosition(), -1, &one, AcSymbol::Equ);
    t.Lookup("pub", s);
    s->isPublic = true;
    t.Define("mod", DiSourcePosition(), -1, &one, AcSymbol::Label);
    t.Define("set", DiSourcePosition(), -1, &one, AcSymbol::Set);
    t.ReferenceOrDeclare("loc", DiSourcePosition(), true);
    t.Define("loc", DiSourcePosition(), -1, &one, AcSymbol::Equ);
    t.CheckModule();
    Output output;
    t.ExportSymbols(output);
    // A referenced external is made, as data or function, and then used, so it appears twice.
    // "unused" was declared external but not referenced and comes out as a module label. The Set
    // symbol "set" and the local "loc" are not exported. The order is that of the names.
    EXPECT_EQ(output.made, (std::vector<std::string>{"data ext", "used ext", "function fn",
                                                     "used fn", "module mod", "public pub",
                                                     "module unused"}));
}

// A segment handler whose layout never settles.
class Restless : public AcSegmentHandler {
public:
    // Each trial layout gives a new number, so two in a row never agree and the handler can't find
    // a stable state.
    int64_t Layout(bool, bool final) override { return final ? 0 : ++measure_; }

private:
    int64_t measure_ = 0;
};

TEST_F(SymbolTest, Modules) {
    AcModuleHandler& modules = *AcGetState()->moduleHandler;
    AcModuleInfo& implicit = modules.Info(0);
    EXPECT_EQ(implicit.number, -2);
    EXPECT_EQ(implicit.kind, 0);
    EXPECT_EQ(implicit.name, "");
    int second = modules.CreateModule("m", 3, 2);
    EXPECT_EQ(second, 1);
    // Switching takes the symbol table and the solve lists along. The given position also ends the
    // last range of the old module and starts one for the new.
    modules.SwitchModule(second, At(20, 2));
    EXPECT_EQ(modules.CurrentModule(), 1);
    EXPECT_EQ(AcGetState()->symbolTable->CurrentModule(), 1);
    EXPECT_EQ(AcGetState()->autoSolveLists->Current(), 1);
    EXPECT_EQ(modules.Info(0).ranges.back().End().Number(), 20u);
    EXPECT_EQ(modules.Info(1).ranges.back().Start().Number(), 20u);
    EXPECT_THROW(modules.Info(2), MsConsoleException);
    EXPECT_EQ(messages.seen.back(),
              "Internal 0:0 [AcModuleHandler::Info]: Module number 2 out of range 0 - 1");
    // The built-in segment handler's layout is stable at once.
    EXPECT_EQ(modules.ResolveModule(), 0);

    // The handler gets pointers to these two objects, so they are declared before it and outlive
    // it.
    Restless restless;
    AeAutoSolveLists lists;
    AcModuleHandler restlessModules(nullptr, &lists, &restless);
    restlessModules.Info(0).name = "wild";
    restlessModules.Info(0).directivePos = At(21, 2);
    messages.seen.clear();
    // The second attempt fails like the first, but the message must not be repeated.
    for (int run = 0; run < 2; ++run)
        EXPECT_THROW(restlessModules.ResolveModule(), AcModuleHandler::ResolveError);
    EXPECT_EQ(messages.seen, (std::vector<std::string>{
                                 "As064 21:2 Unable to resolve expressions in module 'wild'"}));
}

} // namespace

namespace {

// The output driver as the assembling run sees it: one label of its own,
// in segment part 4 at offset 0x30.
class Driver : public Output {
public:
    bool FindLabelInfo(const std::string& name, bool& external, int32_t& number, uint32_t& offset,
                       int32_t& functionInfo) override {
        if (name != "here")
            return false;
        external = false;
        number = 4;
        offset = 0x30;
        functionInfo = -1;
        return true;
    }
};

TEST_F(AsmTest, AssemblingIntoAnOutputSegmentPart) {
    Driver driver;
    // Both ends of a short jump lie in the part: the distance is absolute.
    OgAsmSource jump(" SJUMP here");
    EXPECT_EQ(assembler->MeasureSize(jump, &driver, DiSourcePosition()), 2u);
    EXPECT_EQ(assembler->Assemble(4, 0x20, jump, &driver, DiSourcePosition()), 2u);
    // The middle byte is the distance. The jump stands at 0x20 and takes 2 bytes, so the way from
    // 0x22 to 0x30 is 0x0E bytes, stored as half of that, 7.
    EXPECT_EQ(jump.Bytes(), (std::vector<uint8_t>{0x37, 0x07, 0x0C}));
    EXPECT_TRUE(messages.seen.empty());

    // The module's symbols are exported to the driver.
    OgAsmSource equ(" \nx EQU 5\n NOP");
    // Drops what the earlier calls have recorded, so that the list shows the exports of this
    // source alone.
    driver.made.clear();
    assembler->Assemble(4, 0, equ, &driver, DiSourcePosition());
    EXPECT_EQ(driver.made, (std::vector<std::string>{"module x"}));

    // An address in the part is left to the linker: a program over the
    // part-relative constant, stored into 16 bits, listed as dots.
    OgAsmSource far(" LJUMP here");
    EXPECT_EQ(assembler->Assemble(4, 0x20, far, &driver, DiSourcePosition()), 4u);
    // The first word: the opcode constant, then "here" as part 4 plus 0x30,
    // whose range check goes to the linker; the program ends with OR and the
    // 16-bit store.
    const std::vector<uint8_t>& code = far.Bytes();
    // The checks below read 13 bytes from the front and 2 from the end, so at least 15 are needed
    // for them not to overlap.
    ASSERT_GT(code.size(), 14u);
    EXPECT_EQ(std::vector<uint8_t>(code.begin(), code.begin() + 13),
              (std::vector<uint8_t>{0x61, 0, 0, 0x0B, 0, 0x5E, 0, 4, 0, 0, 0, 0x30, 0x9D}));
    EXPECT_EQ(std::vector<uint8_t>(code.end() - 2, code.end()), (std::vector<uint8_t>{105, 0x5B}));
    // Eight dots stand for the four bytes whose value isn't known until linking; the address in
    // front is known.
    EXPECT_EQ(far.ListText(), "000020 ........     LJUMP here\n");
}

// Labels of the part and an external whose number the test sets.
class PartAndExternal : public Output {
public:
    // Changed in the middle of the test to see whether a line assembled before picks up the new
    // number.
    int32_t externalNumber = 3;
    bool FindLabelInfo(const std::string& name, bool& external, int32_t& number, uint32_t& offset,
                       int32_t& functionInfo) override {
        functionInfo = -1;
        offset = 0;
        external = name == "ext";
        number = external ? externalNumber : 4;
        if (name == "here")
            offset = 0x30;
        return external || name == "here";
    }
};

TEST_F(AsmTest, RepeatedLinesComeOutAsIfNew) {
    PartAndExternal labels;
    // Each call makes a new source object, so that bytes and listing can't be left over from the
    // call before.
    auto assemble = [&](const char* text, uint32_t address) {
        OgAsmSource source(text);
        assembler->Assemble(4, address, source, &labels, DiSourcePosition());
        return source;
    };
    // The same code, listed at each address.
    OgAsmSource first = assemble(" ADD #1234h", 0x20);
    OgAsmSource again = assemble(" ADD #1234h", 0x40);
    EXPECT_EQ(again.Bytes(), first.Bytes());
    EXPECT_EQ(first.ListText().substr(0, 7), "000020 ");
    // The listings may differ in the six address digits alone.
    EXPECT_EQ(again.ListText(), "000040" + first.ListText().substr(6));
    // A distance within the part follows the jump.
    EXPECT_EQ(assemble(" SJUMP here", 0x20).Bytes(), (std::vector<uint8_t>{0x37, 0x07, 0x0C}));
    // From 0x10 the next instruction is at 0x12, and 0x30 - 0x12 is 0x1E, half of which is 0x0F.
    // Bytes kept from the jump at 0x20 would still say 7.
    EXPECT_EQ(assemble(" SJUMP here", 0x10).Bytes(), (std::vector<uint8_t>{0x37, 0x0F, 0x0C}));
    // The external's number as the labels give it each time.
    OgAsmSource call = assemble(" LCALL ext", 0x20);
    EXPECT_EQ(assemble(" LCALL ext", 0x60).Bytes(), call.Bytes());
    // The text and address stay the same, so the number from the labels is the one thing that can
    // change the bytes. Going back to 3 has to bring back the first result.
    labels.externalNumber = 5;
    OgAsmSource renumbered = assemble(" LCALL ext", 0x20);
    EXPECT_NE(renumbered.Bytes(), call.Bytes());
    labels.externalNumber = 3;
    EXPECT_EQ(assemble(" LCALL ext", 0x20).Bytes(), call.Bytes());
    EXPECT_TRUE(messages.seen.empty());
    // An odd address is refused every time.
    assemble(" ADD #1234h", 0x21);
    assemble(" ADD #1234h", 0x23);
    // The same text was accepted at 0x20 and 0x40, and that must not hide the address check: both
    // odd addresses give a message.
    ASSERT_EQ(messages.seen.size(), 2u);
    EXPECT_EQ(messages.seen[0].substr(0, 5), "Ab003");
    EXPECT_EQ(messages.seen[1].substr(0, 5), "Ab003");
}

} // namespace
