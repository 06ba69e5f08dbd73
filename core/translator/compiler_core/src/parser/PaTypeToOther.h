#pragma once

// What the rest of the compiler needs to know about a front-end type: the
// target scalar type its constants are computed in and its parst (the
// target's number for the representation). The target description fills the
// registry during setup.

#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <vector>

class PaType;
class PaScalarType;
class SsAbstractType;

class PaTypeToOther {
public:
    struct Entry {
        const SsAbstractType* type = nullptr;
        uint16_t parst = 0;
        bool set = false;
    };
    struct PointerProperties {
        uint16_t first = 0;
        uint16_t second = 0;
        bool firstFlag = false;
        bool secondFlag = false;
    };

    static constexpr int kKinds = 23;
    static constexpr int kFirstFixedPointKind = 17;

    static PaTypeToOther& Instance();

    // Registration.
    void RegisterInteger(PaType* type, uint16_t parst, const SsAbstractType* scalar);
    void RegisterFloat(PaType* type, uint16_t parst, const SsAbstractType* scalar);
    void RegisterFixedPoint(const std::string& name, uint16_t parst,
                            const SsAbstractType* scalar);
    void SetFixedPointBasicType(const std::string& name, PaType* type);
    void RegisterPointer(uint16_t memory, uint16_t parst, const SsAbstractType* scalar,
                         uint16_t firstProperty, uint16_t secondProperty, bool firstFlag,
                         bool secondFlag);
    void SetParstName(uint16_t parst, const std::string& name);
    void RegisterAggregate(uint16_t parst, uint64_t size, uint16_t alignment,
                           const char* name);
    void SetVoidParst(uint16_t parst) { voidParst_ = parst; }
    void SetUnionParst(uint16_t parst) { unionParst_ = parst; }
    void SetStructParst(uint16_t parst) { structParst_ = parst; }
    void SetFunctionParst(uint16_t parst) { functionParst_ = parst; }
    void SetArrayParst(uint16_t parst) { arrayParst_ = parst; }
    void AddMemoryAttribute(uint16_t memory) { memorySet_.insert(memory); }
    void EnableSingleMemberEquivalence(bool on) { singleMemberEquivalence_ = on; }
    // The memory of functions that a pointer reaches by default.
    void SetDefaultFunctionMemory(uint16_t memory) {
        defaultFunctionMemory_ = memory;
        ++generation_;
    }
    // 0xFFFF until a description sets it.
    uint16_t DefaultFunctionMemory() const { return defaultFunctionMemory_; }
    bool SingleMemberEquivalence() const { return singleMemberEquivalence_; }

    // Queries.
    Entry Find(const PaType* type) const;
    uint16_t Parst(const PaType* type) const;
    // The scalar type of Find's entry, else the one registered for the type's
    // parst (Type is Find, then TypeByParst when the entry has none).
    const SsAbstractType* Type(const PaType* type) const;
    const SsAbstractType* TypeByParst(const PaType* type) const;
    // Changes with every registration that can change what Find answers, so
    // that an answer kept from an earlier Find is known to hold still.
    uint64_t Generation() const { return generation_; }
    PaScalarType* BasicType(uint16_t parst) const;
    PaType* BasicKindType(int kind) const;
    // The basic kind of a registered fixed-point name (17 to 22), 0 when the
    // name is not one.
    int FixedPointKind(const std::string& name) const;
    std::string ParstName(uint16_t parst) const;
    bool IsAggregateParst(uint16_t parst) const;
    bool IsInMemoryAttributeSet(uint16_t memory) const { return memorySet_.count(memory) != 0; }
    bool PointerHasFirstProperty(uint16_t memory) const;
    PointerProperties Properties(uint16_t memory) const;
    bool PointerFirstFlag(uint16_t memory) const;
    bool PointerSecondFlag(uint16_t memory) const;
    // The parst of pointers into the memory (0 when none is registered).
    uint16_t PointerParstOfMemory(uint16_t memory) const;
    // The memory whose pointers have the parst, or -1.
    int MemoryOfPointerParst(uint16_t parst) const;
    const std::vector<PaScalarType*>& BasicScalarTypes() const { return basicScalars_; }

    // Empties the registry (a new description, and tests).
    void Clear();

private:
    PaTypeToOther() = default;
    unsigned DefaultMemoryOf(const PaType* pointee) const;

    Entry integers_[kKinds];
    Entry floats_[kKinds];
    Entry fixedPoints_[kKinds];
    std::vector<std::string> fixedPointNames_;
    std::map<uint16_t, Entry> pointers_;
    std::map<uint16_t, PointerProperties> pointerProperties_;
    std::set<uint16_t> memorySet_;
    std::map<uint16_t, PaType*> parstTypes_;
    std::map<uint16_t, const SsAbstractType*> parstScalars_;
    std::map<uint16_t, std::string> parstNames_;
    struct Aggregate {
        uint16_t alignment;
        uint16_t parst;
    };
    std::multimap<uint64_t, Aggregate> aggregates_;
    uint16_t voidParst_ = 0xFFFF;
    uint16_t unionParst_ = 0xFFFF;
    uint16_t structParst_ = 0xFFFF;
    uint16_t functionParst_ = 0xFFFF;
    uint16_t arrayParst_ = 0xFFFF;
    bool singleMemberEquivalence_ = false;
    uint16_t defaultFunctionMemory_ = 0xFFFF;
    std::vector<PaScalarType*> basicScalars_;
    uint64_t generation_ = 1;
};

// A structure or union with one member of its own size and alignment that is
// no array stands for that member's scalar type, when the target asked for it.
const PaType* PaSingleMemberEquivalentType(const PaType* type);
inline PaType* PaSingleMemberEquivalentType(PaType* type) {
    return const_cast<PaType*>(PaSingleMemberEquivalentType(static_cast<const PaType*>(type)));
}

std::string ParstName(uint16_t parst);
bool IsAggregateParst(uint16_t parst);
bool IsInMemoryAttributeSet(uint16_t memory);
bool PointerHasFirstProperty(uint16_t memory);
PaTypeToOther::PointerProperties PointerProperties(uint16_t memory);
bool PointerFirstFlag(uint16_t memory);
bool PointerSecondFlag(uint16_t memory);
