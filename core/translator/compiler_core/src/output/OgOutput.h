#pragma once

#include "cmdline/ClMisrac.h"

#include <cstdint>
#include <string>
#include <vector>

class BeStackObject;
class DiDebugStuff;
class DiSourceLineSequence;
class OgAsmLabelConcrete;
class OgFrameKind;
class OgSegmentPart;
class PaSymbol;
class PaType;
struct OgInlineAssemblerStatement;

// A segment the source placed variables in; the memory attribute of the type
// chooses the segment type.
struct OgSegmentRequest {
    std::string name;
    PaType* type = nullptr;
    uint32_t alignment = 1;
};

// What the back end gives the output at the start of a module.
struct OgModuleRecord {
    DiDebugStuff* debugStuff = nullptr;
    // The front end's numbering of source lines, or none.
    const DiSourceLineSequence* lineSequence = nullptr;
    std::vector<OgSegmentRequest> segmentRequests;
    ClMisrac::RuleSet enabledMisraRules;
    ClMisrac::RuleSet checkedMisraRules;
};

// The output driver as the back end and the assembler see it: a module is
// opened, filled with segment parts, labels, functions and frame kinds, and
// ended, which writes every requested output.
class OgOutput {
public:
    virtual ~OgOutput() = default;
    virtual void StartModule(const OgModuleRecord& record) = 0;
    virtual void EndModule(bool firstOfFile, bool lastOfFile) = 0;
    virtual void SetModuleName(const std::string& name) = 0;
    virtual void SetProgramModule(bool programModule) = 0;
    virtual void SetStartLabel(OgAsmLabelConcrete* label, uint32_t offset) = 0;
    virtual void SetRuntimeModelAttribute(const std::string& name, const std::string& value) = 0;
    virtual std::string GetRuntimeModelAttribute(const std::string& name) = 0;
    virtual bool HasRuntimeModelAttribute(const std::string& name) = 0;
    virtual OgSegmentPart* NewSegmentPart(const std::string& segment, uint32_t alignment,
                                          int32_t segmentType, int sortKind, int rootFlag) = 0;
    virtual OgSegmentPart* NewNormalSegmentPart(const std::string& segment, uint32_t alignment,
                                                int32_t segmentType, int weakKind, int sortKind,
                                                int rootFlag) = 0;
    virtual OgSegmentPart* NewAbsoluteSegmentPart(const std::string& segment, uint32_t address,
                                                  int32_t segmentType, int weakKind,
                                                  int rootFlag) = 0;
    virtual OgSegmentPart* NewCommonSegmentPart(const std::string& segment, uint32_t alignment,
                                                uint32_t origin, int32_t segmentType,
                                                int rootFlag) = 0;
    virtual OgSegmentPart* NewCommonSegmentPartWeak(const std::string& segment, uint32_t alignment,
                                                    uint32_t origin, int32_t segmentType,
                                                    int weakKind, int rootFlag) = 0;
    virtual OgAsmLabelConcrete* SymbolLabel(PaSymbol* symbol) = 0;
    virtual OgAsmLabelConcrete* NamedSymbolLabel(const std::string& name, PaSymbol* symbol) = 0;
    virtual OgAsmLabelConcrete* ExternalSymbolLabel(const std::string& name, PaSymbol* symbol) = 0;
    virtual OgAsmLabelConcrete* PublicLabel(const std::string& name) = 0;
    // The label of an external name, made on first request.
    virtual OgAsmLabelConcrete* ExternalDataLabel(const std::string& name) = 0;
    virtual OgAsmLabelConcrete* ExternalFunctionLabel(const std::string& name) = 0;
    virtual OgAsmLabelConcrete* UniqueLocalLabel(const std::string& text, bool forceSuffix) = 0;
    virtual OgAsmLabelConcrete* ModuleLabel(const std::string& name) = 0;
    // The function key is the function's label; a later value replaces an
    // earlier one.
    virtual void SetFunctionValue(OgAsmLabelConcrete* function, uint32_t value) = 0;
    virtual void DefineLabelValue(OgAsmLabelConcrete* label, uint32_t value) = 0;
    virtual OgFrameKind* NewFrameKind(BeStackObject* owner, uint32_t value) = 0;
    virtual OgFrameKind* NewFrameKindAlternative(BeStackObject* owner, uint32_t value) = 0;
    virtual uint32_t MeasureAssemblerText(const std::string& text, int mode) = 0;
    // What MeasureAssemblerText gives for a line whose mnemonic fixes its size
    // and that names one symbol: size, with the symbol marked used.
    virtual uint32_t MeasureFixedSize(uint32_t size, const std::string& symbol) = 0;
    virtual uint32_t MeasureInlineStatement(const OgInlineAssemblerStatement& statement,
                                            int mode) = 0;
    virtual std::string AssemblerName(const std::string& name) = 0;
    // The object file is written as ELF: the back end leaves out what that
    // writer cannot describe.
    virtual bool IsElfOutput() const = 0;
};
