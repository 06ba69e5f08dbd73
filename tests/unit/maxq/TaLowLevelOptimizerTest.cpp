/*
 * Builds small MAXQ function graphs and single flow nodes and checks what the low-level passes and
 * rules make of them: pointer refreshes before memory reads, peephole rewrites, the choice of code
 * for shared subroutines, tail jumps, resource sets and loop queries. The fixture sends
 * instructions to a graph, runs one pass and compares the graph joined into a single string. Many
 * answers depend on the core, so a UseConfig has to be in scope before a pass or rule is used, and
 * several tests repeat their cases for MAXQ20 and MAXQ68. Resources appear as plain numbers in the
 * expected strings.
 */
#include "maxq/maxq_support.h"

#include "backend/BeSegments.h"
#include "backend/BeStack.h"
#include "output/OgSegmentPart.h"
#include "lowlevel/flow/EctContext.h"
#include "lowlevel/flow/EctFlowGraph.h"
#include "lowlevel/flow/EctLoopInfo.h"
#include "lowlevel/flow/EctTracker.h"
#include "lowlevel/graph/EbkGraph.h"
#include "lowlevel/graph/EbkHandler.h"
#include "parser/qor_specific/PaSymbolQor.h"
#include "target/maxq/TEbkHandlers.h"
#include "target/maxq/TEctRules.h"
#include "target/maxq/TaLibRoutineTable.h"
#include "target/maxq/TaLowLevelOptimizer.h"

namespace {

// No options at all select the default core, for which IsMaxq68 is false.
const std::vector<const char*> kMaxq20 = {};
const std::vector<const char*> kMaxq68 = {"--core=MAXQ68"};

class LowLevelFunction : public PaFunctionSymbol {
public:
    const char* Name() override { return "f"; }
};

// Function graphs of MAXQ instructions written as "MOVE A[0], @DP[0]"
// lines, and the resource sets of single instructions.
class TaLowLevelTest : public MaxqTest {
protected:
    // Each graph gets the fixture's one function and code segment. The tests delete the graph
    // themselves, at the end of each round where they loop.
    EbkGraph* NewGraph(TEbkFunctionInfo* info = nullptr) {
        return driver.CreateGraph(&function, info, &code, nullptr, nullptr, 0,
                                  new BeStackUsage(nullptr), 0, 0, 0, {});
    }
    static TaOp* Reg(int32_t number, int32_t size = 16) { return GetTaOpReg(number, size); }
    // The result is a bare pointer: it has to go to a graph or a code node, which then holds it.
    static TaInstr* Move(TaOp* destination, TaOp* source, uint32_t flags = 0) {
        auto* move = new TaInstr(TaInstrNumber::MOVE, destination, source);
        move->SetFlags(flags);
        return move;
    }
    // Nodes without code show as "label", so block borders stay visible in the expected strings.
    static std::string Lines(const EbkGraph& graph) {
        std::string joined;
        for (EbkNode* n = graph.First(); n; n = n->Next()) {
            std::string line = "label";
            if (EbkCodeNode* code = n->AsCodeNode())
                line = Line(*static_cast<TaInstr*>(code->Instruction()));
            joined += (joined.empty() ? "" : "; ") + line;
        }
        return joined;
    }
    // The used and defined resources of one instruction, as "u: ... d: ...".
    std::string Resources(TaInstr* instruction, uint32_t kind = EctNodeKind::Instruction) {
        // A null instruction is for node kinds without code, such as the exit; the flow node then
        // has no code node behind it.
        std::unique_ptr<EbkCodeNode> node(instruction ? new EbkCodeNode(instruction) : nullptr);
        EctFlowNode flow(kind, node.get(), nullptr);
        // Made anew on each call, so the rules are built under the configuration the caller has in
        // scope.
        TEctRules rules(nullptr, nullptr);
        EctBitSet uses, defs;
        rules.GetNodeResources(&flow, uses, defs);
        std::string text = "u:";
        for (uint32_t r : uses)
            text += " " + std::to_string(r);
        text += " d:";
        for (uint32_t r : defs)
            text += " " + std::to_string(r);
        return text;
    }

