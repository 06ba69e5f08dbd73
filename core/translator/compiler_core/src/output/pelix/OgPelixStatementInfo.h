#pragma once
// Statement information in Pelix records: a common record of the program's
// parameters per address unit, and one statement program per code range, a
// byte code of standard and special operations over a register of row values.

#include "output/pelix/OgPelixFields.h"

#include <cstdint>
#include <map>

class OgSourceRangeMap;
class PaSymbol;
class PaType;

// Turn debug symbols and types into their Pelix indices.
class PqToSymbolIndex {
public:
    virtual ~PqToSymbolIndex() = default;
    virtual uint32_t SymbolIndex(PaSymbol* symbol) = 0;
};
class PqToTypeIndex {
public:
    virtual ~PqToTypeIndex() = default;
    virtual uint32_t TypeIndex(PaType* type) = 0;
};
class PqToIndex : public PqToSymbolIndex, public PqToTypeIndex {};
using OgPelixStatementInfoWriterToIndices = PqToIndex;

// The parameters of the statement programs.
class OgPelixStatementInfoCommon {
public:
    OgPelixStatementInfoCommon(uint16_t version, uint16_t reserved, int16_t lineBase,
                               uint16_t lineRange, int16_t startColumnBase,
                               uint16_t startColumnRange, int16_t endColumnBase,
                               uint16_t endColumnRange, uint8_t opcodeBase);
    // The one set every module uses.
    static const OgPelixStatementInfoCommon& Instance();

    uint16_t version, reserved;
    int16_t lineBase;
    uint16_t lineRange;
    int16_t startColumnBase;
    uint16_t startColumnRange;
    int16_t endColumnBase;
    uint16_t endColumnRange;
    uint8_t opcodeBase;
    uint32_t maximumAdvance;
};

class OgPelixStatementInfoWriter {
public:
    explicit OgPelixStatementInfoWriter(OgPelixStatementInfoWriterToIndices& indices)
        : indices_(indices) {}

    // Appends the unit's common record when it has none yet, then the range's
    // statement program record.
    void Write(const OgSourceRangeMap& info, PelixBuffer& out);
    // The common index of a unit; its record goes to out on first use.
    uint32_t CommonIndex(uint32_t addressUnit, PelixBuffer& out);

    // The Pelix statement state of a statement kind.
    static uint8_t State(int32_t kind);

private:
    OgPelixStatementInfoWriterToIndices& indices_;
    std::map<uint32_t, uint32_t> commons_;
};
