#include "driver/TopLevelRun.h"
#include "setup/TSuTargetSetupSystem.h"

int main(int argc, char** argv) { return TopLevelRun(argc, argv, CreateMaxqTargetSetup); }
