#include "optimizer/GoTargetControl.h"

#include "optimizer/GoConstEval.h"
#include "optimizer/GoControllers.h"
#include "optimizer/GoMain.h"
#include "parser/qor_specific/PaSymbolQor.h"
#include "parser/qor_specific/PaTypeQor.h"

#include <string>
#include <vector>

namespace {

using K = GoBackEndKinds;

void Report(const char* location, const char* text) {
    GoCvm::Report(location, text);
}

GoTargetSettings& Settings() {
    return GoMain::Instance().TargetSettings();
}

bool IsInteger(PaType* type) {
    return type && type->AsInteger();
}

// The table test of the default: the target handles the kind on the node's
// type through the type of its first operand.
bool TableAccepts(int32_t kind, GoCvmAdapter node) {
    PaType* addressType = node.HasOp1() ? node.Op1(true).Type() : nullptr;
    return Settings().Supports(GoCvm::UnmapKind(kind), node.Type(), addressType);
}

bool ConstantEquals(GoCvmAdapter node, int32_t value) {
    return node.Kind() == K::kConstant && static_cast<int32_t>(node.Constant(0)) == value;
}

bool FieldTestOfPointer(const GoFieldTest& test) {
    GoCvmAdapter parent = test.adapter.Parent(false);
    if (parent.Kind() == K::kPointerPlus && parent.HasOp2() &&
        parent.Op2(false).Kind() == K::kConstant) {
        if (static_cast<int32_t>(parent.Op2(false).Constant(0)) != test.offset)
            return false;
        parent = parent.Parent(false);
    }
    if (parent.Kind() != K::kLoad && parent.Kind() != K::kStore)
        return false;
    PaType* accessed = parent.Type();
    int64_t size = accessed ? static_cast<int64_t>(accessed->Size()) : -1;
    if (size != test.sizeOrMask && size != -static_cast<int64_t>(test.sizeOrMask))
        return false;
    return TableAccepts(test.kind, test.adapter);
}

bool FieldTestOfInteger(const GoFieldTest& test) {
    GoCvmAdapter parent = test.adapter.Parent(false);
    int32_t expected;
    if (parent.Kind() == K::kGe)
        expected = 1;
    else if (parent.Kind() == K::kEqual || parent.Kind() == K::kNotEqual)
        expected = 0;
    else
        return false;
    if (!parent.HasOp2() || !ConstantEquals(parent.Op2(false), expected))
        return false;
    if (!TableAccepts(test.kind, test.adapter))
        return false;
    if (test.sizeOrMask == -1)
        return true;
    PaType* type = test.adapter.Type();
    if (type->IsPlainInteger())
        return false;
    switch (type->SsTypeByteProperty()) {
    case 8:
        return test.sizeOrMask == 0xFF;
    case 16:
        return test.sizeOrMask == 0xFFFF;
    case 32:
        return test.sizeOrMask == -1;
    default:
        return false;
    }
}

} // namespace

int32_t GoClusterKeyOfSegment(const char* name) {
    static std::vector<std::string> names;
    for (size_t i = 0; i < names.size(); ++i) {
        if (names[i] == name)
            return static_cast<int32_t>(i);
    }
    names.push_back(name);
    return static_cast<int32_t>(names.size() - 1);
}

GoTargetControlAdvanced* GoTargetControl::CreateAdvanced(PaSymbol* function, bool sizeGoal,
                                                         int level) {
    return new GoTargetControlAdvanced(*this, function, sizeGoal, level);
}

int32_t GoTargetControl::MisalignedMethod(int32_t, int32_t) {
    return 1;
}

int32_t GoTargetControl::IndirectOffsetRangeOf(GoCvmAdapter access, PaSymbol* function) {
    return IndirectOffsetRange(access.Type(), function);
}

int32_t GoTargetControl::IndirectOffsetRange(PaType*, PaSymbol*) {
    Report("GoTargetControl::IndirectOffsetRange",
           "Must override this if enabling eitherCSE Pointer ranges or static clustering.");
    return 0;
}

