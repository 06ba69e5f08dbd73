#pragma once

// The records of one common-subexpression temporary: every use and every
// definition the optimizer made of it, and the tree edits that switch each of
// them between its forms. A use stands in the tree as the optimizer's node
// (the CSE form), as a load of the temporary (the load form) or as the
// expression itself, recomputed (the plain form). A definition stands as the
// optimizer's node, as a store of the expression into the temporary (the
// store form), or is dropped. Every edit keeps the parent links and the
// locations' reference sets consistent: a subtree taken out of the trees has
// its variable references parked, one put back has them unparked.

#include <cstdint>
#include <memory>
#include <unordered_map>
#include <vector>

class CgCvm;
class CgInterface;
class CgRootFinder;
class CgVariableLocation;

class CgCseUse {
public:
    explicit CgCseUse(CgCvm* node);

    void ToLoadForm();
    void ToPlainForm();
    void ToCseForm();
    // Makes the load when there is none yet, then goes to the load form.
    void MakeLoad();
    bool InLoadForm() const { return current_ && current_ == load_; }
    // The expression, in whatever form the use stands.
    CgCvm* CurrentExpression() const;
    // Whether the use stands in a statement that is generated.
    bool IsLive() const;
    bool IsLive(CgRootFinder& roots) const;
    uint32_t CseNumber() const;
    CgCvm* Current() const { return current_; }
    CgCvm* Node() const { return node_; }
    // The cost of recomputing less the cost of loading, per 16-bit half;
    // 0 unless the use is in the load form and live.
    uint32_t CostDifference(CgInterface& target);
    // Back to the CSE form; the load, out of the trees, is deleted.
    void Release();

private:
    CgCvm* node_;
    CgCvm* load_ = nullptr;
    CgCvm* address_;
    CgCvm* current_;
};

class CgCseDefinition {
public:
    explicit CgCseDefinition(CgCvm* node);

    void ToStoreForm();
    void ToCseForm();
    void Drop();
    void MakeStore();
    CgCvm* Node() const { return node_; }
    CgCvm* Parent() const { return parent_; }
    void Release();

private:
    // Takes the current child out of the parent; the expression.
    CgCvm* Take();
    void Place(CgCvm* holder, CgCvm* expression);

    CgCvm* node_;
    CgCvm* store_ = nullptr;
    CgCvm* address_;
    CgCvm* parent_;
    int side_;
};

// One temporary with its uses and definitions.
class CgCseValue {
public:
    void AddUse(CgCvm* node);
    void AddDefinition(CgCvm* node);

    void AllToCseForm();
    void AllToMemory();
    void AllToPlain();
    // The profit of keeping the value in the temporary in the chosen half of
    // the costs (low when `low`); uses whose recomputation is cheaper go to
    // the plain form and set `repeat`.
    int16_t Profit(CgInterface& target, bool low, bool& repeat);
    // Every record back to the CSE form; the loads and stores made are
    // deleted.
    void Release();

    std::vector<std::unique_ptr<CgCseUse>>& Uses() { return uses_; }
    std::vector<std::unique_ptr<CgCseDefinition>>& Definitions() { return definitions_; }

    int32_t state = 0;
    CgVariableLocation* location = nullptr;
    uint8_t computed = 0;
    uint8_t addressForm = 0;
    int16_t profit = 0;
    // Creation order in the table.
    uint32_t serial = 0;

private:
    std::vector<std::unique_ptr<CgCseUse>> uses_;
    std::vector<std::unique_ptr<CgCseDefinition>> definitions_;
};

// The node reached by following the parents.
CgCvm* CgRootOf(CgCvm* node);

// CgRootOf for many nodes while no tree changes: each node on the way up is
// looked at once, so that the uses of one deep tree cost its size.
class CgRootFinder {
public:
    CgCvm* Of(CgCvm* node);

private:
    std::unordered_map<uint32_t, CgCvm*> known_; // by node serial
    std::vector<CgCvm*> path_;
};
