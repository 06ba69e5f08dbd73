// The frame layout (stack arguments, pushes, marks, the locals and their
// offsets), the frame-slot packer as tables of cases, and the work-segment
// items.

#include "codegen/codegen_support.h"

#include "backend/BeMessages.h"
#include "codegen/CgFrameLayout.h"
#include "codegen/CgLayoutBuilder.h"
#include "codegen/CgVariableTab.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

class FrameLayoutTest : public CgTest {
protected:
    void TearDown() override {
        for (auto& node : nodes_)
            node->UnregisterVariables();
        nodes_.clear();
        CgTest::TearDown();
    }
    // A frame variable of the type, live from start to end (an empty range
    // when start > end), with the number of uses.
    CgVariableLocation* Variable(PaType* type, uint32_t start, uint32_t end, int uses = 1,
                                 PaSymbol* symbol = nullptr) {
        CgVariableLocation* location = table_.NewWorkSegmentLocation(type, symbol, 0);
        table_.NewStorage(location, CgLocationConstants::kFrame, target_);
        if (start <= end) {
            location->ExtendRange(start);
            location->ExtendRange(end);
        }
        for (int i = 0; i < uses; ++i)
            nodes_.emplace_back(new CgVariableCvm(43, 27, location));
        return location;
    }
    static int32_t FrameOffset(const CgVariableLocation* location) {
        int32_t offset = -999;
        location->FrameOffset(offset);
        return offset;
    }

    ToyInterface target_;
    CgVariableTab table_{3, true, false};
    std::vector<std::unique_ptr<CgCvm>> nodes_;
};

TEST_F(FrameLayoutTest, StackArgumentsArePlacedBeforeOrAfterTheyMove) {
    // Argument 0 in a register, 1 and 2 on the stack in 2 and 4 bytes.
    CgFunctionArgument arguments[3];
    arguments[0].SetRegister(12);
    arguments[1].SetStackPlacement(2, 0);
    arguments[2].SetStackPlacement(4, 0);
    BeArgLayoutConcrete layout({&arguments[0], &arguments[1], &arguments[2]}, false, 0);
    CgVariableLocation* second = table_.NewParameterLocation(Int(ik_int), nullptr, 1, arguments[1], 0);
    CgVariableLocation* third = table_.NewParameterLocation(Int(ik_long), nullptr, 2, arguments[2], 0);
    struct Case {
        bool growsUp;
        int32_t second, third, current; // raw item offsets and the running offset
    };
    for (Case c : {Case{false, -6, -4, 6}, Case{true, 4, 0, 6}}) {
        CgFrameLayout frame(table_, &layout, c.growsUp, false, 3, 1);
        ASSERT_EQ(frame.Items().size(), 3u);
        EXPECT_EQ(frame.Items()[0].second, table_.FrameBase());
        EXPECT_EQ(frame.Items()[1], std::make_pair(c.third, third)) << c.growsUp;
        EXPECT_EQ(frame.Items()[2], std::make_pair(c.second, second)) << c.growsUp;
        EXPECT_EQ(frame.CurrentOffset(), c.current);
        frame.MarkFramePointer();
        frame.MarkCfaAt(c.growsUp ? -2 : 2);
        frame.ComputeOffsets();
        EXPECT_EQ(FrameOffset(second), c.growsUp ? -2 : 0);
        EXPECT_EQ(FrameOffset(third), c.growsUp ? -6 : 2);
        int32_t cfa = 0;
        EXPECT_TRUE(second->CfaOffset(cfa));
        EXPECT_EQ(cfa, c.growsUp ? 0 : -2);
    }
}

