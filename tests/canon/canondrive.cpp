// Test driver for canonicalization: compiles a C file through the real setup,
// front end and IL-to-CVM conversion, canonicalizes every function (and
// rewrites its misaligned accesses, as the target asks), prints its
// statements and checks that they are in canonical form. Not part of the
// compiler.
//
//   canondrive [--order-only | --phase2] [compiler options] FILE
//
// With --order-only the functions are only checked for results that depend
// on the order of evaluation, and printed as they came from the conversion.
// With --phase2 every function runs through the optimizer's sequences up to
// and including its second phase (the loop optimizer) at the level the
// options give, and is printed as one list again, without the check.
//
// Each function is printed as "function NAME" followed by one line per
// statement: the root's kind and its expression in prefix form (kind numbers
// with their operands in parentheses, "&x" for the address of x, "x" for a
// load of it, "tN" for compiler temporaries, "[offset:width]" after
// bit-field kinds), jumps with "-> Ln", labels as "Ln:". A form that is not
// canonical is printed as "not canonical: ..." and the driver exits with 5;
// otherwise the exit code is the compiler's.

#include "console/MsConsole.h"
#include "console/MsSubSystem.h"
#include "optimizer/GoCvmCheck.h"
#include "optimizer/GoCvmExpr.h"
#include "optimizer/GoCvmRoot.h"
#include "optimizer/GoCtrlFlow.h"
#include "optimizer/GoFunction.h"
#include "optimizer/GoMain.h"
#include "optimizer/GoScope.h"
#include "optimizer/GoTargetSettings.h"
#include "optimizer/GoInput.h"
#include "optimizer/GoSetup.h"
#include "optimizer/GoVar.h"
#include "optimizer/scalar/GoCanonicalizeWarner.h"
#include "optimizer/scalar/GoScalarPasses.h"
#include "parser/GoBuilderModule.h"
#include "parser/Il2cvm.h"
#include "parser/PaCompileStep.h"
#include "parser/PaSubSystem.h"
#include "parser/qor_specific/PaSymbolQor.h"
#include "setup/SuSetup.h"
#include "setup/TSuTargetSetupSystem.h"

#include <cstdio>
#include <list>
#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace {

bool gViolation = false;
bool gOrderOnly = false;
bool gPhase2 = false;

bool IsForbidden(int32_t k) {
    return (k >= GoCvm::kAddAssign && k <= GoCvm::kRemAssign) || k == GoCvm::kShrAssign ||
           k == GoCvm::kShlAssign || (k >= GoCvm::kAndAssign && k <= GoCvm::kXorAssign) ||
           k == GoCvm::kGt || k == GoCvm::kLe || k == GoCvm::kBitStore || k == GoCvm::kBitLoad ||
           (k >= GoCvm::kPostInc && k <= GoCvm::kPtrSubAssign) ||
           (k >= GoCvm::kPtrSub && k <= GoCvm::kComma) ||
           (k >= GoCvm::kAlternatives && k <= GoCvm::kLogNot) || k == GoCvm::kMemberAddr ||
           k == GoCvm::kBitOfValue || k == GoCvm::kStmtExpr;
}

bool IsComparison(int32_t k) {
    return k >= GoCvm::kGt && k <= GoCvm::kNe;
}

std::string VariableName(const GoVarAddrCvm* address) {
    GoVar* variable = address->Variable();
    if (PaSymbol* symbol = address->Symbol())
        return symbol->Name();
    return "t" + std::to_string(variable ? variable->Number() : 0);
}

// The prefix form of an expression, built without recursion: the text of
// each node is made once its operands' texts are known.
std::string Text(const GoExprCvm* top) {
    std::map<const GoCvm*, std::string> done;
    const GoCvm* node = top->FirstLeaf();
    for (;;) {
        std::string text;
        const GoExprCvm* e = node->AsExpr();
        if (const GoConstCvm* c = e->AsConst()) {
            char buffer[64];
            text = c->Value().ToDecimalString(buffer, sizeof buffer);
        } else if (const GoVarAddrCvm* a = e->AsVarAddr()) {
            text = "&" + VariableName(a);
        } else if (e->Kind() == GoCvm::kLoad && e->Op1() && e->Op1()->AsVarAddr()) {
            text = VariableName(e->Op1()->AsVarAddr());
            done.erase(e->Op1());
        } else {
            text = std::to_string(e->Kind());
            if (const GoBitCvm* bit = e->AsBit())
                text += "[" + std::to_string(bit->BitOffset()) + ":" +
                        std::to_string(bit->BitWidth()) + "]";
            std::string operands;
            for (const GoExprCvm* op : {e->Op1(), e->Op2()}) {
                if (!op)
                    continue;
                operands += (operands.empty() ? "" : ",") + done[op];
                done.erase(op);
            }
            if (!operands.empty())
                text += "(" + operands + ")";
        }
        if (node == top)
            return text;
        done[node] = text;
        node = const_cast<GoCvm*>(node)->NextPostOrder();
        if (!node)
            return text;
    }
}

void Violation(const std::string& function, const std::string& what) {
    std::printf("not canonical: %s: %s\n", function.c_str(), what.c_str());
    gViolation = true;
}

bool IsVolatileLoad(const GoCvm* node) {
    return node->Kind() == GoCvm::kLoad && node->OperandPointeeInfo();
}

