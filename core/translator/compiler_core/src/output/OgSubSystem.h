#pragma once

#include "setup/SuSetup.h"

// The output subsystem's part of the setup chain.
class OgSubSystem : public SuSubSystem {
public:
    void Setup(SuSetup& setup, SuContinuation& next) override;
};

SuSubSystem* OgSubSystemFactory();
