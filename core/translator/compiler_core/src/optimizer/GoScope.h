#pragma once

// The lexical scopes of a function as the optimizer keeps them: a tree under
// the function's root scope. Local variables get the scope that declares
// them; memory accesses carry the scope they were built in, which bounds the
// aliased variables an unknown pointer may reach.

#include <cstdint>
#include <map>
#include <memory>
#include <set>

class GoScopeImpl;
class GoVarTab;
class PaSymbol;

class GoScopeMap {
public:
    virtual ~GoScopeMap() = default;
    // The copy of a scope; null when it was not copied.
    virtual class GoScope* Lookup(const class GoScope* scope) const = 0;
};

class GoScope {
public:
    // Scopes of one tree in creation order.
    struct Less {
        bool operator()(const GoScopeImpl* a, const GoScopeImpl* b) const;
    };
    using Family = std::set<GoScopeImpl*, Less>;

    virtual Family::const_iterator Begin() const = 0;
    virtual Family::const_iterator End() const = 0;
    // Deleting any scope of a tree deletes the whole tree.
    virtual ~GoScope() = default;
    virtual GoScope* NewChild(const void* key) = 0;
    virtual GoScopeImpl* Self() = 0;
    // Copies the tree of sourceRoot under this scope; the caller owns the map.
    virtual GoScopeMap* CloneInto(GoScope* sourceRoot) = 0;
    // Records this scope for the symbol unless it is bound already.
    virtual void Bind(PaSymbol* symbol) = 0;
    virtual GoScope* Root() = 0;
    virtual GoScope* Parent() const = 0;
    // Gives every local variable of the table its bound scope, then forgets
    // the bindings.
    virtual void AssignVariables(GoVarTab& varTab) = 0;
};

class GoScopeImpl : public GoScope {
public:
    // A root scope: it makes the tree's family and binding map.
    GoScopeImpl();
    ~GoScopeImpl() override;

    Family::const_iterator Begin() const override { return family_->begin(); }
    Family::const_iterator End() const override { return family_->end(); }
    GoScope* NewChild(const void* key) override;
    GoScopeImpl* Self() override { return this; }
    GoScopeMap* CloneInto(GoScope* sourceRoot) override;
    void Bind(PaSymbol* symbol) override;
    GoScope* Root() override;
    GoScope* Parent() const override { return parent_; }
    void AssignVariables(GoVarTab& varTab) override;

    uint32_t Serial() const { return serial_; }

private:
    struct SymbolLess {
        bool operator()(const PaSymbol* a, const PaSymbol* b) const;
    };
    using Bindings = std::map<PaSymbol*, GoScope*, SymbolLess>;

    explicit GoScopeImpl(GoScopeImpl* parent);

    GoScopeImpl* parent_;
    Family* family_;
    Bindings* bindings_;
    uint32_t serial_;
};

class GoScopeMapImpl : public GoScopeMap {
public:
    GoScope* Lookup(const GoScope* scope) const override;
    void Set(const GoScope* source, GoScope* copy) { map_[source] = copy; }
    size_t Size() const { return map_.size(); }

private:
    std::map<const GoScope*, GoScope*> map_;
};
