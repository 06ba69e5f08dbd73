#pragma once

// Shared pieces of the code generator's tests: a fresh IL with the MAXQ
// types and a recorder of console messages (PaIlTest), the toy grammar's
// tables, and MAXQ configurations made from a command line.

#include "codegen/CgMatcherTables.h"
#include "maxq_configs.h"
#include "parser/pa_test_support.h"
#include "parser/qor/il_alloc.h"
#include "parser/qor_specific/PaQor.h"
#include "parser/qor_specific/PaSymbolQor.h"
#include "parser/qor_specific/PaNoTargetControl.h"

#include <cstring>
#include <string>
#include <vector>

extern const CgMatcherTables ToyMatcherTables;

// The toy grammar's numbers (toy.voc).
namespace Toy {
enum Terminal { STMT, CONST, ZERO, VAR, LOAD, ADD, STORE, NEG, LEAF, NOPE, REG8, REG16, kTerminals };
enum Nonterminal { goal, reg, imm, addr, mem, c1, c2, c3, cyca, cycb, swadd, kColumns = swadd };
// The toy trees use kinds of their own: the terminal number plus this.
constexpr int32_t kKindBase = 100;
} // namespace Toy

// A target control that places every automatic object in __data16 (memory
// 11) and otherwise answers as the bridge does without a target: the
// forests' variables live there.
class Data16TargetControl : public PaNoTargetControl {
public:
    bool CheckDataDeclaration(PaSymbol*, unsigned, PaDataSymbol* data, bool,
                              const DiSourcePosition&) override {
        PaType* type = data->Type();
        if (type && !type->HasMemoryAttribute())
            data->SetType(type->WithMemoryAttribute(11));
        return true;
    }
};

// The fixture of the tests that need the IL, the MAXQ types or the console.
class CgTest : public PaIlTest {
protected:
    // A variable symbol of the type; storage 2 is automatic, 1 static.
    static PaSymbol* VariableSymbol(const char* name, PaType* type, uint8_t storage = 2) {
        a_variable* variable = alloc_variable(storage);
        variable->type = type->IlType();
        variable->source_corresp.name = const_cast<char*>(name);
        return PaSymbolOfVariable(variable);
    }
    // A function type with a prototype of the parameter types.
    static PaType* FunctionType(PaType* result, std::vector<PaType*> parameters) {
        a_type* routine = alloc_type(tk_routine);
        routine->variant.routine.return_type = result->IlType();
        a_routine_type_supplement* extra = routine->variant.routine.extra_info;
        extra->flags3 |= rtf3_prototyped;
        a_param_type** tail = &extra->param_type_list;
        for (PaType* parameter : parameters) {
            a_param_type* entry = alloc_param_type(parameter->IlType());
            *tail = entry;
            tail = &entry->next;
        }
        return PaTypeOf(routine);
    }
    // Forests ask where the function keeps its variables.
    void InstallTargetControl() { PaQor::SetTargetControl(&targetControl_); }
    void TearDown() override {
        PaQor::SetTargetControl(nullptr);
        PaIlTest::TearDown();
    }
    // A named function: the symbol table entry carries the name.
    static PaSymbol* FunctionSymbol(const char* name, PaType* type) {
        a_routine* routine = alloc_routine();
        routine->type = type->IlType();
        auto* entry = static_cast<a_symbol*>(alloc_in_region(0, sizeof(a_symbol)));
        *entry = a_symbol{};
        auto* header = static_cast<symbol_header*>(alloc_in_region(0, sizeof(symbol_header)));
        *header = symbol_header{};
        header->text = const_cast<char*>(name);
        header->length = uint32_t(std::strlen(name));
        entry->header = header;
        entry->kind = sk_routine;
        entry->scope_number = -1;
        entry->variant.routine.ptr = routine;
        routine->source_corresp.symbol = entry;
        routine->source_corresp.name = const_cast<char*>(name);
        return PaSymbolOfRoutine(routine);
    }

    Data16TargetControl targetControl_;
};

#include "codegen/CgCvm.h"
#include "codegen/CgInterface.h"
#include "codegen/CgTreeRewriter.h"
#include "parser/MaxqFrontEndDescription.h"

#include <map>

std::vector<int>& ToyActionLog();

// The interface of the toy grammar: the toy kinds give their terminal; a few
// of the compiler's own kinds stand for toy terminals so that the real node
// classes can be rewritten.
class ToyInterface : public CgInterface {
public:
    ToyInterface() : CgInterface(ToyMatcherTables) {}
    int32_t TerminalOf(CgCvm& node, const DiSourceRange&) override {
        static const std::map<int32_t, int32_t> kinds = {
            {47, Toy::STMT}, {49, Toy::STORE}, {43, Toy::VAR}, {39, Toy::CONST}, {67, Toy::LOAD}};
        if (node.Kind() >= Toy::kKindBase)
            return node.Kind() - Toy::kKindBase;
        auto found = kinds.find(node.Kind());
        return found == kinds.end() ? Toy::NOPE : found->second;
    }
    bool MoveOperand(int32_t, int32_t, int32_t, int32_t, uintptr_t*) override { return false; }
    void RestoreOperand(int32_t, int32_t, int32_t, int32_t, int32_t, uintptr_t*) override {}
    void SetPosition(DiRangeList*) override {}
};

// Labels a tree as the forest does: terminal, swap flag and state of every
// node, operands first.
inline void LabelTree(CgInterface& target, CgCvm* root) {
    const CgMatcherTables& t = target.Tables();
    std::vector<std::pair<CgCvm*, bool>> pending{{root, false}};
    while (!pending.empty()) {
        auto [node, operandsDone] = pending.back();
        pending.pop_back();
        if (!operandsDone) {
            pending.push_back({node, true});
            if (node->Second())
                pending.push_back({node->Second(), false});
            if (node->First())
                pending.push_back({node->First(), false});
            continue;
        }
        int32_t terminal = target.TerminalOf(*node, DiSourceRange());
        node->SetTerminal(terminal);
        node->SetSwap(target.SwapOperands(terminal, *node) == 1);
        if (node->First() && node->Second())
            node->SetState(t.BinaryState(terminal, node->First()->State(), node->Second()->State()));
        else if (node->First())
            node->SetState(t.UnaryState(terminal, node->First()->State()));
        else
            node->SetState(t.LeafState(terminal));
    }
}

// A toy node of a terminal.
inline CgCvm* T(int terminal, CgCvm* first = nullptr, CgCvm* second = nullptr) {
    return new CgCvm(Toy::kKindBase + terminal, 3, first, second);
}
