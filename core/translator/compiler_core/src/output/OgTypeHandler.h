#pragma once
// The debug type handler: a type index for every front-end type the module's
// debug information mentions (primitive codes below 100, constructed types
// from 100 in the order first met) and one deferred record per constructed
// type, replayed into an object writer's visitor.

#include "output/OgHolder.h"

#include <cstdint>
#include <map>
#include <memory>
#include <set>
#include <tuple>
#include <vector>

class OgNameHandler;
class PaArrayType;
class PaEnumType;
class PaFixedPointType;
class PaFunctionType;
class PaStructureType;
class PaSymbol;
class PaType;
class PaFieldIterator;

class OgTypeHandlerVisitor {
public:
    virtual ~OgTypeHandlerVisitor() = default;
    virtual void Enumeration(uint32_t index, PaEnumType* type, uint32_t underlyingCode) = 0;
    virtual void Typedef(uint32_t index, PaSymbol* typedefSymbol, uint32_t namedIndex) = 0;
    virtual void PointerToMember(uint32_t index, uint32_t classIndex, uint32_t memberIndex,
                                 uint32_t loweredIndex) = 0;
    virtual void Qualified(uint32_t index, PaType* qualified, uint32_t baseIndex,
                           PaType* base) = 0;
    virtual void Pointer(uint32_t index, uint32_t pointee) = 0;
    virtual void Reference(uint32_t index, uint32_t referee) = 0;
    virtual void Array(uint32_t index, PaArrayType* type, uint32_t elementIndex) = 0;
    virtual void Structure(uint32_t index, PaStructureType* type) = 0;
    virtual void FixedPoint(uint32_t index, PaFixedPointType* type) = 0;
    virtual void Bitfield(uint32_t index, uint16_t width, uint16_t offset,
                          uint32_t declaredIndex) = 0;
    virtual void Function(uint32_t index, PaFunctionType* type) = 0;
};

class OgTypeHandlerImpl;

class OgTypeHandler {
public:
    // Level 7, 8 or 9 (see the output step).
    explicit OgTypeHandler(int level);
    ~OgTypeHandler();
    OgTypeHandler(const OgTypeHandler&) = delete;
    OgTypeHandler& operator=(const OgTypeHandler&) = delete;

    int Level() const;
    void SetNameHandler(OgNameHandler* names);
    OgNameHandler* NameHandler() const;

    uint32_t GetTypeIndex(PaType* type);
    // The index an earlier GetTypeIndex gave this very object.
    uint32_t GetKnownTypeIndex(PaType* type) const;
    // The bitfield type of a field made while its structure was described.
    uint32_t GetBitfieldTypeIndex(const PaFieldIterator& field);
    void ForEachPending(OgTypeHandlerVisitor& visitor) const;
    // The primitive type code of a scalar type; narrowed: the level-7 code.
    static uint32_t PrimitiveTypeCode(const PaType* type, bool narrow);
    // The virtual base classes of a structure, in base-class order.
    static std::vector<PaType*> CollectTypes(PaType* structure);
    // The types a class declares as its members, its base classes left out.
    static std::vector<PaType*> MemberTypes(PaType* structure);

private:
    std::unique_ptr<OgTypeHandlerImpl> impl_;
};
