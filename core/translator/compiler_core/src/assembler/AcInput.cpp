#include "assembler/AcInput.h"

#include "assembler/AcScan.h"

void AcInput::StopReading() { AcScan::EndInput(); }

void AcInput::SetScanMode(int mode) { AcScan::SetMode(mode); }
