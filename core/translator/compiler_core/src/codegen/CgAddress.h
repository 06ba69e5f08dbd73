#pragma once

// Interned addresses of static objects: functions, labels, static and constant
// variables. Every distinct key is stored once in a module-wide set, and an
// address is a one-word handle to its stored key, so two addresses are equal
// exactly when their handles are; they are compared and hashed as pointers.

#include <cstdint>
#include <string>

class EbkLabel;
class OgAsmLabel;
class OgOutput;
class PaSymbol;
class PaType;

// A constant data object handed over by the optimizer; its first member is its
// name.
struct CgConstantObject {
    std::string name;
    explicit CgConstantObject(std::string n);
    // Creation order: orders constant objects without looking at addresses.
    uint32_t serial;
};

struct CgAddressKey {
    PaSymbol* symbol = nullptr;
    PaType* type = nullptr;
    EbkLabel* label = nullptr;
    uint32_t instance = 0; // tells several objects of one symbol apart
    uint8_t flagA = 0;     // the location's address marker
    uint8_t flagB = 0;     // static: the object has a label in the module
    uint32_t number = 0;   // the location that made the address; identity only when not static
    const CgConstantObject* constant = nullptr;
    uint32_t serial = 0;   // order of first interning; not part of the identity
    // The creation serials of symbol, type, label and constant object (0 for
    // none), taken when the key is interned: the set compares these and never
    // reads an object that may be gone by then, such as a deleted label.
    uint64_t identities[4] = {0, 0, 0, 0};
};

class CgAddress {
public:
    // The null address: every field zero except flag A, which is 1.
    CgAddress();

    static CgAddress MakeSymbol(PaSymbol* symbol, PaType* type, uint32_t instance, uint8_t flagA,
                                uint8_t flagB, uint32_t number);
    static CgAddress MakeSymbolNoSize(PaSymbol* symbol, PaType* type, uint32_t instance,
                                      uint8_t flagA, uint8_t flagB);
    static CgAddress MakeWithLabel(EbkLabel* label, uint8_t flagA, uint8_t flagB);
    static CgAddress MakeLabel(EbkLabel* label, uint8_t flagA, uint8_t flagB, uint32_t number);
    static CgAddress MakeConstant(const CgConstantObject* constant, PaType* type, uint8_t flagA,
                                  uint8_t flagB, uint32_t number);

    PaSymbol* GetSymbol() const { return key_->symbol; }
    EbkLabel* GetLabel() const { return key_->label; }
    PaType* GetType() const { return key_->type; }
    const CgConstantObject* GetConstant() const { return key_->constant; }
    uint8_t GetFlagA() const { return key_->flagA; }
    uint8_t GetFlagB() const { return key_->flagB; }
    uint32_t GetInstance() const { return key_->instance; }
    uint32_t Serial() const { return key_->serial; }
    const CgAddressKey* Key() const { return key_; }
    // Symbol, type, label and constant object all null.
    bool IsNull() const;
    void Assign(const CgAddress& other) { key_ = other.key_; }

    // The output label of a static address (the namer is the output
    // generator's label service); "It must be static to get a label" when it
    // is not static.
    OgAsmLabel* GetLabelName(OgOutput* namer) const;
    // A printable name; symbols are named through the namer, or by their own
    // names without one.
    std::string GetName(OgOutput* namer) const;

    bool operator==(const CgAddress& other) const { return key_ == other.key_; }
    bool operator!=(const CgAddress& other) const { return key_ != other.key_; }

    // The number of distinct keys interned so far.
    static uint32_t InternedCount();

private:
    explicit CgAddress(const CgAddressKey* key) : key_(key) {}
    static CgAddress Intern(const CgAddressKey& key);

    const CgAddressKey* key_;
};
