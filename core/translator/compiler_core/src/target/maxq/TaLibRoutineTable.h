#pragma once

#include "target/maxq/TaRegisters.h"

#include <cstdint>
#include <map>
#include <string>
#include <utility>

class OgAsmLabel;
class OgOutput;

// Runtime-library routine ids. Ids 29 + v are the interrupt dispatch routines
// of vector v (8 to 15 only on MAXQ68), 63 + k the shared epilogues of k bytes.
namespace TaLibRoutineId {
enum : int32_t {
    SC_DIV = 0,
    SS_DIV = 1,
    SL_DIV = 2,
    UC_DIV = 3,
    US_DIV = 4,
    UL_DIV = 5,
    UC_MUL = 6,
    US_MUL = 7,
    UL_MUL = 8,
    F_ADD = 9,
    F_SUB = 10,
    F_MUL = 11,
    F_DIV = 12,
    F_CMP = 13,
    UL_SHL = 14,
    SL_SHR = 15,
    UL_SHR = 16,
    F_F2L = 17,
    F_F2UL = 18,
    F_SL2F = 19,
    F_UL2F = 20,
    CstartInitZero = 21,
    CstartInitCopy = 22,
    CstartInitData8Zero = 23,
    CstartInitData8Copy = 24,
    CstartInitData9Zero = 25,
    CstartInitData9Copy = 26,
    CstartCallCtors = 27,
    CstartCallLowLevelInit = 28,
    Interrupt0 = 29,
    InterruptSavePtr = 45,
    InterruptRestorePtr = 46,
    ReqSaveDP0 = 47,
    ReqSaveDP1 = 48,
    ReqSaveBP = 49,
    UtilMoveDP0 = 50,
    UtilMoveDP0Inc = 51,
    UtilMoveDP0Dec = 52,
    UtilMoveDP1 = 53,
    UtilMoveDP1Inc = 54,
    UtilMoveDP1Dec = 55,
    UtilMoveFP = 56,
    UtilMoveFPInc = 57,
    UtilMoveFPDec = 58,
    FarFuncStub = 59,
    FarFuncStubVarargs = 60,
    UtilFuncStub = 61,
    MoveLong = 62,
    MoveLongC = 63,
    MoveLongL = 64,
    MoveLongB = 65,
    MoveLongW = 66,
    Epilogue4 = 67,
    EpilogueA = 95,
    InitData16Z = 96,
    InitData16I = 97,
    InitData16ID = 98,
    InitData16N = 99,
    InitData16C = 100,
    Count = 101,
};
}

// One routine: its assembler name, the resources it reads its inputs from and
// the resources it may change.
struct TaLibRoutine {
    std::string name;
    TaResourceSet readSet;
    TaResourceSet clobberSet;
};

// The runtime-library routines by id, and one label per routine and output.
class TaLibRoutineTable {
public:
    // The table of the configured core, built on first use.
    static TaLibRoutineTable& Instance();

    explicit TaLibRoutineTable(bool maxq68);
    TaLibRoutineTable(const TaLibRoutineTable&) = delete;
    TaLibRoutineTable& operator=(const TaLibRoutineTable&) = delete;

    bool IsRegistered(int32_t id) const { return routines_.count(id) != 0; }
    // An id that is not registered fails an internal check.
    const TaLibRoutine& Entry(int32_t id) const;
    const char* Name(int32_t id) const { return Entry(id).name.c_str(); }
    TaResourceSet ReadSet(int32_t id) const { return Entry(id).readSet; }
    TaResourceSet ClobberSet(int32_t id) const { return Entry(id).clobberSet; }

    // The routine's label in that output.
    OgAsmLabel* Label(int32_t id, OgOutput* output);
    // The routine as an operand prints it: its label's name in an output, else
    // its table name.
    std::string OperandName(int32_t id, OgOutput* output);

private:
    void Register(int32_t id, std::string name, TaResourceSet readSet = {},
                  TaResourceSet clobberSet = {});

    std::map<int32_t, TaLibRoutine> routines_;
};
