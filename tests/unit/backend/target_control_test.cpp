// The MAXQ target control's answers to declarations of a C unit: the memory
// each file-scope object gets (word memories for 2-aligned objects that are
// no structures), the memory pointers point into, and which functions are
// intrinsics.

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
        // The runtime routines the front end declares itself.
        std::string name = symbol->Name();
        if (name.size() > 1 && name[0] == '_' && name[1] != '_')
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

} // namespace
