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

// Type attributes are taken as they are given: the type gets the attribute.
PaType* TBeTargetControl::ApplyFunctionTypeAttribute(PaType* type, unsigned n,
                                                     const DiSourcePosition&) {
    return type ? type->WithExtendedAttribute(n) : nullptr;
}

PaType* TBeTargetControl::ApplyDataTypeAttribute(PaType* type, unsigned n, const DiSourcePosition&) {
    return type ? type->WithAttribute(n) : nullptr;
}

PaType* TBeTargetControl::ApplyInterrupt(PaType* type, const DiSourcePosition&) {
    return type ? type->WithAttribute0() : nullptr;
}
PaType* TBeTargetControl::ApplyTrap(PaType* type, const DiSourcePosition&) {
    return type ? type->WithAttribute2() : nullptr;
}
PaType* TBeTargetControl::ApplyMonitor(PaType* type, const DiSourcePosition&) {
    return type ? type->WithAttribute1() : nullptr;
}
PaType* TBeTargetControl::ApplyTask(PaType* type, const DiSourcePosition&) {
    return type ? type->WithAttribute3() : nullptr;
}

// A pointee without memory is in the default memory of pointers to its kind:
// role 8 for functions, role 15 for data.
PaType* TBeTargetControl::OkToPointTo(PaType* type, const DiSourcePosition&) {
    if (!type)
        return nullptr;
    PaType* pointee = type;
    if (!type->HasMemoryAttribute()) {
        const TaMemoryAttributeTable::Entry& role = table_.entries[type->AsFunction() ? 8 : 15];
        if (role.set)
            pointee = type->WithMemoryAttribute(role.attribute);
    }
    return pointee->PointerToUnqualified();
}

PaType* TBeTargetControl::SegmentType(const char*, PaType* type, const DiSourcePosition&) {
    return type;
}

// An automatic object without memory goes to the memory of role 1. Objects
// of static storage keep the type they were declared with, so that their
// redeclarations still match; the back end's placement rules come later.
bool TBeTargetControl::CheckDataDeclaration(PaSymbol*, unsigned, PaDataSymbol* data, bool,
                                            const DiSourcePosition&) {
    PaType* type = data ? data->Type() : nullptr;
    if (!type || type->HasMemoryAttribute() || !data->IsAutomatic())
        return true;
    const TaMemoryAttributeTable::Entry& role = table_.entries[1];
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

// A pointer converts to one of the same representation, or to one into a
// memory that the table lets it convert to.
bool TBeTargetControl::TypesCompatible(const PaType* a, const PaType* b, uint32_t*) {
    if (!a || !b || !a->AsPointer() || !b->AsPointer())
        return true;
    uint16_t from = a->Parst();
    uint16_t to = b->Parst();
    return from == to || PointerConverts(from, to);
}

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
