/*
 * Adds up an initializer's size and its non-zero content as the parts arrive through the
 * callbacks. The scalar callbacks all end in Value and differ in whether they pass a symbol. Begin
 * resets nothing, so the counts run on if an object is used for a second initializer.
 */
#include "backend/BeInitializerAnalyzer.h"

#include "optimizer/SsValue.h"
#include "parser/qor_specific/PaTypeQor.h"

void BeInitializerAnalyzer::NarrowString(const char* characters, uint64_t length, unsigned) {
    total_ += length;
    for (uint64_t i = 0; i < length; ++i)
        if (characters[i] != 0)
            ++nonZero_;
}

// A character with any non-zero byte counts once.
void BeInitializerAnalyzer::WideString(const char* characters, uint64_t length,
                                       unsigned wideCharBytes, unsigned) {
    // The total grows by bytes, the other count by characters: the bytes 41 00 00 00 at width 2
    // add 4 and 1.
    total_ += length;
    uint64_t width = wideCharBytes ? wideCharBytes : 1;
    for (uint64_t at = 0; at < length; at += width) {
        for (uint64_t i = at; i < at + width && i < length; ++i) {
            if (characters[i] != 0) {
                ++nonZero_;
                break;
            }
        }
    }
}

void BeInitializerAnalyzer::AddressInInteger(PaIntegerType* type, PaSymbol* symbol,
                                             const SsValue& offset) {
    Value(type, offset, symbol);
}
void BeInitializerAnalyzer::IntegerValue(PaIntegerType* type, const SsValue& value) {
    Value(type, value, nullptr);
}
void BeInitializerAnalyzer::FloatValue(PaType* type, const SsValue& value) {
    Value(type, value, nullptr);
}
void BeInitializerAnalyzer::FixedPointValue(PaType* type, const SsValue& value) {
    Value(type, value, nullptr);
}
void BeInitializerAnalyzer::AddressInPointer(PaPointerType* type, PaSymbol* symbol,
                                             const SsValue& offset) {
    Value(type, offset, symbol);
}
void BeInitializerAnalyzer::IntegerInPointer(PaPointerType* type, const SsValue& value) {
    Value(type, value, nullptr);
}

void BeInitializerAnalyzer::Value(PaType* type, const SsValue& value, PaSymbol* symbol) {
    uint64_t size = type ? type->Size() : 0;
    total_ += size;
    for (uint64_t i = 0; i < size; ++i) {
        // Bytes are taken from the lowest up, four to a word: size 2 with value 0x0100 adds 2 to
        // the total and 1 to the non-zero count. Past 16 bytes the value reads as zero.
        uint32_t word = i / 4 < 4 ? value.ToWord(int(i / 4)) : 0;
        if (symbol || ((word >> (8 * (i % 4))) & 0xFF) != 0)
            ++nonZero_;
    }
}
