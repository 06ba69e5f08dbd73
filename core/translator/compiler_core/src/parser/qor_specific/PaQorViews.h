#pragma once

// The bridge's class views of front-end types and symbols.
//
// Only the part the console needs exists so far: one view object per IL type
// or symbol, which carries the IL pointer so that the front end's message
// formatter can take it back. The type and symbol class trees (sizes, kinds,
// iterators, the factory with its rules) complete these classes in place.

struct a_type;
struct a_symbol;

class PaType {
public:
    explicit PaType(a_type* type) : il_(type) {}
    virtual ~PaType() = default;
    a_type* IlType() const { return il_; }

private:
    a_type* il_;
};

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
