#pragma once

// The bridge's class views of front-end types and symbols.

class PaType;
class PaSymbol;
struct a_type;
struct a_symbol;

PaType* pa_type_for_il_type(a_type* type);
PaSymbol* pa_symbol_for_il_symbol(a_symbol* symbol);
a_type* il_type_of_pa_type(PaType* type);
a_symbol* il_symbol_of_pa_symbol(PaSymbol* symbol);
