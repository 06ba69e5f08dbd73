#pragma once

#include "backend/BeStackObject.h"
#include "parser/DiSourcePosition.h"

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

class OgAsmLabel;
class OgAsmLabelConcrete;
class OgSegmentPart;

// One stack of the target as the back end reports it: kind 0 or 1, its owner,
// its index in creation order and a value.
class OgFrameKind {
public:
    virtual ~OgFrameKind() = default;
    virtual BeStackObject* Owner() const = 0;
    virtual uint8_t Kind() const = 0;
    virtual uint32_t Value() const = 0;
    virtual uint32_t Index() const = 0;
};

class OgFrameKindConcrete : public OgFrameKind {
public:
    OgFrameKindConcrete(uint8_t kind, BeStackObject* owner, uint32_t index, uint32_t value)
        : kind_(kind), owner_(owner), index_(index), value_(value) {}
    BeStackObject* Owner() const override { return owner_; }
    uint8_t Kind() const override { return kind_; }
    uint32_t Value() const override { return value_; }
    uint32_t Index() const override { return index_; }

private:
    uint8_t kind_;
    BeStackObject* owner_;
    uint32_t index_;
    uint32_t value_;
};

// Per-stack 32-bit usages indexed by the stack's index; missing entries read
// as 0.
class OgIdVector {
public:
    uint32_t Get(const OgFrameKind& key) const { return Get(key.Index()); }
    void Set(const OgFrameKind& key, uint32_t value) { Set(key.Index(), value); }
    void Add(const OgFrameKind& key, uint32_t value) { Add(key.Index(), value); }

    uint32_t Get(uint32_t index) const { return index < values_.size() ? values_[index] : 0; }
    void Set(uint32_t index, uint32_t value) { Grow(index)[index] = value; }
    void Add(uint32_t index, uint32_t value) { Grow(index)[index] += value; }
    // Each entry becomes the larger of the two, growing this vector first.
    void RaiseTo(const OgIdVector& other);

    size_t Size() const { return values_.size(); }
    bool operator==(const OgIdVector&) const = default;

private:
    std::vector<uint32_t>& Grow(uint32_t index) {
        if (values_.size() <= index)
            values_.resize(size_t(index) + 1, 0);
        return values_;
    }
    std::vector<uint32_t> values_;
};

// A call site: who calls whom (none for an indirect call) with which usages.
struct OgCallRecord {
    OgAsmLabel* caller = nullptr;
    OgIdVector callerFrame;
    OgAsmLabel* callee = nullptr;
    OgIdVector calleeArgumentFrame;
    DiSourcePosition position;
    OgSegmentPart* part = nullptr;
    uint32_t offset = 0;
};

// A function of the module with its stack usage and calls. Call flags: bit 0
// a call with a known callee, bit 1 an indirect call, bit 2 inline assembler.
struct OgFunctionRecord {
    OgAsmLabel* label = nullptr;
    uint32_t value = 0;
    OgIdVector argumentFrame;
    OgIdVector enter;
    OgIdVector localMaximum;
    std::vector<OgCallRecord> calls;
    uint8_t attributes = 0;
    uint8_t callFlags = 0;
    uint32_t fdef = 0;
    OgSegmentPart* part = nullptr;
    uint32_t offset = 0;
};

class OgModuleFunctions {
public:
    virtual ~OgModuleFunctions() = default;
    // Closes the build side: raises the callees' argument frames to what the
    // calls pass. Afterwards only queries are allowed.
    virtual void Finish() = 0;
};

// The queries, allowed once the table is finished.
class OgModuleFunctionsQuery : public OgModuleFunctions {
public:
    uint8_t GetModuleFlags() const;
    const OgFrameKind* GetStack(uint32_t index) const;
    bool IsStackOwner(const BeStackObject* object) const;
    // Whether the segment of that name is a stack's: the parts of it belong
    // to the module's stacks, not to its code or data.
    bool IsStackSegment(const std::string& name) const;
    bool IsKnownFunction(const OgAsmLabel* label) const;
    const OgIdVector& GetLocMax(const OgAsmLabel* label) const;
    const OgIdVector& GetEnter(const OgAsmLabel* label) const;
    uint32_t GetFdef(const OgAsmLabel* label) const;
    const std::vector<OgCallRecord>& GetCalls(const OgAsmLabel* label) const;
    bool HasDirectCalls(const OgAsmLabel* label) const;
    bool HasIndirectCalls(const OgAsmLabel* label) const;
    bool HasInlineAsm(const OgAsmLabel* label) const;
    int32_t GetFunctionNumber(const OgAsmLabel* label) const;
    const OgIdVector& GetArgFrame(const OgAsmLabel* label) const;
    // The function's number, or -1; allowed while the table is still built.
    int32_t FindFunctionNumber(const OgAsmLabel* label) const;
    // The functions in label-number order.
    std::vector<const OgFunctionRecord*> Functions() const;

protected:
    // The functions ordered by their label's number.
    struct LabelLess {
        bool operator()(const OgAsmLabel* a, const OgAsmLabel* b) const;
    };

    const OgModuleFunctionsQuery& Query() const;
    const OgFunctionRecord* Find(const OgAsmLabel* label) const;

    std::map<const OgAsmLabel*, OgFunctionRecord, LabelLess> functions_;
    std::map<const OgAsmLabel*, int32_t, LabelLess> numbers_;
    int32_t nextNumber_ = 0;
    std::vector<std::unique_ptr<OgFrameKindConcrete>> frameKinds_;
    uint8_t moduleFlags_ = 0;
    bool done_ = false;
};

// The call graph and stack usage of one module.
class OgModuleFunctionsConcrete : public OgModuleFunctionsQuery {
public:
    OgFrameKind* NewFrameKind(BeStackObject* owner, uint32_t value);
    OgFrameKind* NewFrameKindAlternative(BeStackObject* owner, uint32_t value);
    void DefineFunction(const OgFunctionRecord& record, OgSegmentPart* part, uint32_t offset);
    void AddCall(const OgCallRecord& call, OgSegmentPart* part, uint32_t offset);
    void SetHasInlineAsm(const OgAsmLabel* label);
    void AddExternalFunction(OgAsmLabel* label);
    void SetFdef(OgAsmLabel* label, uint32_t word);
    void Finish() override;

    // What assembled text declares (FUNCTION, FUNCALL and their frames)
    // arrives once the parts are assembled, after Finish: these enter it into
    // the finished table, raising the callees' argument frames as Finish
    // does. A function known already keeps its record.
    OgFrameKind* AssembledFrameKind(bool isStatic, const std::string& segment);
    void EnterAssembledFunction(const OgFunctionRecord& record, OgSegmentPart* part,
                                uint32_t offset);
    void EnterAssembledExternal(OgAsmLabel* label, const OgIdVector& argumentFrame);
    void SetAssembledAttributes(OgAsmLabel* label, uint32_t word);
    void EnterAssembledCall(const OgCallRecord& call, OgSegmentPart* part, uint32_t offset);

private:
    std::vector<std::unique_ptr<BeStackObject>> assembledStacks_;
    OgModuleFunctionsConcrete& Mutable();
    void Number(const OgAsmLabel* label);
    // Files a function's record at its part and offset and numbers it.
    void StoreFunction(const OgFunctionRecord& record, OgSegmentPart* part, uint32_t offset);
    // Files a call under its caller's record; false when the caller is unknown.
    bool StoreCall(const OgCallRecord& call, OgSegmentPart* part, uint32_t offset);
};
