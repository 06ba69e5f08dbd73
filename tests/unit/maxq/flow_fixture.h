#pragma once

// A fixture for the flow analysis of hand-written MAXQ routines on both
// cores: a routine is written as lines, one instruction or label each.

#include "maxq/maxq_support.h"
#include "backend/BeSegments.h"
#include "backend/BeStack.h"
#include "output/OgSegmentPart.h"
#include "lowlevel/flow/EctBlockInfo.h"
#include "lowlevel/flow/EctDUChain.h"
#include "lowlevel/flow/EctDUChainAnalyzer.h"
#include "lowlevel/flow/EctDeadCode.h"
#include "lowlevel/flow/EctFlowGraph.h"
#include "lowlevel/flow/EctLoopInfo.h"
#include "lowlevel/flow/EctTracker.h"
#include "lowlevel/graph/EbkGraph.h"
#include "lowlevel/graph/EbkHandler.h"
#include "parser/qor_specific/PaSymbolQor.h"
#include "target/maxq/TEctRules.h"
#include "target/maxq/TaLowLevelOptimizer.h"
#include <map>

namespace {


const std::vector<const char*> kMaxq20 = {};
const std::vector<const char*> kMaxq68 = {"--core=MAXQ68"};

class FlowFunction : public PaFunctionSymbol {
public:
    const char* Name() override { return "f"; }
};

// The low byte of A[n]: a real resource that every write of A[n] defines.
uint32_t Acc(int32_t n) {
    TEctRules rules(nullptr, nullptr);
    EctBitSet set;
    set.Set(TEctRules::ResourceOfRegister(n, 16, 0));
    rules.ResolveVirtualResources(set);
    return *set.begin();
}

std::string Bits(const EctBitSet& set) {
    std::string text;
    for (uint32_t bit : set)
        text += (text.empty() ? "" : " ") + std::to_string(bit);
    return text;
}

// A routine written as lines: "L:" a label, "def n" MOVE A[n], #1,
// "copy d s" MOVE A[d], A[s], "set n k" MOVE A[n], #k, "setdp k" MOVE DP[0], #k,
// "setdpc k" MOVE DPC, #k,
// "load n" MOVE A[n], @DP[0], "keep n" MOVE @DP[0], A[n] (a store, kept whatever its
// uses), "jc L" a conditional jump, "jump L", "ret". The blocks are named by
// their labels; "@n" is the n-th line's flow node.
class FlowAnalysisTest : public MaxqTest {
protected:
    void Build(const std::vector<std::string>& lines) {
        graph_ = driver_.CreateGraph(&function_, nullptr, &code_, nullptr, nullptr, 0,
                                     new BeStackUsage(nullptr), 0, 0, 0, {});
        for (const std::string& line : lines) {
            std::istringstream in(line);
            std::string op, a, b;
            in >> op >> a >> b;
            EbkNode* node = nullptr;
            if (op.back() == ':') {
                graph_->NewLabelNode(&Label(op.substr(0, op.size() - 1)).label);
            } else if (op == "def") {
                node = graph_->SendInstruction(Def(std::stoi(a)));
            } else if (op == "copy") {
                node = graph_->SendInstruction(Move(Reg(std::stoi(a)), Reg(std::stoi(b))));
            } else if (op == "set") {
                node = graph_->SendInstruction(
                    Move(Reg(std::stoi(a)), NewTaOpImmediate16(std::stoi(b, nullptr, 0))));
            } else if (op == "setdp") {
                node = graph_->SendInstruction(
                    Move(Reg(TaReg::DP0), NewTaOpImmediate16(std::stoi(a, nullptr, 0))));
            } else if (op == "setdpc") {
                node = graph_->SendInstruction(
                    Move(GetTaOpReg(TaReg::DPC, 8), NewTaOpImmediate8(std::stoi(a, nullptr, 0))));
            } else if (op == "load") {
                node = graph_->SendInstruction(Move(Reg(std::stoi(a)), Reg(TaReg::AtDP0)));
            } else if (op == "keep") {
                node = graph_->SendInstruction(Keep(std::stoi(a)));
            } else if (op == "jc" || op == "jump") {
                TaInstr* jump =
                    op == "jc" ? new TaInstr(TaInstrNumber::JUMP, NewTaOpCond(TaCond::C),
                                             NewTaOpLabel(&Label(a).label))
                               : new TaInstr(TaInstrNumber::JUMP, NewTaOpLabel(&Label(a).label),
                                             nullptr);
                jump->SetFlags(op == "jc" ? TaInstr::kConditional : TaInstr::kUnconditional);
                node = graph_->SendInstruction(jump);
            } else if (op == "ret") {
                auto* ret = new TaInstr(TaInstrNumber::RET, nullptr, nullptr);
                ret->SetFlags(TaInstr::kReturn);
                node = graph_->SendInstruction(ret);
            }
            nodes_.push_back(node);
        }
        handler_ = std::make_unique<TEctHandler>(TaTargetConfig::Instance);
        tracker_ = std::make_unique<EctTracker>(*handler_, *graph_);
    }
    void TearDown() override {
        tracker_.reset();
        delete graph_;
        MaxqTest::TearDown();
    }

