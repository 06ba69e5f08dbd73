#pragma once

// The views of front-end types and symbols that the console carries as
// message fill-ins and hands back to the front end's formatter, and the
// symbol interface as far as the optimizer uses it so far.

#include "parser/PaTypeToOther.h"
#include "parser/qor_specific/PaTypeQor.h"

#include <cstdint>

struct a_type;
struct a_symbol;

class PaDataSymbol;
class PaVariableSymbol;
class PaFunctionSymbol;

class PaSymbol {
public:
    explicit PaSymbol(a_symbol* symbol);
    virtual ~PaSymbol() = default;
    a_symbol* IlSymbol() const { return il_; }

    // Stand-in: the symbol interface as far as the optimizer's trees use it;
    // the per-kind classes of the bridge answer these.
    virtual PaDataSymbol* AsDataSymbol() { return nullptr; }
    virtual PaVariableSymbol* AsVariableSymbol() { return nullptr; }
    virtual PaFunctionSymbol* AsFunctionSymbol() { return nullptr; }
    virtual PaType* Type() { return nullptr; }
    virtual const char* Name();

    // Stand-in: creation order of the symbol object (PaSymbolLess).
    uint32_t Serial() const { return serial_; }

protected:
    PaSymbol();

private:
    a_symbol* il_;
    uint32_t serial_;
};

// Stand-in: the data-symbol interface as far as the optimizer uses it.
class PaDataSymbol : public virtual PaSymbol {
public:
    PaDataSymbol* AsDataSymbol() override { return this; }
    virtual bool HasFlagA6() { return false; }
    virtual bool IsAutomatic() { return false; }
};

// Stand-in: the variable-symbol interface as far as the optimizer uses it.
class PaVariableSymbol : public virtual PaDataSymbol {
public:
    PaVariableSymbol* AsVariableSymbol() override { return this; }
    virtual bool HasAbsoluteAddress() { return false; }
    virtual uint64_t AbsoluteAddress() { return 0; }
};

// Stand-in: the function-symbol interface as far as the optimizer uses it.
class PaFunctionSymbol : public virtual PaSymbol {
public:
    PaFunctionSymbol* AsFunctionSymbol() override { return this; }
    virtual int MemoryForTemps() { return 255; }
};

// Stand-in: order of two symbols by their creation serial numbers.
bool PaSymbolLess(const PaSymbol* a, const PaSymbol* b);

PaType* pa_type_for_il_type(a_type* type);
PaSymbol* pa_symbol_for_il_symbol(a_symbol* symbol);
a_type* il_type_of_pa_type(PaType* type);
a_symbol* il_symbol_of_pa_symbol(PaSymbol* symbol);
