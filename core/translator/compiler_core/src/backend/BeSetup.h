#pragma once

#include "setup/SuSetup.h"

// The back end subsystem's part of the setup chain.
class BeSetup : public SuSubSystem {
public:
    void Setup(SuSetup& setup, SuContinuation& next) override;
};

SuSubSystem* BeSetupFactory();