TEST_F(FrameLayoutTest, PushesAndAlignment) {
    struct Case {
        bool growsUp;
        int32_t pushed, alignment, padding, current;
    };
    for (Case c : {Case{true, 4, 4, 0, 4}, Case{true, 3, 4, 1, 4}, Case{false, 3, 2, 1, 4},
                   Case{false, 6, 4, 2, 8}, Case{true, 5, 0, 0, 5}}) {
        CgFrameLayout frame(table_, nullptr, c.growsUp, false, 3, 1);
        frame.Push(c.pushed);
        EXPECT_EQ(frame.Align(c.alignment), c.padding) << c.pushed << "/" << c.alignment;
        EXPECT_EQ(frame.CurrentOffset(), c.current);
    }
    CgFrameLayout frame(table_, nullptr, true, false, 3, 1);
    EXPECT_EQ(Errors([&] { frame.ComputeOffsets(); }),
              "[CoreUtil/General]: CgFrameLayout::ComputeOffsets - frame pointer offset not set");
    frame.MarkFramePointer();
    EXPECT_EQ(Errors([&] { frame.ComputeOffsets(); }),
              "[CoreUtil/General]: CgFrameLayout::ComputeOffsets - CFA offset not set");
}

TEST_F(FrameLayoutTest, LocalsAreLaidOutAndPlaced) {
    ASSERT_EQ(Int(ik_int)->Alignment(), 2u);
    CgVariableLocation* a = Variable(Int(ik_int), 1, 3);
    CgVariableLocation* b = Variable(Int(ik_int), 5, 9);
    CgVariableLocation* c = Variable(Int(ik_char), 2, 6);
    CgFrameLayout frame(table_, nullptr, false, false, 3, 1);
    frame.Push(2);
    frame.MarkCfa();
    // a and b never live at the same time and share their bytes; c takes 2.
    EXPECT_EQ(frame.AllocateLocals(2, 0), 4);
    EXPECT_EQ(frame.CurrentOffset(), 6);
    frame.MarkFramePointer();
    frame.ComputeOffsets();
    EXPECT_EQ(FrameOffset(a), 0);
    EXPECT_EQ(FrameOffset(b), 0) << "equal and disjoint: one offset";
    EXPECT_EQ(FrameOffset(c), 2);
    int32_t cfa = 0;
    EXPECT_TRUE(c->CfaOffset(cfa));
    EXPECT_EQ(cfa, -2);
    std::vector<std::pair<int32_t, int32_t>> free;
    frame.FreeAreas(free);
    EXPECT_EQ(free, (std::vector<std::pair<int32_t, int32_t>>{{3, 1}}))
        << "the byte behind c is free";

    // A stack alignment below the variables' is reported once per layout.
    std::string reports = Errors([&] { frame.LayoutLocals(1, 0, 0); });
    EXPECT_NE(reports.find("auto variables cannot have a stricter alignment than the stack "
                           "alignment (which is 1 in this case)"),
              std::string::npos)
        << reports;
    EXPECT_EQ(reports.find('|'), std::string::npos) << "once";
}

// The packer alone: variables by size, alignment, live range and uses.
struct Slot {
    an_integer_kind kind;
    uint32_t start, end;
    int uses;
    bool named;
};

struct PackerCase {
    const char* what;
    std::vector<Slot> slots;
    uint8_t kind, overlay;
    bool frontFirst;
    std::vector<int32_t> offsets;
    int32_t size;
};

TEST_F(FrameLayoutTest, PackerCases) {
    const std::vector<PackerCase> cases = {
        {"equal and disjoint share",
         {{ik_int, 1, 2, 1, false}, {ik_int, 4, 6, 1, false}}, 3, 1, true, {0, 0}, 2},
        {"overlapping do not",
         {{ik_int, 1, 5, 1, false}, {ik_int, 4, 6, 1, false}}, 3, 1, true, {0, 2}, 4},
        {"named variables stay apart without overlaying",
         {{ik_int, 1, 2, 1, true}, {ik_int, 4, 6, 1, true}}, 3, 0, true, {2, 0}, 4},
        {"named variables share at level 6",
         {{ik_int, 1, 2, 1, true}, {ik_int, 4, 6, 1, true}}, 6, 1, true, {0, 0}, 2},
        {"a never-live variable shares with nothing",
         {{ik_int, 1, 2, 1, false}, {ik_int, 9, 0, 1, false}}, 3, 1, true, {2, 0}, 4},
        {"two bytes pair into one word",
         {{ik_char, 1, 9, 1, false}, {ik_char, 1, 9, 1, false}, {ik_int, 1, 9, 1, false}},
         3, 1, true, {0, 1, 2}, 4},
        {"a lone byte takes a word",
         {{ik_char, 1, 9, 1, false}, {ik_int, 1, 9, 1, false}}, 3, 1, true, {0, 2}, 4},
        {"the most used per byte first",
         {{ik_int, 1, 9, 1, false}, {ik_int, 1, 9, 3, false}}, 3, 1, true, {2, 0}, 4},
        {"from the back",
         {{ik_int, 1, 9, 1, false}, {ik_int, 1, 9, 3, false}}, 3, 1, false, {0, 2}, 4},
    };
    for (const PackerCase& c : cases) {
        LayoutBuilder packer(0, c.kind, c.overlay);
        for (const Slot& slot : c.slots)
            packer.Add(Variable(Int(slot.kind), slot.start, slot.end, slot.uses,
                                slot.named ? VariableSymbol("v", Int(slot.kind)) : nullptr));
        packer.Layout(c.frontFirst);
        std::vector<int32_t> offsets;
        for (size_t n = 0; n < c.slots.size(); ++n)
            offsets.push_back(packer.OffsetOf(n));
        EXPECT_EQ(offsets, c.offsets) << c.what;
        EXPECT_EQ(packer.Size(), c.size) << c.what;
    }
}

