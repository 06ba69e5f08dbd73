#include "backend/TBeBackend.h"

#include "backend/BeSegments.h"
#include "backend/BeVariables.h"
#include "backend/TBeCallingConvention.h"
#include "backend/TBeFunctions.h"
#include "cfi/TBeCfiResources.h"
#include "codegen/CgCvmFactory.h"
#include "codegen/TCgInterface.h"
#include "lowlevel/graph/EbkHandler.h"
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

// The module low-level driver lives for the whole process, and so does the
// MAXQ call frame resource set, built on the first use of the core. The tree factory owns the code-generator interface and the
// calling convention; the per-function generator uses the same interface and
// is deleted before the factory. The back end lives until the process ends (a
// later setup replaces it).
TBeBackend* CreateMaxqBackEnd(const TaTargetConfig& config) {
    static std::unique_ptr<EbkHandler> handler = std::make_unique<EbkHandler>();
    static std::unique_ptr<TBeBackend> holder;
    holder.reset();
    auto segments = std::make_unique<TBeAllSegments>();
    auto target = std::make_unique<TBeVariablesTargetDependent>(config, *segments);
    auto variables = std::make_unique<BeVariables>(target.release(), true);
    auto cgInterface = std::make_unique<TCgInterface>(config);
    auto convention = std::make_unique<TBeCallingConvention>(*cgInterface);
    TCgInterface& sharedInterface = *cgInterface;
    auto factory = std::make_unique<CgCvmFactory>(convention.release(), cgInterface.release());
    TBeCfiResources* resources = &TBeCfiResources::Get(config, &handler->ValueTable());
    auto functions =
        std::make_unique<TBeFunctions>(config, *segments, resources, *handler, sharedInterface);
    holder = std::make_unique<TBeBackend>(variables.release(), functions.release(),
                                          factory.release(), segments.release(), handler.get(),
                                          resources);
    TBeAllSegments::Instance = static_cast<TBeAllSegments*>(holder->Segments());
    TBeBackend::Instance = holder.get();
    return holder.get();
}
