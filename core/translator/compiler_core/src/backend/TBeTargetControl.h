#pragma once

// The MAXQ target control: the common answers with the MAXQ pointer
// conversions, no pointers to __io objects, the checks of interrupt vectors
// and absolute addresses (the "Ta" messages), the warning on casts between
// function pointers whose parameters point elsewhere, "__low_level_init",
// the default memory of segment pragmas, and the word memories: a 2-aligned
// object that is no structure or union (nor an array of them) lives in the
// word variant of its memory (__data8_int, __data16_int, __cptr_int), and so
// does the target of a pointer to such a type.

#include "backend/BeTargetControl.h"

class PaFunctionSymbol;
class TtIntrinsicHandler;

class TBeTargetControl : public BeTargetControl {
public:
    // intrinsics: the table of intrinsic functions (the process's MAXQ table
    // when none is given); segmentPragmas: segment pragmas are supported;
    // config: the target configuration (the process's when none is given).
    TBeTargetControl(TtIntrinsicHandler* intrinsics, const TaMemoryAttributeTable& table,
                     bool segmentPragmas, const TaTargetConfig* config = nullptr);

    unsigned RequiredAlignment(PaDataSymbol* data) override;
    // Whether the function is one of the MAXQ intrinsics, and its id.
    bool IsIntrinsic(PaSymbol* function, int32_t& id) override;
    // A __far_func function is called with another sequence than the
    // others: a pointer to one stands only for another such pointer.
    bool FunctionPointersCompatible(const PaType* a, const PaType* b) override;

protected:
    bool AssignDefaultDataAttribute(PaDataSymbol* object, unsigned flag,
                                    const DiSourcePosition& position) override;
    bool CheckFunctionDeclaration(PaFunctionSymbol* function,
                                  const DiSourcePosition& position) override;
    bool PointerConversionAllowed(int fromMemory, int toMemory) override;
    bool TypesCompatible(const PaType* a, const PaType* b, uint32_t* option) override;
    PaType* DataPointerTarget(PaType* type) override;
    bool CheckPointerCast(const PaType* first, const PaType* second,
                          MsMessageId* message) override;
    int SegmentPragmaGetDefaultMattr(bool isConstant) override;

private:
    const TaTargetConfig& Config() const;
    void CheckVectors(PaFunctionSymbol* function, const DiSourcePosition& position);

    TtIntrinsicHandler* intrinsics_;
    const TaTargetConfig* config_;
};
