#pragma once

// The fixture of the rule-action tests: a rule's actions run as the rewriter
// runs them, with the tables of the core of the options (MAXQ20 by default), the allocation actions against the register allocator,
// the colouring, then the emission actions, which must take back exactly the
// registers that were requested.
#include "maxq/maxq_support.h"

#include "backend/BeStack.h"
#include "codegen/CgAddress.h"
#include "codegen/CgLocation.h"
#include "codegen/CgCvm.h"
#include "codegen/CgMatcherTables.h"
#include "codegen/CgRegisterAllocator.h"
#include "codegen/TCgInterface.h"
#include "target/maxq/TaCodeGenerator.h"
#include "target/maxq/TaRegisters.h"
#include "target/maxq/TaRulesSupport.h"

// The emitter, the function state and the shift generator of no function.
class ActionGenerator : public TaArithmeticGenerator {
public:
    ActionGenerator(EbkTransceiver* out, BeStackUsage& usage, TCgInterface& cg)
        : TaCodeGeneratorBase(out), TaFunctionCodeGeneratorBase(nullptr, usage, nullptr, &cg) {}
};

// An operand of a rule: a value in a register of the class, an operand that
// the emission phase sees (an immediate, a condition), or a tree node that
// the parent reads itself; with the operands of a node derived without action.
struct Input {
    int32_t registerClass = -1;
    TaOp* op = nullptr;
    CgCvm* node = nullptr;
    std::vector<Input> kids;
};

inline Input Reg(int32_t registerClass) {
    return Input{registerClass, nullptr, nullptr, {}};
}
inline Input Op(TaOp* op) {
    return Input{-1, op, nullptr, {}};
}
inline Input Node(CgCvm* node, std::vector<Input> kids = {}) {
    return Input{-1, nullptr, node, std::move(kids)};
}

// A static object at a label, or an auto object at a frame offset.
class TestLocation : public CgLocation {
public:
    explicit TestLocation(EbkLabel* label) : label_(label) {}
    explicit TestLocation(int32_t frameOffset) : frame_(frameOffset) {}
    bool FrameOffset(int32_t& offset) const override {
        offset = frame_;
        return !label_;
    }
    bool IsStatic() const override { return label_ != nullptr; }
    PaType* Type() const override { return nullptr; }
    bool AddressMarker() const override { return false; }
    void Address(CgAddress& out) const override { out = CgAddress::MakeWithLabel(label_, 0, 1); }

private:
    EbkLabel* label_ = nullptr;
    int32_t frame_ = 0;
};

// The address node of an object.
class ObjectCvm : public CgCvm {
public:
    ObjectCvm(int32_t kind, int32_t parst, CgLocation* location)
        : CgCvm(kind, parst, nullptr, nullptr), location_(location) {}
    CgLocation* Location() const override { return location_; }

private:
    CgLocation* location_;
};

class Rules20ActionFixture : public MaxqTest {
protected:
    explicit Rules20ActionFixture(std::vector<const char*> options = {})
        : options_(std::move(options)), cg_(MaxqConfig(options_)) {}

    void SetUp() override {
        MaxqTest::SetUp();
        TaRules20::testGenerator = &generator_;
        jump_.Label()->nameObject = &name_;
    }
    void TearDown() override {
        TaRules20::testGenerator = nullptr;
        MaxqTest::TearDown();
    }

    // Runs the rule's actions in both phases over the inputs (one input and
    // no node for a chain rule); the code emitted and the text of the value
    // delivered, or "-" for none.
    const CgMatcherTables& Tables() const {
        return MaxqConfig(options_).IsMaxq68() ? TaMatcherDescriptor68 : TaMatcherDescriptor20;
    }

    // The allocation phase: the rule's allocation actions over the inputs,
    // then the allocator's colouring.
    void Allocate(int rule, CgCvm* node, const std::vector<Input>& inputs,
                  std::vector<std::unique_ptr<CgRewriteNode>>& nodes) {
        set_register_target_C01(&cg_, nullptr, 0, 0);
        init_regal_C01(8, &cg_, nullptr);
        CgRewriteNode* in = Build(node, inputs, nodes, false);
        CgRewriteNode out{};
        Tables().RunRegalAction(rule, in, &out);
        Tables().RunCommonAction(rule, in, &out);
        assign_colors_C01();
    }

