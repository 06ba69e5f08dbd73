#pragma once

// The debug holder of generated code: once the code generator has rewritten
// the CVM trees, a DiRangeList attached to a call node, a sync node of the
// instruction graph or a split statement says which debug steps the code at
// that point carries, where each variable lives there and which overlaid
// source texts are entered. The holder does not own its steps and gates.

#include "output/OgVariableLocation.h"
#include "parser/DiStatement.h"
#include "parser/DiSyncInfo.h"

#include <cstdint>
#include <map>
#include <vector>

class DiFrameInformation;

// Receives the contents of a holder (DiRangeList::Export).
class DiRangeListExporter {
public:
    virtual ~DiRangeListExporter() = default;
    // A statement, a call point or an overlay gate.
    virtual void Step(DiStep* step) = 0;
    virtual void Variable(uint32_t key, uint32_t word, const OgVariableLocation& location) = 0;
    // Told before the variable of a frame location.
    virtual void Frame(DiFrameInformation& frame, int32_t adjustment) = 0;
};

// Where the static variables of the exported code live: the location of the
// label of the variable's symbol.
class DiSymbolContext {
public:
    virtual ~DiSymbolContext() = default;
    virtual OgVariableLocation StaticLocation(uint32_t key) = 0;
};

// The frame of the exported code.
class DiFrameInformation {
public:
    virtual ~DiFrameInformation() = default;
    // The kind of the frame's symbol reference (0 or not).
    virtual uint8_t SymbolRefKind() = 0;
    virtual int32_t TranslateOffset(int32_t offset) = 0;
    // A frame location at the translated offset.
    virtual OgVariableLocation FrameLocation(int32_t offset) = 0;
};

class DiRangeList : public DiSyncInfo {
public:
    enum LocationKind : int32_t {
        kStatic = 0,
        kFrame = 1,
        kRegister = 2,
        kNone = 3,
    };

    struct VariableRecord {
        uint32_t key;
        uint32_t word;
        int32_t kind;
        // For a frame location: the offset and its adjustment.
        int32_t offset;
        int32_t adjustment;
        // For a register location: the location itself.
        OgVariableLocation location;
    };

    DiRangeList() = default;
    DiRangeList(const DiRangeList&) = delete;
    DiRangeList& operator=(const DiRangeList&) = delete;

    void Clear();
    void AddStep(DiSourceStep* step) { steps_.push_back(step); }
    // Overwrites the record of the key, or appends one.
    void SetVariable(uint32_t key, uint32_t word, int32_t kind, int32_t offset, int32_t adjustment);
    void SetVariableLocation(uint32_t key, uint32_t word, int32_t kind,
                             const OgVariableLocation& location);
    // Every gate of a holder belongs to one source outline, the first gate's.
    void AddOverlayGate(const void* identity, uint32_t outline, uint32_t number);
    bool HasOverlayGates() const { return !gates_.empty(); }

    // A holder for the code after a call: a continuation of the last statement.
    DiRangeList* AfterCall() const;
    // A holder for copied code: clones of the steps, the same records and gates.
    DiRangeList* Clone() const override;
    // The same steps, records and gates: a holder that outlives this one.
    DiRangeList* Copy() const;
    void Assign(const DiRangeList& other);
    // The extent of the last step; empty without steps.
    DiSourceRange Extent() const;
    // The steps, then the gates, then each variable with its location.
    void Export(DiRangeListExporter& exporter, DiSymbolContext& symbols,
                DiFrameInformation& frame) const;

    const std::vector<DiSourceStep*>& Steps() const { return steps_; }
    const std::vector<VariableRecord>& Variables() const { return variables_; }
    uint32_t Outline() const { return outline_; }
    const std::vector<DiSourceOverlayGate*>& Gates() const { return gates_; }

private:
    VariableRecord& RecordOf(uint32_t key);

    std::vector<DiSourceStep*> steps_;
    std::vector<VariableRecord> variables_;
    // The position of each key's record; built again when it does not cover
    // every record.
    std::map<uint32_t, size_t> index_;
    uint32_t outline_ = 0;
    std::vector<DiSourceOverlayGate*> gates_;
};
