// Calls, argument pushes, prologues and epilogues of the MAXQ code generator,
// over a generator of no function whose function kind and registers in use
// the test sets, with a node container as its output.
#include "maxq/maxq_support.h"

#include "codegen/CgCvm.h"
#include "codegen/CgMatcherTables.h"
#include "codegen/TCgInterface.h"
#include "lowlevel/graph/EbkGraph.h"
#include "target/maxq/TEbkHandlers.h"
#include "target/maxq/TaCodeGenerator.h"
#include "target/maxq/TaLibRoutineTable.h"
#include "target/maxq/TaRegisters.h"

#include <memory>

namespace {

using Kind = TaFunctionCodeGeneratorBase::StackKind;

class Gen : public TaCallGenerator, public TaEnterLeaveGenerator {
public:
    explicit Gen(EbkTransceiver* out) : TaCodeGeneratorBase(out) { functionInfo_ = &info; }
    // What a case leaves on the model goes with it.
    ~Gen() override {
        while (Stack().Top() != Stack().End())
            Stack().Pop();
    }

    bool IsInterruptFunction() const override { return interrupt; }
    bool IsMonitorFunction() const override { return monitor; }
    bool IsFarFunction() const override { return far; }
    bool IsMainFunction() const override { return isMain; }
    PaSymbol* FunctionSymbol() const override { return nullptr; }
    bool IsRegisterInUse(int32_t reg) const override { return used.Contains(reg); }
    std::vector<uint32_t> InterruptVectors() const override { return vectors; }
    bool HasNoEpiloguePragma() const override { return noEpilogue; }
    int32_t LayOutLocals() override { return frame; }

    TEbkFunctionInfo info;
    bool interrupt = false, monitor = false, far = false, isMain = false, noEpilogue = false;
    TaRegisterMask used;
    std::vector<uint32_t> vectors;
    int32_t frame = 0;
};

// The container's nodes as lines: instruction texts, "<name>:" for a named
// label, "label" for another, and the stack notes of the code nodes.
std::string Lines(EbkNodeContainer& out) {
    std::string joined;
    auto add = [&](const std::string& line) { joined += (joined.empty() ? "" : "; ") + line; };
    for (EbkNode* n = out.First(); n; n = n->Next()) {
        if (EbkLabelNode* l = n->AsLabelNode()) {
            EbkLabel* label = l->Label();
            add(label && label->nameObject ? label->nameObject->Name() + ":" : "label");
            continue;
        }
        EbkCodeNode* code = n->AsCodeNode();
        if (!code)
            continue;
        add(Line(*static_cast<TaInstr*>(code->Instruction())));
        BtTransferList notes = code->FindInAttachedSet(0);
        for (const auto& entry : notes.GetImpl().offsets)
            add("note " + std::to_string(entry.second));
    }
    return joined;
}

uint32_t FlagsOf(EbkNodeContainer& out, int32_t number) {
    for (EbkNode* n = out.First(); n; n = n->Next())
        if (EbkCodeNode* code = n->AsCodeNode())
            if (auto* instr = static_cast<TaInstr*>(code->Instruction());
                instr->Number() == number)
                return instr->FlagWord();
    return 0;
}

class TaCallsTest : public MaxqTest {
protected:
    void TearDown() override {
        nodes_.clear();
        MaxqTest::TearDown();
    }
    // A node the test keeps until it ends.
    template <class T> T* Keep(T* node) {
        nodes_.emplace_back(node);
        return node;
    }
    // A call of a function of the memory kind (20, 21, 22) with `words`
    // stack arguments of one word; argend is its ARGEND node.
    CgCvm* Call(int32_t memory, int32_t words, CgCvm*& argend) {
        argend = new CgCvm(2, 15, nullptr, nullptr);
        CgCvm* chain = argend;
        for (int32_t i = 0; i < words; ++i) {
            auto* argument = new CgParaCvm(44, 3, static_cast<uint32_t>(i), chain,
                                           new CgCvm(43, 3, nullptr, nullptr), false);
            argument->FunctionArgument()->SetStackPlacement(2, 0);
            chain = argument;
        }
        auto* target = new CgCvm(40, memory, nullptr, nullptr);
        auto* call = new CgCallCvm(3, 3, nullptr, target, chain, nullptr, nullptr, nullptr,
                                   nullptr, {}, nullptr, nullptr, 0, false);
        CgCvm::SetParentLinks(call);
        return Keep(call);
    }
    // Begins and generates such a call, pushing A[0], A[1] ... as its words.
    void MakeCall(Gen& g, int32_t memory, TaOp* target, int32_t words = 0) {
        CgCvm* argend = nullptr;
        CgCvm* call = Call(memory, words, argend);
        g.BeginCall(argend);
        for (int32_t i = 0; i < words; ++i)
            g.PushParameter(GetTaOpReg(i, 16), 16);
        g.GenerateCall(call, target);
    }

