#pragma once

#include "setup/SuSetup.h"

// The optimizer subsystem's part of the setup chain.
class GoSetup : public SuSubSystem {
public:
    void Setup(SuSetup& setup, SuContinuation& next) override;
};

SuSubSystem* GoSetupFactory();
