#pragma once

// Where the variables of the function being generated live, and the table that
// makes, owns and numbers their locations. Every variable the code generator
// sees (locals, parameters, temporaries, statics, constants) has a variable
// location whose storage is a register, a place in a work segment (a static
// area laid out by the target's work-segment layouts), a place in the stack
// frame, or static memory. Between the iterations of the forest's Generate
// the table decides which register candidates keep a register, which
// work-segment candidates a layout takes, and what goes to the frame instead.

#include "codegen/CgAddress.h"
#include "codegen/CgLocation.h"

#include <cstdint>
#include <map>
#include <memory>
#include <unordered_map>
#include <utility>
#include <vector>

class BeWrkSegLayoutItem;
class CgFunctionArgument;
class CgInterface;
class CgWrkSegLayoutItem;
struct CgConstantObject;

class CgVariableStorage {
public:
    class Register;
    class Wrkseg;
    class Frame;
    class Static;
    class Constant;

    CgVariableStorage() = default;
    CgVariableStorage(const CgVariableStorage&) = delete;
    CgVariableStorage& operator=(const CgVariableStorage&) = delete;
    virtual ~CgVariableStorage() = default;
    virtual Register* AsRegister() { return nullptr; }
    virtual Wrkseg* AsWorkSegment() { return nullptr; }
    virtual Frame* AsFrame() { return nullptr; }
    virtual Static* AsStatic() { return nullptr; }
    virtual bool IsAllocated() const { return allocated != 0; }
    // The address of the stored object, made from the symbol and the values.
    virtual CgAddress Address(PaType* type, PaSymbol* symbol, uint32_t owner, bool marker,
                              bool isStatic, uint32_t number) const;

    // The storage has its final place.
    uint8_t allocated = 0;
};

class CgVariableStorage::Register : public CgVariableStorage {
public:
    explicit Register(int32_t registerClass = -1) : registerClass(registerClass) {}
    Register* AsRegister() override { return this; }

    // The allocator's register-variable node, null until made.
    reg_node_C01* node = nullptr;
    // The allocation class, -1 for none.
    int32_t registerClass;
};

class CgVariableStorage::Wrkseg : public CgVariableStorage {
public:
    Wrkseg* AsWorkSegment() override { return this; }
    void Place(const void* inSegment, int32_t at) {
        allocated = 1;
        segment = inSegment;
        offset = at;
    }

    // The work segment, as its layout identifies it.
    const void* segment = nullptr;
    int32_t offset = 0;
};

class CgVariableStorage::Frame : public CgVariableStorage {
public:
    Frame* AsFrame() override { return this; }
    void Place(int32_t fromFramePointer, int32_t fromCfa) {
        allocated = 1;
        frameOffset = fromFramePointer;
        cfaOffset = fromCfa;
    }

    int32_t frameOffset = 0;
    int32_t cfaOffset = 0;
};

class CgVariableStorage::Static : public CgVariableStorage {
public:
    Static* AsStatic() override { return this; }
};

// A constant data object handed over by the optimizer (not owned).
class CgVariableStorage::Constant : public CgVariableStorage::Static {
public:
    explicit Constant(const CgConstantObject* object) : constant(object) {}
    CgAddress Address(PaType* type, PaSymbol* symbol, uint32_t owner, bool marker, bool isStatic,
                      uint32_t number) const override;

    const CgConstantObject* constant;
};

// A target's layout of one work segment.
class BeWrkSegLayout {
public:
    virtual ~BeWrkSegLayout() = default;
    // Whether the layout takes the item now.
    virtual bool Accepts(BeWrkSegLayoutItem& item) = 0;
    // The segment it lays out.
    virtual const void* Key() const = 0;
    // Takes the items it places out of `items`, puts those it merged into
    // others into `merged`, places every item it keeps and answers the size
    // of its segment.
    virtual int32_t Layout(std::vector<BeWrkSegLayoutItem*>& items,
                           std::vector<BeWrkSegLayoutItem*>& merged) = 0;
    // The address expression of a place in its segment, for the debug
    // information.
    virtual void* AddressExpression(int32_t offset, int32_t machineType) = 0;
};

class CgVariableTab : public CgLocationConstants {
public:
    CgVariableTab(uint32_t argumentCount, bool keyByOwner, bool markRegisterCandidates);
    ~CgVariableTab();
    CgVariableTab(const CgVariableTab&) = delete;
    CgVariableTab& operator=(const CgVariableTab&) = delete;

    // Location makers; each new location gets the next index.
    CgVariableLocation* NewRegisterTemp(PaType* type, PaSymbol* symbol, uint32_t owner);
    // The location of the (symbol, owner) key when there is one (the passed
    // storage is then deleted); otherwise a new one. Without a symbol always
    // new.
    CgVariableLocation* FindOrCreateLocation(uint32_t kind, CgVariableStorage* storage,
                                             PaType* type, PaSymbol* symbol, uint32_t owner);
    CgVariableLocation* NewWorkSegmentLocation(PaType* type, PaSymbol* symbol, uint32_t owner);
    CgVariableLocation* NewStaticLocation(PaType* type, PaSymbol* symbol, uint32_t owner);
    // Always a new location.
    CgVariableLocation* NewConstantLocation(PaType* type, const CgConstantObject* constant);
    // A register parameter when the argument is in a register, else one in
    // the frame at the offset inside its argument slot.
    CgVariableLocation* NewParameterLocation(PaType* type, PaSymbol* symbol, uint32_t argumentIndex,
                                             const CgFunctionArgument& argument,
                                             int32_t offsetInSlot);
    // "Master location is not a parameter" unless it is one.
    void SetParameterMaster(CgVariableLocation* location, CgVariableLocation* parameter);
    // Clears the location's entry and deletes it.
    void RemoveLocation(CgVariableLocation* location);

