#include "backend/TBeBackend.h"

#include "backend/BeSegments.h"
#include "backend/BeVariables.h"
#include "target/maxq/TBeVariablesTargetDependent.h"

#include <memory>

TBeBackend* TBeBackend::Instance = nullptr;

TBeBackend::TBeBackend(BeVariables* variables, BeFunctions* functions, BeCvmFactory* cvmFactory,
                       BeAllSegments* segments, EbkHandler* handler, TBeCfiResources* resources)
    : BeBackend(variables, functions, cvmFactory, segments), handler_(handler),
      resources_(resources) {}

TBeBackend::~TBeBackend() {
    if (Instance == this)
        Instance = nullptr;
}

// The module low-level driver, the call-frame resources, the code-generator
// interface, the calling convention, the per-function generator and the tree
// factory come with the code generator; the back end is built without them
// and says so when one of them is asked for. The back end lives until the
// process ends (a later setup replaces it).
TBeBackend* CreateMaxqBackEnd(const TaTargetConfig& config) {
    static std::unique_ptr<TBeBackend> holder;
    holder.reset();
    auto segments = std::make_unique<TBeAllSegments>();
    auto target = std::make_unique<TBeVariablesTargetDependent>(config, *segments);
    auto variables = std::make_unique<BeVariables>(target.release(), true);
    holder = std::make_unique<TBeBackend>(variables.release(), nullptr, nullptr,
                                          segments.release(), nullptr, nullptr);
    TBeAllSegments::Instance = static_cast<TBeAllSegments*>(holder->Segments());
    TBeBackend::Instance = holder.get();
    return holder.get();
}
