// The back-end entry over whole C units: data objects with their literals,
// typedefs and expanded macros for the debug model, routines with bodies,
// and the initial values of data as the back end walks them.

#include "builder/builder_support.h"

#include "backend/BeMessages.h"
#include "optimizer/SsValue.h"
#include "parser/Il2cvm.h"
#include "parser/PaSubSystem.h"
#include "parser/qor/mem_manage.h"
#include "parser/qor_specific/PaInitializerQor.h"

#include <gtest/gtest.h>

namespace {

// The bridge reports target errors in the back end's family, which the back
// end registers before the console starts.
const bool kBeMessages = (RegisterBeMessages(), true);

// Tests of this fixture parse a unit, pass it through Convert and then compare what the recording
// input was handed. The input is reached through the global PaOptimizerInput, so a test that calls
// Il2cvm::Run directly has to set that pointer first.
class Il2cvmModuleTest : public BuilderTest {
protected:
    void TearDown() override {
        // The global holds a plain pointer to the object input_ owns. It is cleared here so that
        // it can't outlive the fixture and dangle into the next test.
        PaOptimizerInput = nullptr;
        BuilderTest::TearDown();
    }

    // Runs the back-end entry over the parsed unit into a recording input;
    // the internal errors it reported, joined by '|'.
    std::string Convert(std::unique_ptr<RecordingInput> input = std::make_unique<RecordingInput>()) {
        // Ownership moves first and the raw pointer is then taken from input_, because the
        // parameter is null after the move. The input stays alive after the return, so tests can
        // read its records.
        input_ = std::move(input);
        PaOptimizerInput = input_.get();
        return InternalErrors([] { Il2cvm::Run(); });
    }

    // The names of the data objects and functions handed over, in order.
    std::string Handed() const {
        std::string text;
        for (const std::string& call : input_->calls) {
            if (call != "start" && call != "end")
                text += (text.empty() ? "" : ", ") + call;
        }
        return text;
    }