    AsmOutput output;
    LowLevelFunction function;
    BeSegment code{"CODE", 2, OgSegmentConstants::CODE, 2, 0};
    // Declared last and so destroyed first, while the function and the segment that its graphs
    // were given still exist.
    EbkHandler driver;
};

// A read through DP[0], DP[1] or BP must find its pointer freshly written in the same block. Where
// it does not, the pass puts a move of the pointer to itself directly before the read. The
// expected lines are the same on both cores.
TEST_F(TaLowLevelTest, ReadPointerRefresh) {
    using namespace TaReg;
    struct Case {
        const char* name;
        // A function rather than a list, because each graph takes its instructions for itself and
        // the cases run once per core; a shared list would be used twice.
        std::vector<TaInstr*> (*code)();
        const char* expected;
    } cases[] = {
        {"first in its block", [] { return std::vector<TaInstr*>{Move(Reg(A0), Reg(AtDP0))}; },
         "MOVE DP[0], DP[0]; MOVE A[0], @DP[0]"},
        {"after a write of the pointer",
         [] { return std::vector<TaInstr*>{Move(Reg(DP0), Reg(1)), Move(Reg(A0), Reg(AtDP0))}; },
         "MOVE DP[0], A[1]; MOVE A[0], @DP[0]"},
        {"a write through another pointer between",
         [] {
             // DP[0] is written first, but the store through @DP[1] comes between, so that write
             // no longer counts for the read.
             return std::vector<TaInstr*>{Move(Reg(DP0), Reg(1)), Move(Reg(AtDP1), Reg(2)),
                                          Move(Reg(A0), Reg(AtDP0Inc))};
         },
         "MOVE DP[0], A[1]; MOVE @DP[1], A[2]; MOVE DP[0], DP[0]; MOVE A[0], @DP[0]++"},
        {"a write of another pointer between",
         [] {
             // Here no memory is touched in between: writing DP[0] is enough to make the earlier
             // write of DP[1] stale.
             return std::vector<TaInstr*>{Move(Reg(DP1), Reg(1)), Move(Reg(DP0), Reg(2)),
                                          Move(Reg(A0), Reg(AtDP1))};
         },
         "MOVE DP[1], A[1]; MOVE DP[0], A[2]; MOVE DP[1], DP[1]; MOVE A[0], @DP[1]"},
        {"BP keeps the walk going for OFFS",
         [] {
             // The write of BP does not serve the read through BP and OFFS, and the refresh moves
             // OFFS, not BP.
             return std::vector<TaInstr*>{Move(Reg(BP), Reg(0)), Move(Reg(A0), Reg(AtBPOffsInc))};
         },
         "MOVE BP, A[0]; MOVE OFFS, OFFS; MOVE A[0], @BP[OFFS++]"},
        {"code pointer and stack reads",
         [] {
             // Reads through the code pointer and the stack pointer get no refresh, even at the
             // start of a block.
             return std::vector<TaInstr*>{Move(Reg(A0), Reg(AtCP)), Move(Reg(1), Reg(AtSPDec))};
         },
         "MOVE A[0], @CP; MOVE A[1], @SP--"},
    };
    for (const auto& options : {kMaxq20, kMaxq68}) {
        UseConfig config(options);
        for (const Case& c : cases) {
            EbkGraph* graph = NewGraph();
            for (TaInstr* instruction : c.code())
                graph->SendInstruction(instruction);
            TaLowLevelOptimizer(driver, *TaTargetConfig::Instance).Run(*graph);
            EXPECT_EQ(Lines(*graph), c.expected) << c.name;
            delete graph;
        }
    }
}

// A block starts at every label: a write of the pointer before it does not
// count; the refresh of OFFS is an 8-bit move.
TEST_F(TaLowLevelTest, ReadPointerRefreshPerBlock) {
    UseConfig config(kMaxq20);
    EbkGraph* graph = NewGraph();
    NamedLabel label("L");
    // Without the label this write of OFFS would serve the read, and nothing would be inserted.
    graph->SendInstruction(Move(Reg(TaReg::OFFS, 8), Reg(0, 8)));
    graph->NewLabelNode(&label.label);
    graph->SendInstruction(Move(Reg(1), Reg(TaReg::AtBPOffs)));
    TaLowLevelOptimizer(driver, *TaTargetConfig::Instance).RefreshReadPointers(*graph);
    EXPECT_EQ(Lines(*graph), "MOVE OFFS, A[0]; label; MOVE OFFS, OFFS; MOVE A[1], @BP[OFFS]");
    // The third node, after the first move and the label, is the inserted one. OFFS is an 8-bit
    // register, so its refresh must not have the 16-bit size of the read that follows.
    auto* refresh = static_cast<TaInstr*>(graph->First()->Next()->Next()->AsCodeNode()->Instruction());
    EXPECT_EQ(refresh->Operand(0)->AsReg()->Size(), 8);
    EXPECT_EQ(refresh->FlagWord(), 0u);
    delete graph;
}

// MAXQ68: a read through DP[1]-- of a word that A[1] already holds becomes
// a copy of A[1] only when the next reader of the pointer sets it anew. The
// store block comes first in the layout, so its load of the address DP[1]
// already shows is MOVE DP[1], DP[1] by the time the second read is looked
// at; that move reads the pointer, and the read keeps its step back (else
// the store would write 0x21 and 0x22, not 0x20 and 0x21).
TEST_F(TaLowLevelTest, SteppedReadKeptForAPointerReadAfterIt) {
    using namespace TaReg;
    UseConfig config(kMaxq68);
    struct Case {
        const char* name;
        // Address loaded into DP[1] by the store block. With 0x20 the pointer already shows it: it
        // goes 0x20, 0x21, 0x20 in the first block and the same again in the reload block, so the
        // load turns into a self-move. With 0x30 the load stays a constant, the old pointer value
        // is dead, and the last read can become MOVE A[3], A[1].
        int32_t storeAddress;
        const char* expected;
    } cases[] = {
        {"the same address stored to", 0x20,
         "MOVE DP[1], #0x20; MOVE A[0], @DP[1]++; MOVE A[1], @DP[1]--; SJUMP L2; label; "
         "MOVE DP[1], DP[1]; MOVE @DP[1], A[2]; MOVE @++DP[1], A[3]; RET; label; "
         "MOVE A[2], @DP[1]++; MOVE A[3], @DP[1]--; SJUMP L1"},
        {"another address stored to", 0x30,
         "MOVE DP[1], #0x20; MOVE A[0], @DP[1]++; MOVE A[1], @DP[1]--; SJUMP L2; label; "
         "MOVE DP[1], #0x30; MOVE @DP[1], A[2]; MOVE @++DP[1], A[3]; RET; label; "
         "MOVE A[2], @DP[1]++; MOVE A[3], A[1]; SJUMP L1"},
    };
    for (const Case& c : cases) {
        EbkGraph* graph = NewGraph();
        // The flow pass with its peephole rewrites.
        graph->optimizationMask = 0x10000 | 0x400;
        NamedLabel store("L1"), reload("L2");
        auto jump = [](NamedLabel& to) {
            auto* j = new TaInstr(TaInstrNumber::JUMP, NewTaOpLabel(&to.label), nullptr);
            j->SetFlags(TaInstr::kUnconditional);
            return j;
        };
        graph->SendInstruction(Move(Reg(DP1), NewTaOpImmediate16(0x20)));
        graph->SendInstruction(Move(Reg(A0), Reg(AtDP1Inc)));
        graph->SendInstruction(Move(Reg(1), Reg(AtDP1Dec)));
        graph->SendInstruction(jump(reload));
        // L1 stands before L2 in the layout but runs after it: the first block jumps to L2, which
        // jumps back here.
        graph->NewLabelNode(&store.label);
        graph->SendInstruction(Move(Reg(DP1), NewTaOpImmediate16(c.storeAddress)));
        graph->SendInstruction(Move(Reg(AtDP1), Reg(2)));
        graph->SendInstruction(Move(Reg(AtIncDP1), Reg(3)));
        auto* ret = new TaInstr(TaInstrNumber::RET, nullptr, nullptr);
        ret->SetFlags(TaInstr::kReturn);
        graph->SendInstruction(ret);
        graph->NewLabelNode(&reload.label);
        // This read stays in both cases, since the next one needs the pointer stepped to 0x21.
        graph->SendInstruction(Move(Reg(2), Reg(AtDP1Inc)));
        graph->SendInstruction(Move(Reg(3), Reg(AtDP1Dec)));
        graph->SendInstruction(jump(store));
        // Only the flow pass runs, which is why the expected lines show no refresh before the read
        // that follows the label.
        TaLowLevelOptimizer(driver, *TaTargetConfig::Instance).RunFlowPass(*graph, 0);
        EXPECT_EQ(Lines(*graph), c.expected) << c.name;
        delete graph;
    }
}

TEST_F(TaLowLevelTest, SharedSequencesAndTailJumps) {
    using namespace TaReg;
    // Asks whether a single instruction may be part of a sequence moved to a shared subroutine.
    auto accepts = [](TaInstr* instruction) {
        EbkCodeNode node(instruction);
        return TEbkCrossCallHandler::AcceptsNode(node, true);
    };
    {
        UseConfig config(kMaxq68);
        // A read through the data stack pointer is refused, and which pointer that is depends on
        // the core: SP on MAXQ68, DP[1] on MAXQ20. The same @DP[1] read is therefore accepted here
        // and refused below.
        EXPECT_FALSE(accepts(Move(Reg(A0), Reg(AtSPDec))));
        EXPECT_TRUE(accepts(Move(Reg(A0), Reg(AtDP1))));
    }
    UseConfig config(kMaxq20);
    EXPECT_FALSE(accepts(Move(Reg(A0), Reg(AtDP1))));
    EXPECT_TRUE(accepts(Move(Reg(A0), Reg(AtDP0))));
    // A return inside a shared sequence would leave the subroutine instead of the function, so it
    // is refused.
    EXPECT_FALSE(accepts(new TaInstr(TaInstrNumber::RET, nullptr, nullptr)));
    NamedLabel target("g");
    auto call = [&](uint32_t flags) {
        auto* c = new TaInstr(TaInstrNumber::CALL, NewTaOpLabel(&target.label), nullptr);
        c->SetFlags(flags);
        return c;
    };
    EXPECT_TRUE(accepts(call(0)));
    // A call flagged kCrossCall, unlike the plain one above, may not become part of another shared
    // sequence.
    EXPECT_FALSE(accepts(call(TaInstr::kCrossCall)));
    // A call with its register masks, unless a call property forbids it.
    TaInstr* withMasks = call(TaInstr::kCall);
    withMasks->SetAttachment(new TaInstrAttachment);
    EXPECT_TRUE(accepts(withMasks));
    // With kCall set, the attachment decides: the same call is refused when it has none.
    EXPECT_FALSE(accepts(call(TaInstr::kCall)));

    // One handler serves both cores, so its answers follow the configuration in force at the call,
    // not the one it was made under.
    TEbkCrossCallHandler handler(nullptr);
    for (const auto& options : {kMaxq20, kMaxq68}) {
        UseConfig core(options);
        EbkGraph* graph = NewGraph();
        EbkCodeNode* c = graph->SendInstruction(call(TaInstr::kCall))->AsCodeNode();
        auto* ret = new TaInstr(TaInstrNumber::RET, nullptr, nullptr);
        ret->SetFlags(TaInstr::kReturn);
        EbkCodeNode* r = graph->SendInstruction(ret)->AsCodeNode();
        bool maxq68 = TaTargetConfig::Instance->IsMaxq68();
        // On MAXQ20 a call followed by a return becomes a jump to the callee, whose own return
        // then goes back to the caller. On MAXQ68 the handler declines and the call stays as it
        // was.
        EXPECT_EQ(handler.MakeTailJump(*c, *r), !maxq68);
        // Fetched again from the node, so that the check sees the instruction that stands there
        // after the change.
        auto* result = static_cast<TaInstr*>(c->Instruction());
        EXPECT_EQ(Line(*result), maxq68 ? "LCALL g" : "LJUMP g");
        // The call was sent with flag word 0x1. A refused change leaves it alone; the tail jump
        // keeps 0x1 and adds 0x2, giving 0x3.
        EXPECT_EQ(result->FlagWord(), maxq68 ? 0x1u : 0x3u);
        delete graph;
    }
}

// On MAXQ20 no call of a function enters a subroutine (its return address
// would stay on the hardware stack while the function runs); runtime
// routines may be called from one. MAXQ68 calls on the data stack.
TEST_F(TaLowLevelTest, SubroutinesCallNoFunctionOnMaxq20) {
    NamedLabel target("g");
    TEbkCrossCallHandler handler(nullptr);
    struct Case {
        const char* name;
        int32_t number;
        // Selects a runtime routine as operand together with kLibraryCall, otherwise a label and
        // no flags.
        bool library;
        bool maxq20, maxq68;
    } cases[] = {
        {"call of a function", TaInstrNumber::CALL, false, false, true},
        {"far call of a function", TaInstrNumber::FARCALL, false, false, true},
        {"call of a runtime routine", TaInstrNumber::CALL, true, true, true},
        {"far call of a runtime routine", TaInstrNumber::FARCALL, true, true, true},
    };
    for (const auto& options : {kMaxq20, kMaxq68}) {
        UseConfig config(options);
        bool maxq68 = TaTargetConfig::Instance->IsMaxq68();
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.name) + (maxq68 ? " MAXQ68" : " MAXQ20"));
            // The casts give both branches of the conditional expression the one type TaOp*.
            TaOp* operand = c.library
                                ? static_cast<TaOp*>(NewTaOpLibrary(TaLibRoutineId::InterruptSavePtr))
                                : static_cast<TaOp*>(NewTaOpLabel(&target.label));
            // A far call takes a second operand, a plain call does not.
            auto* instruction = new TaInstr(c.number, operand,
                                            c.number == TaInstrNumber::FARCALL
                                                ? NewTaOpImmediate8(0)
                                                : nullptr);
            instruction->SetFlags(c.library ? uint32_t(TaInstr::kLibraryCall) : 0u);
            EbkCodeNode node(instruction);
            // Both queries must agree for each row. If one of them let a function call through on
            // MAXQ20, a sequence could still contain it or end with it.
            EXPECT_EQ(handler.IsOutlinableNode(node, true), maxq68 ? c.maxq68 : c.maxq20);
            EXPECT_EQ(handler.IsCandidateEnd(node), maxq68 ? c.maxq68 : c.maxq20);
        }
    }
}

