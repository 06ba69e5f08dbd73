/*
 * Models variables as a small class tree in which a part answers most questions by asking its
 * whole, and pointed-to memory answers some by asking its pointer. Shared data such as type,
 * number and flags sits in one virtual base, while the sets of parts and indirects are added by
 * intermediate classes and allocated on demand. Links between variables are plain pointers that
 * own nothing, so the variables must outlive one another's use. Numbers can be reassigned, which
 * makes bit vectors of numbers valid only until the next renumbering, whereas the pointer sets
 * stay correct.
 */
#pragma once

// The optimizer's variables: a declared or temporary variable (Real), a part
// of another variable (Sub), or the memory reached through a pointer variable
// (Indirect). The function's variable table makes, numbers and owns them.

#include "util/GeBitVector.h"

#include <cstdint>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

class GoScope;
class PaSymbol;
class PaType;

class GoVar {
public:
    class Common;
    class Composed;
    class Indirectable;
    class Indirect;
    class Real;
    class Sub;

    virtual ~GoVar() = default;

    // Every variable is a Common; these stand for the dynamic casts, which
    // are slow through the virtual bases.
    virtual Common* AsCommon() { return nullptr; }
    // Each cast returns null unless the class overrides it, so callers test the result instead of
    // asking for the kind first.
    virtual Composed* AsComposed() { return nullptr; }
    virtual Sub* AsSub() { return nullptr; }
    virtual Indirect* AsIndirect() { return nullptr; }
    virtual Real* AsReal() { return nullptr; }
    virtual PaSymbol* Symbol() const = 0;
    virtual uint32_t Instance() const = 0;
    virtual PaType* Type() const = 0;
    virtual PaType* SecondType() const = 0;
    virtual uint32_t Number() const = 0;
    // The argument selects which of two alias flags a declared variable reports; parts pass it on
    // to their whole.
    virtual bool MayBeAliased(bool flag) const = 0;
    virtual std::string Name() const = 0;
    virtual GoScope* SetScope(GoScope* scope) = 0;
    virtual GoScope* Scope() const = 0;
    virtual uint8_t Tag() const = 0;
    virtual bool HasParts() const = 0;
    virtual GeBitVector Parts() const = 0;
    virtual bool HasIndirects() const = 0;
    virtual GeBitVector Indirects() const = 0;
    virtual bool HasKnownIndirects() const = 0;
    virtual GeBitVector KnownIndirects() const = 0;
    virtual GoVar* Container() const = 0;
    virtual bool IsIndirect() const = 0;
    virtual GoVar* PointerVariable() const = 0;
    virtual bool IsClusterMember(GoVar* variable) const = 0;
    virtual bool IsLocal() const = 0;
    virtual bool IsTemporary() const = 0;
    virtual uint8_t Exposed() const = 0;
    virtual void SetAliasFlags(uint8_t a, uint8_t b) = 0;

protected:
    GoVar() = default;
};

// The data of every variable.
class GoVar::Common : public GoVar {
public:
    // Both types start out equal and can then diverge, since SetType and SetSecondType each change
    // one of them.
    Common(PaType* type, uint32_t number) : type_(type), secondType_(type), number_(number) {}
    Common(const Common&) = delete;
    Common& operator=(const Common&) = delete;

    Common* AsCommon() override { return this; }

    PaType* Type() const override { return type_; }
    PaType* SecondType() const override { return secondType_; }
    uint32_t Number() const override { return number_; }
    uint8_t Tag() const override { return tag_; }
    bool HasParts() const override { return false; }
    GeBitVector Parts() const override { return GeBitVector(); }
    bool HasIndirects() const override { return false; }
    GeBitVector Indirects() const override { return GeBitVector(); }
    bool HasKnownIndirects() const override { return false; }
    GeBitVector KnownIndirects() const override { return GeBitVector(); }
    GoVar* PointerVariable() const override { return nullptr; }
    bool IsClusterMember(GoVar*) const override { return false; }
    uint8_t Exposed() const override { return exposed_; }

