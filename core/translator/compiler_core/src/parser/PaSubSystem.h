#pragma once

#include "setup/SuSetup.h"

// The parser subsystem's part of the setup chain.
class PaSubSystem : public SuSubSystem {
public:
    void Setup(SuSetup& setup, SuContinuation& next) override;
};

SuSubSystem* PaSubSystemFactory();