TEST_F(TaLowLevelTest, ResourceMapping) {
    // Each accumulator has a resource for either byte and one for the word: register 5 gives 32 +
    // 5 = 37 for part 1 and 64 + 5 = 69 for the 16-bit word. The bytes of part 0 start at 0.
    EXPECT_EQ(TEctRules::ResourceOfRegister(5, 8, 1), 37u);
    EXPECT_EQ(TEctRules::ResourceOfRegister(5, 16, 0), 69u);
    EXPECT_EQ(TEctRules::ResourceOfRegister(TaReg::GRXL, 8, 1), 129u);
    // 32 bits is no size for a single register; pairs have their own function below.
    EXPECT_EQ(Errors([] { TEctRules::ResourceOfRegister(5, 32, 0); }),
              Internal("Unexpected reg size part combination"));
    EXPECT_EQ(Errors([] { TEctRules::ResourceOfRegister(TaReg::IP, 16, 0); }),
              Internal("Unexpected resource"));
    // Pairs start at 96 and are named by their even register: 6 gives 96 + 6 / 2 = 99. The
    // register mask counts pairs one by one, so A32 + 3 below reaches the same 99.
    EXPECT_EQ(TEctRules::ResourceOfPair(6), 99u);
    EXPECT_EQ(TEctRules::ResourceOfMaskRegister(TaRes::A32 + 3), 99u);
    EXPECT_EQ(TEctRules::ResourceOfMaskRegister(TaRes::A8 + 2), 2u);
    EXPECT_EQ(TEctRules::ResourceOfMaskRegister(TaRes::DP1), 119u);

    for (const auto& options : {kMaxq20, kMaxq68}) {
        UseConfig config(options);
        bool maxq68 = TaTargetConfig::Instance->IsMaxq68();
        TEctRules rules(nullptr, nullptr);
        EXPECT_EQ(rules.GetResourceCount(), 144u);
        EXPECT_EQ(rules.GetResourceWidth(129), 24u);
        // The one width in this list that depends on the core.
        EXPECT_EQ(rules.GetResourceWidth(131), maxq68 ? 16u : 8u);
        EXPECT_EQ(rules.GetResourceWidth(118), 17u);
        EXPECT_EQ(rules.GetResourceWidth(96), 32u);
        // Pairs and some other numbers are virtual and stand for smaller resources. Pair 96 covers
        // A[0] and A[1] and resolves to their four bytes, 0, 1, 32 and 33; 128 becomes 125 and
        // 126. The virtual numbers themselves do not stay in the set.
        EctBitSet pair;
        pair.Set(96);
        pair.Set(128);
        rules.ResolveVirtualResources(pair);
        std::string resolved;
        for (uint32_t bit : pair)
            resolved += std::to_string(bit) + " ";
        EXPECT_EQ(resolved, "0 1 32 33 125 126 ");
        EXPECT_TRUE(rules.IsValueAccepted(Const(3)));
    }
}

