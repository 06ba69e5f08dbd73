#pragma once

class TaTargetConfig;
class TBeBackend;

// Builds the MAXQ back end (segments, variable generators, code-generator
// interface, calling convention, per-function generator, CVM factory).
TBeBackend* CreateMaxqBackEnd(const TaTargetConfig& config);