    static TaOp* Reg(int32_t number) { return GetTaOpReg(number, 16); }
    static TaInstr* Move(TaOp* destination, TaOp* source) {
        return new TaInstr(TaInstrNumber::MOVE, destination, source);
    }
    static TaInstr* Def(int32_t n) { return Move(Reg(n), NewTaOpImmediate16(1)); }
    static TaInstr* Keep(int32_t n) { return Move(Reg(TaReg::AtDP0), Reg(n)); }
    NamedLabel& Label(const std::string& name) {
        auto& slot = labels_[name];
        if (!slot)
            slot = std::make_unique<NamedLabel>(name);
        return *slot;
    }

    EctFlowGraph& Flow() { return tracker_->FlowGraph(); }
    EctBlockInfo& Info() { return tracker_->BlockInfo(); }
    EctDUChainAnalyzer& Analyzer() { return *tracker_->Implementation()->Analyzer(); }
    EctDeadCode& Dead() { return *tracker_->Implementation()->DeadCode(); }
    EctBasicBlock* Block(const std::string& label) {
        return Flow().GetBlockByKey(&Label(label).label);
    }
    // The flow node of the n-th line.
    EctNodeIterator At(size_t line) {
        EbkNode* data = nodes_[line];
        EctBasicBlock* block = Flow().BlockOf(data);
        for (EctFlowNode* n = block->First(); n; n = n->next)
            if (n->data == data)
                return EctNodeIterator(n, block);
        return EctNodeIterator();
    }
    EctDUChain* UseChain(size_t line, uint32_t resource) {
        return At(line).Node()->record->GetUseChain(resource);
    }
    EctDUChain* DefChain(size_t line, uint32_t resource) {
        return At(line).Node()->record->GetDefinitionChain(resource);
    }
    EctDUChain* EntryChain(uint32_t resource) {
        return Flow().EntryBlock()->First()->record->GetDefinitionChain(resource);
    }
    // The blocks of the flow graph that start with a phi node for the
    // resource, by number.
    std::string PhiBlocks(uint32_t resource) {
        std::string text;
        for (uint32_t b = 0; b < Flow().GetBlockCount(); ++b)
            if (Analyzer().PhiOf(Flow().GetBlock(b), resource))
                text += (text.empty() ? "" : " ") + std::to_string(b);
        return text;
    }
    std::string Frontier(EctBasicBlock* block) {
        std::string text;
        for (uint32_t b : Info().Frontiers().Frontier(block->Index()))
            text += (text.empty() ? "" : " ") + std::to_string(b);
        return text;
    }
    // Every node that is not proven needed, as "line" or the kind's name.
    std::string DeadLines() {
        std::string text;
        for (const EctNodeIterator& p : Dead().DeadNodes()) {
            std::string item = p.IsPhi() ? "phi" : p.IsKind2() ? "label" : "?";
            for (size_t i = 0; i < nodes_.size(); ++i)
                if (nodes_[i] && p.Node()->data == nodes_[i])
                    item = std::to_string(i);
            text += (text.empty() ? "" : " ") + item;
        }
        return text;
    }
    template <class Body> void OnBothCores(Body body) {
        for (const auto& options : {kMaxq20, kMaxq68}) {
            UseConfig config(options);
            body();
            tracker_.reset();
            delete graph_;
            graph_ = nullptr;
            nodes_.clear();
        }
    }

    AsmOutput output_;
    FlowFunction function_;
    BeSegment code_{"CODE", 2, OgSegmentConstants::CODE, 2, 0};
    EbkHandler driver_;
    std::unique_ptr<TEctHandler> handler_;
    std::map<std::string, std::unique_ptr<NamedLabel>> labels_;
    EbkGraph* graph_ = nullptr;
    std::vector<EbkNode*> nodes_;
    std::unique_ptr<EctTracker> tracker_;
};


} // namespace