    uint32_t LocationCount() const { return static_cast<uint32_t>(locations_.size()); }
    // Null for a removed location or an index beyond the table.
    CgVariableLocation* LocationAt(uint32_t index) const;
    uint32_t ArgumentCount() const { return argumentCount_; }
    CgVariableLocation* ParameterAt(uint32_t index) const;
    CgVariableLocation* FrameCopyAt(uint32_t index) const;
    int32_t ParameterOffsetAt(uint32_t index) const;
    // The parameter whose frame copy the location is, with its argument index.
    CgVariableLocation* FindFrameCopy(const CgVariableLocation* location, uint32_t& index) const;
    // The n-th location that lives in the frame on its own: not the frame
    // base, no parameter, no master. Asking for n, n+1, ... in turn is linear.
    CgVariableLocation* FrameVariableAt(uint32_t n) const;
    CgVariableLocation* FrameBase() const { return frameBase_.get(); }
    uint32_t RegisterParameterCount() const { return registerParameterCount_; }
    bool KeysByOwner() const { return keyByOwner_ != 0; }

    void AddLayout(BeWrkSegLayout* layout) { layouts_.emplace_back(layout); }
    // The size stored for the layout's segment, 0 when none.
    int32_t WorkSegmentSize(const void* key) const;
    BeWrkSegLayout* LayoutWithKey(const void* key) const;

    // The steps of Generate.
    void PreprocessVariables(CgInterface& target);
    void ClearRegisterNodes();
    void ResetRanges();
    // Every location of the set is extended to the point, every other
    // location of the current set to the point before.
    void ExtendLive(const CgLocationSet& set, const CgLocationSet& current, uint32_t point);
    void FixStorage(CgInterface& target);
    void AssignWorkSegment(CgInterface& target);
    uint32_t RegisterCandidateCount() const;
    void CreateRegisterNodes(const CgLocationSet& entryLive);
    void UpdateRegisterVariables(const CgLocationSet& set);
    // True when some register variable got no register and moved to memory.
    bool CheckRegisters(CgInterface& target);
    // The frame location becomes the frame copy of the parameter.
    void PushParameterToFrame(CgVariableLocation* parameter, CgVariableLocation* frameLocation);
    void ClearFrameCopies();

    // A new storage of kind 1 to 3 for the location.
    void NewStorage(CgVariableLocation* location, uint32_t kind, CgInterface& target);
    // To a work segment when a layout accepts it, else to the frame; a copy
    // of a parameter shares the parameter's place instead.
    void MoveToMemory(CgVariableLocation* location, CgInterface& target);
    bool CanStayInRegister(CgVariableLocation* location, CgInterface& target) const;

private:
    CgVariableLocation* Append(CgVariableLocation* location);
    // The key of a symbol and owner in bySymbol.
    std::pair<uint32_t, uint32_t> Key(PaSymbol* symbol, uint32_t owner) const;
    // The memory kind for a location leaving a register or work segment: a
    // work segment when a layout accepts it (allowed only when leaving a
    // register), else the frame; with a parameter master, the master's kind.
    uint32_t MemoryKind(CgVariableLocation* location, bool tryLayouts);
    // The register locations the allocator sees besides the parameters.
    bool IsRegisterVariable(const CgVariableLocation* location) const;

    std::vector<std::unique_ptr<BeWrkSegLayout>> layouts_;
    std::map<const void*, int32_t> segmentSizes_;
    // Keyed by the symbol's creation serial and the owner.
    std::map<std::pair<uint32_t, uint32_t>, CgVariableLocation*> bySymbol_;
    // Keyed by the location's creation number.
    std::map<uint32_t, CgVariableLocation*> parameterMasters_;
    std::unique_ptr<CgVariableLocation> frameBase_;
    std::vector<CgVariableLocation*> locations_;
    // The register variable locations by the allocator node each was given
    // last, so that a block start looks only at the active ones.
    std::unordered_map<const reg_node_C01*, std::vector<CgVariableLocation*>> locationsOfNode_;
    // The table indexes of the register variables given nodes last, so that
    // a block start walks only those of its live set; every index is the
    // location's place in locations_ unless indexedRegisterVariables_ is false.
    GeBitVector registerVariableBits_;
    bool indexedRegisterVariables_ = false;
    std::vector<reg_node_C01*> activeScratch_;
    std::vector<CgVariableLocation*> parameters_;
    std::vector<int32_t> parameterOffsets_;
    std::vector<CgVariableLocation*> frameCopies_;
    uint32_t argumentCount_;
    uint32_t registerParameterCount_ = 0;
    uint8_t keyByOwner_;
    uint8_t markRegisterCandidates_;
    // Where FrameVariableAt stopped last: the n it answered and the index.
    mutable uint32_t lastFrameVariable_ = kNone;
    mutable uint32_t lastFrameVariableIndex_ = 0;
};
