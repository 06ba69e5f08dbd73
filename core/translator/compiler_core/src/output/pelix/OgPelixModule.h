#pragma once
// The Pelix object module writer: an output filter that builds every section
// of the object file in memory while the module's events arrive, and writes
// the whole file through the checksum writer when the module ends.

#include "output/OgOutputFilter.h"

#include <cstdint>
#include <map>
#include <memory>
#include <ostream>
#include <string>

class DiDebugStuff;
class DiSourceLineSequence;
class OgModuleFunctionsQuery;
class OgModuleLabels;
class OgNameHandler;
class OgSettingsConcrete;
class OgTypeHandler;
class OgVariableLocationTable;

class OgPelixModule : public OgOutputFilter {
public:
    // debug: the module's debug collector, or none; names: none below level 1.
    OgPelixModule(DiDebugStuff* debug, OgModuleLabels& labels,
                  const OgVariableLocationTable& labelUses, const OgModuleFunctionsQuery& functions,
                  OgTypeHandler& types, OgNameHandler* names, const OgSettingsConcrete& settings,
                  const std::map<std::string, std::string>& runtimeModel, std::ostream& stream);
    ~OgPelixModule() override;
    OgPelixModule(const OgPelixModule&) = delete;
    OgPelixModule& operator=(const OgPelixModule&) = delete;

    // The line numbering whose files and structure the module carries.
    void SetLineSequence(const DiSourceLineSequence* lines);

    void ModuleBegin(const std::string& moduleName, uint8_t programModule) override;
    void ModuleEnd(bool lastModule, uint8_t hasStart, OgAsmLabel* startLabel,
                   uint32_t startOffset) override;
    uint32_t Checksum() override;
    void ListHeader(const OgListingHeader&, int) override {}
    void SegmentDeclaration(OgSegmentPart*, bool) override {}
    void ExternalLabel(OgAsmLabelConcrete* label, int32_t number,
                       const std::string& nameText) override;
    void LabelDeclaration(OgAsmLabelConcrete* label, OgSegmentPart* part, uint32_t value,
                          const std::string& nameText, bool isPublic) override;
    bool RelocatableSegmentBegin(OgSegmentPart* part, uint32_t alignment, int zero, int sortKind,
                                 int rootFlag, uint8_t special) override;
    bool AbsoluteSegmentBegin(OgSegmentPart* part, uint32_t address, int rootFlag,
                              uint8_t special) override;
    bool CommonSegmentBegin(OgSegmentPart* part, uint32_t alignment, uint32_t origin,
                            int rootFlag, uint8_t special) override;
    void SourcePosition(const DiSourcePosition&) override {}
    void ScopeBegin(const void* scopeValue, intptr_t blockContext,
                    uint32_t inlineCallSite) override;
    void ScopeEnd(const void* scopeValue, intptr_t blockContext, uint32_t inlineCallSite) override;
    void StatementMarker(DiStatement* statement) override;
    void StatementInfo(const OgSourceRangeMap& info) override;
    void Origin(uint32_t offset) override;
    void LabelDefinition(OgAsmLabelConcrete*) override {}
    void ModeDirective(int mode) override;
    void InstructionLine(const OgAsmSource& item, uint32_t size) override;
    void CallSiteInfo(OgAsmLabel* caller, const OgIdVector& callerFrame, OgAsmLabel* callee,
                      const OgIdVector& calleeArgumentFrame) override;
    void DoCallFrameInfo(const OgCallFrameInfo& info,
                         const std::vector<OgLabelSource>& labelSources) override;
    void FrameValue(BeStackObject* object, uint32_t value) override;

    class Impl;

private:
    std::unique_ptr<Impl> impl_;
};
