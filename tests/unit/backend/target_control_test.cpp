// The MAXQ target control's answers about the functions of a C unit: which
// are intrinsics.

#include "backend/TBeTargetControl.h"
#include "backend/unit_pipeline.h"
#include "parser/qor_specific/PaQor.h"
#include "parser/qor_specific/PaTypeQor.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>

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

const size_t kIntrinsics =
    Register("__intrinsic void __disable_interrupt(void);\n"
             "__intrinsic unsigned short __swap_bytes(unsigned short);\nvoid g(void);\n",
             {}, DescribeMemories);

TEST(TargetControl, IntrinsicsAreFoundInTheMaxqTable) {
    EXPECT_EQ(Result(kIntrinsics),
              "__disable_interrupt intrinsic 1\n__swap_bytes intrinsic 4\ng plain\n");
}

} // namespace