// Each instruction here defines 140 besides its own results. A resource missing from a use set
// would let a pass remove or move a write that is still needed, so the strings are compared in
// full.
TEST_F(TaLowLevelTest, UsesAndDefinitions) {
    using namespace TaReg;
    for (const auto& options : {kMaxq20, kMaxq68}) {
        UseConfig config(options);
        bool maxq68 = TaTargetConfig::Instance->IsMaxq68();
        NamedLabel target("L");
        // Stepping reads and writes the pointer, so 118 stands on both sides; A[0] is 64, the word
        // resource of register 0.
        EXPECT_EQ(Resources(Move(Reg(A0), Reg(AtDP0Inc))), "u: 118 132 137 d: 64 118 140");
        // For a store the registers in the address are uses. Only OFFS, 121, is stepped, so 120 is
        // not defined. The store also defines 137, which the load above uses.
        EXPECT_EQ(Resources(Move(Reg(AtBPOffsDec), Reg(1))),
                  "u: 65 120 121 134 d: 121 137 140");
        // The write of DPC defines 132, 134 and 137 among others, which the accesses above use, so
        // it may not be moved across them.
        EXPECT_EQ(Resources(Move(Reg(DPC, 8), Reg(0))),
                  "u: 64 d: 132 133 134 136 137 140 142");
        // Writing PSF defines its bits one by one. One of them is the carry, 112, which the jump
        // on C below reads.
        EXPECT_EQ(Resources(Move(Reg(PSF, 8), Reg(0))),
                  "u: 64 d: 112 113 114 115 116 140 141");
        // A compare writes no accumulator: A[0], 64, is only a use, and the result goes to 114.
        EXPECT_EQ(Resources(new TaInstr(TaInstrNumber::CMP, Reg(A0), Reg(1))),
                  "u: 64 65 117 139 d: 114 140");
        // Which accumulator Acc, or Z without a register, reaches depends on
        // AP: every accumulator word is read, and a write of Acc may change
        // any of them.
        std::string every;
        // 64 to 95 are the words of the 32 accumulators. The leading space matches the format that
        // Resources produces.
        for (int n = 64; n < 96; ++n)
            every += " " + std::to_string(n);
        // A[1], which is 65, is already part of the list and does not show a second time.
        EXPECT_EQ(Resources(new TaInstr(TaInstrNumber::CMP, Reg(Acc), Reg(1))),
                  "u:" + every + " 117 139 d: 114 140");
        EXPECT_EQ(Resources(Move(Reg(Acc), Reg(AtDP0))),
                  "u:" + every + " 117 118 132 137 139 d:" + every + " 140");
        auto* jumpZAcc = new TaInstr(TaInstrNumber::JUMP, NewTaOpCond(TaCond::Z),
                                     NewTaOpLabel(&target.label));
        jumpZAcc->SetFlags(TaInstr::kConditional);
        EXPECT_EQ(Resources(jumpZAcc), "u:" + every + " 117 d: 140");
        // With a register named in the condition, only that accumulator is read: A[3], which is 64
        // + 3 = 67.
        auto* jumpZ = new TaInstr(TaInstrNumber::JUMP, NewTaOpCond(TaCond::Z, Reg(3)),
                                  NewTaOpLabel(&target.label));
        jumpZ->SetFlags(TaInstr::kConditional);
        EXPECT_EQ(Resources(jumpZ), "u: 67 117 d: 140");
        // The carry does not depend on an accumulator, so neither the list nor 117 appears.
        auto* jumpC = new TaInstr(TaInstrNumber::JUMP, NewTaOpCond(TaCond::C),
                                  NewTaOpLabel(&target.label));
        jumpC->SetFlags(TaInstr::kConditional);
        EXPECT_EQ(Resources(jumpC), "u: 112 d: 140");
        // A data word in the code has no uses.
        EXPECT_EQ(Resources(new TaInstr(TaInstrNumber::DC16, NewTaOpImmediate16(1), nullptr)),
                  "u: d: 140");
        // The exit uses SP and APC, and DP[1] where it is the data stack.
        EXPECT_EQ(Resources(nullptr, EctNodeKind::Exit),
                  maxq68 ? "u: 131 139 d:" : "u: 119 131 139 d:");
        // An addition defines the carry and the overflow.
        EXPECT_EQ(Resources(new TaInstr(TaInstrNumber::ADD, Reg(A0), Reg(1))),
                  "u: 64 65 117 139 d: 64 112 115 140");
    }
    // With --cmp_sets_c a compare defines the carry besides E.
    UseConfig carry({"--cmp_sets_c"});
    // The same compare as in the loop; 112 is the only addition.
    EXPECT_EQ(Resources(new TaInstr(TaInstrNumber::CMP, Reg(TaReg::A0), Reg(1))),
              "u: 64 65 117 139 d: 112 114 140");
}

