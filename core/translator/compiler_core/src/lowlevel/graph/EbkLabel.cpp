#include "lowlevel/graph/EbkLabel.h"

#include "lowlevel/graph/EbkGraph.h"
#include "lowlevel/graph/EbkHandler.h"
#include "output/OgAsmLabel.h"
#include "output/OgModuleLabels.h"
#include "output/OgOutput.h"
#include "util/GeCheck.h"

namespace {
uint32_t NextLabelSerial() {
    static uint32_t serial = 0;
    return ++serial;
}
} // namespace

EbkLabel::EbkLabel() : serial(NextLabelSerial()) {}

void EnsureName(EbkLabel& label, const std::string& base, OgOutput& labelFactory) {
    if (!label.nameObject)
        label.nameObject = labelFactory.UniqueLocalLabel(base, true);
}

std::string GetName(EbkLabel& label, EbkGraph* graph) {
    GeCheck(graph || label.nameObject, "Can't find label name.");
    if (label.nameObject)
        return label.nameObject->Name();
    bool switchTable = (label.flags & EbkLabel::kSwitchTable) != 0;
    if (!graph)
        return switchTable ? "***<Unnamed jumptable>***" : "";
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
