#include "target/maxq/TtGarbageCollector.h"

#include <algorithm>

std::vector<TtGCContainerBase*>& TtGCContainerRegistry::Containers() {
    // Made on first use and kept until exit, so that a container destroyed
    // late still finds it.
    static auto* containers = new std::vector<TtGCContainerBase*>;
    return *containers;
}

TtGCContainerBase::TtGCContainerBase() {
    TtGCContainerRegistry::Containers().push_back(this);
}

TtGCContainerBase::~TtGCContainerBase() {
    auto& containers = TtGCContainerRegistry::Containers();
    containers.erase(std::remove(containers.begin(), containers.end(), this), containers.end());
}

void CollectAllGarbage() {
    // A container may not be made or destroyed by a sweep; walk a copy anyway.
    std::vector<TtGCContainerBase*> containers = TtGCContainerRegistry::Containers();
    for (TtGCContainerBase* container : containers)
        container->Collect();
}
