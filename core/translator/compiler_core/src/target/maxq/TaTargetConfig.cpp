#include "target/maxq/TaTargetConfig.h"

#include "codegen/CgAddress.h"
#include "target/maxq/TaCommandLine.h"
#include "util/GeCheck.h"
#include "util/GeStream.h"

#include <utility>
#include <vector>

TaTargetConfig* TaTargetConfig::Instance = nullptr;

TaTargetConfig::TaTargetConfig(const TaCommandLine& c)
    : core(c.GetCore()), double64(false), accumulatorCount(c.GetAccumulatorCount()),
      stackDepth(c.GetStackDepth()), fastcall(c.IsFastcall()), noFastcall(c.IsNoFastcall()),
      smallDataModel(c.IsSmallDataModel()), largeDataModel(c.IsLargeDataModel()),
      constInCode(c.IsPlaceConstInCode()), smallCodeModel(c.IsSmallCodeModel()),
      largeCodeModel(c.IsLargeCodeModel()), noEbk(c.IsNoEbk()), cmpSetsC(c.IsCmpSetsC()),
      noCrossCall(c.IsNoCrossCall()) {
    (void)stackDepth;
    (void)noEbk;
    Instance = this;
}

int32_t TaSegmentGroup::SegmentZ() const {
    switch (group_) {
    case 0: return 5;
    case 1: return 13;
    case 2: return 18;
    }
    GeCheck(false, "Unexpected segment group.");
    return 0;
}

std::string TaSegmentGroup::Name() const {
    switch (group_) {
    case 0: return "DATA16";
    case 1: return "DATA8";
    case 2: return "DATA9";
    }
    GeCheck(false, "Unexpected segment group");
    return "???";
}

std::string TaVersionText() {
    return IntToString(2) + "." + IntToString(3) + IntToString(0) + "." + IntToString(1) + "." +
           IntToString(40002);
}

const std::string& TaPreincludeText() {
    static const std::string text = [] {
        std::string t = "#ifndef __PREINC_H\n#define __PREINC_H\n#ifdef __cplusplus\nextern \"C\" "
                        "{\n#endif\n#pragma language=extended\n";
        const char* const functions[][2] = {
            {"_Mul32u", "unsigned long"}, {"_Mul32s", "signed long"},
            {"_Div32u", "unsigned long"}, {"_Div32s", "signed long"},
            {"_Mod32u", "unsigned long"}, {"_Mod32s", "signed long"},
        };
        for (const auto& f : functions) {
            std::string type = f[1];
            t += type + " " + f[0] + "(" + type + ", " + type + ");\n";
        }
        t += "#pragma language=default\n#ifdef __cplusplus\n}\n#endif\n#endif\n";
        return t;
    }();
    return text;
}

namespace {

// Function symbol and its replacement, in the order the entries were made.
std::vector<std::pair<PaSymbol*, PaSymbol*>>& RoutineMap() {
    static std::vector<std::pair<PaSymbol*, PaSymbol*>> map;
    return map;
}

} // namespace

PaSymbol* LookupRoutineSymbol(PaSymbol* symbol) {
    for (const auto& entry : RoutineMap())
        if (entry.first == symbol)
            return entry.second;
    return nullptr;
}

CgAddress RedirectCallTarget(const CgAddress& address) {
    PaSymbol* symbol = address.GetSymbol();
    PaSymbol* mapped = symbol ? LookupRoutineSymbol(symbol) : nullptr;
    if (!mapped)
        return address;
    return CgAddress::MakeSymbolNoSize(mapped, address.GetType(), 0, 1, address.GetFlagB());
}
