// The MAXQ target control's answers about a C unit: the memory each
// file-scope object gets (word memories for 2-aligned objects that are no
// structures), the memory pointers point into, the memory each function is
// in, which functions are intrinsics, and which pointers to functions may
// stand for each other.

#include "backend/TBeTargetControl.h"
#include "backend/unit_pipeline.h"
#include "console/MsConsole.h"
#include "parser/qor_specific/PaQor.h"
#include "parser/qor_specific/PaTypeQor.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

namespace {

using unit_pipeline::Register;
using unit_pipeline::Result;

std::string Memory(PaType* type) {
    return type && type->HasMemoryAttribute() ? std::to_string(type->MemoryAttribute()) : "-";
}

// Each file-scope variable as "name memory" (with "-> memory" of the target
// of a pointer), each function as "name intrinsic id" or "name plain".
void DescribeMemories() {
    std::ostringstream os;
    trans_unit_record* unit = primary_trans_unit;
    auto* control = dynamic_cast<TBeTargetControl*>(&PaQor::TargetControl());
    if (!unit || !unit->file_scope || !control) {
        unit_pipeline::Report() = "no unit or no MAXQ target control\n";
        return;
    }
    for (a_variable* v = unit->file_scope->variables; v; v = v->next) {
        PaVariableSymbolQor* symbol = PaAllSymbolsQor::Instance().Variable(v);
        PaType* type = symbol->Type();
        os << symbol->Name() << " " << Memory(type);
        if (type && type->AsPointer())
            os << " -> " << Memory(type->ReferencedType()) << " (" << type->Parst() << ")";
        os << "\n";
    }
    for (a_routine* r = unit->file_scope->routines; r; r = r->next) {
        PaSymbol* symbol = PaAllSymbolsQor::Instance().Routine(r);
        // The runtime routines and the va_start helper the front end
        // declares itself.
        std::string name = symbol->Name();
        if ((name.size() > 1 && name[0] == '_' && name[1] != '_') || name == "__va_start")
            continue;
        int32_t id = -1;
        if (control->IsIntrinsic(symbol, id))
            os << symbol->Name() << " intrinsic " << id << "\n";
        else
            os << symbol->Name() << " plain\n";
    }
    unit_pipeline::Report() = os.str();
}

const char kObjects[] = "int i;\nchar c;\nstruct S { int a; } s;\nstruct S sa[2];\nint ia[2];\n"
                        "__data16 int e;\n__data8 int d8;\nconst int k = 1;\nconst char kc = 1;\n"
                        "int *p;\nchar *cp;\nstruct S *sp;\n";

const size_t kLarge = Register(kObjects, {}, DescribeMemories);
const size_t kSmall = Register(kObjects, {"--data_model=s"}, DescribeMemories);
const size_t kInCode = Register(kObjects, {"--place_const_in_code"}, DescribeMemories);
const size_t kIntrinsics =
    Register("__intrinsic void __disable_interrupt(void);\n"
             "__intrinsic unsigned short __swap_bytes(unsigned short);\nvoid g(void);\n",
             {}, DescribeMemories);

// Memories: 9 __data8, 10 __data8_int, 11 __data16, 12 __data16_int, 13
// __cptr, 14 __cptr_int.
TEST(TargetControl, TwoAlignedObjectsAndPointerTargetsLiveInWordMemory) {
    struct Case {
        size_t unit;
        const char* expected;
    } cases[] = {
        {kLarge, "i 12\nc 11\ns 11\nsa 11\nia 12\ne 12\nd8 10\nk 12\nkc 11\n"
                 "p 12 -> 12 (28)\ncp 12 -> 11 (27)\nsp 12 -> 11 (27)\n"},
        {kSmall, "i 10\nc 9\ns 9\nsa 9\nia 10\ne 12\nd8 10\nk 10\nkc 9\n"
                 "p 10 -> 12 (28)\ncp 10 -> 11 (27)\nsp 10 -> 11 (27)\n"},
        {kInCode, "i 12\nc 11\ns 11\nsa 11\nia 12\ne 12\nd8 10\nk 14\nkc 13\n"
                  "p 12 -> 12 (28)\ncp 12 -> 11 (27)\nsp 12 -> 11 (27)\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.unit);
        EXPECT_EQ(Result(c.unit), c.expected);
    }
}

TEST(TargetControl, IntrinsicsAreFoundInTheMaxqTable) {
    EXPECT_EQ(Result(kIntrinsics),
              "__disable_interrupt intrinsic 1\n__swap_bytes intrinsic 4\ng plain\n");
}

// Each function of the unit as "name memory", then for each pair of
// file-scope pointers "a b yes" or "a b no": whether they may stand for each
// other.
void DescribeFunctionMemories() {
    std::ostringstream os;
    trans_unit_record* unit = primary_trans_unit;
    PaTargetControl& control = PaQor::TargetControl();
    if (!unit || !unit->file_scope) {
        unit_pipeline::Report() = "no unit\n";
        return;
    }
    for (a_routine* r = unit->file_scope->routines; r; r = r->next) {
        PaSymbol* symbol = PaAllSymbolsQor::Instance().Routine(r);
        std::string name = symbol->Name();
        if ((name.size() > 1 && name[0] == '_' && name[1] != '_') || name == "__va_start")
            continue;
        os << name << " " << Memory(symbol->Type()) << "\n";
    }
    std::vector<PaVariableSymbolQor*> pointers;
    for (a_variable* v = unit->file_scope->variables; v; v = v->next)
        pointers.push_back(PaAllSymbolsQor::Instance().Variable(v));
    for (size_t i = 0; i < pointers.size(); ++i)
        for (size_t j = i + 1; j < pointers.size(); ++j)
            os << pointers[i]->Name() << " " << pointers[j]->Name() << " "
               << (control.FunctionPointersCompatible(pointers[i]->Type(), pointers[j]->Type())
                       ? "yes"
                       : "no")
               << "\n";
    unit_pipeline::Report() = os.str();
}

// Functions without a memory keyword are __near_func (4), interrupt
// functions too; __far_func (5) is kept in the small code model. Only the
// pointer to the __far_func function stands apart.
const size_t kFunctionMemories = Register(
    "void f(void);\nvoid f(void) {}\n__interrupt void isr(void) {}\n"
    "__far_func int __low_level_init(void) { return 1; }\n"
    "void (*gp)(void) = f;\nvoid (__near_func *np)(void) = f;\n"
    "int (__far_func *fp)(void) = __low_level_init;\n",
    {"--code_model=s"}, DescribeFunctionMemories);

TEST(TargetControl, FunctionsGetTheDefaultFunctionMemory) {
    EXPECT_EQ(Result(kFunctionMemories), "f 4\nisr 4\n__low_level_init 5\n"
                                         "gp np yes\ngp fp no\nnp fp no\n");
}

// No keyword names the generic function memory (6): a function whose type
// is put there and checked again is accepted with one error (Ta002).
void CheckGenericFunction() {
    trans_unit_record* unit = primary_trans_unit;
    a_routine* routine = unit && unit->file_scope ? unit->file_scope->routines : nullptr;
    while (routine && std::string(PaAllSymbolsQor::Instance().Routine(routine)->Name()) != "g")
        routine = routine->next;
    if (!routine) {
        unit_pipeline::Report() = "no g\n";
        return;
    }
    PaFunctionSymbolQor* symbol = PaAllSymbolsQor::Instance().Routine(routine);
    symbol->SetType(symbol->Type()->WithMemoryAttribute(6));
    int before = MsConsole::Instance().ErrorCount();
    bool accepted = PaQor::TargetControl().CheckRoutineDeclaration(symbol, DiSourcePosition::sNone);
    unit_pipeline::Report() = std::string(accepted ? "accepted" : "refused") + ", errors " +
                              std::to_string(MsConsole::Instance().ErrorCount() - before) + ", " +
                              Memory(symbol->Type()) + "\n";
}

const size_t kGenericFunction = Register("void g(void) {}\n", {}, CheckGenericFunction);

TEST(TargetControl, GenericFunctionMemoryIsOnlyForPointers) {
    EXPECT_EQ(Result(kGenericFunction), "accepted, errors 1, 6\n");
}

} // namespace
