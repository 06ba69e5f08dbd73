#pragma once

// The views of front-end types and symbols that the console carries as
// message fill-ins and hands back to the front end's formatter.

#include "parser/PaTypeToOther.h"
#include "parser/qor_specific/PaSymbolQor.h"
#include "parser/qor_specific/PaTypeQor.h"

#include <cstdint>

struct a_type;
struct a_symbol;

PaType* pa_type_for_il_type(a_type* type);
PaSymbol* pa_symbol_for_il_symbol(a_symbol* symbol);
a_type* il_type_of_pa_type(PaType* type);
a_symbol* il_symbol_of_pa_symbol(PaSymbol* symbol);
