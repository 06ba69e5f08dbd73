#pragma once

// A function body for the tests of the passes that run late in the
// per-function sequences: the body built root by root, the flows made as the
// sequences make them, and the statements printed in prefix form.

#include "optimizer/FlowTestSupport.h"
#include "optimizer/GoCvmAdapter.h"
#include "optimizer/GoMain.h"
#include "optimizer/GoTargetSettings.h"
#include "optimizer/GoVarTab.h"

#include <map>
#include <string>

namespace cvmtest {

class ScalarPassTest : public FlowTest {
protected:
    void SetUp() override {
        FlowTest::SetUp();
        names_.clear();
    }

    // A compiler temporary with the name the printer gives it.
    GoVar* Temporary(PaType* type, const char* name) {
        GoVar* t = Vars().NewTemporary(type, false);
        names_[t] = name;
        return t;
    }
    // A call of the named function with the arguments, first argument first.
    GoFCallCvm* Call(TestFunction& callee, std::vector<GoExprCvm*> arguments = {},
                     PaType* type = nullptr) {
        GoExprCvm* list = GoCvm::NewArgListEnd();
        for (auto it = arguments.rbegin(); it != arguments.rend(); ++it)
            list = GoCvm::NewArg(list, *it);
        return GoCvm::NewFCall(nullptr, type ? type : S16(), GoCvm::NewFuncAddr(&callee, nullptr),
                               list, nullptr, nullptr, nullptr);
    }
    // *p through a pointer variable.
    static GoIndExprConcreteCvm* LoadThrough(GoVar* pointer) {
        return GoCvm::NewLoad(pointer->Type()->ReferencedType(), Load(pointer), nullptr, 0);
    }
    static GoExprCvm* Bin(int32_t kind, GoExprCvm* a, GoExprCvm* b) {
        return GoCvm::NewBinary(kind, a, b);
    }

    // The control flow and the data flow at the level class, as the
    // sequences leave them before the late passes.
    void Prepare(int32_t levelClass) {
        Exit();
        Flow(levelClass);
        function_->ScalarPasses();
        ASSERT_NE(function_->DataFlow(), nullptr);
    }

    std::string Name(const GoVar* variable) {
        auto found = names_.find(variable);
        if (found != names_.end())
            return found->second;
        return variable->Symbol() ? SymbolOf(const_cast<GoVar*>(variable))->Name() : "t?";
    }
    // Prefix form: kinds with their operands; a bit node's kind followed by
    // <offset,width>, an increment's or decrement's by [step]; variables by
    // name, constants by value, calls as name(arguments).
    std::string Text(const GoExprCvm* node) {
        if (!node)
            return "-";
        if (const GoConstCvm* c = node->AsConst())
            return std::to_string(c->Value64());
        if (node->Kind() == GoCvm::kLoad && node->Op1()->AsVarAddr())
            return Name(node->Op1()->AsVarAddr()->Variable());
        if (const GoVarAddrCvm* address = node->AsVarAddr())
            return "&" + Name(address->Variable());
        if (node->Kind() == GoCvm::kFCall && node->Op1()->AsFuncAddr()) {
            std::string text = node->Op1()->AsFuncAddr()->Function()->Name();
            std::string arguments;
            for (const GoExprCvm* a = node->Op2(); a && a->Kind() == GoCvm::kArg; a = a->Op1())
                arguments += (arguments.empty() ? "" : ",") + Text(a->Op2());
            return text + "(" + arguments + ")";
        }
        std::string text = std::to_string(node->Kind());
        if (const GoBitCvm* bits = node->AsBit())
            text += "<" + std::to_string(bits->BitOffset()) + "," +
                    std::to_string(bits->BitWidth()) + ">";
        if (const GoIncDecCvm* change = node->AsIncDec())
            text += "[" + std::to_string(change->Step()) + "]";
        text += "(" + Text(node->Op1());
        if (node->Op2())
            text += "," + Text(node->Op2());
        return text + ")";
    }
    // The roots that hold an expression, in block order, one per line as
    // kind: expression.
    std::string Body() {
        std::string text;
        for (GoBasicBlock* b = function_->CtrlFlow()->FirstBlock(); b; b = b->Next()) {
            for (GoCvmList::Iterator it = b->Begin(); it.current; b->IteratorNext(it)) {
                GoRootExprCvm* root = it.current->AsRootExpr();
                if (root && root->Expression())
                    text += std::to_string(root->Kind()) + ": " + Text(root->Expression()) + "\n";
            }
        }
        return text;
    }

    std::map<const GoVar*, std::string> names_;
};

// Sets a module switch of the optimizer main's target settings for one
// test and puts it back.
class ModuleSwitch {
public:
    ModuleSwitch(int n, bool on) : n_(n) {
        GoTargetSettingsImpl& settings = GoMain::Instance().TargetSettings();
        was_ = settings.DefaultSwitches().Get(n) != 0;
        Set(on);
    }
    ~ModuleSwitch() { Set(was_); }

private:
    void Set(bool on) {
        GoTargetSettingsImpl& settings = GoMain::Instance().TargetSettings();
        if (on)
            settings.SetDefaultSwitch(n_);
        else
            settings.ClearDefaultSwitch(n_);
    }
    int n_;
    bool was_;
};

} // namespace cvmtest