TEST_F(FrameLayoutTest, WorkSegmentItemsMergePadAndPlace) {
    PaType* words = PaTypeOf(Struct({get_integer_type(ik_int), get_integer_type(ik_int)}));
    PaType* bytes = PaTypeOf(Struct({get_integer_type(ik_char), get_integer_type(ik_char),
                                     get_integer_type(ik_char), get_integer_type(ik_char)}));
    CgVariableLocation* x = table_.NewWorkSegmentLocation(words, nullptr, 0);
    CgVariableLocation* y = table_.NewWorkSegmentLocation(bytes, nullptr, 0);
    CgVariableLocation* z = table_.NewWorkSegmentLocation(words, nullptr, 0);
    x->ExtendRange(1);
    x->ExtendRange(4);
    y->ExtendRange(6);
    CgWrkSegLayoutItem wide(x), narrow(y), other(z);
    EXPECT_FALSE(narrow.Interferes(wide));
    EXPECT_TRUE(other.Interferes(wide)) << "an empty range interferes with everything";
    EXPECT_EQ(Errors([&] { wide.MergeInto(narrow); }),
              "[CoreUtil/General]: Cannot merge items with incompatible alignments");
    narrow.MergeInto(wide);
    EXPECT_EQ(narrow.MergedInto(), &wide);
    EXPECT_TRUE(wide.HasMerged());
    EXPECT_EQ(Errors([&] { wide.Pad(6, false); }), "[CoreUtil/General]: Cannot pad a merged item.");
    EXPECT_EQ(Errors([&] { narrow.Allocate(nullptr, 0); }),
              "[CoreUtil/General]: Cannot allocate a merged item.");
    EXPECT_EQ(Errors([&] { CgWrkSegLayoutItem::AssignMergedItem(narrow); }),
              "[CoreUtil/General]: Root item not assigned");
    static const int segment = 0;
    wide.Allocate(&segment, 8);
    CgWrkSegLayoutItem::AssignMergedItem(narrow);
    const void* where = nullptr;
    int32_t offset = 0;
    EXPECT_TRUE(y->WorkSegmentPlace(where, offset));
    EXPECT_EQ(where, &segment);
    EXPECT_EQ(offset, 8);

    other.Pad(6, true);
    EXPECT_EQ(other.Size(), 6u);
    EXPECT_EQ(other.Padding(), 0u) << "padding at the end";
    other.Pad(8, false);
    EXPECT_EQ(other.Padding(), 2u);
    EXPECT_EQ(Errors([&] { other.Allocate(&segment, 1); }),
              "[CoreUtil/General]: Offset breaks alignment");
    other.Allocate(&segment, 2);
    EXPECT_TRUE(z->WorkSegmentPlace(where, offset));
    EXPECT_EQ(offset, 4);
    CgWrkSegLayoutItem smaller(table_.NewWorkSegmentLocation(Int(ik_int), nullptr, 0));
    EXPECT_EQ(Errors([&] { smaller.MergeInto(other); }), "[CoreUtil/General]: Sizes differ");
}

} // namespace
