/*
 * Numbers labels as they are created, names them on first demand and holds retired ones until they
 * are freed together. Naming ends in EnsureName, which leaves an existing name object alone, so
 * the first base name wins and later calls with another graph return the same text.
 */
#include "lowlevel/graph/EbkLabel.h"

#include "lowlevel/graph/EbkGraph.h"
#include "lowlevel/graph/EbkHandler.h"
#include "output/OgAsmLabel.h"
#include "output/OgModuleLabels.h"
#include "output/OgOutput.h"
#include "util/GeCheck.h"

#include <memory>
#include <vector>

namespace {
uint32_t NextLabelSerial() {
    // Pre-increment gives the first label 1, so a serial of 0 is not handed out first.
    static uint32_t serial = 0;
    return ++serial;
}
} // namespace

EbkLabel::EbkLabel() : serial(NextLabelSerial()) {}

namespace {
std::vector<std::unique_ptr<EbkLabel>>& Retired() {
    static std::vector<std::unique_ptr<EbkLabel>> labels;
    return labels;
}
} // namespace

void EbkRetireLabel(EbkLabel* label) {
    auto& retired = Retired();
    // The list owns what it is given, so a label may be retired once and must have no other owner;
    // a second entry would be deleted twice.
    if (label)
        retired.emplace_back(label);
}

void EbkFreeRetiredLabels() {
    Retired().clear();
}

void EnsureName(EbkLabel& label, const std::string& base, OgOutput& labelFactory) {
    if (!label.nameObject)
        label.nameObject = labelFactory.UniqueLocalLabel(base, true);
}

std::string GetName(EbkLabel& label, EbkGraph* graph) {
    if (label.nameObject)
        return label.nameObject->Name();
    bool switchTable = (label.flags & EbkLabel::kSwitchTable) != 0;
    // A switch table's label has a name of its own even where its graph is
    // not known.
    if (!graph && switchTable)
        return "***<Unnamed jumptable>***";
    GeCheck(graph != nullptr, "Can't find label name.");
    // Should the check above come back, this return keeps the null graph from being dereferenced.
    if (!graph)
        return "";
    OgOutput* factory = graph->Owner() ? graph->Owner()->OutputGenerator() : nullptr;
    if (!factory) {
        GeCheck(false, "Can't find label name.");
        return "";
    }
    std::string base =
        switchTable ? "<Jumptable for " + graph->Name() + ">" : graph->Name();
    EnsureName(label, base, *factory);
    return label.nameObject->Name();
}

std::string GetNameChecked(EbkLabel& label) {
    if (label.definingNode)
        return GetName(label, ContainingGraph(label.definingNode));
    return GetName(label, nullptr);
}

void MarkSwitchTable(EbkLabel& label, EbkSwitchNode& node) {
    ContainingGraph(&node);
    label.flags |= EbkLabel::kSwitchTable;
}
