#pragma once

// The MAXQ calling convention: arguments of 1, 2 and 4 bytes go into the
// accumulators A[0] to A[3] (A[0] to A[7] with more than 8 accumulators), the
// others on the stack in 2-byte slots without padding; results of up to 4
// bytes come back in registers. It also answers which registers a call may
// change and which a function must preserve.

#include "backend/BeCallingConvention.h"
#include "target/maxq/TaRegisters.h"

#include <map>
#include <vector>

class TCgInterface;

class TBeCallingConvention : public BeCallingConvention {
public:
    // Registers itself with the interface.
    explicit TBeCallingConvention(TCgInterface& cgInterface);

    void AssignRegisters(PaType* functionType, BeArgumentLayout& layout) override;

    // 1, 2 or 3 for a scalar argument of 1, 2 or 4 bytes; 0 for none.
    static int ArgumentClass(PaType* type);
    // The code-generator register sets of an argument class, in order.
    const std::vector<int32_t>& RegistersOfClass(int argumentClass) const;

    // The MAXQ registers a call may change.
    TaRegisterMask ScratchRegisters() const;
    // False for a scratch register or a register of a register argument.
    bool IsPreserved(int32_t reg, const BeArgumentLayout& layout) const;
    // True when some argument is on the stack; the masks are resource masks
    // of the register table.
    bool CallRegisterMasks(const BeArgumentLayout& layout, std::vector<uint32_t>& clobber,
                           std::vector<uint32_t>& arguments) const;
    // The scratch registers less those of the register arguments; true when
    // some remain.
    bool ScratchRegistersWithoutArguments(const BeArgumentLayout& layout,
                                          TaRegisterMask& out) const;
    // The resource code of a function's result: 1, 36 or 71 for 8, 16 or 32
    // bits, 36 for a structure (its address), else 0.
    int32_t ReturnRegisterCode(PaType* functionType) const;
    bool IsMaxq68() const;

private:
    // The MAXQ registers of the register arguments.
    TaRegisterMask ArgumentRegisters(const BeArgumentLayout& layout, bool check) const;

    std::map<int, std::vector<int32_t>> registersByClass_;
    TCgInterface& cgInterface_;
};
