#pragma once

// A variable's static initial value as the rest of the compiler walks it:
// one visitor call per basic-typed piece, in memory order, with fills for the
// bytes between pieces.

#include "parser/qor/il_def.h"

#include <cstdint>

class PaIntegerType;
class PaPointerType;
class PaSymbol;
class PaType;
class SsValue;

// The visitor of an initializer walk. Begin, one call per piece, End; the
// walk returns what End returns.
class PaInitializerBasicType {
public:
    virtual ~PaInitializerBasicType() = default;
    virtual void Begin() = 0;
    virtual int End() = 0;
    // An object without an initial value: count zero bytes.
    virtual void ObjectBytes(uint64_t count) = 0;
    // Zero bytes between or after pieces.
    virtual void FillBytes(uint64_t count) = 0;
    virtual void NarrowString(const char* characters, uint64_t length, unsigned bitsPerChar) = 0;
    // wideCharBytes: the size of one wide character in 8-bit bytes;
    // wcharChars: the size of wchar_t in chars.
    virtual void WideString(const char* characters, uint64_t length, unsigned wideCharBytes,
                            unsigned wcharChars) = 0;
    // The address of the symbol (none: of nothing) plus the offset, in an
    // integer or in a pointer.
    virtual void AddressInInteger(PaIntegerType* type, PaSymbol* symbol, const SsValue& offset) = 0;
    virtual void IntegerValue(PaIntegerType* type, const SsValue& value) = 0;
    virtual void FloatValue(PaType* type, const SsValue& value) = 0;
    virtual void FixedPointValue(PaType* type, const SsValue& value) = 0;
    virtual void AddressInPointer(PaPointerType* type, PaSymbol* symbol, const SsValue& offset) = 0;
    virtual void IntegerInPointer(PaPointerType* type, const SsValue& value) = 0;
};

class PaInitializer {
public:
    virtual ~PaInitializer() = default;
    virtual int TraverseBasicTypes(PaInitializerBasicType& visitor) = 0;
};

// The initial value of a variable or a constant object: the initialization
// kind (0 none, 1 a constant, 3 zeros), the constant and the object's size.
class PaInitializerQor : public virtual PaInitializer {
public:
    PaInitializerQor(uint8_t kind, a_constant* constant, uint64_t size)
        : kind_(kind), constant_(constant), size_(size) {}

    uint8_t Kind() const { return kind_; }
    int TraverseBasicTypes(PaInitializerBasicType& visitor) override;
    // Reports the constant's bytes; the number of bytes it covered.
    uint64_t Traverse(PaInitializerBasicType& visitor, a_constant* constant);

private:
    uint64_t TraverseStruct(PaInitializerBasicType& visitor, a_type* type, a_constant* first);
    uint64_t TraverseArray(PaInitializerBasicType& visitor, a_type* type, a_constant* first);

    uint8_t kind_;
    a_constant* constant_;
    uint64_t size_;
};
