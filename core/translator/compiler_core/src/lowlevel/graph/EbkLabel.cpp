#include "lowlevel/graph/EbkLabel.h"

#include "console/MsConsole.h"
#include "output/OgAsmLabel.h"
#include "util/GeCheck.h"

namespace {
uint32_t NextLabelSerial() {
    static uint32_t serial = 0;
    return ++serial;
}
} // namespace

EbkLabel::EbkLabel() : serial(NextLabelSerial()) {}

std::string GetName(EbkLabel& label, EbkGraph* graph) {
    GeCheck(graph || label.nameObject, "Can't find label name.");
    if (label.nameObject)
        return label.nameObject->Name();
    if (!graph && (label.flags & EbkLabel::kSwitchTable))
        return "***<Unnamed jumptable>***";
    MsConsole::Instance().ReportInternalError(
        "EbkLabel::GetName", "naming labels through their graph is not available yet");
    return "";
}

std::string GetNameChecked(EbkLabel& label) {
    if (label.definingNode) {
        MsConsole::Instance().ReportInternalError(
            "EbkLabel::GetNameChecked", "the graphs of label nodes are not available yet");
        return label.nameObject ? label.nameObject->Name() : "";
    }
    return GetName(label, nullptr);
}
