#include "output/OgFunctionFlags.h"

#include "output/OgModuleFunctions.h"
#include "output/OgSettings.h"
#include "parser/qor_specific/PaSymbolQor.h"
#include "parser/qor_specific/PaTypeQor.h"

uint32_t OgFunctionFlags::Compute(const OgAsmLabel* label, PaSymbol* debugFunction,
                                  const OgModuleFunctionsQuery& functions,
                                  const OgSettingsConcrete& settings) {
    uint32_t flags = functions.IsKnownFunction(label) ? functions.GetFdef(label) : 0;
    PaFunctionSymbol* function = debugFunction ? debugFunction->AsFunctionSymbol() : nullptr;
    if (function) {
        if (PaType* type = debugFunction->Type()) {
            if (type->ExtraInfoFlag1())
                flags |= 0x02;
            if (type->HasAttribute2())
                flags |= 0x04;
            if (type->HasAttribute1())
                flags |= 0x08;
            if (type->HasAttribute0())
                flags |= 0x10;
            unsigned memory = type->HasMemoryAttribute() ? type->MemoryAttribute() : 0;
            flags |= memory < 256 && settings.attributeFlagSets[2][memory] ? 0x80 : 0x200;
        }
        for (unsigned i = 0; i <= function->AttributeCount(); ++i) {
            auto table = settings.attributeNameTables.find(static_cast<uint16_t>(i));
            if (function->HasAttribute(i) && table != settings.attributeNameTables.end())
                flags |= uint32_t(table->second & 0xF) << 20;
        }
    }
    if (functions.IsKnownFunction(label)) {
        bool direct = functions.HasDirectCalls(label), indirect = functions.HasIndirectCalls(label);
        if (direct)
            flags |= 0x20000;
        if (indirect)
            flags |= 0x40000;
        if (direct || indirect)
            flags |= 0x1000;
        if (functions.HasInlineAsm(label))
            flags |= 0x80000;
    }
    return flags;
}
