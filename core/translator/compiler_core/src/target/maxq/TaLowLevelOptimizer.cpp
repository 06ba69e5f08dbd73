#include "target/maxq/TaLowLevelOptimizer.h"

void TaLowLevelOptimizer::Run(EbkGraph&) {}
