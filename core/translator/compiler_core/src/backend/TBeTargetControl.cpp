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

// An object without memory gets the default memory of its kind: automatic
// objects role 1, constants role 7, other objects role 0 (the fallback of
// every role). A type that gets a memory is checked against the largest
// object size of that memory. The placement rules of the back end (word
// memories, segments, locations) come later.
bool TBeTargetControl::CheckDataDeclaration(PaSymbol*, unsigned, PaDataSymbol* data, bool,
                                            const DiSourcePosition&) {
    PaType* type = data ? data->Type() : nullptr;
    if (!type || type->HasMemoryAttribute())
        return true;
    PaVariableSymbol* variable = data->AsVariableSymbol();
    int kind = data->IsAutomatic() ? 1 : variable && variable->IsReadOnly() ? 7 : 0;
    const TaMemoryAttributeTable::Entry* role = &table_.entries[kind];
    if (!role->set)
        role = &table_.entries[0];
    if (role->set)
        data->SetType(type->WithMemoryAttribute(role->attribute));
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

namespace {

// Pointer conversions the MAXQ target accepts beyond the table's relation,
// as pairs of the memories of the two pointees.
bool MaxqPointerConverts(int from, int to) {
    static const int pairs[][2] = {{4, 6},   {5, 6},   {10, 9},  {12, 11}, {14, 13}, {9, 11},
                                   {10, 12}, {10, 11}, {13, 11}, {14, 12}, {12, 14}};
    for (const auto& pair : pairs)
        if (pair[0] == from && pair[1] == to)
            return true;
    return false;
}

// A memory reaches another through a chain of the relation's pairs (the
// relation has no cycles).
bool Reaches(const TaMemoryAttributeTable& table, int from, int to) {
    if (from == to)
        return true;
    for (const auto& pair : table.second)
        if (pair.first == from && Reaches(table, pair.second, to))
            return true;
    return false;
}

} // namespace

// A pointer converts to one of the same representation, or to one into a
// memory that the pointee's memory reaches.
bool TBeTargetControl::TypesCompatible(const PaType* a, const PaType* b, uint32_t*) {
    if (!a || !b || !a->AsPointer() || !b->AsPointer())
        return true;
    return a->Parst() == b->Parst() || PointerConverts(a->Parst(), b->Parst());
}

namespace {

// The memory that pointers into memories a and b both convert to: b when a
// reaches it, a when b reaches it, else one reached through b's pairs; -1
// when there is none.
int CommonMemory(const TaMemoryAttributeTable& table, int a, int b) {
    if (Reaches(table, a, b))
        return b;
    if (Reaches(table, b, a))
        return a;
    for (const auto& pair : table.second) {
        if (pair.first != b)
            continue;
        int common = CommonMemory(table, a, pair.second);
        if (common >= 0)
            return common;
    }
    return -1;
}

} // namespace

// A pointer to b's pointee in the memory both pointees convert to.
PaType* TBeTargetControl::CompositePointerType(PaType* a, PaType* b, uint32_t*) {
    if (!a || !b || !a->AsPointer() || !b->AsPointer())
        return b;
    const PaTypeToOther& mapper = PaTypeToOther::Instance();
    int from = mapper.MemoryOfPointerParst(a->Parst());
    int to = mapper.MemoryOfPointerParst(b->Parst());
    if (from < 0 || to < 0)
        return nullptr;
    if (from == to)
        return b;
    int common = CommonMemory(table_, from, to);
    PaType* pointee = common >= 0 ? b->ReferencedType() : nullptr;
    if (!pointee)
        return nullptr;
    return pointee->WithoutMemoryAttribute()->WithMemoryAttribute(unsigned(common))
        ->PointerToUnqualified();
}

bool TBeTargetControl::CanReinterpret(const PaType*, const PaType*, uint32_t*) { return true; }

// Unused routines and variables stay until the back end decides.
bool TBeTargetControl::RoutineMayBeRemoved(PaFunctionSymbol*) { return false; }
bool TBeTargetControl::VariableMayBeRemoved(PaVariableSymbol*) { return false; }

bool TBeTargetControl::CallSiteQuery(PaFunctionSymbol*, int) { return false; }
bool TBeTargetControl::CallQuery(PaFunctionSymbol*, int) { return false; }

void* TBeTargetControl::Segment(const char*, int, bool, unsigned, const DiSourcePosition&, bool) {
    return nullptr;
}

// The MAXQ conversions and the memory table's chains of conversion pairs, by
// the memories of the two pointer representations.
bool TBeTargetControl::PointerConverts(uint16_t fromParst, uint16_t toParst) {
    const PaTypeToOther& mapper = PaTypeToOther::Instance();
    int from = mapper.MemoryOfPointerParst(fromParst);
    int to = mapper.MemoryOfPointerParst(toParst);
    if (from < 0 || to < 0)
        return false;
    return MaxqPointerConverts(from, to) || Reaches(table_, from, to);
}

bool TBeTargetControl::HasCompanionRoutine(PaFunctionSymbol*) { return true; }
