#include "backend/TBeTargetControl.h"

#include "console/MsConsole.h"
#include "parser/qor_specific/PaSymbolQor.h"
#include "parser/qor_specific/PaTypeQor.h"
#include "target/maxq/TaDiagnostics.h"
#include "target/maxq/TaIntrinsicHandler.h"

#include <array>
#include <cstring>

namespace {

// MAXQ memory attributes.
constexpr unsigned kIo = 2;
constexpr unsigned kNearFunc = 4;
constexpr unsigned kFarFunc = 5;
constexpr unsigned kGenFunc = 6;
constexpr unsigned kData8 = 9;
constexpr unsigned kData8Int = 10;
constexpr unsigned kData16Int = 12;
constexpr unsigned kCptrInt = 14;

// A data type that lives in word memory: alignment 2, and no structure or
// union, not even as the elements of an array.
bool IsWordType(PaType* type) {
    type = type ? type->Unqualified() : nullptr;
    if (!type || !type->AsData() || type->Alignment() != 2)
        return false;
    PaType* element = type;
    while (element && element->AsArray())
        element = element->ReferencedType();
    return element && !element->AsStructure();
}

// The word variant of a data memory; -1 for a memory that has none.
int WordVariant(unsigned memory) {
    switch (memory) {
    case 9:
        return 10;
    case 11:
        return 12;
    case 13:
        return 14;
    default:
        return -1;
    }
}

// The type in the memory, replacing the one it has.
PaType* InMemory(PaType* type, unsigned memory) {
    if (type->HasMemoryAttribute())
        type = type->WithoutMemoryAttribute();
    return type->WithMemoryAttribute(memory);
}

// A word type in its word memory: the word variant of its explicit memory,
// else __cptr_int for a constant placed in code, else the fallback; null when
// the explicit memory has no word variant.
PaType* InWordMemory(PaType* type, bool constantInCode, unsigned fallback) {
    int word = int(fallback);
    if (type->HasMemoryAttribute())
        word = WordVariant(type->MemoryAttribute());
    else if (constantInCode)
        word = int(kCptrInt);
    return word >= 0 ? InMemory(type, unsigned(word)) : nullptr;
}

DiSourceRange At(const DiSourcePosition& position) { return DiSourceRange(position, position); }

// The vectors used so far in the compilation, each with the function that
// took it (a redeclaration of that function takes it again).
std::array<PaFunctionSymbol*, 16>& UsedVectors() {
    static std::array<PaFunctionSymbol*, 16> used{};
    return used;
}

bool IsLowLevelInit(PaFunctionSymbol* function) {
    const char* name = function->Name();
    return name && std::strcmp(name, "__low_level_init") == 0;
}

} // namespace

TBeTargetControl::TBeTargetControl(TtIntrinsicHandler* intrinsics,
                                   const TaMemoryAttributeTable& table, bool segmentPragmas,
                                   const TaTargetConfig* config)
    : BeTargetControl(table, segmentPragmas), intrinsics_(intrinsics), config_(config) {}

bool TBeTargetControl::IsIntrinsic(PaSymbol* function, int32_t& id) {
    if (!function)
        return false;
    TtIntrinsicHandler& table = intrinsics_ ? *intrinsics_ : TaIntrinsicHandler::Instance();
    return table.IsIntrinsic(function, id);
}

const TaTargetConfig& TBeTargetControl::Config() const {
    return config_ ? *config_ : *TaTargetConfig::Instance;
}

// On MAXQ68 a small automatic object takes a whole word.
unsigned TBeTargetControl::RequiredAlignment(PaDataSymbol* data) {
    if (!data || !data->Type())
        return 1;
    PaType* type = data->Type();
    if (Config().IsMaxq68() && data->IsAutomatic() && type->AsData())
        return type->Size() <= 1 ? 2 : type->Alignment();
    return unsigned(data->Alignment());
}

