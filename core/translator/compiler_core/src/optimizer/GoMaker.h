#pragma once

// Makers: the objects through which the nodes of one function are made and
// copied. Cloning is a double dispatch: a node's Clone calls the maker's clone
// operation for its class, which clones the operands through their own Clone.
// A maker knows the function, the inlined body that new calls and
// synchronisation roots belong to, and how the copies choose their labels,
// variables and debug statements.

#include "optimizer/GoCvmExpr.h"
#include "optimizer/GoCvmRoot.h"
#include "optimizer/loop/GoVarFinder.h"
#include "util/GeRcObject.h"

class DiSourceStep;
class DiStatementCloner;
class GoFunctionImpl;
class GoLoopScanResult;

// A maker may be held by counted references (GeRcRef); one made and never
// referenced so is deleted by its creator.
class GoMaker : public GoCvmConstants, public GoVarFinder, public GeRcObjectShare {
public:
    ~GoMaker() override = default;

    // Whether roots may be copied; answers the previous setting.
    virtual bool AllowRootCloning(bool flag);
    // The inlined body that new calls and synchronisation roots belong to.
    virtual void SetInlineCall(GoSyncInlineCallCvm* record);
    // The address of a new temporary of the type, in the function's memory
    // for temporaries.
    virtual GoVarAddrCvm* NewTemporaryAddr(PaType* type, bool pending) = 0;

    virtual GoRootCvm* Clone(GoAsmCvm* node) = 0;
    virtual GoExprCvm* Clone(GoBitConcreteCvm* node) = 0;
    virtual GoExprCvm* Clone(GoBitIncDecCvm* node) = 0;
    virtual GoExprCvm* Clone(GoCmpCvm* node) = 0;
    virtual GoExprCvm* Clone(GoConstCvm* node) = 0;
    virtual GoExprCvm* Clone(GoDependentLoadCvm* node) = 0;
    virtual GoExprCvm* Clone(GoDependentStoreCvm* node) = 0;
    virtual GoRootCvm* Clone(GoEnterCvm* node) = 0;
    virtual GoExprCvm* Clone(GoExprConcreteCvm* node) = 0;
    virtual GoExprCvm* Clone(GoExprLeafConcreteCvm* node) = 0;
    virtual GoExprCvm* Clone(GoFCallCvm* node) = 0;
    virtual GoExprCvm* Clone(GoICallCvm* node) = 0;
    virtual GoExprCvm* Clone(GoThunkCallCvm* node) = 0;
    virtual GoExprCvm* Clone(GoIncDecCvm* node) = 0;
    virtual GoExprCvm* Clone(GoIndExprConcreteCvm* node) = 0;
    virtual GoRootCvm* Clone(GoJumpCvm* node) = 0;
    virtual GoRootCvm* Clone(GoLabelCvm* node) = 0;
    virtual GoRootCvm* Clone(GoPhiCvm* node) = 0;
    virtual GoExprCvm* Clone(GoQMarkCvm* node) = 0;
    virtual GoRootCvm* Clone(GoRootConcreteCvm* node) = 0;
    virtual GoRootCvm* Clone(GoRootExprConcreteCvm* node) = 0;
    virtual GoRootCvm* Clone(GoSwitchCvm* node) = 0;
    virtual GoExprCvm* Clone(GoFuncAddrCvm* node) = 0;
    virtual GoRootCvm* Clone(GoSyncConcreteCvm* node) = 0;
    virtual GoRootCvm* Clone(GoSyncInlineCallCvm* node) = 0;
    virtual GoExprCvm* Clone(GoVCallCvm* node) = 0;
    virtual GoExprCvm* Clone(GoVarAddrCvm* node) = 0;

    // The function whose nodes the maker makes.
    virtual GoFunctionImpl* Function() const = 0;
};

// The cloning machinery shared by every maker. A copy gets the old node's
// kind, type, fields and block references, with its operands cloned; roots
// are refused unless the maker says otherwise.
class GoMakerBase : public GoMaker {
public:
    GoRootCvm* Clone(GoAsmCvm* node) override;
    GoExprCvm* Clone(GoBitConcreteCvm* node) override;
    GoExprCvm* Clone(GoBitIncDecCvm* node) override;
    GoExprCvm* Clone(GoCmpCvm* node) override;
    GoExprCvm* Clone(GoConstCvm* node) override;
    GoExprCvm* Clone(GoDependentLoadCvm* node) override;
    GoExprCvm* Clone(GoDependentStoreCvm* node) override;
    GoRootCvm* Clone(GoEnterCvm* node) override;
    GoExprCvm* Clone(GoExprConcreteCvm* node) override;
    GoExprCvm* Clone(GoExprLeafConcreteCvm* node) override;
    GoExprCvm* Clone(GoFCallCvm* node) override;
    GoExprCvm* Clone(GoICallCvm* node) override;
    GoExprCvm* Clone(GoThunkCallCvm* node) override;
    GoExprCvm* Clone(GoIncDecCvm* node) override;
    GoExprCvm* Clone(GoIndExprConcreteCvm* node) override;
    GoRootCvm* Clone(GoJumpCvm* node) override;
    GoRootCvm* Clone(GoPhiCvm* node) override;
    GoExprCvm* Clone(GoQMarkCvm* node) override;
    GoExprCvm* Clone(GoFuncAddrCvm* node) override;
    GoExprCvm* Clone(GoVCallCvm* node) override;
    GoExprCvm* Clone(GoVarAddrCvm* node) override;
    GoVarAddrCvm* NewTemporaryAddr(PaType* type, bool pending) override;

