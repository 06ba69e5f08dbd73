// Stand-in: the MAXQ back end's target control (see TBeTargetControl.h).
#include "backend/TBeTargetControl.h"

#include "parser/PaTypeToOther.h"
#include "parser/qor_specific/PaSymbolQor.h"
#include "parser/qor_specific/PaTypeQor.h"

TBeTargetControl::TBeTargetControl(void*, const TaMemoryAttributeTable& table, bool)
    : table_(table) {}

PaType* TBeTargetControl::ApplyMemory(PaType* type, unsigned memory, const DiSourcePosition&) {
    return type ? type->WithMemoryAttribute(memory) : nullptr;
}

PaType* TBeTargetControl::ApplyFunctionTypeAttribute(PaType* type, unsigned,
                                                     const DiSourcePosition&) {
    return type;
}

PaType* TBeTargetControl::ApplyDataTypeAttribute(PaType* type, unsigned, const DiSourcePosition&) {
    return type;
}

PaType* TBeTargetControl::ApplyInterrupt(PaType* type, const DiSourcePosition&) { return type; }
PaType* TBeTargetControl::ApplyTrap(PaType* type, const DiSourcePosition&) { return type; }
PaType* TBeTargetControl::ApplyMonitor(PaType* type, const DiSourcePosition&) { return type; }
PaType* TBeTargetControl::ApplyTask(PaType* type, const DiSourcePosition&) { return type; }

PaType* TBeTargetControl::OkToPointTo(PaType* type, const DiSourcePosition&) {
    return type ? type->PointerToUnqualified() : nullptr;
}

PaType* TBeTargetControl::SegmentType(const char*, PaType* type, const DiSourcePosition&) {
    return type;
}

// An object without memory goes to the default memory of its kind: role 1
// for automatic objects, else role 0.
bool TBeTargetControl::CheckDataDeclaration(PaSymbol*, unsigned, PaDataSymbol* data, bool,
                                            const DiSourcePosition&) {
    PaType* type = data ? data->Type() : nullptr;
    if (!type || type->HasMemoryAttribute())
        return true;
    const TaMemoryAttributeTable::Entry& role = table_.entries[data->IsAutomatic() ? 1 : 0];
    if (role.set)
        data->SetType(type->WithMemoryAttribute(role.attribute));
    return true;
}

bool TBeTargetControl::CheckRoutineDeclaration(PaFunctionSymbol*, const DiSourcePosition&) {
    return true;
}

bool TBeTargetControl::CheckInitializer(PaDataSymbol*, const DiSourcePosition&) { return true; }

unsigned TBeTargetControl::RequiredAlignment(PaDataSymbol*) { return 1; }

bool TBeTargetControl::CheckCallWithCallee(PaFunctionSymbol*, PaType*, const DiSourcePosition&,
                                           PaFunctionSymbol*) {
    return true;
}

bool TBeTargetControl::CheckCall(PaFunctionSymbol*, PaType*, const DiSourcePosition&) {
    return true;
}

bool TBeTargetControl::TypesCompatible(const PaType*, const PaType*, uint32_t*) { return true; }

PaType* TBeTargetControl::CompositePointerType(PaType* a, PaType*, uint32_t*) { return a; }

bool TBeTargetControl::CanReinterpret(const PaType*, const PaType*, uint32_t*) { return true; }

// Unused routines and variables stay until the back end decides.
bool TBeTargetControl::RoutineMayBeRemoved(PaFunctionSymbol*) { return false; }
bool TBeTargetControl::VariableMayBeRemoved(PaVariableSymbol*) { return false; }

bool TBeTargetControl::CallSiteQuery(PaFunctionSymbol*, int) { return false; }
bool TBeTargetControl::CallQuery(PaFunctionSymbol*, int) { return false; }

void* TBeTargetControl::Segment(const char*, int, bool, unsigned, const DiSourcePosition&, bool) {
    return nullptr;
}

// The memory table's conversion pairs, by the memories of the two pointer
// representations.
bool TBeTargetControl::PointerConverts(uint16_t fromParst, uint16_t toParst) {
    const PaTypeToOther& mapper = PaTypeToOther::Instance();
    int from = mapper.MemoryOfPointerParst(fromParst);
    int to = mapper.MemoryOfPointerParst(toParst);
    if (from < 0 || to < 0)
        return false;
    return table_.second.count({uint16_t(from), uint16_t(to)}) != 0;
}

bool TBeTargetControl::HasCompanionRoutine(PaFunctionSymbol*) { return true; }
