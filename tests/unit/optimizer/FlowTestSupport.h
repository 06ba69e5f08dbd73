#pragma once

// A function body built root by root for the control-flow, data-flow and
// pass-sequence tests, and printers of its blocks and of its statement list.

#include "optimizer/CvmTestSupport.h"
#include "optimizer/GoCtrlFlow.h"
#include "optimizer/GoDataFlow.h"
#include "optimizer/GoFunction.h"
#include "optimizer/GoPassLog.h"

#include <map>
#include <string>
#include <vector>

namespace cvmtest {

class FlowTest : public CvmTest {
protected:
    void SetUp() override {
        CvmTest::SetUp();
        entry_ = GoCvm::NewEnter(Maker(), &functionSymbol_, nullptr);
        body_.PushBack(entry_);
        GoFunctionImpl::SideEffectSummaries().clear();
    }

    void TearDown() override {
        GoPassLogTo({});
        body_.Clear();
        function_.reset();
        GoFunctionImpl::SideEffectSummaries().clear();
        CvmTest::TearDown();
    }

    GoRootCvm* Add(GoRootCvm* root) {
        body_.PushBack(root);
        return root;
    }
    GoLabelCvm* AddLabel(GoLabelCvm* label) {
        body_.PushBack(label);
        return label;
    }
    void Goto(GoLabelCvm* label) { Add(GoCvm::NewGoto(label)); }
    // A conditional jump (8 on true, 7 on false).
    void Jump(int32_t kind, GoExprCvm* condition, GoLabelCvm* label) {
        Add(GoCvm::NewCondJump(kind, label, condition));
    }
    GoRootCvm* Statement(GoExprCvm* expression) {
        return Add(GoCvm::NewExprStatement(expression));
    }
    void Exit() { Add(GoCvm::NewPlainRoot()); }
    // while (c) body;  as the builder makes it; the body's statement.
    GoRootCvm* While(GoVar* c, GoExprCvm* body) {
        GoLabelCvm* top = AddLabel(GoCvm::NewLabel());
        GoLabelCvm* end = GoCvm::NewLabel();
        Jump(GoCvm::kJumpIfFalse, Load(c), end);
        GoRootCvm* statement = Statement(body);
        Goto(top);
        AddLabel(end);
        return statement;
    }

    // Hands the body to the function with the settings of the level class.
    void Input(int32_t levelClass = GoOptimizeSettings::kHigh, GoOptimizeFlags switches = {}) {
        GoOptimizeSettings settings(levelClass, GoOptimizeSettings::kSize, switches);
        function_->SetInput(entry_, {}, settings, 0, {}, 0);
        body_.SetFirst(nullptr);
    }
    // Input and the control flow built from it.
    GoCtrlFlow& Flow(int32_t levelClass = GoOptimizeSettings::kHigh, GoOptimizeFlags switches = {}) {
        Input(levelClass, switches);
        function_->BuildControlFlow();
        return *function_->CtrlFlow();
    }
    GoBasicBlock* Block(int number) {
        for (GoBasicBlock* b = function_->CtrlFlow()->FirstBlock(); b; b = b->Next()) {
            if (b->Number() == number)
                return b;
        }
        return nullptr;
    }

    // The blocks as "B<n>[kinds]"; a jump as kind>B<target block>, a switch
    // as 9>default,cases.
    std::string Blocks() const {
        std::string text;
        for (GoBasicBlock* b = function_->CtrlFlow()->FirstBlock(); b; b = b->Next()) {
            text += (text.empty() ? "" : " ") + std::string("B") + std::to_string(b->Number()) + "[";
            std::string roots;
            for (GoCvmList::Iterator it = b->Begin(); it.current; b->IteratorNext(it))
                roots += (roots.empty() ? "" : " ") + RootText(it.current);
            text += roots + "]";
        }
        return text;
    }

    // The position of each root in the statement list.
    std::map<const GoRootCvm*, int> Positions() const {
        const GoCvmList& list = function_->Statements();
        std::map<const GoRootCvm*, int> positions;
        int n = 0;
        for (GoCvmList::Iterator it = list.Begin(); it.current; list.IteratorNext(it))
            positions[it.current] = n++;
        return positions;
    }

    // The statement list, each root as its kind; a jump with "->" and the
    // position of its target.
    std::string List() const {
        const GoCvmList& list = function_->Statements();
        std::map<const GoRootCvm*, int> positions = Positions();
        std::string text;
        for (GoCvmList::Iterator it = list.Begin(); it.current; list.IteratorNext(it)) {
            std::string item = std::to_string(it.current->Kind());
            if (const GoJumpCvm* jump = it.current->AsJump()) {
                auto p = positions.find(jump->Target());
                item += "->" + (p == positions.end() ? std::string("?") : std::to_string(p->second));
            }
            text += (text.empty() ? "" : " ") + item;
        }
        return text;
    }

    static std::string BlockName(const GoLabelCvm* label) {
        GoBasicBlock* block = label ? label->Block() : nullptr;
        return block ? "B" + std::to_string(block->Number()) : "?";
    }
    static std::string RootText(GoRootCvm* root) {
        std::string text = std::to_string(root->Kind());
        if (const GoJumpCvm* jump = root->AsJump())
            text += ">" + BlockName(jump->Target());
        if (const GoSwitchCvm* sw = root->AsSwitch()) {
            text += ">" + BlockName(sw->Table().DefaultLabel());
            for (GoCaseLabel* c = sw->Table().FirstAdded(); c; c = c->NextAdded())
                text += "," + BlockName(c->Target());
        }
        return text;
    }

    static std::string Bits(const GeBitVector& v) {
        std::string text;
        for (uint32_t bit : v)
            text += (text.empty() ? "" : ",") + std::to_string(bit);
        return text;
    }

    GoEnterCvm* entry_ = nullptr;
    GoCvmList body_;
};

} // namespace cvmtest
