#pragma once
// The types section: one type record per pending type of the type handler,
// and the basic type sizes written when the module writer is made.

#include "output/OgTypeHandler.h"
#include "output/pelix/OgPelixRecords.h"
#include "parser/qor_specific/PaTypeQor.h"

#include <bitset>
#include <vector>

class OgNameHandler;
class OgSettingsConcrete;

class OgPelixTypes : public OgTypeHandlerVisitor {
public:
    OgPelixTypes(const OgPelixRecords& records, PelixBuffer& types, OgTypeHandler& handler,
                 OgNameHandler* names, int level, const OgSettingsConcrete& settings);

    void Enumeration(uint32_t index, PaEnumType* type, uint32_t underlyingCode) override;
    void Typedef(uint32_t index, PaSymbol* typedefSymbol, uint32_t namedIndex) override;
    void PointerToMember(uint32_t index, uint32_t classIndex, uint32_t memberIndex,
                         uint32_t loweredIndex) override;
    void Qualified(uint32_t index, PaType* qualified, uint32_t baseIndex, PaType* base) override;
    void Pointer(uint32_t index, uint32_t pointee) override;
    void Reference(uint32_t index, uint32_t referee) override;
    void Array(uint32_t index, PaArrayType* type, uint32_t elementIndex) override;
    void Structure(uint32_t index, PaStructureType* type) override;
    void FixedPoint(uint32_t index, PaFixedPointType* type) override;
    void Bitfield(uint32_t index, uint16_t width, uint16_t offset,
                  uint32_t declaredIndex) override;
    void Function(uint32_t index, PaFunctionType* type) override;

    // Typedefs that are also written as symbols, each once, in order.
    const std::vector<PaSymbol*>& TypedefSymbols() const { return typedefs_; }

private:
    uint32_t Name(PaType* type);
    bool InlineNames() const { return level_ == 0; }

    const OgPelixRecords& records_;
    PelixBuffer& types_;
    OgTypeHandler& handler_;
    OgNameHandler* names_;
    int level_;
    const std::vector<bool>& typeBitsA_;
    const std::vector<bool>& typeBitsB_;
    std::vector<PaSymbol*> typedefs_;
};

// Writes one basic type size record per basic type code, each code once.
class OgPelixTypeSizeHandler : public PaScalarType::BasicTypeVisitor {
public:
    OgPelixTypeSizeHandler(const OgPelixRecords& records, PelixBuffer& sizes, bool level1)
        : records_(records), sizes_(sizes), level1_(level1) {}
    void Visit(PaScalarType* type) override;

private:
    const OgPelixRecords& records_;
    PelixBuffer& sizes_;
    std::bitset<256> written_;
    bool level1_;
};