// Checks the canonical form of one statement's expression.
void CheckStatement(const std::string& function, GoRootCvm* root) {
    GoRootExprCvm* holder = root->AsRootExpr();
    GoExprCvm* top = holder ? holder->Expression() : nullptr;
    if (!top)
        return;
    if (root->Kind() == GoCvm::kJumpIfFalse)
        Violation(function, "jump on false");
    for (GoCvm* node = top->FirstLeaf(); node; node = node->NextPostOrder()) {
        int32_t k = node->Kind();
        GoCvm* parent = node->Parent();
        auto at = [&] { return "kind " + std::to_string(k) + " in " + Text(top); };
        if (IsForbidden(k))
            Violation(function, at());
        if (IsComparison(k) && !(parent == root && root->Kind() == GoCvm::kJumpIfTrue))
            Violation(function, "comparison outside a jump: " + at());
        bool statementTop = parent == root && root->Kind() == GoCvm::kExprStatement;
        if (k == GoCvm::kStore && !statementTop)
            Violation(function, "store below the top: " + at());
        bool call = k == GoCvm::kFCall || k == GoCvm::kVCall || k == GoCvm::kThunkCall;
        if (call || IsVolatileLoad(node)) {
            bool storedValue = parent && parent->Kind() == GoCvm::kStore &&
                               parent->Op2() == node && parent->Parent() == root &&
                               root->Kind() == GoCvm::kExprStatement;
            if (!statementTop && !storedValue)
                Violation(function, "call or volatile load too deep: " + at());
        }
        if (node == top)
            break;
    }
}

// Prints the function's statements; with check, checks their form too.
void Print(PaSymbol* symbol, GoEnterCvm* entry, bool check) {
    std::string name = symbol->Name();
    std::printf("function %s\n", name.c_str());
    std::map<const GoRootCvm*, int> labels;
    for (GoRootCvm* r = entry->Next(); r != entry; r = r->Next()) {
        if (r->Kind() == GoCvm::kLabel)
            labels.emplace(r, static_cast<int>(labels.size()) + 1);
    }
    auto labelName = [&](const GoRootCvm* label) {
        auto it = labels.find(label);
        return it == labels.end() ? std::string("L?") : "L" + std::to_string(it->second);
    };
    for (GoRootCvm* r = entry->Next(); r != entry; r = r->Next()) {
        if (r->Kind() == GoCvm::kSync)
            continue;
        if (r->Kind() == GoCvm::kLabel) {
            std::printf("%s:\n", labelName(r).c_str());
            continue;
        }
        std::string line = "  " + std::to_string(r->Kind());
        if (GoRootExprCvm* e = r->AsRootExpr(); e && e->Expression())
            line += " " + Text(e->Expression());
        if (GoJumpCvm* jump = r->AsJump())
            line += " -> " + labelName(jump->Target());
        std::printf("%s\n", line.c_str());
        if (check)
            CheckStatement(name, r);
    }
    if (!check)
        return;
    std::string problems = GoCheckList(GoCvmList(entry));
    if (!problems.empty())
        Violation(name, problems);
}

// Canonicalizes, prints and frees every function it is given.
class CanonicalizingInput : public GoInput {
public:
    void StartModule(const OgModuleRecord&) override {}
    void DataObject(PaSymbol*, const BeSegmentSnapshot*, const std::vector<PaSymbol*>&) override {}
    void Function(PaSymbol* symbol, GoEnterCvm* entry, const std::vector<PaSymbol*>& parameters,
                  uint32_t value, const std::vector<PaSymbol*>&, uint8_t, uint8_t flag) override {
        struct Free {
            GoEnterCvm* entry;
            ~Free() { GoBuilderDeleteFunction(entry); }
        } free{entry};
        if (gOrderOnly) {
            GoCanonicalizeWarner().Function(entry);
            Print(symbol, entry, false);
        } else if (gPhase2) {
            GoFunctionImpl* function = entry->Function();
            std::list<std::string> tokens;
            GoOptimizeSettings settings = GoMain::Instance().ReadPragmaOptimize(symbol, true, &tokens);
            function->SetInput(entry, parameters, settings, value, tokens, flag);
            if (GoScope* scope = entry->Scope())
                scope->AssignVariables(function->VarTab());
            function->Canonicalize();
            function->RewriteMisaligned();
            function->BuildControlFlow();
            function->ScalarPasses();
            function->Phase2();
            if (GoCtrlFlow* flow = function->CtrlFlow())
                flow->Linearize(function->Statements(), false);
            Print(symbol, entry, false);
            function->Statements().SetFirst(nullptr);
        } else {
            GoCanonicalize::Function(entry);
            if (entry->Function()->TargetSettings().DefaultSwitches().Get(12))
                GoCanonicalize::RewriteMisaligned(entry);
            Print(symbol, entry, true);
        }
        std::fflush(stdout);
    }
    void EndModule() override {}
    bool IsLowOptimization(PaSymbol*) override { return false; }
    uint8_t GoalSwitch(PaSymbol*) override { return 0; }
};

void ConvertAndCanonicalize() {
    static CanonicalizingInput input;
    PaOptimizerInput = &input;
    Il2cvm::Run();
}

} // namespace

int main(int argc, char** argv) {
    if (argc > 1 && (std::string(argv[1]) == "--order-only" || std::string(argv[1]) == "--phase2")) {
        gOrderOnly = std::string(argv[1]) == "--order-only";
        gPhase2 = !gOrderOnly;
        argv[1] = argv[0];
        --argc;
        ++argv;
    }
    static const SuSubSystemFactory factories[] = {MsSubSystemFactory, PaSubSystemFactory,
                                                   GoSetupFactory};
    if (!RunSetup(argc, argv, CreateMaxqTargetSetup, factories, 3))
        return 2;
    PaBackEndCallback = ConvertAndCanonicalize;
    try {
        PaCompile();
    } catch (const MsConsoleException&) {
    }
    std::ostringstream summary;
    int result = MsConsole::Instance().WriteSummary(summary);
    std::fflush(stdout);
    MsConsole::Instance().WriteText(summary.str());
    if (gViolation && result < 5)
        return 5;
    return result;
}
