// The back end's parts driven alone: the MAXQ segment table and the registry
// of segment names, the data-line writer, the initializer analysis and the
// input interface's dispatch without the code generator.

#include "backend/BeBackend.h"
#include "backend/BeInitializerAnalyzer.h"
#include "backend/BeMessages.h"
#include "backend/BeSegments.h"
#include "backend/BeStack.h"
#include "backend/BeVariables.h"
#include "backend/BeVariablesBasicType.h"
#include "backend/BeVariablesTargetDependent.h"
#include "console/MsConsole.h"
#include "console/MsMessage.h"
#include "optimizer/SsIntegralType.h"
#include "optimizer/SsValue.h"
#include "output/OgSegmentPart.h"
#include "target/maxq/TBeVariablesTargetDependent.h"
#include "util/GeCheck.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

namespace {

// The family is registered before any test starts the console.
class BeMessagesEnvironment : public ::testing::Environment {
public:
    void SetUp() override { RegisterBeMessages(); }
};
::testing::Environment* const kBeMessages =
    ::testing::AddGlobalTestEnvironment(new BeMessagesEnvironment);

class Recorder : public MsMessageHandler {
public:
    std::vector<std::string> texts;
    void Handle(const MsMessage& message) override {
        std::ostringstream os;
        uint16_t column = 0;
        message.Render(column, 0, false, os);
        texts.push_back(os.str());
    }
};

// Runs the action, which may end in an internal error; the texts reported.
template <class Action> std::string Reported(Action action) {
    static Recorder recorder;
    recorder.texts.clear();
    MsConsole::Instance().SetMessageHandler(&recorder);
    MsConsole::Instance().Start();
    try {
        action();
    } catch (const MsConsoleException&) {
    }
    std::string joined;
    for (const std::string& text : recorder.texts)
        joined += text;
    return joined;
}

TEST(BeSegments, MaxqNumbersAndAttributes) {
    TBeAllSegments segments;
    struct Case {
        int32_t number;
        const char* name;
        int32_t type;
        int32_t ordering;
        int32_t root;
    } cases[] = {
        {1, "CSTACK", OgSegmentConstants::DATA, 1, 0},
        {2, "CODE", OgSegmentConstants::CODE, 2, 0},
        {4, "LCODE", OgSegmentConstants::CODE, 2, 0},
        {5, "DATA16_Z", OgSegmentConstants::DATA, 1, 0},
        {7, "DATA16_ID", OgSegmentConstants::CONST, 1, 0},
        {10, "DATA16_C", OgSegmentConstants::CONST, 1, 0},
        {11, "DATA16_SFR", OgSegmentConstants::IDATA, 1, 0},
        {12, "DATA16_AC", OgSegmentConstants::CONST, 1, 0},
        {13, "DATA8_Z", OgSegmentConstants::DATA, 1, 0},
        {22, "DATA9_AN", OgSegmentConstants::DATA, 1, 0},
        {23, "INTVEC", OgSegmentConstants::CONST, 0, 1},
        {24, "DIFUNCT", OgSegmentConstants::CONST, 0, 1},
    };
    for (const Case& c : cases) {
        const BeSegment* segment = segments.Segment(c.number);
        ASSERT_NE(segment, nullptr) << c.number;
        EXPECT_EQ(segment->name, c.name);
        EXPECT_EQ(segment->segmentType, c.type) << c.name;
        EXPECT_EQ(segment->ordering, c.ordering) << c.name;
        EXPECT_EQ(segment->root, c.root) << c.name;
        EXPECT_EQ(segment->alignment, 2) << c.name;
        EXPECT_EQ(segments.Number(segment), c.number);
    }
    // A name keeps the attributes of its first registration.
    EXPECT_EQ(segments.FindOrCreate("DATA16_Z", 1, OgSegmentConstants::CODE, 0, 1),
              segments.Segment(5));
    EXPECT_EQ(segments.Segment(5)->segmentType, OgSegmentConstants::DATA);
    EXPECT_EQ(segments.FindOrCreate("DATA8_C", 1, 0, 0, 0)->alignment, 1)
        << "DATA8 has no constants of its own";
}

TEST(BeSegments, RegistryReportsAConflictOncePerName) {
    BeNamedSegmentRegistry& registry = BeNamedSegmentRegistry::Instance();
    registry.Clear();
    const BeSegmentPragmaRecord* record = nullptr;
    ASSERT_TRUE(registry.RegisterSegmentUse("N", BeNamedSegmentRegistry::kConstantSegment, 11,
                                            &record));
    ASSERT_NE(record, nullptr);
    EXPECT_EQ(record->isConstant, 1);
    const BeSegmentPragmaRecord* again = nullptr;
    EXPECT_TRUE(registry.RegisterSegmentUse("N", BeNamedSegmentRegistry::kConstantSegment, 11,
                                            &again));
    EXPECT_EQ(again, record);
    EXPECT_FALSE(registry.RegisterSegmentUse("N", BeNamedSegmentRegistry::kDataSegment, 11,
                                             nullptr))
        << "a no-init use of a constant segment";
    EXPECT_TRUE(registry.RegisterSegmentUse("N", BeNamedSegmentRegistry::kDataSegment, 11,
                                            nullptr))
        << "reported once";
    EXPECT_FALSE(registry.RegisterSegmentUse("M", BeNamedSegmentRegistry::kConstantSegment, 9,
                                             nullptr) &&
                 registry.RegisterSegmentUse("M", BeNamedSegmentRegistry::kConstantSegment, 11,
                                             nullptr))
        << "another memory attribute";

    // A name first used by a function has no pragma record: any use of a kind
    // conflicts with it.
    const BeSegmentPragmaRecord* none = record;
    EXPECT_TRUE(registry.RegisterSegmentUse("F", BeNamedSegmentRegistry::kNoKind, 4, &none));
    EXPECT_EQ(none, nullptr);
    EXPECT_FALSE(registry.RegisterSegmentUse("F", BeNamedSegmentRegistry::kDataSegment, 4,
                                             nullptr));
    registry.Clear();
}

// A writer over a part of its own, with the MAXQ or the default directives.
class WriterTest : public ::testing::Test {
protected:
    std::vector<std::string> Written() const {
        std::vector<std::string> out;
        std::vector<std::string> texts = part.ItemTexts();
        std::vector<uint32_t> offsets = part.ItemOffsets();
        for (size_t i = 0; i < texts.size(); ++i)
            out.push_back(texts[i] + "|" + std::to_string(offsets[i + 1] - offsets[i]));
        return out;
    }
    std::unique_ptr<BeVariablesBasicType> Writer(bool severalPerLine, bool partOrder = true) {
        return std::make_unique<BeVariablesBasicType>(nullptr, "        ", partOrder, directives,
                                                      &part, severalPerLine);
    }

