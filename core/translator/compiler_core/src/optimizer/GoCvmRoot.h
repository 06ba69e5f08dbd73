#pragma once

// Statement roots and statement lists. Roots live in circular rings; a
// GoCvmList names the first root of a ring (a function body or the roots of a
// block). Also the synchronisation roots of debug statements and the records
// of inlined call bodies.

#include "optimizer/GoCvm.h"
#include "optimizer/GoLink.h"

#include <set>
#include <string>
#include <utility>

class GoFunctionImpl;

// The function exit (kind 11).
class GoRootConcreteCvm : public GoRootCvm {
public:
    explicit GoRootConcreteCvm(int32_t kind) : GoRootCvm(kind) {}
    int Compare(const GoCvm* other) const override;
    GoRootCvm* Clone(GoMaker& maker) override;
};

// The function entry (kind 10), first root of every function.
class GoEnterCvm : public GoRootCvm {
public:
    GoEnterCvm(int32_t kind, GoFunctionImpl* function, GoSyncConcreteCvm* sync)
        : GoRootCvm(kind), function_(function), sync_(sync) {}
    // The entry owns its synchronisation root, which sits in no ring.
    ~GoEnterCvm() override;

    GoFunctionImpl* Function() const { return function_; }
    GoScope* Scope() const { return scope_; }
    void SetScope(GoScope* scope) { scope_ = scope; }
    GoSyncConcreteCvm* Sync() const { return sync_; }

    GO_CVM_AS(AsEnter, GoEnterCvm)
    int Compare(const GoCvm* other) const override;
    GoRootCvm* Clone(GoMaker& maker) override;

private:
    GoFunctionImpl* function_;
    GoScope* scope_ = nullptr;
    GoSyncConcreteCvm* sync_;
};

// A label (kind 0) with the list of the links that target it.
class GoLabelCvm : public GoRootCvm {
public:
    // Walks the links of a label.
    struct LinkIterator {
        GoLink* current;
        GoLink* head;
    };

    explicit GoLabelCvm(int32_t kind) : GoRootCvm(kind) {}
    // Every link that targeted the label is left without a target.
    ~GoLabelCvm() override;

    GoLink* LinkHead() { return &head_; }
    LinkIterator LinksBegin();
    // Moves to the next link; the owner of the link reached, null at the end.
    GoCvm* LinksNext(LinkIterator& iterator);
    bool LinksOwnerDiffers(const LinkIterator& iterator, const GoCvm* owner) const;

    GO_CVM_AS(AsLabel, GoLabelCvm)
    int Compare(const GoCvm* other) const override;
    GoRootCvm* Clone(GoMaker& maker) override;

private:
    GoLink head_;
};

// An inline assembler statement (kind 75).
class GoAsmCvm : public GoRootCvm {
public:
    GoAsmCvm(int32_t kind, const char* text, PaInlineAsmStatementInfoConcrete* info)
        : GoRootCvm(kind), text_(text ? text : ""), info_(info) {}

    const char* Text() const { return text_.c_str(); }
    PaInlineAsmStatementInfoConcrete* Info() const { return info_; }

    GO_CVM_AS(AsAsm, GoAsmCvm)
    int Compare(const GoCvm* other) const override;
    GoRootCvm* Clone(GoMaker& maker) override;

private:
    std::string text_;
    PaInlineAsmStatementInfoConcrete* info_;
};

// The synchronisation point of a debug statement (kind 89).
class GoSyncCvm : public GoRootCvm {
public:
    GoSyncCvm(int32_t kind, DiStatement* statement, GoSyncInlineCallCvm* record);
    ~GoSyncCvm() override;

    DiStatement* Statement() const { return statement_; }
    void SetStatement(DiStatement* statement) { statement_ = statement; }
    GoSyncInlineCallCvm* Record() const { return record_; }

    GO_CVM_AS(AsSync, GoSyncCvm)
    int Compare(const GoCvm* other) const override;

private:
    friend class GoSyncInlineCallCvm;
    DiStatement* statement_;
    GoSyncInlineCallCvm* record_;
};

// A statement boundary for debug information.
class GoSyncConcreteCvm : public GoSyncCvm {
public:
    GoSyncConcreteCvm(int32_t kind, DiStatement* statement, GoSyncInlineCallCvm* record)
        : GoSyncCvm(kind, statement, record) {}
    GoRootCvm* Clone(GoMaker& maker) override;
};

// The start of an inlined call body and its record: the calls and the
// synchronisation roots of the body, its variable numbers and the root that
// continues the caller after it.
class GoSyncInlineCallCvm : public GoSyncCvm {
public:
    GoSyncInlineCallCvm(int32_t kind, DiStatement* statement, GoSyncInlineCallCvm* record)
        : GoSyncCvm(kind, statement, record) {}
    // Deletes the body's synchronisation roots and its continuation root and
    // leaves its calls without call point and record.
    ~GoSyncInlineCallCvm() override;

    void SetVariableRange(uint32_t first, uint32_t last) {
        firstVariable_ = first;
        lastVariable_ = last;
    }
    uint32_t FirstVariable() const { return firstVariable_; }
    uint32_t LastVariable() const { return lastVariable_; }
    GoSyncCvm* Continuation() const { return continuation_; }
    void SetContinuation(GoSyncCvm* root);
    const std::set<GoCallCvm*>& Calls() const { return calls_; }
    const std::set<GoSyncCvm*>& Syncs() const { return syncs_; }
    void AddCall(GoCallCvm* call) { calls_.insert(call); }
    void RemoveCall(GoCallCvm* call) { calls_.erase(call); }

