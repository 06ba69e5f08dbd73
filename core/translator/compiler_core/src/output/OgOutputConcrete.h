#pragma once

#include "output/OgOutput.h"
#include "output/OgModuleReceiver.h"
#include "output/OgOutputFilter.h"
#include "output/OgSettings.h"
#include "output/OgSourceLineSequence.h"

#include <cstdint>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <unordered_map>
#include <vector>

class OgAssemblerInterface;
class OgFileStream;
class OgMessageHandler;
class OgModuleFunctionsConcrete;
class OgModuleLabels;
class OgNameHandler;
class OgSegmentPartConcrete;
class OgTypeHandler;
class OgVariableLocationTable;
struct OgSegmentPartServices;

// The output driver: keeps the module between StartModule and EndModule, then
// writes the requested list files, the assembler source and the object module
// and prints the memory usage. One per process.
class OgOutputConcrete : public OgOutput, public OgLabelFinder, public OgModuleReceiver {
public:
    explicit OgOutputConcrete(const OgSettingsConcrete& settings);
    ~OgOutputConcrete() override;
    OgOutputConcrete(const OgOutputConcrete&) = delete;
    OgOutputConcrete& operator=(const OgOutputConcrete&) = delete;

    // The process' driver, made from the settings of the first setup.
    static OgOutputConcrete* ProcessInstance(const OgSettingsConcrete& settings);

    // OgOutput
    void StartModule(const OgModuleRecord& record) override;
    void EndModule(bool firstOfFile, bool lastOfFile) override;
    void SetModuleName(const std::string& name) override;
    void SetProgramModule(bool programModule) override;
    void SetStartLabel(OgAsmLabelConcrete* label, uint32_t offset) override;
    void SetRuntimeModelAttribute(const std::string& name, const std::string& value) override;
    std::string GetRuntimeModelAttribute(const std::string& name) override;
    bool HasRuntimeModelAttribute(const std::string& name) override;
    OgSegmentPart* NewSegmentPart(const std::string& segment, uint32_t alignment,
                                  int32_t segmentType, int sortKind, int rootFlag) override;
    OgSegmentPart* NewNormalSegmentPart(const std::string& segment, uint32_t alignment,
                                        int32_t segmentType, int weakKind, int sortKind,
                                        int rootFlag) override;
    OgSegmentPart* NewAbsoluteSegmentPart(const std::string& segment, uint32_t address,
                                          int32_t segmentType, int weakKind, int rootFlag) override;
    OgSegmentPart* NewCommonSegmentPart(const std::string& segment, uint32_t alignment,
                                        uint32_t origin, int32_t segmentType,
                                        int rootFlag) override;
    OgSegmentPart* NewCommonSegmentPartWeak(const std::string& segment, uint32_t alignment,
                                            uint32_t origin, int32_t segmentType, int weakKind,
                                            int rootFlag) override;
    OgAsmLabelConcrete* SymbolLabel(PaSymbol* symbol) override;
    OgAsmLabelConcrete* NamedSymbolLabel(const std::string& name, PaSymbol* symbol) override;
    OgAsmLabelConcrete* ExternalSymbolLabel(const std::string& name, PaSymbol* symbol) override;
    OgAsmLabelConcrete* PublicLabel(const std::string& name) override;
    OgAsmLabelConcrete* ExternalDataLabel(const std::string& name) override;
    OgAsmLabelConcrete* ExternalFunctionLabel(const std::string& name) override;
    OgAsmLabelConcrete* UniqueLocalLabel(const std::string& text, bool forceSuffix) override;
    OgAsmLabelConcrete* ModuleLabel(const std::string& name) override;
    void SetFunctionValue(OgAsmLabelConcrete* function, uint32_t value) override;
    void DefineLabelValue(OgAsmLabelConcrete* label, uint32_t value) override;
    OgFrameKind* NewFrameKind(BeStackObject* owner, uint32_t value) override;
    OgFrameKind* NewFrameKindAlternative(BeStackObject* owner, uint32_t value) override;
    uint32_t MeasureAssemblerText(const std::string& text, int mode) override;
    uint32_t MeasureFixedSize(uint32_t size, const std::string& symbol) override;
    uint32_t MeasureInlineStatement(const OgInlineAssemblerStatement& statement, int mode) override;
    std::string AssemblerName(const std::string& name) override;
    bool IsElfOutput() const override { return settings_.elfOutput != 0; }

    // OgLabelFinder
    bool FindLabelInfo(const std::string& name, bool& externalOut, int32_t& numberOut,
                       uint32_t& offsetOut, int32_t& functionOut) override;
    OgAsmLabelConcrete* UseLabelByName(const std::string& name) override;
    bool FindSegment(const std::string& name, int32_t* numberOut) override;
    void DeclareSegment(const std::string& name) override;
    const std::string& ModeDirectiveText(int mode) override;

