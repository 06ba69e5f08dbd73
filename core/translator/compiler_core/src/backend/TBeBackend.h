#pragma once

#include "backend/BeBackend.h"

class EbkHandler;
class TBeCfiResources;
class TaTargetConfig;

// The MAXQ back end: the common one with the module low-level driver and the
// call-frame resource description, neither of which it owns.
class TBeBackend : public BeBackend, public virtual BeInput {
public:
    TBeBackend(BeVariables* variables, BeFunctions* functions, BeCvmFactory* cvmFactory,
               BeAllSegments* segments, EbkHandler* handler, TBeCfiResources* resources);
    ~TBeBackend() override;

    // The back end the factory made last.
    static TBeBackend* Instance;

private:
    EbkHandler* handler_;
    TBeCfiResources* resources_;
};

// Builds the MAXQ back end: segments, data generation, the code-generator
// interface, the calling convention and per-function generation over the
// process's module low-level driver.
TBeBackend* CreateMaxqBackEnd(const TaTargetConfig& config);
