#pragma once

#include "output/OgModuleFunctions.h"
#include "parser/DiSourcePosition.h"

#include <cstdint>
#include <iosfwd>
#include <memory>
#include <string>
#include <vector>

class AcInstruction;
class BeStackObject;
class DiStep;
class OgAsmLabelConcrete;
class OgAssemblerInterface;
class OgCallFrameInfo;
class OgLabelFinder;
class OgModuleLabels;
class OgOutput;
class OgOutputFilter;
class OgSettingsConcrete;
class OgVariableLocation;
class OgVariableLocationTable;
class PaSymbol;
struct OgLabelSource;

// Segment types 0 to 16 and their assembler names.
class OgSegmentConstants {
public:
    enum SegmentType : int32_t {
        UNTYPED = 0,
        CODE,
        CONST,
        DATA,
        NEARCODE,
        NEARCONST,
        NEARDATA,
        FARCODE,
        FARCONST,
        FARDATA,
        HUGECODE,
        HUGECONST,
        HUGEDATA,
        XDATA,
        IDATA,
        BIT,
        REGISTER,
    };

    // The assembler name of a segment type; an internal error for any other
    // number.
    static std::string AsmName(int32_t type);
    static void AsmNameTo(std::ostream& os, int32_t type);
};

// An inline assembler statement of the source: its text and the operands
// whose placeholders the text holds.
struct OgInlineAssemblerStatement {
    struct Operand {
        PaSymbol* symbol = nullptr;
        int64_t addend = 0;
        size_t position = 0;
        size_t length = 0;
    };
    std::string text;
    std::vector<Operand> operands;
};

// One run of code or data of one segment, placed by the linker as a whole.
// Its contents are items (assembler lines or prepared data) with the sizes the
// back end gives; everything else is recorded against the index of the next
// item, so that offsets are computed once all sizes are known.
class OgSegmentPart : public OgSegmentConstants {
public:
    virtual ~OgSegmentPart() = default;
    virtual void SetSpecialFlag() = 0;
    virtual void Org(uint32_t offset) = 0;
    virtual void PlaceLabel(OgAsmLabelConcrete* label, int32_t adjustment) = 0;
    virtual void SetModeDirective(int mode) = 0;
    virtual void AddPrepared(AcInstruction* dataObject, uint32_t size) = 0;
    virtual void AddText(const std::string& text, uint32_t size) = 0;
    virtual uint32_t AddInlineAssembler(const std::string& text) = 0;
    virtual uint32_t AddInlineAssemblerStatement(const OgInlineAssemblerStatement& statement) = 0;
    virtual uint32_t MeasureText(const std::string& text) = 0;
    virtual void AddStatement(DiStep* step, int32_t blockValue) = 0;
    virtual void AddStatementEdge(DiStep* from, DiStep* to) = 0;
    virtual void MarkStatement(DiStep* step) = 0;
    virtual void PlaceBlockEnd(int32_t blockValue) = 0;
    virtual void SetMainBlock(int32_t blockValue) = 0;
    virtual void Require(OgAsmLabelConcrete* label) = 0;
    virtual void AddVariableLocation(PaSymbol* variable, intptr_t blockContext,
                                     const OgVariableLocation& location,
                                     uint32_t inlineCallSite) = 0;
    virtual void SetStackValue(BeStackObject* stack, uint32_t value) = 0;
    virtual void DefineFunction(OgAsmLabelConcrete* label, uint32_t value,
                                const OgIdVector& argumentFrame, const OgIdVector& enter,
                                const OgIdVector& localMaximum, bool attribute0, bool attribute1,
                                bool attribute2, int32_t adjustment) = 0;
    virtual void DefineFunctionOfSymbol(PaSymbol* symbol, uint32_t value,
                                        const OgIdVector& argumentFrame, const OgIdVector& enter,
                                        const OgIdVector& localMaximum, bool attribute0,
                                        bool attribute1, bool attribute2, int32_t adjustment) = 0;
    virtual void AddCall(const OgIdVector& callerFrame, OgAsmLabelConcrete* callee,
                         const OgIdVector& calleeArgumentFrame) = 0;
    virtual void AddCallOfSymbol(const OgIdVector& callerFrame, PaSymbol* callee,
                                 const OgIdVector& calleeArgumentFrame) = 0;
    virtual void AddIndirectCall(const OgIdVector& callerFrame,
                                 const OgIdVector& calleeArgumentFrame) = 0;
    virtual void AddCallFrameInfo(uint32_t offset, const OgCallFrameInfo& info) = 0;
    virtual void AddMarkedCallFrameInfo(uint32_t offset, const OgCallFrameInfo& info) = 0;
    virtual void AddCallFrameInfoWithLabels(uint32_t offset,
                                            const std::vector<OgLabelSource>& labelSources,
                                            const OgCallFrameInfo& info) = 0;
    virtual uint32_t Size() const = 0;
    virtual const std::string& Name() const = 0;
    virtual int32_t SegmentType() const = 0;
    virtual int32_t Number() const = 0;
};