int32_t GoTargetControl::ClusterKey(PaSymbol* symbol, const BeSegmentSnapshot* snapshot) {
    const char* location = "GoTargetControl::ClusterKey";
    if (!symbol->IsDefined())
        Report(location, "Symbol not defined");
    PaVariableSymbol* variable = symbol->AsVariableSymbol();
    if (!variable) {
        Report(location, "Non variable symbol");
        return -3;
    }
    PaType* type = variable->Type();
    if (!type || !type->AsData())
        Report(location, "No data type");
    if (variable->HasAttributeNoInit()) {
        const char* name = GoMain::Instance().BackEndSegmentName(variable, snapshot, true);
        return name ? GoClusterKeyOfSegment(name) : -1;
    }
    if (!variable->IsReadOnly())
        return -3;
    const char* name = GoMain::Instance().BackEndSegmentName(variable, snapshot, false);
    return name ? GoClusterKeyOfSegment(name) : -2;
}

uintptr_t GoTargetControl::Query6(uintptr_t, uintptr_t) {
    return 0;
}

uintptr_t GoTargetControl::Pass7(uintptr_t a, uintptr_t, uintptr_t) {
    return a;
}

GoCseController* GoTargetControl::CreateCseController(GoGcseRecords* records,
                                                      GoCvmAdapterQuery* query,
                                                      GoTargetControlAdvanced* control) {
    return new GoCseController(records, query, control);
}

bool GoTargetControl::IsSpecialCallee(PaSymbol* function, uintptr_t& out) {
    out = 0;
    return FunctionAccepts(function, 0);
}

bool GoTargetControl::SearchesArgument(uintptr_t, int32_t) {
    return false;
}

bool GoTargetControl::UsesStaticClustering() {
    return false;
}

uint8_t GoTargetControl::HasMemoryOperators() {
    return Settings().HasMemoryOperators();
}

uint8_t GoTargetControl::HasBitFieldOperators() {
    return Settings().HasBitFieldOperators();
}

bool GoTargetControl::AcceptsExpression(int32_t kind, GoCvmAdapter node) {
    return TableAccepts(kind, node);
}

bool GoTargetControl::AcceptsOperation(int32_t kind, PaType* valueType, PaType* addressType) {
    return Settings().Supports(GoCvm::UnmapKind(kind), valueType, addressType);
}

bool GoTargetControl::AcceptsTypedOperation(int32_t kind, GoCvmAdapter, PaType* resultType,
                                            PaType* operandType) {
    return AcceptsOperation(kind, resultType, operandType);
}

bool GoTargetControl::AllowsCompoundAssignment() {
    return false;
}

bool GoTargetControl::OptionFlag6(GoCvmAdapter, GoCvmAdapter, int32_t) {
    return Settings().DefaultSwitches().Get(6) != 0;
}

bool GoTargetControl::RewritesOperators() {
    return false;
}

uint32_t GoTargetControl::MemoryForConstants() {
    Report("GoTargetControl::MemoryForConstants", "Must override this function!");
    return 0;
}

bool GoTargetControl::RewriteQuery(GoCvmAdapter, PaSymbol*&, PaType*&, int&, int&, int&, uint8_t&) {
    return false;
}

bool GoTargetControl::FunctionAccepts(PaSymbol* function, int number) {
    PaFunctionSymbol* symbol = function ? function->AsFunctionSymbol() : nullptr;
    return symbol && symbol->TargetAcceptsCall(number);
}

bool GoTargetControl::Query17(uintptr_t, uintptr_t) {
    return false;
}

uintptr_t GoTargetControl::Query18() {
    return 0;
}

uintptr_t GoTargetControl::Pass19(uintptr_t a, uintptr_t) {
    return a;
}

bool GoTargetControl::NoEarlyCallTemporaries(uintptr_t, uintptr_t) {
    return Settings().DefaultSwitches().Get(6) != 0;
}

bool GoTargetControl::IsCheapMulDiv(GoCvmAdapter node) {
    PaType* type = node.Type();
    if (!IsInteger(type))
        return false;
    if (node.Kind() == K::kMul)
        return true;
    if (node.Kind() == K::kDiv)
        return !type->IsPlainInteger();
    return false;
}

