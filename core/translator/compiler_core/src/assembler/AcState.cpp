#include "assembler/AcState.h"

#include "assembler/AcInput.h"
#include "assembler/AcInputSymbol.h"
#include "assembler/AcItemList.h"
#include "assembler/AcModuleHandler.h"

#include <memory>

namespace {
std::unique_ptr<AcState>& TheState() {
    static std::unique_ptr<AcState> state;
    return state;
}
} // namespace

AcState::AcState(const AsSettingsConcrete& s, AcSegmentHandler* segments, AoPelix* output)
    : inputSymbol(new AcInputSymbol), items(new AcItemList), segmentHandler(segments),
      input(new AcInput), objectOutput(output), moduleHandler(new AcModuleHandler), settings(s) {}

AcState::~AcState() {
    delete inputSymbol;
    delete items;
    delete input;
    delete moduleHandler;
}

AcState* AcGetState() { return TheState().get(); }

void AcCreateState(const AsSettingsConcrete& settings, AcSegmentHandler* segmentHandler,
                   AoPelix* objectOutput) {
    TheState() = std::make_unique<AcState>(settings, segmentHandler, objectOutput);
}

void SettingsSetWord(AsSettingsConcrete& settings, uint32_t value) { settings.optionWord = value; }