    // OgModuleReceiver: what assembled text declares, entered once the parts
    // are assembled.
    Place FindFunction(const std::string& name, OgSegmentPart*& part, uint32_t& offset) override;
    void DeclareFunction(const std::string& name, uint32_t attributes) override;
    OgFrameKind* CreateFrame(bool isStatic, const std::string& segment) override;
    bool HoldsFunction(OgSegmentPart* part) override;
    void FunctionEntry(OgSegmentPart* part, const std::string& name, const Frames& arguments,
                       const Frames& locals, uint32_t offset) override;
    void CallEntry(OgSegmentPart* part, uint32_t itemIndex, const std::string& caller,
                   const Frames& locals, const std::string* callee,
                   const Frames& arguments) override;

    // The module's parts numbered, resolved and in object order, with what the
    // outputs need to know; the first steps of EndModule.
    struct CompletedModule {
        std::vector<OgSegmentPartConcrete*> parts;
        bool noErrors = false;
        std::vector<std::string> memoryLines;
        std::vector<std::string> listLines;
    };
    CompletedModule CompleteModule();

    // The first part of the segment, relocatable parts first.
    OgSegmentPartConcrete* FindSegmentPart(const std::string& name) const;
    // Sends the module to one output.
    void EmitModule(const std::vector<OgSegmentPartConcrete*>& parts, bool lastModule,
                    OgOutputFilter& filter);
    // Gives every part its segment's index and its start in the module's
    // contribution to that segment (parts in object order).
    void PlaceSegmentParts(const std::vector<OgSegmentPartConcrete*>& parts);
    // Orders parts for the object module (objectOrder) or for a listing.
    static void OrderSegmentParts(std::vector<OgSegmentPartConcrete*>& parts,
                                  OgModuleLabels& labels, bool objectOrder);

    bool ModuleOpen() const { return labels_ != nullptr; }
    const std::map<std::string, std::string>& RuntimeModel() const { return runtimeModel_; }
    OgModuleLabels& Labels();
    OgModuleFunctionsConcrete& Functions();
    const OgSettingsConcrete& Settings() const { return settings_; }
    const std::set<std::string>& DeclaredSegments() const { return declaredSegments_; }
    const std::string& CurrentModuleName() const { return moduleName_; }
    // The copy of the run's diagnostics, or none when no list file shows them.
    const OgMessageHandler* MessageHandler() const { return messageHandler_.get(); }
    // The memory lines of the last module, as printed on the console.
    const std::vector<std::string>& LastMemoryLines() const { return lastMemoryLines_; }

private:
    OgSegmentPartServices Services();
    OgSegmentPart* AddPart(std::unique_ptr<OgSegmentPartConcrete> part, bool normal);
    void Teardown();
    void DoObjectOutput(const std::vector<OgSegmentPartConcrete*>& parts, bool first, bool last);
    void DoElfOutput(const std::vector<OgSegmentPartConcrete*>& parts, bool last);
    void DoAssemblerListing(const std::vector<OgSegmentPartConcrete*>& parts,
                            const OgListFileRequest& request, bool last,
                            const std::vector<std::string>& listLines);
    void DoCompilerListing(const std::vector<OgSegmentPartConcrete*>& parts,
                           const OgListFileRequest& request, bool noErrors, bool last,
                           const std::vector<std::string>& listLines);

    std::unique_ptr<OgAssemblerInterface> assembler_;
    std::unique_ptr<OgModuleLabels> labels_;
    std::unique_ptr<OgModuleFunctionsConcrete> functions_;
    std::unique_ptr<OgVariableLocationTable> labelUses_;
    // The size of each line of the text; lines that the assembler's size key
    // groups share one measurement when byKey is set.
    uint32_t MeasureLines(const std::string& text, bool byKey);

    // Sizes of the assembler lines measured in this module, by text or by
    // the assembler's size key: the code generator measures the same lines
    // over and over, and lines that differ only in a constant.
    std::unordered_map<std::string, uint32_t> measuredLines_;
    // The sizes of whole texts measured by key: their lines are all in
    // measuredLines_, so the sum never changes.
    std::unordered_map<std::string, uint32_t> measuredTexts_;
    std::vector<std::unique_ptr<OgSegmentPartConcrete>> normalParts_;
    std::vector<std::unique_ptr<OgSegmentPartConcrete>> otherParts_;
    OgModuleRecord module_;
    OgSettingsConcrete settings_;
    std::map<std::string, std::string> runtimeModel_;
    std::unique_ptr<OgMessageHandler> messageHandler_;
    std::set<std::string> declaredSegments_;
    std::string moduleName_;
    uint8_t programModule_;
    uint8_t hasStart_ = 0;
    OgAsmLabelConcrete* startLabel_ = nullptr;
    uint32_t startOffset_ = 0;
    std::unique_ptr<OgFileStream> objectFile_;
    // Ordered by the function label's number.
    std::map<uint32_t, std::pair<OgAsmLabelConcrete*, uint32_t>> startFunctionValues_;
    std::vector<std::string> lastMemoryLines_;
    std::unique_ptr<OgTypeHandler> typeHandler_;
    std::unique_ptr<OgNameHandler> nameHandler_;
    // The output's own copy of the module's line numbering (debug only).
    std::unique_ptr<OgSourceLineSequence> lineSequence_;
};
