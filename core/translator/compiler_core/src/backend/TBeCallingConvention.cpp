#include "backend/TBeCallingConvention.h"

#include "backend/BeParst.h"
#include "codegen/TCgInterface.h"
#include "parser/qor_specific/PaTypeQor.h"
#include "target/maxq/TaTargetConfig.h"
#include "util/GeCheck.h"

TBeCallingConvention::TBeCallingConvention(TCgInterface& cgInterface)
    : BeCallingConvention(2, 1, 4), cgInterface_(cgInterface) {
    // The MAXQ68 tables number two more classes before the accumulators'.
    int32_t shift = cgInterface.IsMaxq68() ? 2 : 0;
    bool more = cgInterface.Config().GetAccumulatorCount() > 8;
    auto add = [&](int argumentClass, std::initializer_list<int32_t> sets) {
        for (int32_t set : sets)
            registersByClass_[argumentClass].push_back(set + shift);
    };
    add(1, {9, 10, 11, 18});
    if (more)
        add(1, {21, 22, 23, 24});
    add(2, {12, 13, 14, 19});
    if (more)
        add(2, {33, 34, 35, 36});
    add(3, {15, 16});
    if (more)
        add(3, {17, 20});
    cgInterface.SetCallingConvention(this);
}

int TBeCallingConvention::ArgumentClass(PaType* type) {
    if (!type || !type->AsScalar())
        return 0;
    switch (type->Size()) {
    case 1: return 1;
    case 2: return 2;
    case 4: return 3;
    default: return 0;
    }
}

const std::vector<int32_t>& TBeCallingConvention::RegistersOfClass(int argumentClass) const {
    static const std::vector<int32_t> none;
    auto found = registersByClass_.find(argumentClass);
    return found == registersByClass_.end() ? none : found->second;
}

void TBeCallingConvention::AssignRegisters(PaType*, BeArgumentLayout& layout) {
    std::vector<uint32_t> used(static_cast<size_t>(cgInterface_.Tables().resourceWords), 0);
    for (uint32_t i = 0; i < layout.Count(); ++i) {
        BeFunctionArgument* argument = layout.Argument(i);
        int argumentClass = argument ? ArgumentClass(argument->Type()) : 0;
        if (!argumentClass)
            continue;
        for (int32_t set : RegistersOfClass(argumentClass)) {
            std::vector<uint32_t> mask = cgInterface_.ResourceMaskOfClass(set);
            bool free = true;
            for (size_t w = 0; w < mask.size(); ++w)
                free = free && !(mask[w] & used[w]);
            if (!free)
                continue;
            for (size_t w = 0; w < mask.size(); ++w)
                used[w] |= mask[w];
            argument->SetRegister(set);
            break;
        }
    }
}

TaRegisterMask TBeCallingConvention::ScratchRegisters() const {
    TaRegisterMask scratch;
    for (int32_t reg : {TaReg::AP, TaReg::DPC, TaReg::GR, TaReg::LC0, TaReg::LC1, TaReg::DP0,
                        TaReg::BP, TaReg::OFFS, TaReg::CP})
        scratch.Add(reg);
    if (cgInterface_.IsMaxq68())
        scratch.Add(TaReg::DP1);
    int32_t accumulators = cgInterface_.Config().GetAccumulatorCount() > 8 ? 8 : 4;
    for (int32_t n = 0; n < accumulators; ++n)
        scratch.Add(n);
    return scratch;
}

TaRegisterMask TBeCallingConvention::ArgumentRegisters(const BeArgumentLayout& layout,
                                                       bool check) const {
    TaRegisterMask registers;
    const CgMatcherTables& tables = cgInterface_.Tables();
    for (uint32_t i = 0; i < layout.Count(); ++i) {
        const BeFunctionArgument* argument = layout.Argument(i);
        int32_t set = -1;
        if (!argument || !argument->GetRegister(set))
            continue;
        if (set < 0 || set >= tables.classCount)
            continue;
        if (check)
            GeCheck(tables.classSizes[set] == 1, "bad parameter register");
        for (int32_t k = 0; k < tables.classSizes[set]; ++k) {
            int32_t index = static_cast<int32_t>(tables.classMembers[set][k] - tables.registers);
            for (int32_t reg : cgInterface_.RegistersOfIndex(index))
                if (reg >= 0 && reg < 64)
                    registers.Add(reg);
        }
    }
    return registers;
}

bool TBeCallingConvention::IsPreserved(int32_t reg, const BeArgumentLayout& layout) const {
    if (reg < 0 || reg >= 64)
        return true;
    return !ScratchRegisters().Contains(reg) && !ArgumentRegisters(layout, false).Contains(reg);
}

bool TBeCallingConvention::CallRegisterMasks(const BeArgumentLayout& layout,
                                             std::vector<uint32_t>& clobber,
                                             std::vector<uint32_t>& arguments) const {
    const CgMatcherTables& tables = cgInterface_.Tables();
    size_t words = static_cast<size_t>(tables.resourceWords);
    arguments.assign(words, 0);
    clobber.assign(words, 0);
    bool onStack = false;
    for (uint32_t i = 0; i < layout.Count(); ++i) {
        const BeFunctionArgument* argument = layout.Argument(i);
        int32_t set = -1;
        if (!argument)
            continue;
        if (!argument->GetRegister(set)) {
            onStack = true;
            continue;
        }
        std::vector<uint32_t> mask = cgInterface_.ResourceMaskOfClass(set);
        for (size_t w = 0; w < words; ++w)
            arguments[w] |= mask[w];
    }
    TaRegisterMask scratch = ScratchRegisters();
    for (int32_t reg = 0; reg <= TaReg::CP; ++reg) {
        if (!scratch.Contains(reg))
            continue;
        int32_t index = cgInterface_.IndexOfRegister(reg, 16);
        if (index < 0)
            continue;
        for (size_t w = 0; w < words; ++w)
            clobber[w] |= tables.registers[index].resources[w];
    }
    for (size_t w = 0; w < words; ++w)
        clobber[w] |= arguments[w];
    return onStack;
}

bool TBeCallingConvention::ScratchRegistersWithoutArguments(const BeArgumentLayout& layout,
                                                            TaRegisterMask& out) const {
    out = ScratchRegisters();
    TaRegisterMask arguments = ArgumentRegisters(layout, true);
    for (int w = 0; w < 2; ++w)
        out.words[w] &= ~arguments.words[w];
    return out.words[0] || out.words[1];
}

int32_t TBeCallingConvention::ReturnRegisterCode(PaType* functionType) const {
    PaType* result = BeFunctionResultType(functionType);
    int32_t parst = result ? result->Parst() : 0;
    // A structure comes back in memory, its address in A[0].
    if (!ParstIsScalar(parst))
        return result && result->Size() > 0 ? TaRes::A16 : 0;
    switch (result->Size()) {
    case 1: return TaRes::A8;
    case 2: return TaRes::A16;
    case 4: return TaRes::A32;
    default: return 0;
    }
}

bool TBeCallingConvention::IsMaxq68() const {
    return cgInterface_.IsMaxq68();
}