TEST_F(TaLowLevelTest, FlowRulesAndMemorySpaces) {
    const TEctFlowAnalyzerRules& rules = TEctFlowAnalyzerRules::Instance();
    NamedLabel target("L");
    // The three nodes hold the same JUMP to the same label and differ only in their flags, which
    // shows that the rules go by the flags and not by the instruction number.
    auto node = [&](uint32_t flags) {
        auto* jump = new TaInstr(TaInstrNumber::JUMP, NewTaOpLabel(&target.label), nullptr);
        jump->SetFlags(flags);
        return std::make_unique<EbkCodeNode>(jump);
    };
    auto jump = node(TaInstr::kUnconditional);
    auto ret = node(TaInstr::kReturn);
    auto plain = node(0);
    EXPECT_FALSE(rules.FallsThrough(jump.get()));
    EXPECT_FALSE(rules.LeavesRoutine(jump.get()));
    // The label counts as a target only for a branch. The plain node has the same operand but zero
    // targets, and asking for its target 0 gives nullptr.
    EXPECT_EQ(rules.TargetCount(jump.get()), 1u);
    EXPECT_EQ(rules.TargetLabel(jump.get(), 0), &target.label);
    EXPECT_FALSE(rules.FallsThrough(ret.get()));
    EXPECT_TRUE(rules.LeavesRoutine(ret.get()));
    EXPECT_TRUE(rules.FallsThrough(plain.get()));
    EXPECT_EQ(rules.TargetCount(plain.get()), 0u);
    EXPECT_EQ(rules.TargetLabel(plain.get(), 0), nullptr);
    EXPECT_TRUE(IsBranchNode(jump.get()));
    // A return ends the flow too, but it is no branch, as it leaves the routine.
    EXPECT_FALSE(IsBranchNode(ret.get()));

    UseConfig config(kMaxq20);
    TEctRules a(nullptr, nullptr), b(nullptr, nullptr);
    // Two rule objects create the memory spaces one after the other, and the highest number is
    // still 3, so the second call adds none.
    a.CreateMemorySpaces();
    b.CreateMemorySpaces();
    EXPECT_EQ(a.GetMaxMemorySpace(), 3u);
    EXPECT_EQ(EctRules::LookupMemorySpace(1)->unitBits, 8u);
    EXPECT_EQ(EctRules::LookupMemorySpace(2)->unitBits, 16u);
    // A number above the highest one gives nullptr, not an error.
    EXPECT_EQ(EctRules::LookupMemorySpace(4), nullptr);
}

