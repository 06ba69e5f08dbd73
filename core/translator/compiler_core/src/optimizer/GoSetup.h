#pragma once

#include "setup/SuSetup.h"

#include <string>

// The optimizer subsystem's part of the setup chain: declares the
// optimization options, lets the rest of the chain run, makes the module's
// default settings from the options and hands the optimizer main to the
// bridge.
class GoSetup : public SuSubSystem {
public:
    void Setup(SuSetup& setup, SuContinuation& next) override;
};

SuSubSystem* GoSetupFactory();

// The level of a -z or -s argument: 0 to 9 or "Disable" (0), "Low" or
// nothing (3), "Medium" (6), "High" (9). Throws std::invalid_argument
// "Invalid optimization level: <text>" otherwise.
int GoParseLevel(const std::string& text);
