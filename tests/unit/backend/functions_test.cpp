// Per-function generation of a C unit's functions: each function's code
// segment, its graph and stack usage, the start-up request of
// __low_level_init, and the setjmp request of 32 accumulators. The forests are
// test forests whose code generation sends one return instruction.

#include "backend/unit_pipeline.h"

#include "backend/BeCallingConvention.h"
#include "backend/BeCvmFactory.h"
#include "backend/BeCvmForest.h"
#include "backend/BeFunctionInfo.h"
#include "backend/BeFunctions.h"
#include "codegen/CgCvmForest.h"
#include "console/MsConsole.h"
#include "parser/qor_specific/PaTypeQor.h"
#include "lowlevel/graph/EbkGraph.h"
#include "output/OgSegmentPart.h"
#include "target/maxq/TEbkHandlers.h"
#include "target/maxq/TaCodeGenerator.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>

namespace {

using unit_pipeline::Register;
using unit_pipeline::Result;

// A return: two bytes of assembler text.
class Return : public EbkInstruction {
public:
    bool IsEqual(const EbkInstruction& other) const override {
        // The instruction has no operands, so two returns are equal as soon as the types match.
        return dynamic_cast<const Return*>(&other) != nullptr;
    }
    EbkInstruction* Clone() const override { return new Return; }
    int ByteCount() const override { return 2; }
    bool IsReturn(int) const override { return true; }
    void Assemble(OgSegmentPart& part, EbkGraph&, EbkCodeNode&) const override {
        // The size passed here must agree with ByteCount(). The report shows it after the bar, as
        // in "RET|2", which the tests count and search for.
        part.AddText("\tRET", 2);
    }
    void Print(std::string& text) const override { text += "\tRET\n"; }
};

// Answers per-function generation with fixed values; just the symbol, and the type taken from it,
// differ between functions.
class TestInfo : public BeFunctionInfo {
public:
    explicit TestInfo(PaSymbol* symbol) : symbol_(symbol), layout_({}, false, -1) {}
    PaSymbol* FunctionSymbol() const override { return symbol_; }
    PaType* FunctionType() const override { return symbol_->Type(); }
    BeArgumentLayout* ArgumentLayout() const override {
        // The interface asks for a changeable layout from a const method. The pointer leads into
        // this object and is valid as long as the object lives.
        return const_cast<BeArgLayoutConcrete*>(&layout_);
    }
    uint8_t OptimizationLevel() const override { return 9; }
    uint8_t FlagSettingB() const override { return 0; }
    int32_t IntSettingA() const override { return 1; }
    int32_t IntSettingB() const override { return 0; }
    uint8_t FlagSettingC() const override { return 0; }
    uint8_t FlagSettingD() const override { return 0; }
    BeFrameLayout* CreateFrameLayout(bool) override { return nullptr; }
    int32_t WorkSegmentSize(const void*) const override { return 0; }
    bool NextPushedParameter(PushedParameter&) const override { return false; }
    uint8_t FlagSettingA() const override { return 0; }
    uint8_t CfiSettingB() const override { return 0; }
    bool HasNoSymbolFlag() const override { return false; }
    bool HasName(const char*) const override { return false; }

private:
    PaSymbol* symbol_;
    BeArgLayoutConcrete layout_;
};

// What the code generation of each function saw, for the report.
std::string& Seen() {
    // Built at the first call, so it is ready whenever a unit's hook runs. The text is shared by
    // the forests of one run, and GenerateFunctions clears it before the next.
    static std::string text;
    return text;
}

// Stands in for a function's body. When per-function generation calls Generate(), the forest notes
// what the current code generator knows about the function and sends one return.
class TestForest : public BeCvmForest {
public:
    explicit TestForest(PaSymbol* symbol) : info_(symbol) {}
    PaSymbol* FunctionSymbol() const override { return info_.FunctionSymbol(); }
    BeFunctionInfo* FunctionInfo() override { return &info_; }
    void AddWorkSegmentLayout(BeWrkSegLayout*) override {}
    bool Generate() override {
        TaCodeGenerator* generator = TaCodeGenerator::Current;
        // Without a current generator nothing is noted or sent, and the function's FUNCTION and
        // KINDS lines are absent from the report.
        if (!generator)
            return false;
        const TEbkFunctionInfo& info = *generator->FunctionInfo();
        int preserved = 0;
        // Counts the members of the set among register numbers 0 to 63. The tests compare this
        // count, 49 for the interrupt function and 0 for the task function, and not the registers
        // themselves.
        for (int r = 0; r < 64; ++r)
            preserved += info.preservedRegisters.Contains(r);
        std::ostringstream os;
        // The mask comes last because std::hex stays in force on the stream: a number written
        // after it would be hexadecimal too.
        os << "FUNCTION " << generator->Graph().Name() << " interrupt=" << int(info.isInterrupt)
           << " task=" << int(info.isTask) << " preserved=" << preserved << " mask=0x"
           << std::hex << generator->Graph().optimizationMask << "\n";
        // The function-kind questions of the code generator.
        os << "KINDS " << generator->Graph().Name();
        // The four questions are asked independently, so a function of several kinds would get
        // several words, and an ordinary one has just its name on the line.
        if (generator->IsInterruptFunction())
            os << " interrupt";
        if (generator->IsMonitorFunction())
            os << " monitor";
        if (generator->IsFarFunction())
            os << " far";
        if (generator->IsMainFunction())
            os << " main";
        os << "\n";
        Seen() += os.str();
        // Gives every function a part with code in it, so that its segment and label can be
        // reported.
        generator->Graph().SendInstruction(new Return);
        return true;
    }

private:
    TestInfo info_;
};

// The back end's part of the run: every defined function through
// per-function generation, then the module's low-level end.
void GenerateFunctions() {
    TBeBackend* backend = TBeBackend::Instance;
    trans_unit_record* unit = primary_trans_unit;
    // The labels and parts are read from the concrete output generator, so another kind of output
    // counts as a missing one.
    auto* output = backend ? dynamic_cast<OgOutputConcrete*>(backend->OutputGenerator()) : nullptr;
    // The reason goes into the report, where the tests print it with their failures.
    if (!output || !unit || !unit->file_scope) {
        unit_pipeline::Report() = "no back end, output or unit\n";
        return;
    }
    Seen().clear();
    // The order matters: the module is started before its first function, and the parts are
    // described after EndModule(), so that what the module's end adds is in the report.
    backend->StartModule(OgModuleRecord());
    std::vector<PaSymbol*> functions;
    for (a_routine* r = unit->file_scope->routines; r; r = r->next) {
        PaSymbol* symbol = PaAllSymbolsQor::Instance().Routine(r);
        // The routine list also has functions that are merely declared; they have no body to
        // generate.
        if (!symbol->IsDefined())
            continue;
        functions.push_back(symbol);
        backend->Function(new TestForest(symbol), 0, {});
    }
    backend->Functions()->EndModule();
    std::ostringstream os;
    os << Seen();
    unit_pipeline::DescribeParts(*output, os);
    auto describe = [&](const std::string& name, OgAsmLabelConcrete* label) {
        OgLabelDefinition where = output->Labels().FindLabel(label);
        // A label without a definition in a part gets no line. A test that looks for it then fails
        // on the missing line.
        if ((where.flags & 1) && where.part)
            os << "LABEL " << name << " " << where.part->Name() << "+" << where.offset << "\n";
    };
    for (PaSymbol* symbol : functions)
        describe(symbol->Name(), output->SymbolLabel(symbol));
    // Asked for in every unit, but reported just where the label is defined. The test with 16
    // accumulators relies on this, as it allows no "ACC32" anywhere in the report.
    describe("?REQ_SETJMP_ACC32", output->PublicLabel("?REQ_SETJMP_ACC32"));
    unit_pipeline::Report() = os.str();
}

// The back end's own tree factory: each function's forest is built by the
// factory the back end hands to the optimizer (an entry and a return) and
// generated through per-function generation; what the console reports is
// recorded with the parts.
void GenerateThroughTheFactory() {
    // Same frame as GenerateFunctions, with the factory as a further precondition. Here the code
    // comes from the back end's own forests, so Seen() is not used.
    TBeBackend* backend = TBeBackend::Instance;
    trans_unit_record* unit = primary_trans_unit;
    auto* output = backend ? dynamic_cast<OgOutputConcrete*>(backend->OutputGenerator()) : nullptr;
    BeCvmFactory* factory = backend ? backend->CvmFactory() : nullptr;
    if (!output || !unit || !unit->file_scope || !factory) {
        unit_pipeline::Report() = "no back end, output, factory or unit\n";
        return;
    }
    std::ostringstream os;
    backend->StartModule(OgModuleRecord());
    for (a_routine* r = unit->file_scope->routines; r; r = r->next) {
        PaSymbol* symbol = PaAllSymbolsQor::Instance().Routine(r);
        if (!symbol->IsDefined())
            continue;
        BeForestSettings settings;
        settings.optimizationLevel = 2;
        // The statement and the end of the block below name no forest: they go to the one the
        // factory has just created. A forest must therefore be filled before the next is created.
        BeCvmForest* forest = factory->CreateForest(symbol, nullptr, settings);
        // Written before generation, so the line is there even for a function that is stopped.
        os << "FOREST " << symbol->Name() << " level "
           << int(forest->FunctionInfo()->OptimizationLevel()) << "\n";
        factory->AddStatement(factory->OperatorCvm(11, PaType::VoidType(), nullptr, nullptr));
        factory->EndBlock(0);
        // Caught for each function, so that an error in one neither skips the functions after it
        // nor the end of the module. The STOPPED line lets a test tell the two outcomes apart.
        try {
            backend->Function(forest, 0, {});
        } catch (const MsConsoleException&) {
            os << "STOPPED " << symbol->Name() << "\n";
        }
    }
    backend->Functions()->EndModule();
    unit_pipeline::DescribeParts(*output, os);
    unit_pipeline::Report() = os.str();
}

// Only __low_level_init may be __far_func; it is a root function.
const char kModels[] = "void f(void) {}\n__far_func char __low_level_init(void) { return 1; }\n";
// The same source runs in the default and in the small code model. The first puts both functions
// in LCODE, the second splits them into CODE and FARCODE.
const size_t kDefault = Register(kModels, {}, GenerateFunctions);
const size_t kSmall = Register(kModels, {"--code_model=s"}, GenerateFunctions);
// The initializing function stands first, so that the first return in the report is its own; the
// test of the request's place depends on that.
const size_t kLowLevelInit = Register(
    "char __low_level_init(void) { return 1; }\nvoid other(void) {}\n", {}, GenerateFunctions);
// A unit without functions: the part with the setjmp and longjmp requests does not depend on a
// function being generated.
const size_t kAcc32 = Register("int x;\n", {"--accumulators=32"}, GenerateFunctions);
const size_t kAcc16 = Register("void f(void) {}\n", {"--accumulators=16"}, GenerateFunctions);
// Two functions share a segment name and a third has another, which shows that a shared name still
// gives each function its own part.
const size_t kNamed = Register("#pragma location=\"MYCODE\"\nvoid f(void) {}\n"
                               "#pragma location=\"MYCODE\"\nvoid g(void) {}\n"
                               "#pragma location=\"OTHER\"\nvoid h(void) {}\n",
                               {"--code_model=s"}, GenerateFunctions);
const size_t kFactory = Register("int g(int a, int b) { return a; }\nvoid h(void) {}\n", {},
                                 GenerateThroughTheFactory);
// One function for each kind that the KINDS line can name.
const size_t kGeneratorKinds =
    Register("__interrupt void isr(void) {}\n__monitor void m(void) {}\n"
             "__far_func char __low_level_init(void) { return 1; }\nint main(void) { return 0; }\n",
             {"--code_model=s"}, GenerateFunctions);
const size_t kKinds = Register("__interrupt void isr(void) {}\n__task void t(void) {}\n"
                               "void plain(int a) {}\n",
                               {}, GenerateFunctions);
// MAXQ68: an empty function, and an interrupt function on vector 15.
const size_t kFactory68 =
    Register("void f(void) {}\n#pragma vector=15\n__interrupt void isr(void) {}\n",
             {"--core=maxq68"}, GenerateThroughTheFactory);

// Compares whole lines, so "PART CODE" does not match "PART CODE ROOT".
bool Has(const std::string& report, const std::string& line) {
    std::istringstream in(report);
    for (std::string l; std::getline(in, l);)
        if (l == line)
            return true;
    return false;
}

// The comparison adds 1 for an equal line and 0 for another.
size_t Count(const std::string& report, const std::string& line) {
    size_t n = 0;
    std::istringstream in(report);
    for (std::string l; std::getline(in, l);)
        n += l == line;
    return n;
}

TEST(PerFunctionGeneration, CodeSegmentsOfTheCodeModels) {
    std::string large = Result(kDefault);
    EXPECT_TRUE(Has(large, "LABEL f LCODE+0")) << large;
    EXPECT_TRUE(Has(large, "LABEL __low_level_init LCODE+0"))
        << "__far_func stays in LCODE: " << large;
    EXPECT_EQ(Count(large, "PART CSTACK"), 1u) << large;
    // One return for each of the two functions.
    EXPECT_EQ(Count(large, "        RET|2"), 2u) << large;

    std::string small = Result(kSmall);
    EXPECT_TRUE(Has(small, "LABEL f CODE+0")) << small;
    EXPECT_TRUE(Has(small, "LABEL __low_level_init FARCODE+0")) << small;
    // The root function's part carries the suffix, while f's part, checked next, has none.
    EXPECT_TRUE(Has(small, "PART FARCODE ROOT")) << small;
    EXPECT_TRUE(Has(small, "PART CODE")) << small;
}

TEST(PerFunctionGeneration, NamedSegmentsCopyTheDefaultSegment) {
    std::string report = Result(kNamed);
    EXPECT_TRUE(Has(report, "LABEL f MYCODE+0")) << report;
    EXPECT_TRUE(Has(report, "LABEL g MYCODE+0")) << report;
    EXPECT_TRUE(Has(report, "LABEL h OTHER+0")) << report;
    // Both f and g start at offset 0 because their parts are separate.
    EXPECT_EQ(Count(report, "PART MYCODE"), 2u) << report;
}

TEST(PerFunctionGeneration, LowLevelInitRequiresItsCall) {
    std::string report = Result(kLowLevelInit);
    // Exactly one request for two functions: the function named other makes none.
    EXPECT_EQ(Count(report, "        REQUIRE ?cstart_call_low_level_init|0"), 1u) << report;
    // The request is in __low_level_init's part, before its return.
    size_t require = report.find("REQUIRE ?cstart_call_low_level_init");
    size_t returns = report.find("RET|2");
    EXPECT_LT(require, returns) << report;
}

TEST(PerFunctionGeneration, ThirtyTwoAccumulatorsRequireTheirSetjmp) {
    std::string report = Result(kAcc32);
    EXPECT_EQ(Count(report, "PART CODE"), 1u) << report;
    EXPECT_TRUE(Has(report, "\tREQUIRE ?SETJMP_ACC32|0")) << report;
    EXPECT_TRUE(Has(report, "\tREQUIRE ?LONGJMP_ACC32|0")) << report;
    EXPECT_TRUE(Has(report, "LABEL ?REQ_SETJMP_ACC32 CODE+0")) << report;
    // The question mark keeps the search off "?REQ_SETJMP_ACC32", where "REQ_" stands between it
    // and the rest of the name.
    size_t setjmp = report.find("?SETJMP_ACC32");
    EXPECT_LT(setjmp, report.find("?LONGJMP_ACC32")) << report;

    std::string fewer = Result(kAcc16);
    EXPECT_EQ(fewer.find("ACC32"), std::string::npos) << fewer;
}

TEST(PerFunctionGeneration, FunctionInformationOfInterruptAndTaskFunctions) {
    std::string report = Result(kKinds);
    EXPECT_TRUE(Has(report, "FUNCTION isr interrupt=1 task=0 preserved=49 mask=0x1179f"))
        << report;
    EXPECT_TRUE(Has(report, "FUNCTION t interrupt=0 task=1 preserved=0 mask=0x1179f")) << report;
    // Just the start of the line is compared; the number of preserved registers of an ordinary
    // function is left open.
    EXPECT_TRUE(report.find("FUNCTION plain interrupt=0 task=0 ") != std::string::npos)
        << report;
}

TEST(PerFunctionGeneration, ForestsOfTheBackEndsFactory) {
    // Level 2 reaches the function information as 3. Until the MAXQ rules
    // exist every statement ends in an internal error that stops the
    // function; the run itself must go on to the module's end.
    std::string report = Result(kFactory);
    EXPECT_TRUE(Has(report, "FOREST g level 3")) << report;
    EXPECT_TRUE(Has(report, "FOREST h level 3")) << report;
    EXPECT_TRUE(Has(report, "PART CSTACK")) << report;
}

// On MAXQ68 the stack moves with PUSH and POP: nothing goes through
// @--DP[1]; an empty function ends with RET; an interrupt function saves DPC
// and PSF with PUSH and returns with RETI.
TEST(PerFunctionGeneration, Maxq68EntriesAndExits) {
    std::string report = Result(kFactory68);
    EXPECT_EQ(report.find("@--DP[1]"), std::string::npos) << report;
    EXPECT_EQ(report.find("STOPPED"), std::string::npos) << report;
    // The bar after RET keeps RETI from matching. The first hit is the return of f, which stands
    // before isr in the source.
    size_t ret = report.find("        RET|2\n");
    size_t dpc = report.find("        PUSH    DPC|2\n");
    size_t psf = report.find("        PUSH    PSF|2\n");
    size_t reti = report.find("        RETI|2\n");
    // A failed search gives npos, the largest value, which would satisfy the last comparison
    // below. Once RETI is known to be found, the chain ret < dpc < psf < reti also proves that the
    // other three are there.
    ASSERT_NE(reti, std::string::npos) << report;
    EXPECT_LT(ret, dpc) << report;
    EXPECT_LT(dpc, psf) << report;
    EXPECT_LT(psf, reti) << report;
    // RETI is the last instruction of the module (parts without code may
    // follow it).
    EXPECT_EQ(report.find("\n        ", reti + 1), std::string::npos) << report;
}

TEST(PerFunctionGeneration, TheCodeGeneratorKnowsTheFunctionKind) {
    std::string report = Result(kGeneratorKinds);
    // Whole lines are compared, so each function must be of the named kind and of no other.
    for (const char* line : {"KINDS isr interrupt", "KINDS m monitor", "KINDS __low_level_init far",
                             "KINDS main main"})
        EXPECT_TRUE(Has(report, line)) << line << "\n" << report;
}

} // namespace
