#pragma once

// Instruction graphs in a short notation with the MAXQ sizes (a jump takes
// at most 4 bytes), for the tests of cross jump and cross call: "A:" places
// label A, "opN" is instruction N of 2 bytes ("opN/3" of 3), "jcN A" jumps
// to A under condition N, "j A" jumps, "call" calls, "ret" returns.

#include "graph_support.h"

#include "console/MsConsole.h"

#include <gtest/gtest.h>

#include <map>
#include <sstream>

class Ins : public EbkInstruction {
public:
    enum Kind { kOp, kCond, kJump, kCall, kRet };

    Ins(Kind kind, int id, EbkLabel* target, int size)
        : kind(kind), id(id), target(target), size(size) {}

    bool IsEqual(const EbkInstruction& other) const override {
        auto* o = dynamic_cast<const Ins*>(&other);
        return o && o->kind == kind && o->id == id && o->target == target && o->size == size;
    }
    EbkInstruction* Clone() const override { return new Ins(kind, id, target, size); }
    int ByteCount() const override { return size; }
    int ShortestSpan() const override { return 2; }
    int NextSpan(int span) const override { return span == 2 ? 4 : 0; }
    int LongestSpan() const override { return 4; }
    bool IsOutOfRange(int distance, int span) const override {
        return span == 2 && (distance < -253 || distance > 255);
    }
    bool IsConditionalBranch() const override { return kind == kCond; }
    bool IsUnconditionalBranch() const override { return kind == kJump; }
    bool IsSameKindOfBranch(const EbkInstruction& other) const override {
        auto* o = dynamic_cast<const Ins*>(&other);
        return o && o->kind == kind && (kind != kCond || o->id == id);
    }
    bool IsCoveredBy(EbkGraph*, EbkGraph*, const EbkInstruction& other) const override {
        auto* o = dynamic_cast<const Ins*>(&other);
        return o && (o->kind == kJump || (kind == kCond && o->kind == kCond && o->id == id));
    }
    bool IsCall() const override { return kind == kCall; }
    bool IsReturn(int) const override { return kind == kRet; }
    EbkLabel* Destination() const override { return target; }
    void SetDestination(EbkGraph*, EbkGraph*, EbkLabel* label) override { target = label; }
    void Assemble(OgSegmentPart& part, EbkGraph&, EbkCodeNode& node) const override {
        part.AddText("\tINS", node.byteSize);
    }
    void Print(std::string& text) const override { text += "\tINS\n"; }

    Kind kind;
    int id;
    EbkLabel* target;
    int size;
};

// Jumps of the test's own instruction.
class Instructions : public TestInstructionHandler {
public:
    EbkInstruction* MakeJump(EbkGraph*, EbkGraph*, EbkLabel* label) override {
        return new Ins(Ins::kJump, 0, label, 2);
    }
};

class CrossJumpTest : public GraphTest {
public:
    void SetUp() override {
        GraphTest::SetUp();
        driver->SetInstructionHandler(new Instructions);
        cross = new TEbkCrossCallHandler(nullptr);
        driver->SetCrossCallHandler(cross);
        optimization->mask = 0x100F;
    }

    // A function in the notation above, done and in the module's order;
    // its label names are its own.
    EbkGraph* Build(const std::string& name, const std::string& code, uint32_t mask = 0x1179D) {
        names.clear();
        EbkGraph* g = NewGraph(name);
        g->optimizationMask = mask;
        std::istringstream in(code);
        std::string item;
        while (std::getline(in, item, ';')) {
            std::istringstream words(item);
            std::string op, target;
            while (words >> op && op.back() == ':')
                Label(g, Named(op.substr(0, op.size() - 1)));
            if (op.empty() || op.back() == ':')
                continue;
            words >> target;
            int size = 2;
            size_t slash = op.find('/');
            if (slash != std::string::npos) {
                size = std::stoi(op.substr(slash + 1));
                op = op.substr(0, slash);
            }
            auto number = [&](size_t from) {
                return op.size() > from ? std::stoi(op.substr(from)) : 0;
            };
            EbkLabel* label = target.empty() ? nullptr : Named(target);
            if (op.rfind("op", 0) == 0)
                Put(g, Ins::kOp, number(2), nullptr, size);
            else if (op.rfind("jc", 0) == 0)
                Put(g, Ins::kCond, number(2), label, size);
            else if (op == "j")
                Put(g, Ins::kJump, 0, label, size);
            else if (op.rfind("call", 0) == 0)
                Put(g, Ins::kCall, number(4), label, size);
            else if (op == "ret")
                Put(g, Ins::kRet, 0, nullptr, size);
            else
                ADD_FAILURE() << "unknown item " << item;
        }
        Finish(g);
        return g;
    }
    EbkCodeNode* Put(EbkGraph* g, Ins::Kind kind, int id, EbkLabel* target, int size) {
        return g->SendInstruction(new Ins(kind, id, target, size))->AsCodeNode();
    }
    // The label of that name, made on first use.
    EbkLabel* Named(const std::string& name) {
        for (auto& [label, text] : names)
            if (text == name)
                return label;
        EbkLabel* label = NewLabel();
        names[label] = name;
        return label;
    }
    // Labels the test did not make are named n1, n2, ... as they appear;
    // entry labels by their graph; "*" marks a label entered from outside.
    std::string Name(EbkLabel* label) {
        if (!label)
            return "-";
        if (label->entryOf)
            return label->entryOf->Name();
        auto found = names.find(label);
        if (found == names.end())
            found = names.emplace(label, "n" + std::to_string(++made)).first;
        return found->second;
    }
    std::string Lines(EbkGraph* g) {
        std::string text;
        const char* separator = "";
        for (EbkNode* n = g->First(); n; n = n->Next()) {
            if (EbkLabelNode* label = n->AsLabelNode()) {
                text += separator + Name(label->Label()) +
                        (label->Label()->flags & EbkLabel::kOutsideReference ? "*:" : ":");
                separator = " ";
                continue;
            }
            EbkCodeNode* code = n->AsCodeNode();
            if (!code)
                continue;
            std::string item;
            auto* ins = dynamic_cast<Ins*>(code->Instruction());
            if (!ins)
                item = "?";
            else if (ins->kind == Ins::kOp)
                item = "op" + std::to_string(ins->id);
            else if (ins->kind == Ins::kCond)
                item = "jc" + std::to_string(ins->id) + " " + Name(ins->target);
            else if (ins->kind == Ins::kJump)
                item = "j " + Name(ins->target);
            else if (ins->kind == Ins::kCall)
                item = "call" + (ins->id ? std::to_string(ins->id) : std::string()) +
                       (ins->target ? " " + Name(ins->target) : std::string());
            else
                item = "ret";
            if (ins && ins->size != 2)
                item += "/" + std::to_string(ins->size);
            text += separator + item;
            separator = "; ";
        }
        return text;
    }
    // The n-th code node of the graph, or its label node with that name.
    EbkNode* Code(EbkGraph* g, int n) {
        for (EbkNode* x = g->First(); x; x = x->Next())
            if (x->AsCodeNode() && n-- == 0)
                return x;
        return nullptr;
    }
    EbkNode* At(const std::string& label) { return Named(label)->definingNode; }

    TEbkCrossCallHandler* cross = nullptr;
    std::map<EbkLabel*, std::string> names;
    int made = 0;
};
