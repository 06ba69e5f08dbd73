// The initial value of a static object at one offset, as a constant of the
// type read there: run over the object's initializer, it gives a constant
// when one piece of the initializer covers exactly the bytes read (or they
// are all zero), and nothing otherwise.

#pragma once

#include "parser/qor_specific/PaInitializerQor.h"

#include <cstdint>

class GoConstCvm;
class GoMaker;
class PaType;

class GoInitializerExplorer : public PaInitializerBasicType {
public:
    GoInitializerExplorer(uint64_t offset, PaType* type, GoMaker& maker);
    ~GoInitializerExplorer() override;

    // The constant found (the caller owns it), or null.
    GoConstCvm* Result();

    void Begin() override {}
    int End() override { return 0; }
    void ObjectBytes(uint64_t count) override { Zeros(count); }
    void FillBytes(uint64_t count) override { Zeros(count); }
    void NarrowString(const char* characters, uint64_t length, unsigned bitsPerChar) override;
    void WideString(const char*, uint64_t, unsigned, unsigned) override { GiveUp(); }
    void AddressInInteger(PaIntegerType* type, PaSymbol*, const SsValue&) override;
    void IntegerValue(PaIntegerType* type, const SsValue& value) override;
    void FloatValue(PaType* type, const SsValue& value) override;
    void FixedPointValue(PaType* type, const SsValue&) override;
    void AddressInPointer(PaPointerType* type, PaSymbol*, const SsValue&) override;
    void IntegerInPointer(PaPointerType* type, const SsValue& value) override;

private:
    void Zeros(uint64_t count);
    // A piece that the read cannot use: fails when it overlaps the read.
    void Opaque(uint64_t size);
    void Value(PaType* type, const SsValue& value);
    void GiveUp() { failed_ = true; }

    uint64_t offset_;
    PaType* type_;
    uint64_t size_;
    GoMaker& maker_;
    uint64_t at_ = 0;
    bool failed_ = false;
    GoConstCvm* result_ = nullptr;
};