bool TBeTargetControl::AssignDefaultDataAttribute(PaDataSymbol* object, unsigned flag,
                                                  const DiSourcePosition& position) {
    PaType* type = object->Type();
    PaVariableSymbol* variable = object->AsVariableSymbol();
    bool located = variable && variable->HasAbsoluteAddress();
    bool constant = variable && variable->IsReadOnly();
    bool hasMemory = type->HasMemoryAttribute();
    unsigned memory = hasMemory ? type->MemoryAttribute() : 0;

    if (hasMemory && memory == kIo) {
        if (!located)
            return false;
        if (!variable->HasAttributeNoInit())
            variable->SetAttributeNoInit();
        if (variable->AbsoluteAddress() > 1023)
            return false;
    }
    if (located && constant && !Config().IsConstInCode())
        ReportTaDiagnostic(At(position), 17);
    if (hasMemory && (memory == kData8 || memory == kData8Int)) {
        if (located && variable->AbsoluteAddress() > 255)
            ReportTaDiagnostic(At(position), 8);
        if (type->IsConst())
            ReportTaDiagnostic(At(position), 10);
    }
    // Automatic objects go to the base as they are: their memory is the
    // stack's, and a memory of their own is refused there.
    if (IsWordType(type) && !object->IsAutomatic()) {
        unsigned fallback = Config().IsSmallDataModel() ? kData8Int : kData16Int;
        if (PaType* word = InWordMemory(type, constant && Config().IsConstInCode(), fallback))
            object->SetType(word);
    }
    return BeTargetControl::AssignDefaultDataAttribute(object, flag, position);
}

bool TBeTargetControl::CheckFunctionDeclaration(PaFunctionSymbol* function,
                                                const DiSourcePosition& position) {
    if (IsLowLevelInit(function))
        function->SetAttribute1();
    if (!BeTargetControl::CheckFunctionDeclaration(function, position))
        return false;
    PaType* type = function->Type();
    if (IsInterrupt(type))
        CheckVectors(function, position);
    else if (function->HasVectors())
        return false;
    unsigned memory = type->HasMemoryAttribute() ? type->MemoryAttribute() : 0;
    if (memory == kGenFunc)
        ReportTaDiagnostic(At(position), 2);
    if (memory == kFarFunc && !(IsLowLevelInit(function) && !IsInterrupt(type)))
        ReportTaDiagnostic(At(position), 1);
    if (memory == kFarFunc && Config().IsLargeCodeModel()) {
        ReportTaDiagnostic(At(position), 11);
        function->SetType(type->WithMemoryAttribute(kNearFunc));
    }
    return true;
}

// Each vector must exist on the core and be taken by one function only;
// vectors beyond the table's 16 are never recorded.
void TBeTargetControl::CheckVectors(PaFunctionSymbol* function, const DiSourcePosition& position) {
    std::array<PaFunctionSymbol*, 16>& used = UsedVectors();
    for (const auto& vector : function->Vectors()) {
        uint64_t v = uint64_t(vector.first) | (uint64_t(vector.second) << 32);
        if (Config().IsMaxq68() ? v > 15 : (v > 7 || v == 6))
            ReportTaDiagnostic(At(position), Config().IsMaxq68() ? 5 : 4);
        if (v >= used.size())
            continue;
        if (used[v] && used[v] != function)
            ReportTaDiagnostic(At(position), 7);
        else
            used[v] = function;
    }
    function->SetAttribute1();
}

// The MAXQ pairs, also chained: a __cptr_int pointer reaches __data16
// through __cptr, as a pointer to a constant int placed in code becomes a
// pointer to const int.
bool TBeTargetControl::PointerConversionAllowed(int fromMemory, int toMemory) {
    static const int pairs[][2] = {{4, 6},   {5, 6},   {10, 9},  {12, 11}, {14, 13}, {9, 11},
                                   {10, 12}, {10, 11}, {13, 11}, {14, 12}, {12, 14}};
    if (BeTargetControl::PointerConversionAllowed(fromMemory, toMemory))
        return true;
    if (fromMemory < 0 || fromMemory > 15)
        return false;
    // A memory already visited is not followed again.
    unsigned seen = 1u << fromMemory;
    int queue[16];
    int head = 0, tail = 0;
    queue[tail++] = fromMemory;
    while (head < tail) {
        int from = queue[head++];
        for (const auto& pair : pairs) {
            if (pair[0] != from || (seen & (1u << pair[1])))
                continue;
            if (pair[1] == toMemory || BeTargetControl::PointerConversionAllowed(pair[1], toMemory))
                return true;
            seen |= 1u << pair[1];
            queue[tail++] = pair[1];
        }
    }
    return false;
}

