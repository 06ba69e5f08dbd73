#pragma once
// The ELF object module writer: an output filter that writes the finished
// module as a relocatable ELF object file, with DWARF 2 debug information when
// debug information is on. The file is written at the end of the module.

#include "output/OgOutputFilter.h"

#include <memory>
#include <ostream>

class DiDebugStuff;
class DiSourceLineSequence;
class OgModuleFunctionsQuery;
class OgModuleLabels;
class OgSettingsConcrete;
class OgVariableLocationTable;

class OgElfModule : public OgOutputFilter {
public:
    // functions: the module's stacks (none: frame bases follow the first CFA).
    OgElfModule(const OgSettingsConcrete& settings, OgModuleLabels& labels,
                const OgModuleFunctionsQuery* functions,
                const OgVariableLocationTable& labelUses, DiDebugStuff* debug,
                const DiSourceLineSequence* lines, std::ostream& stream);
    ~OgElfModule() override;
    OgElfModule(const OgElfModule&) = delete;
    OgElfModule& operator=(const OgElfModule&) = delete;

    void ModuleBegin(const std::string&, uint8_t) override {}
    void ModuleEnd(bool lastModule, uint8_t hasStart, OgAsmLabel* startLabel,
                   uint32_t startOffset) override;
    uint32_t Checksum() override { return 0; }
    void ListHeader(const OgListingHeader&, int) override {}
    void SegmentDeclaration(OgSegmentPart*, bool) override {}
    void ExternalLabel(OgAsmLabelConcrete* label, int32_t number,
                       const std::string& nameText) override;
    void LabelDeclaration(OgAsmLabelConcrete* label, OgSegmentPart* part, uint32_t value,
                          const std::string& nameText, bool isPublic) override;
    bool RelocatableSegmentBegin(OgSegmentPart* part, uint32_t alignment, int origin, int sortKind,
                                 int rootFlag, uint8_t special) override;
    bool AbsoluteSegmentBegin(OgSegmentPart*, uint32_t, int, uint8_t) override { return false; }
    bool CommonSegmentBegin(OgSegmentPart* part, uint32_t alignment, uint32_t origin,
                            int rootFlag, uint8_t special) override;
    void SourcePosition(const DiSourcePosition&) override {}
    void ScopeBegin(const void* scopeValue, intptr_t blockContext,
                    uint32_t inlineCallSite) override;
    void ScopeEnd(const void* scopeValue, intptr_t blockContext, uint32_t inlineCallSite) override;
    void StatementMarker(DiStatement*) override {}
    void StatementInfo(const OgSourceRangeMap& info) override;
    void Origin(uint32_t) override {}
    void LabelDefinition(OgAsmLabelConcrete*) override {}
    void ModeDirective(int mode) override;
    void InstructionLine(const OgAsmSource& item, uint32_t size) override;
    void CallSiteInfo(OgAsmLabel*, const OgIdVector&, OgAsmLabel*, const OgIdVector&) override {}
    void DoCallFrameInfo(const OgCallFrameInfo& info,
                         const std::vector<OgLabelSource>& labelSources) override;

    // Places a segment part before the module's events.
    virtual void PlaceSegmentPart(OgSegmentPart* part);

    class Impl;

private:
    std::unique_ptr<Impl> impl_;
};
