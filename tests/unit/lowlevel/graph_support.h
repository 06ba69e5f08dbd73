#pragma once

// A test instruction and a fixture for the instruction graph: graphs of test
// functions owned by a module driver whose output is the output core with a
// fake assembler. The test instruction has a 2-byte short and a 4-byte long
// branch form; the short one reaches -253..255 bytes.

#include "output/output_support.h"

#include "backend/BeSegments.h"
#include "backend/BeStack.h"
#include "backend/BeSwitchTable.h"
#include "codegen/CgCvm.h"
#include "optimizer/SsIntegralType.h"
#include "optimizer/SsValue.h"
#include "parser/qor_specific/PaSymbolQor.h"
#include "lowlevel/graph/EbkGraph.h"
#include "lowlevel/graph/EbkGraphOrder.h"
#include "lowlevel/graph/EbkHandler.h"
#include "lowlevel/graph/EbkJumpOptimize.h"
#include "target/maxq/TEbkHandlers.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

class TestInstr : public EbkInstruction {
public:
    enum Kind { kPlain, kConditional, kJump, kCall, kReturn };

    TestInstr(Kind kind, EbkLabel* target = nullptr, int size = 2)
        : kind_(kind), target_(target), size_(size) {}

    bool IsEqual(const EbkInstruction& other) const override {
        auto* o = dynamic_cast<const TestInstr*>(&other);
        return o && o->kind_ == kind_ && o->target_ == target_ && o->size_ == size_;
    }
    EbkInstruction* Clone() const override { return new TestInstr(*this); }
    int ByteCount() const override { return size_; }
    int ShortestSpan() const override { return 2; }
    int NextSpan(int span) const override { return span == 2 ? 4 : 0; }
    bool IsOutOfRange(int distance, int span) const override {
        return span == 2 && (distance < -253 || distance > 255);
    }
    bool IsConditionalBranch() const override { return kind_ == kConditional; }
    bool IsUnconditionalBranch() const override { return kind_ == kJump; }
    bool IsCall() const override { return kind_ == kCall; }
    bool IsReturn(int) const override { return kind_ == kReturn; }
    EbkLabel* Destination() const override { return target_; }
    void SetDestination(EbkGraph*, EbkGraph*, EbkLabel* label) override { target_ = label; }
    void Assemble(OgSegmentPart& part, EbkGraph&, EbkCodeNode& node) const override {
        std::string text;
        Print(text);
        text.pop_back();
        part.AddText(text + " BYTES=" + std::to_string(node.byteSize), node.byteSize);
    }
    void Print(std::string& text) const override {
        static const char* const names[] = {"OP", "JUMPC", "JUMP", "CALL", "RET"};
        text += std::string("\t") + names[kind_] + "\n";
    }

private:
    Kind kind_;
    EbkLabel* target_;
    int size_;
};

// A switch description over label trees.
class TestSwitch : public BeSwitchTable {
public:
    explicit TestSwitch(int cases) : type_(16, true) {
        for (int i = 0; i < cases; ++i) {
            targets_.push_back(std::make_unique<CgLabelCvm>(0));
            values_.push_back(SsValue::FromInt(&type_, i * 10));
        }
    }
    uint64_t CaseCount() const override { return values_.size(); }
    CgLabelCvm* CaseTarget(uint64_t i) const override { return targets_[i].get(); }
    CgLabelCvm* DefaultTarget() const override { return targets_.back().get(); }
    const SsValue& CaseValueRef(uint64_t i) const override { return values_[i]; }
    void CaseValue(uint64_t i, SsValue& value) const override { value = values_[i]; }

private:
    SsIntegralType type_;
    std::vector<std::unique_ptr<CgLabelCvm>> targets_;
    std::vector<SsValue> values_;
};

// A function symbol with only a name.
class GraphFunction : public PaFunctionSymbol {
public:
    explicit GraphFunction(std::string name) : name_(std::move(name)) {}
    const char* Name() override { return name_.c_str(); }

private:
    std::string name_;
};

// The MAXQ part-making, with switch tables and padding written as text.
class TestInstructionHandler : public TEbkInstructionHandler {
public:
    void EmitSwitchTable(OgSegmentPart& part, EbkSwitchNode& node) override {
        EbkSwitchTable* table = node.Table();
        uint32_t size = table->outside ? table->outsideSize : table->insideSize;
        part.AddText("\tTABLE " + std::to_string(table->LabelCount()) + " BYTES=" +
                         std::to_string(size),
                     size);
    }
    void CreatePadding(EbkGraph& graph, uint32_t bytes) override {
        paddings.push_back(bytes);
        graph.SendInstruction(new TestInstr(TestInstr::kPlain, nullptr, int(bytes)));
    }
    std::vector<uint32_t> paddings;
};

