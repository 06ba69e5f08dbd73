/*
 * Interns address keys in one process-wide ordered set and hands out handles that point at the
 * stored keys. The makers fill a key with the fields they are given and pass it to Intern, which
 * adds the creation serials that the set compares. Naming reads the stored key back: a symbol goes
 * through the output's label service when there is one, while a label supplies its own name.
 */
#include "codegen/CgAddress.h"

#include "console/MsConsole.h"
#include "lowlevel/graph/EbkLabel.h"
#include "output/OgAsmLabel.h"
#include "output/OgModuleLabels.h"
#include "output/OgOutput.h"
#include "parser/qor_specific/PaSymbolQor.h"
#include "parser/qor_specific/PaTypeQor.h"
#include "util/GeCheck.h"

#include <set>
#include <tuple>

namespace {

// Starts at 1, and Id adds one more, so the first constant object has identity 2 and 0 stays free
// for null.
uint32_t NextConstantSerial() {
    static uint32_t serial = 0;
    return ++serial;
}

// Objects are compared by creation serial, never by address; null first.
uint64_t Id(const PaSymbol* s) { return s ? uint64_t(s->Serial()) + 1 : 0; }
uint64_t Id(const PaType* t) { return t ? t->Serial() + 1 : 0; }
uint64_t Id(const EbkLabel* l) { return l ? uint64_t(l->serial) + 1 : 0; }
uint64_t Id(const CgConstantObject* c) { return c ? uint64_t(c->serial) + 1 : 0; }

// The key order: flag B; the number only for keys that are not static; then
// symbol, type, label, instance, flag A and constant object.
struct KeyLess {
    // For static keys the number takes no part: one symbol interned with number 3 and then 7 gives
    // the same handle, whose stored number stays 3. With flag B zero the two are distinct. Testing
    // only a.flagB is enough because both flags are equal by then.
    bool operator()(const CgAddressKey& a, const CgAddressKey& b) const {
        if (a.flagB != b.flagB)
            return a.flagB < b.flagB;
        if (a.flagB == 0 && a.number != b.number)
            return a.number < b.number;
        const uint64_t* x = a.identities;
        const uint64_t* y = b.identities;
        return std::make_tuple(x[0], x[1], x[2], a.instance, a.flagA, x[3]) <
               std::make_tuple(y[0], y[1], y[2], b.instance, b.flagA, y[3]);
    }
};

struct Interned {
    std::set<CgAddressKey, KeyLess> keys;
    uint32_t serial = 0;
};

// Lives from its first use to the end of the process and never forgets a key.
Interned& Table() {
    static Interned table;
    return table;
}

} // namespace

CgConstantObject::CgConstantObject(std::string n) : name(std::move(n)), serial(NextConstantSerial()) {}

CgAddress CgAddress::Intern(const CgAddressKey& key) {
    Interned& table = Table();
    CgAddressKey stored = key;
    // Provisional: it counts only if the key is new. For a known key this copy is dropped and the
    // entry keeps its first serial.
    stored.serial = table.serial;
    stored.identities[0] = Id(key.symbol);
    stored.identities[1] = Id(key.type);
    stored.identities[2] = Id(key.label);
    stored.identities[3] = Id(key.constant);
    auto [it, inserted] = table.keys.insert(stored);
    if (inserted)
        ++table.serial;
    // Elements of a std::set do not move when others are inserted, so the pointer stays good as
    // the table grows.
    return CgAddress(&*it);
}

// Goes through the table like the other addresses, so null addresses compare equal by handle, and
// the null key counts in InternedCount once one exists.
CgAddress::CgAddress() {
    CgAddressKey key;
    key.flagA = 1;
    *this = Intern(key);
}

CgAddress CgAddress::MakeSymbol(PaSymbol* symbol, PaType* type, uint32_t instance, uint8_t flagA,
                                uint8_t flagB, uint32_t number) {
    CgAddressKey key;
    key.symbol = symbol;
    key.type = type;
    key.instance = instance;
    key.flagA = flagA;
    key.flagB = flagB;
    key.number = number;
    return Intern(key);
}

CgAddress CgAddress::MakeSymbolNoSize(PaSymbol* symbol, PaType* type, uint32_t instance,
                                      uint8_t flagA, uint8_t flagB) {
    return MakeSymbol(symbol, type, instance, flagA, flagB, 0);
}

CgAddress CgAddress::MakeWithLabel(EbkLabel* label, uint8_t flagA, uint8_t flagB) {
    return MakeLabel(label, flagA, flagB, 0);
}

CgAddress CgAddress::MakeLabel(EbkLabel* label, uint8_t flagA, uint8_t flagB, uint32_t number) {
    CgAddressKey key;
    key.label = label;
    key.flagA = flagA;
    key.flagB = flagB;
    key.number = number;
    return Intern(key);
}

CgAddress CgAddress::MakeConstant(const CgConstantObject* constant, PaType* type, uint8_t flagA,
                                  uint8_t flagB, uint32_t number) {
    CgAddressKey key;
    key.constant = constant;
    key.type = type;
    key.flagA = flagA;
    key.flagB = flagB;
    key.number = number;
    return Intern(key);
}

bool CgAddress::IsNull() const {
    return !key_->symbol && !key_->type && !key_->label && !key_->constant;
}

uint32_t CgAddress::InternedCount() {
    return Table().serial;
}

// The symbol is tried first, then the constant object, then the label. The result can be null, so
// callers have to test it.
OgAsmLabel* CgAddress::GetLabelName(OgOutput* namer) const {
    GeCheck(key_->flagB != 0, "It must be static to get a label");
    if (key_->symbol) {
        if (!namer) {
            GeCheck(false, "No label service to name a symbol");
            return nullptr;
        }
        return namer->SymbolLabel(key_->symbol);
    }
    if (key_->constant) {
        // Stand-in: the output's labels of constant data objects come with the
        // output of constants.
        MsConsole::Instance().ReportInternalError(
            "CgAddress::GetLabelName", "labels of constant data objects are not available yet");
        return nullptr;
    }
    if (key_->label) {
        // Called for its effect on the label; nameObject is read only afterwards.
        GetNameChecked(*key_->label);
        return key_->label->nameObject;
    }
    return nullptr;
}

// With a namer, a symbol's address must be static, since GetLabelName checks that; without one,
// the symbol's own name works for either kind. An address that has at most a type fails the last
// check.
std::string CgAddress::GetName(OgOutput* namer) const {
    if (key_->symbol) {
        if (!namer)
            return key_->symbol->Name();
        OgAsmLabel* label = GetLabelName(namer);
        return label ? label->AsmName() : "";
    }
    if (EbkLabel* label = key_->label) {
        // A label with none of these three is not asked for a name and gets the placeholder text
        // instead.
        if (label->definingNode || (label->flags & EbkLabel::kSwitchTable) || label->nameObject) {
            std::string name = GetNameChecked(*label);
            // In the assembler's spelling: a switch table's name needs quotes.
            return label->nameObject ? label->nameObject->AsmName() : name;
        }
        return "???DummyLabelName???";
    }
    if (key_->constant)
        return key_->constant->name;
    GeCheck(false, "Unknown location type.");
    return "";
}
