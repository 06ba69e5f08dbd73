#pragma once

// Whether an initial value holds anything but zeros: walks the initializer
// and counts its bytes and its non-zero bytes. An address always counts as
// non-zero.

#include "parser/qor_specific/PaInitializerQor.h"

#include <cstdint>

class BeInitializerAnalyzer : public virtual PaInitializerBasicType {
public:
    void Begin() override {}
    int End() override { return 0; }
    void ObjectBytes(uint64_t count) override { total_ += count; }
    void FillBytes(uint64_t count) override { total_ += count; }
    void NarrowString(const char* characters, uint64_t length, unsigned bitsPerChar) override;
    void WideString(const char* characters, uint64_t length, unsigned wideCharBytes,
                    unsigned wcharChars) override;
    void AddressInInteger(PaIntegerType* type, PaSymbol* symbol, const SsValue& offset) override;
    void IntegerValue(PaIntegerType* type, const SsValue& value) override;
    void FloatValue(PaType* type, const SsValue& value) override;
    void FixedPointValue(PaType* type, const SsValue& value) override;
    void AddressInPointer(PaPointerType* type, PaSymbol* symbol, const SsValue& offset) override;
    void IntegerInPointer(PaPointerType* type, const SsValue& value) override;

    uint64_t GetTotal() const { return total_; }
    uint64_t GetNonZeroCount() const { return nonZero_; }
    // A value of the type's size; with a symbol every byte counts.
    void Value(PaType* type, const SsValue& value, PaSymbol* symbol);

private:
    uint64_t total_ = 0;
    uint64_t nonZero_ = 0;
};