    // The function scope of the unit's routine.
    static a_scope* FunctionScope(const char* name) {
        a_routine* routine = Routine(name);
        // A memory region of 0 counts as no scope and gives null, as an unknown routine does.
        // Otherwise the region number is the index into region_scopes.
        return routine && routine->memory_region ? region_scopes[routine->memory_region]
                                                 : nullptr;
    }
};

TEST_F(Il2cvmModuleTest, DataObjectsLiteralsAndFunctionsInSourceOrder) {
    ASSERT_NO_FATAL_FAILURE(Unit("int a;\n"
                                 "static int s = 1;\n"
                                 "extern int e;\n"
                                 "const char *p = \"ab\";\n"
                                 "int f(void) { static int t; return a + e + s + t + p[0]; }\n"
                                 "int g(void);\n"));
    // The static t inside f is handed over as a data object of its own, sorted after p and ahead
    // of the function that uses it.
    EXPECT_EQ(Convert(), "");
    // e has no storage here and g no body. The data objects are sorted by
    // their position; the literal has none.
    EXPECT_EQ(input_->Calls(), "start, data <Constant \"ab\">, data a, data s, data p, data t, "
                               "function f, end");
    // Only f yields an entry, and an empty text from GoCheckList means that its ring is
    // consistent.
    ASSERT_EQ(input_->entries.size(), 1u);
    EXPECT_EQ(GoCheckList(GoCvmList(input_->entries[0])), "");
}

// The parsed tree is rewired by hand so that four places point at one constant. The four texts
// differ in the source, so the sharing comes from the rewiring alone.
TEST_F(Il2cvmModuleTest, ALiteralUsedInSeveralPlacesIsOneDataObject) {
    ASSERT_NO_FATAL_FAILURE(Unit("const char *p = \"ab\";\n"
                                 "const char *q = \"cd\";\n"
                                 "int f(void) { const char *z = \"ef\"; return z[0] + \"gh\"[1]; }\n"));
    // q, z and the literal value in f all take the one literal of p.
    a_constant* literal = Global("p")->initializer.constant->variant.address.constant;
    Global("q")->initializer.constant->variant.address.constant = literal;
    a_statement* body = FunctionScope("f")->assoc_statement;
    a_statement* init = body->variant.block.statements;
    // The statement kinds are asserted before their variant members are read, since reading the
    // member of another kind would give a meaningless pointer.
    ASSERT_EQ(init->kind, stmk_init);
    init->variant.init->operand.constant->variant.address.constant = literal;
    a_statement* ret = init->next;
    ASSERT_EQ(ret->kind, stmk_return);
    // return z[0] + "gh"[1]: the literal of the second operand's subscript.
    an_expr_node* subscript = ret->expr->variant.operation.operands->next;
    // The char that "gh"[1] yields is promoted to int for the addition, so casts may wrap the
    // subscript. They are peeled off until the subscript operation itself is reached.
    while (subscript->kind == enk_operation && subscript->variant.operation.op == eok_cast)
        subscript = subscript->variant.operation.operands;
    an_expr_node* value = subscript->variant.operation.operands;
    ASSERT_EQ(value->kind, enk_constant);
    value->variant.constant->variant.address.constant = literal;

    EXPECT_EQ(Convert(), "");
    std::string name = PaAllSymbolsQor::Instance().Constant(literal)->Name();
    int count = 0;
    for (const std::string& call : input_->calls)
        count += call == "data " + name ? 1 : 0;
    EXPECT_EQ(count, 1) << input_->Calls();
    // The six calls are start, the shared literal, p, q, f and end. The automatic z makes no data
    // object, and the texts "cd", "ef" and "gh" are no longer reached from anywhere, so they must
    // not appear.
    EXPECT_EQ(input_->calls.size(), 6u) << input_->Calls();
}

// Collection has to descend from the aggregate through the repeat entry to the address constant.
// The repeat count of 3 must not multiply the result: one literal is expected.
TEST_F(Il2cvmModuleTest, ARepeatedElementsLiteralIsCollected) {
    ASSERT_NO_FATAL_FAILURE(Unit("const char *p = \"ab\";\n"));
    a_constant* address = Global("p")->initializer.constant;
    a_constant repeat{};
    repeat.kind = ck_init_repeat;
    repeat.variant.init_repeat.constant = address;
    repeat.variant.init_repeat.count = 3;
    a_constant aggregate{};
    aggregate.kind = ck_aggregate;
    // The aggregate's list has a single element, so first and last are the same constant. Its next
    // link is null through the value initialization above.
    aggregate.variant.aggregate.first = aggregate.variant.aggregate.last = &repeat;
    std::vector<PaSymbol*> literals;
    EXPECT_EQ(InternalErrors([&] { Il2cvm::CollectLiterals(&aggregate, literals); }), "");
    ASSERT_EQ(literals.size(), 1u);
    EXPECT_EQ(literals[0], PaAllSymbolsQor::Instance().Constant(address->variant.address.constant));

    // Kinds the conversion never meets are internal errors.
    a_constant odd{};
    odd.kind = ck_complex;
    EXPECT_EQ(InternalErrors([&] { Il2cvm::CollectLiterals(&odd, literals); }),
              "[Il2cvm - CollectLiterals]: Unexpected constant kind");
    a_constant typeAddress{};
    typeAddress.kind = ck_address;
    typeAddress.variant.address.kind = abk_type;
    EXPECT_EQ(InternalErrors([&] { Il2cvm::CollectLiterals(&typeAddress, literals); }),
              "[Il2cvm - CollectLiterals]: Unexpected address constant kind");
}

TEST_F(Il2cvmModuleTest, MacroLinesSplitIntoNameParametersAndBody) {
    struct Case {
        const char* text;
        bool define;
        const char* name;
        const char* parameters;
        const char* body;
    };
    // A parenthesis opens a parameter list only when it touches the name, so F(a,b) has parameters
    // while in "H (x) y" the parenthesis starts the body. Blanks before the name and the body are
    // dropped. Text that can't start a name, such as 9x, leaves the name empty and becomes the
    // body. A line that is neither a define nor an undef comes back whole as the name, whatever
    // the flag says.
    const Case cases[] = {
        {"#define F(a,b) a+b", true, "F", "(a,b)", "a+b"},
        {"#  define \t F(a,b)   a+b", true, "F", "(a,b)", "a+b"},
        {"#define X ", true, "X", "", ""},
        {"#define H (x) y", true, "H", "", "(x) y"},
        {"#define 9x", true, "", "", "9x"},
        {"#undef  F", false, "F", "", ""},
        {"#pragma F", true, "#pragma F", "", ""},
        {"#pragma F", false, "#pragma F", "", ""},
        {"define F 1", true, "define F 1", "", ""},
    };
    for (const Case& c : cases) {
        // The outputs start as "?" because many expected values are empty. An output the parser
        // failed to set would otherwise pass unnoticed.
        std::string name = "?", parameters = "?", body = "?";
        Il2cvm::ParseMacroLine(c.text, c.define, name, parameters, body);
        EXPECT_EQ(name, c.name) << c.text;
        EXPECT_EQ(parameters, c.parameters) << c.text;
        EXPECT_EQ(body, c.body) << c.text;
    }
}

// UNUSED is defined and undefined but never expanded, so neither event may reach the debug model.
// F is expanded once and keeps both its definition and its undef.
TEST_F(Il2cvmModuleTest, TheDebugModelGetsTypedefsAndTheExpandedMacros) {
    ASSERT_NO_FATAL_FAILURE(Unit("#define F(a,b) a+b\n"
                                 "#define UNUSED 1\n"
                                 "typedef int word;\n"
                                 "word x = F(1, 2);\n"
                                 "#undef F\n"
                                 "#undef UNUSED\n"));
    // The module's debug collector lives until the end of the module.
    class Replay : public DiDebugStuffEnumerator {
    public:
        std::string text;
        void AddSymbol(PaSymbol* symbol) override { text += std::string(" sym ") + symbol->Name(); }
        void AddMacroDefinition(const std::string& name, const std::string& parameters,
                                const std::string& body, const DiSourceRange& range) override {
            text += " def " + name + parameters + "=" + body + "@" +
                    std::to_string(range.Start().Line());
        }
        void AddMacroUndef(const std::string& name, const DiSourceRange& range) override {
            text += " undef " + name + "@" + std::to_string(range.Start().Line());
        }
    };
    class ReplayingInput : public RecordingInput {
    public:
        // The replay has to happen inside this call, while the collector still exists. The text it
        // builds belongs to the input and can be read after the conversion.
        void EndModule() override { debugStuff->Enumerate(replay); }
        Replay replay;
    };
    auto input = std::make_unique<ReplayingInput>();
    // The reference is taken before the pointer is moved into Convert. Moving a unique_ptr leaves
    // the object where it is, so the reference stays valid for as long as input_ owns it.
    Replay& replay = input->replay;
    EXPECT_EQ(Convert(std::move(input)), "");
    EXPECT_EQ(replay.text, " sym word def F(a,b)=a+b@1 undef F@5");
}

// The initial value walked for the back end: every call as text.
class Recorder : public PaInitializerBasicType {
public:
    std::string text;
    void Begin() override { text += "begin"; }
    int End() override {
        text += " end";
        // An arbitrary value that the traversal is expected to return to its caller, which the
        // test below checks.
        return 7;
    }
    void ObjectBytes(uint64_t count) override { text += " object " + std::to_string(count); }
    void FillBytes(uint64_t count) override { text += " fill " + std::to_string(count); }
    void NarrowString(const char* characters, uint64_t length, unsigned bits) override {
        // The length includes the terminating null, which is left out of the text: "ab" has length
        // 3 and is written as ab/3/8. The test for 0 keeps the unsigned subtraction from wrapping
        // to a huge count.
        text += " string " + std::string(characters, length > 0 ? length - 1 : 0) + "/" +
                std::to_string(length) + "/" + std::to_string(bits);
    }
    void WideString(const char*, uint64_t length, unsigned, unsigned) override {
        text += " wide " + std::to_string(length);
    }
    void AddressInInteger(PaIntegerType*, PaSymbol* symbol, const SsValue& offset) override {
        // A null symbol is written as "-", so an address without a symbol still leaves a readable
        // record.
        text += std::string(" intaddr ") + (symbol ? symbol->Name() : "-") + "+" +
                std::to_string(offset.ToWord(0));
    }
    void IntegerValue(PaIntegerType* type, const SsValue& value) override {
        char hex[16];
        std::snprintf(hex, sizeof hex, "%x", value.ToWord(0));
        text += " int" + std::to_string(type->Size()) + " 0x" + hex;
    }
    void FloatValue(PaType*, const SsValue&) override { text += " float"; }
    void FixedPointValue(PaType*, const SsValue&) override { text += " fixed"; }
    void AddressInPointer(PaPointerType*, PaSymbol* symbol, const SsValue& offset) override {
        text += std::string(" addr ") + (symbol ? symbol->Name() : "-") + "+" +
                std::to_string(offset.ToWord(0));
    }
    void IntegerInPointer(PaPointerType*, const SsValue& value) override {
        text += " intptr " + std::to_string(value.ToWord(0));
    }
};

// The expected walks rest on a target whose int has two bytes and two-byte alignment. Gaps and
// elements without a value have to show up as fill, so that the sizes add up to the whole object.
TEST_F(Il2cvmModuleTest, InitialValuesTraverseInMemoryOrder) {
    ASSERT_NO_FATAL_FAILURE(Unit("struct B { unsigned a:3, b:5; } bits = {5, 2};\n"
                                 "struct P { char c; int i; } padded = {1, 2};\n"
                                 "int arr[4] = {1, 2};\n"
                                 "char text[4] = \"ab\";\n"
                                 "int *at = &arr[3];\n"
                                 "int none;\n"));
    struct Case {
        const char* variable;
        const char* walk;
    };
    // In bits, a takes the low three bits and b starts at bit 3, so the byte is 5 + 2 * 8 = 21, or
    // 0x15, and one fill byte completes the int. In arr two of four elements are given, which
    // leaves 2 * 2 = 4 bytes to fill. The address &arr[3] is 3 * 2 = 6 bytes into arr. A variable
    // without an initializer is one object of its size, with no values.
    const Case cases[] = {
        {"bits", "begin int1 0x15 fill 1 end"},
        {"padded", "begin int1 0x1 fill 1 int2 0x2 end"},
        {"arr", "begin int2 0x1 int2 0x2 fill 4 end"},
        {"text", "begin string ab/3/8 fill 1 end"},
        {"at", "begin addr arr+6 end"},
        {"none", "begin object 2 end"},
    };
    for (const Case& c : cases) {
        // A fresh recorder for each variable, since the text only grows.
        Recorder recorder;
        PaInitializer* initializer = Variable(c.variable)->Initializer();
        ASSERT_NE(initializer, nullptr) << c.variable;
        EXPECT_EQ(initializer->TraverseBasicTypes(recorder), 7) << c.variable;
        EXPECT_EQ(recorder.text, c.walk) << c.variable;
    }
}

using Il2cvmModuleDeathTest = Il2cvmModuleTest;

// The undeclared y makes the parse fail, and then neither d1 nor f may be handed over. Exit code 2
// means that no error was counted, and 1 that the calls were wrong. The input can be a local
// because std::_Exit ends the process without running destructors or TearDown.
TEST_F(Il2cvmModuleDeathTest, AfterErrorsTheInputGetsOnlyTheModuleStartAndEnd) {
    // In a process of its own: the console's error count stays with it.
    EXPECT_EXIT(
        {
            Unit("int d1;\nint f(void) { return y; }\n", false);
            if (MsConsole::Instance().ErrorCount() == 0)
                std::_Exit(2);
            RecordingInput input;
            PaOptimizerInput = &input;
            Il2cvm::Run();
            std::_Exit(input.Calls() == "start, end" ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
}

// The asm must give exactly one target error and no internal error. A second report of the same
// statement would fail the test as well.
TEST_F(Il2cvmModuleDeathTest, AFileScopeAsmIsATargetError) {
    EXPECT_EXIT(
        {
            SetMode(GnuC);
            Unit("asm(\"nop\");\nint x;\n");
            bool internal = !Convert().empty();
            int errors = 0;
            for (const SeenMessage& m : messages.seen) {
                // The tag and the text must both match, so that other errors of the same family
                // are not counted.
                if (m.tag == "Be001" && m.seq != 0 &&
                    m.text.find("asm outside a function is not supported") != std::string::npos)
                    ++errors;
            }
            std::_Exit(!internal && errors == 1 ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
}

} // namespace