// A module mask of the test's own.
class TestOptimizationHandler : public EbkOptimizationHandler {
public:
    uint32_t Mask() const override { return mask; }
    void SetMask(uint32_t value) override { mask = value; }
    uint32_t mask = 0x1001;
};

class GraphTest : public OutputTest {
public:
    void SetUp() override {
        OutputTest::SetUp();
        output = std::make_unique<OgOutputConcrete>(TestSettings(factory));
        output->StartModule(OgModuleRecord());
        driver = std::make_unique<EbkHandler>();
        driver->SetOutputGenerator(output.get());
        instructions = new TestInstructionHandler;
        driver->SetInstructionHandler(instructions);
        optimization = new TestOptimizationHandler;
        driver->SetOptimizationHandler(optimization);
        driver->SetCrossCallHandler(new EbkCrossCallHandler);
        driver->SetJumpOptimizeHandler(new EbkGraphsJumpOptimizeHandler);
        code = BeSegment{"CODE", 2, OgSegmentConstants::CODE, 2, 0};
    }
    void TearDown() override {
        driver.reset();
        output.reset();
    }

    // A function's graph, still open for its code.
    EbkGraph* NewGraph(const std::string& name, BeSegment* segment = nullptr) {
        functions.push_back(std::make_unique<GraphFunction>(name));
        return driver->CreateGraph(functions.back().get(), nullptr, segment ? segment : &code,
                                   nullptr, nullptr, 0, new BeStackUsage(nullptr), 0, 0, 0, {});
    }
    // Done and in the module's order.
    void Finish(EbkGraph* graph) {
        graph->SetDone(true);
        driver->GraphOrder().InsertGraph(graph);
    }
    EbkCodeNode* Send(EbkGraph* graph, TestInstr::Kind kind, EbkLabel* target = nullptr,
                      int size = 2) {
        return graph->SendInstruction(new TestInstr(kind, target, size))->AsCodeNode();
    }
    // A label that outlives the test's graphs.
    EbkLabel* NewLabel() {
        labels.push_back(std::make_unique<EbkLabel>());
        return labels.back().get();
    }
    EbkLabelNode* Label(EbkGraph* graph, EbkLabel* label = nullptr) {
        return graph->NewLabelNode(label)->AsLabelNode();
    }
    // A label of the graph that code outside it jumps to (an entry of
    // shared code).
    EbkLabelNode* EntryLabel(EbkGraph* graph, EbkLabel* label = nullptr) {
        EbkLabelNode* node = Label(graph, label ? label : NewLabel());
        node->Label()->flags |= EbkLabel::kOutsideReference;
        return node;
    }
    // Runs an action that ends in an internal error (which ends it); whether
    // the text was reported.
    template <class Action> bool Fails(Action action, const std::string& text) {
        messages->texts.clear();
        try {
            action();
        } catch (const MsConsoleException&) {
        }
        MsConsole::Instance().Start();
        return Reported(text);
    }
    bool Reported(const std::string& text) const {
        for (const std::string& t : messages->texts)
            if (t.find(text) != std::string::npos)
                return true;
        return false;
    }
    // The n-th part of the segment, once the module is complete.
    OgSegmentPartConcrete* PartOf(const std::string& name, size_t n = 0) {
        if (!completed) {
            parts = output->CompleteModule().parts;
            completed = true;
        }
        for (OgSegmentPartConcrete* part : parts)
            if (part->Name() == name && n-- == 0)
                return part;
        return nullptr;
    }
    static std::string Texts(OgSegmentPartConcrete* part) {
        std::string joined;
        for (const std::string& text : part->ItemTexts())
            joined += text + "\n";
        return joined;
    }

    FakeAssemblerFactory factory;
    std::unique_ptr<OgOutputConcrete> output;
    std::unique_ptr<EbkHandler> driver;
    TestInstructionHandler* instructions = nullptr;
    TestOptimizationHandler* optimization = nullptr;
    BeSegment code;
    std::vector<std::unique_ptr<GraphFunction>> functions;
    std::vector<std::unique_ptr<EbkLabel>> labels;
    std::vector<OgSegmentPartConcrete*> parts;
    bool completed = false;
};
