#include "parser/qor_specific/PaQorViews.h"

#include "parser/qor/error.h"

// The type and symbol views arrive with the bridge's type and symbol classes;
// until then no front-end type or symbol can be handed across.

PaType* pa_type_for_il_type(a_type* type) {
    if (type)
        internal_error("pa_type_for_il_type: type views are not available yet");
    return nullptr;
}

PaSymbol* pa_symbol_for_il_symbol(a_symbol* symbol) {
    if (symbol)
        internal_error("pa_symbol_for_il_symbol: symbol views are not available yet");
    return nullptr;
}

a_type* il_type_of_pa_type(PaType* type) {
    if (type)
        internal_error("il_type_of_pa_type: type views are not available yet");
    return nullptr;
}

a_symbol* il_symbol_of_pa_symbol(PaSymbol* symbol) {
    if (symbol)
        internal_error("il_symbol_of_pa_symbol: symbol views are not available yet");
    return nullptr;
}
