#include "cfi/BtBacktraceHandler.h"

#include "lowlevel/graph/EbkNode.h"

void BtBacktraceRecord::SetTransfers(const EbkCodeNode& code) {
    transfers.clear();
    for (uint32_t i = 0; i < code.GetAttachedSetCount(); ++i)
        transfers.push_back(code.FindInAttachedSet(static_cast<int32_t>(i), descriptor));
}

BtBacktraceRecord& BtBacktraceHandler::Record(const EbkCodeNode& node,
                                              const EbkFrameDescriptor* descriptor) {
    Key key{&node, descriptor ? descriptor->serial + 1 : 0};
    auto found = index_.find(key);
    if (found != index_.end())
        return *found->second;
    records_.push_back(std::make_unique<BtBacktraceRecord>(&node, descriptor));
    index_.emplace(key, records_.back().get());
    return *records_.back();
}

void BtBacktraceHandler::EndModule() {
    index_.clear();
    records_.clear();
    descriptors_.Clear();
}