// A byte pointer to void, or to a word type (the address of an automatic
// int or of a structure's int member), holds an even address: it converts
// as a pointer into the word variant of its memory would, as C converts
// void pointers implicitly.
bool TBeTargetControl::TypesCompatible(const PaType* a, const PaType* b, uint32_t* option) {
    PaType* from = a && a->AsPointer() ? a->ReferencedType() : nullptr;
    PaType* to = b && b->AsPointer() ? b->ReferencedType() : nullptr;
    if (from && to && !from->AsFunction() && !to->AsFunction() && from->HasMemoryAttribute() &&
        to->HasMemoryAttribute() && IsWordType(to) &&
        (from->Unqualified()->AsVoid() || IsWordType(from))) {
        int word = WordVariant(from->MemoryAttribute());
        if (word >= 0 && PointerConversionAllowed(word, int(to->MemoryAttribute())))
            return true;
    }
    return BeTargetControl::TypesCompatible(a, b, option);
}

// __io objects are reached by their addresses alone: no pointer points to
// them. A pointer to a word type points into word memory.
PaType* TBeTargetControl::DataPointerTarget(PaType* type) {
    if (type->HasMemoryAttribute() && type->MemoryAttribute() == kIo)
        return nullptr;
    bool constantInCode = type->IsConst() && Config().IsConstInCode();
    if (PaType* word = IsWordType(type) ? InWordMemory(type, constantInCode, kData16Int) : nullptr)
        return word;
    return BeTargetControl::DataPointerTarget(type);
}

namespace {

PaType* PointedToFunction(const PaType* pointer) {
    PaType* pointee = pointer && pointer->AsPointer() ? pointer->ReferencedType() : nullptr;
    return pointee && pointee->AsFunction() ? pointee : nullptr;
}

} // namespace

namespace {

bool PointsIntoIo(const PaType* pointer) {
    PaType* target = pointer && pointer->AsPointer() ? pointer->ReferencedType() : nullptr;
    return target && target->HasMemoryAttribute() && target->MemoryAttribute() == kIo;
}

} // namespace

// A cast between pointers to functions that changes the pointer type of a
// parameter is allowed, with a warning: the callee then reads its argument
// through another kind of pointer. The __io space has no data address, so a
// pointer into it casts only to another pointer into it.
bool TBeTargetControl::CheckPointerCast(const PaType* first, const PaType* second,
                                        MsMessageId* message) {
    if (PointsIntoIo(first) != PointsIntoIo(second))
        return false;
    PaType* from = PointedToFunction(first);
    PaType* to = PointedToFunction(second);
    unsigned count = from && to ? from->ParamCount() : 0;
    if (count != 0 && count == to->ParamCount()) {
        for (unsigned i = 0; i < count; ++i) {
            PaType* parameter = from->ParamType(i);
            if (parameter && parameter->AsPointer() && !parameter->IsIdentical(to->ParamType(i))) {
                if (message)
                    *message = MsMessageId('T', 'a', 13);
                return true;
            }
        }
    }
    return BeTargetControl::CheckPointerCast(first, second, message);
}

namespace {

bool PointsToFarFunction(const PaType* pointer) {
    PaType* function = PointedToFunction(pointer);
    return function && function->HasMemoryAttribute() && function->MemoryAttribute() == kFarFunc;
}

} // namespace

bool TBeTargetControl::FunctionPointersCompatible(const PaType* a, const PaType* b) {
    return PointsToFarFunction(a) == PointsToFarFunction(b);
}

int TBeTargetControl::SegmentPragmaGetDefaultMattr(bool) {
    int memory = Entry(kOtherFlagged);
    return memory >= 0 ? memory : Entry(kDataObject);
}
