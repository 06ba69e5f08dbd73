// The variable analysis of the variable table's split step: how each
// variable is accessed, whether the function casts between pointers to
// unrelated types, and the splitting of local structures whose members are
// accessed one at a time.
//
// With the scan flag set, a variable whose address goes only into local
// pointer variables that hold nothing else is made the known target of the
// memory reached through those pointers.
//
// A structure is either replaced by one temporary per member, with every
// whole copy into or out of it turned into member-wise copies (the copy
// rewrite), or it keeps existing and its accessed members become member
// variables registered with it.

#pragma once

#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <set>
#include <unordered_map>
#include <utility>
#include <vector>

class GoBasicBlock;
class GoCtrlFlow;
class GoCvm;
class GoIndExprCvm;
class GoMaker;
class PaSymbol;
class GoRootCvm;
class GoVar;
class GoVarAddrCvm;
class GoVarTab;
class PaType;

// The accesses of one (offset, size) of a variable.
struct GoAccessGroup {
    std::deque<GoIndExprCvm*> accesses;
    // The member variable already made for the group.
    GoVar* member = nullptr;
};

// How one variable is accessed in the function.
struct GoVarAccessRecord {
    GoVar* variable = nullptr;
    // (byte offset, byte size) to the accesses there.
    std::map<std::pair<int32_t, uint32_t>, GoAccessGroup> groups;
    // The nodes that let the variable's address escape.
    std::vector<GoVarAddrCvm*> addressNodes;
    uint32_t stores = 0;
    uint32_t loads = 0;
    bool onlyOneStore = true;
    // The scan sees one function body: every load is in the first store's.
    bool everyLoadInFirstStoreList = true;
    // An access at an unknown offset, or of a kind the splitting cannot
    // rewrite: the variable is never split.
    bool unknownOffset = false;
    bool partialStore = false;
};

// Finds the member of a structure type that starts at the byte offset and
// has the size, descending into the member that holds the offset when no
// member matches there. The number and type of the member found.
bool GoFindMemberAt(PaType* type, int32_t offset, uint32_t size, unsigned* memberNumber,
                    PaType** member, const char** name = nullptr);

class GoAggregateSplitter {
public:
    // The scan clears *pointerCompatible on a cast between pointers to
    // unrelated types.
    GoAggregateSplitter(GoVarTab& varTab, bool scan, uint8_t* pointerCompatible, GoMaker& maker);
    ~GoAggregateSplitter();
    GoAggregateSplitter(const GoAggregateSplitter&) = delete;
    GoAggregateSplitter& operator=(const GoAggregateSplitter&) = delete;

    // Collects the access records of the function's blocks.
    void Scan(GoCtrlFlow& flow, GoVarTab& varTab, bool flag);
    // Stores the access summary in the variable; with the flag set it tries
    // to split it. Whether anything changed that needs another run.
    bool SummarizeVariable(GoVar* variable, GoVarTab& varTab, std::vector<GoVar*>& work, bool flag);

    const GoVarAccessRecord* RecordOf(const GoVar* variable) const;

    // The variable that the address node's value is stored into or compared
    // with; null when there is none.
    static GoVar* PartnerOf(const GoVarAddrCvm* address);

private:
    // Links the memory reached through the pointers that hold the record's
    // variable's address to that variable, when they hold nothing else.
    void FindPointerPartners(GoVarAccessRecord& record);
    // Whether a pointer variable may join the set of the variable's partners.
    bool MayHoldAddress(GoVar* pointer) const;
    GoVarAccessRecord* Record(GoVar* variable);
    void AddAccess(GoIndExprCvm* access);
    bool SplitVariable(GoVarAccessRecord& record, GoVar* variable);
    // Whether the member variable's single access went back to its whole.
    bool ReturnMemberAccess(GoVarAccessRecord& record, GoVar* variable);
    bool SplitCopies(GoVar* variable, GoVarAccessRecord& record);
    void AddCopyAccesses(GoIndExprCvm* store);
    void RemoveCopyAccesses(GoIndExprCvm* access);
    void RemoveFromRecord(GoIndExprCvm* access);
    // Whether the group's nodes were rewritten in this run.
    bool Rewritten(const GoAccessGroup& group) const;
    // Points every access of the member variable back at its whole.
    void Dissolve(GoVar* whole, GoVar* member, GoAccessGroup* into);
    // Takes the root out of its block; it is freed with the splitter.
    void Retire(GoRootCvm* root);
    bool InLoop(const GoCvm* node) const;
    bool Excluded(GoVar* variable) const;

    GoVarTab& varTab_;
    bool scan_;
    uint8_t* pointerCompatible_;
    GoMaker& maker_;
    // In first-seen order; looked up by variable.
    std::vector<std::unique_ptr<GoVarAccessRecord>> records_;
    std::unordered_map<const GoVar*, GoVarAccessRecord*> byVariable_;
    // Variables reached through a clustered address that escapes.
    std::set<const GoVar*> clusterTaken_;
    // Every node of a statement that the copy rewrite replaced; membership
    // only. The statements stay allocated until the end of the run so that
    // no new node can take one of their addresses.
    std::set<const GoCvm*> rewritten_;
    std::vector<GoRootCvm*> retired_;
    // The function's parameters: their values come from outside.
    std::set<const PaSymbol*> parameters_;
    std::vector<GoIndExprCvm*> retiredAccesses_;
};
