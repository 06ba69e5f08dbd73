// Cross jump with the MAXQ sizes (a jump takes at most 4 bytes): the
// sequence matcher on two end nodes, the cross jump within a function at
// labels and exits, and the cross jump over the module's function tails.
// Functions are written in a short notation: "A:" places label A, "opN"
// is instruction N of 2 bytes ("opN/3" of 3), "jcN A" jumps to A under
// condition N, "j A" jumps, "call" calls, "ret" returns.

#include "crossjump_support.h"

#include "console/MsConsole.h"
#include "lowlevel/graph/EbkSequenceMatcher.h"

#include <gtest/gtest.h>

#include <map>
#include <sstream>

namespace {

// --- Sequence matching ----------------------------------------------------------

// Each case matches the runs that end at two code nodes of one function
// (counted from 0); the runs start at the code nodes named (-1: none).
TEST_F(CrossJumpTest, SequenceMatcherCases) {
    struct Case {
        const char* name;
        const char* code;
        int endA, endB;
        bool intra;
        int startA, startB;
        uint32_t bytes, count;
    } cases[] = {
        {"different end instructions", "op1; op2; ret; op1; op3; ret", 1, 4, true, -1, -1, 0, 0},
        {"equal until the first differing pair", "op9; op1; op2; ret; op8; op1; op2; ret", 3, 7,
         true, 1, 5, 6, 3},
        {"a label one side falls into, the other not",
         "jc1 B; jc2 A; jc3 B; op1; op2; A: op3; ret; B: op3; ret", 6, 8, true, 5, 7, 4, 2},
        {"jumps to labels at equal places",
         "jc5 Z; op1; jc1 A; op2; A: op3; ret; op1; jc1 B; op2; B: op3; ret", 5, 10, true, 1, 6,
         10, 5},
        {"jumps to different labels outside: cut after the jump",
         "X: op7; Y: op1; jc1 X; op2; ret; op1; jc1 Y; op2; ret", 4, 8, true, 3, 7, 4, 2},
        {"one label outside, within a function", "X: op1; jc1 X; op2; ret; op1; jc1 X; op2; ret",
         3, 7, true, 0, 4, 8, 4},
        {"one label outside, between functions",
         "X: op1; jc1 X; op2; ret; op1; jc1 X; op2; ret", 3, 7, false, 2, 6, 4, 2},
        {"a conditional jump ends both runs", "op1; jc1 X; op9; op1; jc1 X; X: ret", 1, 4, true,
         -1, -1, 0, 0},
        {"conditional jumps to different labels end both runs",
         "op1; jc1 X; op9; op1; jc1 Y; X: Y: ret", 1, 4, true, -1, -1, 0, 0},
        {"labels entered from outside", "jc1 A; op1; A*: op2; ret; jc1 B; op1; B*: op2; ret", 3,
         7, true, 2, 6, 4, 2},
    };
    for (const Case& c : cases) {
        std::string code = c.code;
        // "A*:" places a label entered from outside.
        std::vector<std::string> outside;
        for (size_t at; (at = code.find("*:")) != std::string::npos;) {
            size_t from = code.rfind(' ', at) + 1;
            outside.push_back(code.substr(from, at - from));
            code.erase(at, 1);
        }
        EbkGraph* g = Build(std::string("f") + c.name, code);
        for (const std::string& label : outside)
            Named(label)->flags |= EbkLabel::kOutsideReference;
        g->Invalidate();
        g->BuildFlow(true);
        EbkNode* a = Code(g, c.endA);
        EbkNode* b = Code(g, c.endB);
        std::unique_ptr<SequenceMatcher> m;
        if (c.intra)
            m = std::make_unique<IntraSequenceMatcher>(a, b, cross);
        else
            m = std::make_unique<InterSequenceMatcher>(a, b, cross);
        EXPECT_EQ(m->found, c.startA >= 0) << c.name;
        EXPECT_EQ(m->startA, c.startA >= 0 ? Code(g, c.startA) : nullptr) << c.name;
        EXPECT_EQ(m->startB, c.startB >= 0 ? Code(g, c.startB) : nullptr) << c.name;
        EXPECT_EQ(m->byteSize, c.bytes) << c.name;
        EXPECT_EQ(m->codeCount, c.count) << c.name;
    }
}

// Labels count as run nodes: a run may begin with a label that only jumps
// inside the run enter, and the walk stops at a label that one side falls
// into and the other does not.
TEST_F(CrossJumpTest, SequenceMatcherWalksOverLabels) {
    EbkGraph* g = Build("f", "jc1 B; jc2 A; jc3 B; op1; op2; A: op3; ret; B: op3; ret");
    IntraSequenceMatcher stopped(Code(g, 6), Code(g, 8), cross);
    EXPECT_EQ(stopped.pairs->Size(), 3u);
    EXPECT_EQ(stopped.startA, Code(g, 5));

    // Labels that only a jump after them enters: the walk goes on to the
    // jumps in front of them.
    EbkGraph* h = Build("h", "j X; A: op1; jc1 A; ret; j X; B: op1; jc1 B; ret; X: ret");
    IntraSequenceMatcher m(Code(h, 3), Code(h, 7), cross);
    EXPECT_TRUE(m.found);
    EXPECT_EQ(m.startA, Code(h, 0));
    EXPECT_EQ(m.startB, Code(h, 4));
    EXPECT_EQ(m.codeCount, 4u);
}

// When B ends in a jump and A does not, B's run ends before its jump.
TEST_F(CrossJumpTest, SequenceMatcherSkipsTheJumpOfB) {
    EbkGraph* g = Build("f", "jc1 E; op1; op2; j L; E: op1; op2; L: ret");
    IntraSequenceMatcher m(Code(g, 5), Code(g, 3), cross);
    EXPECT_TRUE(m.found);
    EXPECT_TRUE(m.jumpSkipped);
    EXPECT_EQ(m.endB, Code(g, 2));
    EXPECT_EQ(m.startB, Code(g, 1));
    EXPECT_EQ(m.startA, Code(g, 4));
    EXPECT_EQ(m.codeCount, 2u);
    // Two jumps to one label start from the jumps themselves.
    EbkGraph* h = Build("h", "jc1 E; op1; j L; E: op1; j L; L: ret");
    IntraSequenceMatcher both(Code(h, 2), Code(h, 4), cross);
    EXPECT_FALSE(both.jumpSkipped);
    EXPECT_EQ(both.codeCount, 2u);
    EXPECT_TRUE(Fails([&] { IntraSequenceMatcher same(Code(h, 2), Code(h, 2), cross); },
                      "SequenceMatcher::SequenceMatcher - identical nodes"));
}

// No run A ends in a conditional jump: with one as A's end the matcher finds
// nothing whatever B is, so the label pass need not make it. Checked
// against the matcher on every pair of a function whose conditional jumps
// to one label have equal runs in front of them.
TEST_F(CrossJumpTest, NoRunAEndsInAConditionalJump) {
    EbkGraph* g = Build("f", "op1; jc1 L; op1; jc1 L; op1; jc2 L; op1; jc1 M; op5; op1; j L; "
                             "op6; op5; op1; L: op1; ret; M: op1; ret");
    g->Invalidate();
    g->BuildFlow(true);
    std::vector<EbkNode*> codes;
    for (int i = 0; Code(g, i); ++i)
        codes.push_back(Code(g, i));
    int conditional = 0;
    for (EbkNode* a : codes) {
        auto* ins = dynamic_cast<Ins*>(a->AsCodeNode()->Instruction());
        ASSERT_NE(ins, nullptr);
        bool none = IntraSequenceMatcher::EndsNoRunA(a);
        EXPECT_EQ(none, ins->kind == Ins::kCond) << Lines(g);
        if (!none)
            continue;
        ++conditional;
        for (EbkNode* b : codes) {
            if (b != a) {
                EXPECT_FALSE(IntraSequenceMatcher(a, b, cross).found);
            }
        }
    }
    EXPECT_EQ(conditional, 4);
    // The code that falls into L and the run before the jump to L still
    // match.
    IntraSequenceMatcher m(Code(g, 13), Code(g, 10), cross);
    EXPECT_TRUE(m.found && m.jumpSkipped);
    EXPECT_EQ(m.codeCount, 2u);
}

// --- Cross jump within a function -------------------------------------------------

// Each function gets one cross jump within it.
TEST_F(CrossJumpTest, IntraCrossJumpCases) {
    struct Case {
        const char* name;
        const char* code;
        const char* after;
    } cases[] = {
        {"a label with one entry is no point",
         "jc1 A; op1; op2; j L; A: op1; op2; ret; L: op3; ret",
         "jc1 A; op1; op2; j L; A: op1; op2; ret; L: op3; ret"},
        {"the jumping arm joins the falling one",
         "jc1 A; op1; op2; j B; A: op1; op2; B: op3; ret",
         "jc1 A; j n1; j B; A: n1: op1; op2; B: op3; ret"},
        {"a jump falls into the label: the jumping entries pair",
         "jc1 A; jc2 B; op1; j L; A: op5; op1; j L; B: op3; j L; L: ret",
         "jc1 A; jc2 B; n1: op1; j L; A: op5; j n1; B: op3; L: ret"},
        {"equal only in the final jump",
         "jc1 A; jc2 B; op1; j L; A: op2; j L; B: op3; j L; L: ret",
         "jc1 A; jc2 B; op1; j L; A: op2; j L; B: op3; L: ret"},
        {"exits sharing exactly a jump's size stay",
         "jc1 A; op1; op3; ret; A: op2; op3; ret", "jc1 A; op1; op3; ret; A: op2; op3; ret"},
        {"exits sharing one byte more join",
         "jc1 A; op1; op3/3; ret; A: op2; op3/3; ret",
         "jc1 A; op1; j n1; A: op2; n1: op3/3; ret"},
        {"the largest exit pair first, then the others with the kept one",
         "jc1 A; jc2 B; op1; op2; op3; ret; A: op1; op2; op3; ret; B: op9; op2; op3; ret",
         "jc1 A; jc2 B; j n1; A: n1: op1; n2: op2; op3; ret; B: op9; j n2"},
    };
    for (const Case& c : cases) {
        made = 0;
        EbkGraph* g = Build(std::string("f") + c.name, c.code);
        bool changed = cross->IntraCrossJump(*g);
        EXPECT_EQ(Lines(g), c.after) << c.name;
        EXPECT_EQ(changed, std::string(c.code) != c.after) << c.name;
        EXPECT_TRUE(g->cleanupState & 0x08) << c.name;
        EXPECT_FALSE(cross->IntraCrossJump(*g)) << c.name;
    }
}

// The function mask decides: 0x8 with 0x80 or 0x100.
TEST_F(CrossJumpTest, IntraCrossJumpNeedsItsBits) {
    const char* code = "jc1 A; op1; op2; j B; A: op1; op2; B: op3; ret";
    for (uint32_t mask : {0x380u, 0x208u, 0x308u, 0x288u}) {
        EbkGraph* g = Build("f" + std::to_string(mask), code, mask);
        bool runs = (mask & 0x8) && (mask & 0x180);
        EXPECT_EQ(cross->IntraCrossJump(*g), runs) << mask;
    }
}

// --- Cross jump across the module -------------------------------------------------

class ModuleCrossJumpTest : public CrossJumpTest {
public:
    bool Run() {
        EbkInterproceduralCrossJumpHelper helper;
        return cross->InterproceduralCrossJump(helper);
    }
    std::string Module() {
        std::string text;
        for (EbkGraph* g : driver->GraphOrder().AllGraphs())
            text += (g->IsSubroutine() ? std::string("shared") : g->Name()) + ": " + Lines(g) +
                    "\n";
        return text;
    }
};

// Two functions with one tail of 8 bytes: it moves into a shared graph that
// begins with its entry label; one function jumps there, the other falls
// through into it.
TEST_F(ModuleCrossJumpTest, EqualTailsShareOneGraph) {
    Build("f1", "op1; op5; op6; op7; ret");
    Build("f2", "op2; op3; op5; op6; op7; ret");
    EXPECT_TRUE(Run());
    EXPECT_EQ(Module(), "f1: op1; j n1\n"
                        "f2: op2; op3\n"
                        "shared: n1*: op5; op6; op7; ret\n");
    EXPECT_EQ(optimization->mask, 0x100Fu);
    EXPECT_TRUE(cross->ModuleOptimizationsStarted());
}

// Tails of less than 7 bytes stay; of several matches the largest is shared
// first and a further function joins the shared code further in.
TEST_F(ModuleCrossJumpTest, NoTailBelowSevenBytes) {
    Build("f1", "op1; op6; op7; ret");
    Build("f2", "op2; op6; op7; ret");
    EXPECT_FALSE(Run());
    EXPECT_EQ(Module(), "f1: op1; op6; op7; ret\n"
                        "f2: op2; op6; op7; ret\n");
}

TEST_F(ModuleCrossJumpTest, LargerTailsFirst) {
    Build("g1", "op1; op4; op5; op6; op7; ret");
    Build("g2", "op9; op5; op6; op7; ret");
    Build("g3", "op2; op4; op5; op6; op7; ret");
    EXPECT_TRUE(Run());
    EXPECT_EQ(Module(), "g1: op1; j n1\n"
                        "g2: op9; j n2\n"
                        "g3: op2\n"
                        "shared: n1*: op4; n2*: op5; op6; op7; ret\n");
}

// Without module mask bit 0x4 the module's functions keep their tails, yet
// the cross jump within a function still runs.
TEST_F(ModuleCrossJumpTest, ModuleMaskWithoutBitFourSharesNothing) {
    optimization->mask = 0x100B;
    Build("f1", "op1; op5; op6; op7; ret");
    EbkGraph* f2 = Build("f2", "jc1 A; op5; op6; op7; j B; A: op5; op6; op7; B: ret");
    EXPECT_FALSE(Run());
    EXPECT_EQ(driver->GraphOrder().AllGraphs().size(), 2u);
    EXPECT_FALSE(cross->ModuleOptimizationsStarted());
    EXPECT_TRUE(cross->IntraCrossJump(*f2));
    EXPECT_EQ(optimization->mask, 0x100Bu);
}

} // namespace
