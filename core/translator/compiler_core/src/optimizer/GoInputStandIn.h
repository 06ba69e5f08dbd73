#pragma once

// Stand-in for the optimizer main until it is built: takes the module the
// bridge hands over, frees its functions, and at the end of a module without
// errors reports that code generation is not available yet, with the numbers
// of data objects and functions it got.

#include "optimizer/GoInput.h"

class GoInputStandIn : public GoInput {
public:
    static GoInputStandIn& Instance();

    void StartModule(const OgModuleRecord& module) override;
    void DataObject(PaSymbol* symbol, uint32_t value,
                    const std::vector<PaSymbol*>& references) override;
    void Function(PaSymbol* symbol, GoEnterCvm* entry, const std::vector<PaSymbol*>& parameters,
                  uint32_t value, const std::vector<PaSymbol*>& references, uint8_t unused,
                  uint8_t flag) override;
    void EndModule() override;
    bool IsLowOptimization(PaSymbol*) override { return false; }
    uint8_t GoalSwitch(PaSymbol*) override { return 0; }

private:
    unsigned dataObjects_ = 0;
    unsigned functions_ = 0;
};