    std::string Run(int rule, CgCvm* node, std::vector<Input> inputs) {
        const CgMatcherTables& t = Tables();
        std::vector<std::unique_ptr<CgRewriteNode>> nodes;
        Allocate(rule, node, inputs, nodes);
        // The inputs' registers come first in the queue.
        CgRewriteNode* in = Build(node, inputs, nodes, true);
        CgRewriteNode out{};
        out_.Clear();
        t.RunCodegenAction(rule, in, &out);
        t.RunCommonAction(rule, in, &out);
        std::string errors = Errors([] { exit_regal_C01(); });
        EXPECT_EQ(errors, "") << "rule " << rule << " took other registers than it asked for";
        std::string delivered = "-";
        if (TaOp* op = reinterpret_cast<TaOp*>(out.value); op && !as_reg_node_C01(out.value))
            delivered = Text(op);
        return out_.Joined() + " => " + delivered;
    }

    CgRewriteNode* Build(CgCvm* node, const std::vector<Input>& inputs,
                         std::vector<std::unique_ptr<CgRewriteNode>>& nodes, bool emission) {
        if (!node)
            return Result(inputs[0], nodes, emission);
        nodes.push_back(std::make_unique<CgRewriteNode>());
        CgRewriteNode* r = nodes.back().get();
        r->value = TaRules20::Word(node);
        if (inputs.size() > 0)
            r->first = Result(inputs[0], nodes, emission);
        if (inputs.size() > 1)
            r->second = Result(inputs[1], nodes, emission);
        return r;
    }
    CgRewriteNode* Result(const Input& input, std::vector<std::unique_ptr<CgRewriteNode>>& nodes,
                          bool emission) {
        if (input.node)
            return Build(input.node, input.kids, nodes, emission);
        nodes.push_back(std::make_unique<CgRewriteNode>());
        CgRewriteNode* r = nodes.back().get();
        if (input.registerClass >= 0)
            r->value = emission ? TaRules20::Word(TaRules20::NextRegister())
                                : TaRules20::Word(new_temp_C01(input.registerClass, 1));
        else if (emission)
            r->value = TaRules20::Word(input.op);
        return r;
    }

    // A compare node over operands of the parst.
    CgCvm* Compare(int32_t parst) {
        return Own(new CgCvm(35, 3, new CgCvm(39, parst, nullptr, nullptr), nullptr));
    }
    CgCvm* Constant(int32_t parst, int32_t value) {
        return Own(new CgConstCvm(parst, SsValue::FromInt(MaxqScalarType(3), value), nullptr));
    }
    // A load or store (kind 48 or 49) of the parst through an address node.
    CgCvm* Access(int kind, int32_t parst, CgCvm* address, bool isVolatile = false) {
        return Own(new CgIndCvm(kind, isVolatile, nullptr, parst, nullptr, address, nullptr));
    }
    CgCvm* Object(int32_t pointerParst) { return new ObjectCvm(40, pointerParst, &object_); }
    // ADDP(object, constant) of the pointer parst.
    CgCvm* ObjectPlus(int32_t pointerParst, int32_t offset) {
        return new CgCvm(57, pointerParst, Object(pointerParst), Konst(3, offset));
    }
    CgCvm* Konst(int32_t parst, int32_t value) {
        return new CgConstCvm(parst, SsValue::FromInt(MaxqScalarType(3), value), nullptr);
    }
    CgCvm* Pointer(int32_t parst) { return new CgCvm(39, parst, nullptr, nullptr); }
    TaOp* Frame(int32_t offset) { return generator_.StackOffsetImmediate(offset); }
    TaOp* Label() { return NewTaOpLabel(&objectName_.label); }
    CgCvm* Own(CgCvm* node) {
        owned_.emplace_back(node);
        return node;
    }

    std::vector<const char*> options_;
    TCgInterface cg_;
    RecordingContainer out_;
    BeStackUsage usage_{nullptr};
    ActionGenerator generator_{&out_, usage_, cg_};
    NamedLabel name_{"L1"};
    CgLabelCvm target_{0};
    CgJumpCvm jump_{9, 0, &target_, nullptr};
    std::vector<std::unique_ptr<CgCvm>> owned_;
    NamedLabel objectName_{"obj"};
    TestLocation object_{&objectName_.label};
    TestLocation local_{6};
};
