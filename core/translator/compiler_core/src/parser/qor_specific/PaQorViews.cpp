#include "parser/qor_specific/PaQorViews.h"

// The bridge's type and symbol classes are not built yet. Until they are, a
// view is an opaque handle that stands for the front-end entry itself: the
// console only carries it and hands it back to the front end's formatter.

PaType* pa_type_for_il_type(a_type* type) {
    return reinterpret_cast<PaType*>(type);
}

PaSymbol* pa_symbol_for_il_symbol(a_symbol* symbol) {
    return reinterpret_cast<PaSymbol*>(symbol);
}

a_type* il_type_of_pa_type(PaType* type) {
    return reinterpret_cast<a_type*>(type);
}

a_symbol* il_symbol_of_pa_symbol(PaSymbol* symbol) {
    return reinterpret_cast<a_symbol*>(symbol);
}
