#pragma once

// The backtrace handler of the instruction graph: for the whole module it
// holds the set of frame descriptors and the backtrace records that link
// interprocedural code to the frames it runs in. The backtrace tables built
// from them come with the call frame output.

#include "cfi/BtTransferList.h"
#include "lowlevel/graph/EbkFrameDescriptor.h"
#include "lowlevel/graph/EbkHandler.h"

#include <cstdint>
#include <memory>
#include <unordered_map>
#include <vector>

class EbkCodeNode;

// One interprocedural code node in one frame, with the node's transfer
// lists for that frame, one per successor edge.
class BtBacktraceRecord {
public:
    BtBacktraceRecord(const EbkCodeNode* node, const EbkFrameDescriptor* descriptor)
        : node(node), descriptor(descriptor) {}
    // Takes the node's transfer lists for the record's frame.
    void SetTransfers(const EbkCodeNode& code);

    const EbkCodeNode* node;
    const EbkFrameDescriptor* descriptor;
    std::vector<BtTransferList> transfers;
};

class BtBacktraceHandler : public EbkHandlerInterface {
public:
    BtBacktraceHandler() = default;
    BtBacktraceHandler(const BtBacktraceHandler&) = delete;
    BtBacktraceHandler& operator=(const BtBacktraceHandler&) = delete;

    // The module's frame descriptors.
    EbkFrameDescriptorStore& FrameDescriptors() { return descriptors_; }
    // The record of the node in the frame, made on first request.
    BtBacktraceRecord& Record(const EbkCodeNode& node, const EbkFrameDescriptor* descriptor);
    // In order of making.
    const std::vector<std::unique_ptr<BtBacktraceRecord>>& Records() const { return records_; }

    // The module's backtrace tables, once its graphs are final. The tables
    // are not built from the records yet.
    virtual void Prepare(EbkHandler&) {}
    // After the module's graphs are gone: the records and descriptors go.
    void EndModule();

private:
    struct Key {
        const EbkCodeNode* node;
        uint32_t serial;
        bool operator==(const Key& other) const {
            return node == other.node && serial == other.serial;
        }
    };
    struct KeyHash {
        size_t operator()(const Key& key) const {
            return std::hash<const void*>()(key.node) ^ (size_t(key.serial) * 0x9E3779B97F4A7C15u);
        }
    };

    EbkFrameDescriptorStore descriptors_;
    std::vector<std::unique_ptr<BtBacktraceRecord>> records_;
    // Looked up only, never walked.
    std::unordered_map<Key, BtBacktraceRecord*, KeyHash> index_;
};