    NamedLabel f_{"f"};
    // Code nodes measure their instructions by assembling them.
    AsmOutput asm_;

private:
    std::vector<std::unique_ptr<CgCvm>> nodes_;
};

TEST_F(TaCallsTest, WordPushesAndParameters) {
    UseConfig maxq20({});
    EbkNodeContainer out(nullptr);
    Gen g(&out);
    g.Stack().Push(Kind::kFrameMarker, 0);
    // A 32-bit argument: the high word first.
    g.PushParameter(NewTaOpRegPair(2), 32);
    EXPECT_EQ(Lines(out), "MOVE @--DP[1], A[3]; note 2; MOVE @--DP[1], A[2]; note 2");
    EXPECT_EQ(g.Stack().SizeToElement(Kind::kFrameMarker), 4u);
    EXPECT_EQ(g.Stack().Top()->kind, Kind::kArgumentWord);
    // An 8-bit argument takes a whole word; kind 11 leaves the model alone.
    g.PushParameter(GetTaOpReg(1, 8), 8);
    g.EmitPush(GetTaOpReg(1, 16), Kind::kNoModelChange);
    g.EmitPop(GetTaOpReg(1, 16), Kind::kNoModelChange);
    EXPECT_EQ(g.Stack().SizeToElement(Kind::kFrameMarker), 6u);
    EXPECT_EQ(Errors([&] { g.PushParameter(GetTaOpReg(1, 16), 24); }),
              Internal("Illegal parameter size"));
    EXPECT_EQ(Lines(out), "MOVE @--DP[1], A[3]; note 2; MOVE @--DP[1], A[2]; note 2; "
                          "MOVE @--DP[1], A[1]; note 2; MOVE @--DP[1], A[1]; "
                          "MOVE A[1], @DP[1]++");

    UseConfig maxq68({"--core=MAXQ68"});
    EbkNodeContainer out68(nullptr);
    Gen g68(&out68);
    g68.PushWord(GetTaOpReg(4, 16), Kind::kArgumentWord);
    g68.PopWord(GetTaOpReg(4, 16), Kind::kArgumentWord);
    EXPECT_EQ(Lines(out68), "PUSH A[4]; note 2; POP A[4]; note -2");
    EXPECT_EQ(g68.Stack().Size(), 0u);
}

// The call instruction by the memory kinds of caller and callee, small code
// model.
TEST_F(TaCallsTest, CallsByMemoryKinds) {
    UseConfig small({"--code_model=s"});
    struct Row {
        bool far;
        int32_t callee;
        int32_t words;
        const char* code;
    };
    const Row rows[] = {
        {false, 20, 0, "LCALL f"},
        // A near function selects the far bank around the call.
        {false, 21, 0, "MOVE M8[8].3, #0x1; LCALL f; MOVE M8[8].3, #0x0"},
        {true, 21, 1, "MOVE @--DP[1], A[0]; note 2; LCALL f; note -2"},
        // A far function reserves a word; FARCALL counts the words above it.
        {true, 20, 2, "MOVE @--DP[1], #0x0; note 2; MOVE @--DP[1], A[0]; note 2; "
                      "MOVE @--DP[1], A[1]; note 2; FARCALL f, #0x2; note -6"},
    };
    for (const Row& r : rows) {
        EbkNodeContainer out(nullptr);
        Gen g(&out);
        g.far = r.far;
        g.Stack().Push(Kind::kFrameMarker, 0);
        MakeCall(g, r.callee, NewTaOpLabel(&f_.label), r.words);
        EXPECT_EQ(Lines(out), r.code) << r.far << " " << r.callee;
        EXPECT_EQ(g.Stack().SizeToElement(Kind::kFrameMarker), 0u) << "the callee pops";
        uint32_t flags = FlagsOf(out, r.far && r.callee == 20 ? TaInstrNumber::FARCALL
                                                              : TaInstrNumber::CALL);
        EXPECT_EQ(flags, r.words ? 0x2001u : 0x1u);
    }

    // A generic function pointer tests bit 15 and takes either form; the
    // far function drops the reserved word after a far callee.
    struct Generic {
        bool far;
        const char* code;
    };
    const Generic generic[] = {
        {false, "MOVE AP, #0x2; SJUMP S, label; SCALL A[2]; SJUMP label; label; "
                "MOVE M8[8].3, #0x1; SCALL A[2]; MOVE M8[8].3, #0x0; label"},
        {true, "MOVE @--DP[1], #0x0; note CFA_?DP17 2; MOVE AP, #0x2; SJUMP S, label; "
               "FARCALL A[2], #0x0; SJUMP label; label; SCALL A[2]; MOVE NUL, @DP[1]++; label"},
    };
    for (const Generic& r : generic) {
        RecordingContainer out;
        Gen g(&out);
        g.far = r.far;
        MakeCall(g, 22, GetTaOpReg(2, 16));
        std::string code = out.Joined();
        for (std::string name = "???DummyLabelName???"; code.find(name) != std::string::npos;)
            code.replace(code.find(name), name.size(), "label");
        EXPECT_EQ(code, r.code);
    }
    // A library routine is a call of flag 5; the large code model calls far
    // functions directly.
    UseConfig large({});
    EbkNodeContainer outLarge(nullptr);
    Gen gl(&outLarge);
    MakeCall(gl, 21, NewTaOpLibrary(TaLibRoutineId::F_ADD));
    EXPECT_EQ(Lines(outLarge), "LCALL ?F_ADD_L04");
    EXPECT_EQ(FlagsOf(outLarge, TaInstrNumber::CALL), 0x5u);
    EXPECT_EQ(Errors([&] { MakeCall(gl, 27, GetTaOpReg(2, 16)); }), "");
    UseConfig back({"--code_model=s"});
    EXPECT_EQ(Errors([&] { MakeCall(gl, 27, GetTaOpReg(2, 16)); }),
              Internal("Illegal parst for call"));
}

// On MAXQ68 the caller removes the arguments; the space is released once 80
// bytes have been given up.
TEST_F(TaCallsTest, ReleasedArgumentSpace) {
    UseConfig maxq68({"--core=MAXQ68", "--code_model=s"});
    EbkNodeContainer out(nullptr);
    Gen g(&out);
    g.Stack().Push(Kind::kFrameMarker, 0);
    MakeCall(g, 20, NewTaOpLabel(&f_.label), 20);
    EXPECT_EQ(g.Stack().SizeOfReleased(), 40u);
    EXPECT_EQ(Lines(out).find("POP"), std::string::npos);
    MakeCall(g, 20, NewTaOpLabel(&f_.label), 20);
    EXPECT_EQ(g.Stack().SizeToElement(Kind::kFrameMarker), 0u);
    std::string code = Lines(out);
    EXPECT_EQ(code.substr(code.rfind("CALL f")),
              "CALL f; MOVE BP, SP; MOVE OFFS, #0x28; MOVE SP, BP[OFFS]; note -80");
}

TEST_F(TaCallsTest, BlockArguments) {
    UseConfig maxq20({});
    auto block = [&](uint32_t size, uint32_t alignment) {
        auto* source = new CgCvm(40, 27, nullptr, nullptr);
        return Keep(new CgLongFargCvm(11, 0, nullptr, source, false, size, alignment, size,
                                      nullptr));
    };
    NamedLabel s("s");
    TaOp* dp0 = GetTaOpReg(TaReg::DP0, 16);
    TaOp* lc1 = GetTaOpReg(TaReg::LC1, 16);
    {
        // Three bytes, read from the last one down: two words, LC[1] = 2.
        RecordingContainer out;
        Gen g(&out);
        g.EmitBlockMove(block(3, 1), NewTaOpLabel(&s.label), dp0, GetTaOpReg(4, 16), lc1);
        EXPECT_EQ(out.Joined(),
                  "MOVE A[4], s; MOVE AP, #0x4; MOVE LC[1], #0x2; ADD #0x3; MOVE DPC, #0x18; "
                  "MOVE DP[0], A[4]; // BTNOP; flag CFA_?DP17 0; label; MOVE DP[0], DP[0]; "
                  "MOVE GR, @DP[0]--; MOVE A[4], GRS; MOVE GR, @DP[0]--; OR GRL; "
                  "MOVE @--DP[1], A[4]; SDJNZ LC[1], ???DummyLabelName???; note CFA_?DP17 4; "
                  "// BTNOP; flag CFA_?DP17 1");
        EXPECT_EQ(g.Stack().Top()->kind, Kind::kArgumentWord);
        EXPECT_EQ(g.Stack().Size(), 4u);
    }
    {
        // One word: no counter, no loop.
        RecordingContainer out;
        Gen g(&out);
        g.EmitBlockMove(block(2, 2), NewTaOpLabel(&s.label), dp0, GetTaOpReg(4, 16), lc1);
        EXPECT_EQ(out.Joined(), "MOVE A[4], s; MOVE AP, #0x4; SR; MOVE DPC, #0x1C; "
                                "MOVE DP[0], A[4]; // BTNOP; flag CFA_?DP17 0; label; "
                                "MOVE DP[0], DP[0]; MOVE GR, @DP[0]--; MOVE @--DP[1], GR; "
                                "note CFA_?DP17 2; // BTNOP; flag CFA_?DP17 1");
        EXPECT_EQ(g.Stack().Size(), 2u);
    }
}

class TaEnterLeaveTest : public TaCallsTest {
protected:
    // The prologue and the epilogue of the generator's function.
    std::pair<std::string, std::string> EnterLeave(Gen& g) {
        EbkNodeContainer* out = static_cast<EbkNodeContainer*>(g.Output());
        g.GenerateEnter();
        std::string enter = Lines(*out);
        while (out->First())
            out->DeleteNodeQuietly(out->First());
        g.GenerateLeave();
        return {enter, Lines(*out)};
    }
};

TEST_F(TaEnterLeaveTest, EmptyFunction) {
    UseConfig maxq20({});
    EbkNodeContainer out(nullptr);
    Gen g(&out);
    auto [enter, leave] = EnterLeave(g);
    EXPECT_EQ(enter, "");
    EXPECT_EQ(leave, "RET");
    EXPECT_EQ(FlagsOf(out, TaInstrNumber::RET), TaInstr::kReturn);

    // Without fastcall the return address moves to the data stack and back.
    UseConfig noFastcall({"--no_fastcall"});
    EbkNodeContainer out2(nullptr);
    Gen g2(&out2);
    auto [enter2, leave2] = EnterLeave(g2);
    EXPECT_EQ(enter2, "POP @--DP[1]; note 2");
    EXPECT_EQ(leave2, "MOVE DP[1], DP[1]; PUSH @DP[1]++; note -2; RET");
}

// Saved accumulators form one range; the shared epilogue restores them.
TEST_F(TaEnterLeaveTest, LibraryEpilogue) {
    struct Row {
        std::vector<const char*> options;
        const char* enter;
        const char* leave;
    };
    const Row rows[] = {
        {{"--accumulators=8"},
         "MOVE @--DP[1], A[4]; note 2; MOVE @--DP[1], A[5]; note 2; MOVE @--DP[1], A[6]; note 2",
         "MOVE LC[0], #0x0; MOVE DP[1], DP[1]; LJUMP ?epilogue_6"},
        // With 16 accumulators the same three words name ?epilogue_10.
        {{},
         "MOVE @--DP[1], A[4]; note 2; MOVE @--DP[1], A[5]; note 2; MOVE @--DP[1], A[6]; note 2",
         "MOVE LC[0], #0x0; MOVE DP[1], DP[1]; LJUMP ?epilogue_10"},
        // Without fastcall the return address goes back before the jump.
        {{"--no_fastcall"},
         "MOVE @--DP[1], A[4]; note 2; MOVE @--DP[1], A[5]; note 2; MOVE @--DP[1], A[6]; "
         "note 2; POP @--DP[1]; note 2",
         "MOVE LC[0], #0x0; MOVE DP[1], DP[1]; PUSH @DP[1]++; note -2; LJUMP ?epilogue_10"},
    };
    for (const Row& r : rows) {
        UseConfig config(r.options);
        EbkNodeContainer out(nullptr);
        Gen g(&out);
        g.used.Add(4);
        g.used.Add(6);
        g.used.Add(TaReg::GR);
        for (int32_t reg = 4; reg < 32; ++reg)
            g.info.preservedRegisters.Add(reg);
        auto [enter, leave] = EnterLeave(g);
        EXPECT_EQ(enter, r.enter);
        EXPECT_EQ(leave, r.leave);
        EXPECT_EQ(FlagsOf(out, TaInstrNumber::JUMP), 0x82u);
        // The frame stays on the model after the epilogue: code laid out
        // after the exit still addresses it.
        EXPECT_NE(g.Stack().FindElement(Kind::kFrameMarker), g.Stack().End());
        while (g.Stack().Top() != g.Stack().End())
            g.Stack().Pop();
    }

    // main saves nothing; a frame of 4 bytes goes through the shared
    // epilogue with nothing saved.
    UseConfig maxq20({});
    EbkNodeContainer out(nullptr);
    Gen g(&out);
    g.used.Add(4);
    g.info.preservedRegisters.Add(4);
    g.isMain = true;
    g.frame = 4;
    auto [enter, leave] = EnterLeave(g);
    EXPECT_EQ(enter, "MOVE @--DP[1], #0x0; note 2; MOVE @--DP[1], #0x0; note 2");
    EXPECT_EQ(leave, "MOVE LC[0], #0x2; LJUMP ?epilogue_A");
}

// An inline epilogue restores in reverse order and releases the frame after
// the restores; "no_epilogue" asks for it.
TEST_F(TaEnterLeaveTest, InlineEpilogue) {
    UseConfig noFastcall({"--no_fastcall"});
    EbkNodeContainer out(nullptr);
    Gen g(&out);
    g.used.Add(4);
    g.used.Add(5);
    g.info.preservedRegisters.Add(4);
    g.info.preservedRegisters.Add(5);
    g.noEpilogue = true;
    g.frame = 2;
    auto [enter, leave] = EnterLeave(g);
    EXPECT_EQ(enter, "MOVE @--DP[1], #0x0; note 2; MOVE @--DP[1], A[4]; note 2; "
                     "MOVE @--DP[1], A[5]; note 2; POP @--DP[1]; note 2");
    EXPECT_EQ(leave, "MOVE DP[1], DP[1]; PUSH @DP[1]++; note -2; MOVE A[5], @DP[1]++; note -2; "
                     "MOVE A[4], @DP[1]++; note -2; MOVE NUL, @DP[1]++; note -2; RET");
}

// An interrupt function: its vector's entry label once per compilation, the
// frame below the saved registers and released before their restores.
TEST_F(TaEnterLeaveTest, InterruptFunction) {
    UseConfig maxq20({});
    EbkNodeContainer out(nullptr);
    Gen g(&out);
    g.interrupt = true;
    g.vectors = {3};
    g.used.Add(4);
    for (int32_t reg = 0; reg <= TaReg::CP; ++reg)
        g.info.preservedRegisters.Add(reg);
    g.frame = 2;
    auto [enter, leave] = EnterLeave(g);
    EXPECT_EQ(enter, "?ISR3:; REQUIRE ?INTERRUPT3; // BTNOP; MOVE @--DP[1], A[4]; note 2; "
                     "MOVE @--DP[1], AP; note 2; MOVE @--DP[1], #0x0; note 2");
    EXPECT_EQ(leave, "MOVE NUL, @DP[1]++; note -2; MOVE DP[1], DP[1]; MOVE AP, @DP[1]++; note -2; "
                     "MOVE A[4], @DP[1]++; note -2; MOVE APC, @DP[1]++; note -2; "
                     "MOVE PSF, @DP[1]++; note -2; MOVE DPC, @DP[1]++; note -2; RETI");
    EXPECT_TRUE(g.IsApSaved());

    // A second function on vector 3 places no label.
    EbkNodeContainer out2(nullptr);
    Gen g2(&out2);
    g2.interrupt = true;
    g2.vectors = {3};
    g2.GenerateEnter();
    EXPECT_EQ(Lines(out2), "// BTNOP");

    // Without a vector (installed at run time) there is no label and no
    // error; the prologue is made all the same.
    EbkNodeContainer out3(nullptr);
    Gen g3(&out3);
    g3.interrupt = true;
    EXPECT_EQ(Errors([&] { g3.GenerateEnter(); }), "");
    EXPECT_EQ(Lines(out3), "// BTNOP");
}

// A monitor function saves IC with the other registers and then clears IC.0.
TEST_F(TaEnterLeaveTest, MonitorFunction) {
    UseConfig maxq20({});
    EbkNodeContainer out(nullptr);
    Gen g(&out);
    g.monitor = true;
    g.info.preservedRegisters.Add(TaReg::IC);
    auto [enter, leave] = EnterLeave(g);
    EXPECT_EQ(enter, "MOVE @--DP[1], IC; note 2; MOVE IC.0, #0x0");
    EXPECT_EQ(leave, "MOVE DP[1], DP[1]; MOVE IC, @DP[1]++; note -2; RET");
}

TEST_F(TaCallsTest, EntryExitAndArgumentStartInTheTables) {
    const CgMatcherTables& t = TaMatcherDescriptor20;
    auto action = [&](int terminal, int nt) {
        int a = -1, b = -1;
        int rule = t.SelectRule(t.LeafState(terminal), nt, a, b);
        return rule < 0 || t.IsPattern(rule) ? -1 : t.ActionNumber(rule);
    };
    EXPECT_EQ(action(95, 0), 12);   // goal: ENTER
    EXPECT_EQ(action(96, 0), 13);   // goal: LEAVE
    EXPECT_EQ(action(134, 45), 397); // args: ARGEND
    for (int rule : {12, 13, 397, 398, 417, 449, 473, 481, 483})
        EXPECT_TRUE(t.regalActions[rule] || t.codegenActions[rule]) << rule;
    // The call rules request their registers in allocation and take them in
    // emission.
    for (int rule = 485; rule <= 490; ++rule) {
        EXPECT_NE(t.regalActions[rule], nullptr) << rule;
        EXPECT_NE(t.codegenActions[rule], nullptr) << rule;
    }
}

} // namespace