    BeVariablesTargetDependent directives;
    OgNormalSegmentPart part{"DATA", 2, OgSegmentConstants::DATA, 0, 1, 0, OgSegmentPartServices{}};
};

using Lines = std::vector<std::string>;

TEST_F(WriterTest, NumbersAndBytes) {
    EXPECT_EQ(BeVariablesBasicType::NumberText(31, true), "1FH");
    EXPECT_EQ(BeVariablesBasicType::NumberText(255, true), "0FFH");
    EXPECT_EQ(BeVariablesBasicType::NumberText(0, true), "0H");
    EXPECT_EQ(BeVariablesBasicType::NumberText(-7, false), "-7");
    EXPECT_EQ(BeVariablesBasicType::ByteText(9), "9");
    EXPECT_EQ(BeVariablesBasicType::ByteText(10), "0AH");
    EXPECT_EQ(BeVariablesBasicType::ByteText(0x61), "61H");
}

TEST_F(WriterTest, SeveralItemsPerLineUpToEightyColumns) {
    auto writer = Writer(true);
    for (int v = 1; v <= 4; ++v)
        writer->OutputLines(2, nullptr, uint64_t(v), false);
    writer->OutputLines(1, nullptr, uint64_t(-1), false);
    writer->OutputLines(1, nullptr, uint64_t(-1), true);
    for (int v = 0; v < 30; ++v)
        writer->OutputLines(1, nullptr, 100, false);
    writer->End();
    Lines lines = Written();
    ASSERT_GE(lines.size(), 3u);
    EXPECT_EQ(lines[0], "        DW 1, 2, 3, 4|8");
    EXPECT_EQ(lines[1].rfind("        DB -1, 0FFH, 100, 100", 0), 0u) << lines[1];
    for (const std::string& line : lines)
        EXPECT_LT(line.find('|'), 80u) << line;
}

TEST_F(WriterTest, SplitValuesAndGaps) {
    auto writer = Writer(false, true);
    writer->OutputLines(8, nullptr, 1, false);
    writer->FillBytes(5);
    writer->FillBytes(10);
    writer->End();
    EXPECT_EQ(Written(), (Lines{"        DL 1|4", "        DL 0|4", "        DB 0, 0, 0, 0, 0|5",
                              "        DB 0, 0, 0, 0, 0, 0, 0, 0|8", "        DB 0, 0|2"}));

    OgNormalSegmentPart other{"X", 2, OgSegmentConstants::DATA, 0, 1, 0, OgSegmentPartServices{}};
    BeVariablesBasicType highFirst(nullptr, "        ", false, directives, &other, false);
    highFirst.OutputLines(8, nullptr, 1, false);
    std::vector<std::string> texts = other.ItemTexts();
    EXPECT_EQ(texts, (Lines{"        DL 0", "        DL 1"}));
}

TEST_F(WriterTest, StringsQuotedOrAsBytes) {
    auto writer = Writer(false);
    writer->NarrowString("ab", 3, 8);
    std::string long51(50, 'x');
    writer->NarrowString(long51.c_str(), 51, 8);
    writer->NarrowString("a\0b", 4, 8);
    writer->End();
    Lines lines = Written();
    ASSERT_EQ(lines.size(), 1u + 7u + 1u);
    EXPECT_EQ(lines[0], "        DB \"ab\"|3");
    EXPECT_EQ(lines[1], "        DB 78H, 78H, 78H, 78H, 78H, 78H, 78H, 78H|8");
    EXPECT_EQ(lines[7], "        DB 78H, 78H, 0|3") << "a 51-byte string is written as bytes";
    EXPECT_EQ(lines[8], "        DB 61H, 0, 62H, 0|4") << "an inner zero";
}

TEST_F(WriterTest, FunnySizesAreInternalErrors) {
    auto writer = Writer(false);
    std::string reported = Reported([&] { writer->OutputLines(9, nullptr, 1, false); });
    EXPECT_NE(reported.find("Funny size"), std::string::npos) << reported;
    EXPECT_TRUE(part.ItemTexts().empty());
}

TEST(BeInitializerAnalyzer, CountsNonZeroBytes) {
    SsIntegralType u16(16, false);
    SsIntegralType u32(32, false);
    BeInitializerAnalyzer analyzer;
    analyzer.FillBytes(2);
    analyzer.NarrowString("\0\0", 2, 8);
    EXPECT_EQ(analyzer.GetNonZeroCount(), 0u);
    analyzer.Value(nullptr, SsValue::FromInt(&u16, 0x100), nullptr);
    EXPECT_EQ(analyzer.GetTotal(), 4u);
    analyzer.NarrowString("a\0c", 3, 8);
    EXPECT_EQ(analyzer.GetNonZeroCount(), 2u);
    EXPECT_EQ(analyzer.GetTotal(), 7u);
}

TEST(BeBackend, DispatchWithoutTheCodeGenerator) {
    auto* segments = new TBeAllSegments;
    BeBackend backend(new BeVariables(new BeVariablesTargetDependent, false), nullptr, nullptr,
                      segments);
    // Registering again (the back end and its data generator both ask) is
    // harmless: the family keeps its 22 texts.
    RegisterBeMessages();
    EXPECT_STREQ(MsConsole::Instance().MessageText(BeMessage(12)), "");
    EXPECT_STREQ(MsConsole::Instance().MessageText(BeMessage(18)),
                 "main can not be interrupt, trap, or monitor");

    BeSegmentPragmaRecord constants{"C", 1, 11};
    BeSegmentPragmaRecord data{"D", 0, 11};
    BeSegmentSnapshot snapshot{&data, &constants};
    EXPECT_EQ(backend.PragmaSegmentForConstant(nullptr, nullptr), nullptr);
    EXPECT_EQ(backend.PragmaSegmentForConstant(nullptr, &snapshot), nullptr)
        << "a symbol without a memory attribute does not match the record's";
    BeSegmentSnapshot none{nullptr, nullptr};
    EXPECT_EQ(backend.PragmaSegmentForVariable(nullptr, &none), nullptr);

    std::string reported = Reported([&] { backend.Function(nullptr, 0, {}); });
    EXPECT_NE(reported.find("per-function generator is not available yet"), std::string::npos)
        << reported;
    reported = Reported([&] { EXPECT_EQ(backend.CvmFactory(), nullptr); });
    EXPECT_NE(reported.find("tree factory is not available yet"), std::string::npos);
}

TEST(BeStack, PushPopAndTheElementsOfAKind) {
    OgFrameKindConcrete kind(0, nullptr, 0, 0);
    BeStackUsage usage(&kind);
    TBeStack stack(&usage);
    BeStack::Iterator first = stack.Push(1, 2);
    stack.Push(2, 4);
    EXPECT_EQ(stack.SizeToElement(1), 6u);
    EXPECT_EQ(stack.OffsetToElement(first), 4u);
    EXPECT_EQ(stack.Size(), 6u);
    EXPECT_EQ(stack.PopToElement(1), 6u);
    EXPECT_EQ(stack.Top(), stack.End());
    EXPECT_EQ(usage.current.Get(kind), 0u);
    EXPECT_EQ(usage.maximum.Get(kind), 6u);

    stack.Push(1, 2);
    stack.Push(2, 4);
    EXPECT_EQ(stack.PopReleased(), 0u) << "the top is not released";
    stack.ReleaseToElement(2);
    EXPECT_EQ(stack.SizeOfReleased(), 4u) << "only the top element";
    EXPECT_EQ(stack.PopReleased(), 4u);
    stack.Release(stack.Top());
    EXPECT_EQ(stack.PopReleased(), 2u);
    EXPECT_EQ(stack.Size(), 0u);
}

TEST(BeStack, EnterSetsTheAmountAtEntry) {
    OgFrameKindConcrete kind(0, nullptr, 1, 0);
    BeStackUsage usage(&kind);
    TBeStack stack(&usage);
    stack.Enter(3);
    stack.Push(1, 2);
    EXPECT_EQ(stack.Pop(), 2u);
    stack.Leave();
    EXPECT_EQ(usage.maximum.Get(kind), 5u);
    EXPECT_EQ(usage.current.Get(kind), 3u);
    EXPECT_EQ(usage.atEntry.Get(kind), 3u);
    EXPECT_EQ(usage.maximum.Get(0u), 0u) << "kept under the kind's index";
}

TEST(BeStack, MisuseIsAnInternalError) {
    OgFrameKindConcrete kind(0, nullptr, 0, 0);
    BeStackUsage usage(&kind);
    EXPECT_NE(Reported([&] {
                  TBeStack stack(&usage);
                  stack.Pop();
              }).find("Trying to pop too much"),
              std::string::npos);
    const std::pair<const char*, std::function<void(BeStack&)>> cases[] = {
        {"BeStack - PopToElement - invalid kind of stack element",
         [](BeStack& s) { s.PopToElement(0); }},
        {"BeStack - SizeToElement - ran out of stack before finding the elem",
         [](BeStack& s) { s.SizeToElement(3); }},
        {"BeStack - PopToElement - ran out of stack before finding the elem",
         [](BeStack& s) { s.PopToElement(3); }},
        {"BeStack - Enter - Stack not empty", [](BeStack& s) { s.Enter(0); }},
    };
    for (const auto& [text, misuse] : cases) {
        TBeStack stack(&usage);
        stack.Push(1, 2);
        std::string reported = Reported([&] { misuse(stack); });
        EXPECT_NE(reported.find(text), std::string::npos) << text << ": " << reported;
        while (stack.Top() != stack.End())
            stack.Pop();
    }
    std::string leftOver = Reported([&] {
        TBeStack stack(&usage);
        stack.Push(1, 2);
    });
    EXPECT_NE(leftOver.find("BeStack - Leave - Stack still contains elements"), std::string::npos);
    // A stop that unwinds the generation leaves elements behind: the first
    // error is the only report.
    std::string stopped = Reported([&] {
        TBeStack stack(&usage);
        stack.Push(1, 2);
        GeCheck(false, "first error");
    });
    EXPECT_NE(stopped.find("first error"), std::string::npos) << stopped;
    EXPECT_EQ(stopped.find("still contains"), std::string::npos) << stopped;
}

} // namespace
