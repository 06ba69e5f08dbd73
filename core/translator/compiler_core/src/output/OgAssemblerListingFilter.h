#pragma once
// The assembler-source writer: the finished module as source text for the
// built-in assembler ("-la", "-lA", "-lb", "-lB"). It writes each event into
// one of its buffers (header, call frame declarations, body) and joins them
// into the file when it is destroyed.

#include "assembler/AcSourceLineLister.h"
#include "output/OgOutputFilter.h"

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <ostream>
#include <string>

class OgAssemblerInterface;
class OgModuleFunctionsQuery;
class OgModuleLabels;
class OgNameHandler;
class OgNameHandlerVisitor;
class OgSettingsConcrete;
struct OgListingHeader;

class OgAssemblerListingFilter : public OgOutputFilter {
public:
    // withSource: C source lines as comments; includeHeaders: also the lines
    // of included files; fullFile: runtime-model, function, frame and call
    // lines (a basic file has none). The header is written at once.
    // source: the listed source (the compiled one by default).
    OgAssemblerListingFilter(bool withSource, bool includeHeaders, bool fullFile,
                             const std::string& commentPrefix, int tabWidth, OgModuleLabels& labels,
                             const OgModuleFunctionsQuery& functions, OgNameHandler* names,
                             OgAssemblerInterface* assembler, const OgSettingsConcrete& settings,
                             const std::map<std::string, std::string>& runtimeModel,
                             const OgListingHeader& header, std::ostream& stream,
                             const AcSourceLineLister::Source& source = {});
    ~OgAssemblerListingFilter() override;
    OgAssemblerListingFilter(const OgAssemblerListingFilter&) = delete;
    OgAssemblerListingFilter& operator=(const OgAssemblerListingFilter&) = delete;

    // Replays the names into the visitor; the name handler's own replay
    // unless a test gives another.
    void SetNameReplay(std::function<void(OgNameHandlerVisitor&)> replay);

    void ModuleBegin(const std::string& moduleName, uint8_t programModule) override;
    void ModuleEnd(bool lastModule, uint8_t hasStart, OgAsmLabel* startLabel,
                   uint32_t startOffset) override;
    void ListHeader(const OgListingHeader&, int) override {}
    void SegmentDeclaration(OgSegmentPart* part, bool last) override;
    void ExternalLabel(OgAsmLabelConcrete* label, int32_t number,
                       const std::string& nameText) override;
    void ExternalsDone() override;
    void LabelDeclaration(OgAsmLabelConcrete* label, OgSegmentPart* part, uint32_t value,
                          const std::string& nameText, bool isPublic) override;
    void DeclarationsDone() override;
    bool RelocatableSegmentBegin(OgSegmentPart* part, uint32_t alignment, int zero, int sortKind,
                                 int rootFlag, uint8_t special) override;
    bool AbsoluteSegmentBegin(OgSegmentPart* part, uint32_t address, int rootFlag,
                              uint8_t special) override;
    bool CommonSegmentBegin(OgSegmentPart* part, uint32_t alignment, uint32_t origin, int rootFlag,
                            uint8_t special) override;
    void SourcePosition(const DiSourcePosition& position) override;
    void StatementMarker(DiStatement* statement) override;
    void Origin(uint32_t offset) override;
    void LabelDefinition(OgAsmLabelConcrete* label) override;
    void ModeDirective(int mode) override;
    void InstructionLine(const OgAsmSource& item, uint32_t size) override;
    void CallSiteInfo(OgAsmLabel* caller, const OgIdVector& callerFrame, OgAsmLabel* callee,
                      const OgIdVector& calleeArgumentFrame) override;
    void DoCallFrameInfo(const OgCallFrameInfo& info,
                         const std::vector<OgLabelSource>& labelSources) override;

    class Impl;

private:
    std::unique_ptr<Impl> impl_;
};

// The assembler name of a segment type 0-16; an internal error for any other.
std::string OgAsmSegmentTypeName(int32_t type);
