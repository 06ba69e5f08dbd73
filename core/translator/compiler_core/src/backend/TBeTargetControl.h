#pragma once

// The MAXQ target control: the common answers with the MAXQ pointer
// conversions, the word variants of the data memories for objects and
// pointer targets of alignment 2, the checks of interrupt vectors and
// absolute addresses (the "Ta" messages), "__low_level_init", and the
// default memory of segment pragmas.

#include "backend/BeTargetControl.h"

#include <array>

class PaFunctionSymbol;

class TBeTargetControl : public BeTargetControl {
public:
    // intrinsics: the MAXQ intrinsic handler (none yet); segmentPragmas:
    // segment pragmas are supported; config: the target configuration (the
    // process's when none is given).
    TBeTargetControl(void* intrinsics, const TaMemoryAttributeTable& table, bool segmentPragmas,
                     const TaTargetConfig* config = nullptr);

    unsigned RequiredAlignment(PaDataSymbol* data) override;

    // Forgets the interrupt vectors used so far (a new compilation).
    static void ClearUsedVectors();

protected:
    bool AssignDefaultDataAttribute(PaDataSymbol* object, unsigned flag,
                                    const DiSourcePosition& position) override;
    bool CheckFunctionDeclaration(PaFunctionSymbol* function,
                                  const DiSourcePosition& position) override;
    PaType* DataPointerTarget(PaType* type) override;
    bool PointerConversionAllowed(int fromMemory, int toMemory) override;
    int SegmentPragmaGetDefaultMattr(bool isConstant) override;

private:
    const TaTargetConfig& Config() const;
    // The word variant of a memory (9, 11, 13 become 10, 12, 14); any other
    // memory stays.
    static unsigned WordVariant(unsigned memory);
    // An object of this type lives in a word memory: a data type of
    // alignment 2 that is neither a structure or union nor an array of them.
    static bool InWordMemory(PaType* type);
    void CheckVectors(PaFunctionSymbol* function, const DiSourcePosition& position);

    const TaTargetConfig* config_;
};
