#include "parser/PaTypeToOther.h"

#include "console/MsConsole.h"
#include "optimizer/SsAbstractType.h"
#include "parser/qor_specific/PaTypeQor.h"

#include <cstdio>

namespace {

void Report(const char* category, const char* text) {
    MsConsole::Instance().ReportInternalError(category, text);
}

bool ValidKind(int kind) { return kind >= 0 && kind < PaTypeToOther::kKinds; }

} // namespace

PaTypeToOther& PaTypeToOther::Instance() {
    static PaTypeToOther instance;
    return instance;
}

void PaTypeToOther::Clear() {
    uint64_t generation = generation_;
    *this = PaTypeToOther();
    generation_ = generation + 1;
}

void PaTypeToOther::RegisterInteger(PaType* type, uint16_t parst, const SsAbstractType* scalar) {
    ++generation_;
    int kind = type->BasicKind();
    if (ValidKind(kind))
        integers_[kind] = Entry{scalar, parst, true};
    parstTypes_[parst] = type;
    parstScalars_[parst] = scalar;
    if (PaScalarType* view = type->AsScalar())
        basicScalars_.push_back(view);
}

void PaTypeToOther::RegisterFloat(PaType* type, uint16_t parst, const SsAbstractType* scalar) {
    ++generation_;
    int kind = type->BasicKind();
    if (ValidKind(kind))
        floats_[kind] = Entry{scalar, parst, true};
    parstTypes_[parst] = type;
    parstScalars_[parst] = scalar;
    if (PaScalarType* view = type->AsScalar())
        basicScalars_.push_back(view);
}

void PaTypeToOther::RegisterFixedPoint(const std::string& name, uint16_t parst,
                                       const SsAbstractType* scalar) {
    ++generation_;
    for (int kind = kFirstFixedPointKind; kind < kKinds; ++kind) {
        if (fixedPoints_[kind].set)
            continue;
        fixedPoints_[kind] = Entry{scalar, parst, true};
        parstScalars_[parst] = scalar;
        parstTypes_[parst] = nullptr;
        fixedPointNames_.push_back(name);
        return;
    }
}

void PaTypeToOther::SetFixedPointBasicType(const std::string& name, PaType* type) {
    int kind = FixedPointKind(name);
    if (kind == 0)
        return;
    uint16_t parst = fixedPoints_[kind].parst;
    PaType*& basic = parstTypes_[parst];
    if (basic)
        return;
    basic = type;
    if (PaScalarType* view = type ? type->AsScalar() : nullptr)
        basicScalars_.push_back(view);
}

void PaTypeToOther::RegisterPointer(uint16_t memory, uint16_t parst, const SsAbstractType* scalar,
                                    uint16_t firstProperty, uint16_t secondProperty,
                                    bool firstFlag, bool secondFlag) {
    ++generation_;
    parstScalars_[parst] = scalar;
    pointers_[memory] = Entry{scalar, parst, true};
    pointerProperties_[memory] = PointerProperties{firstProperty, secondProperty, firstFlag,
                                                   secondFlag};
}

void PaTypeToOther::SetParstName(uint16_t parst, const std::string& name) {
    parstNames_[parst] = name;
}

void PaTypeToOther::RegisterAggregate(uint16_t parst, uint64_t size, uint16_t alignment,
                                      const char* name) {
    aggregates_.emplace(size, Aggregate{alignment, parst});
    if (name)
        parstNames_[parst] = name;
}

int PaTypeToOther::FixedPointKind(const std::string& name) const {
    for (size_t i = 0; i < fixedPointNames_.size(); ++i) {
        if (fixedPointNames_[i] == name)
            return kFirstFixedPointKind + int(i);
    }
    return 0;
}

// Stand-in: until the memory-attribute processing gives every pointed-to
// type its memory, a pointee without one is in the default memory of its
// kind: the default function memory for a function, else the default data
// memory (the memories registered with the second pointer flag set).
unsigned PaTypeToOther::DefaultMemoryOf(const PaType* pointee) const {
    bool function = pointee->AsFunction() != nullptr;
    for (const auto& [memory, properties] : pointerProperties_) {
        if (!properties.secondFlag)
            continue;
        if (function == (memory == defaultFunctionMemory_))
            return memory;
    }
    return 255;
}

PaTypeToOther::Entry PaTypeToOther::Find(const PaType* type) const {
    if (!type || !type->AsScalar())
        return Entry();
    // A missing entry is reported and the search goes on with the next kind,
    // which then finds nothing either.
    if (type->AsInteger()) {
        int kind = type->BasicKind();
        if (ValidKind(kind) && integers_[kind].set)
            return integers_[kind];
        Report("PaTypeToOther - Find", "Don't find integer");
    }
    if (type->AsFloat()) {
        int kind = type->BasicKind();
        if (ValidKind(kind) && floats_[kind].set)
            return floats_[kind];
        Report("PaTypeToOther - Find", "Don't find float");
    }
    if (type->AsFixedPoint()) {
        int kind = type->BasicKind();
        if (ValidKind(kind) && fixedPoints_[kind].set)
            return fixedPoints_[kind];
        Report("PaTypeToOther - Find", "Don't find fixedpoint");
    }
    if (type->AsPointer()) {
        PaType* target = type->ReferencedType();
        unsigned memory = 255;
        if (target && target->HasMemoryAttribute())
            memory = target->MemoryAttribute();
        else if (target)
            memory = DefaultMemoryOf(target);
        auto it = pointers_.find(uint16_t(memory));
        if (it != pointers_.end())
            return it->second;
        Report("PaTypeToOther - Find", "Don't find Mattr");
    }
    return Entry();
}

