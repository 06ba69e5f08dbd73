#include "parser/qor_specific/PaQorViews.h"

#include "parser/qor/symbol_tbl.h"
#include "parser/qor/types.h"

#include <memory>
#include <unordered_map>

namespace {

// One view per IL entry, kept until exit (lookup only; never iterated).
template <class View, class Entry> View* ViewFor(Entry* entry) {
    static std::unordered_map<Entry*, std::unique_ptr<View>> views;
    if (!entry)
        return nullptr;
    std::unique_ptr<View>& view = views[entry];
    if (!view)
        view = std::make_unique<View>(entry);
    return view.get();
}

} // namespace

PaType* pa_type_for_il_type(a_type* type) {
    if (!type)
        return nullptr;
    // Complex types have no view of their own; a message still names them.
    a_type* skipped = f_skip_typerefs(type);
    if (skipped->kind == tk_imaginary || skipped->kind == tk_complex)
        return ViewFor<PaErrorType>(type);
    return PaTypeOf(type);
}

// The symbol itself, as the front end's formatter gets it back.
PaSymbol* pa_symbol_for_il_symbol(a_symbol* symbol) {
    return symbol ? PaAllSymbolsQor::Instance().Other(symbol) : nullptr;
}

a_type* il_type_of_pa_type(PaType* type) { return type ? type->IlType() : nullptr; }

a_symbol* il_symbol_of_pa_symbol(PaSymbol* symbol) { return symbol ? symbol->IlSymbol() : nullptr; }
