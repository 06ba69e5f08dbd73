#pragma once

// The bridge's class views of front-end types and symbols.
//
// Only the part the console needs exists so far: one view object per IL type
// or symbol, which carries the IL pointer so that the front end's message
// formatter can take it back. The type and symbol class trees (sizes, kinds,
// iterators, the factory with its rules) complete these classes in place.

#include <cstdint>

struct a_type;
struct a_symbol;
class SsAbstractType;

class PaType {
public:
    explicit PaType(a_type* type);
    virtual ~PaType() = default;
    a_type* IlType() const { return il_; }

    // Stand-in: the queries the optimizer's trees use, read straight from the
    // IL until the type class tree and its scalar-type registry replace them.
    // The downcasts answer the view itself for the matching IL kind.
    virtual PaType* AsInteger();
    virtual PaType* AsFloat();
    virtual PaType* AsPointer();
    virtual PaType* AsData();
    virtual PaType* AsScalar();
    virtual PaType* AsArray();
    virtual PaType* AsStructure();
    virtual PaType* AsFunction();
    virtual PaType* AsVoid();
    virtual const SsAbstractType* SsType();

    uint64_t Size() const;
    bool IsConst() const;
    bool IsVolatile() const;
    bool IsIdentical(const PaType* other) const;
    int BasicKind() const;
    int Parst() const;
    PaType* Unqualified() const;
    PaType* WithMemoryAttribute(int memory) const;
    PaType* PointerTo() const;
    PaType* ReferencedType() const;
    static PaType* VoidType();

    // Stand-in: creation order of the view, the order PaTypeLess gives.
    uint32_t Serial() const { return serial_; }

private:
    a_type* il_;
    uint32_t serial_;
};

// Stand-in: a strict order of types that does not depend on addresses.
struct PaTypeLess {
    uint8_t mode = 0;
    bool operator()(const PaType* a, const PaType* b) const;
};

// Stand-in: single-member equivalence is off until the target description
// can switch it on, so every type stands for itself.
PaType* PaSingleMemberEquivalentType(PaType* type);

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