    // These do nothing by default, so a caller can link variables through Common without knowing
    // the kind; a kind that cannot hold the link drops it silently.
    virtual void AddPart(GoVar*) {}
    virtual void RemovePart(GoVar*) {}
    virtual void AddIndirect(GoVar*) {}
    virtual void RemoveIndirect(GoVar*) {}
    virtual void SetExposed(uint8_t flag) { exposed_ = flag; }

    void SetTag(uint8_t tag) { tag_ = tag; }
    // How the function accesses the variable, as the variable table's
    // analysis last found it.
    void SetAccessFlags(bool used, bool stored, bool loaded, bool singleFunction) {
        // One bit per fact: a variable that is used and loaded but neither stored nor confined to
        // a single function gets 1 + 4 = 5.
        access_ = static_cast<uint8_t>((used ? 1 : 0) | (stored ? 2 : 0) | (loaded ? 4 : 0) |
                                       (singleFunction ? 8 : 0));
    }
    bool IsUsed() const { return (access_ & 1) != 0; }
    bool IsStored() const { return (access_ & 2) != 0; }
    bool IsLoaded() const { return (access_ & 4) != 0; }
    bool IsSingleFunction() const { return (access_ & 8) != 0; }
    void SetType(PaType* type) { type_ = type; }
    void SetSecondType(PaType* type) { secondType_ = type; }
    // Changes the number alone. Whoever calls this must keep it equal to the variable's index in
    // the table, because lookups by number index straight into it.
    void SetNumber(uint32_t number) { number_ = number; }

private:
    PaType* type_;
    PaType* secondType_;
    uint32_t number_;
    uint8_t tag_ = 0;
    // Starts as exposed, the cautious answer until something clears it.
    uint8_t exposed_ = 1;
    // Used, stored, loaded, single function: all set until analysed.
    uint8_t access_ = 15;
};

// A variable that can be split into parts.
class GoVar::Composed : public virtual GoVar::Common {
public:
    // Common is a virtual base and this class is abstract, so these arguments are ignored; the
    // most derived class passes the real type and number.
    Composed() : Common(nullptr, 0) {}
    Composed* AsComposed() override { return this; }
    bool HasParts() const override { return parts_ != nullptr; }
    GeBitVector Parts() const override;
    // The parts themselves, in number order.
    std::vector<GoVar*> PartList() const;
    void AddPart(GoVar* variable) override;
    void RemovePart(GoVar* variable) override;

private:
    // Null exactly when there are no parts. The set refers to the parts without owning them.
    std::unique_ptr<std::set<GoVar*>> parts_;
};

// A variable through which memory can be reached.
class GoVar::Indirectable : public virtual GoVar::Common {
public:
    // As in Composed, the most derived constructor initialises Common and these values are not
    // used.
    Indirectable() : Common(nullptr, 0) {}
    bool HasIndirects() const override { return indirects_ != nullptr; }
    GeBitVector Indirects() const override;
    void AddIndirect(GoVar* variable) override;
    void RemoveIndirect(GoVar* variable) override;

private:
    // Holds links only; deleting this variable leaves its indirect variables alive.
    std::unique_ptr<std::set<GoVar*>> indirects_;
};

// The memory a pointer variable points to.
class GoVar::Indirect : public GoVar::Composed {
public:
    // Does not register itself with the pointer; the creator calls AddIndirect on the pointer to
    // complete the link.
    Indirect(PaType* type, uint32_t number, GoVar* pointer);

    Indirect* AsIndirect() override { return this; }
    PaSymbol* Symbol() const override { return nullptr; }
    // Follows the pointer's instance, so memory reached through two instances of one pointer stays
    // distinguishable.
    uint32_t Instance() const override { return pointer_->Instance(); }
    bool MayBeAliased(bool flag) const override;
    std::string Name() const override { return "*" + pointer_->Name(); }
    // Ignored, because the scope was fixed from the pointer at construction.
    GoScope* SetScope(GoScope*) override { return nullptr; }
    GoScope* Scope() const override { return scope_; }
    GoVar* Container() const override { return nullptr; }
    bool IsIndirect() const override { return true; }
    GoVar* PointerVariable() const override { return pointer_; }
    bool IsLocal() const override { return false; }
    bool IsTemporary() const override { return false; }
    // Alias answers come from the target or the exposure flag, so there are no flags here to set.
    void SetAliasFlags(uint8_t, uint8_t) override {}
    void SetExposed(uint8_t flag) override;

