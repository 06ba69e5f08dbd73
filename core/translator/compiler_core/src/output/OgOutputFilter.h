#pragma once

#include "parser/DiSourcePosition.h"

#include <cstdint>
#include <map>
#include <string>
#include <vector>

class BeStackObject;
class DiStatement;
class OgAsmLabel;
class OgAsmLabelConcrete;
class OgAsmSource;
class OgCallFrameInfo;
class OgIdVector;
class OgSegmentPart;
class OgSourceRangeMap;
class PaSymbol;
struct OgLabelSource;
struct OgListingHeader;


// Every output sees the finished module as one sequence of these events: the
// module, its declarations, then each segment part's contents in order.
class OgOutputFilter {
public:
    virtual ~OgOutputFilter() = default;
    virtual void ModuleBegin(const std::string& moduleName, uint8_t programModule) = 0;
    virtual void ModuleEnd(bool lastModule, uint8_t hasStart, OgAsmLabel* startLabel,
                           uint32_t startOffset) = 0;
    virtual uint32_t Checksum() { return 0; }
    virtual void ListHeader(const OgListingHeader& header, int detail) = 0;
    virtual void SegmentDeclaration(OgSegmentPart* part, bool last) = 0;
    virtual void ExternalLabel(OgAsmLabelConcrete* label, int32_t number,
                               const std::string& nameText) = 0;
    virtual void ExternalsDone() {}
    virtual void LabelDeclaration(OgAsmLabelConcrete* label, OgSegmentPart* part, uint32_t value,
                                  const std::string& nameText, bool isPublic) = 0;
    virtual void DeclarationsDone() {}
    virtual bool RelocatableSegmentBegin(OgSegmentPart* part, uint32_t alignment, int zero,
                                         int sortKind, int rootFlag, uint8_t special) = 0;
    virtual bool AbsoluteSegmentBegin(OgSegmentPart* part, uint32_t address, int rootFlag,
                                      uint8_t special) = 0;
    virtual bool CommonSegmentBegin(OgSegmentPart* part, uint32_t alignment, uint32_t origin,
                                    int rootFlag, uint8_t special) = 0;
    virtual void SourcePosition(const DiSourcePosition& position) = 0;
    // Debug scopes and statement information: only object files with debug
    // information take them.
    virtual void ScopeBegin(const void* /*scopeValue*/, intptr_t /*blockContext*/,
                            uint32_t /*inlineCallSite*/) {}
    virtual void ScopeEnd(const void* /*scopeValue*/, intptr_t /*blockContext*/,
                          uint32_t /*inlineCallSite*/) {}
    virtual void StatementMarker(DiStatement* statement) = 0;
    virtual void StatementInfo(const OgSourceRangeMap& /*info*/) {}
    virtual void Origin(uint32_t offset) = 0;
    virtual void LabelDefinition(OgAsmLabelConcrete* label) = 0;
    virtual void ModeDirective(int mode) = 0;
    virtual void InstructionLine(const OgAsmSource& item, uint32_t size) = 0;
    virtual void CallSiteInfo(OgAsmLabel* caller, const OgIdVector& callerFrame, OgAsmLabel* callee,
                              const OgIdVector& calleeArgumentFrame) = 0;
    virtual void DoCallFrameInfo(const OgCallFrameInfo& info,
                                 const std::vector<OgLabelSource>& labelSources) = 0;
    virtual void FrameValue(BeStackObject*, uint32_t) {}
};

// How the assembler and the segment parts ask the output driver about names,
// labels and segments.
class OgLabelFinder {
public:
    virtual ~OgLabelFinder() = default;
    // numberOut: the external number, or the defining part's number;
    // functionOut: the function's number in the module functions, or -1.
    virtual bool FindLabelInfo(const std::string& name, bool& externalOut, int32_t& numberOut,
                               uint32_t& offsetOut, int32_t& functionOut) = 0;
    virtual OgAsmLabelConcrete* UseLabelByName(const std::string& name) = 0;
    virtual OgAsmLabelConcrete* SymbolLabel(PaSymbol* symbol) = 0;
    virtual bool FindSegment(const std::string& name, int32_t* numberOut) = 0;
    virtual void DeclareSegment(const std::string& name) = 0;
    // The settings' text of an assembler mode.
    virtual const std::string& ModeDirectiveText(int mode) = 0;
};