// A loop of the given blocks.
class TestLoop : public EctLoopInfo {
public:
    // Takes block indexes of the flow graph. The header is null and the exiting set stays empty,
    // so the functions under test have only the block set to go by.
    explicit TestLoop(std::vector<uint32_t> blocks) {
        for (uint32_t b : blocks)
            blocks_.Set(b);
    }
    EctLoopInfo* Next() const override { return nullptr; }
    bool IsLoop() const override { return true; }
    bool GetSecondFlag() const override { return false; }
    bool IsInnermost() const override { return true; }
    EctBasicBlock* GetHeader() const override { return nullptr; }
    const EctBitSet& GetBlocks() const override { return blocks_; }
    const EctBitSet& GetExitingBlocks() const override { return exiting_; }
    uint32_t GetDepth() const override { return 2; }

private:
    EctBitSet blocks_;
    EctBitSet exiting_;
};

// The loop counts look at the loop's blocks only and count an instruction
// once, by the use and def sets the rules give it.
TEST_F(TaLowLevelTest, LoopUsersAndDefiners) {
    using namespace TaReg;
    UseConfig config(kMaxq20);
    EbkGraph* graph = NewGraph();
    NamedLabel head("H"), tail("T");
    // Lies before the loop: its write of A[0] and its read of A[1] must not be counted.
    graph->SendInstruction(Move(Reg(A0), Reg(1)));
    graph->NewLabelNode(&head.label);
    graph->SendInstruction(Move(Reg(A0), Reg(2)));
    graph->SendInstruction(Move(Reg(3), Reg(A0)));
    graph->SendInstruction(Move(Reg(A0), Reg(A0)));
    graph->NewLabelNode(&tail.label);
    graph->SendInstruction(Move(Reg(A0), NewTaOpImmediate16(1)));
    graph->SendInstruction(Move(Reg(4), Reg(5)));
    auto* back = new TaInstr(TaInstrNumber::JUMP, NewTaOpLabel(&head.label), nullptr);
    back->SetFlags(TaInstr::kUnconditional);
    graph->SendInstruction(back);
    {
        // The handler and the tracker refer to the graph, so this scope ends before the graph is
        // deleted.
        TEctHandler handler(TaTargetConfig::Instance);
        EctTracker tracker(handler, *graph);
        EctFlowGraph& flow = tracker.FlowGraph();
        // Fills the used and defined sets of the instruction nodes, which the loop counts rely on.
        // Nodes of other kinds, such as the phi node of a header, are passed over.
        for (uint32_t b = 0; b < flow.GetBlockCount(); ++b)
            for (EctFlowNode* n = flow.GetBlock(b)->First(); n; n = n->next)
                if (n->record && n->kind == EctNodeKind::Instruction)
                    tracker.Rules().GetNodeResources(n, n->record->used, n->record->defined);
        // The block before the loop defines and uses resources of its own.
        TestLoop loop({flow.GetBlockByKey(&head.label)->Index(),
                       flow.GetBlockByKey(&tail.label)->Index()});
        EXPECT_FALSE(loop.GetBlocks().Contains(flow.BlockOf(graph->First())->Index()));
        uint32_t a0 = TEctRules::ResourceOfRegister(A0, 16, 0);
        EXPECT_EQ(CountLoopDefiners(tracker, loop, a0), 3u);
        EXPECT_EQ(CountLoopUsers(tracker, loop, a0), 2u);
        EXPECT_EQ(CountLoopUsers(tracker, loop, TEctRules::ResourceOfRegister(5, 16, 0)), 1u);
        // A[1] is read only in the block before the loop, hence 0.
        EXPECT_EQ(CountLoopUsers(tracker, loop, TEctRules::ResourceOfRegister(1, 16, 0)), 0u);
        // A loop without blocks has no definers.
        EXPECT_EQ(CountLoopDefiners(tracker, TestLoop({}), a0), 0u);

        // Definitions reaching a node: the last one before it in its block,
        // else those behind the header's phi node; through the back jump a
        // node's own definition reaches it, beside the entry's, which defines
        // every resource.
        EctBasicBlock* before = flow.BlockOf(graph->First());
        EctBasicBlock* h = flow.GetBlockByKey(&head.label);
        // The block may begin with nodes that are no instructions, so the iterator moves on to A0
        // = A2. The one after it, second, is A3 = A0.
        EctNodeIterator first = h->Begin();
        while (!first.IsInstruction())
            first.Next();
        EctNodeIterator second = first;
        second.Next();
        EctBitSet outside;
        outside.Set(before->Index());
        EctBitSet header;
        header.Set(h->Index());
        uint32_t a3 = TEctRules::ResourceOfRegister(3, 16, 0);
        struct Case {
            EctNodeIterator at;
            uint32_t resource;
            // Blocks of the reaching definitions, compared in this order.
            std::vector<EctBasicBlock*> reaching;
            bool inLoop, outsideLoop, inHeader;
        } cases[] = {
            {second, a0, {h}, true, false, true},
            {first, a0, {before, flow.GetBlockByKey(&tail.label)}, true, true, false},
            {second, a3, {before, h}, true, true, true},
            {first, TEctRules::ResourceOfRegister(6, 16, 0), {before}, false, true, false},
        };
        for (const Case& c : cases) {
            EctContext context = tracker.ContextAt(c.at);
            std::vector<EctBasicBlock*> blocks;
            for (const EctNodeIterator& d : context.ReachingDefinitions(c.resource))
                blocks.push_back(d.Block());
            EXPECT_EQ(blocks, c.reaching) << c.resource;
            // The same query runs with three block sets: the whole loop, the block before it and
            // the header alone. A[0] at first is defined in the loop but not in the header,
            // because that definition sits in the tail.
            EXPECT_EQ(HasDefinitionInLoop(tracker, context, c.resource, loop.GetBlocks()),
                      c.inLoop);
            EXPECT_EQ(HasDefinitionInLoop(tracker, context, c.resource, outside), c.outsideLoop);
            EXPECT_EQ(HasDefinitionInLoop(tracker, context, c.resource, header), c.inHeader);
        }
        EctContext a3Context = tracker.ContextAt(second);
        // The last reaching definition of A[3] is the very node asked about, seen through the back
        // jump.
        EXPECT_EQ(a3Context.ReachingDefinitions(a3).back().Node(), second.Node());
        // A context that belongs to no node gives an empty list.
        EXPECT_TRUE(EctContext().ReachingDefinitions(a0).empty());
    }
    delete graph;
}

} // namespace