    // The variable, known flag and offset of the copy of an access whose
    // address has been copied to newAddress.
    virtual GoVar* AccessInfo(const GoIndExprCvm* old, const GoExprCvm* newAddress, bool* known,
                              int32_t* offset);
    virtual GoExprCvm* CloneOp1(GoCvm* node);
    virtual GoExprCvm* CloneExpression(GoRootCvm* root);
    virtual GoExprCvm* CloneOp2(GoCvm* node);
    // Run on every copied root; answers the root to use.
    virtual GoRootCvm* Cloned(GoRootCvm* old, GoRootCvm* copy);
    virtual GoLabelCvm* MapLabel(GoLabelCvm* label);
    virtual DiCallPoint* MapCallPoint(DiCallPoint* callPoint);
    virtual DiStatement* MapStatement(DiStatement* statement);

    // The inlined body of new calls and synchronisation roots.
    virtual GoSyncInlineCallCvm* InlineCall() const = 0;
    virtual DiStatementCloner* StatementCloner() const = 0;

protected:
    // Reports "Can't clone" from the location; the clone is null.
    static std::nullptr_t CantClone(const char* location);
    // The common part of the root copies that makers allow: an exit root, a
    // return of a value or an expression statement.
    GoRootCvm* CloneExitRoot(GoRootConcreteCvm* node, const char* location);
    GoRootCvm* CloneExpressionRoot(GoRootExprConcreteCvm* node, const char* location);
};

// The plain maker every function has.
class GoSimpleMaker : public GoMakerBase {
public:
    explicit GoSimpleMaker(GoFunctionImpl* function) : function_(function) {}
    // A new function for the symbol, with its maker.
    static GoSimpleMaker* Create(PaSymbol* functionSymbol);

    bool AllowRootCloning(bool flag) override;
    void SetInlineCall(GoSyncInlineCallCvm* record) override { record_ = record; }
    GoFunctionImpl* Function() const override { return function_; }
    GoSyncInlineCallCvm* InlineCall() const override { return record_; }
    DiStatementCloner* StatementCloner() const override { return cloner_; }
    void SetStatementCloner(DiStatementCloner* cloner) { cloner_ = cloner; }

    using GoMakerBase::Clone;
    GoRootCvm* Clone(GoLabelCvm* node) override;
    GoRootCvm* Clone(GoRootConcreteCvm* node) override;
    GoRootCvm* Clone(GoRootExprConcreteCvm* node) override;
    GoRootCvm* Clone(GoSwitchCvm* node) override;
    GoRootCvm* Clone(GoSyncConcreteCvm* node) override;
    GoRootCvm* Clone(GoSyncInlineCallCvm* node) override;

private:
    GoFunctionImpl* function_;
    GoSyncInlineCallCvm* record_ = nullptr;
    DiStatementCloner* cloner_ = nullptr;
    uint8_t rootCloning_ = 0;
};

// A maker of a loop pass: copies what the loop state records for a node to
// the node's clone.
class GoLoopMaker : public GoSimpleMaker {
public:
    GoLoopMaker(GoFunctionImpl* function, GoLoopScanResult* scan)
        : GoSimpleMaker(function), scan_(scan) {}
    static GoLoopMaker* Create(GoFunctionImpl* function, GoLoopScanResult* scan);

    using GoSimpleMaker::Clone;
    GoExprCvm* Clone(GoExprConcreteCvm* node) override;
    GoExprCvm* Clone(GoIndExprConcreteCvm* node) override;
    GoExprCvm* Clone(GoDependentLoadCvm* node) override;

private:
    void CopyLoopState(const GoCvm* old, const GoCvm* copy);
    GoLoopScanResult* scan_;
};

// A maker that puts a new variable in place of an old one in the copies and
// moves the second operands over instead of copying them.
class GoExchangeMaker : public GoSimpleMaker {
public:
    GoExchangeMaker(GoFunctionImpl* function, GoVar* oldVariable, GoVar* newVariable)
        : GoSimpleMaker(function), old_(oldVariable), new_(newVariable) {}
    static GoExchangeMaker* Create(GoFunctionImpl* function, GoVar* oldVariable,
                                   GoVar* newVariable);

    using GoSimpleMaker::Clone;
    GoExprCvm* Clone(GoVarAddrCvm* node) override;
    GoVar* AccessInfo(const GoIndExprCvm* old, const GoExprCvm* newAddress, bool* known,
                      int32_t* offset) override;
    GoExprCvm* CloneOp2(GoCvm* node) override;

private:
    GoVar* old_;
    GoVar* new_;
};