bool GoTargetControlAdvanced::AcceptsQMarkValue(GoCvmAdapter first, GoCvmAdapter second,
                                                 PaType* type) {
    GoExprCvm* a = first.Node() ? first.Node()->AsExpr() : nullptr;
    GoExprCvm* b = second.Node() ? second.Node()->AsExpr() : nullptr;
    if (!a || !b)
        return false;
    if (a->AsConst() && b->AsConst() && !GoIsBoolType(a->Type()) && !GoIsBoolType(b->Type()))
        return true;
    return a->Type()->Size() >= type->Size();
}

bool GoTargetControl::SupportsAutoModify() {
    return true;
}

bool GoTargetControl::AcceptsAutoModify(GoCvmAdapter, int32_t, int32_t, int32_t) {
    return false;
}

bool GoTargetControl::AcceptsFieldTest(const GoFieldTest& test, PaSymbol*) {
    PaType* type = test.adapter.Type();
    if (type && type->AsPointer())
        return FieldTestOfPointer(test);
    if (IsInteger(type))
        return FieldTestOfInteger(test);
    return false;
}

uintptr_t GoTargetControl::Pass24(uintptr_t a) {
    return a;
}

bool GoTargetControl::KeepsOffsetInAddress(GoCvmAdapter) {
    return false;
}

bool GoTargetControl::AcceptsNarrowType(GoCvmAdapter, PaType*) {
    return true;
}

bool GoTargetControl::Query27(uintptr_t, PaType*) {
    return true;
}

bool GoTargetControl::Query28(uintptr_t, uintptr_t) {
    return false;
}

bool GoTargetControl::Query29() {
    return false;
}

bool GoTargetControl::AcceptsQMark(GoCvmAdapter, GoCvmAdapter, GoCvmAdapter, PaType*&,
                                   GoCvmAdapterQuery*) {
    return false;
}

bool GoTargetControl::IsConstantInRange(GoCvmAdapter a, GoCvmAdapter b, PaType* type) {
    if (a.Kind() == K::kConstant && b.Kind() == K::kConstant && !GoIsBoolType(a.Type()))
        return true;
    PaType* data = a.Type() ? a.Type()->AsData() : nullptr;
    if (!data || !data->Size())
        return false;
    return type && data->Size() >= type->Size();
}

bool GoTargetControl::SplitsBooleanTest(GoCvmAdapter comparison, GoCvmAdapterQuery* query) {
    return query->ShiftWeight(comparison) > 0;
}

bool GoTargetControl::BranchesBooleanValue(GoCvmAdapter value, GoCvmAdapterQuery* query) {
    return query->ShiftWeight(value) > 0;
}

GoInductionController* GoTargetControl::CreateInductionController() {
    return new GoInductionControllerImpl;
}

PaType* GoTargetControl::NewCounterType(GoCvmAdapter candidate) {
    PaType* type = candidate.Type();
    return type ? type->Unqualified() : nullptr;
}

bool GoTargetControl::AcceptsType(PaType*) {
    return true;
}

bool GoTargetControl::AcceptsSymbolType(PaSymbol* symbol) {
    return AcceptsType(symbol->Type());
}

uintptr_t GoTargetControl::Pass37(uintptr_t a, uintptr_t, uintptr_t, uintptr_t) {
    return a;
}

uintptr_t GoTargetControl::Pass38(uintptr_t a, uintptr_t) {
    return a;
}

uintptr_t GoTargetControl::Pass39(uintptr_t a, uintptr_t) {
    return a;
}

PaSymbol* GoTargetControlAdvanced::GetUnalignedAccessIntrinsic(GoCvmAdapter, PaType*, PaType*) {
    Report("GoTargetControlAdvanced::GetUnalignedAccessIntrinsic", "Must override this function!");
    return nullptr;
}

bool GoTargetControlAdvanced::ClampRoutine(PaSymbol*&, GoCvmAdapter, GoCvmAdapter, int64_t,
                                           int64_t) {
    return false;
}

GoUnrollController* GoTargetControlAdvanced::CreateUnrollController(int32_t factor,
                                                                    GoFunction* function,
                                                                    uint8_t flag) {
    GoTargetSettings& settings = Settings();
    return new GoUnrollController(factor, settings.UnrollBudget(function) / 2,
                                  settings.UnrollFactorLimit(function), flag);
}