    Real* Target() const { return target_; }
    void SetTarget(Real* target) { target_ = target; }

private:
    // Dereferenced without a check by Instance and Name, so it must be non-null and outlive this
    // object.
    GoVar* pointer_;
    GoScope* scope_;
    // Null while the memory reached is unknown. Once set, the target's alias flags replace the
    // exposure flag in MayBeAliased.
    Real* target_ = nullptr;
};

// A declared variable, or a temporary (no symbol).
class GoVar::Real : public GoVar::Composed, public GoVar::Indirectable {
public:
    // Inherits from both Composed and Indirectable, yet has a single type and number because they
    // share Common virtually.
    Real(PaType* type, uint32_t number, PaSymbol* symbol, uint32_t instance, uint8_t registerFlag);

    Real* AsReal() override { return this; }
    PaSymbol* Symbol() const override { return symbol_; }
    uint32_t Instance() const override { return instance_; }
    bool MayBeAliased(bool flag) const override { return (flag ? aliasB_ : aliasA_) != 0; }
    std::string Name() const override { return std::string(); }
    GoScope* SetScope(GoScope* scope) override;
    GoScope* Scope() const override { return scope_; }
    bool HasKnownIndirects() const override { return knownIndirects_ != nullptr; }
    GeBitVector KnownIndirects() const override;
    GoVar* Container() const override { return nullptr; }
    bool IsIndirect() const override { return false; }
    bool IsClusterMember(GoVar* variable) const override;
    bool IsLocal() const override;
    // The missing symbol is the sole mark of a temporary, and IsLocal treats such a variable as
    // local on the same ground.
    bool IsTemporary() const override { return symbol_ == nullptr; }
    void SetAliasFlags(uint8_t a, uint8_t b) override {
        aliasA_ = a;
        aliasB_ = b;
    }

    void AddKnownIndirect(GoVar* variable);
    void AddClusterMember(GoVar* variable, int32_t offset);

private:
    // Maps each member to its offset; null until the first member is added.
    std::unique_ptr<std::map<GoVar*, int32_t>> clusterMap_;
    std::unique_ptr<std::set<GoVar*>> knownIndirects_;
    PaSymbol* symbol_;
    uint32_t instance_;
    GoScope* scope_ = nullptr;
    uint8_t aliasA_;
    uint8_t aliasB_;
};

// A part of another variable.
class GoVar::Sub : public GoVar::Indirectable {
public:
    // Does not add itself to the whole's parts; that takes a separate AddPart call on the whole.
    Sub(PaType* type, uint32_t number, GoVar* whole, const char* name, int32_t offset);

    Sub* AsSub() override { return this; }
    // This and the other forwarding accessors climb through nested parts until a variable that is
    // not a part answers, so the whole must not be null.
    PaSymbol* Symbol() const override { return whole_->Symbol(); }
    uint32_t Instance() const override { return whole_->Instance(); }
    bool MayBeAliased(bool flag) const override { return whole_->MayBeAliased(flag); }
    std::string Name() const override { return whole_->Name() + "." + name_; }
    // A part has no scope of its own: it reports the whole's, so a scope must be set on the whole.
    GoScope* SetScope(GoScope*) override { return nullptr; }
    GoScope* Scope() const override { return whole_->Scope(); }
    GoVar* Container() const override { return whole_; }
    bool IsIndirect() const override { return whole_->IsIndirect(); }
    GoVar* PointerVariable() const override { return whole_->PointerVariable(); }
    bool IsLocal() const override { return whole_->IsLocal(); }
    bool IsTemporary() const override { return whole_->IsTemporary(); }
    // Dropped for the same reason: MayBeAliased reads the whole's flags.
    void SetAliasFlags(uint8_t, uint8_t) override {}
    void SetExposed(uint8_t flag) override;

    int32_t OffsetValue() const { return offset_; }
    const char* PartName() const { return name_; }

private:
    GoVar* whole_;
    // Borrowed, not copied, so the characters must live as long as the part.
    const char* name_;
    int32_t offset_;
};
