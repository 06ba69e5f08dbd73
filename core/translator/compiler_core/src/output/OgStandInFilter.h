/*
 * Gives the module, segment, label, position, instruction and call frame events bodies that do
 * nothing, so a derived filter overrides just the ones it handles. It holds no state of its own,
 * so nothing here depends on the order in which events arrive.
 */
#pragma once
// A filter that takes every event of the module and writes nothing: the base
// of filters that want only a few of the events.

#include "output/OgOutputFilter.h"

class OgStandInFilter : public OgOutputFilter {
public:
    void ModuleBegin(const std::string&, uint8_t) override {}
    void ModuleEnd(bool, uint8_t, OgAsmLabel*, uint32_t) override {}
    void ListHeader(const OgListingHeader&, int) override {}
    void SegmentDeclaration(OgSegmentPart*, bool) override {}
    void ExternalLabel(OgAsmLabelConcrete*, int32_t, const std::string&) override {}
    void LabelDeclaration(OgAsmLabelConcrete*, OgSegmentPart*, uint32_t, const std::string&,
                          bool) override {}
    // The relocatable, absolute and common segment begins have a result to give, unlike the other
    // events here, and answer true. A derived filter that needs another answer must override the
    // matching one.
    bool RelocatableSegmentBegin(OgSegmentPart*, uint32_t, int, int, int, uint8_t) override {
        return true;
    }
    bool AbsoluteSegmentBegin(OgSegmentPart*, uint32_t, int, uint8_t) override { return true; }
    bool CommonSegmentBegin(OgSegmentPart*, uint32_t, uint32_t, int, uint8_t) override {
        return true;
    }
    void SourcePosition(const DiSourcePosition&) override {}
    void StatementMarker(DiStatement*) override {}
    void Origin(uint32_t) override {}
    void LabelDefinition(OgAsmLabelConcrete*) override {}
    void ModeDirective(int) override {}
    void InstructionLine(const OgAsmSource&, uint32_t) override {}
    void CallSiteInfo(OgAsmLabel*, const OgIdVector&, OgAsmLabel*, const OgIdVector&) override {}
    void DoCallFrameInfo(const OgCallFrameInfo&, const std::vector<OgLabelSource>&) override {}
};
