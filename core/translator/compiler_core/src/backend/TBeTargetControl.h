#pragma once

// The MAXQ target control: the common answers with the MAXQ pointer
// conversions, no pointers to __io objects, the checks of interrupt vectors
// and absolute addresses (the "Ta" messages), the warning on casts between
// function pointers whose parameters point elsewhere, "__low_level_init",
// and the default memory of segment pragmas. Objects and pointer targets
// stay in the memories the table gives: the word variants __data8_int,
// __data16_int and __cptr_int would make every pointer to a 2-aligned
// object a word address, which the code generator does not handle yet.

#include "backend/BeTargetControl.h"

class PaFunctionSymbol;

class TBeTargetControl : public BeTargetControl {
public:
    // intrinsics: the MAXQ intrinsic handler (none yet); segmentPragmas:
    // segment pragmas are supported; config: the target configuration (the
    // process's when none is given).
    TBeTargetControl(void* intrinsics, const TaMemoryAttributeTable& table, bool segmentPragmas,
                     const TaTargetConfig* config = nullptr);

    unsigned RequiredAlignment(PaDataSymbol* data) override;

protected:
    bool AssignDefaultDataAttribute(PaDataSymbol* object, unsigned flag,
                                    const DiSourcePosition& position) override;
    bool CheckFunctionDeclaration(PaFunctionSymbol* function,
                                  const DiSourcePosition& position) override;
    bool PointerConversionAllowed(int fromMemory, int toMemory) override;
    PaType* DataPointerTarget(PaType* type) override;
    bool CheckPointerCast(const PaType* first, const PaType* second,
                          MsMessageId* message) override;
    int SegmentPragmaGetDefaultMattr(bool isConstant) override;

private:
    const TaTargetConfig& Config() const;
    void CheckVectors(PaFunctionSymbol* function, const DiSourcePosition& position);

    const TaTargetConfig* config_;
};
