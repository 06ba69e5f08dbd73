#pragma once

// Shared pieces of the MAXQ code generator's tests: MAXQ configurations made
// by the real setup, the test fixture, a named code label, an output with the
// built-in assembler and a sink that records what it is sent.

#include "maxq_configs.h"
#include "named_label.h"
#include "parser/pa_test_support.h"

#include "cfi/BtTransferList.h"
#include "lowlevel/graph/EbkLabel.h"
#include "lowlevel/graph/EbkNode.h"
#include "output/OgAsmLabel.h"
#include "output/OgOutputConcrete.h"
#include "target/maxq/TaInstr.h"
#include "target/maxq/TaOperands.h"
#include "target/maxq/TaTargetConfig.h"

#include <gtest/gtest.h>

#include <memory>
#include <sstream>
#include <string>
#include <vector>

// The built-in assembler's factory, made before the setups.
OgAssemblerFactory* TestAssemblerFactory();

// Makes a configuration the current one for the life of the object.
class UseConfig {
public:
    explicit UseConfig(std::vector<const char*> options)
        : saved_(TaTargetConfig::Instance),
          config_(std::make_unique<TaTargetConfig>(MaxqConfig(options))) {
        TaTargetConfig::Instance = config_.get();
    }
    ~UseConfig() { TaTargetConfig::Instance = saved_; }

private:
    TaTargetConfig* saved_;
    std::unique_ptr<TaTargetConfig> config_;
};

// The fixture of the MAXQ tests: the console's messages are recorded (an
// internal error ends the action that Errors runs), and the free operands are
// swept after each test.
class MaxqTest : public PaIlTest {
protected:
    void TearDown() override {
        CollectAllGarbage();
        IlScopeTest::TearDown();
    }
};

// The text of an operand without an output.
inline std::string Text(const TaOp* op, bool wrap = false) {
    return op->ToText(TaOpPrintOptions{nullptr, 0, wrap});
}

// The text of an internal error reported through GeCheck.
inline std::string Internal(const std::string& text) {
    return "[CoreUtil/General]: " + text;
}

inline EctValueNumberRef Const(uint64_t value) {
    return EctValueNumber::MakeConstantData(value);
}

// An output with the built-in assembler, its module open; it measures the
// instruction texts while it lives.
class AsmOutput {
public:
    AsmOutput() {
        OgSettingsConcrete settings;
        settings.SetAssemblerFactory(TestAssemblerFactory());
        output_ = std::make_unique<OgOutputConcrete>(settings);
        output_->StartModule(OgModuleRecord());
        TaInstrInfoTable::SetOutputGenerator(output_.get());
    }
    ~AsmOutput() { TaInstrInfoTable::SetOutputGenerator(nullptr); }
    OgOutputConcrete& Output() { return *output_; }
    // A code part of the module.
    OgSegmentPart* NewPart() { return output_->NewSegmentPart("CODE", 1, 1, 0, 0); }

private:
    std::unique_ptr<OgOutputConcrete> output_;
};

// The text of an instruction as a line: mnemonic, a blank, operands.
inline std::string Line(const TaInstr& instruction, int span = 0) {
    std::string text = instruction.Text(nullptr, span);
    if (!text.empty() && text[0] == '\t')
        text.erase(0, 1);
    size_t tab = text.find('\t');
    if (tab != std::string::npos)
        text[tab] = ' ';
    return text;
}

// The instruction of the recorded code nodes: the sink keeps the real one.
class PlaceholderInstr : public EbkInstruction {
public:
    bool IsEqual(const EbkInstruction&) const override { return false; }
    EbkInstruction* Clone() const override { return new PlaceholderInstr; }
    int ByteCount() const override { return 0; }
    void Assemble(OgSegmentPart&, EbkGraph&, EbkCodeNode&) const override {}
    void Print(std::string&) const override {}
};

// A sink that keeps what it is sent, in order, as lines: instruction texts,
// "label" for a placed label, "note <cfa> <offset>" and "flag <cfa> <0|1>"
// for the transfer lists given to the last instruction.
class RecordingContainer : public EbkTransceiver {
public:
    EbkNode* SendInstruction(EbkInstruction* instruction) override {
        auto* instr = dynamic_cast<TaInstr*>(instruction);
        lines.push_back(instr ? Line(*instr) : "?");
        instructions.emplace_back(instr);
        nodes.push_back(std::make_unique<EbkCodeNode>(new PlaceholderInstr));
        last_ = nodes.back().get();
        return last_;
    }
    EbkNode* NewLabelNode(EbkLabel*) override {
        lines.push_back("label");
        nodes.push_back(std::make_unique<EbkNode>());
        last_ = nodes.back().get();
        return last_;
    }
    void AddLastAnnotation(const BtTransferList& list, int32_t) override {
        for (const auto& [cfa, offset] : list.GetImpl().offsets)
            lines.push_back("note " + cfa.GetDisplayName() + " " + std::to_string(offset));
        for (const auto& [cfa, flag] : list.GetImpl().flags)
            lines.push_back("flag " + cfa.GetDisplayName() + " " + (flag ? "1" : "0"));
    }
    EbkNode* LastNode() override { return last_; }

    // The lines joined by "; ".
    std::string Joined() const {
        std::string joined;
        for (const std::string& line : lines)
            joined += (joined.empty() ? "" : "; ") + line;
        return joined;
    }
    void Clear() {
        lines.clear();
        instructions.clear();
    }

    std::vector<std::string> lines;
    std::vector<std::unique_ptr<TaInstr>> instructions;
    std::vector<std::unique_ptr<EbkNode>> nodes;

private:
    EbkNode* last_ = nullptr;
};
