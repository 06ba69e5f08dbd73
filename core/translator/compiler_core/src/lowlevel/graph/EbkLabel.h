#pragma once
// Stand-in: the code label record of the instruction graph. Labels carry their
// flags and name object; the graph, its label nodes and the naming through a
// graph's function come with the instruction graph, and until then naming a
// placed label is reported as not available.

#include <cstdint>
#include <string>

class EbkGraph;
class EbkLabelNode;
class OgAsmLabel;

class EbkLabel {
public:
    enum Flags : uint16_t {
        kOutsideReference = 0x04, // entered from outside the flow of its graph
        kNoFallThrough = 0x40,
        kSwitchTable = 0x80,
    };

    // A new label has all fields zero; it takes the next creation serial.
    EbkLabel();
    EbkLabel(const EbkLabel&) = delete;
    EbkLabel& operator=(const EbkLabel&) = delete;

    uint16_t flags = 0;
    OgAsmLabel* nameObject = nullptr;
    EbkLabelNode* definingNode = nullptr;
    EbkGraph* entryOf = nullptr;
    // Creation order: orders labels without looking at addresses.
    const uint32_t serial;
};

// The label's name, made through the graph's function when it has none yet.
std::string GetName(EbkLabel& label, EbkGraph* graph);
// GetName with the graph of the label's defining node, or with no graph.
std::string GetNameChecked(EbkLabel& label);