// What a segment part uses of the output that made it.
struct OgSegmentPartServices {
    OgAssemblerInterface* assembler = nullptr;
    OgLabelFinder* labelFinder = nullptr;
    const OgSettingsConcrete* settings = nullptr;
    OgOutput* output = nullptr;
};

class OgSegmentPartImpl;

class OgSegmentPartConcrete : public virtual OgSegmentPart {
public:
    OgSegmentPartConcrete(const std::string& segmentName, int32_t segmentType, int weakKind,
                          int rootFlag, const OgSegmentPartServices& services);
    ~OgSegmentPartConcrete() override;

    void SetSpecialFlag() override;
    void Org(uint32_t offset) override;
    void PlaceLabel(OgAsmLabelConcrete* label, int32_t adjustment) override;
    void SetModeDirective(int mode) override;
    void AddPrepared(AcInstruction* dataObject, uint32_t size) override;
    void AddText(const std::string& text, uint32_t size) override;
    uint32_t AddInlineAssembler(const std::string& text) override;
    uint32_t AddInlineAssemblerStatement(const OgInlineAssemblerStatement& statement) override;
    uint32_t MeasureText(const std::string& text) override;
    void AddStatement(DiStep* step, int32_t blockValue) override;
    void AddStatementEdge(DiStep* from, DiStep* to) override;
    void MarkStatement(DiStep* step) override;
    void PlaceBlockEnd(int32_t blockValue) override;
    void SetMainBlock(int32_t blockValue) override;
    void Require(OgAsmLabelConcrete* label) override;
    void AddVariableLocation(PaSymbol* variable, intptr_t blockContext,
                             const OgVariableLocation& location, uint32_t inlineCallSite) override;
    void SetStackValue(BeStackObject* stack, uint32_t value) override;
    void DefineFunction(OgAsmLabelConcrete* label, uint32_t value, const OgIdVector& argumentFrame,
                        const OgIdVector& enter, const OgIdVector& localMaximum, bool attribute0,
                        bool attribute1, bool attribute2, int32_t adjustment) override;
    void DefineFunctionOfSymbol(PaSymbol* symbol, uint32_t value, const OgIdVector& argumentFrame,
                                const OgIdVector& enter, const OgIdVector& localMaximum,
                                bool attribute0, bool attribute1, bool attribute2,
                                int32_t adjustment) override;
    void AddCall(const OgIdVector& callerFrame, OgAsmLabelConcrete* callee,
                 const OgIdVector& calleeArgumentFrame) override;
    void AddCallOfSymbol(const OgIdVector& callerFrame, PaSymbol* callee,
                         const OgIdVector& calleeArgumentFrame) override;
    void AddIndirectCall(const OgIdVector& callerFrame,
                         const OgIdVector& calleeArgumentFrame) override;
    void AddCallFrameInfo(uint32_t offset, const OgCallFrameInfo& info) override;
    void AddMarkedCallFrameInfo(uint32_t offset, const OgCallFrameInfo& info) override;
    void AddCallFrameInfoWithLabels(uint32_t offset, const std::vector<OgLabelSource>& labelSources,
                                    const OgCallFrameInfo& info) override;
    uint32_t Size() const override;
    const std::string& Name() const override;
    int32_t SegmentType() const override;
    int32_t Number() const override;

    // The kind-specific operations.
    virtual bool IsAbsolute() const = 0;
    virtual uint32_t Address() const = 0;
    // True unless the part is relocatable with a sort kind other than 2.
    virtual bool ReorderFlag() const = 0;
    virtual uint32_t Alignment() const = 0;
    // Sends the part-start event; false when the filter does not want the part.
    virtual bool Accept(OgOutputFilter& filter) = 0;
    virtual uint32_t Origin() const = 0;

    void SetNumber(int32_t number);
    // Where the part lies in the module's contribution to its segment: the
    // index under which the object code names the segment and the part's
    // start offset in it. Until placed, the part's own number and 0.
    void SetPlacement(int32_t segmentIndex, uint32_t start);
    int32_t SegmentIndex() const;
    uint32_t SegmentStart() const;
    int WeakKind() const;
    bool IsWeak() const { return WeakKind() == 1 || WeakKind() == 2; }
    bool IsMultipleWeak() const { return WeakKind() == 2; }
    int RootFlag() const;
    uint8_t SpecialFlag() const;
    bool HasFunction() const;
    bool HasStatementMarkers() const;