    // The synchronisation object that encloses the root: the record of a
    // continuation root, any other synchronisation root itself; null when the
    // paths back disagree and dominance does not decide.
    static GoSyncCvm* EnclosingRecord(GoRootCvm* root);
    // Cleans up the synchronisation roots that came with roots moved to the
    // position in the list.
    static void MergeSyncs(class GoCvmList& list, GoRootCvm* position);

    GO_CVM_AS(AsSyncInlineCall, GoSyncInlineCallCvm)
    GoRootCvm* Clone(GoMaker& maker) override;

private:
    friend class GoSyncCvm;
    std::set<GoCallCvm*> calls_;
    std::set<GoSyncCvm*> syncs_;
    uint32_t firstVariable_ = 0;
    uint32_t lastVariable_ = 0;
    GoSyncCvm* continuation_ = nullptr;
};

// A root that holds one expression.
class GoRootExprCvm : public GoRootCvm {
public:
    GoRootExprCvm(int32_t kind, GoExprCvm* expression);
    ~GoRootExprCvm() override;

    GoExprCvm* Expression() const { return expression_; }
    GoExprCvm* Op1() override { return expression_; }
    const GoExprCvm* Op1() const override { return expression_; }
    void PasteChild(GoCvm* child, int position) override;
    int CutChild(GoCvm* child) override;
    int Complexity() const override;
    GoCvm* FirstLeaf() override;
    const GoCvm* FirstLeaf() const override;
    GO_CVM_AS_KIND(AsRootExpr, GoRootExprCvm)
    int Compare(const GoCvm* other) const override;

    GoVar* IndirectVariable() const;
    uint32_t IndirectVariableNumber() const;
    PaType* IndirectVariableType() const;
    int ExpressionComplexity() const;

private:
    GoExprCvm* expression_ = nullptr;
};

// Return of a value (kind 47), expression statement (kind 48).
class GoRootExprConcreteCvm : public GoRootExprCvm {
public:
    using GoRootExprCvm::GoRootExprCvm;
    GoRootCvm* Clone(GoMaker& maker) override;
};

// A phi (kind 83): merges a variable at a join.
class GoPhiCvm : public GoRootExprCvm {
public:
    GoPhiCvm(GoExprCvm* access, GoBasicBlock* block) : GoRootExprCvm(kPhi, access) {
        SetBlock(block);
    }
    GO_CVM_AS(AsPhi, GoPhiCvm)
    int Compare(const GoCvm* other) const override;
    GoRootCvm* Clone(GoMaker& maker) override;
};

// A jump (kinds 6, 7, 8): Op1 the condition of a conditional jump.
class GoJumpCvm : public GoRootExprCvm {
public:
    GoJumpCvm(int32_t kind, GoLabelCvm* target, GoExprCvm* condition);

    GoLabelCvm* Target() const { return link_.Target(); }
    void SetTarget(GoLabelCvm* label);
    GoUseDef& Link() { return link_; }

    GO_CVM_AS_KIND(AsJump, GoJumpCvm)
    int Compare(const GoCvm* other) const override;
    GoRootCvm* Clone(GoMaker& maker) override;

private:
    GoUseDef link_;
};

// A switch (kind 9) on its controlling value, with its case table.
class GoSwitchCvm : public GoRootExprCvm {
public:
    GoSwitchCvm(int32_t kind, GoLabelCvm* defaultLabel, GoExprCvm* value);

    GoSwitchTable& Table() { return table_; }
    const GoSwitchTable& Table() const { return table_; }
    // Adds a case, converted to the table's value type.
    void AddCase(const SsValue& value, GoLabelCvm* label);

    GO_CVM_AS(AsSwitch, GoSwitchCvm)
    int Compare(const GoCvm* other) const override;
    GoRootCvm* Clone(GoMaker& maker) override;

private:
    GoSwitchTable table_;
};

// An ordered list of roots: the ring that starts at the first root.
class GoCvmList {
public:
    struct Iterator {
        const GoCvmList* list;
        GoRootCvm* current;
        bool operator==(const Iterator& other) const {
            return list == other.list && current == other.current;
        }
    };

    GoCvmList() = default;
    explicit GoCvmList(GoRootCvm* first) : first_(first) {}
    GoCvmList(const GoCvmList&) = delete;
    GoCvmList& operator=(const GoCvmList&) = delete;

    GoRootCvm* First() const { return first_; }
    void SetFirst(GoRootCvm* first) { first_ = first; }
    bool IsEmpty() const { return first_ == nullptr; }

    Iterator Begin() const { return Iterator{this, first_}; }
    Iterator End() const { return Iterator{this, nullptr}; }
    // True when the two iterators stand on different roots or lists.
    static bool IteratorNotEqual(const Iterator& x, const Iterator& y) { return !(x == y); }
    void IteratorNext(Iterator& iterator) const;
    void IteratorPrev(Iterator& iterator) const;
    GoRootCvm* Last() const { return first_ ? first_->Prev() : nullptr; }

    GoRootCvm* Insert(GoRootCvm* root);
    void PushBack(GoRootCvm* root);
    void InsertBefore(const Iterator& iterator, GoRootCvm* root);
    // Moves the source's roots from `from` up to `to` to the end of this list.
    void Append(GoCvmList& source, Iterator& from, const Iterator& to);
    void Delete(Iterator& iterator);
    void TakeAll(GoCvmList& other);
    void DeleteRange(GoRootCvm* from, GoRootCvm* to);
    void Clear();
    // Deletes the inlined-call starts and the continuation roots.
    void RemoveInlineSyncs();

private:
    GoRootCvm* first_ = nullptr;
};

// Frees a ring of roots and an expression tree (either may be null), with the
// statements and results of the statement expressions in them, which those
// do not own.
void GoDeleteTrees(GoRootCvm* ring, GoExprCvm* tree);
