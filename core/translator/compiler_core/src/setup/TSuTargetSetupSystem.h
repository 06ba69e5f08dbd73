#pragma once

#include "setup/SuSetup.h"

#include <string>

class TaTargetConfig;
class OgSetupAccessor;
class GoSetupAccessor;

// The MAXQ target's part of the setup chain.
class TSuTargetSetupSystem : public SuTargetSetupSystem {
public:
    void Setup(SuTargetSetup& setup, SuContinuation& next) override;
};

// The target-setup factory that main hands to the runner.
SuTargetSetupSystem* CreateMaxqTargetSetup();

void PrintBanner(SuTargetSetup& setup);
void BroadcastLittleEndian(SuTargetSetup& setup, bool little);
void BroadcastDialectAndFormat(SuTargetSetup& setup, int dialect, int dialectKind);
void SetObjectAndAssemblerSettings(OgSetupAccessor& output);
void SetRuntimeModelAndAssembler(const TaTargetConfig& config, OgSetupAccessor& output);
void SetOptimizerTarget(const TaTargetConfig& config, GoSetupAccessor& optimizer);

// The base type that holds a fixed-point basic type of the target.
int FixedPointStorageType(int basicType);