namespace {

// Among the aggregate classes of the structure's size whose alignment is at
// most the structure's, the one with the largest alignment (the later one on
// a tie); 0xFFFF when none qualifies.
template <class Map> uint16_t AggregateParst(const Map& aggregates, const PaType* type) {
    uint64_t size = type->Size();
    unsigned alignment = type->Alignment();
    bool found = false;
    uint16_t best = 0;
    uint16_t parst = 0xFFFF;
    auto range = aggregates.equal_range(size);
    for (auto it = range.first; it != range.second; ++it) {
        if (it->second.alignment > alignment)
            continue;
        if (!found || it->second.alignment >= best) {
            found = true;
            best = it->second.alignment;
            parst = it->second.parst;
        }
    }
    return parst;
}

} // namespace

uint16_t PaTypeToOther::Parst(const PaType* type) const {
    type = PaSingleMemberEquivalentType(type);
    if (!type) {
        Report("PaTypeToOther - Parst", "Don't find the parst");
        return 0;
    }
    Entry entry = Find(type);
    if (entry.set)
        return entry.parst;
    if (type->AsVoid())
        return voidParst_;
    if (type->AsStructure()) {
        uint16_t parst = AggregateParst(aggregates_, type);
        if (parst != 0xFFFF)
            return parst;
        return type->AsStruct() ? structParst_ : unionParst_;
    }
    if (type->AsFunction())
        return functionParst_;
    if (type->AsArray())
        return arrayParst_;
    Report("PaTypeToOther - Parst", "Don't find the parst");
    return 0;
}

const SsAbstractType* PaTypeToOther::Type(const PaType* type) const {
    Entry entry = Find(type);
    if (entry.set && entry.type)
        return entry.type;
    return TypeByParst(type);
}

const SsAbstractType* PaTypeToOther::TypeByParst(const PaType* type) const {
    // Only a type that has a parst of its own can name a scalar type by it.
    if (type && (type->AsScalar() || type->AsStructure() || type->AsVoid() ||
                 type->AsFunction() || type->AsArray())) {
        auto it = parstScalars_.find(Parst(type));
        if (it != parstScalars_.end() && it->second)
            return it->second;
    }
    Report("PaTypeToOther - Type", "No SsType found");
    return nullptr;
}

PaScalarType* PaTypeToOther::BasicType(uint16_t parst) const {
    auto it = parstTypes_.find(parst);
    if (it == parstTypes_.end())
        return nullptr;
    if (!it->second) {
        Report("PaTypeToOther - BasicType", "FixedPoint type non-existant");
        return nullptr;
    }
    return it->second->AsScalar();
}

PaType* PaTypeToOther::BasicKindType(int kind) const {
    if (!ValidKind(kind))
        return nullptr;
    for (const Entry* table : {integers_, floats_, fixedPoints_}) {
        if (!table[kind].set)
            continue;
        auto it = parstTypes_.find(table[kind].parst);
        if (it != parstTypes_.end())
            return it->second;
    }
    return nullptr;
}

std::string PaTypeToOther::ParstName(uint16_t parst) const {
    auto it = parstNames_.find(parst);
    if (it != parstNames_.end())
        return it->second;
    char text[32];
    std::snprintf(text, sizeof text, "Parst%d", int(parst));
    return text;
}

bool PaTypeToOther::IsAggregateParst(uint16_t parst) const {
    return parst == unionParst_ || parst == structParst_ || parst == arrayParst_;
}

bool PaTypeToOther::PointerHasFirstProperty(uint16_t memory) const {
    return Properties(memory).first != 0;
}

PaTypeToOther::PointerProperties PaTypeToOther::Properties(uint16_t memory) const {
    auto it = pointerProperties_.find(memory);
    return it != pointerProperties_.end() ? it->second : PointerProperties();
}

bool PaTypeToOther::PointerFirstFlag(uint16_t memory) const {
    return Properties(memory).firstFlag;
}

bool PaTypeToOther::PointerSecondFlag(uint16_t memory) const {
    return Properties(memory).secondFlag;
}

uint16_t PaTypeToOther::PointerParstOfMemory(uint16_t memory) const {
    auto it = pointers_.find(memory);
    return it != pointers_.end() ? it->second.parst : 0;
}

int PaTypeToOther::MemoryOfPointerParst(uint16_t parst) const {
    for (const auto& [memory, entry] : pointers_) {
        if (entry.parst == parst)
            return memory;
    }
    return -1;
}

const PaType* PaSingleMemberEquivalentType(const PaType* type) {
    if (!type || !PaTypeToOther::Instance().SingleMemberEquivalence() || !type->AsStructure())
        return type;
    if (type->MemberCount() != 1)
        return type;
    const PaType* member = type->Member(0);
    if (!member || member->AsArray() || member->Size() != type->Size() ||
        member->Alignment() != type->Alignment())
        return type;
    const PaType* result = PaSingleMemberEquivalentType(member);
    return result && result->AsScalar() ? result : type;
}

std::string ParstName(uint16_t parst) { return PaTypeToOther::Instance().ParstName(parst); }

bool IsAggregateParst(uint16_t parst) { return PaTypeToOther::Instance().IsAggregateParst(parst); }

bool IsInMemoryAttributeSet(uint16_t memory) {
    return PaTypeToOther::Instance().IsInMemoryAttributeSet(memory);
}

bool PointerHasFirstProperty(uint16_t memory) {
    return PaTypeToOther::Instance().PointerHasFirstProperty(memory);
}

PaTypeToOther::PointerProperties PointerProperties(uint16_t memory) {
    return PaTypeToOther::Instance().Properties(memory);
}

bool PointerFirstFlag(uint16_t memory) { return PaTypeToOther::Instance().PointerFirstFlag(memory); }

bool PointerSecondFlag(uint16_t memory) {
    return PaTypeToOther::Instance().PointerSecondFlag(memory);
}
