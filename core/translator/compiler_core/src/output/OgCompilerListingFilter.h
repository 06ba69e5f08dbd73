#pragma once
// The compiler list file ("-l" with c, C, D or E, or no letter): the C source
// with its line numbers, under each line the code generated for it and the
// diagnostics that concern it, and at the end the stack usage of the
// functions and the sizes of the segment parts.

#include "assembler/AcSourceLineLister.h"
#include "console/MsMessage.h"
#include "output/OgOutputFilter.h"

#include <cstdint>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

class OgModuleFunctionsQuery;
class OgModuleLabels;
class OgSettingsConcrete;
struct OgListingHeader;

// How a code line is laid out.
class OgAsmLineListFilter {
public:
    virtual ~OgAsmLineListFilter() = default;
    virtual void WriteLine(std::ostream& os, const std::string& text) = 0;
};

class OgCompilerListingFilter : public OgOutputFilter {
public:
    // showCode: the code is listed; showTables: the tables end the file (both
    // only without errors); pureAssembly: code as assembler source ("D");
    // nonSequential: code in source order ("E"); messages: the diagnostics
    // to list, or none. source: the listed source (the compiled one by
    // default).
    OgCompilerListingFilter(std::ostream& stream, const OgListingHeader& header, bool showCode,
                            bool showTables, bool listHeaders, bool pureAssembly,
                            bool nonSequential, const std::vector<MsMessage>* messages,
                            const OgModuleLabels& labels, const OgModuleFunctionsQuery& functions,
                            const OgSettingsConcrete& settings,
                            const AcSourceLineLister::Source& source = {});
    // Writes the rest of the source and the tables.
    ~OgCompilerListingFilter() override;
    OgCompilerListingFilter(const OgCompilerListingFilter&) = delete;
    OgCompilerListingFilter& operator=(const OgCompilerListingFilter&) = delete;

    void ModuleBegin(const std::string& moduleName, uint8_t programModule) override;
    void ModuleEnd(bool, uint8_t, OgAsmLabel*, uint32_t) override {}
    void ListHeader(const OgListingHeader&, int) override {}
    void SegmentDeclaration(OgSegmentPart*, bool) override {}
    void ExternalLabel(OgAsmLabelConcrete*, int32_t, const std::string&) override {}
    void LabelDeclaration(OgAsmLabelConcrete* label, OgSegmentPart* part, uint32_t value,
                          const std::string& nameText, bool isPublic) override;
    bool RelocatableSegmentBegin(OgSegmentPart* part, uint32_t alignment, int zero, int sortKind,
                                 int rootFlag, uint8_t special) override;
    bool AbsoluteSegmentBegin(OgSegmentPart* part, uint32_t address, int rootFlag,
                              uint8_t special) override;
    bool CommonSegmentBegin(OgSegmentPart* part, uint32_t alignment, uint32_t origin, int rootFlag,
                            uint8_t special) override;
    void SourcePosition(const DiSourcePosition& position) override;
    void StatementMarker(DiStatement* statement) override;
    void Origin(uint32_t) override {}
    void LabelDefinition(OgAsmLabelConcrete* label) override;
    void ModeDirective(int) override {}
    void InstructionLine(const OgAsmSource& item, uint32_t size) override;
    void CallSiteInfo(OgAsmLabel*, const OgIdVector&, OgAsmLabel*, const OgIdVector&) override {}
    void DoCallFrameInfo(const OgCallFrameInfo&, const std::vector<OgLabelSource>&) override {}

    class Impl;

private:
    std::unique_ptr<Impl> impl_;
};
