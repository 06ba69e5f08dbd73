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

// Builds the MAXQ back end: segments, data generation, and over them the
// code generator's parts as far as they exist.
TBeBackend* CreateMaxqBackEnd(const TaTargetConfig& config);
