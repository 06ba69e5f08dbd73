#pragma once

// The code label record of the instruction graph: a plain record, not a node.
// Rule actions, code generators, the graph (each function's entry label) and
// the cross optimizations make labels; a label node places one.

#include <cstdint>
#include <string>

class EbkGraph;
class EbkLabelNode;
class EbkSwitchNode;
class OgAsmLabel;
class OgOutput;

class EbkLabel {
public:
    enum Flags : uint16_t {
        // Entered from outside the flow of its graph (interrupt entries,
        // returns of shared code): kept and counted as reached by the branch
        // clean-up, named before output.
        kOutsideReference = 0x04,
        // A graph whose last code stands under this label does not fall
        // through into the next graph.
        kNoFallThrough = 0x40,
        kSwitchTable = 0x80,
    };

    // A new label has all fields zero; it takes the next creation serial.
    EbkLabel();
    EbkLabel(const EbkLabel&) = delete;
    EbkLabel& operator=(const EbkLabel&) = delete;

    uint16_t flags = 0;
    // The output label, made on demand.
    OgAsmLabel* nameObject = nullptr;
    EbkLabelNode* definingNode = nullptr;
    // The graph whose entry label this is; none for ordinary labels.
    EbkGraph* entryOf = nullptr;
    // Creation order: orders labels without looking at addresses.
    const uint32_t serial;
};

// The label's name. A label without a name object gets one from the graph's
// function name ("<Jumptable for " name ">" for a switch table's label); a
// switch table's label in no graph is "***<Unnamed jumptable>***".
std::string GetName(EbkLabel& label, EbkGraph* graph);
// GetName with the graph of the label's defining node, or with no graph.
std::string GetNameChecked(EbkLabel& label);
// Gives the label a unique name object made from the base name, unless it
// has one.
void EnsureName(EbkLabel& label, const std::string& base, OgOutput& labelFactory);
// A label whose maker goes away while the module's graphs may still place or
// name it is retired: it lives on until the module's graphs are gone.
void EbkRetireLabel(EbkLabel* label);
// Frees the retired labels (the driver, after the module's graphs).
void EbkFreeRetiredLabels();
// Marks the label as the label of the switch node's table.
void MarkSwitchTable(EbkLabel& label, EbkSwitchNode& node);
