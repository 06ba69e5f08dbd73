// Variable shattering: the definitions and uses of a local scalar variable
// are grouped into webs (a use joins the web of every definition that
// reaches it); the first web keeps the variable, each further web gets a
// variable of its own. No statement is added or removed.

#pragma once

#include <cstdint>
#include <map>
#include <set>
#include <utility>
#include <vector>

class GoBasicBlock;
class GoBlockTree;
class GoCvm;
class GoEnterCvm;
class GoExchangeMaker;
class GoFunction;
class GoPhiCvm;
class GoVar;
class GoVarTab;

// The definitions and uses of one variable that must share a name. A web
// merged into another forwards to it.
struct GoShatterWeb {
    std::vector<GoCvm*> members;
    GoVar* variable = nullptr;
    // The web holds the enter root: the value on entry belongs to it.
    uint8_t reachesEntry = 0;
    GoShatterWeb* mergedInto = nullptr;
};

class GoVariableShattering {
public:
    static void Run(GoFunction& function);

private:
    // The defining node of each variable at the current point of the walk.
    using GoDefinitionArray = std::vector<GoCvm*>;

    explicit GoVariableShattering(GoFunction& function);
    ~GoVariableShattering();

    void VisitTree(GoBlockTree* root);
    void VisitBlock(GoBasicBlock* block, GoDefinitionArray& array);
    void VisitEnter(GoEnterCvm* enter, GoDefinitionArray& array);
    void VisitExpr(GoCvm* expression, GoDefinitionArray& array);
    void NewDefinition(GoCvm* node, GoVar* v, GoDefinitionArray& array);
    void Connect(GoCvm* node, GoVar* v, GoDefinitionArray& array);
    GoShatterWeb* FindOrMakeWeb(GoCvm* node, GoVar* v);
    GoShatterWeb* FindWeb(GoCvm* node, GoVar* v);
    void MergeWebs(GoShatterWeb* kept, GoShatterWeb* merged);
    void Rewrite();
    int RenameAccesses(GoCvm* node, GoVar* v, GoVar* n, GoExchangeMaker& maker);

    bool Qualifies(const GoVar* v) const;
    // The variable the address is based on, when it qualifies.
    GoVar* VariableOf(const GoCvm* address) const;
    const std::vector<GoPhiCvm*>* PhisOf(const GoBasicBlock* block) const;
    void SetDefinition(uint32_t number, GoCvm* node, GoDefinitionArray& array);

    uint32_t variableCount_;
    GoFunction& function_;
    GoVarTab& varTab_;
    // The webs, keyed by node serial and variable number.
    std::map<std::pair<uint32_t, uint32_t>, GoShatterWeb*> webOf_;
    // In creation order; merged webs stay (forwarding) until the end.
    std::vector<GoShatterWeb*> webs_;
    std::set<uint32_t> excluded_;
    // The array entries changed since the walk entered each tree node.
    std::vector<std::pair<uint32_t, GoCvm*>> undo_;
};
