#pragma once

// The views of front-end types and symbols that the console carries as
// message fill-ins and hands back to the front end's formatter.

#include "parser/qor_specific/PaTypeQor.h"

struct a_type;
struct a_symbol;

class PaSymbol {
public:
    explicit PaSymbol(a_symbol* symbol) : il_(symbol) {}
    virtual ~PaSymbol() = default;
    a_symbol* IlSymbol() const { return il_; }

private:
    a_symbol* il_;
};

PaType* pa_type_for_il_type(a_type* type);
PaSymbol* pa_symbol_for_il_symbol(a_symbol* symbol);
a_type* il_type_of_pa_type(PaType* type);
a_symbol* il_symbol_of_pa_symbol(PaSymbol* symbol);
