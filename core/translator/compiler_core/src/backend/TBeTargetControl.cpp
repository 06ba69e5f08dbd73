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

bool TBeTargetControl::PointerConversionAllowed(int fromMemory, int toMemory) {
    static const int pairs[][2] = {{4, 6},   {5, 6},   {10, 9},  {12, 11}, {14, 13}, {9, 11},
                                   {10, 12}, {10, 11}, {13, 11}, {14, 12}, {12, 14}};
    for (const auto& pair : pairs)
        if (pair[0] == fromMemory && pair[1] == toMemory)
            return true;
    return BeTargetControl::PointerConversionAllowed(fromMemory, toMemory);
}

// __io objects are reached by their addresses alone: no pointer points to
// them.
PaType* TBeTargetControl::DataPointerTarget(PaType* type) {
    bool hasMemory = type->HasMemoryAttribute();
    if (hasMemory && type->MemoryAttribute() == kIo)
        return nullptr;
    return BeTargetControl::DataPointerTarget(type);
}

namespace {

PaType* PointedToFunction(const PaType* pointer) {
    PaType* pointee = pointer && pointer->AsPointer() ? pointer->ReferencedType() : nullptr;
    return pointee && pointee->AsFunction() ? pointee : nullptr;
}

} // namespace

// A cast between pointers to functions that changes the pointer type of a
// parameter is allowed, with a warning: the callee then reads its argument
// through another kind of pointer.
bool TBeTargetControl::CheckPointerCast(const PaType* first, const PaType* second,
                                        MsMessageId* message) {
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