    // Enters the part's labels, variable locations, functions and calls into
    // the module tables.
    void Resolve(OgModuleLabels& labels, OgVariableLocationTable* locations,
                 OgModuleFunctionsConcrete& functions);
    // Assembles every item; checks each against its inserted size.
    void RunAssembler();
    DiSourceRange SourceRange(const OgModuleLabels& labels);
    std::string SourceName(const OgModuleLabels& labels);
    // Sends the part's events to the filter.
    void Write(OgOutputFilter& filter, const OgModuleLabels& labels);

    // What assembled text enters once the part is assembled: that the part
    // holds a function now, and a call at the item of that index, which the
    // writers receive with the part's own calls.
    void MarkAssembledFunction();
    bool HoldsAssembledFunction() const;
    void AddAssembledCall(const OgCallRecord& call, size_t index);
    // The index of the item being assembled.
    size_t AssemblingIndex() const;

    // The item texts in order, and the offset of every item and of the end.
    std::vector<std::string> ItemTexts() const;
    std::vector<uint32_t> ItemOffsets() const;

protected:
    std::unique_ptr<OgSegmentPartImpl> impl_;
};

// A relocatable part. Sort kinds: 1 ":SORT", 2 ":REORDER".
class OgNormalSegmentPart : public OgSegmentPartConcrete {
public:
    OgNormalSegmentPart(const std::string& segmentName, uint32_t alignment, int32_t segmentType,
                        int weakKind, int sortKind, int rootFlag,
                        const OgSegmentPartServices& services)
        : OgSegmentPartConcrete(segmentName, segmentType, weakKind, rootFlag, services),
          alignment_(alignment), sortKind_(sortKind) {}

    bool IsAbsolute() const override { return false; }
    uint32_t Address() const override { return 0; }
    bool ReorderFlag() const override { return sortKind_ == 2; }
    uint32_t Alignment() const override { return alignment_; }
    bool Accept(OgOutputFilter& filter) override;
    uint32_t Origin() const override { return 0; }
    int SortKind() const { return sortKind_; }

private:
    uint32_t alignment_;
    int sortKind_;
};

// A part at a fixed address.
class OgAbsoluteSegmentPart : public OgSegmentPartConcrete {
public:
    OgAbsoluteSegmentPart(const std::string& segmentName, uint32_t address, int32_t segmentType,
                          int weakKind, int rootFlag, const OgSegmentPartServices& services)
        : OgSegmentPartConcrete(segmentName, segmentType, weakKind, rootFlag, services),
          address_(address) {}

    bool IsAbsolute() const override { return true; }
    uint32_t Address() const override { return address_; }
    bool ReorderFlag() const override { return true; }
    uint32_t Alignment() const override { return 0; }
    bool Accept(OgOutputFilter& filter) override;
    uint32_t Origin() const override { return 0; }

private:
    uint32_t address_;
};

// A part of a common block, whose contents start at an origin inside it.
class OgCommonSegmentPart : public OgSegmentPartConcrete {
public:
    OgCommonSegmentPart(const std::string& segmentName, uint32_t alignment, uint32_t origin,
                        int32_t segmentType, int weakKind, int rootFlag,
                        const OgSegmentPartServices& services)
        : OgSegmentPartConcrete(segmentName, segmentType, weakKind, rootFlag, services),
          alignment_(alignment), origin_(origin) {}

    bool IsAbsolute() const override { return false; }
    uint32_t Address() const override { return 0; }
    bool ReorderFlag() const override { return true; }
    uint32_t Alignment() const override { return alignment_; }
    bool Accept(OgOutputFilter& filter) override;
    uint32_t Origin() const override { return origin_; }

private:
    uint32_t alignment_;
    uint32_t origin_;
};

// The origin of a part: its common origin, else 0.
uint32_t OgPartOrigin(const OgSegmentPart* part);

// The text of an inline assembler statement with its operands written in:
// a symbol's label name (and " + " and the addend when not 0), else the addend.
std::string OgInlineStatementText(const OgInlineAssemblerStatement& statement, OgOutput& output);

// Compiler text as the assembler source shows it: leading white space becomes
// eight spaces, tabs before any quote, backslash or slash are expanded.
std::string OgNormalizeText(const std::string& text);
